#!/usr/bin/env bash
# The scenarios window in a real X server: a copy of Demo1 with a plan, F11
# shows the window, "Добавить" adds a scenario whose price change is typed
# (-10 %); its figures, read from the table through the clipboard, equal the
# headless report of the same project with that scenario. On the tab "Риск" a
# range of the price gives the same figures as the headless report with that
# range. "Применить", answered OK, puts the base price less 10 % into the
# project (48 -> 43.2, saved and read back), and one Ctrl+Z gives 48 back.
# usage: scenarios_window.sh PROGRAM SOURCE_DIR    (exit 77: no X server to run in)
set -u
program=$1
source_dir=$2
session_name=scenarios_window
press_pause=0.15
source "$(dirname "$0")/lib/session.sh" import xclip python3
project="$work/projects/scen.biz"
"$kalmeto" --convert "$build_dir/Demos/Demo1.biz" "$project" --plan "$source_dir/tests/data/plans/Demo1.json" \
    >"$work/convert.log" 2>&1 || fail "the project with a plan was not written: $(cat "$work/convert.log")"

# The headless figures: the same plan with the scenario and the range.
python3 - "$source_dir/tests/data/plans/Demo1.json" "$work/expected_plan.json" <<'PY'
import json, sys
plan = json.load(open(sys.argv[1], encoding="utf-8"))
plan["scenarios"] = [{"name": "Сценарий 1", "changes": {"price": -10}}]
plan["risk"] = {"ranges": {"price": [-10, 0, 5]}}
json.dump(plan, open(sys.argv[2], "w", encoding="utf-8"), ensure_ascii=False)
PY
"$kalmeto" --report "$project" --plan "$work/expected_plan.json" --format json >"$work/expected.json" 2>"$work/report.log" \
    || fail "no headless report: $(cat "$work/report.log")"
# json_value FILE EXPRESSION: a value of the report, "." for the separator.
json_value() {
    python3 -c 'import json, sys; d = json.load(open(sys.argv[1], encoding="utf-8")); print(eval(sys.argv[2]))' "$1" "$2"
}
price_of() {
    "$kalmeto" --report "$1" --format json >"$work/saved.json" 2>"$work/report.log" || fail "no report of $1"
    json_value "$work/saved.json" 'd["product"]["price"]'
}

start_program Escape '^scen — Kalmeto$' "$project"
press "$main" F11
win=$(wait_window '^Сценарии$' 10) || fail "F11 did not show the scenarios window"
sleep 1
eval "$(xdotool getwindowgeometry --shell "$win")"
# The buttons stand under the table, "Добавить" first, "Применить" third.
click() { xdotool mousemove --window "$win" "$1" "$2" click 1; sleep 0.5; }
# copied KEYS...: from the table's first cell the keys, Ctrl+C; the clipboard's text.
copied() {
    press "$win" ctrl+Home "$@" ctrl+c
    sleep 0.3
    xclip -o -selection clipboard 2>/dev/null | tr -d '\r' | tr ',' '.'
}
shift_down() { for _ in $(seq "$1"); do echo shift+Down; done; }

click 52 $((HEIGHT - 23))
click 350 45
[ "$(copied Right)" = "Сценарий 1" ] || fail "\"Добавить\" did not add \"Сценарий 1\""
press "$win" Right Down minus
type_text "$win" "10"
press "$win" Return
sleep 0.8
wait_window '^scen — Kalmeto \*$' 5 >/dev/null || fail "the typed change did not mark the project"

# The column: name, five changes, the rate, then the annual profit, the
# break-even, the payback, ЧДД, ВНД.
mapfile -t column < <(copied Right $(shift_down 11))
[ "${column[1]:-}" = "-10" ] || fail "the price change is '${column[1]:-}', not -10"
scenario='d["scenarios"][1]["figures"]'
for pair in "7:$scenario[\"annual_profit\"]" "8:$scenario[\"break_even\"]" "10:$scenario[\"npv\"]" \
    "11:$scenario[\"irr\"][0]"; do
    row=${pair%%:*}
    expected=$(json_value "$work/expected.json" "${pair#*:}")
    [ "${column[$row]:-}" = "$expected" ] || fail "row $row of the scenario: '${column[$row]:-}', the report: '$expected'"
done
import -window "$win" "$out_dir/scenarios.png" || fail "no screenshot of the scenarios"

# The risk: the price from -10 % to 5 %, most likely 0.
press "$win" ctrl+Tab ctrl+Tab
sleep 0.8
press "$win" ctrl+Home minus
type_text "$win" "10"
press "$win" Return
# Return went down a row: back to the price's row, its maximum.
press "$win" ctrl+Home Right Right
type_text "$win" "5"
press "$win" Return
expected=$(json_value "$work/expected.json" '" ".join(d["risk"]["annual_profit"][k] for k in ("mean", "p10", "p50", "p90"))')
# The figures' first row (the annual profit): mean, P10, P50, P90, once the
# simulation on its thread has come in.
for _ in $(seq 20); do
    sleep 0.5
    click 110 218
    press "$win" shift+Right shift+Right shift+Right ctrl+c
    sleep 0.3
    shown=$(xclip -o -selection clipboard 2>/dev/null | tr -d '\r' | tr ',' '.' | tr '\t' ' ')
    [ "$shown" = "$expected" ] && break
done
import -window "$win" "$out_dir/risk.png" || fail "no screenshot of the risk"
[ "$shown" = "$expected" ] || fail "the risk's profit figures: '$shown', the report: '$expected'"

# "Применить" for the scenario's column, OK, saved.
press "$win" ctrl+shift+Tab ctrl+shift+Tab
sleep 0.5
click 350 45
press "$win" Right
click 224 $((HEIGHT - 23))
box=$(wait_window '^Внимание$' 5) || fail "\"Применить\" asked nothing"
answer_box "$box" Return || fail "the question stayed"
sleep 0.8
press "$main" ctrl+s
sleep 1
wait_window '^scen — Kalmeto$' 5 >/dev/null || fail "Ctrl+S did not save"
[ "$(price_of "$project")" = "43.2" ] || fail "the price after \"Применить\" is $(price_of "$project"), not 43.2"
press "$main" ctrl+z
sleep 0.6
press "$main" ctrl+s
sleep 1
[ "$(price_of "$project")" = "48" ] || fail "one Ctrl+Z left the price $(price_of "$project"), not 48"

quit_from_file_menu "$main" "$app_pid" Escape || fail "the program did not end"
app_pid=
echo "screenshots: $out_dir/scenarios.png $out_dir/risk.png"
exit 0
