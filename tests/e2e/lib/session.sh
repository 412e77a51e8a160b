# Shared by the whole-program tests that drive the windows: a private copy of
# the program (its folder holds the settings file it writes), a private home,
# a private X server, and the small xdotool helpers.
# Source it after setting `program` (the built kalmeto) and `session_name`;
# it sets work, out_dir, kalmeto and DISPLAY, and exits 77 when there is no X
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

# The server picks a free display itself (the tests run in parallel).
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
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

# Waits up to $2 seconds for a visible window whose name matches $1; prints its id.
wait_window() {
    local name=$1 seconds=${2:-10} id
    for _ in $(seq $((seconds * 20))); do
        id=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.05
    done
    return 1
}

# Waits up to $2 seconds until no visible window's name matches $1.
wait_gone() {
    local name=$1 seconds=${2:-5}
    for _ in $(seq $((seconds * 20))); do
        [ -z "$(xdotool search --onlyvisible --name "$name" 2>/dev/null)" ] && return 0
        sleep 0.05
    done
    return 1
}

# Waits up to 5 seconds for the process $1 to end.
gone() {
    for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.05; done
    return 1
}

press() {  # window, keys...
    local win=$1; shift
    xdotool windowfocus --sync "$win" 2>/dev/null
    for k in "$@"; do xdotool key --clearmodifiers "$k"; sleep "${press_pause:-0.2}"; done
}

type_text() {  # window, text
    xdotool windowfocus --sync "$1" 2>/dev/null
    xdotool type --delay 60 "$2"
    sleep 0.25
}

# Файл > В&ыход (the menu's last item) in window $1 of process $2; $3: the key
# that answers a save question if one comes. Tried again when the menu did
# not open in time on a busy machine (the keys then went to the window:
# Escape undoes what they began).
quit_from_file_menu() {
    local win=$1 pid=$2 answer=${3:-} box
    for _ in 1 2 3; do
        press "$win" alt+Cyrillic_ef
        sleep 0.5
        press "$win" Up Return
        if [ -n "$answer" ]; then box=$(wait_window '^Внимание$' 2) && press "$box" "$answer"; fi
        for _ in $(seq 60); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.05; done
        press "$win" Escape Escape
    done
    return 1
}
