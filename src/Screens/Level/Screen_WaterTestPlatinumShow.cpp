/*
 * Plays the intro of a level's special ducks as a timed script of steps 0 to 6, and draws the duck
 * and the stars that go with it. _startPlatinumShow decides whether the script runs and takes its
 * first step; after that _updatePlatinumDuckPS adds up time and _goNextPlatinumDuckPS moves on
 * when a step's duration is used up. _runPlatinumShowStep sets that duration along with speeds,
 * camera and sounds. mPlatinumShowStep holds the step to run next, so it reads 5 while script step
 * 4 is running; 0 means not started and 7 finished.
 */
#include "Screens/Level/Screen_WaterTest.h"

#include "Game/GameSettings.h"
#include "Game/RururuvoConstants.h"
#include "Graphics/Camera.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/SpriteBatch.h"
#include "Interactive/StarSeed.h"
#include "Sound/SoundManager.h"
#include "World/World.h"

#include <algorithm>
#include <cmath>

namespace Rururuvo {

namespace {

using Torvane::Vector2;
namespace C = RururuvoConstants;

constexpr float kPi = 3.14159265f;
constexpr int kShowFinished = 7;
constexpr int kVoiceMega = 280;
constexpr int kVoiceTeleport = 282;
constexpr int kVoiceBaby = 283;
constexpr int kPoofSound = 286;

bool showRuns(int step) { return step != 0 && step != kShowFinished; }

} // namespace

void Screen_WaterTest::_startPlatinumShow()
{
    // A show starts from step 0 alone, so a running or finished one (1 to 7) can't start again
    // until the step is put back to 0.
    if (!mWorld || mWorld->mSpecialDucks.empty() || mPlatinumShowStep != 0)
        return;
    StarSeed* first = mWorld->mSpecialDucks.front();
    const int type = first->mStarType;
    // The mega and teleport shows play once per screen and only with a heavy
    // intro; a repeated baby show is the light one.
    const bool run = type == StarSeed::STARTYPE_BABY ||
                     (type == StarSeed::STARTYPE_MEGA && !mMegaShowStarted && mHeavyIntro) ||
                     (type == StarSeed::STARTYPE_TELEPORT && !mTeleportShowDone && mHeavyIntro);
    if (!run) {
        // Without the script the ducks get their light intro at once, and the step jumps to 7 so
        // that the driver leaves the show alone.
        for (StarSeed* seed : mWorld->mSpecialDucks)
            seed->triggerPlatinumLightIntro(1.0f);
        mPlatinumShowStep = kShowFinished;
        return;
    }
    mPlatinumFocusPos = type == StarSeed::STARTYPE_BABY ? mWorld->mBabyDuckTarget : first->getWorldPosition();
    mPlatinumShowElapsed = 0.0f;
    mPlatinumShowStepDuration = 0.0f;
    _goNextPlatinumDuckPS();
}

void Screen_WaterTest::_goNextPlatinumDuckPS()
{
    if (!mWorld || mWorld->mSpecialDucks.empty() || mPlatinumShowStep > 6)
        return;
    const int step = mPlatinumShowStep;
    mPlatinumShowStep = step + 1;
    // Time beyond the old step carries over: with 0.55 elapsed of a 0.5 step, the next one starts
    // at 0.05. A step that then sets no duration is over at the next check.
    mPlatinumShowElapsed -= mPlatinumShowStepDuration;
    mPlatinumShowStepDuration = 0.0f;
    _runPlatinumShowStep(step);
}

// Sends the ducks that are still hidden into the intro state of their own type, with the timer at
// zero. Ducks already out of hiding, or of another type, keep both state and timer.
void Screen_WaterTest::_transformWaitingSeeds()
{
    for (StarSeed* seed : mWorld->mSpecialDucks) {
        if (seed->mState != StarSeed::SEED_HIDDEN)
            continue;
        switch (seed->mStarType) {
        case StarSeed::STARTYPE_MEGA:
            seed->mState = StarSeed::SEED_MEGA_INTRO;
            break;
        case StarSeed::STARTYPE_BABY:
            seed->mState = StarSeed::SEED_BABY_INTRO;
            break;
        case StarSeed::STARTYPE_TELEPORT:
            seed->mState = StarSeed::SEED_TELEPORT_INTRO;
            break;
        default:
            continue;
        }
        seed->mTimer = 0.0f;
    }
}

// Keeps screen, world and ducks at one speed. The last step of each script calls it with 1.0 to
// undo mHeavyIntroGameSpeed.
void Screen_WaterTest::_setPlatinumShowSpeed(float speed)
{
    mGameSpeed = speed;
    mWorld->mTimeScale = speed;
    for (StarSeed* seed : mWorld->mSpecialDucks)
        seed->mTimeScale = speed;
}

// mPlatinumShowKind picks the script, whereas _startPlatinumShow goes by the first duck's type.
// The duck list must not be empty, which _goNextPlatinumDuckPS checks before it calls.
void Screen_WaterTest::_runPlatinumShowStep(int step)
{
    const Vector2 seed0 = mWorld->mSpecialDucks.front()->getWorldPosition();
    const float n = static_cast<float>(mWorld->mSpecialDucks.size());
    float& duration = mPlatinumShowStepDuration;

    if (mPlatinumShowKind == StarSeed::STARTYPE_MEGA) {
        switch (step) {
        case 0:
            duration = C::MEGADUCK_ZOOMIN_TIME;
            mMegaShowStarted = true;
            mShowBlocksInput = true;
            _focusOnPosition(seed0, C::MEGADUCK_ZOOM_FACTOR, duration * 0.8f, 0.0f, true, false);
            mGameSpeed = mHeavyIntroGameSpeed;
            mWorld->mTimeScale = mHeavyIntroGameSpeed;
            break;
        case 1:
            // The transform time is split in two so that the poof in the next step falls at its
            // midpoint.
            duration = C::MEGADUCK_TRANSFORM_TIME * 0.5f;
            break;
        case 2:
            duration = C::MEGADUCK_TRANSFORM_TIME * 0.5f;
            mWorld->makeMysteryPoof(mPlatinumFocusPos, 0.5f);
            Torvane::SoundManager::getInstancePtr()->playSoundFromGroup(kPoofSound, 1.0f, 1.0f);
            break;
        case 3:
            duration = C::MEGADUCK_SHAKE_TIME;
            _grabAndPlayVerarovArozSound(kVoiceMega, 0);
            mCamera->shake(0.5f, 12.0f, 2.0f);
            break;
        case 4:
            duration = C::MEGADUCK_INTRO_TIME;
            _grabAndPlayVerarovArozSound(kVoiceMega, 1);
            // _updatePlatinumDuckPS counts this down and then plays a teleport sound. It counts
            // only while the show runs, so the time left from here must exceed 1.25 for the sound
            // to be played.
            mDelayedSoundTimer = 1.25f;
            for (StarSeed* seed : mWorld->mSpecialDucks)
                seed->mTimeScale = mGameSpeed;
            _transformWaitingSeeds();
            break;
        case 5:
            duration = C::MEGADUCK_ZOOMOUT_TIME;
            _focusOnPosition(seed0, C::MEGADUCK_ZOOM_FACTOR, duration * 0.8f, duration * 0.1f, false, false);
            break;
        case 6:
            mShowBlocksInput = false;
            _setPlatinumShowSpeed(1.0f);
            break;
        default:
            break;
        }
        return;
    }

    if (mPlatinumShowKind == StarSeed::STARTYPE_BABY) {
        switch (step) {
        case 0:
            mBlockTouchesWhileCameraMoves = false;
            // A repeated show, or a first one without the heavy intro, is light: it leaves the
            // duration at zero and doesn't move the camera.
            if (mBabyShowStarted) {
                mBabyShowHeavy = false;
            } else {
                mBabyShowHeavy = mHeavyIntro;
                mBabyShowStarted = true;
                if (mBabyShowHeavy) {
                    duration = C::BABYDUCK_ZOOMIN_TIME;
                    _focusOnPosition(mPlatinumFocusPos, C::BABYDUCK_ZOOM_FACTOR, duration * 0.8f, 0.0f, true, false);
                }
            }
            _setPlatinumShowSpeed(mHeavyIntroGameSpeed);
            break;
        case 1:
            if (!mBabyShowHeavy) {
                // The call nests: in a light show steps 1, 2 and 3 hand on at once, so a single
                // call ends in step 4. Don't touch the step or duration after it, as they belong
                // to step 4 by then.
                _goNextPlatinumDuckPS();
                break;
            }
            duration = C::BABYDUCK_TRANSFORM_TIME * 0.5f;
            break;
        case 2:
            if (!mBabyShowHeavy) {
                _goNextPlatinumDuckPS();
                break;
            }
            duration = C::BABYDUCK_TRANSFORM_TIME * 0.5f;
            mWorld->makeMysteryPoof(mPlatinumFocusPos, 0.5f);
            mWorld->makeMysteryBabySplash(mPlatinumFocusPos);
            _grabAndPlayVerarovArozSound(kVoiceBaby, -1);
            break;
        case 3:
            _goNextPlatinumDuckPS();
            break;
        // Duck i is due after i + 1 intervals. With 3 ducks the step lasts 4 intervals: they light
        // at 1, 2 and 3, and the fourth leaves time after the last one.
        case 4:
            // The driver lights the ducks one by one during this step.
            duration = (n + 1.0f) * (mBabyShowHeavy ? C::BABYDUCK_HEAVYINTRO_TIME : C::BABYDUCK_INTRO_TIME);
            if (mBabyShowHeavy)
                _focusOnPosition(mPlatinumFocusPos, C::BABYDUCK_ZOOM_FACTOR, duration * 0.8f, duration * 0.1f, false,
                                 false);
            break;
        case 5:
            duration = C::BABYDUCK_ZOOMOUT_TIME;
            // Catches ducks that a long frame passed over in step 4, since the driver lights at
            // most one duck per update.
            _transformWaitingSeeds();
            break;
        case 6:
            _setPlatinumShowSpeed(1.0f);
            mBlockTouchesWhileCameraMoves = true;
            break;
        default:
            break;
        }
        return;
    }

    if (mPlatinumShowKind == StarSeed::STARTYPE_TELEPORT) {
        switch (step) {
        case 0:
            duration = C::TELEPORTDUCK_ZOOMIN_TIME;
            mGameSpeed = mHeavyIntroGameSpeed;
            mWorld->mTimeScale = mHeavyIntroGameSpeed;
            mShowBlocksInput = true;
            _focusOnPosition(seed0, C::TELEPORTDUCK_ZOOM_FACTOR, duration * 0.8f, 0.0f, true, false);
            for (StarSeed* seed : mWorld->mSpecialDucks)
                seed->mTimeScale = mGameSpeed;
            _transformWaitingSeeds();
            mTeleportShowDone = true;
            break;
        case 1:
        case 2:
            // These steps take no time here, so step 3 starts within the same call as step 1.
            _goNextPlatinumDuckPS();
            break;
        case 3:
            duration = C::TELEPORTDUCK_INTRO_TIME;
            _grabAndPlayVerarovArozSound(kVoiceTeleport, 0);
            break;
        case 5:
            duration = C::TELEPORTDUCK_ZOOMOUT_TIME;
            _grabAndPlayVerarovArozSound(kVoiceTeleport, 1);
            _focusOnPosition(seed0, C::TELEPORTDUCK_ZOOM_FACTOR, duration * 0.8f, duration * 0.1f, false, false);
            break;
        case 6:
            mShowBlocksInput = false;
            _setPlatinumShowSpeed(1.0f);
            break;
        default:
            break;
        }
    }
}

void Screen_WaterTest::_updatePlatinumDuckPS(float dt)
{
    if (mWorld && showRuns(mPlatinumShowStep)) {
        mPlatinumShowElapsed += dt;
        // A long frame may pass several short steps.
        while (mPlatinumShowElapsed >= mPlatinumShowStepDuration && showRuns(mPlatinumShowStep)) {
            const int before = mPlatinumShowStep;
            _goNextPlatinumDuckPS();
            // _goNextPlatinumDuckPS refuses to move when there are no ducks; without this exit the
            // loop would never end.
            if (mPlatinumShowStep == before)
                break;
        }

        const std::vector<StarSeed*>& seeds = mWorld->mSpecialDucks;
        if (!seeds.empty() && seeds.front()->mStarType == StarSeed::STARTYPE_BABY && mPlatinumShowStep == 5) {
            const float per = mBabyShowHeavy ? C::BABYDUCK_HEAVYINTRO_TIME : C::BABYDUCK_INTRO_TIME;
            // The first interval is a lead-in, hence the minus one: at 2.5 intervals k is 1, the
            // second duck. Before one interval has passed k is -1 and nothing lights.
            const int k = static_cast<int>(std::floor(mPlatinumShowElapsed / per)) - 1;
            if (k >= 0) {
                const int i = std::min(k, static_cast<int>(seeds.size()) - 1);
                StarSeed* seed = seeds[static_cast<size_t>(i)];
                // Each duck lights 0.2 higher in pitch than the one before.
                if (seed->mState == StarSeed::SEED_HIDDEN)
                    seed->triggerPlatinumLightIntro(1.0f + 0.2f * static_cast<float>(i));
            }
        }

        if (mDelayedSoundTimer > 0.0f) {
            mDelayedSoundTimer -= dt;
            if (mDelayedSoundTimer <= 0.0f)
                Torvane::SoundManager::getInstancePtr()->playSoundSpecific(kVoiceTeleport, 1, 1.0f);
        }
    }
    // Runs outside the show too, since _drawPlatinumDuck can show the bobbing duck before the
    // first step.
    mPlatinumTimeAcc += dt;
}

void Screen_WaterTest::_grabAndPlayVerarovArozSound(int group, int index)
{
    // The sound arrives through _gotMysterySE, which plays it, so the voice starts when the sound
    // manager delivers it. An index of -1 asks for a sound by group alone.
    Torvane::SharedPtr<Torvane::Callback> callback(
        new Torvane::MemberCallback<Screen_WaterTest>(this, &Screen_WaterTest::_gotMysterySE));
    Torvane::SoundManager* sound = Torvane::SoundManager::getInstancePtr();
    if (index == -1)
        sound->newSoundFromGroup(group, callback, Torvane::PropertyList());
    else
        sound->newSoundSpecific(group, index, callback, Torvane::PropertyList());
}

void Screen_WaterTest::_gotMysterySE(void* params)
{
    const auto* loaded = static_cast<const Torvane::SoundManager::SoundInstanceLoadedParameters*>(params);
    if (!loaded || !loaded->sound)
        return;
    mMysteryVoice = loaded->sound;
    mMysteryVoice->play(1.0f);
}

void Screen_WaterTest::_drawPlatinumDuck(Torvane::SpriteBatch* batch)
{
    if (!batch || !mWorld || !(mPlatinumRun || GameSettings::currentStoryline == C::ST_MYSTERY))
        return;
    const Torvane::Color white = Torvane::Color::White;
    const float cell = mWorld->mCellSize;
    Vector2 s(cell, cell);
    // Script step 1: the duck swells to 1.2 and then shrinks away.
    if (mPlatinumShowStep == 2 && mPlatinumShowStepDuration > 0.0f) {
        const float t = mPlatinumShowElapsed / mPlatinumShowStepDuration;
        // 10.471975 is pi / 0.3, and 2.243995 is half pi divided by 0.7. So the size eases from
        // the cell size to 1.2 at t = 0.3, then falls along a cosine to zero at t = 1; at t = 0.65
        // it is about 0.85.
        if (t < 0.3f) {
            const float k = 0.5f - 0.5f * std::cos(t * 10.471975f);
            s = s + (Vector2(1.2f, 1.2f) - s) * k;
        } else {
            const float v = 1.2f * std::cos((t - 0.3f) * 2.243995f);
            s = Vector2(v, v);
        }
    }

    // At 3 the duck is gone, as script step 2 has just made the poof in its place. At 0 it can be
    // seen before the show begins.
    const bool early = mPlatinumShowStep >= 0 && mPlatinumShowStep <= 2;
    const bool duckShown = early && (mPlatinumShowKind == StarSeed::STARTYPE_MEGA ||
                                     (mPlatinumShowKind == StarSeed::STARTYPE_BABY && mBabyShowHeavy));
    if (duckShown) {
        // The duck bobs once every two seconds.
        const Vector2 centre(mPlatinumFocusPos.x, mPlatinumFocusPos.y + 0.5f * std::sin(mPlatinumTimeAcc * kPi));
        batch->drawQuad(mTeleportGlowTexture, centre, 0.0f, Vector2(8.30769f * s.x, -10.38462f * s.y), white,
                        Torvane::VCBM_MODULATE);
        batch->drawQuad(mTeleportBurstTexture, centre, mPlatinumTimeAcc * kPi * 0.5f,
                        Vector2(9.23076f * s.x, -11.53847f * s.y), white, Torvane::VCBM_MODULATE);
        if (mDuckEmptyIcons.size() > 7)
            batch->drawQuad(mDuckEmptyIcons[7], centre, 0.0f, Vector2(6.34615f * s.x, -7.84616f * s.y), white,
                            Torvane::VCBM_MODULATE);
    }

    if (mPlatinumShowKind != StarSeed::STARTYPE_BABY || !mBabyShowHeavy || mPlatinumShowStep != 5)
        return;
    // Each star spirals out of the focus to its duck and arrives as it lights.
    const std::vector<StarSeed*>& seeds = mWorld->mSpecialDucks;
    for (size_t i = 0; i < seeds.size(); ++i) {
        // Star i takes i + 1 intervals, the same time at which the driver lights duck i, so the
        // two timings have to change together.
        const float t = mPlatinumShowElapsed / (C::BABYDUCK_HEAVYINTRO_TIME * static_cast<float>(i + 1));
        if (t > 1.0f)
            continue;
        // At t = 0.5 the star has covered half the distance, is turned a quarter circle off the
        // straight line and has its full size of 3. Turn and size both reach zero at t = 1, so it
        // ends on the duck.
        const float k = 0.5f - 0.5f * std::cos(t * kPi);
        const Vector2 d = (seeds[i]->getWorldPosition() - mPlatinumFocusPos) * k;
        const float turn = (i % 2 == 0 ? -1.0f : 1.0f) * (1.0f - t) * kPi;
        // The turn alternates from star to star and the spin from pair to pair, so four stars in a
        // row all move differently.
        const float spin = (i % 4 <= 1 ? -1.0f : 1.0f) * 3.0f * kPi * mPlatinumTimeAcc;
        const float size = 3.0f * std::sin(t * kPi);
        batch->drawQuad(i % 2 == 1 ? mMagicStarGreenTexture : mMagicStarYellowTexture, mPlatinumFocusPos + d.rotated(turn),
                        spin, Vector2(size, -size), white, Torvane::VCBM_MODULATE);
    }
}

} // namespace Rururuvo
