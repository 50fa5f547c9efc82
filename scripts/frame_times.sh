#!/usr/bin/env bash
# Percentiles of a frame-time log (cabinet setting frame_log = 1): the frame interval and
# the busy time of the frames of one scene, after skipping its first frames (start-up and
# loading of the scene).
# Usage: scripts/frame_times.sh FILE [SCENE (default 9)] [SKIP (default 300)]
set -euo pipefail
file=${1:?usage: $0 FILE [SCENE] [SKIP]}
scene=${2:-9}
skip=${3:-300}
frames=$(mktemp)
trap 'rm -f "$frames"' EXIT
awk -v scene="$scene" -v skip="$skip" '!/^#/ && $4 == scene { if (++n > skip) print $2, $3 }' "$file" > "$frames"
count=$(wc -l < "$frames")
if [ "$count" -eq 0 ]; then
  echo "no frames of scene $scene after the first $skip" >&2
  exit 1
fi
# Nearest rank: the value at rank ceil(p/100 * count) of the sorted times.
stat() {
  local column=$1
  sort -n -k"$column","$column" "$frames" | awk -v c="$column" -v n="$count" '
    { v[NR] = $c }
    END {
      r50 = int((50 * n + 99) / 100); r99 = int((99 * n + 99) / 100)
      printf "p50 %.3f ms  p99 %.3f ms  worst %.3f ms", v[r50] / 1000, v[r99] / 1000, v[n] / 1000
      late = 0
      for (i = 1; i <= n; ++i) if (v[i] > 16700) ++late
      printf "  over 16.7 ms: %d\n", late
    }'
}
echo "scene $scene: $count frames (first $skip skipped)"
printf 'interval: '; stat 1
printf 'busy:     '; stat 2
