/*
 * Stages a short duck act in front of a curtain popup that must lie below this screen. Once the
 * layout has loaded, the duck hops in, arrives and performs one of four acts chosen by the pack
 * index, after which _finish tells the popup to open. update drives this by mStateTime, which
 * restarts with each state, while mStep keeps the one-time beats within an act from repeating.
 * Most positions are taken relative to the popup's stage. A tap brings up a skip prompt, and
 * another tap while it shows ends the act early.
 */
#include "Screens/Stories/Screen_MysteryShow.h"

#include "Animation/AnimationTypes.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Effects/Blending.h"
#include "Game/GameSettings.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/Sprite.h"
#include "Host/HostMessageIds.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/HostMessage.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Results/Screen_Popup.h"
#include "Screens/Stories/SkipPrompt.h"
#include "Sound/SoundEffectInstance.h"
#include "Sound/SoundManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"

#include <cmath>
#include <cstring>

namespace Rururuvo {

namespace {

const char* const kLayout = "/Data/SN_MysteryShow.xml";
const char* const kClipStart = "/Audio/Duckies/PLIX003.wav";
const char* const kClipRollIn = "/Audio/Duckies/PLIX006.wav";
const char* const kClipCurtainOpens = "/Audio/Duckies/PLIX007.wav";
const char* const kClipCurtainCloses = "/Audio/Duckies/PLIX008.wav";
const char* const kClipBoxOpens = "/Audio/Duckies/PLIX011.wav";
const char* const kClipBoxMoves = "/Audio/Duckies/PLIX012.wav";
const char* const kClipBoxMoved = "/Audio/Duckies/PLIX013.wav";
const char* const kClipTaDa = "/Audio/Duckies/PLIX019.wav";

// One over the diagonal of the 320 x 480 design screen.
const float kInverseDesignDiagonal = 0.0017334382f;
// A quarter sine wave over the first 1.5 s of an act: pi / 3.
const float kSlideRate = 1.0471976f;

void playClip(const char* path)
{
    Torvane::SoundManager::getInstancePtr()->playSoundFile(path, 1.0f, 1.0f, false);
}

// A sprite may have no current animation, for instance before its first playAnimation; then there
// is nothing to stop.
void stopCurrent(Torvane::Sprite* sprite)
{
    if (Torvane::SharedPtr<Torvane::SpriteAnimation> animation = sprite->getCurrentAnimation())
        animation->stop();
}

// A missing animation counts as 0 seconds, so time limits built from it still work: without
// "curtainopen" the limit in _updateCurtainAct is simply 5.15.
float animationLength(const Torvane::Sprite* sprite, const char* name)
{
    Torvane::SharedPtr<Torvane::SpriteAnimation> animation = sprite->getAnimation(name);
    return animation ? animation->getDuration() : 0.0f;
}

// Where a prop slides in from the left during the first 1.5 s of its act.
float slideX(float t)
{
    // Starts off screen and slows towards the middle: -0.4 at 0 s, 0.05 at 0.5 s and 0.5 at 1.5 s.
    // The last value equals the resting place, so the prop does not jump when the slide ends.
    return std::sin(t * kSlideRate) * 0.9f - 0.4f;
}

} // namespace

// Creates the props once for the life of the screen, so the other methods use them without a null
// test. The duck is different: it exists only between enter and exit.
Screen_MysteryShow::Screen_MysteryShow()
    : VLScreen(ST_MysteryShow), mDuck(nullptr), mState(MDAS_NONE), mStateTime(0.0f), mStep(0), mPackIndex(0),
      mCurtain(nullptr), mBoxTop(nullptr), mBoxBottom(nullptr), mSkipTimer(-1.0f), mExiting(false)
{
    const float s = stageScale();
    const struct {
        Torvane::Sprite** sprite;
        const char* name;
        const char* file;
    } props[] = {
        {&mCurtain, "MysteryCurtain", "/Sprites/mystery_curtain.sprite"},
        {&mBoxTop, "BoxTop", "/Sprites/mystery_box_top.sprite"},
        {&mBoxBottom, "BoxBottom", "/Sprites/mystery_box_bottom.sprite"},
    };
    for (const auto& prop : props) {
        auto* sprite = new Torvane::Sprite(prop.name, Torvane::Vector2(0.0f, 0.0f), 0.0f, Torvane::Vector2(s, s), 0);
        sprite->setLayer(0);
        sprite->loadFromXML(prop.file, Torvane::SharedPtr<Torvane::Callback>());
        // Hidden until the act that uses the prop shows it; the other acts leave it hidden.
        sprite->mVisible = false;
        sprite->mEventCallback = Torvane::SharedPtr<Torvane::Callback>(
            new Torvane::MemberCallback<Screen_MysteryShow>(this, &Screen_MysteryShow::_spriteEventCallback));
        *prop.sprite = sprite;
    }
}

// exit has normally deleted the duck and cleared the pointer, which makes the first delete
// harmless; it matters when the screen is destroyed without an exit.
Screen_MysteryShow::~Screen_MysteryShow()
{
    delete mDuck;
    delete mCurtain;
    delete mBoxTop;
    delete mBoxBottom;
    mBoxSound = Torvane::SharedPtr<Torvane::SoundEffectInstance>();
}

// Compares diagonals, so width and height both count: 320 x 480 gives 1 and 640 x 960 gives 2.
float Screen_MysteryShow::stageScale()
{
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    return std::sqrt(screen.x * screen.x + screen.y * screen.y) * kInverseDesignDiagonal;
}

// Packs take the acts in turn, with the same act again every fourth pack. The remainder of a
// negative number is negative in C++, hence the added 4: index 6 gives act 2, and -1 gives 3.
Screen_MysteryShow::VerarovArozAnimationState Screen_MysteryShow::actForPack(int packIndex)
{
    // A negative index must still name one of the four acts.
    const int act = ((packIndex % 4) + 4) % 4;
    // This relies on the four acts being consecutive in the enum, beginning with MDAS_WAND_INTRO.
    return static_cast<VerarovArozAnimationState>(act + MDAS_WAND_INTRO);
}

// Looked up on each call instead of being stored, so a popup that has gone yields null rather than
// a stale pointer. Callers have to test the result.
Screen_Popup* Screen_MysteryShow::_curtainScreen()
{
    return dynamic_cast<Screen_Popup*>(Torvane::ScreenManager::getScreenWithName(ST_Popup));
}

// Turns fractions of the screen into a position shifted by the stage's translation. On 320 x 480,
// (0.5, 0.79) is (160, 379.2) plus that shift; without the popup the shift is 0.
Torvane::Vector2 Screen_MysteryShow::_stageCoord(float fx, float fy) const
{
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    const Screen_Popup* curtain = _curtainScreen();
    const Torvane::Vector2 stage = curtain ? curtain->getStageTranslation() : Torvane::Vector2(0.0f, 0.0f);
    return Torvane::Vector2(screen.x * fx + stage.x, screen.y * fy + stage.y);
}

// Without the key the index keeps its 0 from the constructor, which selects the first act.
void Screen_MysteryShow::loadPropertyList(const Torvane::PropertyList& properties)
{
    if (const Torvane::Property* pack = properties.getValueForKey("PackIndex"))
        mPackIndex = pack->asInt();
}

// Creates the duck and requests the layout. The performance itself begins in
// _finishedLoadingWidgets; until then mState is MDAS_NONE and update has no act to run.
void Screen_MysteryShow::enter()
{
    const float s = stageScale();
    mDuck = new Torvane::SkeletonActor();
    mDuck->loadSkeletonWithAnimationDescriptions("VerarovArozActor", "/Skeletons/mystery_duck.skeleton",
                                                 "/Animations/Mystery_Duck.xml");
    // 1.2 lies beyond the right edge and is also where _duckPosition begins the entrance. The
    // height matters only until the first draw, which sets the position anew.
    mDuck->init(_stageCoord(1.2f, 0.75f), "", Torvane::Vector2(s, s), true);
    // Requested after the duck is ready: the callback starts the hop at once, and _playDuck would
    // drop that request if there were no duck.
    Torvane::WidgetHelper::loadWidgetsXML(
        kLayout, mWidgetMgr,
        Torvane::SharedPtr<Torvane::Callback>(
            new Torvane::MemberCallback<Screen_MysteryShow>(this, &Screen_MysteryShow::_finishedLoadingWidgets)));
    sendToHost(MID_HideAds);
    playClip(kClipStart);
}

void Screen_MysteryShow::_finishedLoadingWidgets(void* result)
{
    if (static_cast<const Torvane::WidgetLoadResult*>(result)->ok) {
        _playAnimation(MDAS_HOP_ENTRANCE);
        return;
    }
    // Without the layout there is nothing to tap and no act would ever end:
    // open the curtain on the level straight away.
    Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_ERROR,
                            "Screen_MysteryShow: %s did not load; opening the curtain\n", kLayout);
    _finish();
}

