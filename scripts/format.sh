#!/usr/bin/env bash
# Formats the C++ sources with the project's .clang-format; --check lists the files that
# differ (exit status 1 when any does) and changes nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
format=$(command -v clang-format-14 || command -v clang-format)
mapfile -t files < <(git ls-files '*.h' '*.cpp')
if [[ "${1:-}" == "--check" ]]; then
  status=0
  for f in "${files[@]}"; do
    if ! "$format" --dry-run -Werror "$f" >/dev/null 2>&1; then echo "$f"; status=1; fi
  done
  exit $status
fi
"$format" -i "${files[@]}"
