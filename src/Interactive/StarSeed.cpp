/*
 * Runs a duck that counts the fluid particles it catches until it hatches, or dies from the wrong
 * fluid. Collisions change the count and mState; update then advances the clocks and uses mState
 * to choose the animation step. mTimer is shared by the absorb wait, the gulp curve, the intros
 * and the fades, so resetting it affects them all. Results leave as reports through _send and
 * _sendGoal. Types other than normal start hidden once _initFinished has run, and wait for
 * triggerPlatinumLightIntro.
 */
#include "Interactive/StarSeed.h"

#include "Graphics/Sprite.h"
#include "Graphics/SpriteAnimation.h"
#include "Graphics/Textures/TextureManager.h"
#include "Math/CurveManager.h"
#include "Sound/SoundManager.h"
#include "Utilities/Random.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace Rururuvo {

namespace {

using Torvane::Vector2;

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
// Turns a random whole number from 0 to 10000 into an angle: 10000 gives 6.2831852, a full turn,
// and 2500 gives a quarter turn.
constexpr float kRingAngleStep = 0.00062831852f;

typedef Torvane::MemberCallback<StarSeed> StarCallback;

// Works on its own copy of the text. The lambda takes unsigned char because std::tolower is
// undefined for negative values, which a plain char can hold.
std::string lowerCased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

Torvane::SharedPtr<Torvane::Texture> texture(const std::string& path)
{
    return Torvane::TextureManager::getManager()->getTexture(path, Torvane::SharedPtr<Torvane::Callback>(),
                                                            Torvane::FileManager::PP_EXACT_NAME, false);
}

// 255 at f <= 0 down to 0 at f >= 1.
uint8_t fadeAlpha(float f)
{
    const float a = 255.0f - std::min(f, 1.0f) * 255.0f;
    return static_cast<uint8_t>(std::max(0.0f, std::min(a, 255.0f)));
}

} // namespace

StarSeed::StarSeed(Vector2 pos, float angle, Vector2 scale)
    : InteractiveObject(pos, angle, scale, true, false), mState(SEED_NORMAL), mStarType(STARTYPE_NORMAL),
      mCutRadius(4.0f), mNumParticlesToHatch(RururuvoConstants::NUMBER_WATER_PARTICLES_FOR_SEED_HATCH),
      mNumAbsorbed(0), mTimer(0.0f), mSpinSpeed(0.0f), mColor(255, 255, 255, 255), mBobPhase(0.0f), mIntroStep(0),
      mTimeScale(1.0f), mIntroTimer(0.0f), mShockwaveTime(0.0f), mBodyScale(1.0f, 1.0f), mBackScale(1.0f, 1.0f),
      mFollowTilt(false), mTiltAngle(0.0f), mAllowedFluid(RururuvoConstants::FT_WATER),
      mIgnoreFluid(RururuvoConstants::FT_STEAM), mBlastPower(2000.0f), mBlastRadius(7.5f), mVisible(true),
      mFillDirection(0), mFillScroll(0.0f), mFillScrollSpeed(1.0f), mFillLevel(0.0f), mBasePosition(0.0f, 0.0f),
      mAppearPoofDone(false), mTeleportID(0), mTeleportWaitTime(4.0f), mSegmentTime(0.0f), mWaypointIndex(0),
      mHoleRadius(0.0f), mTeleportMoveTime(0.0f), mTeleportMoveEase(ME_OUT), mBurst(true), mPrevPosition(0.0f, 0.0f),
      mCutsRock(false), mArrived(false), mBurstDone(false), mWarningLevel(1.0f), mTrailAccumulator(0.0f),
      mTrailPosition(0.0f, 0.0f), mTeleportSoundStarted(false), mIsSponge(false), mAbsorbedThisFrame(false),
      mGulpCount(0), mWindUpSoundStarted(false), mVortexSpriteIndex(-1), mVortexScale(1.0f, 1.0f)
{
    mObjectType = OT_STARSEED;
    Torvane::CurveManager* curves = Torvane::CurveManager::getManager();
    curves->getCurve(&mBobCurve, kBobCurve,
                     Torvane::SharedPtr<Torvane::Callback>(new StarCallback(this, &StarSeed::_curveLoadCallback)));
    curves->getCurve(&mGulpCurve, kGulpCurve, Torvane::SharedPtr<Torvane::Callback>());
    // The speed lies between 0.01 and 0.015 radians per update, and half of the draws turn it the
    // other way. A draw of 4000 gives 0.012.
    mSpinSpeed = 0.01f + static_cast<float>(Torvane::Random::next() % 10001) * 0.0000005f;
    if (Torvane::Random::next() % 2 == 0)
        mSpinSpeed = -mSpinSpeed;
    // A random starting phase from 0 to 1 keeps several ducks from bobbing in step.
    mBobPhase = static_cast<float>(Torvane::Random::next() % 10001) * 0.0001f;
    mFillTexture = texture("/Textures/ducky_water_tile.png");
    mTeleportHudTexture = texture("/Textures/ducky_teleport_empty_hud.png");
    mStarTexture = texture("/Textures/magic_star_yellow.png");
    Torvane::SoundManager::getInstancePtr()->newSoundFromGroup(
        SOUND_TELEPORT, Torvane::SharedPtr<Torvane::Callback>(new StarCallback(this, &StarSeed::_gotSE)),
        Torvane::PropertyList());
    mStartPosition = getWorldPosition();
}

