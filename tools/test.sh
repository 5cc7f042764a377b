#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs every test in parallel, then gives each fuzz
# target a short run from a fixed seed when clang is present, as many targets
# at once as there are cores (5 to 20 seconds each: their share of about two
# and a half minutes of the cores). In a test tree built with clang the fuzz
# targets are built there too, on the same libraries, instrumented for the
# fuzzer's coverage as well: the engine is compiled once for both. A test tree
# first configured with another compiler (GCC) keeps it, and the fuzz targets
# are built with clang in build/fuzz, a tree of their own. Then the Release
# stage: the build as shipped (no sanitizer, the compiler and flags
# tools/run.sh uses) runs the tests of memory, threads and timing (platform,
# physics, scene, the game's world and the program's replay tests; a suite it
# names that has no test in that build fails the stage), and every kept
# recording plays undrawn in the sanitized and the Release builds with their
# per-tick state hashes compared. The Release build compiles meanwhile at the
# lowest priority. Ends with the time each stage took. VANTREL_WERROR=ON (as
# CI sets it) makes every compiler warning an error in every build, the fuzz
# targets' own tree included.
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
werror=${VANTREL_WERROR:-OFF}
stage_times=()
# stage <name> <command...>: runs the command and keeps the time it took,
# whether it passed or not.
stage() {
  local name=$1 start=$SECONDS status=0
  shift
  "$@" || status=$?
  stage_times+=("$(printf '%-14s %5d s%s' "$name" $((SECONDS - start)) "$([ $status -eq 0 ] || echo '  (failed)')")")
  return $status
}
report() {
  echo "Stage times on $jobs cores:"
  printf '  %s\n' "${stage_times[@]}"
  printf '  %-14s %5d s\n' total "$SECONDS"
}
release_build=""
finish() {
  [ -z "$release_build" ] || kill -- -"$release_build" 2>/dev/null || true
  report
}
trap finish EXIT

stage setup bash tools/setup.sh
fuzz=false
if command -v clang++-14 >/dev/null && ls fuzz/fuzz_*.cpp >/dev/null 2>&1; then fuzz=true; fi
# clang-14, which the fuzz targets need anyway, compiles this code in less
# time than GCC, and its precompiled headers shorten the test programs' builds
# where GCC's do not; the programs run as fast. The fuzz targets then build in
# the test tree. A tree first configured with another compiler keeps it, and
# the fuzz stage builds its targets in build/fuzz of their own.
compilers=() fuzz_tree=""
if [ ! -f build/test/CMakeCache.txt ]; then
  if $fuzz; then
    compilers=(-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14)
    fuzz_tree=build/test
  fi
elif $fuzz && grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang' build/test/CMakeCache.txt; then
  fuzz_tree=build/test
fi
stage configure cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVANTREL_SANITIZE=ON "${compilers[@]}" \
  -DVANTREL_FUZZ="$([ -n "$fuzz_tree" ] && echo ON || echo OFF)" \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DVANTREL_WERROR="$werror" >/dev/null
stage build cmake --build build/test -j "$build_jobs"
# While the tests run, the Release build compiles at the lowest priority: many
# tests spend part of their time waiting on a program they started, a dialog
# or a timer, and the build takes that idle time without slowing the tests.
# It stays in this session (the scheduler weighs niceness only within one)
# but in a process group of its own, so that an early end stops all of it. It
# builds only what the Release stage needs.
mkdir -p build
set -m
# The shipped configuration: tools/run.sh's compiler (the system's default)
# and flags, with the tests the Release stage runs (below): all of the
# platform's, the physics' and the scene's, the game's world tests (their
# suites live in these files of tests/game) and the program's replay tests,
# with the harness they play through. The other test sources are not built
# there, as none of their tests would run.
release_sources='/tests/(platform|physics|scene)/'
release_sources+='|/tests/game/(ContactTest|FactoryTest|ForcesTest|GameModeTest|PlayAreaTest|SavedStateTest'
release_sources+='|ShipSpawnTest|WorldTickTest|entities/[A-Za-z]+Test)\.cpp$'
release_sources+='|/tests/app/([A-Za-z]*Replay[A-Za-z]*|ProgramHarness|CampaignPilot)\.cpp$'
release_targets=(vantrel media_archive default_font test_platform test_physics test_scene test_game test_app)
nice -n 19 bash -c '
  cmake -S . -B build/release-test -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_WERROR="$1" \
    -DVANTREL_TEST_SOURCES="$2" >/dev/null &&
  cmake --build build/release-test -j "$3" --target "${@:4}"' _ "$werror" "$release_sources" "$build_jobs" \
  "${release_targets[@]}" >build/release-build.log 2>&1 &
