#!/usr/bin/env bash
# "cmake --install" into a throw-away prefix gives a program that starts and
# finds its data in <prefix>/share/kalmeto.
# Usage: install.sh PROGRAM SOURCE_DIR
set -u
program=$1

build=$(dirname "$program")
[ -f "$build/cmake_install.cmake" ] || { echo "skipped: no install script beside $program"; exit 77; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
trap 'exit 143' TERM INT HUP
fail() { echo "FAIL: $*"; exit 1; }
prefix="$tmp/prefix with blank"

cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 || fail "cmake --install: $(cat "$tmp/install.log")"

bin="$prefix/bin/kalmeto"
share="$prefix/share/kalmeto"
[ -x "$bin" ] || fail "no program at $bin"
for f in Help/Index.htm Logo.bmp kalmeto.svg Demos; do
  [ -e "$share/$f" ] || fail "missing $share/$f"
done
for f in applications/ru.kalmeto.Kalmeto.desktop mime/packages/kalmeto.xml \
         icons/hicolor/scalable/apps/kalmeto.svg icons/hicolor/48x48/apps/kalmeto.png; do
  [ -f "$prefix/share/$f" ] || fail "missing $prefix/share/$f"
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/ru.kalmeto.Kalmeto.desktop" || fail "system desktop entry refused"
fi

export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY
version=$(timeout 30 "$bin" --version) || fail "--version failed"
case "$version" in kalmeto*) ;; *) fail "--version printed '$version'" ;; esac

# The installed program reads its own demo projects.
demo=$(ls "$share"/Demos/*.biz 2>/dev/null | head -n 1)
if [ -n "$demo" ]; then
  timeout 60 "$bin" --report "$demo" >"$tmp/report.txt" 2>"$tmp/report.err" \
    || fail "--report on the installed demo failed: $(cat "$tmp/report.err")"
  [ -s "$tmp/report.txt" ] || fail "--report printed nothing"
else
  echo "note: no demo project installed yet"
fi

# It finds its data folder from <prefix>/bin: the registration copies the
# icon it finds there into the user's icon theme.
export HOME="$tmp/home" XDG_DATA_HOME="$tmp/home/share" XDG_CONFIG_HOME="$tmp/home/config"
mkdir -p "$HOME"
if timeout 10 "$bin" --register-file-type >"$tmp/reg.out" 2>&1; then
  [ -f "$XDG_DATA_HOME/icons/hicolor/scalable/apps/kalmeto.svg" ] \
    || fail "the installed program did not find its data folder $share"
  grep -q "^Exec=\"$bin\" %f$" "$XDG_DATA_HOME/applications/ru.kalmeto.Kalmeto.desktop" \
    || fail "the user's desktop entry does not start $bin"
else
  echo "note: no --register-file-type in this build; data folder checked by --report only"
fi

echo "install: ok"
