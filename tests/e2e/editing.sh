#!/usr/bin/env bash
# The program as a new user meets it, in a real X server with the keyboard
# and the mouse: "Файл" > "Примеры" opens the first demo as a new unnamed
# project; screenshots of the main window, the cost summary and the diagram at
# the first window size (724 x 560) and of the help window are kept; F1 opens
# the help window and Escape closes it, as it closes the diagram; three rows of
# the investments are copied with Ctrl+C and pasted with Ctrl+V at the end of
# the next page; Ctrl+S asks for a name (the demo is unnamed) and the saved file holds
# the pasted rows, completed as typed ones.
# usage: editing.sh PROGRAM SOURCE_DIR    (exit 77: no X server to run in)
set -u
program=$1
session_name=editing
source "$(dirname "$0")/lib/session.sh" xauth

# The first window size, as a first start has it.
printf '[MainForm]\nWidth=724\nHeight=560\n' >"$work/bin/Kalmeto.ini"
shipped=$(md5sum <"$work/bin/Demos/Demo1.biz")

start_program Return '^Проект1 — Kalmeto$'
sleep 0.5

# ---- "Файл" > "Пр&имеры" > the first demo: a new, unnamed project.
demo=
for _ in 1 2 3; do
    open_file_menu "$main" || break
    press "$main" Cyrillic_i
    sleep 0.4
    press "$main" Return
    demo=$(wait_window '^Проект2 — Kalmeto$' 3) && break
    press "$main" Escape Escape
done
main=$demo
[ -n "$main" ] || fail "the demo did not open from Файл > Примеры as Проект2"
sleep 0.8
import -window root -crop 724x580+0+0 "$out_dir/main.png" || fail "no screenshot of the main window"

# ---- The cost summary (F7) and the diagram (F8, closed with Escape).
press "$main" F7
wait_window '^Затраты$' 10 >/dev/null || fail "F7 did not show the cost summary"
sleep 0.6
import -window root -crop 724x580+0+0 "$out_dir/cost_summary.png" || fail "no screenshot of the cost summary"
press "$main" F7
wait_gone '^Затраты$' 5 || fail "F7 did not hide the cost summary"
press "$main" F8
diagram=$(wait_window 'Диаграмма$' 10) || fail "F8 did not open the diagram"
xdotool windowsize "$diagram" 724 560
xdotool windowmove "$diagram" 0 0
sleep 1
import -window "$diagram" "$out_dir/diagram.png" || fail "no screenshot of the diagram"
press "$diagram" Escape
wait_gone 'Диаграмма$' 5 || fail "Escape did not close the diagram"

# ---- F1: the help in a window of the program; Escape closes it.
press "$main" F1
help=$(wait_window '^Справка$' 10) || fail "F1 did not open the help window"
sleep 0.8
import -window "$help" "$out_dir/help.png" || fail "no screenshot of the help window"
press "$help" Escape
wait_gone '^Справка$' 5 || fail "Escape did not close the help window"

# ---- Copy three investment rows (price and quantity) and paste them at the
#      end of the costs per unit: each pasted row is completed as a typed one.
xdotool mousemove --window "$main" 330 183 click 1
sleep 0.4
press "$main" shift+Down shift+Down shift+Right
import -window root -crop 724x580+0+0 "$out_dir/selected.png"
press "$main" ctrl+c ctrl+Next
sleep 0.4
# A new row at the end of the page (it becomes the current one) in the first
# column, then the rows.
press "$main" Home shift+Insert ctrl+v
sleep 0.5
import -window root -crop 724x580+0+0 "$out_dir/pasted.png"

# ---- Ctrl+S: an unnamed project asks for a name; the demo stays as shipped.
saved="$work/projects/Bread.biz"
press "$main" ctrl+s
dialog=$(wait_window '^Сохранить как$' 10) || fail "Ctrl+S did not ask for a name"
sleep 0.5
press "$dialog" ctrl+a
type_text "$dialog" "$saved"
press "$dialog" Return
for _ in $(seq 60); do [ -f "$saved" ] && break; sleep 0.1; done
[ -f "$saved" ] || fail "the project was not saved as $saved"
[ "$(md5sum <"$work/bin/Demos/Demo1.biz")" = "$shipped" ] || fail "the shipped demo was changed"
wait_window '^Bread — Kalmeto$' 5 >/dev/null || fail "the window is not named after the saved file"
quit_from_file_menu "$main" "$app_pid" n || fail "the program did not end"
app_pid=

report=$("$kalmeto" --report "$saved" --format json) || fail "no report of the saved file"
for row in '"1180000", "1", "1180000"' '"345000", "1", "345000"' '"268000", "1", "268000"'; do
    count=$(grep -cF "$row" <<<"$report")
    [ "$count" -ge 2 ] || fail "the pasted row $row is not on both pages: $(grep -F '", "1", "' <<<"$report" | head -20)"
done
echo "screenshots: $out_dir/main.png $out_dir/cost_summary.png $out_dir/diagram.png $out_dir/help.png"
exit 0
