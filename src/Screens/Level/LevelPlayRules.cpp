/*
 * Gathers the small calculations of level play: fixed time steps, countdown and clock values, star
 * counts, and the sounds, delays and cinematics around a win or loss. Only takeFixedSteps changes
 * anything for its caller, through the accumulator reference.
 */
#include "Screens/Level/LevelPlayRules.h"

#include "Game/RururuvoConstants.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Rururuvo {
namespace LevelPlayRules {

// Whole periods are taken out and the remainder stays in accumulator for the next call: two and a
// half periods return 2 and leave half a period.
int takeFixedSteps(float& accumulator, float dt)
{
    accumulator += dt * RururuvoConstants::PhysicsUpdateScaleFactor;
    int steps = 0;
    while (accumulator >= RururuvoConstants::PhysicsUpdateRate) {
        accumulator -= RururuvoConstants::PhysicsUpdateRate;
        ++steps;
    }
    return steps;
}

float worldStepLength(float gameSpeed) { return gameSpeed * (1.0f / 60.0f); }

// A negative challengeId rules out the challenge case, which leaves promoTilt as the only way to 4
// seconds.
float titleCardDuration(bool promoTilt, int challengeId, int pendingPlays)
{
    return promoTilt || (challengeId >= 0 && pendingPlays == 1) ? 4.0f : 2.0f;
}

// 125 gives 2:05 and negative values give 0:00. Minutes stop at 1000 while the seconds go on, so
// 65000 gives 1000:20.
std::string bonusClockText(int remaining)
{
    int minutes = remaining / 60;
    if (remaining <= 59)
        minutes = 0;
    else if (remaining >= 60000)
        minutes = 1000;
    const int seconds = std::clamp(remaining - 60 * (remaining / 60), 0, 59);
    char text[24];
    std::snprintf(text, sizeof text, "%d:%02d", minutes, seconds);
    return text;
}

// Drops by one every half second: 3 from 0, 2 from 0.5, 1 from 1.0 and 0 from 1.5.
int countdownNumber(float elapsed) { return 3 - static_cast<int>(std::floor(2.0f * elapsed)); }

// Opaque up to 1.85, then fades to 0 at 2.0; the cap on the fraction holds it at 0 from there on.
int countdownAlpha(float elapsed)
{
    if (elapsed < 1.85f)
        return 255;
    return static_cast<int>(255.0f - 255.0f * std::min((elapsed - 1.85f) / 0.15f, 1.0f));
}

// Counts above 3 give -1, except 10, which shares the group of 3.
int winJingleGroup(int ducksCollected)
{
    if (ducksCollected <= 1)
        return 130;
    if (ducksCollected == 2)
        return 131;
    if (ducksCollected == 3 || ducksCollected == 10)
        return 132;
    return -1;
}

float winReportDelay(int storyline, bool levelIsBonus)
{
    return storyline == RururuvoConstants::ST_TOLVEK && !levelIsBonus ? 4.25f : 3.25f;
}

float bonusLossEndTimerStart(int storyline, bool levelIsBonus)
{
    return storyline == RururuvoConstants::ST_TOLVEK && !levelIsBonus ? 2.55f : 1.95f;
}

int levelStars(int ducksCollected) { return std::clamp(ducksCollected, 0, 3); }

// Kind 2 accepts nothing but a count of 10, so 9 gives 0; with other kinds a single duck is
// enough.
int mysteryStar(int ducksCollected, int platinumDuckKind)
{
    if (platinumDuckKind == 2 && ducksCollected != 10)
        ducksCollected = 0;
    return ducksCollected > 0 ? 1 : 0;
}

// The result points to a static object that the caller must not delete. Reasons without an entry,
// such as 5, give null, so it has to be checked.
const LossReaction* lossReaction(int reason)
{
    static const LossReaction kNoFluid{"Loss-NoWater", "LoseNoMoreFluid"};
    static const LossReaction kChallenge{"Loss-Challenge", "LoseNoMoreFluid"};
    static const LossReaction kSteam{"Loss-Steam", "LoseSludge"};
    static const LossReaction kWater{"Loss-Water", "LoseWater"};
    static const LossReaction kContaminated{"Loss-Contaminated", "LoseContaminatedWater"};
    static const LossReaction kSludge{"Loss-Sludge", "LoseSludge"};
    switch (reason) {
    case 1:
        return &kNoFluid;
    case 2:
        return &kChallenge;
    case 3:
        return &kSteam;
    case 4:
        return &kWater;
    case 6:
        return &kContaminated;
    case 7:
        return &kSludge;
    default:
        return nullptr;
    }
}

float replayFadeLength(bool slow) { return slow ? 0.25f : 0.01f; }

float nextLevelFadeLength(bool slow) { return slow ? 0.5f : 0.001f; }

static int cinematicOffset(int storyline)
{
    if (storyline == RururuvoConstants::ST_TOLVEK)
        return RururuvoConstants::TOLVEK_CINEMATIC_INDEX_OFFSET;
    if (storyline == RururuvoConstants::ST_MYSTERY)
        return RururuvoConstants::MYSTERY_CINEMATIC_INDEX_OFFSET;
    return 0;
}

int packEndShowNumber(int packIndex, int storyline) { return packIndex + 1 + cinematicOffset(storyline); }

std::string packEndShowPath(int packIndex, int storyline)
{
    char path[128];
    std::snprintf(path, sizeof path, "/PuppetShows/intro_pack_%d_end.ps", packEndShowNumber(packIndex, storyline));
    return path;
}

// Equals packEndShowNumber plus 2000: pack 0 with no storyline offset has show 1 and soundtrack
// 2001.
int packEndSoundtrack(int packIndex, int storyline) { return packIndex + 2001 + cinematicOffset(storyline); }

} // namespace LevelPlayRules
} // namespace Rururuvo