StarSeed::~StarSeed()
{
    // The sound pointer stays empty until _gotSE has stored an instance, hence the test.
    if (mTeleportSound)
        mTeleportSound->stop();
}

StarSeed::StarType StarSeed::strToStarType(std::string text)
{
    // Case does not matter, and an unknown word gives a normal duck instead of an error.
    text = lowerCased(text);
    if (text == "mega")
        return STARTYPE_MEGA;
    if (text == "baby")
        return STARTYPE_BABY;
    if (text == "teleport")
        return STARTYPE_TELEPORT;
    return STARTYPE_NORMAL;
}

// Makes the bob curve repeat past its last key. mBobPhase grows without being wrapped, so the
// curve itself has to cycle.
void StarSeed::_curveLoadCallback(void* parameters)
{
    const auto* loaded = static_cast<Torvane::CurveManager::CurveLoadedParameters*>(parameters);
    if (loaded && loaded->curve)
        loaded->curve->setPostLoop(Torvane::CurveLoopType::Cycle);
}

// Receives the sound requested in the constructor. An answer for another group is ignored.
void StarSeed::_gotSE(void* parameters)
{
    const auto* answer = static_cast<Torvane::SoundManager::SoundInstanceLoadedParameters*>(parameters);
    if (answer && answer->groupID == SOUND_TELEPORT)
        mTeleportSound = answer->sound;
}

void StarSeed::setProperties(const Torvane::PropertyList& properties)
{
    // The base class reads its own keys first. Each key below is optional, and an absent one
    // leaves the value from the constructor or an earlier call.
    InteractiveObject::setProperties(properties);
    const auto value = [&properties](const char* key) { return properties.getValueForKey(key); };
    if (const Torvane::Property* p = value("AllowedFluid"))
        mAllowedFluid = RururuvoConstants::stringToFluidType(p->asString());
    if (const Torvane::Property* p = value("IgnoreFluid"))
        mIgnoreFluid = RururuvoConstants::stringToFluidType(p->asString());
    if (const Torvane::Property* p = value("StarType"))
        mStarType = strToStarType(p->asString());
    if (const Torvane::Property* p = value("CutRadius"))
        mCutRadius = p->asFloat();
    if (const Torvane::Property* p = value("NumParticlesToHatch"))
        mNumParticlesToHatch = p->asInt();
    if (const Torvane::Property* p = value("FillTexture"))
        mFillTexture = texture(p->asString());
    // A word other than "up" or "down" keeps the current direction.
    if (const Torvane::Property* p = value("FillDirection")) {
        const std::string direction = lowerCased(p->asString());
        if (direction == "down")
            mFillDirection = 1;
        else if (direction == "up")
            mFillDirection = 0;
    }
    if (const Torvane::Property* p = value("BlastRadius"))
        mBlastRadius = p->asFloat();
    if (const Torvane::Property* p = value("BlastPower"))
        mBlastPower = p->asFloat();
    if (const Torvane::Property* p = value("TeleportID"))
        mTeleportID = p->asInt();
    if (const Torvane::Property* p = value("TeleportWaitTime"))
        mTeleportWaitTime = p->asFloat();
    if (const Torvane::Property* p = value("VortexSpriteIndex")) {
        const int index = p->asInt();
        // The sprites may still be loading: only an index that names one is kept.
        if (index >= 0 && index < static_cast<int>(mSprites.size())) {
            mVortexSpriteIndex = index;
            mVortexScale = mSprites[static_cast<size_t>(index)].sprite->getWorldScale();
        }
    }
    if (const Torvane::Property* p = value("IsSponge"))
        mIsSponge = p->asInt() != 0;
    if (const Torvane::Property* p = value("TeleportMoveTime"))
        mTeleportMoveTime = p->asFloat();
    if (const Torvane::Property* p = value("CutsRock"))
        mCutsRock = p->asInt() != 0;
    if (const Torvane::Property* p = value("TeleportMoveEase"))
        mTeleportMoveEase = strToMoveEase(p->asString());
    if (const Torvane::Property* p = value("Burst"))
        mBurst = p->asInt() != 0;
}