release_build=$!
set +m
stage tests ctest --test-dir build/test -j "$jobs" --output-on-failure --timeout 600

# built <variable holding a background build's id> <its log>: what is left of
# that build; the end of its log when it failed.
built() {
  local status=0
  wait "${!1}" || status=$?
  printf -v "$1" '%s' ""
  [ $status -eq 0 ] || tail -n 40 "$2"
  return $status
}
if $fuzz; then
  # The fuzz runs share about two and a half minutes of the cores: each
  # target gets its share of that, between 5 and 20 seconds. In the test tree
  # the build stage built them.
  fuzz_jobs=${FUZZ_JOBS:-$jobs}
  fuzz_targets=$(ls fuzz/fuzz_*.cpp | wc -l)
  fuzz_seconds=$((150 * fuzz_jobs / fuzz_targets))
  fuzz_seconds=$((fuzz_seconds < 5 ? 5 : fuzz_seconds > 20 ? 20 : fuzz_seconds))
  stage fuzz env FUZZ_TREE="$fuzz_tree" FUZZ_SEED=1 FUZZ_JOBS="$fuzz_jobs" BUILD_JOBS="${BUILD_JOBS:-$build_jobs}" \
    VANTREL_WERROR="$werror" bash tools/fuzz.sh "$fuzz_seconds"
fi

stage release-build built release_build build/release-build.log
# In the build as shipped: the memory layer, the threads and the timing
# (platform, physics and scene), the game's world and its entities, and the
# program's replays.
release_labels=(platform physics scene)
world_suites=(WorldTickTest PlayAreaTest ForcesTest ContactTest FactoryTest ShipSpawnTest SavedStateTest GameModeTest
  HealthBarTest YawFromDirection AsteroidTest AutopilotTest BossTest EnemyTest EntityHealthBar EntityTest
  ProjectileTest ShipFlightTest)
replay_suites='(^|/)[A-Za-z]*Replay[A-Za-z]*\.'
world_tests="^($(IFS='|'; echo "${world_suites[*]}"))\\.|$replay_suites"
# The suites run here are named apart from the files the Release build
# compiles (release_sources, above): a suite whose file is left out would run
# no test and pass. Each test program and each suite named must have tests.
release_suites_built() {
  local status=0 listing label suite
  for label in "${release_labels[@]}"; do
    listing=$(ctest --test-dir build/release-test -N -L "^test_$label\$")
    if ! grep -qE '^ *Test +#[0-9]+: [^ ]+\.' <<<"$listing"; then
      echo "Release stage: test_$label runs no test: none of its files is in release_sources"
      status=1
    fi
  done
  listing=$(ctest --test-dir build/release-test -N -L '^test_(game|app)$' | sed -nE 's/^ *Test +#[0-9]+: //p')
  for suite in "${world_suites[@]}"; do
    if ! grep -qE "^$suite\\." <<<"$listing"; then
      echo "Release stage: the suite $suite runs no test: its file is not in release_sources"
      status=1
    fi
  done
  if ! grep -qE "$replay_suites" <<<"$listing"; then
    echo "Release stage: no replay suite runs a test: none of their files is in release_sources"
    status=1
  fi
  return $status
}
release_tests() {
  local status=0
  ctest --test-dir build/release-test -j "$jobs" --output-on-failure --timeout 600 \
    -L "^test_($(IFS='|'; echo "${release_labels[*]}"))\$" || status=$?
  ctest --test-dir build/release-test -j "$jobs" --output-on-failure --timeout 600 \
    -L '^test_(game|app)$' -R "$world_tests" || status=$?
  release_suites_built || status=$?
  return $status
}
stage release-tests release_tests
# Every kept recording, undrawn, in both builds: the same state after every
# tick.
replays() {
  rm -rf build/replays
  JOBS=$jobs bash tools/replay_hashes.sh build/test/run/vantrel build/replays/sanitized || return
  JOBS=$jobs bash tools/replay_hashes.sh build/release-test/run/vantrel build/replays/release || return
  if ! diff -rq build/replays/sanitized build/replays/release; then
    echo "the Release build plays a recording differently from the sanitized build"
    return 1
  fi
}
stage replays replays
