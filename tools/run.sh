#!/usr/bin/env bash
# Installs what is missing, builds the game and its media (Release), and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_TESTS=OFF >/dev/null
cmake --build build/release --target vantrel
cmake --build build/release
cd build/release/run
exec ./vantrel "$@"
