#!/usr/bin/env bash
# The frame pacing figures of the screens that hold by themselves, each measured with a
# root game and an ordinary account's game side by side under the same load: as the
# machine stands, with eight busy loops added, and on four cores. Run as root; the account
# (default "player", made with `useradd -m player` where missing) runs its game with no
# capabilities. Each line of scripts/frame_pacing.py's output carries the load.
# The online screens (league standby and match beside the peer, rate ranking, my data) are
# walked by scripts/road_walk.py --online --user ACCOUNT.
# Usage: scripts/frame_pacing_matrix.sh [ACCOUNT] [SECONDS]
set -euo pipefail
account=${1:-player}
seconds=${2:-40}
here=$(dirname "$0")
if [[ $(id -u) -ne 0 ]]; then
  echo "run as root: the root game and the account's game are measured side by side" >&2
  exit 1
fi
id "$account" >/dev/null
for screen in match match-blaze eight menu; do
  python3 "$here/frame_pacing.py" --screen "$screen" --seconds "$seconds" --users "root,$account"
done
python3 "$here/frame_pacing.py" --screen match --seconds "$seconds" --busy 8 --users "root,$account"
python3 "$here/frame_pacing.py" --screen match --seconds "$seconds" --cpus 0-3 --users "root,$account"
