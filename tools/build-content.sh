#!/usr/bin/env bash
# Rebuilds the generated content tree from the sources under tools/.
#   bash tools/build-content.sh [content-dir] [step ...]
# The default content dir is Content/ of this checkout; steps (levels,
# database, texts, config, ads, curves, textures, fonts, atlases, shine,
# characters, objects, menu, sounds, chooser, promos, hud, galleries, shows, mystery) run in that order, all of them when none is
# named. Every generator is deterministic (fixed seeds, no time stamps), so
# rebuilding unchanged sources changes no byte; the CTest test
# content_reproducible proves it.
#
# The compiled tools (font baker, atlas packer, curve tool, placeholder) are
# taken from $TOOLS_BIN when set (a build tree's tools/ folder), else built
# into build-tools/.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
OUT="${1:-$ROOT/Content}"
shift || true
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"

# Debian's interpreter: the image tools need its python3-pil.
PYTHON="${PYTHON:-/usr/bin/python3}"

if [ -z "${TOOLS_BIN:-}" ]; then
  BUILD="$ROOT/build-tools"
  # The first run compiles the engine for these tools, which takes minutes.
  echo "content: building the content tools in $BUILD first (set TOOLS_BIN to use a build tree's)"
  started=$SECONDS
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DRURURUVO_TESTS=OFF -DRURURUVO_BENCH=OFF >/dev/null
  cmake --build "$BUILD" -j4 --target fontbaker atlaspacker curvetool texture_placeholder >/dev/null
  echo "content: tools ready after $((SECONDS - started)) s"
  TOOLS_BIN="$BUILD/tools"
fi
export TOOLS_BIN

"$PYTHON" "$ROOT/tools/content/build.py" "$OUT" "$@"
