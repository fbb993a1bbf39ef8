#!/usr/bin/env bash
# Builds the optimised level check and has the bot play every shipped level until it is won,
# each level in a process of its own (tools/levels/difficulty.md is its table). Extra
# arguments go to twinspot_level_check (for example: --table tools/levels/difficulty.md,
# --first 10 --count 5, or --jobs 4).
set -euo pipefail
# A step that fails stops the script, naming the step.
trap 'status=$?; echo "$(basename "$0"): stopped: \"$BASH_COMMAND\" failed (exit status $status)" >&2' ERR
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
export CCACHE_BASEDIR="$root"
cmake --preset release > /dev/null
cmake --build --preset release --target twinspot_level_check twinspot
# The release build carries no developer option, cheat or identifier print.
scripts/check_debug_options.sh --absent build/release/app/twinspot build/release/app/twinspot_level_check
build/release/app/twinspot_level_check "$@"
