#!/usr/bin/env bash
# The Debian package of this build tree: built by CPack in a folder of its
# own, its control fields and contents (what "cmake --install" installs, under
# /usr, and nothing of the build machine), lintian's verdict, and the program
# unpacked into a throw-away root: it starts, reports its installed demo as the
# build does, with the user's registration shows one entry for ".biz", and in
# an X server (when there is one) opens the diagram.
# Usage: package.sh PROGRAM SOURCE_DIR
set -u
program=$1 source_dir=$2
build=$(cd "$(dirname "$program")" && pwd)
for tool in cpack dpkg dpkg-deb dpkg-shlibdeps file timeout; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -f "$build/CPackConfig.cmake" ] || { echo "skipped: no CPack configuration in $build"; exit 77; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
trap 'exit 143' TERM INT HUP
fail() { echo "FAIL: $*"; exit 1; }
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
export HOME="$tmp/home" XDG_DATA_HOME="$tmp/home/.local/share" XDG_CONFIG_HOME="$tmp/home/.config"
mkdir -p "$HOME"

version=$("$program" --version) || fail "--version failed"
version=${version%%$'\n'*}  # the first line: "kalmeto VERSION"
version=${version#kalmeto }
arch=$(dpkg --print-architecture)

cpack --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 \
  || fail "cpack: $(cat "$tmp/cpack.log")"
deb=$tmp/out/kalmeto_${version}_$arch.deb
[ -f "$deb" ] || fail "no $deb; cpack made: $(ls "$tmp/out")"
echo "package: $(stat -c %s "$deb") bytes"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kalmeto ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), the program says $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
case "$(field Maintainer)" in *" <"*@*">") ;; *) fail "Maintainer: $(field Maintainer)" ;; esac
depends=$(field Depends)
# From the binary (dpkg-shlibdeps; Qt Charts, Qt Print Support and the
# workbook library among them) and the SVG plugin and the fonts beside it.
for dep in "libc6 (>=" "libqt6core6 (>=" "libqt6widgets6 (>=" "libqt6charts6 (>=" "libqt6printsupport6 (>=" \
    libqt6svg6 fonts-liberation2 libxlsxwriter; do
  case "$depends" in *"$dep"*) ;; *) fail "Depends lacks $dep: $depends" ;; esac
done
description=$(field Description)
case "$description" in *"Kalmeto is a calculator"*"Kalmeto - программа"*) ;;
  *) fail "the description is not in English and Russian: $description" ;; esac
dpkg-deb --ctrl-tarfile "$deb" | tar -x -C "$tmp" ./triggers 2>/dev/null || fail "the package has no triggers"
for folder in /usr/share/applications /usr/share/mime/packages /usr/share/icons/hicolor; do
  grep -qx "activate-noawait $folder" "$tmp/triggers" || fail "no trigger for $folder: $(cat "$tmp/triggers")"
done

# Contents: owned by root, all under /usr, the files a staged "cmake --install"
# gives, and among them the ones this package is for.
dpkg-deb -c "$deb" >"$tmp/contents" || fail "dpkg-deb -c failed"
owners=$(awk '{ print $2 }' "$tmp/contents" | sort -u)
[ "$owners" = root/root ] || fail "files not owned by root: $owners"
awk '$1 !~ /^d/ { print $6 }' "$tmp/contents" | sed 's#^\./#/#' | sort >"$tmp/files"
grep -v '^/usr/' "$tmp/files" && fail "files outside /usr"
DESTDIR="$tmp/stage" cmake --install "$build" --prefix /usr >"$tmp/install.log" 2>&1 \
  || fail "cmake --install: $(cat "$tmp/install.log")"
(cd "$tmp/stage" && find . -type f -o -type l) | sed 's#^\./#/#' | sort >"$tmp/staged"
diff "$tmp/staged" "$tmp/files" >"$tmp/diff" \
  || fail "the package and cmake --install differ (< installed only, > packaged only): $(cat "$tmp/diff")"
