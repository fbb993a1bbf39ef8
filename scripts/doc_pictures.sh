#!/usr/bin/env bash
# Draws the README's pictures of levels again with the release twinspot (headless, 1080x1920,
# a fixed seed and step, offline), so a change of the board or the HUD is one command away
# from new pictures. The popups, settings and skin screens come from their tests (see README).
#   scripts/doc_pictures.sh [OUT_DIR]      (default: docs/)
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-docs}")"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cmake --preset release >/dev/null
cmake --build --preset release --target twinspot >/dev/null
app="$PWD/build/release/app/twinspot"

# shot NAME [twinspot options...] -- [input script lines...]
# Runs a fresh data folder (or the one in $data when set) and keeps the script's "shot.png".
shot() {
  local name="$1"
  shift
  local options=()
  while [[ $# -gt 0 && "$1" != "--" ]]; do
    options+=("$1")
    shift
  done
  shift
  printf '%s\n' "$@" >"$work/$name.jsonl"
  local dir="${data:-$work/$name.data}"
  (cd "$work" && "$app" --headless --seed 7 --fixed-dt 0.0166667 --offline --country US --screen 1080x1920 \
    --data-dir "$dir" --input "$work/$name.jsonl" "${options[@]}" >"$work/$name.log" 2>&1) ||
    { cat "$work/$name.log"; exit 1; }
  mv "$work/shot.png" "$out/$name.png"
  echo "$out/$name.png"
}

play='{"frame": 60, "tap": "play"}'
quit() { echo "{\"frame\": $1, \"quit\": true}"; }
at() { echo "{\"frame\": $1, \"screenshot\": \"shot.png\"}"; }

shot level-1 -- "$play" "$(at 300)" "$(quit 301)"
shot level-1-tray -- "$play" '{"frame": 120, "tap": [381, 805]}' '{"frame": 200, "tap": [698, 805]}' \
  "$(at 300)" "$(quit 301)"
shot level-30 --deep-link 'twinspot://open?level=29' -- "$play" "$(at 900)" "$(quit 901)"
shot level-62 --deep-link 'twinspot://open?level=61' -- "$play" "$(at 1200)" "$(quit 1201)"
shot level-62-shuffle --deep-link 'twinspot://open?level=61' -- "$play" '{"frame": 900, "tap": "shuffle"}' \
  "$(at 1010)" "$(quit 1011)"
shot same-boost-count-in --deep-link 'twinspot://open?level=29' -- "$play" '{"frame": 900, "tap": "same"}' \
  "$(at 975)" "$(quit 976)"

# The fail popup in German: seven blocks tapped across the pile, no three alike, fill the tray.
taps=()
frame=900
for xy in 250,560 450,560 650,560 850,560 250,760 450,760 650,760; do
  taps+=("{\"frame\": $frame, \"tap\": [$xy]}")
  frame=$((frame + 40))
done
shot level-fail-popup-de --deep-link 'twinspot://open?level=29' --language German -- "$play" "${taps[@]}" \
  "$(at $((frame + 420)))" "$(quit $((frame + 421)))"

# The celebration after the first level, played by the bot (it goes on to the second).
shot level-won-celebration --bot --levels 2 -- "$(at 132)" "$(quit 133)"

# Level 1 with the square block skin, stored as a run that unlocked and chose it leaves it.
data="$work/square.data"
"$app" --headless --offline --country US --data-dir "$data" --frames 5 >/dev/null 2>&1
sqlite3 "$data/settings.sqlite3" \
  "insert or replace into settings (key, kind, value) values ('Twinspot.Skin.Unlocked', 3, 'classic,square');" \
  "insert or replace into settings (key, kind, value) values ('Twinspot.Skin.Selected.Block', 3, 'square');"
shot level-1-square-skin -- "$play" "$(at 300)" "$(quit 301)"