// Gives null for a negative index or one past the loaded sprites, so callers test the result
// before using it.
Torvane::Sprite* StarSeed::_sprite(int index) const
{
    return index >= 0 && index < static_cast<int>(mSprites.size()) ? mSprites[static_cast<size_t>(index)].sprite
                                                                   : nullptr;
}

// Records the scales and position that the sprites have at rest. Later steps multiply or offset
// these stored values rather than the current ones, so repeated updates do not pile up into drift.
// The star type must be set before this runs, because it decides whether the duck starts hidden.
void StarSeed::_initFinished()
{
    Torvane::Sprite* body = _sprite(SPRITE_BODY);
    Torvane::Sprite* top = _sprite(SPRITE_TOP);
    if (body)
        body->playAnimation("DUCK_EMPTY");
    if (top)
        top->playAnimation("IDLE");
    if (body)
        mBodyScale = body->getLocalScale();
    if (Torvane::Sprite* back = _sprite(SPRITE_BACK))
        mBackScale = back->getLocalScale();
    if (mStarType != STARTYPE_NORMAL)
        mState = SEED_HIDDEN;
    mFillLevel = mFillDirection == 1 ? 0.85f : -0.85f;
    if (mStarType == STARTYPE_TELEPORT)
        _addOwnWaypoint();
    if (body)
        mBasePosition = body->getLocalPosition();
}

// The time that must pass between two absorbed particles, or between two gulps of a sponge.
float StarSeed::absorbPeriod() const
{
    return mStarType == STARTYPE_MEGA ? RururuvoConstants::MEGADUCK_ABSORB_PERIOD
                                      : RururuvoConstants::SEED_ABSORB_PERIOD;
}

// Fills each field with a neutral value, so a caller sets only those its event needs and no field
// is sent uninitialised.
StarSeed::StarSeedCallbackParameters StarSeed::_report(int state)
{
    StarSeedCallbackParameters report;
    report.star = this;
    report.state = state;
    report.position = getWorldPosition();
    report.announce = false;
    report.radius = 0.0f;
    report.power = mBlastPower;
    report.cutsRock = false;
    report.poofRadius = 0.0f;
    report.angle = 0.0f;
    report.target = Vector2(0.0f, 0.0f);
    report.pitch = 1.0f;
    return report;
}

void StarSeed::_send(StarSeedCallbackParameters& report)
{
    if (mStateCallback) {
        // The handler may drop the world's hold on the callback.
        Torvane::SharedPtr<Torvane::Callback> callback = mStateCallback;
        callback->invoke(&report);
    }
}

// Tells the goal side how the duck ended. The local copy keeps the callback alive during the call,
// even if the handler drops mGoalCallback.
void StarSeed::_sendGoal(bool filled, bool failed)
{
    if (!mGoalCallback)
        return;
    Torvane::SharedPtr<Torvane::Callback> callback = mGoalCallback;
    StarGoalCallbackParameters goal = {this, filled, failed};
    callback->invoke(&goal);
}

// The report carries two sizes: radius is the cut radius, while poofRadius is the size given by
// the caller.
void StarSeed::_makePoof(const Vector2& offset, float radius)
{
    StarSeedCallbackParameters report = _report(STAR_POOF);
    report.radius = mCutRadius;
    report.position = getWorldPosition() + offset;
    report.poofRadius = radius;
    report.target = mPrevPosition;
    _send(report);
}

