#!/usr/bin/env bash
# Recovery after a crash, in the whole program: prices are typed into a copy
# of Demo1, the recovery copy appears, the program is killed (kill -9); the
# next start asks, Yes brings the work back as the modified Demo1, Ctrl+S
# writes it there and the report holds the typed prices. A third run is
# killed the same way and answered No: the copy is gone, the file unchanged.
# Also: a screenshot of the question.
# usage: recovery.sh PROGRAM SOURCE_DIR    (exit 77: no X server to run in)
set -u
program=$1
session_name=recovery
source "$(dirname "$0")/lib/session.sh" xauth

project="$work/projects/Demo1.biz"
cp "$work/bin/Demos/Demo1.biz" "$project"
copies="$HOME/.local/state/kalmeto/recovery"

the_copy() { ls "$copies"/*.recovery 2>/dev/null | head -n 1; }

# Starts the program with Demo1 and waits for its window.
start_demo() {
    # OK registers the type into the private home: the later starts ask nothing about it.
    start_program "$first_key" '^Demo1 — Kalmeto$' "$project"
    first_key=
    sleep 0.5
}
first_key=Return

# Types a price into a row of the first page: a price cell is clicked, the
# first row reached with Up and the row wanted with Down.
type_price() {  # rows down from the first, price
    xdotool mousemove 330 200 click 1
    sleep 0.3
    press "$main" Up Up Up Up
    local i
    for ((i = 0; i < $1; i++)); do press "$main" Down; done
    type_text "$main" "$2"
    press "$main" Return
}

# Waits until the copy has been written after the given time (in seconds since the epoch).
wait_copy_after() {
    local since=$1 file
    for _ in $(seq 450); do
        file=$(the_copy)
        if [ -n "$file" ] && [ "$(stat -c %Y "$file")" -gt "$since" ]; then return 0; fi
        sleep 0.1
    done
    return 1
}

# Waits until no copy is left: the answer to the question is a key the program
# reads in its own time, and the main window may stand before it does.
wait_no_copy() {
    for _ in $(seq 100); do [ -z "$(the_copy)" ] && return 0; sleep 0.1; done
    return 1
}

kill_hard() {
    kill -9 "$app_pid"
    wait "$app_pid" 2>/dev/null
    app_pid=
}

# ---- 1. Typed prices, the copy, a crash.
start_demo
[ -z "$(the_copy)" ] || fail "a recovery copy before any change"
type_price 0 "1234567"
wait_window '^Demo1 — Kalmeto \*$' 5 >/dev/null || fail "the price did not mark the project"
wait_copy_after 0 || fail "no recovery copy after the first change"
first=$(stat -c %Y "$(the_copy)")
sleep 1
type_price 1 "7654321"
# The second change comes into the copy once the interval since the first has passed.
wait_copy_after "$first" || fail "the copy was not written again after the second change"
kill_hard
[ -n "$(the_copy)" ] || fail "the recovery copy did not outlive the crash"
cmp -s "$project" "$work/bin/Demos/Demo1.biz" || fail "the crash changed the project's file"

# ---- 2. The next start asks; Yes, then Ctrl+S.
"$kalmeto" >"$work/app.log" 2>&1 &
app_pid=$!
box=$(wait_window '^Внимание$' 15) || fail "no recovery question at the start"
sleep 0.5
import -window root "$out_dir/recovery_question.png" 2>/dev/null &&
    echo "screenshot: $out_dir/recovery_question.png"
press "$box" Return
main=$(wait_window '^Demo1 — Kalmeto \*$' 10) || fail "Yes did not bring back Demo1, modified"
press "$main" ctrl+s
wait_window '^Demo1 — Kalmeto$' 5 >/dev/null || fail "Ctrl+S did not save the recovered project"
wait_no_copy || fail "the copy stayed after the save"
# Closing through the menu: Файл, the last item (В&ыход).
quit_from_file_menu "$main" "$app_pid" || { kill "$app_pid"; fail "the program did not end"; }
app_pid=
report=$("$kalmeto" --report "$project" --format json) || fail "no report of the saved project"
echo "$report" >"$out_dir/recovered.json"
echo "$report" | grep -q '\["1", "1234567", "1", "1234567"' || fail "the first typed price is not in the file"
echo "$report" | grep -q '\["2", "7654321", "1", "7654321"' || fail "the second typed price is not in the file"
cp "$project" "$work/saved.biz"

# ---- 3. Once more: the question closed with Escape keeps the copy for the
#         next start; answered No there, the copy goes, the file stays.
start_demo
type_price 2 "555"
wait_copy_after 0 || fail "no recovery copy in the third run"
kill_hard
"$kalmeto" "$project" >"$work/app.log" 2>&1 &
app_pid=$!
box=$(wait_window '^Внимание$' 15) || fail "no recovery question in the third run"
press "$box" Escape
wait_window '^Demo1 — Kalmeto$' 10 >/dev/null || fail "after Escape the project is not Demo1 as saved"
[ -n "$(the_copy)" ] || fail "Escape deleted the copy"
kill "$app_pid"
wait "$app_pid" 2>/dev/null
"$kalmeto" "$project" >"$work/app.log" 2>&1 &
app_pid=$!
box=$(wait_window '^Внимание$' 15) || fail "no recovery question after Escape"
answer_box "$box" Cyrillic_en || fail "the question did not take No"
wait_window '^Demo1 — Kalmeto$' 10 >/dev/null || fail "after No the project is not Demo1 as saved"
wait_no_copy || fail "No did not delete the copy"
cmp -s "$project" "$work/saved.biz" || fail "No changed the project's file"
kill "$app_pid"
wait "$app_pid" 2>/dev/null
app_pid=
echo "ok"
