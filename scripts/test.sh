#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer test build and runs every test.
# Extra arguments go to ctest (for example: -R Ecs).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
# Let clones in other folders share the compiler cache.
export CCACHE_BASEDIR="$root"
bash scripts/setup.sh
cmake --preset test
cmake --build --preset test
ctest --preset test "$@"