// The pointer must be cleared, because update, _playDuck, _duckPosition and the destructor all go
// by it.
void Screen_MysteryShow::exit()
{
    delete mDuck;
    mDuck = nullptr;
}

// Keeps the instance so that _updateBoxAct can stop it when the slide is over.
void Screen_MysteryShow::_gotSE(void* params)
{
    mBoxSound = static_cast<Torvane::SoundManager::SoundInstanceLoadedParameters*>(params)->sound;
}

// Does nothing without a duck. The state and its clock still move on, so an act runs its course to
// _finish even then.
void Screen_MysteryShow::_playDuck(const char* name, int mode)
{
    if (mDuck)
        mDuck->playAnimation(name, 0.0f, static_cast<Torvane::AnimationPlaybackMode>(mode), -1, false);
}

// Enters a state: starts its opening animation and sets its clock to 0. Asking for the current
// state again changes nothing, so the clock keeps running. mStep is not reset, since the entrance
// states do not touch it and only one act is played per screen.
void Screen_MysteryShow::_playAnimation(VerarovArozAnimationState state)
{
    if (state == mState)
        return;
    switch (state) {
    case MDAS_ARRIVAL:
        _playDuck("Arrival", Torvane::APM_ONCE);
        break;
    case MDAS_HOP_ENTRANCE:
        _playDuck("HopEntrance", Torvane::APM_LOOP);
        break;
    case MDAS_WAND_INTRO:
        _playDuck("WandIntro", Torvane::APM_ONCE);
        break;
    // Only the curtain prop starts here; the duck keeps its last animation until _updateCurtainAct
    // plays "CurtainIntro" at 3.5 s. The box act is split the same way.
    case MDAS_CURTAIN_INTRO:
        mCurtain->playAnimation("roll_in");
        break;
    case MDAS_BOX_INTRO:
        mBoxTop->playAnimation("CLOSED");
        mBoxBottom->playAnimation("CLOSED");
        Torvane::SoundManager::getInstancePtr()->newSoundFromGroup(
            BOX_SOUND_GROUP,
            Torvane::SharedPtr<Torvane::Callback>(
                new Torvane::MemberCallback<Screen_MysteryShow>(this, &Screen_MysteryShow::_gotSE)),
            Torvane::PropertyList());
        // The null test covers the case where no instance has been delivered by the time the call
        // above returns.
        if (mBoxSound)
            mBoxSound->play(1.0f);
        break;
    case MDAS_HAT_INTRO:
        _playDuck("HatIntro", Torvane::APM_ONCE);
        break;
    default:
        break;
    }
    mState = state;
    mStateTime = 0.0f;
}

