#!/usr/bin/env bash
# Plays N seeded two-process network matches of each rule family through tools/netmatch
# (seeds 1..N, Blaze then classic) and prints how many of them ended identical on both
# cabinets. A match is a set decided by GAMES game wins (2 by default, as netmatch has it).
# The matches are paced like the cabinets' screens, so a game takes about half a minute; JOBS
# of them (default twice the cores) run side by side, as they mostly sleep.
# The output of every run that was not identical is kept in build/soak/ for a look; a cabinet
# that stops making progress or is ended by its alarm writes its state there (lines
# "cabinet N state: ..."), and the end of the run names those that did.
#   scripts/soak_netmatch.sh N [GAMES]
#   JOBS=16 scripts/soak_netmatch.sh 500
set -uo pipefail
cd "$(dirname "$0")/.."
count=${1:-}
games=${2:-2}
if ! [[ "$count" =~ ^[1-9][0-9]*$ ]] || ! [[ "$games" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/soak_netmatch.sh N [GAMES]" >&2
  exit 2
fi
netmatch=${NETMATCH:-build/tools/netmatch/netmatch}
if [ ! -x "$netmatch" ]; then
  echo "soak_netmatch: $netmatch is not built (cmake --build --preset default)" >&2
  exit 2
fi
jobs=${JOBS:-$(($(nproc) * 2))}
out=build/soak
rm -rf "$out"
mkdir -p "$out"

# One match: its verdict ("same" or "differ") goes to a file named after the rule and seed.
play() {
  local rule=$1 seed=$2 log
  log="$out/rule$rule-seed$seed.txt"
  "$netmatch" --rule "$rule" --seed "$seed" --games "$games" >"$log" 2>&1
  local status=$?
  # Identical means both cabinets completed the set and played the same games.
  if [ $status -eq 0 ] && [ "$(grep -c '^identical yes$' "$log")" -eq 2 ]; then
    rm -f "$log"
    echo same >"$out/rule$rule-seed$seed.verdict"
  else
    echo differ >"$out/rule$rule-seed$seed.verdict"
  fi
}
export -f play
export out netmatch games

for rule in 0 1; do
  for seed in $(seq 1 "$count"); do echo "$rule $seed"; done
done | xargs -P "$jobs" -n 2 bash -c 'play "$0" "$1"'

status=0
total=0
for rule in 0 1; do
  name=$([ $rule -eq 0 ] && echo Blaze || echo classic)
  same=$(grep -l '^same$' "$out"/rule$rule-seed*.verdict 2>/dev/null | wc -l)
  echo "$name: $same of $count identical"
  total=$((total + same))
  [ "$same" -eq "$count" ] || status=1
done
echo "$total of $((count * 2)) identical"
if [ $status -ne 0 ]; then
  echo "the runs that were not identical: $out/rule*-seed*.txt" >&2
  for log in "$out"/rule*-seed*.txt; do
    [ -e "$log" ] || continue
    how=differ
    grep -q 'state: no progress' "$log" && how=stalled
    grep -q 'state: alarm' "$log" && how=hung
    echo "  $(basename "$log" .txt): $how" >&2
  done
fi
exit $status
