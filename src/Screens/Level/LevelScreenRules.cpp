/*
 * Computes the numbers a level screen needs: camera sizes and limits, heads-up scaling, duck
 * slots, the opening pan and the choice of music. The functions share no state and give their
 * results back by value, so they can be called in any order. Two pairs must stay in step: the
 * slider conversions undo each other through the same buffer, and fitCamera and introFocus share
 * one scroll threshold. Screen heights and game speeds are divisors here and must not be zero.
 */
#include "Screens/Level/LevelScreenRules.h"

#include "Game/RururuvoConstants.h"

#include <algorithm>
#include <cmath>

namespace Rururuvo {
namespace LevelScreenRules {

namespace {

// Exactly 5 units left to scroll counts as scrolling in fitCamera but still gets the short timing
// in introFocus.
const float kMinScroll = 5.0f;
// Grid rows of the level's height that the top offset keeps free.
const float kTopOffsetCells = 120.0f;

} // namespace

Torvane::Vector2 cameraSizeForScreen(const Torvane::Vector2& given, const Torvane::Vector2& screenSize)
{
    return Torvane::Vector2(screenSize.x / screenSize.y * given.y, given.y);
}

int gridCellsAcross(const Torvane::Vector2& screenSize)
{
    // The factor is 1/120, so the divisor is the height of one cell, and the added 0.5 rounds to
    // the nearest cell. A 320 by 480 screen gives 320 / 4 = 80, a 768 by 1024 one gives 90.
    const int cells = static_cast<int>(screenSize.x / (screenSize.y * 0.008333334f) + 0.5f);
    return std::min(90, std::max(80, cells));
}

bool mysteryStarEarned(int ducksCollected, int platinumDuckKind, bool skipped)
{
    if (skipped)
        return true;
    // The baby-duck test is for exactly ten, so any other count fails.
    if (platinumDuckKind == 2)
        return ducksCollected == 10;
    return ducksCollected > 0;
}

float textScaleFactor(float screenWidth)
{
    // The factor is 1/448, the span from 320 to 768: a width of 544 gives 0.5 and so a scale of
    // 1.5.
    const float f = (screenWidth - 320.0f) * 0.002232143f;
    return f > 0.0f ? 1.0f + std::min(f, 1.0f) : 1.0f;
}

float sliderValueForCamera(float cameraY, float worldMinY, float worldMaxY, float cameraHeight)
{
    const float buffer = cameraHeight * RururuvoConstants::CAMERA_SCROLL_EXTRA_BUFFER;
    const float low = worldMinY + buffer;
    const float high = worldMaxY - buffer;
    // Without any range the division is avoided and the slider rests at 0. Otherwise the result is
    // not clamped: a camera outside the range gives a value outside 0..1.
    if (high - low == 0.0f)
        return 0.0f;
    return (cameraY - low) / (high - low);
}

// Must use the same buffer as sliderValueForCamera, or the camera would jump when its own slider
// value is read back.
float cameraYForSlider(float value, float worldMinY, float worldMaxY, float cameraHeight)
{
    const float buffer = cameraHeight * RururuvoConstants::CAMERA_SCROLL_EXTRA_BUFFER;
    const float low = worldMinY + buffer;
    const float high = worldMaxY - buffer;
    return low + value * (high - low);
}

float verticalPullBack(float overshoot)
{
    // Halving alone would creep towards the limit without reaching it, so overshoots under 0.5
    // either way are taken whole: 0.6 gives 0.3, but 0.4 gives 0.4.
    const float half = overshoot * 0.5f;
    return std::fabs(half) >= 0.25f ? half : overshoot;
}

float horizontalPullBack(float overshoot)
{
    return overshoot * 0.5f;
}

Torvane::Vector2 focusCentre(const Torvane::Vector2& pos, const Torvane::Vector2& size,
                             const Torvane::Vector2& worldMin, const Torvane::Vector2& worldMax)
{
    // Each axis gets at most one correction, so a box larger than the world ends flush with one
    // edge and overhangs the other.
    Torvane::Vector2 centre = pos;
    if (pos.x - size.x * 0.5f < worldMin.x)
        centre.x = worldMin.x + size.x * 0.5f;
    else if (pos.x + size.x * 0.5f > worldMax.x)
        centre.x = worldMax.x - size.x * 0.5f;
    if (pos.y - size.y * 0.5f < worldMin.y)
        centre.y = worldMin.y + size.y * 0.5f;
    else if (pos.y + size.y * 0.5f > worldMax.y)
        centre.y = worldMax.y - size.y * 0.5f;
    return centre;
}

IntroFocus introFocus(float worldHeight, float cameraHeight)
{
    // A scrolling level gets hold 3 and focusTimer 5.25; one that fits gets 1.5 and 3.75.
    const float k = worldHeight - cameraHeight > kMinScroll ? 6.0f : 3.0f;
    return IntroFocus{0.5f * k, (k + 4.5f) * 0.5f, RururuvoConstants::POBBLE_FOCUS_ZOOM_DURATION * 5.0f};
}

BlastShake blastShake(bool strong, float gameSpeed)
{
    // Cycles shrink as the duration grows, so their product stays the same at any speed: 1.2 for a
    // strong blast, 0.3 for a weak one.
    if (strong)
        return BlastShake{0.35f, 3.0f / gameSpeed, 0.4f * gameSpeed};
    return BlastShake{0.175f, 1.5f / gameSpeed, 0.2f * gameSpeed};
}

std::array<int, kDuckSlotCount> duckSlotKinds(const std::array<int, kDuckKindCount>& goalsOfKind, int total)
{
    std::array<int, kDuckSlotCount> kinds;
    kinds.fill(-1);
    int slot = 0;
    for (int kind = 0; kind < kDuckKindCount; ++kind) {
        for (int goal = 0; goal < goalsOfKind[kind]; ++goal) {
            // Goals beyond total or the ten slots are dropped, which keeps the write inside the
            // array. Two goals of kind 0 and one of kind 2 with total 3 give 0, 0, 2 and then -1.
            if (slot < total && slot < kDuckSlotCount)
                kinds[slot] = kind;
            ++slot;
        }
    }
    return kinds;
}

std::array<Torvane::Vector2, kDuckSlotCount> babyDuckSlotPositions(const Torvane::Vector2& firstSlot,
                                                                  const Torvane::Vector2& slotSize)
{
    std::array<Torvane::Vector2, kDuckSlotCount> positions;
    positions[0] = firstSlot;
    for (int i = 1; i < 5; ++i)
        positions[i] = Torvane::Vector2(positions[i - 1].x + 1.1f * slotSize.x, positions[i - 1].y);
    // Reads the first row, so that row must be filled before: slot 7 stands under slot 2.
    for (int i = 5; i < kDuckSlotCount; ++i)
        positions[i] = Torvane::Vector2(positions[i - 5].x, positions[i - 5].y + 1.1f * slotSize.y);
    return positions;
}

CameraFit fitCamera(const CameraFitInput& in)
{
    CameraFit fit{};
    fit.cameraSize = in.cameraSize;
    const float width = in.worldMax.x - in.worldMin.x;
    if (width > fit.cameraSize.x) {
        // Scales both sides alike to keep the aspect ratio: 16 by 24 on a world 18 wide becomes 18
        // by 27.
        fit.cameraSize = fit.cameraSize * (width / fit.cameraSize.x);
        fit.topOffset = Torvane::Vector2(0.0f, fit.cameraSize.y - kTopOffsetCells * in.cellHeight);
    }
    const float x = in.worldMin.x + fit.cameraSize.x * 0.5f;
    const float low = in.worldMin.y - in.banner + fit.cameraSize.y * 0.5f;
    if (in.worldMax.y - in.worldMin.y - fit.cameraSize.y < kMinScroll) {
        fit.scrolls = false;
        fit.position = Torvane::Vector2(x, low);
        return fit;
    }
    fit.scrolls = true;
    const float high = in.worldMax.y - in.banner - fit.cameraSize.y * 0.5f + fit.topOffset.y;
    // The home view is where the pan ends. With a world from 0 to 48, a camera 24 high, no banner
    // and no offset, it pans from 12 to 36, or from 36 to 12 in reverse.
    const float end = in.reverse ? low : high;
    const float start = in.reverse ? high : low;
    fit.position = Torvane::Vector2(x, end);
    // A tutorial pans even when skipped or replayed, and on a replay it starts without the wait.
    fit.pan = !((in.skip || in.replay) && !in.tutorial);
    if (fit.pan) {
        fit.panStart = Torvane::Vector2(x, start);
        fit.panDuration = in.panDuration;
        fit.panPreWait = in.replay ? 0.0f : in.panPreWait;
    }
    return fit;
}

MusicChoice chooseMusic(const MusicInput& in)
{
    // The order of the tests is the priority: a platinum run on a tilt level gets the platinum
    // track.
    if (in.platinumOrMystery) {
        const int track = in.platinumShowKind == 1 ? 0 : (in.platinumShowKind == 2 ? 1 : 2);
        return MusicChoice{MusicAction::PlaySpecific, 7, track};
    }
    if (in.tiltLevel)
        return MusicChoice{MusicAction::PlaySpecific, 3, 0};
    if (in.mysteryLevel)
        return MusicChoice{MusicAction::PlayOneShot, 290, 2};
    if (in.replay)
        return MusicChoice{MusicAction::PlayCurrentIfSilent, 2, -1};
    if (in.currentGroup == 2 || in.currentGroup == 4 || in.currentGroup == 7) {
        // Wraps the level index round the group's tracks, so level 7 of 3 tracks plays track 1;
        // the test keeps a zero count out of the modulo.
        const int track = in.tracksInGroup2 > 0 ? in.levelIndex % in.tracksInGroup2 : in.levelIndex;
        return MusicChoice{MusicAction::ResumeOrPlaySpecific, 2, track};
    }
    return MusicChoice{MusicAction::PlayNext, 2, -1};
}

} // namespace LevelScreenRules
} // namespace Rururuvo
