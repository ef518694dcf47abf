#!/usr/bin/env bash
# Rewrites the reference pictures in tests/reference/images/ from the present
# painting code, after a change to the pictures that was meant. The new PNGs
# are reviewed like code: look at each one that git shows as changed.
#
#     JOBS=3 bash scripts/update-reference-images.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
. scripts/build-env.sh
build=${BUILD_DIR:-build}
images=tests/reference/images

# The Release build, as the tests run in it (the Debug sanitizer build paints the
# same); an existing build folder keeps its settings.
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DMORVANE_WERROR="$werror"
fi
cmake --build "$build" -j"$jobs" --target reference_editor_tests reference_box_tests

# Every picture anew, so that a picture no test paints any more goes too.
rm -f "$images"/*.png
MORVANE_UPDATE_REFERENCES=1 "$build/tests/reference/reference_editor_tests" --gtest_brief=1
MORVANE_UPDATE_REFERENCES=1 "$build/tests/reference/reference_box_tests" --gtest_brief=1
git status --short -- "$images"