void StarSeed::_die()
{
    // The state changes before the reports go out, so a handler that looks at the duck already
    // sees it dead. mTimer is not touched here; a caller that wants the whole fade sets it to zero
    // first.
    mState = SEED_DEAD;
    StarSeedCallbackParameters report = _report(STAR_KILLED);
    report.announce = true;
    report.cutsRock = mCutsRock;
    report.target = report.position;
    _send(report);
    _sendGoal(false, true);
}

void StarSeed::_hatch()
{
    // Clearing the count stops the gulp scaling and, with a positive hatch number, keeps the full
    // test from passing again.
    mNumAbsorbed = 0;
    mState = SEED_FULL;
    StarSeedCallbackParameters report = _report(STAR_FILLED);
    report.announce = true;
    report.cutsRock = mCutsRock;
    report.target = report.position;
    _send(report);
    _sendGoal(true, false);
    if (Torvane::Sprite* body = _sprite(SPRITE_BODY)) {
        // The running animation is stopped before the full one starts; there may be none, hence
        // the test.
        if (body->getCurrentAnimation())
            body->getCurrentAnimation()->stop();
        body->playAnimation("DUCK_FULL");
    }
}

// Works only on a hidden duck, so a second call during or after the intro does nothing. The pitch
// is used for the baby voice alone.
void StarSeed::triggerPlatinumLightIntro(float pitch)
{
    if (mState != SEED_HIDDEN)
        return;
    Torvane::SoundManager* sound = Torvane::SoundManager::getInstancePtr();
    switch (mStarType) {
    case STARTYPE_MEGA:
        mState = SEED_MEGA_LIGHT_INTRO;
        sound->playSoundFromGroup(SOUND_LIGHT, 1.0f, 0.5f);
        break;
    case STARTYPE_BABY:
        mState = SEED_BABY_LIGHT_INTRO;
        sound->playSoundSpecific(SOUND_BABY_VOICE, 1, 0.5f, pitch);
        sound->playSoundFromGroup(SOUND_LIGHT, 0.5f, 1.5f);
        sound->playSoundFromGroup(SOUND_BABY_CHIME, 0.2f, 1.0f);
        break;
    case STARTYPE_TELEPORT:
        mState = SEED_TELEPORT_LIGHT_INTRO;
        sound->playSoundFromGroup(SOUND_LIGHT, 1.0f, 1.0f);
        break;
    default:
        break;
    }
    // The intro is measured from zero; time gathered while hidden would otherwise skip part of it.
    mTimer = 0.0f;
}

// Flags the duck for removal at once, so it does not wait for the fade in _updateDead.
void StarSeed::killMe()
{
    // A duck already filled or dead keeps its outcome.
    if (mState == SEED_FULL || mState == SEED_DEAD)
        return;
    _die();
    mRemoveMe = true;
}

void StarSeed::_setBodyScale(const Vector2& scale)
{
    if (Torvane::Sprite* body = _sprite(SPRITE_BODY))
        body->setLocalScale(scale);
    if (Torvane::Sprite* top = _sprite(SPRITE_TOP))
        top->setLocalScale(scale);
}

