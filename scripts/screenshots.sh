#!/usr/bin/env bash
# Shows every screen of the game headless and writes one PNG per screen.
#
#   scripts/screenshots.sh OUTDIR [NAME...]
#
# With names, only those shots are taken (names as in the table below).
# BUILD_DIR (default: build) holds the built game and its tools. Screens the
# main menu opens by address are shot through the game's --open; the others
# through tools/rururuvo_screenshot, which starts the game the same way and
# pushes them from inside. Every shot runs on a user folder of its own, with
# the age gate already answered (except the age gate's own shot).
set -euo pipefail

if [ $# -lt 1 ] || [ "$1" = "--help" ]; then
    sed -n '2,10s/^# \{0,1\}//p' "$0"
    exit 2
fi
OUTDIR=$1
shift
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
GAME=$BUILD_DIR/platforms/desktop/rururuvo
TOOL=$BUILD_DIR/tools/rururuvo_screenshot
for program in "$GAME" "$TOOL"; do
    if [ ! -x "$program" ]; then
        echo "screenshots: $program is not built (build the project first)" >&2
        exit 1
    fi
done
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}

# Levels shown once each, after their opening camera move: one per storyline
# at least, and the secret level.
LEVELS=(
    /Levels/first_dig
    /Levels/long_way
    /Levels/green_start
    /Levels/cold_snap
    /Levels/hidden_cave
    /Levels/make_a_wish
)
# The level under the pause overlay and the results pop-up.
PLAYED_LEVEL=/Levels/downhill

mkdir -p "$OUTDIR"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/rururuvo-shots-$$-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
COMMON=(--mute --fixed-dt 0.0166667 --content "$ROOT/Content")

# One user folder with the age answered; every shot gets a copy of it.
TEMPLATE=$WORK/template
if ! "$TOOL" --user-dir "$TEMPLATE" "${COMMON[@]}" --frames 1 --screenshot "$WORK/template.png" \
        >"$WORK/template.log" 2>&1; then
    tail -n 20 "$WORK/template.log" >&2
    echo "screenshots: cannot prepare a user folder" >&2
    exit 1
fi

WANTED=("$@")
TAKEN=0
FAILED=()

# shot NAME HOW [ARGUMENTS...]
#   HOW: fresh (the game on an empty user folder), open (the game with
#   --open ADDRESS), tool (the screenshot tool with its steps).
shot() {
    local name=$1 how=$2
    shift 2
    if [ ${#WANTED[@]} -gt 0 ] && ! printf '%s\n' "${WANTED[@]}" | grep -qxF "$name"; then
        return 0
    fi
    local user=$WORK/user-$name png=$OUTDIR/$name.png log=$WORK/$name.log
    rm -f "$png"
    local run=()
    case $how in
    fresh) mkdir -p "$user"; run=("$GAME" --frames 180) ;;
    open) cp -r "$TEMPLATE" "$user"; run=("$GAME" --frames 240 --open "$1") ;;
    tool) cp -r "$TEMPLATE" "$user"; run=("$TOOL" --age 0 "$@") ;;
    *) echo "screenshots: unknown kind $how" >&2; exit 2 ;;
    esac
    if "${run[@]}" --user-dir "$user" "${COMMON[@]}" --screenshot "$png" >"$log" 2>&1 && [ -s "$png" ]; then
        echo "$png"
        TAKEN=$((TAKEN + 1))
    else
        tail -n 20 "$log" >&2
        echo "screenshots: $name failed" >&2
        FAILED+=("$name")
    fi
    rm -rf "$user"
}

