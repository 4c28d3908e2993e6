/*
 * Shows an advertisement with one try button, its texts chosen from a table by the current
 * storyline and flavour. goNotify picks the texts and the button's position, and _updateUI fits
 * the texts into the widgets while the notice slides. Once it stands still, update repeats a round
 * on the button: pause, bounce, pause, glint, with the sprite's end event starting the next one.
 * mShineFinished and mShineDue say which pause is running, so they must be kept in step with the
 * timers. A tap logs the event and replaces the screen stack with the hub.
 */
#include "Screens/Notifications/IAPNotification.h"

#include "Game/GameSettings.h"
#include "Graphics/BitmapFont.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Sprite.h"
#include "Host/HostMessageIds.h"
#include "Math/CurveManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Notifications/NotificationSingleton.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Base/VLScreen.h"
#include "Text/TextManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/Message.h"
#include "Graphics/GUI/LabelFit.h"

#include <algorithm>

namespace Rururuvo {

namespace {

const char* const kShineSprite = "/Sprites/shineanimation.sprite";
const char* const kBounceCurve = "/Curves/one_to_one_bounce_fade.xml";
const float kPauseSeconds = 2.0f;
// update feeds the curve 1 - mBounceTimer, which runs from 0 to 1 only while this value is 1.
const float kBounceSeconds = 1.0f;
const float kRaiseFraction = 0.37f;

bool wrapsAsEastAsian(Torvane::Language language)
{
    return language == Torvane::LANGUAGE_JAPANESE || language == Torvane::LANGUAGE_CHINESE_SIMPLIFIED ||
           language == Torvane::LANGUAGE_CHINESE_TRADITIONAL;
}

struct PromotionTexts {
    int storyline;
    int flavour;
    const char* button;
    // Null: no message.
    const char* message;
};

const PromotionTexts kPromotions[] = {
    {1, 0, "AD_TRY_FREE_LBL", "AD_TOLVEK_STORY_LBL"},
    {1, 1, "AD_TOLVEK_HELP_LBL", "AD_TOLVEK_HUNGRY_LBL"},
    {1, 2, "AD_TRY_FREE_LBL", nullptr},
    {3, 0, "AD_TRY_FREE_LBL", "AD_MYSTERY_DUCK_LBL"},
    {3, 1, "AD_TRY_FREE_LBL", nullptr},
    {3, 2, "AD_TRY_FREE_LBL", nullptr},
};

} // namespace

IAPNotification::IAPNotification() : Torvane::MessageReceiver(Torvane::MC_APPLICATION)
{
    // While the curve is absent, update uses f = 1, which is the button's normal size.
    Torvane::CurveManager::getManager()->getCurve(&mBounceCurve, kBounceCurve, Torvane::SharedPtr<Torvane::Callback>());
}

IAPNotification::~IAPNotification()
{
    delete mShine;
}

bool IAPNotification::messageRx(const Torvane::Message&)
{
    return false;
}

void IAPNotification::widgetsLoaded()
{
    _loadSprites();
    mWidgetsReady = mTryButton != nullptr;
}

void IAPNotification::_loadSprites()
{
    // Clearing the pointer at once matters: the early return for a missing button would otherwise
    // leave it dangling, and draw tests only for null.
    delete mShine;
    mShine = nullptr;
    mTryButton = dynamic_cast<Torvane::Widget_PushButton*>(mWidgetMgr.getWidget(W_TRY));
    mMessageLabel = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr.getWidget(W_MESSAGE));
    if (!mTryButton) {
        Torvane::Logger::printf("QLH", Torvane::Logger::SEVERITY_ERROR, "%s: no try button (widget %d)\n",
                                mLayoutPath.c_str(), static_cast<int>(W_TRY));
        return;
    }
    // Resting values. The bounce and the shift in _chooseTexts are computed from them rather than
    // from the button's current size and place, so repeated showings do not add up.
    mButtonSize = mTryButton->getSize();
    mButtonPosition = mTryButton->getLocalPosition();