void StarSeed::update(float dt)
{
    InteractiveObject::update(dt);
    // A larger time scale slows the duck: with a scale of 2, a dt of 0.02 becomes 0.01. The lower
    // limit prevents a division by zero.
    const float sdt = dt / std::max(mTimeScale, MIN_TIME_SCALE);
    mTimer += sdt;
    mBobPhase += sdt * BOB_RATE;
    mFillScroll += mFillScrollSpeed * sdt;

    // The poof is sent once, in the first update that finds an intro running. While the duck is
    // still hidden nothing is made, the flag stays false and the test repeats next time.
    if (mStarType != STARTYPE_NORMAL && !mAppearPoofDone) {
        bool made = true;
        if (mState == SEED_MEGA_LIGHT_INTRO)
            _makePoof(Vector2(0.0f, 0.0f), 2.0f);
        else if (mState == SEED_BABY_LIGHT_INTRO || mState == SEED_BABY_INTRO)
            _makePoof(Vector2(0.0f, 0.0f), 0.5f);
        else if (mState == SEED_TELEPORT_LIGHT_INTRO)
            _makePoof(Vector2(0.0f, 0.0f), 1.0f);
        else
            made = false;
        mAppearPoofDone = made;
    }
    mVisible = mState != SEED_HIDDEN;

    switch (mState) {
    case SEED_HIDDEN:
        break;
    case SEED_FULL:
    case SEED_MEGA_LIGHT_INTRO:
    case SEED_MEGA_INTRO:
    case SEED_TELEPORT_LIGHT_INTRO:
    case SEED_BABY_LIGHT_INTRO:
    case SEED_BABY_INTRO:
        // A light intro shows no shockwave of the teleport intro afterwards.
        mIntroTimer = 3.5f;
        _updateAppearance();
        break;
    case SEED_DEAD:
        _updateDead();
        break;
    case SEED_TELEPORT_INTRO:
        _updateTeleportIntro(sdt);
        break;
    default:
        if (mStarType == STARTYPE_TELEPORT) {
            _updateTeleportingDuck(sdt);
            if (mIntroTimer <= INTRO_SHOCKWAVE_END)
                mIntroTimer += sdt;
        }
        _updateMegaShockwave(sdt);
        _updateNormalDuck();
        // Puts the back sprite at its full resting scale, since the light intros shrink it.
        if (Torvane::Sprite* back = _sprite(SPRITE_BACK))
            back->setLocalScale(mBackScale);
        break;
    }

    // Per update on purpose: the spin does not follow the time scale.
    if (Torvane::Sprite* spin = _sprite(SPRITE_SPIN))
        spin->setLocalAngle(spin->getLocalAngle() + mSpinSpeed);
    _updateTilt(sdt);
    if (mIsSponge)
        _updateSponge();
    // Cleared only after the sponge step, so a particle caught between two updates is still seen
    // by the later one.
    mAbsorbedThisFrame = false;
}

void StarSeed::_updateTilt(float sdt)
{
    if (!mFollowTilt || sdt <= 0.0f)
        return;
    // Takes the shorter way round. A tilt of 3 and an angle of -3 differ by 6, which becomes about
    // -0.28 after a full turn is subtracted.
    float d = mTiltAngle - getWorldAngle();
    if (d > kPi)
        d -= kTwoPi;
    else if (d < -kPi)
        d += kTwoPi;
    // Moves the velocity one hundredth of the way to the speed that would close the gap in this
    // step. With a gap of 0.1, an sdt of 0.02 and no velocity, the goal is 5 and the result 0.05.
    mAngularVelocity += (d / sdt - mAngularVelocity) * 0.01f;
}

void StarSeed::_updateAppearance()
{
    const float duration = mStarType == STARTYPE_MEGA       ? MEGA_APPEAR_TIME
                           : mStarType == STARTYPE_TELEPORT ? TELEPORT_APPEAR_TIME
                                                            : APPEAR_TIME;
    // mIntroStep lets the blast go out once, although this branch is reached on each update of the
    // intro.
    if (mState == SEED_MEGA_LIGHT_INTRO && mIntroStep == 0) {
        mIntroStep = 1;
        StarSeedCallbackParameters blast = _report(STAR_MEGA_BLAST);
        blast.radius = mBlastRadius;
        blast.cutsRock = mCutsRock;
        blast.target = blast.position;
        _send(blast);
    }
    // f is the faded share: 0 is fully visible and 1 is invisible. Intros run it down to 0,
    // hatching runs it up to 1.
    float f = 0.0f;
    if (mState == SEED_MEGA_LIGHT_INTRO || mState == SEED_TELEPORT_LIGHT_INTRO || mState == SEED_BABY_LIGHT_INTRO ||
        mState == SEED_BABY_INTRO) {
        // The duck grows from nothing to its resting size. When time is up f stays 0, so the last
        // step sets the exact full scale before the normal state takes over.
        if (mTimer <= duration)
            f = 1.0f - mTimer / duration;
        else
            mState = SEED_NORMAL;
        _setBodyScale(mBodyScale * (1.0f - f));
        if (Torvane::Sprite* back = _sprite(SPRITE_BACK))
            back->setLocalScale(mBackScale * (1.0f - f));
    } else if (mState == SEED_MEGA_INTRO) {
        // The duck starts at three times its size and shrinks to normal as it fades in. The blast,
        // the poof and the shockwave wait until the drop is over.
        if (mTimer <= MEGA_DROP_TIME) {
            f = 1.0f - mTimer / MEGA_DROP_TIME;
        } else {
            StarSeedCallbackParameters blast = _report(STAR_MEGA_BLAST);
            blast.radius = mBlastRadius;
            blast.cutsRock = mCutsRock;
            blast.target = blast.position;
            _send(blast);
            _makePoof(Vector2(0.0f, 0.0f), 2.0f);
            // Starts the countdown that _updateMegaShockwave uses once the state is normal.
            mShockwaveTime = RururuvoConstants::MEGADUCK_SHOCKWAVE_TIME;
            mState = SEED_NORMAL;
        }
        _setBodyScale(mBodyScale * (1.0f + 2.0f * f));
    } else if (mState == SEED_FULL) {
        // A hatched duck swells to three times its size while fading out, and is removed at the
        // end. Halfway through, f is 0.5, the scale is doubled and alpha is 127.
        if (mTimer <= FADE_TIME) {
            f = mTimer / FADE_TIME;
        } else {
            f = 1.0f;
            mRemoveMe = true;
        }
        _setBodyScale(mBodyScale * (1.0f + 2.0f * f));
    }
    const uint8_t a = f <= 0.0f ? 255 : fadeAlpha(f);
    mColor = Torvane::Color(255, 255, 255, a);
    // The sprites take colour already multiplied by alpha, so all four channels carry the same
    // value; mColor keeps plain white with alpha.
    const Torvane::Color premultiplied(a, a, a, a);
    for (SpriteInfo& info : mSprites)
        info.sprite->mColor = premultiplied;
    _updateSpriteTransforms();
}

