#!/usr/bin/env bash
# Instructions and heap allocations per idle headless frame of the twinspot executable,
# counted with callgrind (not disturbed by machine load): two runs of different lengths, the
# difference divided by the extra frames, so start-up and shut-down cancel out.
#
#   bench/app/idle_frame_callgrind.sh [path/to/twinspot] [short frames] [long frames] [twinspot options...]
#
# With the real clock, what a run holds (physics steps, the frames of a playing video, SDK
# replies) depends on how fast valgrind runs it, so runs differ. Options after the frame
# counts go to both runs; a fixed clock makes the count the same run after run:
#
#   bench/app/idle_frame_callgrind.sh build/release/app/twinspot 100 400 \
#       --fixed-dt 0.00001 --seed 7 --start-time 2026-12-18T09:30:00Z
#
# Needs valgrind (listed in scripts/packages.txt).
set -euo pipefail
bin=${1:-build/release/app/twinspot}
short=${2:-100}
long=${3:-600}
shift $(( $# < 3 ? $# : 3 ))
extra=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

count() {  # frames -> "instructions allocations"
  local out="$work/cg.$1"
  valgrind --tool=callgrind --callgrind-out-file="$out" "$bin" --headless --frames "$1" \
    --data-dir "$work/data.$1" --log-level error "${extra[@]}" >/dev/null 2>&1
  python3 - "$out" <<'PY'
import re, sys
total, allocs, names, cur = 0, 0, {}, None
for line in open(sys.argv[1]):
    if line.startswith("summary:"):
        total = int(line.split()[1])
    m = re.match(r"cfn=\((\d+)\)(?: (.*))?", line)
    if m:
        if m.group(2):
            names[m.group(1)] = m.group(2).strip()
        cur = names.get(m.group(1), "")
        continue
    m = re.match(r"calls=(\d+)", line)
    if m and cur in ("malloc", "calloc", "realloc"):
        allocs += int(m.group(1))
print(total, allocs)
PY
}

read -r i1 a1 < <(count "$short")
read -r i2 a2 < <(count "$long")
frames=$((long - short))
echo "instructions per idle frame: $(( (i2 - i1) / frames ))"
echo "heap allocations per idle frame: $(python3 -c "print(($a2 - $a1) / $frames)")"
