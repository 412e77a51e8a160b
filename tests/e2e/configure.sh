#!/usr/bin/env bash
# The configure needs only what building the program needs: without
# GoogleTest and Google Benchmark it still works and says what it skipped;
# with the Installing section's options, or in a source tree that is no git
# checkout, it asks for no test library and makes no test target.
# Usage: configure.sh PROGRAM SOURCE_DIR
set -u
source_dir=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
trap 'exit 143' TERM INT HUP
fail() { echo "FAIL: $*"; exit 1; }

# configure NAME SOURCE [cmake options...]: configures into $tmp/NAME, output in $tmp/NAME.log.
configure() {
    local name=$1 source=$2; shift 2
    cmake -S "$source" -B "$tmp/$name" -G Ninja "$@" >"$tmp/$name.log" 2>&1 ||
        fail "$name: the configure failed: $(cat "$tmp/$name.log")"
    ninja -C "$tmp/$name" -t targets all | sed -n 's/^\([A-Za-z0-9_]*\): .*/\1/p' | sort -u >"$tmp/$name.targets"
}
has_target() { grep -qx "$2" "$tmp/$1.targets"; }
said() { grep -q "$2" "$tmp/$1.log"; }

# No test libraries: the program is built, the rest skipped with a note.
configure missing "$source_dir" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
has_target missing kalmeto || fail "missing: no program target"
for t in core_tests gui_tests kalmeto_bench; do
    has_target missing "$t" && fail "missing: $t is built without its library"
done
said missing "GoogleTest or GoogleMock not found, the core and gui tests are skipped" || fail "missing: no note about the tests"
said missing "Google Benchmark not found, the benchmarks are skipped" || fail "missing: no note about the benchmarks"

# The Installing section's options: none of it is looked for.
configure install "$source_dir" -DCMAKE_BUILD_TYPE=Release \
    -DKALMETO_BUILD_TESTS=OFF -DKALMETO_BUILD_BENCH=OFF -DKALMETO_BUILD_FUZZ=OFF
has_target install kalmeto || fail "install: no program target"
for t in core_tests gui_tests kalmeto_bench fuzz_project_image_replay; do
    has_target install "$t" && fail "install: $t is built"
done
said install "^-- Kalmeto: " && fail "install: a note about something it was told not to build: $(grep "^-- Kalmeto: " "$tmp/install.log")"

# A source tree without .git (an unpacked release) builds the program alone.
mkdir "$tmp/source"
(cd "$source_dir" && tar --exclude='./build*' --exclude=./.git -cf - .) | tar -xf - -C "$tmp/source" ||
    fail "could not copy the sources"
configure release "$tmp/source"
has_target release kalmeto || fail "release: no program target"
for t in core_tests gui_tests kalmeto_bench fuzz_project_image_replay; do
    has_target release "$t" && fail "release: $t is built"
done

# The developer's tree with the libraries: everything is there.
if [ -e "$source_dir/.git" ]; then
    configure developer "$source_dir"
    for t in kalmeto core_tests gui_tests fuzz_project_image_replay; do
        has_target developer "$t" || fail "developer: no $t"
    done
fi
echo "ok"