// Asks the popup to open but does not remove this screen. mExiting is what keeps the acts, which
// reach their end condition on every later frame, from finishing again and repeating the closing
// clip.
void Screen_MysteryShow::_finish()
{
    mExiting = true;
    if (Screen_Popup* curtain = _curtainScreen())
        curtain->startExiting();
}

// The widget id is ignored, so a tap counts wherever it came from. The first one shows the prompt
// and starts its timer; only a tap during that time skips. Once the prompt has run out, the next
// tap shows it again.
void Screen_MysteryShow::handleEvent(int, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget*)
{
    if (ret.valInt1 != 3)
        return;
    if (!SkipPrompt::showing(mSkipTimer)) {
        mSkipTimer = SkipPrompt::SECONDS;
        if (Torvane::Widget* prompt = mWidgetMgr->getWidget(W_SKIP_PROMPT))
            prompt->mVisible = true;
        return;
    }
    // The curtain is opening already: a further tap changes nothing.
    if (mExiting)
        return;
    // Reached only while the act is still running, so the event is sent at most once and not for a
    // show that ended by itself.
    Torvane::PropertyList analytics;
    analytics.setValueForKey("Event", Torvane::Property("MiscEvent"));
    analytics.setValueForKey("MysteryCinematicSkipped", Torvane::Property(GameSettings::currentLevelPackIndex));
    sendToHost(MID_LogAnalyticsEvent, analytics);
    _finish();
}

