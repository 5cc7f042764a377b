#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs every test in parallel, then gives each
# fuzz target a short run when clang is present.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
jobs=$(nproc)
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVANTREL_SANITIZE=ON \
      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DCMAKE_C_FLAGS_DEBUG="-O1 -g" >/dev/null
cmake --build build/test -j "$jobs"
(cd build/test && ctest -j "$jobs" --output-on-failure --timeout 600)

if command -v clang++-14 >/dev/null && ls fuzz/fuzz_*.cpp >/dev/null 2>&1; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DVANTREL_FUZZ=ON -DVANTREL_TESTS=OFF -DVANTREL_MEDIA=OFF \
      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DCMAKE_C_FLAGS_DEBUG="-O1 -g" >/dev/null
  targets=$(cd fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//')
  cmake --build build/fuzz -j "$jobs" --target $targets
  for t in $targets; do
    corpus=fuzz/corpus/$t
    mkdir -p build/fuzz/corpus/$t build/fuzz/artifacts/$t
    echo "fuzz: $t"
    LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp ./build/fuzz/fuzz/$t -max_total_time=20 -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix=build/fuzz/artifacts/$t/ \
      build/fuzz/corpus/$t $( [ -d "$corpus" ] && echo "$corpus" ) >build/fuzz/$t.log 2>&1 \
      || { tail -n 40 build/fuzz/$t.log; echo "fuzz target $t failed"; exit 1; }
  done
fi
