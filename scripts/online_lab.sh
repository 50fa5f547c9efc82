#!/usr/bin/env bash
# The online lobby on one machine: builds the game and the lab, starts the lab (game server,
# link server and relay on loopback) and opens the first cabinet's window on the lab's first
# data folder.
#
#   scripts/online_lab.sh                 the lab and one window
#   scripts/online_lab.sh --peer league   ... and a second cabinet that joins the league by itself
#   scripts/online_lab.sh --peer club [--rule classic|blaze]
#                                         ... a second cabinet that joins the club area of the rule
#   scripts/online_lab.sh --two           the lab and two windows, both played by hand
#   scripts/online_lab.sh --two --entry   ... both starting at the attract screens: start begins a
#                                         play at the cabinet entry, where NATIONWIDE or IN-SHOP
#                                         versus is chosen (two IN-SHOP plays meet)
#   ... --delay MS [--loss N]             the cabinets' line holds each datagram MS milliseconds
#                                         and loses N in 1000, each way (goes with any of the above)
#
# Ctrl+C (or the first window closing) ends everything the script started, by pid.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

usage() {
  echo "usage: scripts/online_lab.sh [--peer league|club [--rule classic|blaze] | --two] [--entry] [--delay MS] [--loss N]" >&2
  exit 2
}

peer=""
rule=""
two=0
entry=0
delay=""
loss=""
while [ $# -gt 0 ]; do
  case "$1" in
    --peer) [ $# -ge 2 ] || usage; peer=$2; shift 2 ;;
    --rule) [ $# -ge 2 ] || usage; rule=$2; shift 2 ;;
    --two) two=1; shift ;;
    --entry) entry=1; shift ;;
    --delay) [ $# -ge 2 ] || usage; delay=$2; shift 2 ;;
    --loss) [ $# -ge 2 ] || usage; loss=$2; shift 2 ;;
    *) usage ;;
  esac
done
case "$peer" in ""|league|club) ;; *) usage ;; esac
case "$rule" in ""|classic|blaze) ;; *) usage ;; esac
if [ -n "$rule" ] && [ -z "$peer" ]; then usage; fi
if [ "$two" = 1 ] && [ -n "$peer" ]; then usage; fi
if [ "$entry" = 1 ] && [ -n "$peer" ]; then usage; fi

cmake --preset default >/dev/null
cmake --build --preset default --target tumbalo onlinelab

folder=$root/build/onlinelab
lab_args=(--folder "$folder")
if [ -n "$peer" ]; then lab_args+=(--peer "$peer"); fi
if [ -n "$rule" ]; then lab_args+=(--rule "$rule"); fi
if [ "$entry" = 1 ]; then lab_args+=(--entry); fi
# The lab reads the numbers and refuses ones out of range.
if [ -n "$delay" ]; then lab_args+=(--delay "$delay"); fi
if [ -n "$loss" ]; then lab_args+=(--loss "$loss"); fi

pids=()
log=""
finish() {
  trap - INT TERM EXIT
  local pid
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ -n "$log" ]; then rm -f "$log"; fi
}
trap finish EXIT
trap 'exit 130' INT TERM

log=$(mktemp)
"$root/build/tools/onlinelab/onlinelab" "${lab_args[@]}" >"$log" 2>&1 &
pids+=($!)
# The lab writes the cabinets' settings before it prints its first cabinet command.
for _ in $(seq 1 300); do
  if grep -q "TUMBALO_DATA_DIR=" "$log"; then break; fi
  if ! kill -0 "${pids[0]}" 2>/dev/null; then cat "$log" >&2; exit 1; fi
  sleep 0.1
done
cat "$log"
tail -n +"$(($(wc -l <"$log") + 1))" -f "$log" &
pids+=($!)

# The game finds its assets from the build folder.
cd "$root/build"
TUMBALO_DATA_DIR=$folder/cabinet1 ./src/tumbalo &
pids+=($!)
first=$!
if [ "$two" = 1 ]; then
  TUMBALO_DATA_DIR=$folder/cabinet2 ./src/tumbalo &
  pids+=($!)
fi
wait "$first" || true
