#!/usr/bin/env bash
# The command line as a user meets it, through the built program:
# 1. an unknown option (-h, --frobnicate, one after a file) is a usage error:
#    status 1 and the usage text, no window;
# 2. the window command without a display (none named, or one with no X
#    server behind it) says so in Russian and ends with status 1, not with
#    Qt's abort;
# 3. a report is never written over a project: --output naming the project
#    itself (also through a symbolic link) or another project is refused
#    with status 1 in every format, and the project stays byte for byte;
# 4. the language of these texts: the system's (Russian for a Russian locale,
#    English otherwise) unless --language says.
# usage: command_line.sh PROGRAM SOURCE_DIR
set -u
program=$1
source_dir=$2
demo1="$source_dir/data/Demos/Demo1.biz"
demo2="$source_dir/data/Demos/Demo2.biz"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
trap "exit 143" TERM INT HUP
failed=0
fail() { echo "FAIL: $*"; failed=1; }
# Parts 1 to 3 read the Russian texts.
export LANGUAGE=ru

# ---- 1. Unknown options.
for args in "-h" "--frobnicate" "$demo1 --frobnicate" "-"; do
    # shellcheck disable=SC2086
    QT_QPA_PLATFORM=offscreen timeout 20 "$program" $args >"$tmp/out" 2>"$tmp/err"
    status=$?
    [ "$status" = 1 ] || fail "'$args': status $status, not 1"
    grep -q "^kalmeto: непонятный аргумент: " "$tmp/err" || fail "'$args' does not name the argument: $(cat "$tmp/err")"
    grep -q "^Использование: kalmeto" "$tmp/err" || fail "'$args' does not print the usage text"
done

# ---- 2. No display.
no_display="окно программы не открыть: нет дисплея"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 "$program" "$demo1" >"$tmp/out" 2>"$tmp/err"
status=$?
[ "$status" = 1 ] || fail "without a display: status $status, not 1"
grep -q "$no_display" "$tmp/err" || fail "without a display it does not say so: $(cat "$tmp/err")"
# A display named that nobody serves: Qt gives up while the application is made.
env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:"$((5000 + RANDOM % 1000))" XAUTHORITY=/nonexistent \
    timeout 20 "$program" "$demo1" >"$tmp/out" 2>"$tmp/err"
status=$?
[ "$status" = 1 ] || fail "with a display nobody serves: status $status, not 1"
grep -q "$no_display" "$tmp/err" || fail "with a display nobody serves it does not say so: $(cat "$tmp/err")"

# ---- 3. A report over a project.
cp "$demo1" "$tmp/x.biz"
cp "$demo2" "$tmp/y.biz"
ln -s x.biz "$tmp/link.biz"
for format in text json csv pdf xlsx; do
    for pair in "x.biz x.biz" "x.biz link.biz" "link.biz x.biz" "y.biz x.biz"; do
        set -- $pair
        (cd "$tmp" && QT_QPA_PLATFORM=offscreen timeout 60 "$program" --report "$1" --format "$format" --output "$2") \
            >"$tmp/out" 2>"$tmp/err"
        status=$?
        [ "$status" = 1 ] || fail "$format, $1 onto $2: status $status, not 1"
        grep -q "отчёт не записан поверх него" "$tmp/err" || fail "$format, $1 onto $2 says: $(cat "$tmp/err")"
    done
done
cmp -s "$demo1" "$tmp/x.biz" || fail "the project was changed by a report"
cmp -s "$demo2" "$tmp/y.biz" || fail "the other project was changed by a report"
[ -L "$tmp/link.biz" ] || fail "the link was replaced"
left=$(cd "$tmp" && ls -A | grep -v -x -e x.biz -e y.biz -e link.biz -e out -e err)
[ -z "$left" ] || fail "left beside the projects: $left"
# Beside a project, into a new file, the report is written as before.
(cd "$tmp" && QT_QPA_PLATFORM=offscreen timeout 60 "$program" --report x.biz --format pdf --output x.pdf) \
    || fail "the PDF report beside the project was not written"
