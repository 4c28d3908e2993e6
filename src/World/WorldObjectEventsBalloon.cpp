/*
 * Turns balloon events into sound, particles and game notices. A pop picks its sounds by how much
 * the balloon held and how much of that was steam, throws out ten particles, pops the balloon into
 * the fluids and then tells the game state. Filling at a spout only selects a loop and renews its
 * timer, which _updateLoopingSounds plays from and runs down. Detaching plays one sound.
 */
#include "World/World.h"

#include "Interactive/Spout.h"
#include "Interactive/WaterBalloon.h"
#include "Sound/SoundManager.h"
#include "Utilities/Random.h"
#include "World/GameState.h"

namespace Rururuvo {

namespace {

using Torvane::Random;
using Torvane::Vector2;

constexpr int kFrameDrop = 30;
constexpr int kFrameBlob = 54;
constexpr int kPopSoundGroup = 203;
constexpr int kPopFluidSoundGroup = 204;
constexpr int kPopSteamSoundGroup = 205;
constexpr int kMudSplashGroup = 82;
constexpr int kDetachSoundGroup = 200;
constexpr float kFillingSoundTime = 0.75f;

// Pop sounds come in three sizes by how much the balloon held.
int sizeIndex(int count) { return count < 11 ? 0 : (count <= 25 ? 1 : 2); }

} // namespace

// Builds the cue list without playing it. For 30 particles with 5 of steam it gives the pop at
// size 2, steam at size 0 and fluid at size 1, since 25 remain. lastSize ends as the size of the
// last sized cue, here 1.
std::vector<World::SoundCue> World::_balloonPopSounds(int count, int steam, bool mud, int& lastSize)
{
    std::vector<SoundCue> cues;
    lastSize = sizeIndex(count);
    cues.push_back({kPopSoundGroup, lastSize, mud ? 0.25f : 1.0f});
    if (steam > 0) {
        lastSize = sizeIndex(steam);
        cues.push_back({kPopSteamSoundGroup, lastSize, 1.0f});
    }
    // An empty balloon or one holding nothing but steam gets no fluid cue. The mud splash has
    // index -1, which makes the caller pick from the whole group, and it leaves lastSize alone.
    if (count != 0 && count != steam) {
        lastSize = sizeIndex(count - steam);
        cues.push_back({kPopFluidSoundGroup, lastSize, mud ? 0.5f : 1.0f});
        if (mud)
            cues.push_back({kMudSplashGroup, -1, 1.0f});
    }
    return cues;
}

void World::_waterBalloonCallback(void* parameters)
{
    auto* report = static_cast<WaterBalloon::WaterBalloonCallbackParameters*>(parameters);
    if (!report || !report->balloon)
        return;
    WaterBalloon* balloon = report->balloon;
    Torvane::SoundManager* sounds = Torvane::SoundManager::getInstancePtr();

    if (WaterBalloon::isPopReason(report->reason)) {
        const int n = static_cast<int>(report->particles.size());
        const bool mud = balloon->containsFluidType(RururuvoConstants::FT_MUD);
        const int steam = balloon->numParticlesOfFluidType(RururuvoConstants::FT_STEAM);
        int index = 0;
        for (const SoundCue& cue : _balloonPopSounds(n, steam, mud, index)) {
            if (cue.index < 0)
                sounds->playSoundFromGroup(cue.group, cue.volume, 1.0f);
            else
                sounds->playSoundSpecific(cue.group, cue.index, cue.volume, 1.0f);
        }
        // index was filled in by _balloonPopSounds before the loop began, so the spread follows
        // the last sized cue and not the total count.
        const float spread = index == 2 ? 2.0f : 1.0f;
        const Vector2 p = balloon->getWorldPosition();
        for (int i = 0; i < 10 && mEffectParticles; ++i) {
            const Vector2 previous = p + Vector2(Random::range(-0.2f, 0.2f), Random::range(-0.2f, 0.2f)) * spread;
            const float angle = static_cast<float>(Random::index(360));
            const float spin = _randomSpin(30, 30);
            const float lifetime = Random::range(0.75f, 1.0f);
            const bool drop = Random::index(5) == 0;
            const float size = drop ? Random::range(0.5f, 0.75f) : Random::range(2.0f, 3.0f);
            const int frame = drop ? kFrameDrop : kFrameBlob + Random::index(2);
            const int slot = _addEffect(p, previous, angle, Vector2(size, size), lifetime, spin, frame);
            // A negative slot means that no particle was added, so it must be tested before it is
            // used as an index.
            if (slot >= 0)
                mEffectParticles->mParticles[static_cast<size_t>(slot)].mEndSize = Vector2(size / 2.0f, size / 2.0f);
        }
        // Contents and position are read above, before the balloon is popped; the game state hears
        // of it afterwards.
        balloon->pop(mFluids.get());
        if (mGameState)
            mGameState->_notifyBalloonCallback(parameters);
        return;
    }

    if (report->reason == WaterBalloon::WBCR_FILLED_AT_SPOUT) {
        // Loop 1 is for steam and loop 0 for other fluids.
        const int wanted = report->fluidType == RururuvoConstants::FT_STEAM ? 1 : 0;
        if (wanted != mBalloonSoundInUse) {
            // The old loop has to be paused here, because _updateLoopingSounds runs only the one
            // in use and would leave this one playing.
            const Torvane::SharedPtr<Torvane::SoundEffectInstance>& old = mBalloonSounds[mBalloonSoundInUse];
            if (old && old->getState() == Torvane::SoundEffectInstance::SS_PLAYING)
                old->pause();
            mBalloonSoundInUse = wanted;
        }
        // Renewed by each fill report, so the loop goes on until 0.75 has passed without one.
        mBalloonSoundTimer = kFillingSoundTime;
        if (const Torvane::SharedPtr<Torvane::SoundEffectInstance>& filling = mBalloonSounds[mBalloonSoundInUse])
            filling->setPitch(1.0f + balloon->getCapacityInterpVal());
        // About half of the reports make a splash, and only while a spout is attached.
        if (Random::index(2) == 0 && balloon->mAttachedSpout)
            _standardSplash(balloon->mAttachedSpout->getWorldPosition());
        return;
    }

    if (report->reason == WaterBalloon::WBCR_DETACHED)
        sounds->playSoundFromGroup(kDetachSoundGroup, 1.0f, 1.0f);
}

} // namespace Rururuvo
