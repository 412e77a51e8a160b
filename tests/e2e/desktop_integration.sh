#!/usr/bin/env bash
# The ".biz" file type as a freedesktop desktop sees it once the program has
# registered itself: in throw-away XDG folders, from a program folder whose
# name holds blanks, double quotes, "%", "$" and a backquote.
# Usage: desktop_integration.sh PROGRAM SOURCE_DIR
set -u
program=$1

for tool in xdg-mime desktop-file-validate update-mime-database mimetype perl timeout; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

tmp=$(mktemp -d)
trap '[ -n "${KEEP_TMP:-}" ] || rm -rf "$tmp"' EXIT
trap 'exit 143' TERM INT HUP
fail() { echo "FAIL: $*"; exit 1; }

export HOME="$tmp/home"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config"
export XDG_DATA_DIRS="$tmp/none" XDG_CONFIG_DIRS="$tmp/none"
# The generic desktop: xdg-mime then reads the files itself.
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME"

dir="$tmp/Мои программы/say \"hi\" 100% \$HOME \`id\`"
mkdir -p "$dir"
cp "$program" "$dir/kalmeto"
prog="$dir/kalmeto"

out=$(timeout 10 "$prog" --register-file-type 2>&1)
rc=$?
entry="$XDG_DATA_HOME/applications/ru.kalmeto.Kalmeto.desktop"
if [ $rc -ne 0 ] && [ ! -e "$entry" ]; then
  echo "skipped: this build has no --register-file-type ($out)"
  exit 77
fi
[ $rc -eq 0 ] || fail "--register-file-type exited with $rc: $out"
[ -f "$entry" ] || fail "no desktop entry at $entry"

desktop-file-validate "$entry" || fail "desktop-file-validate refuses the entry: $(cat "$entry")"

printf '\003BIZ\003' > "$tmp/x.biz"
type=$(xdg-mime query filetype "$tmp/x.biz")
[ "$type" = "application/x-kalmeto-project" ] || fail "filetype of x.biz is '$type'"
# The magic rule alone, without the extension.
printf '\003BIZ\003\000\000\000\000' > "$tmp/project"
type=$(mimetype --brief "$tmp/project")
[ "$type" = "application/x-kalmeto-project" ] || fail "filetype by content is '$type'"

default=$(xdg-mime query default application/x-kalmeto-project)
[ "$default" = "ru.kalmeto.Kalmeto.desktop" ] || fail "default application is '$default'"

# Exec back through a Desktop Entry parser: the program path comes out whole
# and the program started that way really runs.
if perl -MFile::DesktopEntry -e 1 2>/dev/null; then
  mapfile -d '' argv < <(ENTRY="$entry" perl -MFile::DesktopEntry -e '
      binmode(STDOUT, ":encoding(UTF-8)");
      my @argv = File::DesktopEntry->new($ENV{ENTRY})->parse_Exec("--version");
      print join("\0", @argv), "\0";')
  # A path with "%" is started through env (GLib needs that); the program is
  # then the first argument.
  [ "${argv[0]}" = env ] && argv=("${argv[@]:1}")
  [ "${argv[0]}" = "$prog" ] || fail "Exec gives the program '${argv[0]}', not '$prog'"
  [ "${#argv[@]}" -eq 2 ] || fail "Exec gives ${#argv[@]} arguments: ${argv[*]}"
  version=$("${argv[@]}") || fail "the program started from Exec failed"
  case "$version" in kalmeto*) ;; *) fail "unexpected output from Exec: $version" ;; esac
else
  echo "note: File::DesktopEntry missing, Exec checked by the program only"
fi

# A second registration from the same place changes nothing and adds no
# duplicate line to mimeapps.list.
cp "$entry" "$tmp/entry.before"
timeout 30 "$prog" --register-file-type >/dev/null 2>&1 || fail "second registration failed"
cmp -s "$entry" "$tmp/entry.before" || fail "the desktop entry changed on a second registration"
n=$(grep -c '^application/x-kalmeto-project=' "$XDG_CONFIG_HOME/mimeapps.list")
[ "$n" -eq 2 ] || fail "mimeapps.list has $n lines for the type (one per group expected)"

# A home that cannot be written: the program's warning, a failure status.
printf 'not a folder' > "$tmp/blocker"
err=$(XDG_DATA_HOME="$tmp/blocker/share" XDG_CONFIG_HOME="$tmp/blocker/config" \
      timeout 30 "$prog" --register-file-type 2>&1)
rc=$?
[ $rc -eq 1 ] || fail "an unwritable home gave exit status $rc"
case "$err" in *"Не удалось установить конфигурацию!"*) ;; *) fail "no warning for an unwritable home: $err" ;; esac

# GLib's own launcher (what GNOME and most file managers use): put a stand-in
# that records its arguments at the program's place and open a project.
if command -v gio >/dev/null; then
  cat > "$prog" <<'STANDIN'
#!/bin/sh
printf '%s\n' "$0" "$@" > "$KALMETO_LAUNCH_LOG"
STANDIN
  chmod +x "$prog"
  export KALMETO_LAUNCH_LOG="$tmp/launch.log"
  timeout 20 gio launch "$entry" "$tmp/x.biz" >"$tmp/gio.log" 2>&1
  for _ in 1 2 3 4 5 6 7 8 9 10; do [ -s "$KALMETO_LAUNCH_LOG" ] && break; sleep 0.2; done
  if [ -s "$KALMETO_LAUNCH_LOG" ]; then
    expected=$(printf '%s\n' "$prog" "$tmp/x.biz")
    [ "$(cat "$KALMETO_LAUNCH_LOG")" = "$expected" ] \
      || fail "gio launch started: $(cat "$KALMETO_LAUNCH_LOG")"
  else
    echo "note: gio launch could not start anything here: $(cat "$tmp/gio.log")"
  fi
  # The program gone (a removed package, a deleted build): the entry's
  # TryExec hides it rather than offering a program that cannot start (GLib
  # would otherwise find env, which starts a program with "%" in its path).
  timeout 20 gio mime application/x-kalmeto-project >"$tmp/mime.log" 2>&1
  grep -q 'ru\.kalmeto\.Kalmeto\.desktop' "$tmp/mime.log" || fail "gio does not see the entry: $(cat "$tmp/mime.log")"
  rm "$prog"
  timeout 20 gio mime application/x-kalmeto-project >"$tmp/mime.log" 2>&1
  grep -q 'ru\.kalmeto\.Kalmeto\.desktop' "$tmp/mime.log" \
    && fail "gio still offers the entry of a removed program: $(cat "$tmp/mime.log")"
fi

echo "desktop integration: ok"
