# The small xdotool helpers of the whole-program tests: waiting for windows
# and processes, pressing keys, typing, leaving through the Файл menu. Only
# functions: sourcing it starts nothing. DISPLAY must name the X server.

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

# Presses key $2 in the message box $1 until the box is gone, three times at
# most: a key of another alphabet comes through a keyboard map that xdotool
# changes for it and then back, and a busy program that reads the key after
# the change back loses it.
answer_box() {
    local box=$1 key=$2
    for _ in 1 2 3; do
        press "$box" "$key"
        for _ in $(seq 40); do
            xdotool search --onlyvisible --name '' 2>/dev/null | grep -qx "$box" || return 0
            sleep 0.05
        done
    done
    return 1
}

type_text() {  # window, text
    xdotool windowfocus --sync "$1" 2>/dev/null
    xdotool type --delay 60 "$2"
    sleep 0.25
}

# Qt's pop-ups (an open menu, the category chooser) are windows of the
# program's class without a name of their own: waits up to $2 seconds until
# one other than window $1 is shown, or until none is left.
other_windows() { xdotool search --onlyvisible --class '^Kalmeto$' 2>/dev/null | grep -v -x "$1"; }
wait_popup() {
    for _ in $(seq $((${2:-3} * 20))); do [ -n "$(other_windows "$1")" ] && return 0; sleep 0.05; done
    return 1
}
wait_popup_gone() {
    for _ in $(seq $((${2:-3} * 20))); do [ -z "$(other_windows "$1")" ] && return 0; sleep 0.05; done
    return 1
}

# Opens the Файл menu of window $1 and waits until it is shown; pressed again
# when it did not open on a busy machine.
open_file_menu() {
    for _ in 1 2 3; do
        press "$1" alt+Cyrillic_ef
        wait_popup "$1" 3 && return 0
        press "$1" Escape
    done
    return 1
}

# Файл > В&ыход (the menu's last item) in window $1 of process $2; $3: the key
# that answers a save question if one comes. Tried again when the program did
# not end (Escape closes whatever the keys opened).
quit_from_file_menu() {
    local win=$1 pid=$2 answer=${3:-} box
    for _ in 1 2 3; do
        open_file_menu "$win" || continue
        press "$win" Up Return
        if [ -n "$answer" ]; then box=$(wait_window '^Внимание$' 2) && press "$box" "$answer"; fi
        for _ in $(seq 60); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.05; done
        press "$win" Escape Escape
    done
    return 1
}
