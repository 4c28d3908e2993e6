/*
 * Reacts to what star seeds, the ducks, report about themselves: particles, terrain cuts,
 * explosions, sounds and the kill counter. _starSeedStateChangeCallback first does the work of the
 * reported state, and states without a case of their own go to _teleportDuckCut. If the report
 * asks to be announced, it then adds a ring of splashes and a sound, counts a kill, and drops a
 * filled or killed duck from the world's lists. Kills are counted in the player database, which
 * also decides when the achievement is due.
 */
#include "World/World.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "PlayerData/PlayerDatabaseWrites.h"
#include "PlayerData/ProgressValue.h"
#include "Interactive/StarSeed.h"
#include "Sound/SoundManager.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/Random.h"
#include "World/GameState.h"

#include <algorithm>
#include <cmath>

namespace Rururuvo {

namespace {

using Torvane::Random;
using Torvane::Vector2;

constexpr float kPi = 3.14159265f;
constexpr int kFrameSplash = 30;
constexpr int kFrameSmoke = 28;
constexpr int kFrameSpray = 29;
constexpr int kFrameStarGreen = 57;
constexpr int kFrameStarYellow = 58;
constexpr int kKillsForAchievement = 50;
const char* const kKilledCounter = "RubberDuckiesKilled";
const char* const kKillAchievement = "ACH_UGLYDUCKLING";

// A unit vector at a random whole degree.
Vector2 randomDirection()
{
    const float heading = static_cast<float>(Random::index(360)) * kPi / 180.0f;
    return Vector2(std::cos(heading), std::sin(heading));
}

// Grows from nothing by `grow` and shrinks to nothing from `shrink`, eased,
// without the fade.
void growAndShrink(Torvane::Particle& p, float grow, float shrink)
{
    p.mStartSize = Vector2(0.0f, 0.0f);
    p.mEndSize = Vector2(0.0f, 0.0f);
    p.mFadeOutTime = 0.0f;
    p.mApexStart = grow;
    p.mApexEnd = shrink;
    p.mSizeSlerpStart = true;
    p.mSizeSlerpEnd = true;
}

// Drops every entry equal to the duck; a list without it stays as it was.
template <typename Container>
void forget(Container& list, const StarSeed* duck)
{
    list.erase(std::remove(list.begin(), list.end(), duck), list.end());
}

} // namespace

// Takes the movement as a step and hands _addEffect the point one step back as the previous
// position. The result points into the particle array, or is null when no slot was given, so
// callers test it and use it at once.
Torvane::Particle* World::_duckEffect(const Vector2& position, const Vector2& step, float angle, float size,
                                      float lifetime, float spin, int frame)
{
    const int slot = _addEffect(position, position - step, angle, Vector2(size, size), lifetime, spin, frame);
    return slot >= 0 ? &mEffectParticles->mParticles[static_cast<size_t>(slot)] : nullptr;
}

void World::_starSeedStateChangeCallback(void* parameters)
{
    auto* record = static_cast<StarSeed::StarSeedCallbackParameters*>(parameters);
    if (!record || !record->star)
        return;
    const StarSeed::StarSeedCallbackParameters& r = *record;
    StarSeed* star = r.star;
    // The number of splashes in the ring: 3 unless the state changes it, 10 for a filled duck and
    // 0 for a killed one.
    int ring = 3;
    switch (r.state) {
    case StarSeed::STAR_TELEPORT_BURST:
        for (int i = 0; i < 40; ++i) {
            // The headings span 90 degrees centred on the side opposite r.angle. Particles start 3
            // units out along the heading, and the negative step brings them back towards the
            // duck.
            const float heading = (135.0f + Random::range(0.0f, 90.0f)) * kPi / 180.0f + r.angle;
            const Vector2 d(std::cos(heading), std::sin(heading));
            Vector2 step = d * -Random::range(0.02f, 0.4f);
            // Half of the particles move twice as fast, and those are the yellow ones.
            const bool boosted = Random::index(2) == 1;
            if (boosted)
                step = step * 2.0f;
            const float size = Random::range(1.0f, 4.0f);
            const float angle = static_cast<float>(Random::index(360));
            if (Torvane::Particle* p = _duckEffect(r.position + d * 3.0f, step, angle, size, 0.6f,
                                                   Random::range(0.0f, 5.0f),
                                                   boosted ? kFrameStarYellow : kFrameStarGreen))
                growAndShrink(*p, 0.075f, 0.075f);
        }
        break;
    case StarSeed::STAR_TRAIL:
    case StarSeed::STAR_WARNING: {
        const bool trail = r.state == StarSeed::STAR_TRAIL;
        const Vector2 at = r.position + randomDirection() * Random::range(0.0f, 2.5f);
        // A trail star moves away from the target, by a fixed share of the distance between duck
        // and target; a warning star stays where it is.
        const Vector2 step = trail ? (r.position - r.target) * RururuvoConstants::MYSTERY_SINGLESTAR_SPEEDRATIO
                                   : Vector2(0.0f, 0.0f);
        const float angle = static_cast<float>(Random::index(360));
        const int frame = trail ? kFrameStarGreen : kFrameStarGreen + Random::index(2);
        const float apex = trail ? RururuvoConstants::MYSTERY_SINGLESTAR_APEX
                                 : RururuvoConstants::MYSTERY_WARNINGSTAR_APEX;
        if (Torvane::Particle* p = _duckEffect(at, step, angle, trail ? 1.2f : 2.0f, trail ? 2.5f : 0.5f, 0.0f, frame))
            growAndShrink(*p, apex, apex);
        break;
    }
    case StarSeed::STAR_RING_POINT:
        if (Torvane::Particle* p = _duckEffect(r.position, Vector2(0.0f, 0.0f), static_cast<float>(Random::index(360)),
                                               1.2f, 0.3f, 0.0f, kFrameStarYellow))
            growAndShrink(*p, 0.03f, 0.03f);
        break;
    case StarSeed::STAR_INTRO_BURST:
        for (int i = 0; i < 400; ++i) {
            const Vector2 step = randomDirection() * Random::range(0.05f, 0.75f);
            const float size = Random::range(1.0f, 4.0f);
            const float angle = static_cast<float>(Random::index(360));
            const float lifetime = Random::range(0.5f, 5.0f);
            const float spin = Random::range(-2.0f * kPi, 2.0f * kPi);
            const int frame = kFrameStarGreen + Random::index(2);
            // Grow and shrink share one random apex, drawn anew for each particle so that the
            // burst does not pulse in step.
            const float apex = Random::range(0.05f, 0.5f);
            if (Torvane::Particle* p = _duckEffect(r.position, step, angle, size, lifetime, spin, frame))
                growAndShrink(*p, apex, apex);
        }
        break;
    case StarSeed::STAR_POOF:
        makeMysteryPoof(r.position, r.poofRadius);
        break;
    case StarSeed::STAR_FILLED:
        ring = 10;
        break;
    case StarSeed::STAR_KILLED: {
        ring = 0;
        const float size = Random::range(3.0f, 4.0f);
        const float rise = Random::range(0.05f, 0.075f);
        if (Torvane::Particle* p = _duckEffect(r.position, Vector2(0.0f, rise), 180.0f, size,
                                               Random::range(1.15f, 1.25f), 0.0f, kFrameSmoke)) {
            // The smoke swells from a size of 3 to 4 up to 7.5 to 10, so the end size is set after
            // the particle is made.
            const float end = Random::range(7.5f, 10.0f);
            p->mEndSize = Vector2(end, end);
            p->mFadeOutTime = 0.25f;
        }
        for (int i = 0; i < 5; ++i) {
            // The drift is added to the previous position, so the spray moves the opposite way: a
            // drift of -0.2 in y means a step of 0.2.
            const Vector2 drift(Random::range(-0.15f, 0.15f), Random::range(-0.25f, 0.125f));
            const float size = Random::range(1.0f, 2.0f);
            _addEffect(r.position, r.position + drift, 180.0f, Vector2(size, size), Random::range(0.5f, 0.6f), 0.0f,
                       kFrameSpray);
        }
        break;
    }
    // The plain value 12 takes the same path as the mega blast.
    case 12:
    case StarSeed::STAR_MEGA_BLAST: {
        _invokeExplosionListener();
        // A copy, so that the added materials do not stay in mDiggableMaterials.
        std::vector<int> materials = mDiggableMaterials;
        materials.insert(materials.end(), {2, 3, 4, 5, 6});
        // Start and end are the same point, which makes the capsule a circle.
        _clearMaterialInCapsule(r.position, r.position, r.radius, materials, true, false, true);
        _doKillRadius(r.position, r.radius, 2.0f * r.radius, star);
        if (mGameState)
            mGameState->_notifyExplosion(r.position, nullptr);
        _applyBombForce(r.position, r.radius, r.power);
        break;
    }
    default:
        _teleportDuckCut(r);
        break;
    }

    // Without the announce flag the effects and cuts above still happen, but there is no ring,
    // sound or kill count, and the duck stays in the lists.
    if (!r.announce)
        return;
    if (ring > 0) {
        const float speed = r.state == StarSeed::STAR_FILLED ? 0.8f : 0.5f;
        for (int i = 0; i < ring; ++i) {
            // Spreads the splashes evenly: 10 of them lie 36 degrees apart, 3 lie 120 degrees
            // apart.
            const float heading = static_cast<float>(i) / static_cast<float>(ring) * 2.0f * kPi;
            const Vector2 step = Vector2(std::cos(heading), std::sin(heading)) * speed;
            _addEffect(r.position, r.position - step, 180.0f, Vector2(2.5f, 2.5f), 0.6f, 0.0f, kFrameSplash);
        }
    }
    _playDuckSound(r);
    if (r.state == StarSeed::STAR_KILLED)
        _countDuckKill();
    // Removal comes last, after _playDuckSound has read the duck's type through the report.
    if (r.state == StarSeed::STAR_FILLED || r.state == StarSeed::STAR_KILLED) {
        forget(mStarSeeds, star);
        forget(mSpecialDucks, star);
    }
}

// Clears terrain for a teleporting duck. Other duck types, a radius of zero or less, or an empty
// waypoint list do nothing, which also keeps the modulo below from dividing by zero.
void World::_teleportDuckCut(const StarSeed::StarSeedCallbackParameters& r)
{
    StarSeed* star = r.star;
    if (star->mStarType != StarSeed::STARTYPE_TELEPORT || r.radius <= 0.0f || star->mWaypoints.empty())
        return;
    std::vector<int> materials = mDiggableMaterials;
    if (r.cutsRock)
        materials.insert(materials.end(), {2, 3, 4});
    // The tunnel state cuts the whole way from position to target and applies the kill radius at
    // the start; the other states only open a circle at the next waypoint.
    if (r.state == StarSeed::STAR_TELEPORT_TUNNEL) {
        _clearMaterialInCapsule(r.position, r.target, r.radius, materials, true, true);
        _doKillRadius(r.position, r.radius, r.radius, star);
        return;
    }
    const size_t n = star->mWaypoints.size();
    // Wraps round at the end: with 4 waypoints, index 3 leads to 0. A negative index counts as 0,
    // so the next one is 1.
    const size_t next = (static_cast<size_t>(std::max(star->mWaypointIndex, 0)) + 1) % n;
    const Vector2 at = star->mWaypoints[next].mPosition;
    _clearMaterialInCapsule(at, at, r.radius, materials, true, false);
}

// Chooses by state first and by duck type second. Mega ducks sound lower at 0.625 and killed
// babies higher at 1.6; in states other than filled and killed, a baby makes no sound.
void World::_playDuckSound(const StarSeed::StarSeedCallbackParameters& r)
{
    Torvane::SoundManager* sounds = Torvane::SoundManager::getInstancePtr();
    const int type = r.star->mStarType;
    const bool mega = type == StarSeed::STARTYPE_MEGA;
    const bool baby = type == StarSeed::STARTYPE_BABY;
    if (r.state == StarSeed::STAR_FILLED) {
        if (baby)
            sounds->playSoundFromGroup(14, 1.0f, Random::range(0.75f, 1.25f));
        else
            sounds->playSoundFromGroup(10, 1.0f, mega ? 0.625f : 1.0f);
    } else if (r.state == StarSeed::STAR_KILLED) {
        if (mega)
            sounds->playSoundSpecific(11, Random::index(2) == 0 ? 0 : 3, 1.0f, 0.625f);
        else
            sounds->playSoundFromGroup(11, 1.0f, baby ? 1.6f : 1.0f);
    } else if (mega) {
        sounds->playSoundFromGroup(288, 1.0f, r.pitch);
    } else if (!baby) {
        sounds->playSoundFromGroup(12, 1.0f, 1.0f);
    }
}

// Writes the counter first and then reads it back, so the test sees the stored total. The same row
// serves as the value for the write and for the query's placeholder.
void World::_countDuckKill()
{
    const std::string table = RururuvoConstants::PlayerDataFieldNames[0];
    const std::string value = RururuvoConstants::PlayerDataFieldNames[3];
    const std::string byName = std::string(RururuvoConstants::PlayerDataFieldNames[2]) + "=?";
    const Torvane::DatabaseValues row{Torvane::DatabaseValue(kKilledCounter)};
    // When the write fails, the count has not moved, and reading it could report the achievement
    // again.
    if (!PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_EVENT_COUNTER, row))
        return;
    Torvane::DatabaseIterator read(value, table, byName, "", row);
    // Compares for equality, so the report is made when the total reaches 50 and not at 51 or
    // later.
    if (read.next() && ProgressValue::read(ProgressValue::PV_COUNT, read, 0) == kKillsForAchievement)
        Torvane::AchievementManager::getInstancePtr()->reportAchievement(kKillAchievement, 100.0f, true);
}

void World::_invokeExplosionListener()
{
    if (!mBombCallback)
        return;
    // The local copy keeps the callback alive through the call, even if the listener replaces or
    // clears mBombCallback.
    Torvane::SharedPtr<Torvane::Callback> listener = mBombCallback;
    // The listener gets the address of a local, which is valid only until invoke returns.
    bool exploded = true;
    listener->invoke(&exploded);
}

} // namespace Rururuvo
