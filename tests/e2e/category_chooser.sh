#!/usr/bin/env bash
# The category chooser in a real X server, with the keyboard and the mouse,
# over Demo1's investments: Alt+Down on a "Категория" cell opens the chooser
# with its list, Down moves in the list without choosing, Enter chooses;
# letters typed over a cell open it with a list narrowed to the categories
# that hold them; F4 opens the list of a chooser opened with Enter, Escape
# closes it all and leaves the cell; a new name is typed and tidied; a click
# on the arrow opens the list and a click on an item chooses it. Ctrl+S
# saves, and the report of the file shows each row's category.
# usage: category_chooser.sh PROGRAM SOURCE_DIR    (exit 77: no X server to run in)
set -u
program=$1
session_name=category_chooser
press_pause=0.15
source "$(dirname "$0")/lib/session.sh" python3
project="$work/projects/Demo1.biz"
cp "$build_dir/Demos/Demo1.biz" "$project"

# The program's pop-ups now shown, one "X Y WIDTH HEIGHT" line each, top first.
popups() {
    local id
    for id in $(other_windows "$main"); do
        xdotool getwindowgeometry --shell "$id" | tr '\n' ' ' |
            sed -E 's/.*X=([0-9-]+) Y=([0-9-]+) WIDTH=([0-9]+) HEIGHT=([0-9]+).*/\1 \2 \3 \4/'
        echo
    done | sort -n -k2
}
popup_count() { popups | grep -c .; }
# Waits until N pop-ups are shown (the chooser, and its list under it).
wait_popups() {
    for _ in $(seq 60); do [ "$(popup_count)" -eq "$1" ] && return 0; sleep 0.05; done
    return 1
}

start_program Escape '^Demo1 — Kalmeto$' "$project"

# The working calendar has the focus; Tab goes through the product panel to
# the price; with the notes put away (F4) the next stops are the tab bar and
# the cost table, whose first data cell becomes current. Then its "Категория".
press "$main" Tab Tab Tab Tab Tab F4 Tab Tab Tab
press "$main" Home Right Right Right

# ---- Row 1: Alt+Down, the list opens on "Оборудование"; Down Down moves to
#      "Помещение" (the list: Документы, Налоги, Оборудование, Персонал,
#      Помещение ...) without choosing; Enter chooses it.
press "$main" alt+Down
wait_popups 2 || fail "Alt+Down did not open the chooser with its list ($(popup_count) pop-ups)"
press "$main" Down Down
sleep 0.3
import -window root "$out_dir/list.png" 2>/dev/null
[ "$(popup_count)" -eq 2 ] || fail "Down closed the list"
press "$main" Return
wait_popups 0 || fail "Enter in the list did not close the chooser"

# ---- Row 2: "тр" typed over the cell: the list holds Страхование and
#      Транспорт; Down Down Enter chooses Транспорт.
press "$main" Down
type_text "$main" "тр"
wait_popups 2 || fail "typing did not open the chooser with the narrowed list ($(popup_count) pop-ups)"
sleep 0.3
import -window root "$out_dir/typed.png" 2>/dev/null
height=$(popups | sed -n 2p | cut -d' ' -f4)
[ "${height:-0}" -lt 80 ] || fail "the narrowed list is $height pixels high: more than two items"
press "$main" Down Down Return
wait_popups 0 || fail "Enter in the narrowed list did not close the chooser"

# ---- Row 3: Enter opens the chooser alone; F4 opens its list; Escape
#      closes it all and leaves "Оборудование".
press "$main" Down Return
wait_popups 1 || fail "Enter did not open the chooser alone ($(popup_count) pop-ups)"
press "$main" F4
wait_popups 2 || fail "F4 did not open the chooser's list"
press "$main" Down Escape
wait_popups 0 || fail "Escape did not close the chooser and its list"

# ---- Row 4: "мука" typed, then Escape: the cell stays.
press "$main" Down
type_text "$main" "мука"
press "$main" Escape
wait_popups 0 || fail "Escape did not close the chooser"

# ---- Row 5: a new name, tidied.
press "$main" Down
type_text "$main" "новая КАТЕГОРИЯ  "
press "$main" Return
wait_popups 0 || fail "Enter did not close the chooser"

# ---- Row 6: Enter, a click on the arrow opens the list, a click on its
#      first item (Документы) chooses it.
press "$main" Down Return
wait_popups 1 || fail "Enter did not open the chooser on row 6"
read -r x y w h < <(popups | head -n 1)
xdotool mousemove $((x + w - 9)) $((y + h / 2)) click 1
wait_popups 2 || fail "a click on the arrow did not open the list"
sleep 0.8
read -r lx ly lw lh < <(popups | sed -n 2p)
xdotool mousemove $((lx + 30)) $((ly + 9)) click 1
wait_popups 0 || fail "a click on an item did not close the chooser"
sleep 0.3
import -window root "$out_dir/chosen.png" 2>/dev/null

press "$main" ctrl+s
sleep 0.8
quit_from_file_menu "$main" "$app_pid" || fail "the program did not end"
app_pid=

"$kalmeto" --report "$project" --format json >"$out_dir/Demo1.json" || fail "no report of the saved project"
python3 - "$out_dir/Demo1.json" <<'PY' || fail "the categories are not as chosen"
import json, sys
rows = json.load(open(sys.argv[1]))["pages"][0]["rows"]
got = [r[4] for r in rows[:6]]
want = ["Помещение", "Транспорт", "Оборудование", "Оборудование", "Новая категория", "Документы"]
if got != want:
    sys.exit(f"categories {got}, expected {want}")
PY
echo "screenshots: $out_dir/list.png $out_dir/typed.png $out_dir/chosen.png"
exit 0
