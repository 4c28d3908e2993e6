/*
 * Handles reports from spouts, switches and fans. The callbacks rarely play loops themselves: they
 * set timers and user counts that _updateLoopingSounds turns into sound, and they add splashes,
 * converter particles and wind ribbons directly. Spout and switch state reports are ignored while
 * loads are pending. A finished mystery spout replaces the screens with the mystery level.
 */
#include "World/World.h"

#include "Game/GameSettings.h"
#include "Game/MysterySide.h"
#include "Interactive/Fan.h"
#include "Interactive/Spout.h"
#include "Interactive/YSwitch.h"
#include "Screens/Base/ScreenTypes.h"
#include "Sound/SoundManager.h"
#include "ScreenManagement/Transition.h"
#include "Utilities/Random.h"
#include "ScreenManagement/ScreenManager.h"
#include "World/GameState.h"

#include <algorithm>
#include <cmath>

namespace Rururuvo {

namespace {

using Torvane::Random;
using Torvane::Vector2;

constexpr float kPi = 3.14159265f;
constexpr int kFrameSplash = 30;
constexpr float kSplashQuiet = 0.5f;
constexpr float kVacuumSoundTime = 0.25f;
// The first polygon that is not the vacuum; null without one.
const InteractiveObject::Polygon* firstSolidShape(const InteractiveObject& object)
{
    // At least two points are required because _fanParticleCallback reads the first two as an
    // edge.
    for (size_t i = 0; i < object.mGlobalShapes.size(); ++i)
        if (static_cast<int>(i) != object.mVacuumShapeIndex && object.mGlobalShapes[i].size() >= 2)
            return &object.mGlobalShapes[i];
    return nullptr;
}

} // namespace

// The callback is given a plain this pointer, so the world has to outlive any use of it.
Torvane::SharedPtr<Torvane::Callback> World::handler(void (World::*method)(void*))
{
    return Torvane::SharedPtr<Torvane::Callback>(new Torvane::MemberCallback<World>(this, method));
}

// One splash with a small random push: the previous position lies within 0.1 of the position on
// both axes.
void World::_standardSplash(const Vector2& position)
{
    const Vector2 previous = position + Vector2(Random::range(-0.1f, 0.1f), Random::range(-0.1f, 0.1f));
    const float size = Random::range(0.75f, 1.25f);
    const float lifetime = Random::range(0.75f, 1.25f);
    const float spin = _randomSpin(30, 30);
    _addEffect(position, previous, static_cast<float>(Random::index(360)), Vector2(size, size), lifetime, spin,
               kFrameSplash);
}

void World::_spoutStateChangeCallback(void* parameters)
{
    const auto* report = static_cast<const Spout::SpoutCallbackParameters*>(parameters);
    if (!report || mPendingLoads >= 1)
        return;
    if (report->state == Spout::SPOUT_MYSTERY_DONE) {
        _startMysteryLevel();
    } else if (report->state == Spout::SPOUT_PARTICLE) {
        const int kind = report->fluidType;
        // The fluid's loop timer doubles as its splash timer: the loop runs while particles keep coming.
        if (kind >= 0 && static_cast<size_t>(kind) < mSpoutSoundTimers.size() && !report->mute) {
            float& timer = mSpoutSoundTimers[static_cast<size_t>(kind)];
            // The single splash sound plays only when the timer has run out, so a steady flow is
            // heard as the loop alone. The group is 80 plus the fluid type: type 2 plays group 82.
            if (timer <= 0.0f && !report->recentlyEmitted)
                Torvane::SoundManager::getInstancePtr()->playSoundFromGroup(80 + kind, 1.0f, 1.0f);
            timer = kSplashQuiet;
        }
        // Muting silences the sounds only; the splash and the converter particle still appear.
        _standardSplash(report->position);
        if (report->converter)
            _spawnConverterParticle(report->converter);
        // Renewed by each such particle, so the vacuum loop ends 0.25 after the last one. Steam
        // does not count.
        if (report->hasVacuum && !report->mute && kind != RururuvoConstants::FT_STEAM)
            mSpoutStateSoundTimer = kVacuumSoundTime;
    }
    if (mGameState && report->spout)
        mGameState->_notifySpoutActivity(report->spout);
}

void World::_startMysteryLevel()
{
    Torvane::PropertyList properties;
    // Built before the screens are popped, since the level image is worked out from this world's
    // own path.
    properties.setValueForKey("Level", Torvane::Property(MysterySide::sideImage(mLevelImagePath)));
    properties.setValueForKey("CameraSize", Torvane::Property(Vector2(64.0f, 96.0f)));
    properties.setValueForKey("CameraPos", Torvane::Property(Vector2(0.0f, 0.0f)));
    GameSettings::currentLevelIsBonus = false;
    GameSettings::currentLevelIsSecret = false;
    GameSettings::currentLevelName = MysterySide::levelName();
    // The order matters: the old screens are popped before the new one is pushed, and the commit
    // with its fade covers both.
    Torvane::ScreenManager::popAllScreens();
    Torvane::ScreenManager::pushScreen(ST_WaterTest, properties);
    Torvane::PropertyList fade;
    fade.setValueForKey(Torvane::Transition::tk_pauseLength, Torvane::Property(0.1f));
    GameSettings::setStandardFadeProperties(fade);
    Torvane::ScreenManager::commitScreenChanges(1, 0.5f, fade);
}

void World::_ySwitchStateChangeCallback(void* parameters)
{
    const auto* report = static_cast<const YSwitch::YSwitchCallbackParameters*>(parameters);
    if (!report || mPendingLoads >= 1)
        return;
    // Takes the larger value so that a short shake cannot cut a longer one: 0.5 left and a new 0.2
    // stays at 0.5.
    if (report->state == YSwitch::YSWITCH_PUFF || report->state == YSwitch::YSWITCH_SHAKE)
        mYSwitchSoundTimer = std::max(mYSwitchSoundTimer, report->shake);
    if (report->state == YSwitch::YSWITCH_PUFF)
        _standardSplash(report->position);
    else if (report->state == YSwitch::YSWITCH_PASSED && report->converter)
        _spawnConverterParticle(report->converter);
}

void World::_ySwitchSwitchedCallback(void* parameters)
{
    if (mGameState)
        mGameState->_ySwitchFlipped(parameters);
}

// Counts how many fans use a loop and moves the loop's fade timer; drains share loop 1 and other
// fans share loop 0.
void World::_fanCallback(void* parameters)
{
    const auto* report = static_cast<const Fan::FanCallbackParameters*>(parameters);
    if (!report)
        return;
    const size_t loop = report->isDrain ? 1 : 0;
    if (loop >= mFanSoundStates.size() || loop >= mFanSoundTimers.size())
        return;
    float& ramp = mFanSoundTimers[loop];
    int& users = mFanSoundStates[loop];
    if (report->on) {
        // Only a parked loop is set up anew: silent at first, with the timer placed at 2.0 to be
        // counted down while there are users. A fan that joins a running loop just raises the
        // count.
        if (ramp == -1.0f && loop < mFanSounds.size() && mFanSounds[loop]) {
            mFanSounds[loop]->setVolume(0.0f);
            ramp = 2.0f;
        }
        ++users;
        return;
    }
    // Only the last fan to go off starts the fade: from 2 users to 1 the timer is left alone, from
    // 1 to 0 it is set to 0, from where _updateLoopingSounds counts it up until the loop is
    // parked.
    const int before = users;
    --users;
    if (before != 0 && users <= 0)
        ramp = 0.0f;
}

// Makes a wind ribbon between the fan's body and the far outline of its vacuum shape. Drains pull
// from the outline to the body, other fans blow the opposite way.
void World::_fanParticleCallback(void* parameters)
{
    const auto* report = static_cast<const Fan::FanParticleCallbackParameters*>(parameters);
    if (!report || !report->source)
        return;
    const InteractiveObject& source = *report->source;
    const int vacuum = source.mVacuumShapeIndex;
    if (vacuum < 0 || vacuum >= static_cast<int>(source.mGlobalShapes.size()))
        return;
    const InteractiveObject::Polygon& arc = source.mGlobalShapes[static_cast<size_t>(vacuum)];
    const InteractiveObject::Polygon* body = firstSolidShape(source);
    if (arc.size() < 4 || !body)
        return;
    const float u = Random::range(0.0f, 0.999f);
    const float v = Random::range(0.0f, 1.0f);
    // Picks a segment and skips the first two points. With 8 points, u from 0 to 0.999 gives k
    // from 2 to 6, so k + 1 stays within the polygon; the minimum guards that upper end.
    const size_t k = std::min(static_cast<size_t>(u * static_cast<float>(arc.size() - 3)) + 2, arc.size() - 2);
    const Vector2 p = arc[k] + (arc[k + 1] - arc[k]) * v;
    const Vector2 a = (*body)[0];
    const Vector2 b = (*body)[1];
    Vector2 side = b - a;
    const float length = side.length();
    // The edge turned by 90 degrees and scaled to length 1; an edge without length gives zero
    // instead of a division by zero.
    side = length > 0.0f ? Vector2(-side.y, side.x) / length : Vector2(0.0f, 0.0f);
    // Uses the same u as the outline, so both ends lie at matching places along their shapes.
    const Vector2 s = a + (b - a) * u + side;
    // About one report in ten makes a ribbon.
    if (Random::index(10) != 0)
        return;

    const bool drain = report->isDrain != 0;
    // Maps a force of 10 to 100 onto 0 to 1 and clamps the rest: 55 gives 0.5, and g below is then
    // about 0.085.
    const float force = std::min(std::max((source.mVacuumForce - 10.0f) / 90.0f, 0.0f), 1.0f);
    const float g = 0.05f + 0.07f * force + Random::range(0.0f, 0.001f);
    const Vector2 from = drain ? p : s;
    const Vector2 to = drain ? s : p;
    const float size = Random::range(0.45f, 0.65f);
    // g is the share of the way covered in one step, so 1 / g frames cross it once. With g at 0.1
    // the ribbon lives for 18.5 frames.
    float lifetime = 1.85f * mLastFrameTime / g;
    // Taken from the full lifetime, before the cut for drains. A drain ribbon therefore fades over
    // 0.8 to 0.96 of its shortened life.
    const float fade = Random::range(0.5f, 0.6f) * lifetime;
    Torvane::RibbonParticleSet<10>* ribbons = drain ? mWindRibbonsBack.get() : mWindRibbonsFront.get();
    if (!ribbons)
        return;
    int index = -1;
    ribbons->addParticle(1.0f, from, from - (to - from) * g, 0.0f, Vector2(size, size), Vector2(0.0f, 0.0f),
                         Vector2(0.0f, 0.0f), lifetime, 0.0f, kFrameSplash, index);
    if (index < 0)
        return;
    auto& ribbon = ribbons->mParticles[static_cast<size_t>(index)];
    ribbon.mFadeOutTime = fade;
    if (drain) {
        lifetime *= 0.625f;
        // Both fields have to change together, because the ribbon was added with the longer
        // lifetime.
        ribbon.mLifetime = lifetime;
        ribbon.mInitialLifetime = lifetime;
    } else {
        ribbon.mUserFlag = u < 0.5f ? 2 : 0;
    }
}

} // namespace Rururuvo
