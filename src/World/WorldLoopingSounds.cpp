/*
 * Runs the world's looping sounds from timers, once per call of _updateLoopingSounds. Event
 * callbacks such as those for spouts and balloons raise a timer to ask for sound; here it drops by
 * dt, and the loop is started, resumed or paused to match. The fan loops differ: their timer is a
 * position in a fade, with -1 meaning parked. The plop loop gets its timer from a running average
 * of plops per frame, and a heavy burst silences it for a while.
 */
#include "World/World.h"

#include <algorithm>

namespace Rururuvo {

using Torvane::SharedPtr;
using Torvane::SoundEffectInstance;

namespace {

// Loops are paused, never stopped, so that a resumed loop goes on where it paused.
void pauseIfPlaying(const SharedPtr<SoundEffectInstance>& sound)
{
    if (sound && sound->getState() == SoundEffectInstance::SS_PLAYING)
        sound->pause();
}

void ensurePlayback(const SharedPtr<SoundEffectInstance>& sound)
{
    if (!sound)
        return;
    // A sound that is already playing falls to the default, so this can be called on every frame
    // without restarting it.
    switch (sound->getState()) {
    case SoundEffectInstance::SS_STOPPED:
        sound->play(1.0f);
        break;
    case SoundEffectInstance::SS_PAUSED:
        sound->resume();
        break;
    default:
        break;
    }
}

// Counts the timer down and keeps the sound going while it lasts; returns
// whether the sound runs after this frame.
bool runTimedSound(const SharedPtr<SoundEffectInstance>& sound, float& timer, float dt)
{
    if (timer <= 0.0f) {
        pauseIfPlaying(sound);
        return false;
    }
    // Tested again after the subtraction so that the sound pauses in the frame where the time
    // ends: 0.01 left with a dt of 0.016 gives -0.006 and a pause at once.
    timer -= dt;
    if (timer <= 0.0f) {
        pauseIfPlaying(sound);
        return false;
    }
    ensurePlayback(sound);
    return true;
}

void runTimedVector(const std::vector<SharedPtr<SoundEffectInstance>>& sounds, std::vector<float>& timers, float dt,
                    const std::vector<float>* pitches)
{
    const size_t count = std::min(sounds.size(), timers.size());
    for (size_t i = 0; i < count; ++i) {
        const SharedPtr<SoundEffectInstance>& sound = sounds[i];
        // The test timers[i] > dt leaves the last frame to runTimedSound, which does the pausing.
        // A paused loop also goes there first to be resumed, and takes its pitch on a later call.
        if (pitches && sound && sound->getState() == SoundEffectInstance::SS_PLAYING && timers[i] > dt &&
            i < pitches->size()) {
            // A playing algae loop only follows its pitch.
            timers[i] -= dt;
            sound->setPitch((*pitches)[i]);
            continue;
        }
        runTimedSound(sound, timers[i], dt);
    }
}

} // namespace

void World::_updateLoopingSounds(float dt)
{
    runTimedVector(mAlgaeSounds, mAlgaeSoundTimers, dt, &mAlgaeSoundPitches);
    runTimedVector(mMixSounds, mMixSoundTimers, dt, nullptr);
    runTimedVector(mSpoutSounds, mSpoutSoundTimers, dt, nullptr);

    // runTimedSound returns true for a running timer even when the sound is null, hence the second
    // test.
    if (runTimedSound(mCoalSound, mCoalSoundTimer, dt) && mCoalSound)
        mCoalSound->setVolume(1.0f);
    // Only the balloon loop in use is run here; _waterBalloonCallback pauses the other one when it
    // switches.
    runTimedSound(mBalloonSounds[mBalloonSoundInUse == 1 ? 1 : 0], mBalloonSoundTimer, dt);
    runTimedSound(mSpoutStateSound, mSpoutStateSoundTimer, dt);

    const float length = RururuvoConstants::FAN_ACTIVATE_LENGTH;
    const size_t fans = std::min({mFanSounds.size(), mFanSoundTimers.size(), mFanSoundStates.size()});
    bool firstFanOff = false;
    for (size_t i = 0; i < fans; ++i) {
        float& t = mFanSoundTimers[i];
        const SharedPtr<SoundEffectInstance>& sound = mFanSounds[i];
        if (t == -1.0f) {
            if (i == 0)
                firstFanOff = true;
            pauseIfPlaying(sound);
            continue;
        }
        // With no users the timer climbs to the full length and is then parked at -1; with users
        // it falls towards 0. Timer 0 means full volume and the full length means silence.
        if (mFanSoundStates[i] == 0 && t < length) {
            t += dt;
            if (t >= length)
                t = -1.0f;
        } else if (mFanSoundStates[i] != 0 && t > 0.0f) {
            t -= dt;
        }
        if (!sound)
            continue;
        ensurePlayback(sound);
        // Both fan loops take their volume from the first timer. The second is then overridden:
        // 0.4 while the first is at full volume, rising to 1.0 as the first fades out.
        const float t0 = mFanSoundTimers[0];
        sound->setVolume(std::min(1.0f, std::max(0.0f, 1.0f - t0 / length)));
        if (i == 1)
            sound->setVolume(firstFanOff ? 1.0f : 0.4f + 0.6f * t0 / length);
    }

    runTimedSound(mYSwitchSound, mYSwitchSoundTimer, dt);

    const SharedPtr<SoundEffectInstance>& burst = mPlopSounds[0];
    const SharedPtr<SoundEffectInstance>& loop = mPlopSounds[1];
    if (mPlopHoldTimer > 0.0f)
        mPlopHoldTimer -= dt;
    // Pushed before averaging so that this frame's plops count, then cleared to start the next
    // frame from zero.
    mPlopCounts.push(mPlopsThisFrame);
    mPlopsThisFrame = 0;
    float sum = 0.0f;
    const int stored = mPlopCounts.getCount();
    for (int age = 0; age < stored; ++age)
        sum += static_cast<float>(mPlopCounts.getNewest(age));
    const float average = stored > 0 ? sum / static_cast<float>(stored) : 0.0f;

    if (average >= 5.0f) {
        pauseIfPlaying(loop);
        mPlopLoopTimer = 0.0f;
        if (burst && burst->getState() == SoundEffectInstance::SS_STOPPED)
            burst->play(1.0f);
        mPlopHoldTimer = 1.0f;
    } else if (average > 0.0f) {
        // Renewed while the average is above zero, so the loop outlasts the last counted plop by
        // about 0.4.
        mPlopLoopTimer = std::max(mPlopLoopTimer, 0.4f);
    }
    if (mPlopHoldTimer > 0.0f) {
        // A heavy plop keeps the loop quiet while its hold runs down, at twice the frame time.
        mPlopLoopTimer = 0.0f;
        mPlopHoldTimer -= dt;
        pauseIfPlaying(loop);
        mPlopPitch = 1.0f;
    } else if (mPlopLoopTimer > 0.0f) {
        mPlopLoopTimer -= dt;
        // The step is per call and not scaled by dt: from 1.0 it takes about 4000 calls to reach
        // the cap of 5.0.
        mPlopPitch = std::min(mPlopPitch + 0.001f, 5.0f);
        if (mPlopLoopTimer <= 0.0f)
            pauseIfPlaying(loop);
        else
            ensurePlayback(loop);
        if (loop)
            loop->setPitch(mPlopPitch);
    } else {
        pauseIfPlaying(loop);
        mPlopPitch = 1.0f;
    }

    if (mDigLoopSoundTimer <= 0.0f) {
        pauseIfPlaying(mDigLoopSound);
    } else {
        mDigLoopSoundTimer -= dt;
        // The last quarter of a unit is a fade: 0.25 left gives volume 1.0, 0.125 gives 0.5.
        if (mDigLoopSound)
            mDigLoopSound->setVolume(mDigLoopSoundTimer * 4.0f);
    }
}

} // namespace Rururuvo
