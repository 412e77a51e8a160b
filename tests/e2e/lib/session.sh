# Shared by the whole-program tests that drive the windows: a private copy of
# the program (its folder holds the settings file it writes), a private home,
# a private X server, and the small xdotool helpers (lib/xwindows.sh).
# Source it after setting `program` (the built kalmeto) and `session_name`;
# it sets work, out_dir, kalmeto and DISPLAY, gives start_program, and exits 77 when there is no X
# server to run in.

for tool in Xvfb xdotool import "$@"; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

build_dir=$(cd "$(dirname "$program")" && pwd)
work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap "exit 143" TERM INT HUP
out_dir="$build_dir/e2e-$session_name"
mkdir -p "$out_dir"

mkdir -p "$work/bin" "$work/home" "$work/projects"
cp "$program" "$work/bin/kalmeto"
cp -r "$build_dir/Demos" "$work/bin/Demos"
[ -d "$build_dir/Help" ] && cp -r "$build_dir/Help" "$work/bin/Help"
[ -d "$build_dir/translations" ] && cp -r "$build_dir/translations" "$work/bin/translations"
[ -f "$build_dir/Logo.bmp" ] && cp "$build_dir/Logo.bmp" "$work/bin/"
[ -f "$build_dir/kalmeto.svg" ] && cp "$build_dir/kalmeto.svg" "$work/bin/"
kalmeto="$work/bin/kalmeto"
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config"
export XDG_RUNTIME_DIR="$work/home/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
# Russian texts typed through xdotool need a UTF-8 locale in the program.
export LC_ALL=C.UTF-8

# The server picks a free display itself (the tests run in parallel). Without
# -noreset it resets whenever its last client leaves (xdotool's probe, each end
# of the program), and a program connecting during that reset is refused.
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "skipped: Xvfb did not start"; exit 77; }
export DISPLAY=:$(head -n 1 "$work/display")
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
xdotool getdisplaygeometry >/dev/null 2>&1 || { echo "skipped: Xvfb did not start"; exit 77; }

fail() {
    echo "FAIL: $*"
    import -window root "$out_dir/failure.png" 2>/dev/null && echo "screen at failure: $out_dir/failure.png"
    [ -f "$work/app.log" ] && { echo "--- program output"; cat "$work/app.log"; }
    exit 1
}

. "$(dirname "${BASH_SOURCE[0]}")/xwindows.sh"

# Starts the program with ARGS, answers the first start's question about the
# file type with KEY (Return registers the type in the private home, Escape
# leaves it, "" when no question is due), waits for the main window whose
# title matches TITLE and gives it a moment. Sets app_pid and main.
start_program() {  # KEY TITLE [ARGS...]
    local key=$1 title=$2 box
    shift 2
    "$kalmeto" "$@" >"$work/app.log" 2>&1 &
    app_pid=$!
    if [ -n "$key" ]; then
        box=$(wait_window '^Внимание$' 15) || fail "no question about the file type"
        press "$box" "$key"
    fi
    main=$(wait_window "$title" 15) || fail "no main window '$title'"
    sleep 0.5
}
