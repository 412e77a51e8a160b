#!/usr/bin/env bash
# The layer check itself: a small core/ that keeps the order passes, and each
# include against the order fails with the offending file and include named.
# usage: check_layers_selftest.sh CMAKE CHECK_SCRIPT
set -uo pipefail
cmake=$1
check=$2
tmp=$(mktemp -d "${TMPDIR:-/tmp}/kalmeto_layers.XXXXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT

# A core/ that keeps the order, with one file per folder.
make_core() {
    local core=$1
    rm -rf "$core"
    mkdir -p "$core"/{base,components,economics,model,windows,mainwindow,project,ports}
    printf '#pragma once\n#include "ports/Dialogs.h"\n#include <string>\n' > "$core/base/Numbers.h"
    printf '#pragma once\n' > "$core/ports/Dialogs.h"
    printf '#pragma once\n#include "base/Numbers.h"\n#include "ports/Dialogs.h"\n' > "$core/components/Grid.h"
    printf '#include "economics/Engine.h"\n#include "base/Numbers.h"\n' > "$core/economics/Engine.cpp"
    printf '#pragma once\n#include "base/Numbers.h"\n' > "$core/economics/Engine.h"
    printf '#pragma once\n#include "base/Numbers.h"\n#include "economics/Engine.h"\n' > "$core/model/Project.h"
    printf '#pragma once\n#include "components/Grid.h"\n#include "economics/Engine.h"\n#include "model/Project.h"\n' > "$core/windows/Window.h"
    printf '#pragma once\n#include "windows/Window.h"\n#include "Local.h"\n' > "$core/mainwindow/Main.h"
    printf '#pragma once\n' > "$core/mainwindow/Local.h"
    printf '#include "mainwindow/Main.h"\n#include "core/windows/Window.h"\n// #include "nothing/Here.h"\n' > "$core/project/File.cpp"
}

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

make_core "$tmp/core"
if ! out=$("$cmake" -DCORE="$tmp/core" -P "$check" 2>&1); then
    fail "a core that keeps the order is refused:"; echo "$out"
fi
# Without the engine's folder, and with a folder a checkout left empty, the
# order still holds.
rm -rf "$tmp/core/economics"
mkdir "$tmp/core/calc"
sed -i '/economics/d' "$tmp/core/windows/Window.h"
if ! out=$("$cmake" -DCORE="$tmp/core" -P "$check" 2>&1); then
    fail "a core without economics/ is refused:"; echo "$out"
fi

# file | line added | text the message must hold
cases=(
    'base/Numbers.h|#include "components/Grid.h"|core/base/Numbers.h includes "components/Grid.h"'
    'components/Grid.h|#include "windows/Window.h"|core/components/Grid.h includes "windows/Window.h"'
    'economics/Engine.cpp|#include "ports/Dialogs.h"|core/economics/Engine.cpp includes "ports/Dialogs.h"'
    'economics/Engine.h|#include "components/Grid.h"|core/economics/Engine.h includes "components/Grid.h"'
    'economics/Engine.h|  #  include <windows/Window.h>|core/economics/Engine.h includes "windows/Window.h"'
    'model/Project.h|#include "components/Grid.h"|core/model/Project.h includes "components/Grid.h"'
    'model/Project.h|#include "windows/Window.h"|core/model/Project.h includes "windows/Window.h"'
    'economics/Engine.h|#include "model/Project.h"|core/economics/Engine.h includes "model/Project.h"'
    'windows/Window.h|#include "mainwindow/Main.h"|core/windows/Window.h includes "mainwindow/Main.h"'
    'windows/Window.h|#include "core/project/File.cpp"|core/windows/Window.h includes "core/project/File.cpp"'
    'mainwindow/Main.h|#include "../project/File.cpp"|core/mainwindow/Main.h includes "../project/File.cpp"'
    'ports/Dialogs.h|#include "base/Numbers.h"|core/ports/Dialogs.h includes "base/Numbers.h"'
    'calc/Old.cpp|#include "base/Numbers.h"|core/calc/ is a folder the layer order does not know'
    'Loose.cpp|#include "base/Numbers.h"|core/Loose.cpp lies outside the layer folders'
)
for entry in "${cases[@]}"; do
    IFS='|' read -r file line want <<< "$entry"
    make_core "$tmp/core"
    mkdir -p "$(dirname "$tmp/core/$file")"
    printf '%s\n' "$line" >> "$tmp/core/$file"
    if out=$("$cmake" -DCORE="$tmp/core" -P "$check" 2>&1); then
        fail "$file with '$line' passes"
    elif ! grep -qF -- "$want" <<< "$out"; then
        fail "$file with '$line': the message lacks '$want':"; echo "$out"
    fi
done

[ "$failures" -eq 0 ] && echo "the layer check passes a sound core and names each of ${#cases[@]} wrong includes"
exit $((failures > 0))
