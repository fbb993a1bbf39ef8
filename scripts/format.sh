#!/usr/bin/env bash
# Formats the C++ sources with the project's .clang-format; --check lists the files that
# differ (exit status 1 when any does) and changes nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ $# -gt 1 || ( $# -eq 1 && "$1" != "--check" ) ]]; then
  echo "usage: scripts/format.sh [--check]  (formats every tracked C++ source; --check lists those that differ)"
  [[ "$1" == "-h" || "$1" == "--help" ]] && exit 0
  exit 2
fi
if ! format=$(command -v clang-format-14 || command -v clang-format); then
  echo "format.sh: clang-format is not installed (scripts/setup.sh installs it)" >&2
  exit 1
fi
mapfile -t files < <(git ls-files '*.h' '*.cpp')
if [[ "${1:-}" == "--check" ]]; then
  # One formatter a file, as many at once as there are cores; the files that differ, sorted.
  differ=$(printf '%s\0' "${files[@]}" |
    xargs -0 -P "$(nproc)" -n 1 sh -c '"$0" --dry-run -Werror "$1" >/dev/null 2>&1 || echo "$1"' "$format" |
    sort)
  [[ -z "$differ" ]] && exit 0
  echo "$differ"
  echo "format.sh: these files differ from the formatter's output; scripts/format.sh rewrites them" >&2
  exit 1
fi
"$format" -i "${files[@]}"
