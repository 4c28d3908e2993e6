#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite.
#   bash scripts/test.sh              normal build in build/
#   bash scripts/test.sh --sanitize   AddressSanitizer + UBSan build in build-asan/
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

# Compiler cache hits across checkouts in other folders (CI clones afresh).
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1

BUILD_DIR=build
CMAKE_FLAGS=()
CTEST_FLAGS=()
if [ "${1:-}" = "--sanitize" ]; then
  BUILD_DIR=build-asan
  CMAKE_FLAGS+=(-DRURURUVO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
  export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  # LeakSanitizer stops every thread at exit and now and then crashes doing so
  # while the GL driver's threads run: rasterise on the calling thread (same
  # pixels); GL tests skip the leak scan (tests/CMakeLists.txt), and a test
  # that still trips over the driver gets one more run.
  export LP_NUM_THREADS=0
  CTEST_FLAGS+=(--repeat until-pass:2)
  # The whole-binary GL runs (in file order and shuffled) look for state one
  # test leaves to the next; the normal build runs them. Here, on one
  # rasteriser thread, they would take longer than the rest of the suite
  # together. The plain binaries run whole and shuffled here too.
  CTEST_FLAGS+=(-E '_gl_whole$|_gl_whole_shuffled$|^screenshot_tests_whole_shuffled$')
  # The terrain layer's picture check draws every level twice with the same
  # code the normal build checks; under the sanitizers it adds nothing but time.
  CTEST_FLAGS+=(-LE pictures)
fi

cmake -S . -B "$BUILD_DIR" -G Ninja "${CMAKE_FLAGS[@]}"
cmake --build "$BUILD_DIR"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" "${CTEST_FLAGS[@]}"
