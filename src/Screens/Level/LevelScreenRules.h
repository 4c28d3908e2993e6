#pragma once

#include "Math/Vector2.h"

#include <array>
#include <vector>

// The level screen's arithmetic, kept apart from the screen so that it can be
// checked without a world, a layout or a GL context.
namespace Rururuvo {
namespace LevelScreenRules {

// The level's camera keeps the given height and takes its width from the
// screen's aspect ratio; the given width is not used.
Torvane::Vector2 cameraSizeForScreen(const Torvane::Vector2& given, const Torvane::Vector2& screenSize);

// Terrain cells across the screen: 120 cells stand on the screen's height,
// the width follows the aspect ratio, kept within 80..90.
int gridCellsAcross(const Torvane::Vector2& screenSize);

// The mystery star of a won (or skipped) mystery level: any duck, or all ten
// ducklings of a baby-duck level.
bool mysteryStarEarned(int ducksCollected, int platinumDuckKind, bool skipped);

// Factor of the heads-up texts: 1 on a 320-point-wide screen, growing to 2
// at 768 points and wider.
float textScaleFactor(float screenWidth);

// Slider fraction of a camera height between the world's bottom and top,
// and back.
float sliderValueForCamera(float cameraY, float worldMinY, float worldMaxY, float cameraHeight);
float cameraYForSlider(float value, float worldMinY, float worldMaxY, float cameraHeight);

// The pull-back step towards a limit `overshoot` away: half of it, but the
// last quarter unit is taken whole.
float verticalPullBack(float overshoot);
// Sideways the camera always moves half the overshoot.
float horizontalPullBack(float overshoot);

// Centre of a focus box of `size` round `pos`, moved so the box stays inside
// the world.
Torvane::Vector2 focusCentre(const Torvane::Vector2& pos, const Torvane::Vector2& size,
                             const Torvane::Vector2& worldMin, const Torvane::Vector2& worldMax);

// The level intro's focus on the character.
struct IntroFocus {
    float hold;
    float focusTimer;
    float duration;
};
IntroFocus introFocus(float worldHeight, float cameraHeight);

// Camera shake of a blast at this game speed.
struct BlastShake {
    float magnitude;
    float cycles;
    float duration;
};
BlastShake blastShake(bool strong, float gameSpeed);

// Duck kind shown in each heads-up duck slot, -1 for an unused slot, from
// the level's secondary goals of kinds 0..7.
constexpr int kDuckSlotCount = 10;
constexpr int kDuckKindCount = 8;
std::array<int, kDuckSlotCount> duckSlotKinds(const std::array<int, kDuckKindCount>& goalsOfKind, int total);

// The ten duck-slot positions of a baby-duck level: two rows of five, each
// slot 1.1 slot widths (heights) after the one before it (five before it).
std::array<Torvane::Vector2, kDuckSlotCount> babyDuckSlotPositions(const Torvane::Vector2& firstSlot,
                                                                  const Torvane::Vector2& slotSize);

// The camera fit of a level: the home view and, on a tall level, the pan.
struct CameraFitInput {
    Torvane::Vector2 worldMin;
    Torvane::Vector2 worldMax;
    Torvane::Vector2 cameraSize;
    float banner;
    float cellHeight;
    bool skip;
    bool reverse;
    bool replay;
    bool tutorial;
    float panDuration;
    float panPreWait;
};
struct CameraFit {
    Torvane::Vector2 cameraSize;
    Torvane::Vector2 topOffset;
    // Less than 5 units to scroll: no slider, no pan.
    bool scrolls;
    Torvane::Vector2 position;
    bool pan;
    Torvane::Vector2 panStart;
    float panDuration;
    float panPreWait;
};
CameraFit fitCamera(const CameraFitInput& in);

// The music the final load step chooses.
struct MusicInput {
    bool platinumOrMystery;
    int platinumShowKind;
    bool tiltLevel;
    bool mysteryLevel;
    bool replay;
    int currentGroup;
    int levelIndex;
    int tracksInGroup2;
};
enum class MusicAction {
    PlaySpecific,
    PlayOneShot,
    PlayCurrentIfSilent,
    ResumeOrPlaySpecific,
    PlayNext,
};
struct MusicChoice {
    MusicAction action;
    int group;
    int track;
};
MusicChoice chooseMusic(const MusicInput& in);

} // namespace LevelScreenRules
} // namespace Rururuvo
