#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one (every fuzz/*_fuzz.cpp,
# with its seed corpus in fuzz/corpus/<name> when there is one).
#   bash scripts/fuzz.sh            10 seconds per target
#   bash scripts/fuzz.sh 300        300 seconds per target
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_PER_TARGET="${1:-10}"
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
bash scripts/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DRURURUVO_FUZZ=ON \
  -DRURURUVO_TESTS=OFF -DRURURUVO_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-fuzz

export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
# Targets whose interesting inputs are larger than libFuzzer's default length:
# the XML reader must meet documents with a big DTD and many references.
declare -A EXTRA_OPTIONS=(
  [xml_document_fuzz]="-max_len=262144"
)
shopt -s nullglob
for target in build-fuzz/fuzz/*_fuzz; do
  name="$(basename "$target")"
  corpus="fuzz/corpus/${name%_fuzz}"
  work="build-fuzz/corpus/$name"
  mkdir -p "$work"
  echo "== $name (${SECONDS_PER_TARGET}s)"
  if [ -d "$corpus" ]; then
    "$target" -max_total_time="$SECONDS_PER_TARGET" -print_final_stats=0 ${EXTRA_OPTIONS[$name]:-} "$work" "$corpus"
  else
    "$target" -max_total_time="$SECONDS_PER_TARGET" -print_final_stats=0 ${EXTRA_OPTIONS[$name]:-} "$work"
  fi
done
