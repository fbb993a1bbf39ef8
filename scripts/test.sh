#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer test build and runs every test.
# Extra arguments go to ctest (for example: -R Ecs).
set -euo pipefail
# A step that fails stops the script, naming the step.
trap 'status=$?; echo "$(basename "$0"): stopped: \"$BASH_COMMAND\" failed (exit status $status)" >&2' ERR
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
# Let clones in other folders share the compiler cache.
export CCACHE_BASEDIR="$root"
bash scripts/setup.sh
if [[ "${1:-}" == "-h" || "${1:-}" == "--help" ]]; then
  echo "usage: scripts/test.sh [ctest arguments]  (builds the sanitizer test build, then runs ctest with them)"
  exec ctest --help
fi
cmake --preset test
cmake --build --preset test
ctest --preset test "$@"
