#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; then runs
# every module's tests again under AddressSanitizer and UBSan (JUCE itself
# stays uninstrumented), and the threaded layers' under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
. scripts/build-env.sh
build=${BUILD_DIR:-build}

# Release, like the main job's build, so the two share compiled objects.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DMORVANE_WERROR="$werror"
cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" --output-on-failure -j"$jobs"

cmake -S . -B "$build-asan" -DCMAKE_BUILD_TYPE=Debug -DMORVANE_BUILD_BENCH=OFF \
      -DMORVANE_SANITIZE=address,undefined -DMORVANE_WERROR="$werror"
cmake --build "$build-asan" -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir "$build-asan" --output-on-failure -j"$jobs"

# The threaded layers (host scheduler, processing runs, SDIF start-up) under
# ThreadSanitizer.
cmake -S . -B "$build-tsan" -DCMAKE_BUILD_TYPE=Debug -DMORVANE_WITH_JUCE=OFF \
      -DMORVANE_BUILD_BENCH=OFF -DMORVANE_ONLY="host;trackdata;sdif" \
      -DMORVANE_SANITIZE=thread -DMORVANE_WERROR="$werror"
cmake --build "$build-tsan" -j"$jobs"
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir "$build-tsan" --output-on-failure -j"$jobs"
