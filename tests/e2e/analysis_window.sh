#!/usr/bin/env bash
# The analysis window in a real X server, used with the keyboard: Demo1 open,
# F9 shows the analysis; a screenshot of each of its three tabs is kept (the
# chart's lines and the tornado's bars must be on screen); F9 hides it again;
# the program closes through its menu and the settings file keeps the
# window's place and size.
# usage: analysis_window.sh PROGRAM SOURCE_DIR    (exit 77: no X server to run in)
set -u
program=$1
session_name=analysis_window
press_pause=0.15
source "$(dirname "$0")/lib/session.sh" import
project="$work/projects/Demo1.biz"
cp "$build_dir/Demos/Demo1.biz" "$project"

# Whether the picture holds pixels of exactly the colour (#rrggbb).
has_colour() {
    convert "$1" -format %c histogram:info:- 2>/dev/null | grep -qi "#$2"
}

start_program Escape '^Demo1 — Kalmeto$' "$project"

press "$main" F9
analysis=$(wait_window '^Анализ$' 10) || fail "F9 did not show the analysis window"
sleep 1.5
import -window "$analysis" "$out_dir/analysis_chart.png" || fail "no screenshot of the break-even chart"
if command -v convert >/dev/null; then
    # The revenue line (blue), the total costs (red) and the profit (green).
    for colour in 1f77b4 d62728 2ca02c; do
        has_colour "$out_dir/analysis_chart.png" $colour || fail "no line of colour #$colour in the break-even chart"
    done
fi

press "$analysis" ctrl+Tab
sleep 0.8
import -window "$analysis" "$out_dir/analysis_figures.png" || fail "no screenshot of the figures"
press "$analysis" ctrl+Tab
sleep 1.2
import -window "$analysis" "$out_dir/analysis_sensitivity.png" || fail "no screenshot of the sensitivity"
if command -v convert >/dev/null; then
    for colour in e07b39 3a7dc9; do
        has_colour "$out_dir/analysis_sensitivity.png" $colour || fail "no tornado bars of colour #$colour"
    done
fi

press "$main" F9
wait_gone '^Анализ$' 5 || fail "F9 did not hide the analysis window"

# Closing through the menu: Файл, the last item (В&ыход).
quit_from_file_menu "$main" "$app_pid" || fail "the program did not end"
app_pid=
ini="$work/bin/Kalmeto.ini"
[ -f "$ini" ] || ini="$XDG_CONFIG_HOME/kalmeto/Kalmeto.ini"
grep -q '^\[FormAnalysis\]' "$ini" || fail "the settings file has no place of the analysis window"
grep -A5 '^\[FormAnalysis\]' "$ini" | grep -q '^Width=[1-9]' || fail "the analysis window's size was not kept"
echo "screenshots: $out_dir/analysis_chart.png $out_dir/analysis_figures.png $out_dir/analysis_sensitivity.png"
exit 0
