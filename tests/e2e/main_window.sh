#!/usr/bin/env bash
# The whole program in a real X server, used as a user would with the keyboard:
# a missing NEW.biz gives the warning and a new project named after it; a year,
# a batch, a price and two costs are typed in; Ctrl+S saves without a dialog;
# the window is closed from its menu; the saved file then holds the figures.
# Also: a screenshot of the main window with Demo1 open, and the time from
# starting the program to its window mapped with Demo1 open.
# usage: main_window.sh PROGRAM SOURCE_DIR    (exit 77: no X server to run in)
set -u
program=$1
session_name=main_window
source "$(dirname "$0")/lib/session.sh" xauth

# ---- 1. First start: the file type question (OK registers into the private home),
#         the warning about the missing file, a new project named NEW.
new_file="$work/projects/NEW.biz"
"$kalmeto" "$new_file" >"$work/app.log" 2>&1 &
app_pid=$!
box=$(wait_window '^Внимание$' 15) || fail "no question about the file type"
# Asked over the main window, not on an empty screen before it.
wait_window 'Kalmeto$' 1 >/dev/null || fail "the file type question came before the main window"
press "$box" Return
box=$(wait_window '^Внимание$' 10) || fail "no warning about the missing NEW.biz"
press "$box" Return
main=$(wait_window '^NEW — Kalmeto$' 10) || fail "no main window named after NEW.biz"
# The first project is put in after the warning; give it a moment on a busy machine.
sleep 1

# The working calendar has the focus: the year in its first row.
press "$main" Up
type_text "$main" "2025"
press "$main" Return
# Tab: the product panel's header, then name, period, batch, price.
press "$main" Tab Tab
type_text "$main" "Test product"
press "$main" Tab Tab ctrl+a
type_text "$main" "100"
press "$main" Tab ctrl+a
type_text "$main" "25"
# The notes are put away (F4), so the next stops are the tab bar and the cost table.
press "$main" F4 Tab Tab Tab
# Investments: one row, price 500, Tab, quantity 2; Enter on the last row
# goes on in a new one.
type_text "$main" "500"
press "$main" Tab
type_text "$main" "2"
press "$main" Return
# Costs per unit: Ctrl+PgDn goes to the next page, the table keeps the focus;
# its price column.
press "$main" ctrl+Next Left Left Left
type_text "$main" "3"
press "$main" Tab
type_text "$main" "1"
press "$main" Return
sleep 0.2
import -window root "$out_dir/new_project.png" 2>/dev/null

press "$main" ctrl+s
sleep 0.5
[ -f "$new_file" ] || fail "Ctrl+S did not write NEW.biz"
wait_window '^Внимание$' 1 >/dev/null && fail "a box appeared after saving"
# Closing through the menu: Файл, the last item (В&ыход).
quit_from_file_menu "$main" "$app_pid" || fail "the program did not end after В&ыход"
wait "$app_pid"
status=$?
app_pid=
[ "$status" -eq 0 ] || fail "the program ended with status $status"

report=$("$kalmeto" --report "$new_file" --format json) || fail "the report of NEW.biz failed"
echo "$report" >"$out_dir/NEW.json"
expect() {
    echo "$report" | tr -d '\n' | grep -q -- "$1" || fail "the report lacks $1"
}
expect '\["Год", "2025"\]'
expect '"name": "Test product"'
expect '"batch": "100"'
expect '"price": "25"'
expect '\["1", "500", "2", "1000"'
expect '"totals": \["1000", "0", "1000"\]'
# The row Enter opened after the entry is there, empty.
expect '\["2", "", "", ""'
expect '\["1", "3", "1", "3"'
# Revenue 100 x 25 a year, 3 per unit: 2200 a year pays the 1000 back in 165.9 days.
expect '"investments": "1000"'
expect '"annual_profit": "2200"'
expect '\["месяцев", "5"\]'
# The settings file got the window, the panels and the recent list.
ini="$work/bin/Kalmeto.ini"
[ -f "$ini" ] || fail "no settings file written"
grep -q '^\[MainForm\]' "$ini" || fail "no main window placement stored"
grep -q '^\[Panel4_Button\]' "$ini" || fail "no panel state stored"
grep -A3 '^\[Panel4_Button\]' "$ini" | grep -q '^active=0' || fail "the collapsed notes panel was not stored"
grep -q "NEW.biz" "$ini" || fail "NEW.biz is not in the recent list"

# ---- 2. Demo1: time to the mapped window, and a screenshot (the question was
#         answered above, so nothing stands in front of the window).
demo="$work/bin/Demos/Demo1.biz"
start=$(date +%s%N)
"$kalmeto" "$demo" >"$work/app.log" 2>&1 &
app_pid=$!
main=$(wait_window '^Demo1 — Kalmeto$' 15) || fail "no main window with Demo1"
mapped=$(date +%s%N)
xdotool search --sync --onlyvisible --name '^Demo1 — Kalmeto$' >/dev/null
ms=$(( (mapped - start) / 1000000 ))
echo "start to mapped with Demo1: $ms ms" | tee "$out_dir/startup.txt"
# The notes were put away in the first run (and remembered): show them again.
press "$main" F4
sleep 0.7
import -window root -crop 724x580+0+0 "$out_dir/demo1.png" 2>/dev/null &&
    echo "screenshot: $out_dir/demo1.png"
# Maximized as well: the window must stay usable.
xdotool windowsize "$main" 1280 900
sleep 0.7
import -window root "$out_dir/demo1_large.png" 2>/dev/null
quit_from_file_menu "$main" "$app_pid" n || fail "the program did not end with Demo1"
app_pid=
echo "ok"
