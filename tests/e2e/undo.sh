#!/usr/bin/env bash
# Undo and redo in the whole program, from the keyboard: in a copy of Demo1 a
# row is deleted (Shift+Del) and taken back (Ctrl+Z), a price is typed,
# undone (Ctrl+Z) and redone (Ctrl+Y), the project is saved (Ctrl+S); the
# report of the saved file then holds exactly Demo1's rows with the new
# price. Also: a screenshot of the open "Правка" menu.
# usage: undo.sh PROGRAM SOURCE_DIR    (exit 77: no X server to run in)
set -u
program=$1
session_name=undo
source "$(dirname "$0")/lib/session.sh" xauth

project="$work/projects/Demo1.biz"
cp "$work/bin/Demos/Demo1.biz" "$project"
start_program Escape '^Demo1 — Kalmeto$' "$project"
sleep 0.5

# The first row of "Вклады" is the current one: delete it, then take it back.
press "$main" shift+Delete
box=$(wait_window '^Внимание$' 5) || fail "no question before deleting the row"
press "$box" Return
wait_window '^Demo1 — Kalmeto \*$' 5 >/dev/null || fail "deleting the row did not mark the project"
# The menu names the step.
xdotool mousemove 71 8 click 1
sleep 0.7
import -window root -crop 420x220+0+0 "$out_dir/edit_menu.png" 2>/dev/null &&
    echo "screenshot: $out_dir/edit_menu.png"
press "$main" Escape
press "$main" ctrl+z
wait_window '^Demo1 — Kalmeto$' 5 >/dev/null || fail "Ctrl+Z did not bring back the saved state"

# A new price for the first row: a price cell is clicked, the first row
# reached with Up, the price typed.
xdotool mousemove 330 200 click 1
sleep 0.3
press "$main" Up Up Up Up
type_text "$main" "1200000"
press "$main" Return
wait_window '^Demo1 — Kalmeto \*$' 5 >/dev/null || fail "typing the price did not mark the project"
press "$main" ctrl+z
wait_window '^Demo1 — Kalmeto$' 5 >/dev/null || fail "Ctrl+Z did not take back the price"
press "$main" ctrl+y
wait_window '^Demo1 — Kalmeto \*$' 5 >/dev/null || fail "Ctrl+Y did not bring back the price"
press "$main" ctrl+s
wait_window '^Demo1 — Kalmeto$' 5 >/dev/null || fail "Ctrl+S did not save"
import -window root -crop 724x560+0+0 "$out_dir/after_redo.png" 2>/dev/null
kill "$app_pid"
wait "$app_pid" 2>/dev/null
app_pid=

rows() { "$kalmeto" --report "$1" --format json | grep '^        \["'; }
rows "$work/bin/Demos/Demo1.biz" |
    sed 's/^        \["1", "1180000", "1", "1180000", "Оборудование", "Печь ротационная"\],$/        ["1", "1200000", "1", "1200000", "Оборудование", "Печь ротационная"],/' \
        >"$work/expected"
rows "$project" >"$work/actual" || fail "no report of the saved project"
grep -q '"1200000", "1", "1200000"' "$work/actual" || fail "the saved project lacks the typed price"
diff "$work/expected" "$work/actual" >"$out_dir/rows.diff" || { cat "$out_dir/rows.diff"; fail "the saved rows differ from Demo1's with the new price"; }
echo "ok"
