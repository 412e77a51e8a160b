#!/usr/bin/env bash
# The settings file as a user meets its troubles, in a real X server:
# a settings file of 300 MB does not stop the start (one warning line, the
# defaults, little memory) and is replaced by the next write; options accepted
# with "Принять" are in the file at once, so a crash right after keeps them; a
# settings file that cannot be written (immutable) is said in a box when the
# options are accepted and again at the end, and the program goes on and ends.
# usage: settings_file.sh PROGRAM SOURCE_DIR    (exit 77: no X server to run in)
set -u
program=$1
session_name=settings_file
source "$(dirname "$0")/lib/session.sh" truncate md5sum
ini="$work/bin/Kalmeto.ini"
immutable=
# An immutable file would outlive the cleanup.
trap '[ -n "$immutable" ] && chattr -i "$ini" 2>/dev/null; cleanup' EXIT

# The options dialog: "Смен в рабочий день" (the first cell) := $1, then
# "Принять" (Tab leaves the table, Return presses the default button).
accept_shifts() {
    press "$main" ctrl+p
    dialog=$(wait_window '^Настройки программы$' 5) || fail "Ctrl+P did not open the options"
    sleep 0.3
    type_text "$dialog" "$1"
    press "$dialog" Return Tab Return
    wait_gone '^Настройки программы$' 3 || fail "Принять did not close the options"
}

# ---- 1. 300 MB of settings (sparse: nothing of it is read).
truncate -s 300M "$ini"
start_program Escape '^Проект1 — Kalmeto$'
rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$app_pid/status")
[ "$rss" -lt 300000 ] || fail "the program takes $rss kB with a settings file of 300 MB"
[ "$(grep -c 'файл настроек' "$work/app.log")" = 1 ] || fail "not one warning about the settings file"
grep -q "^Kalmeto: файл настроек $ini больше 4 МиБ (314572800 байт) и не прочитан" "$work/app.log" \
    || fail "the warning does not say why the settings file was not read"

# ---- 2. Accepted options are in the file at once: a crash keeps them.
accept_shifts 2
sleep 0.3
[ "$(stat -c %s "$ini")" -lt 4096 ] || fail "the settings file of 300 MB was not replaced"
grep -qx 'dfSmens=2' "$ini" || fail "the accepted options are not in the settings file"
{ kill -9 "$app_pid"; wait "$app_pid"; } 2>/dev/null
app_pid=
grep -qx 'dfSmens=2' "$ini" || fail "the accepted options were lost in the crash"

# ---- 3. A settings file that cannot be written: said when the options are
#         accepted and at the end, and the run goes on and ends.
if [ "$(id -u)" = 0 ]; then
    chattr +i "$ini" 2>/dev/null && immutable=1
    [ -n "$immutable" ] || { echo "skipped: chattr +i does not work here (the rest has passed)"; exit 77; }
else
    chmod 444 "$ini"
fi
before=$(md5sum <"$ini")
start_program Escape '^Проект1 — Kalmeto$'
accept_shifts 3
box=$(wait_window '^Внимание$' 5) || fail "no box when the options could not be written"
import -window root "$out_dir/not_saved.png" 2>/dev/null
answer_box "$box" Return || fail "the box did not close"
wait_window '^Проект1 — Kalmeto$' 2 >/dev/null || fail "the main window is gone after the box"
# Closing through the menu: Файл, the last item (В&ыход); then the box of the end.
open_file_menu "$main" || fail "the Файл menu did not open"
press "$main" Up Return
box=$(wait_window '^Внимание$' 5) || fail "no box at the end when the settings could not be written"
import -window root "$out_dir/not_saved_at_end.png" 2>/dev/null
answer_box "$box" Return || fail "the box at the end did not close"
gone "$app_pid" || fail "the program did not end after the box"
wait "$app_pid"
status=$?
app_pid=
[ "$status" = 0 ] || fail "the program ended with $status"
[ "$(md5sum <"$ini")" = "$before" ] || fail "the unwritable settings file changed"
echo "screenshots: $out_dir/not_saved.png $out_dir/not_saved_at_end.png"
exit 0