[ -s "$tmp/x.pdf" ] || fail "no PDF report beside the project"

# ---- 4. The language.
usage_ru="Использование: kalmeto [ФАЙЛ.biz]"
usage_en="Usage: kalmeto [FILE.biz]"
while IFS='|' read -r environment args expected; do
    # shellcheck disable=SC2086
    first=$(env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG $environment QT_QPA_PLATFORM=offscreen \
        timeout 20 "$program" $args 2>&1 | head -n 1)
    [ "$first" = "$expected" ] || fail "'$environment $args' begins with '$first', not '$expected'"
done <<CASES
LANG=ru_RU.UTF-8|--help|$usage_ru
LANG=C.UTF-8|--help|$usage_en
|--help|$usage_en
LANG=de_DE.UTF-8 LANGUAGE=fr:ru|--help|$usage_ru
LANG=ru_RU.UTF-8|--language en --help|$usage_en
LANG=C.UTF-8|--language=ru --help|$usage_ru
LANG=C.UTF-8|--frobnicate|kalmeto: unknown argument: --frobnicate
LANG=ru_RU.UTF-8|--language de --help|kalmeto: --language: язык ru или en, а не de
LANG=C.UTF-8|--help --language|kalmeto: --language needs a language: ru or en
CASES
for args in "--language de" "--language"; do
    # shellcheck disable=SC2086
    env -u LANGUAGE LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen timeout 20 "$program" $args >"$tmp/out" 2>"$tmp/err"
    status=$?
    [ "$status" = 1 ] || fail "'$args': status $status, not 1"
    grep -qxF "$usage_en" "$tmp/err" || fail "'$args' does not print the usage text: $(cat "$tmp/err")"
done
# Without a display, in English.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 "$program" --language en "$demo1" >"$tmp/out" 2>"$tmp/err"
grep -q "cannot open the program's window: no display" "$tmp/err" || fail "no display in English says: $(cat "$tmp/err")"
# --language is taken anywhere before "--", and is no file name.
(cd "$tmp" && QT_QPA_PLATFORM=offscreen timeout 60 "$program" --report x.biz --language en --format text) \
    >"$tmp/out" 2>"$tmp/err" || fail "--report with --language failed: $(cat "$tmp/err")"
(cd "$tmp" && QT_QPA_PLATFORM=offscreen timeout 60 "$program" --report x.biz --format text) >"$tmp/out2" 2>&1
cmp -s "$tmp/out" "$tmp/out2" || fail "--language changed the report"

# The window takes the options' language over the system's, and the command
# line's over both: said here by the message of a display nobody serves. An
# installed layout, so that the settings are those of $XDG_CONFIG_HOME.
mkdir -p "$tmp/inst/bin" "$tmp/inst/share/kalmeto/translations" "$tmp/config/kalmeto"
cp "$program" "$tmp/inst/bin/kalmeto"
cp "$(dirname "$program")/translations/kalmeto_en.qm" "$tmp/inst/share/kalmeto/translations/"
printf '[Options]\nlanguage=en\n' >"$tmp/config/kalmeto/Kalmeto.ini"
for args in "" "--language ru"; do
    # shellcheck disable=SC2086
    env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LANGUAGE LANG=ru_RU.UTF-8 XDG_CONFIG_HOME="$tmp/config" \
        DISPLAY=:"$((5000 + RANDOM % 1000))" XAUTHORITY=/nonexistent \
        timeout 20 "$tmp/inst/bin/kalmeto" $args "$demo1" >"$tmp/out" 2>"$tmp/err"
    if [ -z "$args" ]; then expected="cannot open the program's window: no display"; else expected="$no_display"; fi
    grep -q "$expected" "$tmp/err" || fail "the window '$args' with English in its options says: $(cat "$tmp/err")"
done

[ "$failed" = 0 ] && echo "command line: all passed"
exit "$failed"
