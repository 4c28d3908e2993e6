#!/bin/sh
# Compares every shipped level's frame drawn by two builds of levels_bench,
# pixel by pixel: no channel may differ by more than TOLERANCE (default 2).
# The "before" binary is a levels_bench built from the commit the pictures
# are to match (e.g. a worktree of main: git worktree add /tmp/before main;
# cmake -S /tmp/before -B /tmp/before/build -G Ninja;
# cmake --build /tmp/before/build --target levels_bench).
#
#   bench/compare_levels.sh BEFORE_BENCH AFTER_BENCH [OUTDIR] [levels_bench options...]
#
# Both draw each level's last timed frame into OUTDIR/before and OUTDIR/after
# (default a temporary folder); exit status 0 when every level matches.
# BEFORE_OPTIONS are given to the "before" binary alone: with one build for
# both, BEFORE_OPTIONS=--direct compares the terrain layer's pictures with the
# terrain drawn straight.
set -eu
if [ $# -lt 2 ]; then
    sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
fi
before=$1
after=$2
out=${3:-$(mktemp -d /tmp/rururuvo-levels-XXXXXX)}
[ $# -ge 3 ] && shift 3 || shift 2
tolerance=${TOLERANCE:-2}
here=$(dirname "$0")
mkdir -p "$out/before" "$out/after"
# Few timed frames: the pictures only need the same frame from both.
# shellcheck disable=SC2086
"$before" --frames 2 "$@" ${BEFORE_OPTIONS:-} --png-dir "$out/before" >/dev/null
"$after" --frames 2 "$@" --png-dir "$out/after" >/dev/null
status=0
for picture in "$out"/before/*.png; do
    name=$(basename "$picture")
    printf '%s: ' "${name%.png}"
    if ! python3 "$here/png_diff.py" --tolerance "$tolerance" "$picture" "$out/after/$name"; then
        status=1
    fi
done
echo "pictures in $out"
exit $status
