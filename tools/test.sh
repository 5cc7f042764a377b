#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs every test in parallel (the fuzz targets
# building meanwhile at the lowest priority), then gives each fuzz target a
# short run from a fixed seed when clang is present, as many targets at once
# as there are cores. Ends with the time each stage took.
#
# The build keeps line tables only (-g1): a sanitizer report or a crash names
# every frame, inlined ones too, with its file and line, as with -g, and the
# build takes about a quarter less; only a debugger's view of local variables
# needs a build of its own with -g. The builds run one job more than there are
# cores, so that a job linking or reading the disk leaves no core idle.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
build_jobs=$((jobs + 1))
stage_times=()
# stage <name> <command...>: runs the command and keeps the time it took,
# whether it passed or not.
stage() {
  local name=$1 start=$SECONDS status=0
  shift
  "$@" || status=$?
  stage_times+=("$(printf '%-10s %5d s%s' "$name" $((SECONDS - start)) "$([ $status -eq 0 ] || echo '  (failed)')")")
  return $status
}
report() {
  echo "Stage times on $jobs cores:"
  printf '  %s\n' "${stage_times[@]}"
}
fuzz_build=""
finish() {
  [ -z "$fuzz_build" ] || kill -- -"$fuzz_build" 2>/dev/null || true
  report
}
trap finish EXIT

stage setup bash tools/setup.sh
fuzz=false
if command -v clang++-14 >/dev/null && ls fuzz/fuzz_*.cpp >/dev/null 2>&1; then fuzz=true; fi
# clang-14, which the fuzz stage needs anyway, compiles this code in less time
# than GCC, and its precompiled headers shorten the test programs' builds where
# GCC's do not; the programs run as fast. A tree first configured with another
# compiler keeps it.
compilers=()
if [ ! -f build/test/CMakeCache.txt ] && command -v clang++-14 >/dev/null; then
  compilers=(-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14)
fi
stage configure cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVANTREL_SANITIZE=ON "${compilers[@]}" \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" >/dev/null
stage build cmake --build build/test -j "$build_jobs"
# While the tests run, the fuzz targets build at the lowest priority: many
# tests spend part of their time waiting on a program they started, a dialog
# or a timer, and the build takes that idle time without slowing the tests.
if $fuzz; then
  mkdir -p build
  setsid nice -n 19 env BUILD_JOBS="${BUILD_JOBS:-$build_jobs}" bash tools/fuzz.sh 0 >build/fuzz-build.log 2>&1 &
  fuzz_build=$!
fi
stage tests ctest --test-dir build/test -j "$jobs" --output-on-failure --timeout 600

if $fuzz; then
  # What is left of the fuzz build once the tests are done.
  fuzz_built() {
    local status=0
    wait "$fuzz_build" || status=$?
    fuzz_build=""
    [ $status -eq 0 ] || tail -n 40 build/fuzz-build.log
    return $status
  }
  stage fuzz-build fuzz_built
  stage fuzz env FUZZ_SEED=1 FUZZ_JOBS="${FUZZ_JOBS:-$jobs}" BUILD_JOBS="${BUILD_JOBS:-$build_jobs}" bash tools/fuzz.sh 20
fi
