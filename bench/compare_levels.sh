#!/bin/sh
# Compares every shipped level's frame drawn twice by levels_bench, pixel by
# pixel: no channel may differ by more than TOLERANCE.
#
#   bench/compare_levels.sh BEFORE_BENCH AFTER_BENCH [OUTDIR] [levels_bench options...]
#   bench/compare_levels.sh --layer BENCH [OUTDIR] [levels_bench options...]
#
# The first form compares two builds (TOLERANCE default 2): the "before"
# binary is a levels_bench built from the commit the pictures are to match
# (e.g. git worktree add /tmp/before main; cmake -S /tmp/before -B
# /tmp/before/build -G Ninja; cmake --build /tmp/before/build --target
# levels_bench). The second compares one build's terrain layer with the
# terrain drawn straight (TOLERANCE default 0): the "before" run draws with
# --direct, the "after" one with --require-layer, so that a level whose
# compared frame did not go through the layer fails the check.
#
# Both runs draw each level's last timed frame into OUTDIR/before and
# OUTDIR/after (default a temporary folder), side by side; exit status 0 when
# both runs succeed and every level matches.
set -eu
usage() {
    sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
}
if [ "${1:-}" = "--layer" ]; then
    [ $# -ge 2 ] || usage
    before=$2
    after=$2
    before_options=--direct
    after_options=--require-layer
    tolerance=${TOLERANCE:-0}
    shift 2
else
    [ $# -ge 2 ] || usage
    before=$1
    after=$2
    before_options=
    after_options=
    tolerance=${TOLERANCE:-2}
    shift 2
fi
if [ $# -ge 1 ] && [ "${1#-}" = "$1" ]; then
    out=$1
    shift
else
    out=$(mktemp -d /tmp/rururuvo-levels-XXXXXX)
fi
here=$(dirname "$0")
rm -rf "$out/before" "$out/after"
mkdir -p "$out/before" "$out/after"
# Few timed frames: the pictures only need the same frame from both.
# shellcheck disable=SC2086
"$before" --frames 2 "$@" $before_options --png-dir "$out/before" >"$out/before.txt" &
before_run=$!
status=0
# shellcheck disable=SC2086
"$after" --frames 2 "$@" $after_options --png-dir "$out/after" >"$out/after.txt" || status=1
wait "$before_run" || status=1
[ $status -eq 0 ] || echo "a levels_bench run failed (tables in $out/before.txt, $out/after.txt)"
for picture in "$out"/before/*.png; do
    name=$(basename "$picture")
    printf '%s: ' "${name%.png}"
    if cmp -s "$picture" "$out/after/$name"; then
        echo "the same file"
    elif ! python3 "$here/png_diff.py" --tolerance "$tolerance" "$picture" "$out/after/$name"; then
        status=1
    fi
done
if [ "$(find "$out/before" -name '*.png' | wc -l)" -ne "$(find "$out/after" -name '*.png' | wc -l)" ]; then
    echo "the runs drew different numbers of levels"
    status=1
fi
echo "pictures in $out"
exit $status
