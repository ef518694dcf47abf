#!/usr/bin/env bash
# Installs what is missing, builds everything in release mode and runs the
# main job.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

. scripts/build-env.sh
build=${BUILD_DIR:-build-release}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DMORVANE_BUILD_TESTS=OFF \
      -DMORVANE_WERROR="$werror"
cmake --build "$build" -j"$jobs"

"$build/host/morvane-host"
