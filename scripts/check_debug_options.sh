#!/usr/bin/env bash
# Checks which builds carry the developer options: a release binary must hold none of their
# names, cheats, identifier prints or the panel (TWINSPOT_DEBUG_OPTIONS=OFF); a developer
# binary holds them all, which shows the check sees them where they are.
#   scripts/check_debug_options.sh --absent BINARY...    (the release build: level_check.sh)
#   scripts/check_debug_options.sh --present BINARY...   (the test build: a CTest test)
set -euo pipefail
mode="${1:-}"
shift || true
if [[ "$mode" != "--absent" && "$mode" != "--present" ]] || [[ $# -eq 0 ]]; then
  echo "usage: $0 --absent|--present BINARY..." >&2
  exit 2
fi
# Texts only the developer options and their panel contain.
markers=(
  "StartCrashlyticsTester"
  "FillProgressionSkin"
  "UnlockAllSkins"
  "DoubleLengthLang"
  "DeleteUserData"
  "Test exception - please ignore"
  "Firebase Messaging Token"
  "F1 closes the panel"
  "ImGui"
)
status=0
for binary in "$@"; do
  if [[ ! -f "$binary" ]]; then
    echo "check_debug_options: no binary at $binary" >&2
    exit 2
  fi
  for marker in "${markers[@]}"; do
    if grep -q -a -F -- "$marker" "$binary"; then found=yes; else found=no; fi
    if [[ "$mode" == "--absent" && "$found" == yes ]]; then
      echo "check_debug_options: $binary holds the developer option text \"$marker\"" >&2
      status=1
    elif [[ "$mode" == "--present" && "$found" == no ]]; then
      echo "check_debug_options: $binary lacks the developer option text \"$marker\"" >&2
      status=1
    fi
  done
done
if [[ $status -eq 0 ]]; then
  echo "check_debug_options: ${mode#--} in $*"
fi
exit $status
