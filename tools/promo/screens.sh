#!/bin/sh
# Draws the documentation's pictures of the notification permission dialog and of the
# cross-promotion banner over the main screen, the banner fetched from a web service run
# here on the loopback address (python3's http.server) with the sample picture.
#   tools/promo/screens.sh [BUILD_DIR] [OUT_DIR]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
out=${2:-docs}
game="$build/vortalux"
work=$(mktemp -d)
trap 'kill $server 2>/dev/null || true; rm -rf "$work"' EXIT

mkdir -p "$work/site/cross" "$out"
convert -background none "$here/sample_promo.svg" -depth 8 "PNG32:$work/site/promo.png"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf 'http://127.0.0.1:%s/promo.png|https://example.com/tidegem' "$port" > "$work/site/cross/index.html"
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$work/site" >/dev/null 2>&1 &
server=$!
sleep 1

common="--headless --seed 1 --now 2026-12-23T09:00:00Z --data-dir $work/data --cache-dir $work/cache"
# The first start asks for the permission.
printf 'frames 2\nscreenshot %s\n' "$out/notification-permission.png" > "$work/first.txt"
"$game" $common --script "$work/first.txt" 2>/dev/null
# Five more starts; the seventh fetches the promotion.
for i in 2 3 4 5 6; do "$game" $common --notifications denied --frames 1 2>/dev/null; done
printf 'wait 20\nscreenshot %s\n' "$out/promotion-banner.png" > "$work/seventh.txt"
"$game" $common --notifications denied --cross-url "http://127.0.0.1:$port" --script "$work/seventh.txt" 2>/dev/null
echo "screens: $out/notification-permission.png $out/promotion-banner.png"