    auto* shine = new Torvane::Sprite("ButtonShine", mTryButton->getWorldPosition(), mTryButton->getWorldAngle(),
                                      Torvane::Vector2(1.0f, 1.0f), 0);
    shine->loadFromXML(kShineSprite, Torvane::SharedPtr<Torvane::Callback>());
    shine->mEventCallback = Torvane::SharedPtr<Torvane::Callback>(
        new Torvane::MemberCallback<IAPNotification>(this, &IAPNotification::_spriteAnimationEventCallback));

    float k = 1.0f;
    Torvane::SharedPtr<Torvane::SpriteAnimation> animation = shine->getCurrentAnimation();
    if (animation) {
        if (animation->getFPS() > 0.0f)
            animation->play(2.0f / animation->getFPS());
        const float frameHeight = shine->getCurrentSize().y;
        // Scales the frame to 0.935 of the button's height: a button 80 high and a frame 100 high
        // give k = 0.748. Without an animation or a positive frame height k stays 1.
        if (frameHeight > 0.0f)
            k = static_cast<float>(static_cast<double>(mButtonSize.y) * 0.935 / static_cast<double>(frameHeight));
        animation->stop();
    }
    shine->setLocalScale(Torvane::Vector2(k, k));
    mShine = shine;
    _placeShine();
    mShine->setLayer(mTryButton->getLayer());
    mShine->mVisible = false;
}

// Needs both the sprite and the button, and the sprite's scale must be set first. The position
// does not follow the button by itself, so it is set again before each glint. The shift is half
// the difference in size: a 100 x 70 glint on a 200 x 80 button moves by (-50, -5).
void IAPNotification::_placeShine()
{
    const Torvane::Vector2 shown = mShine->getWorldScale() * mShine->getCurrentSize();
    mShine->setLocalPosition(mTryButton->getWorldPosition() + (shown - mButtonSize) * 0.5f);
}

// Returns false and keeps the previous texts when no row matches. An empty mLabelText later tells
// _updateUI to hide the label.
bool IAPNotification::_chooseTexts()
{
    for (const PromotionTexts& promotion : kPromotions) {
        if (promotion.storyline != GameSettings::currentADStoryLine || promotion.flavour != GameSettings::currentADFlavor)
            continue;
        mButtonText = Torvane::TextManager::getString(promotion.button);
        mLabelText = promotion.message ? Torvane::TextManager::getString(promotion.message) : std::string();
        Torvane::Vector2 position = mButtonPosition;
        // Without a message the button moves towards smaller y: a base height of 100 at world
        // scale 1 takes off 37.
        if (!promotion.message)
            position.y -= kRaiseFraction * mTryButton->mBaseSize.y * mTryButton->getWorldScale().y;
        mTryButton->setLocalPosition(position);
        if (mMessageLabel && !promotion.message)
            mMessageLabel->mVisible = false;
        return true;
    }
    return false;
}

// The text passed in is ignored. The root's scale is set before _chooseTexts, which reads the
// button's world scale.
void IAPNotification::goNotify(const std::string&, float duration)
{
    if (!mWidgetsReady)
        return;
    mDuration = duration;
    Torvane::Node* root = mWidgetMgr.getRoot();
    mBasePosition = mInBehavior.mPosition;
    root->setLocalPosition(mBasePosition);
    mBaseScale = mInBehavior.mScale;
    root->setLocalScale(mBaseScale);

    mTryButton->setEnabled(true);
    _chooseTexts();

    mState = NS_ENTERING;
    if (mShine)
        mShine->mVisible = false;
    // Starts with the pause before the bounce, even when the previous showing was cut off during a
    // glint and its end event never came.
    mShineFinished = true;
}

