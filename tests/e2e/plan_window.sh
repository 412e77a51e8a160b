#!/usr/bin/env bash
# The plan window in a real X server, used with the keyboard: Demo1 open,
# F10 shows the plan; a screenshot of each of its four tabs is kept (the
# chart's bars and lines must be on screen); a setting typed into the
# assumptions becomes the project's, "*" in the caption; Ctrl+Z takes it
# back; F10 hides the window; the settings file keeps its place and size.
# usage: plan_window.sh PROGRAM SOURCE_DIR    (exit 77: no X server to run in)
set -u
program=$1
session_name=plan_window
press_pause=0.15
source "$(dirname "$0")/lib/session.sh" import
project="$work/projects/Demo1.biz"
cp "$build_dir/Demos/Demo1.biz" "$project"

has_colour() {
    convert "$1" -format %c histogram:info:- 2>/dev/null | grep -qi "#$2"
}

start_program Escape '^Demo1 — Kalmeto$' "$project"

press "$main" F10
plan=$(wait_window '^План$' 10) || fail "F10 did not show the plan window"
sleep 1.2
import -window "$plan" "$out_dir/plan_settings.png" || fail "no screenshot of the assumptions"

# The discount rate (row 2, the first year's cell): 10 typed, Enter.
press "$plan" Down
type_text "$plan" "10"
press "$plan" Return
sleep 0.6
wait_window '^Demo1 — Kalmeto \*$' 5 >/dev/null || fail "the edited plan did not mark the project"

press "$plan" ctrl+Tab
sleep 0.8
import -window "$plan" "$out_dir/plan_flow.png" || fail "no screenshot of the cash flow"
press "$plan" ctrl+Tab
sleep 0.8
import -window "$plan" "$out_dir/plan_indicators.png" || fail "no screenshot of the indicators"
press "$plan" ctrl+Tab
sleep 1.2
import -window "$plan" "$out_dir/plan_chart.png" || fail "no screenshot of the chart"
if command -v convert >/dev/null; then
    # The bars (blue), the cumulative (green) and the discounted cumulative (red).
    for colour in 1f77b4 2ca02c d62728; do
        has_colour "$out_dir/plan_chart.png" $colour || fail "no colour #$colour in the plan's chart"
    done
fi

press "$main" F10
wait_gone '^План$' 5 || fail "F10 did not hide the plan window"
press "$main" ctrl+z
sleep 0.6
wait_window '^Demo1 — Kalmeto$' 5 >/dev/null || fail "Ctrl+Z did not take the plan's change back"

quit_from_file_menu "$main" "$app_pid" || fail "the program did not end"
app_pid=
ini="$work/bin/Kalmeto.ini"
[ -f "$ini" ] || ini="$XDG_CONFIG_HOME/kalmeto/Kalmeto.ini"
grep -q '^\[FormPlan\]' "$ini" || fail "the settings file has no place of the plan window"
grep -A5 '^\[FormPlan\]' "$ini" | grep -q '^Width=[1-9]' || fail "the plan window's size was not kept"
echo "screenshots: $out_dir/plan_settings.png $out_dir/plan_flow.png $out_dir/plan_indicators.png $out_dir/plan_chart.png"
exit 0