// Advances the show by one frame. While another screen is on top nothing moves, the state clock
// included, so the act resumes where it stopped.
void Screen_MysteryShow::update(float elapsed, bool isTop)
{
    if (!isTop)
        return;
    if (!_curtainScreen()) {
        // Every position here hangs on the curtain's stage: without the
        // curtain the show has no place to play.
        if (!mLeaving) {
            mLeaving = true;
            Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_ERROR,
                                    "Screen_MysteryShow: no curtain screen below; leaving\n");
            Torvane::ScreenManager::popScreen(false, false);
            Torvane::ScreenManager::commitScreenChanges();
        }
        return;
    }
    if (mDuck)
        mDuck->update(elapsed);
    mStateTime += elapsed;
    const float t = mStateTime;

    switch (mState) {
    case MDAS_ARRIVAL:
        if (t > 2.0f)
            _playAnimation(actForPack(mPackIndex));
        break;
    case MDAS_HOP_ENTRANCE:
        // The entrance lasts four rounds of the looping hop, the same span over which
        // _duckPosition moves the duck. A hop of 0.5 s gives 2 s. With no duck or no length the
        // limit is 0 and the next state follows at once.
        if (t > 4.0f * (mDuck ? mDuck->getAnimationLength("HopEntrance") : 0.0f))
            _playAnimation(MDAS_ARRIVAL);
        break;
    case MDAS_WAND_INTRO:
        // mStep limits the clip to one playing during this second; the finish at 3 s does not
        // depend on it.
        if (t > 2.0f && t < 3.0f && mStep == 0) {
            playClip(kClipTaDa);
            mStep = 1;
        }
        if (t > 3.0f && !mExiting)
            _finish();
        break;
    case MDAS_CURTAIN_INTRO:
        _updateCurtainAct(t);
        break;
    case MDAS_BOX_INTRO:
        _updateBoxAct(t);
        break;
    case MDAS_HAT_INTRO:
        if (t > 3.0f && !mExiting) {
            playClip(kClipTaDa);
            _finish();
        }
        break;
    default:
        break;
    }

    mCurtain->update(elapsed);
    mBoxTop->update(elapsed);
    mBoxBottom->update(elapsed);
    mWidgetMgr->update(elapsed);
    // Tested before and after the subtraction to catch the one frame on which the time runs out,
    // so the prompt is hidden once and not on every frame.
    if (SkipPrompt::showing(mSkipTimer)) {
        mSkipTimer -= elapsed;
        if (!SkipPrompt::showing(mSkipTimer))
            if (Torvane::Widget* prompt = mWidgetMgr->getWidget(W_SKIP_PROMPT))
                prompt->mVisible = false;
    }
}

// Slides the curtain in until 1.5 s, holds it until 3.5 s, then opens, closes and reopens it. If
// both animations last 1 s, it opens at 3.5 s, closes at 6.15 s and reopens at 7.15 s. The finish
// comes just after 6 s, so the later beats play while the popup is opening.
void Screen_MysteryShow::_updateCurtainAct(float t)
{
    // Set on every frame, because the stage's translation may have changed and the prop has to
    // follow it. The slide below overrides the x.
    mCurtain->setLocalPosition(_stageCoord(0.5f, 0.79f));
    if (t < 1.5f) {
        mCurtain->mVisible = true;
        mCurtain->setLocalPosition(_stageCoord(slideX(t), 0.79f));
    } else if (t < 3.5f) {
        stopCurrent(mCurtain);
    } else {
        const float opening = animationLength(mCurtain, "curtainopen") + 5.15f;
        const float closing = opening + animationLength(mCurtain, "curtainclose");
        // Each beat needs the step left by the one before, so they run in order and each starts
        // its animation just once although its time span covers many frames.
        if (t < opening && mStep == 0) {
            mStep = 1;
            mCurtain->setLocalPosition(_stageCoord(0.5f, 0.79f));
            stopCurrent(mCurtain);
            mCurtain->playAnimation("curtainopen");
            _playDuck("CurtainIntro", Torvane::APM_ONCE);
        } else if (t >= opening && t < closing && mStep == 1) {
            mStep = 2;
            stopCurrent(mCurtain);
            mCurtain->playAnimation("curtainclose");
        } else if (t >= closing && mStep == 2) {
            mStep = 3;
            stopCurrent(mCurtain);
            mCurtain->playAnimation("curtainopen");
        }
    }
    if (t > 6.0f && !mExiting) {
        playClip(kClipTaDa);
        _finish();
    }
}

