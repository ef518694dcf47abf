#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; then runs
# the data and host layers' tests again under AddressSanitizer and UBSan, and
# the threaded ones under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
build=${BUILD_DIR:-build}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" --output-on-failure -j"$jobs"

cmake -S . -B "$build-asan" -DCMAKE_BUILD_TYPE=Debug -DMORVANE_WITH_JUCE=OFF \
      -DMORVANE_BUILD_BENCH=OFF -DMORVANE_SANITIZE=address,undefined
cmake --build "$build-asan" -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir "$build-asan" --output-on-failure -j"$jobs"

# The threaded layers (host scheduler, processing runs) under ThreadSanitizer.
cmake -S . -B "$build-tsan" -DCMAKE_BUILD_TYPE=Debug -DMORVANE_WITH_JUCE=OFF \
      -DMORVANE_BUILD_BENCH=OFF -DMORVANE_ONLY="host;trackdata" -DMORVANE_SANITIZE=thread
cmake --build "$build-tsan" -j"$jobs"
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir "$build-tsan" --output-on-failure -j"$jobs"
