#!/usr/bin/env bash
# Plays every kept game recording (tests/game/replays/*.vtr and
# tests/game/replays/campaign/*.vtr) through the given program, undrawn and
# headless, and writes each one's per-tick state hashes into the given folder
# as <recording>.hashes. Runs as many recordings at once as there are cores
# (or JOBS). Two folders written by two builds compare with
#   diff -r <folder A> <folder B>
# usage: tools/replay_hashes.sh <vantrel program> <output folder>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 2 ] || { echo "usage: $0 <vantrel program> <output folder>" >&2; exit 2; }
program=$(realpath "$1")
mkdir -p "$2"
out=$(realpath "$2")
[ -x "$program" ] || { echo "$0: no program at $1" >&2; exit 2; }
export program out
# Each play has a runtime folder of its own: the program's single-instance
# lock lives there, and a shared one would let only one play run at a time
# (the others, or all of them while the game itself runs, leave at once).
play() {
  local recording=$1 name runtime status=0
  name=$(basename "$(dirname "$recording")")_$(basename "$recording" .vtr)
  rm -f "$out/$name.hashes"
  runtime=$(mktemp -d)
  SDL_VIDEODRIVER=offscreen XDG_RUNTIME_DIR="$runtime" VANTREL_TEST_NO_DRAW=1 VANTREL_TEST_REPLAY="$recording" \
    VANTREL_TEST_REPLAY_OUT="$out/$name.hashes" "$program" >"$out/$name.log" 2>&1 || status=$?
  rm -rf "$runtime"
  if [ $status -ne 0 ] || [ ! -s "$out/$name.hashes" ]; then
    echo "replay failed: $recording (see $out/$name.log)" >&2
    return 1
  fi
  rm -f "$out/$name.log"
}
export -f play
ls "$root"/tests/game/replays/*.vtr "$root"/tests/game/replays/campaign/*.vtr |
  xargs -P "${JOBS:-$(nproc)}" -I{} bash -c 'play "$@"' _ {}
echo "$(ls "$out"/*.hashes | wc -l) recordings played into $out"
