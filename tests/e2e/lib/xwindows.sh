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
