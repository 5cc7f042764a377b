#!/usr/bin/env bash
# Launcher for every test program: run_test.sh <suite-home> <lsan-suppressions> <program> [args...]
# Each test case gets fresh settings, data and lock folders of its own under
# <suite-home>/cases/<case>, so test cases running in parallel share nothing,
# and runs the headless drivers and the sanitizer options the build expects.
set -euo pipefail
home=$1 supp=$2
shift 2
case_name=list
for a in "$@"; do
  case $a in --gtest_filter=*) case_name=${a#--gtest_filter=} ;; esac
done
case_name=${case_name//[^A-Za-z0-9_.-]/_}
dir=$home/cases/$case_name
rm -rf "$dir"
mkdir -p "$dir/config" "$dir/data" "$dir/runtime"
chmod 700 "$dir/runtime"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
export XDG_CONFIG_HOME=$dir/config XDG_DATA_HOME=$dir/data XDG_RUNTIME_DIR=$dir/runtime
export LSAN_OPTIONS=suppressions=$supp:print_suppressions=0
export ASAN_OPTIONS=detect_leaks=1
cd "$dir"
exec "$@"