// Runs on each update of a slide and sets the raw strings again before fitting, so line breaks
// from the last fit are not fitted a second time.
void IAPNotification::_updateUI()
{
    if (mMessageLabel) {
        if (mLabelText.empty()) {
            mMessageLabel->mVisible = false;
        } else {
            // A message after a showing without one must be seen again.
            mMessageLabel->mVisible = true;
            mMessageLabel->setText(mLabelText);
            _wrapTextInLabel(mMessageLabel);
        }
    }
    if (mTryButton && !mButtonText.empty()) {
        mTryButton->mText = mButtonText;
        _wrapTextInButton(mTryButton);
    }
}

void IAPNotification::_wrapTextInLabel(Torvane::Widget_Label* label)
{
    Torvane::BitmapFont* font = label->mFont;
    if (!font || font->getLineHeight() <= 0.0f)
        return;
    const Torvane::Vector2 scale = label->getWorldScale();
    const Torvane::Vector2 box(label->mBaseSize.x * scale.x - label->mPaddingLeft - label->mPaddingRight,
                               label->mBaseSize.y * scale.y - label->mPaddingTop - label->mPaddingBottom);
    // The wanted line height is 42 on screens at least 384 wide and 20 below that: a font line of
    // 60 gives 42 / 60 = 0.7, or 0.63 for the languages that wrap as East Asian.
    float wanted = (Torvane::ScreenCoord::sScreenSize.x >= 384.0f ? 42.0f : 20.0f) / font->getLineHeight();
    if (wrapsAsEastAsian(Torvane::TextManager::mCurrentLanguage))
        wanted *= 0.9f;
    float fitted = wanted;
    const std::string wrapped = Torvane::LabelFit::fit(*font, fitted, label->mText, wanted, box);
    label->setText(wrapped);
    label->mHAlign = Torvane::Widget_Label::HA_CENTER;
    label->_setTextTopLeft();
}

void IAPNotification::_wrapTextInButton(Torvane::Widget_PushButton* button)
{
    // Fitted with the font the button draws with, or the ink would be
    // measured by another face than the one that shows.
    Torvane::BitmapFont* font = button->mFont;
    if (!font || font->getLineHeight() <= 0.0f)
        return;
    const float base = 21.0f / font->getLineHeight();
    // The same growth with the screen width as in SettingsPageSlide::textScale, reduced to 0.9 for
    // East Asian wrapping: a width of 544 and a line height of 42 give 1.5 x 0.5 = 0.75, or 0.675.
    const float wide = (Torvane::ScreenCoord::sScreenSize.x - 320.0f) * 0.002232143f;
    float multiplier = wide > 0.0f ? std::min(wide, 1.0f) + 1.0f : 1.0f;
    if (wrapsAsEastAsian(Torvane::TextManager::mCurrentLanguage))
        multiplier *= 0.9f;
    const Torvane::Vector2 size = button->getSize();
    const Torvane::Vector2 box(size.x - button->mEdgePaddingH, size.y - button->mEdgePaddingV);
    float fitted = multiplier * base;
    button->mText = Torvane::LabelFit::fit(*font, fitted, button->mText, multiplier * base, box);
    button->mTextScale = fitted;
}

void IAPNotification::handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet&, Torvane::Widget*)
{
    if (widgetId != W_TRY)
        return;
    const int storyline = GameSettings::currentADStoryLine;
    // Storyline 1 with flavour 2 is logged as "tolvek_flavor2_try"; a storyline other than 1 and 3
    // leaves the word empty.
    const std::string word = storyline == 1 ? "tolvek" : storyline == 3 ? "mystery" : "";
    Torvane::Message analytics(Torvane::MC_APPLICATION, MID_LogAnalyticsEvent);
    analytics.mProperties.setValueForKey("Event", Torvane::Property("navigation_action"));
    analytics.mProperties.setValueForKey("device_id", Torvane::Property("NULL"));
    analytics.mProperties.setValueForKey("player_id", Torvane::Property("NULL"));
    analytics.mProperties.setValueForKey(
        "button_pressed",
        Torvane::Property(word + "_flavor" + std::to_string(GameSettings::currentADFlavor) + "_try"));
    analytics.mProperties.setValueForKey("from_location", Torvane::Property(GameSettings::currentADScreen));
    analytics.mProperties.setValueForKey("to_location", Torvane::Property("screen_hub"));
    Torvane::BroadcastManager::getInstancePtr()->messageTx(analytics);

    Torvane::ScreenManager::popAllScreens();
    Torvane::PropertyList hub;
    hub.setValueForKey("FocusOnStoryLine", Torvane::Property(storyline));
    Torvane::ScreenManager::pushScreen(ST_Hub, hub);
    VLScreen::commitWithStandardFade();

    GameSettings::hideIAPADBanners();
}

