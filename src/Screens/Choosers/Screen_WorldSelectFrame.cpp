/*
 * Advances and draws the chooser each frame, driven by countdown timers that other methods start.
 * The widget manager is updated first, and the bounce, reveal and tile effects are then applied on
 * top of the widgets' state. A reveal runs as numbered steps: _updateReveal animates the current
 * one and _endRevealStep picks the next, with step 0 meaning idle. If a calendar sprite is
 * playing, the end of its animation completes the reveal and gives the menu buttons back. Ad zone
 * loading and network checks are polled from the same update.
 */
#include "Screens/Choosers/Screen_WorldSelect.h"

#include "Game/GameSettings.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_ScrollableSet.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Sprite.h"
#include "Graphics/SpriteAnimation.h"
#include "Host/HostMessageIds.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"

#include <algorithm>
#include <cmath>

namespace Rururuvo {

using Torvane::Vector2;
using Torvane::Widget;

namespace {

// Must match the time that _bounce puts into mPulseTimer, or the curve would start partway or run
// past its end.
const float kBounceLength = 0.5f;
// Divides the time left to give the volume, so it has to equal the starting value set in
// _pressPack.
const float kMusicFadeLength = 0.25f;
const float kZonePollInterval = 2.0f;

// Amount 0 keeps the component and 1 takes it to 0: 200 at 0.25 becomes 200 - 50 = 150. The clamp
// keeps the result a valid colour byte.
int fade(int component, float amount)
{
    return std::clamp(component + static_cast<int>(-component * amount), 0, 255);
}

// Alpha shrinks along with the colour channels, so a full fade ends fully transparent.
Torvane::Color faded(const Torvane::Color& colour, float amount)
{
    return Torvane::Color(fade(colour.r, amount), fade(colour.g, amount), fade(colour.b, amount),
                          fade(colour.a, amount));
}

} // namespace

void Screen_WorldSelect::update(float elapsed, bool)
{
    // These sprites ended during an earlier update call, which has since returned, so nothing is
    // still running inside them.
    for (Torvane::Sprite* sprite : mFinishedSprites)
        delete sprite;
    mFinishedSprites.clear();
    mElapsed += elapsed;
    mWidgetMgr->update(elapsed);
    _updateBounce(elapsed);
    _updateReveal(elapsed);

    if (mCalendarPromoPackID != -1 && mCalendarPromoSprite) {
        // Copied every frame so the sprite stays on its widget while the carousel scrolls.
        if (Widget* calendar = mWidgetMgr->getWidget(mCalendarPromoPackID))
            mCalendarPromoSprite->setLocalPosition(calendar->getWorldPosition());
        // May run _spriteAnimationEventCallback, which sets the pointer to null, so don't use the
        // sprite after this call without checking again.
        mCalendarPromoSprite->update(elapsed);
    }

    // A dynamic_cast of null gives null, so an absent widget is skipped just like one of another
    // type. The value swings between -0.002 and 0.002 about every 19 seconds; the second strip
    // trails by two seconds at half the strength.
    if (auto* strip = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(1120))) {
        strip->setTileAnimation(Vector2(static_cast<float>(std::sin(mElapsed * 0.3333333) * 0.002), 0.0f));
        if (auto* second = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(1121)))
            second->setTileAnimation(
                Vector2(static_cast<float>(std::sin((mElapsed - 2.0) * 0.3333333) * 0.001), 0.0f));
    }
    if (auto* stars = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(1510)))
        stars->setTileAnimation(STAR_TILE_SPEED);

    if (mMusicFadeTimer > 0.0f) {
        // Clamping makes the last volume exactly 0. With 0.2 left of 0.25 the volume is 0.8. The
        // timer runs down even while music is off.
        mMusicFadeTimer = std::max(mMusicFadeTimer - elapsed, 0.0f);
        if (GameSettings::musicOn)
            Torvane::SoundManager::getInstancePtr()->setMusicVolume(mMusicFadeTimer / kMusicFadeLength);
    }
    if (mTolvekBadgeShown) {
        if (Widget* badge = mWidgetMgr->getWidget(1123)) {
            // Pulses between 0.8 and 1.0, a little faster than once a second.
            const float s = 0.9f + 0.1f * std::sin(mElapsed * 8.0f);
            badge->setLocalScale(Vector2(s, s));
        }
    }
    _updateZones(elapsed);
}

