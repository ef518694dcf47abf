#!/usr/bin/env bash
# Runs fuzz targets with libFuzzer: scripts/fuzz.sh <target|all> <seconds>
# Builds them with clang in build-fuzz (BUILD_DIR overrides it; the targets that
# need JUCE in build-fuzz/juce), runs each for the given time on its saved
# corpus folder, and adds to that folder the new inputs that reach new code.
# Inputs that crash, leak or hang are saved in <build>/crashes/<target>/: once
# mended, add them to the corpus, whose replay is part of the tests.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -ne 2 ] || ! [[ "$2" =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/fuzz.sh <target|all> <seconds>" >&2
  exit 2
fi
which_target=$1
seconds=$2

# Debian's clang and its libFuzzer runtime, installed only when missing.
missing=()
for p in clang libclang-rt-14-dev; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "fuzz: installing ${missing[*]}"
  as_root=()
  if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build=${BUILD_DIR:-build-fuzz}
jobs=${JOBS:-$(nproc)}
# Two configurations: without JUCE (the box runs panel-less, its parsers alone),
# and, in <build>/juce, with JUCE, instrumented too, for the targets that need
# it (those only that configuration declares).
configure() { # <folder> <ON|OFF>
  CC=clang CXX=clang++ cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMORVANE_FUZZ=ON -DMORVANE_WITH_JUCE="$2" -DMORVANE_BUILD_BENCH=OFF >/dev/null
}

# "<name> <corpus folder> [libFuzzer flags]" per line, written by cmake/Fuzz.cmake.
declare -A corpus_of=()
declare -A options_of=()
declare -A build_of=()
names=()
read_targets() { # <folder>: adds the targets not known yet
  local name folder options at
  at=$(cd "$1" && pwd)
  while read -r name folder options; do
    [ -n "$name" ] || continue
    [ -z "${corpus_of[$name]:-}" ] || continue
    corpus_of[$name]=$folder
    options_of[$name]=$options
    build_of[$name]=$at
    names+=("$name")
  done <"$1/fuzz-targets.txt"
}

configure "$build" OFF
read_targets "$build"
if [ "$which_target" = all ] || [ -z "${corpus_of[$which_target]:-}" ]; then
  configure "$build/juce" ON
  read_targets "$build/juce"
fi

if [ "$which_target" != all ]; then
  if [ -z "${corpus_of[$which_target]:-}" ]; then
    echo "fuzz: no target $which_target (targets: ${names[*]})" >&2
    exit 2
  fi
  names=("$which_target")
fi

# Targets run in a scratch folder: whatever an input makes them write lands
# there, not in the checkout.
mkdir -p "$build/scratch"
build=$(cd "$build" && pwd)
scratch="$build/scratch"

failed=()
for name in "${names[@]}"; do
  corpus=${corpus_of[$name]}
  cmake --build "${build_of[$name]}" --target "fuzz_$name" -j"$jobs"
  # Not from the JUCE build nested in the plain one, which may hold an old one.
  program=$(find "${build_of[$name]}" -path "${build_of[$name]}/juce" -prune -o \
    -type f -name "fuzz_$name" -perm -u+x -print | head -n 1)
  crashes="$build/crashes/$name"
  fresh="$build/new-inputs/$name"
  mkdir -p "$corpus" "$crashes" "$fresh"
  echo "fuzz: $name for ${seconds}s on $corpus"
  # New inputs go to the first folder; the saved corpus is read too.
  # A dictionary beside the corpus folder (<corpus>.dict) is used when present.
  dict=()
  if [ -f "${corpus%/}.dict" ]; then dict=(-dict="$(cd "$(dirname "$corpus")" && pwd)/$(basename "${corpus%/}").dict"); fi
  # The target's own flags (OPTIONS of morvane_add_fuzz).
  read -r -a options <<<"${options_of[$name]}"
  status=0
  corpus=$(cd "$corpus" && pwd)
  (cd "$scratch" && "$program" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=512 \
    -timeout=5 "${dict[@]}" "${options[@]}" -print_final_stats=1 -artifact_prefix="$crashes/" \
    "$fresh" "$corpus") || status=$?
  # Only the new inputs that add coverage join the saved corpus.
  (cd "$scratch" && "$program" -merge=1 -rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=5 \
    "$corpus" "$fresh" >/dev/null 2>&1) || true
  rm -rf "$fresh"
  if [ $status -ne 0 ]; then
    failed+=("$name")
    echo "fuzz: $name failed; the input is in $crashes" >&2
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failures in ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: no failure in ${names[*]}"
