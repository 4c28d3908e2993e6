#pragma once

#include <string>

// The level screen's rules that need no screen: fixed world steps, the bonus
// clock and countdown, the end's timings and jingles, and the numbering of the
// pack-end show. The frame and the end steps call these, so tests can pin the
// numbers without a world.
namespace Rururuvo {
namespace LevelPlayRules {

// Fills the accumulator with 1.5 times the frame time and takes as many whole
// steps of 1/60 s as it holds; the remainder stays in the accumulator.
int takeFixedSteps(float& accumulator, float dt);
// World seconds of one fixed step at the given game speed.
float worldStepLength(float gameSpeed);

// Seconds the level title stays up: long for a promoted tilt level and for
// the first play of a challenge on the screen.
float titleCardDuration(bool promoTilt, int challengeId, int pendingPlays);

// "m:ss" of the bonus clock for the remaining whole seconds; at most 1000
// minutes, seconds clamped to 0..59 (a negative remainder reads "0:00").
std::string bonusClockText(int remaining);
// 3, 2, 1 for each half second of the start countdown.
int countdownNumber(float elapsed);
// Alpha of the countdown label: opaque, fading out over its last 0.15 s.
int countdownAlpha(float elapsed);

// Sound group of the end jingle by ducks collected; -1 plays none.
int winJingleGroup(int ducksCollected);
// Seconds from the end of a level to its results.
float winReportDelay(int storyline, bool levelIsBonus);
// Where the end timer of a lost timed bonus level starts.
float bonusLossEndTimerStart(int storyline, bool levelIsBonus);

// Stars a regular level gives for its filled ducks: at most three, however
// many ducks the level places, since star totals open packs.
int levelStars(int ducksCollected);
// The mystery storyline's star: 1 when the run earned it, else 0. Baby ducks
// (kind 2) need all ten.
int mysteryStar(int ducksCollected, int platinumDuckKind);

// What a loss reason shows: the event type and the character's animation
// group; null for reasons that show nothing.
struct LossReaction {
    const char* eventType;
    const char* animationGroup;
};
const LossReaction* lossReaction(int reason);

// Fade lengths of the screen's own swaps.
float replayFadeLength(bool slow);
float nextLevelFadeLength(bool slow);

// The pack-end show: script number, its path and its soundtrack id.
int packEndShowNumber(int packIndex, int storyline);
std::string packEndShowPath(int packIndex, int storyline);
int packEndSoundtrack(int packIndex, int storyline);

} // namespace LevelPlayRules
} // namespace Rururuvo