// Each frame computes the size afresh from a stored base size, so the stretching never
// accumulates.
void Screen_WorldSelect::_updateBounce(float dt)
{
    if (mPulseTimer <= 0.0f)
        return;
    mPulseTimer = std::max(mPulseTimer - dt, 0.0f);
    // Maps the half second onto 0 to 1: after 0.125 s the timer holds 0.375 and the curve is read
    // at 0.25. Without a curve the value 1 leaves the size unchanged.
    const float a = mBounceCurve ? mBounceCurve->evaluate(2.0f * (kBounceLength - mPulseTimer)) : 1.0f;
    // At 0 the widget is 0.85 wide and 1.15 tall, at 1 it is normal; width and height factors add
    // up to 2.
    const Vector2 factor(0.85f + 0.15f * a, 1.15f - 0.15f * a);
    Widget* widget = mWidgetMgr->getWidget(mPulseWidgetID);
    if (!widget)
        return;
    auto scaled = [&factor](const Vector2& size) { return Vector2(size.x * factor.x, size.y * factor.y); };
    const int w = mPulseWidgetID;
    if (_isRegularPack(w) && _packOpen(w - mFirstPackID)) {
        widget->setBaseSize(scaled(mButtonBaseSize));
        return;
    }
    // Locked packs and special entries come here. The factors give each special widget its own
    // base size, and the companions at +601 and +701 are squashed with it where they exist.
    Vector2 base = mButtonBaseSize;
    if (w == mTolvekTeaserID)
        base = Vector2(mIconBaseSize.x * 1.206154f, mIconBaseSize.y * 1.206154f);
    else if (w == mMerchID)
        base = Vector2(mIconBaseSize.x * 1.289231f, mIconBaseSize.y * 1.089231f);
    else if (w == mCalendarPromoID)
        base = mCalendarPackPlayable ? Vector2(mIconBaseSize.x * 1.3f, mIconBaseSize.y * 1.126667f) : mIconBaseSize;
    widget->setBaseSize(scaled(base));
    if (Widget* frame = mWidgetMgr->getWidget(w + 601))
        frame->setBaseSize(scaled(mIconBaseSize));
    if (Widget* icon = mWidgetMgr->getWidget(w + 701))
        icon->setBaseSize(scaled(mBadgeBaseSize));
}

void Screen_WorldSelect::_updateReveal(float dt)
{
    if (mRevealTimer <= 0.0f)
        return;
    mRevealTimer -= dt;
    // Ending a step changes mRevealStep and mRevealTimer, so the code below already works with the
    // new step.
    if (mRevealTimer < 0.0f)
        _endRevealStep();

    if (mRevealStep == 2 && !mShowTolvekReveal) {
        // Turns from 0 to 80 as the half second runs out; with 0.25 left it is at 40.
        if (Widget* top = mWidgetMgr->getWidget(mRevealPackID + 401))
            top->setRotation((0.5f - mRevealTimer) * 160.0f);
    } else if (mRevealStep == 3) {
        // Grows from 0 to 1 over the one-second step. With 0.75 left u is 0.25 and v is 255 - 63 =
        // 192.
        const float u = mRevealTimer > 0.0f ? std::clamp(1.0f - mRevealTimer, 0.0f, 1.0f) : 0.0f;
        const int v = std::clamp(255 + static_cast<int>(-255.0f * u), 0, 255);
        for (int offset : {501, 401, 301}) {
            if (auto* label = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(mRevealPackID + offset)))
                label->mBGColor = Torvane::Color(v, v, v, v);
        }
        if (auto* water = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(1122)))
            water->mBGColor = faded(mLockColor, u);
        if (auto* stars = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(mRevealPackID + 201)))
            stars->mTextColor = faded(mStarLabelColor, u);
    }
}

