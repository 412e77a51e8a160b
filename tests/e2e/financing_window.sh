#!/usr/bin/env bash
# The plan window's tab "Финансирование" in a real X server, used with the
# keyboard: a project converted with the loan of tests/data/plans/
# Demo2_loans.json, F10 shows the plan, Ctrl+Tab goes to the fifth tab; a
# screenshot of its terms, its periods and its chart is kept (the cash
# balance, DSCR and the threshold line must be on screen); the loan's rate
# typed into the table marks the project and Ctrl+Z takes it back.
# usage: financing_window.sh PROGRAM SOURCE_DIR    (exit 77: no X server to run in)
set -u
program=$1
source_dir=$2
session_name=financing_window
press_pause=0.15
source "$(dirname "$0")/lib/session.sh" import
project="$work/projects/loans.biz"
mkdir -p "$work/projects"
"$kalmeto" --convert "$build_dir/Demos/Demo2.biz" "$project" --plan "$source_dir/tests/data/plans/Demo2_loans.json" \
    >"$work/convert.log" 2>&1 || fail "the project with loans was not written: $(cat "$work/convert.log")"

has_colour() {
    convert "$1" -format %c histogram:info:- 2>/dev/null | grep -qi "#$2"
}

start_program Escape '^loans — Kalmeto$' "$project"

press "$main" F10
plan=$(wait_window '^План$' 10) || fail "F10 did not show the plan window"
sleep 1
for _ in 1 2 3 4; do press "$plan" ctrl+Tab; done
sleep 0.8
import -window "$plan" "$out_dir/financing_terms.png" || fail "no screenshot of the terms"

# Into the inner tabs: the periods, then the chart.
press "$plan" Tab
press "$plan" ctrl+Tab
sleep 0.8
import -window "$plan" "$out_dir/financing_periods.png" || fail "no screenshot of the periods"
press "$plan" ctrl+Tab
sleep 1.2
import -window "$plan" "$out_dir/financing_chart.png" || fail "no screenshot of the chart"
if command -v convert >/dev/null; then
    # The cash balance (blue), DSCR (orange), the threshold (red).
    for colour in 1f77b4 ff7f0e d62728; do
        has_colour "$out_dir/financing_chart.png" $colour || fail "no colour #$colour in the financing's chart"
    done
fi

# Back to the terms; the loan's rate (the fourth column) typed: 18.
press "$plan" ctrl+shift+Tab
press "$plan" ctrl+shift+Tab
sleep 0.5
press "$plan" Tab
for key in Home Right Right Right; do press "$plan" $key; done
type_text "$plan" "18"
press "$plan" Return
sleep 0.6
wait_window '^loans — Kalmeto \*$' 5 >/dev/null || fail "the edited loan did not mark the project"
import -window "$plan" "$out_dir/financing_edited.png" || fail "no screenshot of the edited loan"
press "$main" F10
wait_gone '^План$' 5 || fail "F10 did not hide the plan window"
press "$main" ctrl+z
sleep 0.6
wait_window '^loans — Kalmeto$' 5 >/dev/null || fail "Ctrl+Z did not take the loan's change back"

quit_from_file_menu "$main" "$app_pid" || fail "the program did not end"
app_pid=
echo "screenshots: $out_dir/financing_terms.png $out_dir/financing_periods.png $out_dir/financing_chart.png"
exit 0
