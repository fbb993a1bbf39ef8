#!/usr/bin/env bash
# Installs what is missing, builds the optimised app and starts it.
# Arguments go to the app (see: scripts/run.sh --help).
set -euo pipefail
# A step that fails stops the script, naming the step.
trap 'status=$?; echo "$(basename "$0"): stopped: \"$BASH_COMMAND\" failed (exit status $status)" >&2' ERR
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# The app runs where the script was started, so relative paths in its options (--input,
# --screenshot, --data-dir, ...) mean what they say there; the build runs in the tree.
started="$PWD"
cd "$root"
# Let clones in other folders share the compiler cache.
export CCACHE_BASEDIR="$root"
bash scripts/setup.sh >&2
cmake --preset release >&2
cmake --build --preset release --target twinspot >&2
cd "$started"
exec "$root/build/release/app/twinspot" "$@"