// Ends a round: with mShineFinished set and the pause timer at 0, update begins the next pause.
// The cast relies on being registered only as the sprite's mEventCallback.
void IAPNotification::_spriteAnimationEventCallback(void* event)
{
    const auto* params = static_cast<const Torvane::Sprite::AnimationEventCallbackParameters*>(event);
    if (params->event != Torvane::SpriteAnimation::EVENT_ENDED)
        return;
    if (mShine)
        mShine->mVisible = false;
    mShineFinished = true;
    mPauseTimer = 0.0f;
    mBounceTimer = 0.0f;
}

void IAPNotification::draw(Torvane::SpriteBatch& batch)
{
    Notification::draw(batch);
    if (mShine)
        mShine->draw(&batch);
}

int IAPNotification::update(float dt)
{
    // Outside NS_SHOWING the glint neither advances nor shows, since its position would not follow
    // the sliding button.
    if (mState == NS_SHOWING) {
        if (mShine)
            mShine->update(dt);
    } else {
        if (mShine && mShine->mVisible)
            mShine->mVisible = false;
        if (mState == NS_ENTERING || mState == NS_LEAVING)
            _updateUI();
    }

    if (mState == NS_SHOWING) {
        const bool shineFinished = mShineFinished;
        const bool shineDue = mShineDue;
        if (shineFinished) {
            if (mPauseTimer <= kPauseSeconds) {
                mPauseTimer += dt;
            } else {
                if (mShine)
                    mShine->mVisible = false;
                mBounceTimer = kBounceSeconds;
                mShineFinished = false;
            }
        }
        if (shineDue) {
            // If the button is hidden when the delay is over, mShineDue stays set and the glint is
            // tried again on each update.
            if (mShineDelay <= kPauseSeconds) {
                mShineDelay += dt;
            } else if (mTryButton && mTryButton->mVisible && mShine) {
                if (Torvane::SharedPtr<Torvane::SpriteAnimation> current = mShine->getCurrentAnimation())
                    current->stop();
                _placeShine();
                mShine->mVisible = true;
                mShine->playAnimation("shine");
                mShineDue = false;
                mShineDelay = 0.0f;
            }
        }
    }

    // Stands outside the NS_SHOWING test, so a bounce under way runs on to its end even if the
    // notice starts to leave.
    if (mBounceTimer > 0.0f) {
        mBounceTimer -= dt;
        // Reaching 0 exactly ends the bounce too; otherwise the glint would never come.
        if (mBounceTimer <= 0.0f) {
            mBounceTimer = 0.0f;
            mShineDelay = 0.0f;
            mShineFinished = false;
            mShineDue = true;
        }
        if (mTryButton) {
            const float f = mBounceCurve ? mBounceCurve->evaluate(1.0f - mBounceTimer) : 1.0f;
            // Width and height change in opposite directions: a 200 x 80 button is 150 x 100 at f
            // = 0 and 200 x 80 again at f = 1.
            mTryButton->setBaseSize(
                Torvane::Vector2(mButtonSize.x * (0.75f + 0.25f * f), mButtonSize.y * (1.25f - 0.25f * f)));
        }
    }

    return Notification::update(dt);
}

} // namespace Rururuvo