share=/usr/share
for f in /usr/bin/kalmeto \
    $share/applications/ru.kalmeto.Kalmeto.desktop $share/metainfo/ru.kalmeto.Kalmeto.metainfo.xml \
    $share/mime/packages/kalmeto.xml $share/man/man1/kalmeto.1.gz $share/man/ru/man1/kalmeto.1.gz \
    $share/bash-completion/completions/kalmeto $share/kalmeto/translations/kalmeto_en.qm \
    $share/doc/kalmeto/copyright $share/doc/kalmeto/changelog.gz \
    $share/icons/hicolor/scalable/apps/kalmeto.svg $share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256}/apps/kalmeto.png \
    $share/kalmeto/Demos/Demo1.biz $share/kalmeto/Demos/Demo2.biz $share/kalmeto/Help/Index.htm $share/kalmeto/Help/en/Index.htm \
    $share/kalmeto/Logo.bmp $share/kalmeto/kalmeto.svg $share/kalmeto/screenshots/main-window.png; do
  grep -qx -e "$f" "$tmp/files" || fail "the package lacks $f"
done
# The program is one executable: no libraries of its own.
grep '^/usr/lib/' "$tmp/files" && fail "the package holds libraries"
# The caches belong to the target system, refreshed there by the triggers.
grep -E '/mime/[^/]+$|mimeinfo\.cache|icon-theme\.cache' "$tmp/files" && fail "the package holds caches of the build machine"

if command -v lintian >/dev/null; then
  # Its own scratch folders (it leaves a cache behind) go into ours.
  mkdir "$tmp/lintian-tmp"
  TMPDIR="$tmp/lintian-tmp" lintian --fail-on error --tag-display-limit 0 "$deb" >"$tmp/lintian.log" 2>&1
  rc=$?
  grep -v 'running with root privileges' "$tmp/lintian.log"
  [ $rc -eq 0 ] || fail "lintian reports errors on the package"
else
  echo "note: lintian is not installed, the package is not checked by it"
fi

# Unpacked into a throw-away root, as dpkg would install it.
root=$tmp/root
dpkg -x "$deb" "$root" || fail "dpkg -x failed"
bin=$root/usr/bin/kalmeto
file -b "$bin" | grep -q ', stripped' || fail "the installed program is not stripped: $(file -b "$bin")"
installed=$(timeout 30 "$bin" --version) || fail "the installed program's --version failed"
[ "${installed%%$'\n'*}" = "kalmeto $version" ] || fail "the installed program says '$installed'"
# It finds its installed catalogue: English where asked, Russian as it is.
english=$(timeout 30 "$bin" --language en --help 2>&1 | head -n 1)
[ "$english" = "Usage: kalmeto [FILE.biz]" ] || fail "the installed program's English --help begins '$english'"
russian=$(timeout 30 "$bin" --language ru --help 2>&1 | head -n 1)
[ "$russian" = "Использование: kalmeto [ФАЙЛ.biz]" ] || fail "the installed program's Russian --help begins '$russian'"
# The licence the copyright file gives is the one the program states.
copyright=$root/usr/share/doc/kalmeto/copyright
grep -qx 'License: GPL-3.0+' "$copyright" || fail "the copyright file does not give GPL-3.0+: $(cat "$copyright")"
grep -q '/usr/share/common-licenses/GPL-3' "$copyright" || fail "the copyright file does not refer to the GPL-3 text"
case "$installed" in *"GNU GPL version 3 or later"*) ;; *) fail "--version does not state the licence: $installed" ;; esac
installed=$(timeout 30 "$bin" --language ru --version)
case "$installed" in *"GNU GPL версии 3 или более поздней"*) ;; *) fail "--version in Russian does not state the licence: $installed" ;; esac
demo=$root/usr/share/kalmeto/Demos/Demo1.biz
timeout 60 "$bin" --report "$demo" >"$tmp/installed.txt" 2>"$tmp/report.err" \
  || fail "--report on the installed demo: $(cat "$tmp/report.err")"