// Shrinks the body to nothing over the fade and dims the background sprites too, then flags the
// duck for removal.
void StarSeed::_updateDead()
{
    float f = 1.0f;
    if (mTimer <= FADE_TIME)
        f = mTimer / FADE_TIME;
    else
        mRemoveMe = true;
    const uint8_t a = f <= 0.0f ? 255 : fadeAlpha(f);
    mColor = Torvane::Color(a, a, a, a);
    for (SpriteInfo& info : mSprites)
        info.sprite->mColor = mColor;
    for (SpriteInfo& info : mBackgroundSprites)
        info.sprite->mColor = mColor;
    _setBodyScale(mBodyScale * (1.0f - f));
}

void StarSeed::_updateMegaShockwave(float sdt)
{
    if (mStarType != STARTYPE_MEGA || mShockwaveTime <= 0.0f)
        return;
    mShockwaveTime -= sdt;
    // u runs from 0 to 1 as the time drains. Its cube makes the ring start slowly and then speed
    // up: at half time the radius is one eighth of SHOCKWAVE_RADIUS.
    const float u = 1.0f - mShockwaveTime / RururuvoConstants::MEGADUCK_SHOCKWAVE_TIME;
    const float r = SHOCKWAVE_RADIUS * u * u * u;
    const Vector2 centre = getWorldPosition();
    // The ring is scattered at random angles, a fixed number of points per update, so the total
    // depends on how many updates fit into the shockwave.
    for (int i = 0; i < RING_POINTS_PER_UPDATE; ++i) {
        const float w = static_cast<float>(Torvane::Random::next() % 10001) * kRingAngleStep;
        StarSeedCallbackParameters point = _report(STAR_RING_POINT);
        point.radius = mCutRadius;
        point.position = centre + Vector2(std::cos(w), std::sin(w)) * r;
        _send(point);
    }
}

void StarSeed::_updateNormalDuck()
{
    // Each absorb sets mTimer to zero and so replays the gulp curve. A curve value of 0 is
    // skipped, as it would shrink the body to nothing.
    if (mNumAbsorbed > 0 && mGulpCurve) {
        const float v = mGulpCurve->evaluate(mTimer);
        if (v != 0.0f)
            _setBodyScale(mBodyScale * v);
    }
    const float bob = mBobCurve ? mBobCurve->evaluate(mBobPhase) : 0.0f;
    // Every sprite is placed at the body's resting position plus the bob, so the layers move
    // together. A curve value of 0.5 shifts them by 1.
    const Vector2 at(mBasePosition.x, mBasePosition.y + 2.0f * bob);
    for (SpriteInfo& info : mSprites)
        info.sprite->setLocalPosition(at);
    for (SpriteInfo& info : mBackgroundSprites)
        info.sprite->setLocalPosition(at);
}

