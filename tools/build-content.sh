#!/usr/bin/env bash
# Rebuilds the generated content tree from the sources under tools/.
#   bash tools/build-content.sh [content-dir] [step ...]
# The default content dir is Content/ of this checkout. Every generator is
# deterministic (fixed seeds, no time stamps), so rebuilding an unchanged
# source changes no byte; tools/content/check_reproducible.sh proves it.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
OUT="${1:-$ROOT/Content}"
shift || true
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"

# Debian's interpreter: the image tools need its python3-pil.
PYTHON="${PYTHON:-/usr/bin/python3}"

"$PYTHON" "$ROOT/tools/content/build.py" "$OUT" "$@"
