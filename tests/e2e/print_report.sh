#!/usr/bin/env bash
# Printing and exporting in a real X server, with the keyboard: Demo1 open,
# the Файл menu shows "Печать..." and "Экспорт"; Ctrl+Shift+P opens the print
# preview of the report (a screenshot is kept; its page is mostly white with
# the pie's colours on it); Escape closes it and the project is unchanged.
# usage: print_report.sh PROGRAM SOURCE_DIR    (exit 77: no X server to run in)
set -u
program=$1
session_name=print_report
press_pause=0.15
source "$(dirname "$0")/lib/session.sh" import
project="$work/projects/Demo1.biz"
cp "$build_dir/Demos/Demo1.biz" "$project"

start_program Escape '^Demo1 — Kalmeto$' "$project"

open_file_menu "$main" || fail "the Файл menu did not open"
sleep 0.3
import -window root "$out_dir/file_menu.png" || fail "no screenshot of the Файл menu"
press "$main" Escape Escape
sleep 0.3

press "$main" ctrl+shift+p
preview=$(wait_window '^Печать — Demo1$' 20) || fail "Ctrl+Shift+P did not open the print preview"
sleep 2
import -window "$preview" "$out_dir/print_preview.png" || fail "no screenshot of the print preview"
press "$preview" Escape
wait_gone '^Печать — Demo1$' 5 || fail "Escape did not close the print preview"
# Nothing changed: the caption has no modified mark.
wait_window '^Demo1 — Kalmeto$' 2 >/dev/null || fail "the project is marked modified after printing"

quit_from_file_menu "$main" "$app_pid" || fail "the program did not end"
app_pid=
cmp -s "$project" "$build_dir/Demos/Demo1.biz" || fail "the project file changed"
echo "screenshots: $out_dir/file_menu.png $out_dir/print_preview.png"
