#!/usr/bin/env bash
# The secondary windows in a real X server, used with the keyboard: Demo1 open,
# F8 shows the diagram (a screenshot of it is kept, and its highlighted slice
# must be on screen), F8 closes it again; F6 and F7 show the product and the
# cost summary windows (screenshots kept) and hide them; then a category is
# chosen for the first investment row through the category chooser, Ctrl+S
# and for the next row a click elsewhere accepts the typed one; Ctrl+S saves,
# and the report of the saved file shows both categories in their rows.
# usage: secondary_windows.sh PROGRAM SOURCE_DIR    (exit 77: no X server to run in)
set -u
program=$1
session_name=secondary_windows
press_pause=0.12
source "$(dirname "$0")/lib/session.sh" python3
project="$work/projects/Demo1.biz"
cp "$build_dir/Demos/Demo1.biz" "$project"

# Whether the picture holds pixels of exactly the colour (#rrggbb).
has_colour() {
    convert "$1" -format %c histogram:info:- 2>/dev/null | grep -qi "#$2"
}

# ---- Start with Demo1; the file type question (OK registers into the private home).
start_program Return '^Demo1 — Kalmeto$' "$project"

# ---- The diagram: F8 opens it, F8 closes it.
press "$main" F8
diagram=$(wait_window 'Диаграмма$' 10) || fail "F8 did not open the diagram"
sleep 1
import -window root "$out_dir/diagram.png" || fail "no screenshot of the diagram"
# The first category's slice is shown highlighted in dark blue.
if command -v convert >/dev/null; then
    has_colour "$out_dir/diagram.png" 000088 || fail "no dark blue highlighted slice in the diagram"
fi
press "$diagram" F8
wait_gone 'Диаграмма$' 5 || fail "F8 did not close the diagram"

# ---- The product and cost summary windows: F6 and F7 show and hide them.
press "$main" F6
product=$(wait_window '^Продукция$' 10) || fail "F6 did not show the product window"
sleep 0.5
import -window root "$out_dir/product.png" || fail "no screenshot of the product window"
press "$main" F7
wait_window '^Затраты$' 10 >/dev/null || fail "F7 did not show the cost summary window"
sleep 0.5
import -window root "$out_dir/cost_summary.png" || fail "no screenshot of the cost summary window"
press "$main" F6 F7
wait_gone '^Продукция$' 5 || fail "F6 did not hide the product window"
wait_gone '^Затраты$' 5 || fail "F7 did not hide the cost summary window"

# ---- The category chooser over the first investment row.
# The working calendar has the focus; Tab goes through the product panel to
# the price; with the notes put away (F4) the next stops are the tab bar and
# the cost table, whose first data cell becomes current.
press "$main" Tab Tab Tab Tab Tab F4 Tab Tab Tab
# Into the "Категория" column; Enter opens the chooser there.
press "$main" Home Right Right Right Return
wait_popup "$main" 5 || fail "Enter did not open the category chooser"
sleep 0.3
import -window root "$out_dir/chooser.png" 2>/dev/null
# The pop-up has the keyboard: type a new category, untidy, and accept.
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 60 "рЕКЛАМА  "
sleep 0.2
xdotool key --clearmodifiers Return
wait_popup_gone "$main" 5 || fail "Enter did not close the category chooser"
# The next row: typed, then a click elsewhere (on the input group's caption)
# accepts the text, tidied.
press "$main" Down Return
wait_popup "$main" 5 || fail "Enter did not open the chooser on the next row"
sleep 0.2
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 60 "склад"
sleep 0.2
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove $((X + 40)) $((Y + 58)) click 1
sleep 0.5
press "$main" ctrl+s
sleep 1
wait_window '^Внимание$' 1 >/dev/null && fail "a box appeared after saving"

# Closing through the menu: Файл, the last item (В&ыход).
open_file_menu "$main" || fail "the Файл menu did not open"
press "$main" Up Return
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$app_pid" 2>/dev/null; then
    box=$(wait_window '^Внимание$' 1) && fail "the project was still modified after saving"
    kill "$app_pid"
fi
app_pid=

report=$(QT_QPA_PLATFORM=offscreen "$kalmeto" --report "$project" --format json) || fail "no report of the saved file"
REPORT="$report" python3 - <<'EOF' || fail "the chosen category is not in the saved file"
import json, os, sys
d = json.loads(os.environ["REPORT"])
row = d["pages"][0]["rows"][0]
if row[4] != "Реклама":
    sys.exit(f"first investment row: category {row[4]!r}, expected 'Реклама' ({row})")
if "Реклама" not in d["categories"]:
    sys.exit(f"known categories without 'Реклама': {d['categories']}")
# The row's cost was there already; the other rows kept theirs.
if row[3] == "":
    sys.exit(f"the row lost its cost: {row}")
row2 = d["pages"][0]["rows"][1]
if row2[4] != "Склад":
    sys.exit(f"second investment row: category {row2[4]!r}, expected 'Склад' after a click elsewhere ({row2})")
EOF
echo "screenshots: $out_dir/diagram.png $out_dir/product.png $out_dir/cost_summary.png $out_dir/chooser.png"
exit 0