timeout 60 "$program" --report "$demo" >"$tmp/built.txt" 2>&1 || fail "--report of the build failed"
[ -s "$tmp/installed.txt" ] || fail "--report printed nothing"
cmp -s "$tmp/installed.txt" "$tmp/built.txt" || fail "the installed program reports the demo otherwise than the build: $(diff "$tmp/built.txt" "$tmp/installed.txt" | head -20)"
gzip -dc "$root/usr/share/man/man1/kalmeto.1.gz" | cmp -s - "$build/kalmeto.1" || fail "the installed manual page is not the built one"
gzip -dc "$root/usr/share/man/ru/man1/kalmeto.1.gz" | cmp -s - "$build/kalmeto.ru.1" \
  || fail "the installed Russian manual page is not the built one"
# The metadata as installed: it finds the desktop entry it launches.
if command -v appstreamcli >/dev/null; then
  appstreamcli validate-tree --no-net --explain "$root" >"$tmp/tree.log" 2>&1 \
    || fail "appstreamcli validate-tree: $(cat "$tmp/tree.log")"
fi

# The user's registration from the installed program: its entry has the
# installed entry's name, so a menu that reads both shows the program once.
export XDG_DATA_DIRS=$root/usr/share
timeout 30 "$bin" --register-file-type >"$tmp/reg.log" 2>&1 || fail "--register-file-type: $(cat "$tmp/reg.log")"
user_entry=$XDG_DATA_HOME/applications/ru.kalmeto.Kalmeto.desktop
grep -qx "Exec=\"$bin\" %f" "$user_entry" || fail "the user's entry does not start $bin: $(cat "$user_entry")"
[ -f "$XDG_DATA_HOME/icons/hicolor/scalable/apps/kalmeto.svg" ] \
  || fail "the installed program did not find its icon in $root/usr/share/kalmeto"
handlers=$(for dir in "$XDG_DATA_HOME/applications" "$root/usr/share/applications"; do
             grep -l '^MimeType=.*application/x-kalmeto-project;' "$dir"/*.desktop 2>/dev/null
           done | xargs -n 1 basename | sort -u)
[ "$handlers" = ru.kalmeto.Kalmeto.desktop ] || fail "the desktop entries for .biz are: $(echo $handlers)"
if command -v gio >/dev/null; then
  gio mime application/x-kalmeto-project >"$tmp/gio.log" 2>&1
  n=$(grep -c 'ru\.kalmeto\.Kalmeto\.desktop' "$tmp/gio.log")
  others=$(grep -c '\.desktop' "$tmp/gio.log")
  [ "$n" -ge 1 ] && [ "$others" -eq "$n" ] || fail "gio sees these handlers: $(cat "$tmp/gio.log")"
  grep -A1 'Registered applications' "$tmp/gio.log" | grep -c '\.desktop' | grep -qx 1 \
    || fail "gio lists more than one registered application: $(cat "$tmp/gio.log")"
fi

# The installed program with its demo in an X server: F8 opens the diagram,
# and the program ends normally.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  unset QT_QPA_PLATFORM
  Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp -noreset 3>"$tmp/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill "$xvfb_pid" 2>/dev/null; [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null; rm -rf "$tmp"' EXIT
  for _ in $(seq 50); do [ -s "$tmp/display" ] && break; sleep 0.1; done
  export DISPLAY=:$(head -n 1 "$tmp/display")
  for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
  . "$source_dir/tests/e2e/lib/xwindows.sh"
  cp "$demo" "$tmp/Demo1.biz"
  diagram_from_f8() {  # the window F8 brings up: its name must match $1
    "$bin" "$tmp/Demo1.biz" >"$tmp/app.log" 2>&1 &
    app_pid=$!
    main=$(wait_window '^Demo1 — Kalmeto$' 30) || fail "the installed program showed no main window: $(cat "$tmp/app.log")"
    sleep 0.5
    press "$main" F8
    shown=$(wait_window "$1" 15) || fail "F8 in the installed program did not show '$1': $(cat "$tmp/app.log")"
    press "$shown" Escape
    wait_gone "$1" 5 || fail "'$1' did not close"
    quit_from_file_menu "$main" "$app_pid" || fail "the installed program did not end from its Файл menu"
    wait "$app_pid" || fail "the installed program ended with $?: $(cat "$tmp/app.log")"
    app_pid=
  }
  diagram_from_f8 'Диаграмма$'
else
  echo "note: no Xvfb or xdotool, the installed program's windows are not checked"
fi

echo "package: ok"