void StarSeed::_updateSponge()
{
    const float period = absorbPeriod();
    const bool full = mNumAbsorbed >= mNumParticlesToHatch;
    // A sponge hatches only when it is full, has made enough gulps and has waited out the last
    // period. One filled in a single burst therefore still plays its gulps, one per period, before
    // it hatches.
    if (full && mTimer > period && mGulpCount >= SPONGE_GULPS_TO_HATCH) {
        _hatch();
        return;
    }
    if (mTimer <= period || mState == SEED_FULL || mState == SEED_DEAD)
        return;
    // A gulp needs a fresh particle, unless the sponge is full and still has gulps left to make.
    if (!mAbsorbedThisFrame && !(full && mGulpCount < SPONGE_GULPS_TO_HATCH))
        return;
    mTimer = 0.0f;
    ++mGulpCount;
    StarSeedCallbackParameters gulp = _report(mState);
    gulp.announce = true;
    gulp.cutsRock = mCutsRock;
    gulp.target = gulp.position;
    // With no particles required the sponge counts as full, which avoids a division by zero. The
    // pitch climbs from 0.75 when empty to 1.5 when full; half full gives 1.125.
    const float fill = mNumParticlesToHatch > 0
                           ? static_cast<float>(mNumAbsorbed) / static_cast<float>(mNumParticlesToHatch)
                           : 1.0f;
    gulp.pitch = 0.75f + 0.75f * fill;
    _send(gulp);
}

void StarSeed::particleHasCollided(Fluids*, const ParticleDescription& particle, int, bool& removeParticle)
{
    // Set first, so each early return below leaves the particle in the fluid.
    removeParticle = false;
    // The last test depends on the order of the state values: SEED_MEGA_LIGHT_INTRO and everything
    // numbered above it take no particles.
    if (mState == SEED_HIDDEN || mState == SEED_FULL || mState >= SEED_MEGA_LIGHT_INTRO)
        return;
    const int kind = particle.fluidType;
    if (mIsSponge) {
        // A sponge has no waiting time between particles, so it can swallow many in one update;
        // _updateSponge spreads the gulps out afterwards.
        if (kind == mAllowedFluid) {
            // A full sponge lets the particle pass.
            if (mNumAbsorbed < mNumParticlesToHatch) {
                ++mNumAbsorbed;
                removeParticle = true;
                mAbsorbedThisFrame = true;
            }
        } else if (kind != mIgnoreFluid) {
            // Any fluid that is neither allowed nor ignored kills the sponge. The timer is reset
            // so that the death fade starts from its beginning.
            removeParticle = true;
            mIsSponge = false;
            mTimer = 0.0f;
            _die();
        }
        return;
    }
    // Too soon after the last absorb the particle is neither taken nor harmful, whatever its
    // fluid.
    if (mTimer <= absorbPeriod())
        return;
    if (mState == SEED_NORMAL && kind == mAllowedFluid) {
        ++mNumAbsorbed;
        // Restarts the wait and the gulp curve, and also the fade if this particle makes the duck
        // hatch.
        mTimer = 0.0f;
        removeParticle = true;
        // The last particle sends no absorb report, because _hatch reports the filling instead.
        // With three needed, the first two send STAR_ABSORB and the third STAR_FILLED.
        if (mNumAbsorbed < mNumParticlesToHatch) {
            StarSeedCallbackParameters absorb = _report(STAR_ABSORB);
            absorb.announce = true;
            absorb.cutsRock = mCutsRock;
            absorb.target = absorb.position;
            _send(absorb);
        }
    } else if (kind != mIgnoreFluid) {
        mTimer = 0.0f;
        removeParticle = true;
        _die();
        // Both shape lists are emptied, leaving the duck nothing to collide with while it fades.
        mShapes.clear();
        mGlobalShapes.clear();
    } else {
        // An ignored fluid passes through and leaves the timer alone, so it does not delay the
        // next absorb.
        return;
    }
    if (mNumAbsorbed >= mNumParticlesToHatch) {
        _hatch();
        mShapes.clear();
        mGlobalShapes.clear();
    }
}

} // namespace Rururuvo
