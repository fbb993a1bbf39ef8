#!/usr/bin/env bash
# Builds the optimised pile check and runs it: every shipped level, taken by every route into
# it, its settled pile projected on each of the check's screens, must lie inside the play area
# (each level in a process of its own). Extra arguments go to twinspot_pile_check (for
# example: --first 10 --count 5, --screen 540x960, --jobs 4 or --verbose).
set -euo pipefail
# A step that fails stops the script, naming the step.
trap 'status=$?; echo "$(basename "$0"): stopped: \"$BASH_COMMAND\" failed (exit status $status)" >&2' ERR
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
export CCACHE_BASEDIR="$root"
cmake --preset release > /dev/null
cmake --build --preset release --target twinspot_pile_check
scripts/check_debug_options.sh --absent build/release/app/twinspot_pile_check
build/release/app/twinspot_pile_check "$@"
