#!/usr/bin/env bash
# Bad input as a user meets it, through the built program:
# 1. a few damaged project files (cut short, bytes flipped, absurd lengths
#    and counts, money at the ends of its range) never crash or hang
#    --report: status 0 or 2, and a file that is accepted converts to one
#    that reports the same (the core tests run thousands in process);
# 2. things that are no project file (a folder, /dev/null, a pipe, a missing path)
#    give status 2 and the warning; odd file names work;
# 3. --convert to a place it cannot or may not write (a pipe, a read-only
#    folder or file, another user's file) gives status 3 and leaves what was
#    there untouched, with no temporary file left behind;
# 4. a settings file full of garbage and absurd values: the windows still
#    start at a usable size, the diagram too, and end normally (needs Xvfb
#    and xdotool; without them the test is reported skipped, status 77).
# usage: bad_input.sh PROGRAM SOURCE_DIR
set -u
program=$1
source_dir=$2
command -v python3 >/dev/null || { echo "skipped: python3 is not installed"; exit 77; }
demo="$source_dir/data/Demos/Demo1.biz"
tmp=$(mktemp -d)
chmod 755 "$tmp"
xvfb_pid=
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
trap "exit 143" TERM INT HUP
fail() { echo "FAIL: $*"; exit 1; }

# ---- 1. A few damaged copies of Demo1 through the program itself.
mkdir -p "$tmp/damaged"
python3 - "$demo" "$tmp/damaged" <<'PY'
import os, struct, sys
data = open(sys.argv[1], 'rb').read()
out = sys.argv[2]
def put(name, b):
    open(os.path.join(out, name), 'wb').write(bytes(b))
