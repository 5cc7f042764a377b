#!/usr/bin/env bash
# Plays the whole campaign with the test pilot and prints its table: missions
# 1 to 30 in the order the map opens them (each retried up to five times),
# the final credits, then the challenge to game over; one row per mission
# (tests/app/CampaignPilotRun.cpp). The same seed gives the same table.
#
#   bash tools/campaign.sh [--seed N] [--missions FIRST-LAST] [--record]
#
# --record keeps each winning sitting's replay in tests/game/replays/campaign/
# (the replays the test suite plays). The table is also written to
# build/campaign/campaign-table.md. It builds the game and its tests in
# Release under build/campaign first; a whole run takes a while (the game
# plays undrawn, as fast as its logic runs).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seed=53 missions=1-30 record=
while [ $# -gt 0 ]; do
  case $1 in
    --seed) seed=$2; shift 2 ;;
    --missions) missions=$2; shift 2 ;;
    --record) record=$root/tests/game/replays/campaign; shift ;;
    *) echo "usage: $0 [--seed N] [--missions FIRST-LAST] [--record]" >&2; exit 2 ;;
  esac
done
bash tools/setup.sh
build=$root/build/campaign
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_TESTS=ON >/dev/null
cmake --build "$build"
VANTREL_CAMPAIGN_SEED=$seed VANTREL_CAMPAIGN_MISSIONS=$missions VANTREL_CAMPAIGN_RECORD=$record \
VANTREL_CAMPAIGN_TABLE=$build/campaign-table.md \
  bash tests/run_test.sh "$build/test-home/campaign" "$root/tests/lsan.supp" "$build/tests/test_app" \
    --gtest_also_run_disabled_tests --gtest_filter=CampaignPilot.DISABLED_PlayTheWholeCampaign
echo "table: $build/campaign-table.md"
