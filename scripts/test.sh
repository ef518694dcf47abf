#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; then runs
# every module's tests again under AddressSanitizer and UBSan (JUCE itself
# stays uninstrumented), and the programs marked THREADED under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
. scripts/build-env.sh
build=${BUILD_DIR:-build}

# The four build folders configure side by side: CMake configures on one core,
# mostly finding JUCE and the packages. Each one's output follows in order.
folders=() pids=()
configure() {
  local folder=$1
  shift
  mkdir -p "$folder"
  cmake -S . -B "$folder" "$@" > "$folder/configure.log" 2>&1 &
  folders+=("$folder") pids+=($!)
}

# Release, like the main job's build, which is this one.
configure "$build" -DCMAKE_BUILD_TYPE=Release -DMORVANE_WERROR="$werror"

# The box's fuzz targets build without JUCE (scripts/fuzz.sh), where the box
# links only what it reaches without the panel: their sources are built that
# way here too, with this compiler, and their saved inputs replayed, so that a
# symbol only the JUCE build's libraries hold fails here, not in the fuzzing.
# The other modules compile as in the build above (the compiler cache serves
# them); the box's own files are compiled again (about a minute on two cores).
configure "$build-nojuce" -DCMAKE_BUILD_TYPE=Release -DMORVANE_WITH_JUCE=OFF \
  -DMORVANE_BUILD_BENCH=OFF -DMORVANE_WERROR="$werror"

# Line tables are enough for the sanitizers' reports, and far cheaper to build.
configure "$build-asan" -DCMAKE_BUILD_TYPE=Debug -DMORVANE_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 \
  -DMORVANE_SANITIZE=address,undefined -DMORVANE_WERROR="$werror"

# The programs marked THREADED (host scheduler, processing runs, SDIF
# start-up, the box's list road against the painting thread, the editors'
# timers) under ThreadSanitizer, which suppresses nothing. Release like the
# first build, so JUCE, uninstrumented but for its core and events modules
# (cmake/JuceLibrary.cmake), comes from the compiler cache.
configure "$build-tsan" -DCMAKE_BUILD_TYPE=Release -DMORVANE_BUILD_BENCH=OFF \
  -DMORVANE_THREADED_TESTS_ONLY=ON -DMORVANE_SANITIZE=thread -DMORVANE_WERROR="$werror"

failed=()
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || failed+=("${folders[$i]}")
  cat "${folders[$i]}/configure.log"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "test.sh: configuring ${failed[*]} failed (the output is above)" >&2
  exit 1
fi

cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" --output-on-failure -j"$jobs"

cmake --build "$build-nojuce" -j"$jobs" --target fuzz_view_text fuzz_box_script
ctest --test-dir "$build-nojuce" --output-on-failure -R '^fuzz_(view_text|box_script)_corpus$'

cmake --build "$build-asan" -j"$jobs"
cmake --build "$build-tsan" -j"$jobs" --target morvane_threaded_tests

# Both sanitizer builds' tests in one run (their names begin with asan/ and
# tsan/): the TSan build's longest tests start first and the ASan+UBSan tests
# fill the cores around them, where two runs one after the other each ended
# on a few long tests. Each build reads only its own sanitizer's options.
sanitized="$build-sanitized"
mkdir -p "$sanitized"
printf 'subdirs([==[%s]==] [==[%s]==])\n' \
  "$(cd "$build-asan" && pwd)" "$(cd "$build-tsan" && pwd)" > "$sanitized/CTestTestfile.cmake"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
TSAN_OPTIONS="halt_on_error=1" \
  ctest --test-dir "$sanitized" --output-on-failure -j"$jobs"
