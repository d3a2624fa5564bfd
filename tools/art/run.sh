#!/bin/sh
# Regenerates every picture of the game into resources/Images (or the folder given).
set -e
HERE=$(cd "$(dirname "$0")" && pwd)
OUT=${1:-$HERE/../../resources/Images}
python3 "$HERE/gen.py" "$OUT"