shot age_gate fresh
shot main_menu tool
# The screens the main menu registers an address for.
shot level_select open "rururuvo://screen:ST_LevelSelect?PackName=LP_ONE"
shot world_select open "rururuvo://screen:ST_WorldSelect?MoveToPack=LP_ONE"
# MoveToPack counts pages from the first pack: after the seed's six packs
# comes the next storyline's teaser.
shot world_select_teaser open "rururuvo://screen:ST_WorldSelect?MoveToPack=6"
shot dialogue open "rururuvo://screen:ST_Dialogue?DialogueType=0;Header=Rururuvo;Body=Dig, pour, play"
shot hub open "rururuvo://screen:ST_Hub?FocusOnStoryLine=0"
shot upsell open "rururuvo://screen:ST_Upsell"
shot upsell_tillowmere2 open "rururuvo://screen:ST_UpsellTillowmere2"
# The others, pushed from inside.
shot settings tool --screen 6
shot settings_profile tool --screen 25
shot settings_reset tool --screen 26
shot languages tool --screen 32
shot full_screen_alert tool --screen 22 --key "Text=Back soon"
shot game_transition tool --screen 31 --step-frames 2
shot graphics_context_restore tool --lose-graphics --step-frames 20
# No button leads here: the level screen opens it only for a level key no
# caller gives.
shot performance_test tool --screen 21
shot credits tool --screen 15
# The content download's notice and the host's alert asking for it follow a
# service's answer (none is configured in the shipped defaults): the tool
# sends the game the host's reports instead (46: a download is offered; 48: it
# started; 49: its progress) and opens the alert the notice's download button
# leads to.
OFFER=(--message 46 --key isDownloadAvailable=1)
shot content_notice tool "${OFFER[@]}" --step-frames 90
shot content_notice_progress tool "${OFFER[@]}" --step-frames 90 --message 48 --message 49 --key downloadProgress=0.4
shot host_alert tool "${OFFER[@]}" --step-frames 90 --download-alert 25
# The store-page wait screen asks for the network as it loads and, offline
# (the shipped default: no service configured), hands over to the web page at
# once: the shot shows the screen it covered.
shot processing tool --screen 34 --key "product=Korrin" --step-frames 40
shot korrin_upsell tool --screen 36
# The Dovel demo's pages follow the host's answer on whether the demo is
# downloaded; the tool opens them directly.
shot dovel_demo tool --screen 30
shot collectibles tool --screen 13
shot achievements tool --screen 17
shot challenges tool --screen 23
shot food_pyramid tool --screen 27
# The main menu's developer buttons for these two stay hidden in the shipped
# layout.
shot animation_test tool --screen 16 --step-frames 30
shot achievements_test tool --screen 18
# The first levels of a storyline open with its cut-scene: skipped with a
# double tap, so the shot still shows the level. The mystery pack's first
# level then meets the mystery show, skipped the same way.
for level in "${LEVELS[@]}"; do
    skips=(--skip-show)
    if [ "$level" = /Levels/hidden_cave ]; then
        skips+=(--skip-show)
    fi
    shot "level_$(basename "$level")" tool --level "$level" "${skips[@]}" --step-frames 400
done
shot puppet_show tool --level /Levels/first_dig --step-frames 150
# The duck well into its act, after the skipped cut-scene.
shot mystery_show tool --level /Levels/hidden_cave --skip-show --step-frames 380
# No screen of the game opens the intro comic; the tool shows its first panel.
shot comic_strip tool --screen 11
shot pause_overlay tool --level "$PLAYED_LEVEL" --step-frames 180 --screen 5
shot results tool --level "$PLAYED_LEVEL" --step-frames 420 --win
# The mystery layout of the results, after the first mystery level's shows.
shot results_mystery tool --level /Levels/hidden_cave --skip-show --skip-show --step-frames 400 --win \
    --step-frames 420
# A level's mystery side (1-2's), entered as its filled mystery drain enters
# it, won: the results of a mystery level played outside the mystery pack.
shot results_mystery_side tool --level /Levels/downhill --mystery-side --win --step-frames 420
# The level editor on a shipped level, alone on the stack as it is opened,
# and the palette and the object editor it opens over itself.
EDITOR=(--only-screen 8 --key "Level=/Levels/split_stream.png")
shot editor tool "${EDITOR[@]}" --step-frames 10
shot editor_object_select tool "${EDITOR[@]}" --step-frames 10 --screen 9
shot editor_object_editor tool "${EDITOR[@]}" --step-frames 10 --screen 10 --key "Object=/Objects/star.hs"

if [ ${#FAILED[@]} -gt 0 ]; then
    echo "screenshots: ${#FAILED[@]} failed: ${FAILED[*]}" >&2
    exit 1
fi
if [ "$TAKEN" -eq 0 ]; then
    echo "screenshots: no shot is named ${WANTED[*]}" >&2
    exit 1
fi
