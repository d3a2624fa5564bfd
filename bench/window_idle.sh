#!/bin/bash
# The desktop window's cost on the idle main screen and while autoplay spins, under Xvfb, with
# both of SDL's render drivers: the game's CPU time (user + system, from /proc) over 10 s once
# it has run 10 s, and the frames a second it stepped and presented, as its own log says them.
#   bench/window_idle.sh [BUILD]        (needs the package xvfb)
set -euo pipefail
BUILD=${1:-build}
GAME="$BUILD/vortalux"
[ -x "$GAME" ] || { echo "no $GAME: build first" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "Xvfb is needed (apt-get install xvfb)" >&2; exit 2; }
WORK=$(mktemp -d)
trap 'kill "$XVFB" 2>/dev/null || true; rm -rf "$WORK"' EXIT
DISPLAY_NUMBER=$((90 + RANDOM % 800))
Xvfb ":$DISPLAY_NUMBER" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
XVFB=$!
sleep 1
TICKS=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# measure NAME DRIVER SCRIPT: one run, 10 s settling, 10 s measured.
measure() {
    local name=$1 driver=$2 script=$3 home="$WORK/$1"
    mkdir -p "$home"
    printf '%b' "$script" > "$home/script.txt"
    env DISPLAY=":$DISPLAY_NUMBER" SDL_AUDIODRIVER=dummy ${driver:+SDL_RENDER_DRIVER=$driver} \
        XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_STATE_HOME="$home/state" XDG_CACHE_HOME="$home/cache" \
        "$GAME" --seed 7 --ads off --notifications off --games off --script "$home/script.txt" 2>"$home/log" &
    local pid=$!
    sleep 10
    local t0; t0=$(cpu_ticks "$pid")
    sleep 10
    local t1; t1=$(cpu_ticks "$pid")
    sleep 1  # the log's ten-second line of the measured span
    kill -TERM "$pid"; wait "$pid" || true
    local frames; frames=$(grep -o 'window: .*' "$home/log" | sed -n 2p || true)
    printf '%-28s CPU %5.1f %% of one core   %s\n' "$name" "$(echo "($t1 - $t0) * 100 / $TICKS / 10" | bc -l)" "$frames"
}

for driver in software ""; do
    label=${driver:-default}
    measure "idle, $label" "$driver" "wait 1\n"
    measure "autoplay spinning, $label" "$driver" "wait 9\nkey A\n"
done
