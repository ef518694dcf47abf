#!/usr/bin/env bash
# Installs what is missing, builds the host program and the box in release
# mode and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

. scripts/build-env.sh
# The test command's Release build folder: after the tests nothing is left
# to build.
build=${BUILD_DIR:-build}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DMORVANE_WERROR="$werror"
cmake --build "$build" -j"$jobs" --target morvane-host morvane

"$build/host/morvane-host"
