#!/bin/sh
# Draws every picture of docs/ that the native programs draw, from a build folder:
#   tools/docs_pictures.sh BUILD_DIR OUT_DIR        the pictures into OUT_DIR
#   tools/docs_pictures.sh BUILD_DIR --check        drawn into a temporary folder and compared
#                                                    byte for byte with docs/ (status 1 if any differs)
# The browser's pictures (docs/web-*.png) are drawn by `make web-shots`.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: tools/docs_pictures.sh BUILD_DIR OUT_DIR|--check}" && pwd)
target=${2:?usage: tools/docs_pictures.sh BUILD_DIR OUT_DIR|--check}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ "$target" = "--check" ]; then out=$work/out; else out=$target; fi
mkdir -p "$out"
game="$build/vortalux"
# A first start without ads or the reminders' question, as the golden start-screen test takes it.
start="--headless --ads off --now 2026-12-23T09:00:00Z --notifications denied"

"$game" $start --frames 2 --data-dir "$work/start" --screenshot "$out/start-640x1136.png" 2>/dev/null
"$game" $start --frames 2 --screen 1080x2400@420 --safe-area 0,0,1080,2280 --data-dir "$work/notch" \
    --screenshot "$out/start-1080x2400-notch.png" 2>/dev/null
# The pay table after three spins of seed 7 (three spins played, 15 won), on the design screen
# and on a tall phone.
for screen in 640x1136 1080x2400; do
    printf 'tap Spin Button\nwait 6\ntap Spin Button\nwait 6\ntap Spin Button\nwait 6\nkey P\nframes 30\nscreenshot %s\n' \
        "$out/paytable-$screen.png" > "$work/paytable.txt"
    "$game" $start --seed 7 --screen "$screen" --data-dir "$work/paytable-$screen" --script "$work/paytable.txt" 2>/dev/null
done
(cd "$work" && "$build/docs_screens" "$out" >/dev/null 2>&1)
(cd "$work" && "$build/popup_screens" "$out" >/dev/null 2>&1)
(cd "$work" && "$build/games_screens" "$out" >/dev/null 2>&1)
(cd "$work" && "$build/ads_screens" "$out" >/dev/null 2>&1)
(cd "$work" && "$build/autoplay_screen" "$out/autoplay-640x1136.png" >/dev/null 2>&1)
sh "$root/tools/promo/screens.sh" "$build" "$out" >/dev/null 2>&1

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