put('cut_0.biz', b'')
put('cut_600.biz', data[:600])
b = bytearray(data[:1000]); b[5:9] = struct.pack('<I', len(b)); put('cutsized_1000.biz', b)
b = bytearray(data); b[100] ^= 0xFF; put('flip_100.biz', b)
b = bytearray(data); b[20:24] = struct.pack('<I', 0xFFFFFFFF); put('big_20.biz', b)
b = bytearray(data); b[9:17] = struct.pack('<Q', 0x7FFFFFFFFFFFFFFF); put('huge_9.biz', b)
PY
[ "$(ls "$tmp/damaged" | wc -l)" -eq 6 ] || fail "the damaged copies were not made"
accepted=0
for f in "$tmp/damaged"/*.biz; do
    name=$(basename "$f")
    timeout 20 "$program" --report "$f" --format json >"$f.json" 2>"$f.err"
    status=$?
    case "$status" in
        0)  accepted=$((accepted + 1))
            timeout 20 "$program" --convert "$f" "$f.v3" 2>>"$f.err" || fail "$name: --convert failed: $(cat "$f.err")"
            timeout 20 "$program" --report "$f.v3" --format json >"$f.v3.json" 2>>"$f.err" ||
                fail "$name: the converted file does not report: $(cat "$f.err")"
            cmp -s <(sed 1,3d "$f.json") <(sed 1,3d "$f.v3.json") || fail "$name: reopened differently" ;;
        2)  grep -q . "$f.err" || fail "$name: status 2 without a warning" ;;
        *)  fail "$name: --report status $status" ;;
    esac
    case "$name" in
        cut_0.biz) grep -q "файл пуст" "$f.err" || fail "cut_0.biz: no empty-file notice" ;;
        cut_*) [ "$status" = 2 ] || fail "$name: accepted although cut short" ;;
    esac
done
echo "damaged files: ok ($accepted of $(ls "$tmp/damaged"/*.biz | wc -l) accepted)"

# ---- 2. Not a project file; odd names.
# A pipe would wait for a writer forever if it were opened to be read.
mkfifo "$tmp/pipe.biz" || fail "mkfifo"
# A missing file is only not available; one that is there says why it is not read.
for what in "$tmp|Это папка" /dev/null"|Это не обычный файл" "$tmp/missing/Plan.biz|Файл не существует или недоступен.\$" \
            "$tmp/pipe.biz|Это не обычный файл"; do
    file=${what%%|*}
    timeout 10 "$program" --report "$file" >/dev/null 2>"$tmp/err"
    status=$?
    [ "$status" -eq 2 ] || fail "--report $file: status $status, not 2"
    grep -q "${what#*|}" "$tmp/err" || fail "--report $file: no warning: $(cat "$tmp/err")"
    ! grep -q "Создаю" "$tmp/err" || fail "--report $file announces a new project: $(cat "$tmp/err")"
done
mkdir -p "$tmp/names"
for name in "plan with spaces.biz" "it's \"quoted\".biz" "Проект Хлеб.biz" "a.b.biz" "-dash.biz" \
            'dollar $HOME `x`.biz' "tab	in.biz"; do
    cp "$demo" "$tmp/names/$name"
    timeout 20 "$program" --report "$tmp/names/$name" --format json >"$tmp/r.json" 2>"$tmp/err" ||
        fail "--report of '$name': $(cat "$tmp/err")"
    python3 -c 'import json,sys; d=json.load(open(sys.argv[1],encoding="utf-8")); assert d["file"]==sys.argv[2], d["file"]' \
        "$tmp/r.json" "$tmp/names/$name" || fail "the report of '$name' names another file"
    timeout 20 "$program" --convert "$tmp/names/$name" "$tmp/names/out $name" 2>"$tmp/err" ||
        fail "--convert of '$name': $(cat "$tmp/err")"
    cmp -s "$demo" "$tmp/names/out $name" || fail "--convert of '$name' wrote another file"
done
# "--" ends the options: a name beginning with "-" is a file.
(cd "$tmp/names" && timeout 20 "$program" --report -- -dash.biz >/dev/null 2>"$tmp/err") ||
    fail "--report -- -dash.biz: $(cat "$tmp/err")"
echo "odd names: ok"

# ---- 3. --convert where it cannot write.
echo "the file that was here" >"$tmp/plain"
for target in "$tmp/plain/inside.biz" "$tmp/missing/out.biz" "$tmp"; do
    timeout 20 "$program" --convert "$demo" "$target" >/dev/null 2>"$tmp/err"
    status=$?
    [ "$status" -eq 3 ] || fail "--convert to $target: status $status, not 3"
    grep -q "файл не записан" "$tmp/err" || fail "--convert to $target: no message"
done
[ "$(cat "$tmp/plain")" = "the file that was here" ] || fail "a failed --convert changed a file"
# A pipe stays a pipe: a save is never renamed over what is no regular file.
mkfifo "$tmp/pipe-target.biz" || fail "mkfifo"
timeout 20 "$program" --convert "$demo" "$tmp/pipe-target.biz" >/dev/null 2>"$tmp/err"
status=$?
[ "$status" -eq 3 ] || fail "--convert onto a pipe: status $status, not 3"
[ -p "$tmp/pipe-target.biz" ] || fail "--convert replaced a pipe with a file"
# What the user may not write: a folder closed to them, a read-only file of
# their own, another user's file in a folder open to all. As root only another
# user is kept out, so root runs these as nobody.
mkdir -p "$tmp/ro" "$tmp/shared"
echo "old project" >"$tmp/ro/Plan.biz"
chmod 644 "$tmp/ro/Plan.biz"
chmod 555 "$tmp/ro"
chmod 777 "$tmp/shared"
echo "read-only project" >"$tmp/shared/Mine.biz"
echo "someone else's project" >"$tmp/shared/Theirs.biz"
cp "$demo" "$tmp/in.biz"
chmod 644 "$tmp/in.biz"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    command -v setpriv >/dev/null && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    chown 65534 "$tmp/shared/Mine.biz"
fi
chmod 444 "$tmp/shared/Mine.biz"
chmod 644 "$tmp/shared/Theirs.biz"
if [ "$(id -u)" -ne 0 ] || [ ${#as_user[@]} -gt 0 ]; then
    for target in "$tmp/ro/Plan.biz" "$tmp/shared/Mine.biz" "$tmp/shared/Theirs.biz"; do
        # Without root the file of "another user" is the user's own.
        [ "$(id -u)" -ne 0 ] && [ "$target" = "$tmp/shared/Theirs.biz" ] && continue
        before=$(cat "$target")
        timeout 20 "${as_user[@]}" "$program" --convert "$tmp/in.biz" "$target" >/dev/null 2>"$tmp/err"
        status=$?
        [ "$status" -eq 3 ] || fail "--convert onto $target, which the user may not write: status $status, not 3"
        [ "$(cat "$target")" = "$before" ] || fail "--convert replaced $target, which the user may not write"
    done
    [ "$(ls -A "$tmp/ro")" = "Plan.biz" ] || fail "a temporary file was left: $(ls -A "$tmp/ro")"
    [ "$(ls -A "$tmp/shared" | tr '\n' ' ')" = "Mine.biz Theirs.biz " ] || fail "a temporary file was left: $(ls -A "$tmp/shared")"
    echo "files the user may not write: ok"
else
    echo "files the user may not write: not tried (root without setpriv)"
fi
chmod 755 "$tmp/ro"

# ---- 4. The windows with an absurd settings file.
# Without an X server this part cannot run: the test as a whole is then
# reported skipped, not passed (what ran before it has passed).
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "skipped: the windows need $tool, which is not installed"; exit 77; }
done
mkdir -p "$tmp/bin" "$tmp/home/data" "$tmp/home/config" "$tmp/home/run"
chmod 700 "$tmp/home/run"
cp "$program" "$tmp/bin/kalmeto"
# The program's data beside it, as installed (a missing picture has its own box).
cp -r "$source_dir/data/." "$tmp/bin/"
cp -r "$(dirname "$program")/translations" "$tmp/bin/"
export HOME="$tmp/home" XDG_DATA_HOME="$tmp/home/data" XDG_CONFIG_HOME="$tmp/home/config" XDG_RUNTIME_DIR="$tmp/home/run"
unset QT_QPA_PLATFORM
"$tmp/bin/kalmeto" --register-file-type >/dev/null 2>&1 || fail "--register-file-type failed"
ini="$tmp/bin/Kalmeto.ini"
python3 - "$ini" <<'PY'
import os, sys
lines = [
    b"\x00\xff\xfe garbage before any section \x01\x02",
    b"[MainForm]", b"WS=99999999999999999999", b"Width=65535", b"Height=65535",
    b"Top=-2147483648", b"Left=99999999999999",
    b"[ResumeForm]", b"Width=2147483647", b"Height=-5", b"Top=-100000", b"Left=abc",
    b"[FormProduct]", b"Top=999999", b"Left=-999999",
    b"[Options]", b"autoload=99999", b"showhint=-7",
    b"[Defaults]", b"dfHours=1e300", ("dfDZ=" + "Ж" * 3000).encode(), b"dfCBItem=99", b"dfSmens=-1",
    b"dfRiskProcent=-1e308",
    b"[Diagram]", b"Rotate=2",
    b"[mlFile]", b"maxcount=-5", b"count=99999", b"0=/nonexistent/a.biz",
    b"[PDano_Button]", b"active=\xc0\xc1\xc2",
    b"no equals sign here", b"=no key", b"[unclosed section",
]
data = b"\n".join(lines)
# Stray bytes that are no UTF-8 at all make the file read as Windows-1251.
data += b"\n[Junk]\nkey=\xff\xfe\xfd\n" + os.urandom(2000).replace(b"\n", b" ").replace(b"[", b" ") + b"\n"
open(sys.argv[1], "wb").write(data)
PY
# -noreset: a program connecting while the server resets after its last client would be refused.
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp -noreset 3>"$tmp/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { echo "skipped: the windows need Xvfb, which did not start"; exit 77; }
export DISPLAY=:$(head -n 1 "$tmp/display")
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
xdotool getdisplaygeometry >/dev/null 2>&1 || { echo "skipped: the windows need Xvfb, which did not start"; exit 77; }

. "$(dirname "$0")/lib/xwindows.sh"

"$tmp/bin/kalmeto" >"$tmp/app.log" 2>&1 &
app_pid=$!
# "autoload" is on and the recent entry is missing: its warning, then a new project.
box=$(wait_window '^Внимание$' 15) || fail "no warning about the missing recent project; $(cat "$tmp/app.log")"
press "$box" Return
main=$(wait_window 'Kalmeto$' 10) || fail "no main window; $(cat "$tmp/app.log")"
sleep 0.5
read -r width height < <(xdotool getwindowgeometry "$main" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
{ [ "$width" -ge 200 ] && [ "$width" -le 1280 ] && [ "$height" -ge 150 ] && [ "$height" -le 900 ]; } ||
    fail "the main window is ${width}x${height} on a 1280x900 screen"
# The diagram restores its size too: a stored width of 2^31-1 and a
# height of -5 must still give a window on the screen.
press "$main" F8
diagram=$(wait_window 'Диаграмма$' 10) || fail "F8 did not open the diagram"
sleep 0.5
read -r dw dh < <(xdotool getwindowgeometry "$diagram" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
{ [ "$dw" -ge 100 ] && [ "$dw" -le 1280 ] && [ "$dh" -ge 100 ] && [ "$dh" -le 900 ]; } ||
    fail "the diagram is ${dw}x${dh} on a 1280x900 screen"
press "$diagram" F8
sleep 0.5
quit_from_file_menu "$main" "$app_pid" n || fail "the program did not end after В&ыход"
wait "$app_pid"
status=$?
app_pid=
[ "$status" -eq 0 ] || fail "the program ended with status $status; $(cat "$tmp/app.log")"
grep -aq '^\[MainForm\]' "$ini" || fail "the settings were not written back"
echo "the windows with an absurd settings file: ok (main ${width}x${height}, diagram ${dw}x${dh})"
echo "ok"
