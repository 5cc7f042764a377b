#!/usr/bin/env bash
# Builds the libFuzzer targets with clang-14 and runs each for the given
# seconds from its seeds: those kept in fuzz/corpus/<target>, those the build
# writes with the project's own writers (<tree>/fuzz/seeds/<target>) and what
# earlier runs kept (<tree>/corpus/<target>, where new inputs go). A target
# fails on a crash, a leak, a timeout, running out of memory, or any sanitizer
# report in its log (<tree>/<target>.log); findings go to
# <tree>/artifacts/<target>/. Ends with each target's executions and coverage.
# The tree is build/fuzz, configured here, or FUZZ_TREE: a tree already
# configured with VANTREL_FUZZ=ON, as tools/test.sh's build/test, whose
# libraries the tests and the fuzz targets share.
# Usage: tools/fuzz.sh [seconds [target...]]  (20 seconds and every target by
# default; 0 seconds builds them only). FUZZ_JOBS targets run at once (default 1); BUILD_JOBS builds;
# FUZZ_SEED fixes libFuzzer's random seed, so that every run of the same build
# tries the same inputs in the same order (a slower machine a shorter prefix).
# VANTREL_WERROR=ON makes compiler warnings errors.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
[ $# -gt 0 ] && shift
tree=${FUZZ_TREE:-build/fuzz}
if [ -z "${FUZZ_TREE:-}" ]; then
  # Line tables only (-g1): a finding's report names each frame with its file
  # and line all the same, and the build takes a good part less.
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DVANTREL_FUZZ=ON -DVANTREL_TESTS=OFF -DVANTREL_MEDIA=OFF -DVANTREL_WERROR="${VANTREL_WERROR:-OFF}" \
      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" >/dev/null
elif ! grep -q '^VANTREL_FUZZ:BOOL=ON' "$tree/CMakeCache.txt" 2>/dev/null; then
  echo "$tree is not configured with VANTREL_FUZZ=ON" >&2
  exit 1
fi
tree=$(realpath "$tree")
export tree
if [ $# -gt 0 ]; then targets="$*"; else targets=$(cd fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//'); fi
build_start=$SECONDS
cmake --build "$tree" -j "${BUILD_JOBS:-$(nproc)}" --target $targets
echo "Fuzz build: $((SECONDS - build_start)) s"
# 0 seconds: build only.
[ "$seconds" = 0 ] && exit 0
cat tests/lsan.supp fuzz/lsan.supp >"$tree/lsan.supp"

run_target() {
  local t=$1 seconds=$2 status=0 seeds=""
  mkdir -p "$tree/corpus/$t" "$tree/artifacts/$t"
  for d in fuzz/corpus/$t "$tree/fuzz/seeds/$t"; do [ -d "$d" ] && seeds="$seeds $d"; done
  # The format's keywords and magic numbers, where the target has a dictionary.
  local dict=""
  [ -f fuzz/$t.dict ] && dict=-dict=fuzz/$t.dict
  local log=$tree/$t.log
  LSAN_OPTIONS=suppressions="$tree/lsan.supp" "$tree/fuzz/$t" -max_total_time="$seconds" -timeout=10 \
    ${FUZZ_SEED:+-seed="$FUZZ_SEED"} $dict \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$tree/artifacts/$t/" \
    "$tree/corpus/$t" $seeds >"$log" 2>&1 || status=$?
  # A report that let the run go on fails it all the same.
  if [ $status -eq 0 ] && grep -qE 'runtime error:|ERROR: [A-Za-z]*Sanitizer|SUMMARY: [A-Za-z]*Sanitizer' "$log"; then
    status=1
  fi
  if [ $status -ne 0 ]; then
    tail -n 40 "$log"
    echo "fuzz target $t failed"
  fi
  return $status
}
export -f run_target

failed=0
printf '%s\n' $targets | xargs -P "${FUZZ_JOBS:-1}" -I{} bash -c 'run_target "$1" "$2"' _ {} "$seconds" || failed=1

printf '%-22s %12s %8s %8s %8s\n' target executions cov ft corpus
for t in $targets; do
  log=$tree/$t.log
  runs=$(grep -oE 'stat::number_of_executed_units: [0-9]+' "$log" | grep -oE '[0-9]+$' || true)
  last=$(grep -E '#[0-9]+.*cov: [0-9]+' "$log" | tail -n 1)
  cov=$(grep -oE 'cov: [0-9]+' <<<"$last" | grep -oE '[0-9]+' || true)
  ft=$(grep -oE 'ft: [0-9]+' <<<"$last" | grep -oE '[0-9]+' || true)
  corp=$(grep -oE 'corp: [0-9]+' <<<"$last" | grep -oE '[0-9]+' || true)
  printf '%-22s %12s %8s %8s %8s\n' "$t" "${runs:--}" "${cov:--}" "${ft:--}" "${corp:--}"
done
exit $failed