// Steps 1, 2 and 3 follow one another and then go idle, while 4 and 5 go idle at once. The
// durations set here are the ones _updateReveal's formulas count down from.
void Screen_WorldSelect::_endRevealStep()
{
    auto* carousel = dynamic_cast<Torvane::Widget_ScrollableSet*>(mWidgetMgr->getWidget(1005));
    Torvane::SoundManager* sound = Torvane::SoundManager::getInstancePtr();
    const bool calendar = mCalendarPromoPackID != -1 && mCalendarPromoSprite;
    switch (mRevealStep) {
    case 1:
        sound->playSoundFromGroup(132, 1.0f, 1.0f);
        mRevealTimer = 0.5f;
        mRevealStep = 2;
        if (carousel)
            carousel->dollyFromTo(mMoveToPack, mMoveToPack, 0.5f);
        return;
    case 2:
        mRevealTimer = 1.0f;
        mRevealStep = 3;
        if (auto* water = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(1122)))
            water->setTileAnimation(Vector2(0.01f, -0.01f));
        if (carousel)
            carousel->dollyFromTo(mMoveToPack, mMoveToPack, 1.0f);
        return;
    case 3:
        mRevealTimer = 0.0f;
        mRevealStep = 0;
        for (int id : {mRevealPackID + 201, mRevealPackID + 301, mRevealPackID + 401, mRevealPackID + 501, 1122}) {
            if (Widget* widget = mWidgetMgr->getWidget(id))
                widget->mVisible = false;
        }
        _enableMenuButtons();
        return;
    case 4:
        mRevealTimer = 0.0f;
        mRevealStep = 0;
        // Returns without enabling the buttons; the sprite's end callback does that once the
        // opening animation is over.
        if (calendar) {
            mCalendarPromoSprite->playAnimation("Open");
            sound->playSoundFromGroup(212, 1.0f, 1.0f);
            return;
        }
        if (mShowTolvekReveal) {
            Torvane::PropertyList dialogue;
            dialogue.setValueForKey("DialogueType", Torvane::Property(0));
            dialogue.setValueForKey("Header", Torvane::Property(Torvane::TextManager::getString("TOLVEK_REVEAL_TITLE")));
            dialogue.setValueForKey("Body", Torvane::Property(Torvane::TextManager::getString("TOLVEK_REVEAL_BODY")));
            _openDialogue(dialogue);
        } else {
            // mMoveToPack counts carousel rows, including the special ones in front: row 5 with 2
            // special rows is pack index 3.
            _showLockedNotice(mMoveToPack - mSpecialRowsBeforeFirstPack);
        }
        _enableMenuButtons();
        return;
    case 5:
        mRevealTimer = 0.0f;
        mRevealStep = 0;
        if (calendar) {
            mCalendarPromoSprite->playAnimation("Open");
            sound->playSoundFromGroup(212, 1.0f, 1.0f);
            return;
        }
        _enableMenuButtons();
        return;
    default:
        return;
    }
}

// Rectangles are sent every frame so the zones follow their scrolling widgets. An id below 1 means
// the widget is absent.
void Screen_WorldSelect::_updateZones(float dt)
{
    if (mComingSoonID >= 1)
        _sendZoneRect(0, mComingSoonID, true);
    if (mMoreOmbrelID >= 1 && mHasSecondAdZone)
        _sendZoneRect(1, mMoreOmbrelID, true);

    mAdZoneTimer += dt;
    if (mAdZoneTimer <= kZonePollInterval)
        return;
    mAdZoneTimer = 0.0f;
    // Loaded is set on request, not on completion, which prevents repeated requests. In all other
    // cases the network is checked, so a dropped connection is noticed even after loading.
    if (!mAdZonesLoaded && mNetworkAvailable) {
        mAdZonesLoaded = true;
        _sendZone(MID_LoadAdZone, 0);
        _sendZone(MID_LoadAdZone, 1);
    } else {
        _send(MID_CheckNetwork);
    }
}

void Screen_WorldSelect::_enableMenuButtons()
{
    // Widget 1100 stands for the pair: without it, 1101 is skipped too.
    const bool extras = mWidgetMgr->getWidget(1100) != nullptr;
    for (int id : {1004, 1006, 0, 1100, 1101}) {
        if (id >= 1100 && !extras)
            continue;
        if (Widget* widget = mWidgetMgr->getWidget(id))
            widget->setEnabled(true);
    }
}

// Ignores null records, events other than the end, and calls after the sprite is gone. The real
// widget is shifted by the last frame's offset and shown in the sprite's place.
void Screen_WorldSelect::_spriteAnimationEventCallback(void* event)
{
    const auto* record = static_cast<const Torvane::Sprite::AnimationEventCallbackParameters*>(event);
    if (!record || record->event != Torvane::SpriteAnimation::EVENT_ENDED || !mCalendarPromoSprite)
        return;
    if (Widget* calendar = mWidgetMgr->getWidget(mCalendarPromoPackID)) {
        calendar->applyPositionOffset(mCalendarPromoSprite->getCurrentFrameOffset());
        calendar->mVisible = true;
    }
    // Needs the id, so it comes before the reset to -1 that stops update and draw from using the
    // sprite.
    _bounce(mCalendarPromoPackID);
    mCalendarPromoPackID = -1;
    // The sprite is reporting from inside its own update: it is freed once that returns.
    Torvane::Sprite* finished = mCalendarPromoSprite;
    mCalendarPromoSprite = nullptr;
    mFinishedSprites.push_back(finished);
    _enableMenuButtons();
}

void Screen_WorldSelect::draw(int layer)
{
    if (layer == 0)
        return;
    setScreenProjection();
    drawWidgetLayers(*mWidgetMgr, mSpriteBatch);
    // Drawn after the widgets, in its own batch, so the sprite appears on top of them.
    if (mCalendarPromoPackID != -1 && mCalendarPromoSprite) {
        mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
        mCalendarPromoSprite->draw(&mSpriteBatch);
        mSpriteBatch.flush();
    }
}

} // namespace Rururuvo