// Follows the curtain act's plan with two sprites that must move as one. The length of the top's
// "open" sets the timing for both: at 1 s the box opens at 3.5 s, changes to "opened" at 4.5 s and
// to "move" at 6.5 s, after the finish at 6 s.
void Screen_MysteryShow::_updateBoxAct(float t)
{
    mBoxTop->setLocalPosition(_stageCoord(0.5f, 0.779f));
    mBoxBottom->setLocalPosition(_stageCoord(0.5f, 0.86f));
    if (t < 1.5f) {
        mBoxTop->mVisible = true;
        mBoxBottom->mVisible = true;
        const float x = slideX(t);
        mBoxTop->setLocalPosition(_stageCoord(x, 0.779f));
        mBoxBottom->setLocalPosition(_stageCoord(x, 0.86f));
    } else if (t < 3.5f) {
        // This branch runs for two seconds of frames; the state test limits the stop to a sound
        // that is still playing.
        if (mBoxSound && mBoxSound->getState() == Torvane::SoundEffectInstance::SS_PLAYING)
            mBoxSound->stop();
    } else {
        const float opened = animationLength(mBoxTop, "open") + 3.5f;
        if (t < opened && mStep == 0) {
            mStep = 1;
            mBoxTop->setLocalPosition(_stageCoord(0.5f, 0.779f));
            mBoxBottom->setLocalPosition(_stageCoord(0.5f, 0.86f));
            for (Torvane::Sprite* box : {mBoxTop, mBoxBottom}) {
                stopCurrent(box);
                box->playAnimation("open");
            }
            playClip(kClipBoxOpens);
            _playDuck("BoxIntro", Torvane::APM_ONCE);
        } else if (t >= opened && t < opened + 2.0f && mStep == 1) {
            mStep = 2;
            for (Torvane::Sprite* box : {mBoxTop, mBoxBottom}) {
                stopCurrent(box);
                box->playAnimation("opened");
            }
        } else if (t >= opened + 2.0f && mStep == 2) {
            mStep = 3;
            for (Torvane::Sprite* box : {mBoxTop, mBoxBottom}) {
                stopCurrent(box);
                box->playAnimation("move");
            }
            playClip(kClipBoxMoves);
        }
    }
    if (t > 6.0f && !mExiting) {
        playClip(kClipTaDa);
        _finish();
    }
}

// Ties sounds to what the prop sprites report, so the clips follow the animations rather than the
// act's clock. The three props share this callback and are told apart by name.
void Screen_MysteryShow::_spriteEventCallback(void* event)
{
    const auto* report = static_cast<const Torvane::Sprite::AnimationEventCallbackParameters*>(event);
    if (!report->sprite || !report->animation)
        return;
    const char* sprite = report->sprite->getName();
    const std::string& animation = report->animation->getName();
    const int kind = report->event;
    if (std::strcmp(sprite, "MysteryCurtain") == 0) {
        // Sounds at the start and again with every loop, so the noise goes on for as long as the
        // curtain rolls.
        if (animation == "roll_in" && (kind == Torvane::Sprite::EVENT_STARTED ||
                                       kind == Torvane::SpriteAnimation::EVENT_LOOPED))
            playClip(kClipRollIn);
        else if (animation == "curtainopen" && kind == Torvane::Sprite::EVENT_STARTED)
            playClip(kClipCurtainOpens);
        else if (animation == "curtainclose" && kind == Torvane::Sprite::EVENT_STARTED)
            playClip(kClipCurtainCloses);
    } else if (std::strcmp(sprite, "BoxTop") == 0 && animation == "move" &&
               kind == Torvane::SpriteAnimation::EVENT_ENDED) {
        playClip(kClipBoxMoved);
    }
}

// With a hop of 0.5 s the entrance takes 2 s: x is 1.2 at the start, 0.85 after 1 s and 0.5 at the
// end. The other states use 0.5 as well, so the change to MDAS_ARRIVAL causes no jump. Testing
// hops keeps a missing length from becoming a division by zero.
Torvane::Vector2 Screen_MysteryShow::_duckPosition() const
{
    // The hop entrance walks the duck in from the right to its mark.
    float fx = 0.5f;
    const float hops = mDuck ? 4.0f * mDuck->getAnimationLength("HopEntrance") : 0.0f;
    if (mState == MDAS_HOP_ENTRANCE && hops > 0.0f)
        fx = 1.2f - 0.7f * mStateTime / hops;
    return _stageCoord(fx, 0.92f);
}

// Draws everything in one pass and skips layer 0, so the show is not painted twice in a frame.
void Screen_MysteryShow::draw(int layer)
{
    if (layer == 0)
        return;
    setScreenProjection();
    Blending::premultiplied();
    mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    if (mDuck) {
        // Computed afresh for each draw, so the duck follows both the entrance and the stage's
        // translation.
        mDuck->setPosition(_duckPosition());
        mDuck->draw(&mSpriteBatch, true, false);
        mDuck->drawProps(&mSpriteBatch);
    }
    mCurtain->draw(&mSpriteBatch);
    mBoxBottom->draw(&mSpriteBatch);
    mBoxTop->draw(&mSpriteBatch);
    mWidgetMgr->drawLayerRange(mSpriteBatch, 10, -1);
    mSpriteBatch.flush();
}

} // namespace Rururuvo
