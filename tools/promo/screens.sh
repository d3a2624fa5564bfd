#!/bin/sh
# Draws the documentation's pictures of the notification permission dialog and of the
# cross-promotion banner over the main screen, the banner fetched from a web service run
# here on the loopback address (python3's http.server) with the sample picture
# (sample_promo.png, drawn once from sample_promo.svg).
#   tools/promo/screens.sh [BUILD_DIR] [OUT_DIR]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
out=${2:-docs}
game="$build/vortalux"
work=$(mktemp -d)
server=""
trap '[ -z "$server" ] || kill $server 2>/dev/null || true; rm -rf "$work"' EXIT

mkdir -p "$work/site/cross" "$out"
cp "$here/sample_promo.png" "$work/site/promo.png"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf 'http://127.0.0.1:%s/promo.png|https://example.com/tidegem' "$port" > "$work/site/cross/index.html"
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$work/site" >/dev/null 2>&1 &
server=$!
sleep 1

common="--headless --ads off --seed 1 --now 2026-12-23T09:00:00Z --data-dir $work/data --cache-dir $work/cache"
# The first start asks for the permission.
printf 'frames 2\nscreenshot %s\n' "$out/notification-permission.png" > "$work/first.txt"
"$game" $common --script "$work/first.txt" 2>/dev/null
# Five more starts; the seventh fetches the promotion. Its answer comes in real time while the
# headless frames race ahead: the picture is taken two minutes of game time in, and a seventh
# start whose banner had not come by then is played again from a copy of the sixth's data.
for i in 2 3 4 5 6; do "$game" $common --notifications denied --frames 1 2>/dev/null; done
cp -r "$work/data" "$work/sixth"
printf 'wait 120\nscreenshot %s\ndump %s\n' "$out/promotion-banner.png" "$work/scene.json" > "$work/seventh.txt"
for try in 1 2 3 4 5 6 7 8; do
    rm -rf "$work/data" "$work/cache"
    cp -r "$work/sixth" "$work/data"
    "$game" $common --notifications denied --cross-url "http://127.0.0.1:$port" --script "$work/seventh.txt" 2>/dev/null
    if grep -q '"name": *"BannerDownload"' "$work/scene.json"; then
        echo "screens: $out/notification-permission.png $out/promotion-banner.png"
        exit 0
    fi
done
echo "screens: the promotion never arrived in time for its picture" >&2
exit 1
