#!/bin/sh
# Draws every picture of docs/ that the native programs draw, from a build folder:
#   tools/docs_pictures.sh BUILD_DIR OUT_DIR        the pictures into OUT_DIR
#   tools/docs_pictures.sh BUILD_DIR --check        drawn into a temporary folder and compared
#                                                    byte for byte with docs/ (status 1 if any differs)
# The browser's pictures (docs/web-*.png) are drawn by `make web-shots`.
set -eu
usage="usage: tools/docs_pictures.sh BUILD_DIR OUT_DIR|--check"
me=tools/docs_pictures.sh
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?$usage}" && pwd)
target=${2:?$usage}
game="$build/vortalux"
[ -x "$game" ] || { echo "$me: no program $game (build $build first)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The drawing runs in the temporary folder: OUT_DIR is resolved first, relative to where the
# script was started.
if [ "$target" = "--check" ]; then out=$work/out; else out=$target; fi
mkdir -p "$out"
out=$(cd "$out" && pwd)

# Runs one drawing step with its messages kept aside; a step that fails is named, with the
# last of its messages, and ends the script.
step() {
    what=$1
    shift
    "$@" >"$work/step.log" 2>&1 || {
        code=$?
        echo "$me: $what failed (exit status $code):" >&2
        tail -n 20 "$work/step.log" >&2
        exit 1
    }
}
# A program run from the temporary folder (the tools write their scratch files where they run).
in_work() { (cd "$work" && "$@"); }
# A first start without ads or the reminders' question, as the golden start-screen test takes it.
start="--headless --ads off --now 2026-12-23T09:00:00Z --notifications denied"

step "the start screen" "$game" $start --frames 2 --data-dir "$work/start" --screenshot "$out/start-640x1136.png"
step "the start screen on a phone with a notch" "$game" $start --frames 2 --screen 1080x2400@420 \
    --safe-area 0,0,1080,2280 --data-dir "$work/notch" --screenshot "$out/start-1080x2400-notch.png"
# The pay table after three spins of seed 7 (three spins played, 15 won), on the design screen
# and on a tall phone.
for screen in 640x1136 1080x2400; do
    printf 'tap Spin Button\nwait 6\ntap Spin Button\nwait 6\ntap Spin Button\nwait 6\nkey P\nframes 30\nscreenshot %s\n' \
        "$out/paytable-$screen.png" > "$work/paytable.txt"
    step "the pay table at $screen" "$game" $start --seed 7 --screen "$screen" --data-dir "$work/paytable-$screen" \
        --script "$work/paytable.txt"
done
step "$build/docs_screens" in_work "$build/docs_screens" "$out"
step "$build/popup_screens" in_work "$build/popup_screens" "$out"
step "$build/games_screens" in_work "$build/games_screens" "$out"
step "$build/ads_screens" in_work "$build/ads_screens" "$out"
step "$build/autoplay_screen" in_work "$build/autoplay_screen" "$out/autoplay-640x1136.png"
step "tools/promo/screens.sh" sh "$root/tools/promo/screens.sh" "$build" "$out"

if [ "$target" != "--check" ]; then exit 0; fi
status=0
for drawn in "$out"/*.png; do
    name=$(basename "$drawn")
    if ! cmp -s "$drawn" "$root/docs/$name"; then
        echo "docs/$name: drawn differently now" >&2
        status=1
    fi
done
# Every native picture of docs/ is one this script draws.
for kept in "$root"/docs/*.png; do
    name=$(basename "$kept")
    case "$name" in web-*) continue ;; esac
    [ -f "$out/$name" ] || { echo "docs/$name: no longer drawn by tools/docs_pictures.sh" >&2; status=1; }
done
[ $status -ne 0 ] || echo "docs: $(ls "$out" | wc -l) pictures drawn as they are kept"
exit $status
