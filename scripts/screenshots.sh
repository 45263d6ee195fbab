#!/usr/bin/env bash
# Makes the README's gallery (docs/screenshots/*.png) from the real game: a script plays it in
# a 1280×720 window (off screen unless SDL_VIDEODRIVER says otherwise) and takes the pictures.
# GALLOP names the program (default: the default build's); extra arguments go to it.
set -euo pipefail
cd "$(dirname "$0")/.."
gallop=${GALLOP:-build/default/src/gallop}
out=docs/screenshots
[[ -x $gallop ]] || { echo "screenshots.sh: no program at $gallop (build first, or set GALLOP)" >&2; exit 2; }
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
store=$work/save.db

# A save with every level open and coins to spend, so the race shows a full field.
"$gallop" --headless --store "$store" --script - <<<"until-scene menu 30" >/dev/null
python3 - "$store" <<'EOF'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.executemany("INSERT OR REPLACE INTO store(key, value) VALUES (?, ?)", [("levels", 19), ("gamecoins", 4200)])
db.commit()
EOF

# The gallery shows the best picture (High, the 3D scene at every pixel) unless the arguments
# ask for another: left to itself the game would start on Low on a software rasteriser, and
# High there draws the scene at three quarters of the window a side.
quality=(--quality high --render-scale 1)
for a in "$@"; do [[ $a == --quality* || $a == --render-scale* ]] && quality=(); done

export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
"$gallop" --width 1280 --height 720 --seed 7 --store "$store" "${quality[@]}" "$@" --script - >"$work/run.log" 2>&1 <<EOF || { cat "$work/run.log" >&2; exit 1; }
until-scene menu
wait 2
screenshot $out/menu.png
menu Start
wait 1.5
screenshot $out/garage.png
menu SelectHorse
wait 1
level 6
wait 1
screenshot $out/level_details.png
start-level
until-scene race
autopilot on
wait 9
screenshot $out/race.png
press CameraView
wait 2
screenshot $out/first_person.png
press CameraView
until-end
wait 9
screenshot $out/results.png
EOF
# 256 colours keep each picture to a few hundred kilobytes, where ImageMagick is at hand.
if command -v convert >/dev/null; then
  for f in "$out"/*.png; do convert "$f" -dither None -colors 256 "PNG8:$f"; done
fi
ls -l "$out"/*.png
