/*
 * Shows an animated advert page whose widgets slide or fade between their layout state and an
 * off-screen or transparent one. Once the layout has loaded, _makeRecords() stores one record per
 * widget, and update() turns each record's remaining time into a progress value that
 * _applyRecord() draws from. Progress 0 is the layout state and 1 the hidden state, so arrival
 * runs it down and closing runs it up. The first record to finish also brings in the sheen on the
 * download button.
 */
#include "Screens/Extras/Screen_UpsellTillowmere2.h"

#include "Game/GameSettings.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Host/HostMessageIds.h"
#include "IO/FileManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/Transition.h"
#include "Screens/Base/HostMessage.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Menus/LocalisedImage.h"
#include "Text/TextManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Widgets/Button_Sheen.h"

#include <algorithm>
#include <cmath>

namespace Rururuvo {

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;

// Takes the given share off a channel: 200 at progress 0.25 becomes 150, and progress 1 gives 0.
// The clamp protects the byte conversion if progress leaves the 0 to 1 range.
uint8_t faded(uint8_t channel, float progress)
{
    const int value = channel - static_cast<int>(std::floor(channel * progress));
    return static_cast<uint8_t>(std::min(std::max(value, 0), 255));
}

// Alpha shrinks together with the colour channels, so a fully faded colour is zero in all four.
Torvane::Color faded(const Torvane::Color& colour, float progress)
{
    return Torvane::Color(faded(colour.r, progress), faded(colour.g, progress), faded(colour.b, progress),
                          faded(colour.a, progress));
}

} // namespace

Screen_UpsellTillowmere2::Screen_UpsellTillowmere2()
    : VLScreen(ST_UpsellTillowmere2), Torvane::MessageReceiver(Torvane::MC_APPLICATION), mClosing(false),
      mEntered(false), mTileLabel(nullptr), mTileTime(0.0f)
{
}

Screen_UpsellTillowmere2::~Screen_UpsellTillowmere2() = default;

void Screen_UpsellTillowmere2::enter()
{
    Torvane::PropertyList view;
    view.setValueForKey("Event", Torvane::Property("page_view"));
    view.setValueForKey("location", Torvane::Property("screen_upsell_tillowmere2"));
    sendToHost(MID_LogAnalyticsEvent, view);
    sendToHost(MID_HideAds);
    mEntered = true;
    _buildUI();
}

void Screen_UpsellTillowmere2::exit()
{
    // This is a raw pointer to a widget; clearing it makes update() stop moving the tiles after
    // the screen has been left.
    mTileLabel = nullptr;
}

void Screen_UpsellTillowmere2::_buildUI()
{
    Torvane::WidgetHelper::loadWidgetsXML(
        "/Data/SN_UpsellTillowmere2.xml", mWidgetMgr,
        Torvane::SharedPtr<Torvane::Callback>(new Torvane::MemberCallback<Screen_UpsellTillowmere2>(
            this, &Screen_UpsellTillowmere2::_finishedLoadingWidgets)));
}

void Screen_UpsellTillowmere2::_finishedLoadingWidgets(void* result)
{
    // Returning here leaves mTransitions empty and mTileLabel null, both of which update() copes
    // with.
    if (!static_cast<const Torvane::WidgetLoadResult*>(result)->ok) {
        Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_ERROR,
                                "Screen_UpsellTillowmere2: /Data/SN_UpsellTillowmere2.xml did not load\n");
        return;
    }
    auto* picture = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(PICTURE));
    if (picture && picture->mBGTexture) {
        const std::string variant = advertImagePath(picture->mBGTexture->getFileName());
        // An empty path means no lookup, and the picture from the layout stays.
        if (!variant.empty()) {
            Torvane::PropertyList lookup;
            lookup.setValueForKey(kLocalisedTextureKey, Torvane::Property(1));
            Torvane::FileManager::getInstancePtr()->fileExists(
                variant,
                Torvane::SharedPtr<Torvane::Callback>(new Torvane::MemberCallback<Screen_UpsellTillowmere2>(
                    this, &Screen_UpsellTillowmere2::_fileExistsCallback)),
                lookup, Torvane::FileManager::PP_PLATFORM_TAGS_FIRST);
        }
    }

    GameSettings::wrapTextInLabel(dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(DESCRIPTION)));
    mTileLabel = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(TILE_LABEL));

    if (Torvane::TextManager::mCurrentLanguage == Torvane::LANGUAGE_JAPANESE) {
        if (auto* download = dynamic_cast<Torvane::Widget_PushButton*>(mWidgetMgr->getWidget(DOWNLOAD_BUTTON))) {
            // Moves the text by a tenth of the button's height, 8 units on a button 80 high. The
            // highlight offset is set to match, so the text keeps its place when highlighted.
            download->mTextOffset = Torvane::Vector2(0.0f, 0.1f * download->mBaseSize.y);
            download->mTextHighlightOffset = download->mTextOffset;
        }
    }
    // Runs after the changes above because the records take the widgets' current state as the one
    // to arrive at.
    _makeRecords();
}

void Screen_UpsellTillowmere2::_fileExistsCallback(void* result)
{
    showFoundLocalisedImage(result, *mWidgetMgr, PICTURE);
}

// On a 1000 by 800 screen with a widget of 200 by 100, x 300 goes to x -200 and x 700 to x 1200.
// At x 500 the height decides: y 400 goes to y 900 and y 399 to y -100.
Torvane::Vector2 Screen_UpsellTillowmere2::offScreenPosition(const Torvane::Vector2& layout,
                                                             const Torvane::Vector2& scaledSize,
                                                             const Torvane::Vector2& screen)
{
    if (layout.x < 0.45f * screen.x)
        return Torvane::Vector2(-scaledSize.x, layout.y);
    if (layout.x > 0.55f * screen.x)
        return Torvane::Vector2(screen.x + scaledSize.x, layout.y);
    if (layout.y >= 0.5f * screen.y)
        return Torvane::Vector2(layout.x, screen.y + scaledSize.y);
    return Torvane::Vector2(layout.x, -scaledSize.y);
}

void Screen_UpsellTillowmere2::_makeRecords()
{
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    // Ids may have gaps, and the highest id itself is included. The sheen is added later and so
    // gets no record here.
    for (int id = 0; id <= mWidgetMgr->mHighestWidgetId; ++id) {
        Torvane::Widget* widget = mWidgetMgr->getWidget(id);
        if (!widget)
            continue;
        TransitionInfo record;
        record.mStartPosition = widget->getLocalPosition();
        if (id == TITLE || id == DESCRIPTION) {
            record.mTypes = {TT_COLOR};
            if (auto* label = dynamic_cast<Torvane::Widget_Label*>(widget)) {
                // Each colour is stored only when the label has something to show in it; otherwise
                // the record keeps its default opaque black.
                if (label->mBGTexture)
                    record.mBackgroundColor = label->mBGColor;
                if (!label->mText.empty())
                    record.mTextColor = label->mTextColor;
            }
        } else {
            record.mTypes = {TT_POSITION};
            // The base size is multiplied by the world scale so that a widget enlarged by its
            // layout still clears the screen edge.
            const Torvane::Vector2 scale = widget->getWorldScale();
            const Torvane::Vector2 size(scale.x * widget->mBaseSize.x, scale.y * widget->mBaseSize.y);
            record.mEndPosition = offScreenPosition(record.mStartPosition, size, screen);
        }
        // A full timer with mReverse set starts the arrival on the next update, from the hidden
        // state towards the layout.
        record.mTimeLeft = record.mDuration;
        record.mReverse = true;
        mTransitions[widget] = record;
    }
}

void Screen_UpsellTillowmere2::update(float elapsed, bool isTop)
{
    if (!isTop)
        return;
    mWidgetMgr->update(elapsed);

    for (auto& entry : mTransitions) {
        TransitionInfo& record = entry.second;
        if (record.mTimeLeft <= 0.0f)
            continue;
        record.mTimeLeft -= elapsed;
        // With 0.125 of 0.5 seconds left, f is 0.25: an arriving widget has progress 0.25 and a
        // closing one 0.75. The clamp makes the last step land exactly on 0 or 1.
        const float f = std::min(std::max(record.mTimeLeft / record.mDuration, 0.0f), 1.0f);
        const float progress = record.mReverse ? f : 1.0f - f;
        // Several records can finish in the same update; looking the sheen up by id keeps it to
        // one. Adding it changes the widget manager and not mTransitions, so the loop stays valid.
        if (record.mTimeLeft <= 0.0f && !mWidgetMgr->getWidget(SHINE))
            _addShine(elapsed);
        _applyRecord(entry.first, record, progress);
    }

    if (mTileLabel) {
        mTileTime += elapsed;
        // Sways up to 0.2 to either side, with one full swing taking about 19 seconds.
        mTileLabel->setTileOffset(Torvane::Vector2(0.2f * std::sin(mTileTime / 3.0f), 0.0f));
    }
}

void Screen_UpsellTillowmere2::_addShine(float elapsed)
{
    auto* download = dynamic_cast<Torvane::Widget_PushButton*>(mWidgetMgr->getWidget(DOWNLOAD_BUTTON));
    if (!download)
        return;
    auto* shine = new Button_Sheen(SHINE, download, "/Sprites/tillowmere2shineanimation.sprite");
    mWidgetMgr->addWidget(shine, 3);
    Torvane::Widget::WidgetActionRet ignored;
    // The manager has already updated its widgets for this frame, so the new sheen gets its first
    // step by hand.
    shine->update(elapsed, ignored);
}

void Screen_UpsellTillowmere2::_applyRecord(Torvane::Widget* widget, const TransitionInfo& record, float progress)
{
    for (TransitionType type : record.mTypes) {
        switch (type) {
        case TT_COLOR:
            if (auto* label = dynamic_cast<Torvane::Widget_Label*>(widget)) {
                // Computed from the stored colour and not the label's current one, so repeated
                // steps do not add up and the original colour returns at progress 0.
                label->mTextColor = faded(record.mTextColor, progress);
                if (label->mBGTexture)
                    label->mBGColor = faded(record.mBackgroundColor, progress);
            }
            break;
        case TT_POSITION: {
            // Leaves its place slowly and speeds up; arrives fast and settles.
            const float g = 1.0f - std::cos(progress * kHalfPi);
            widget->setLocalPosition(record.mStartPosition + (record.mEndPosition - record.mStartPosition) * g);
            break;
        }
        case TT_SCALE: {
            // Goes from full size at progress 0, through 0.75 at the middle, to half size at
            // progress 1.
            const float s = 0.75f + 0.25f * std::cos(progress * kPi);
            widget->setLocalScale(Torvane::Vector2(s, s));
            break;
        }
        }
    }
}

void Screen_UpsellTillowmere2::draw(int layer)
{
    if (layer == 0)
        return;
    setScreenProjection();
    // Nothing is drawn until enter() has run.
    if (mEntered)
        drawWidgetsInTwoBatches(*mWidgetMgr, mSpriteBatch, 5);
}

void Screen_UpsellTillowmere2::handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet&, Torvane::Widget*)
{
    if (widgetId == DOWNLOAD_BUTTON) {
        Torvane::PropertyList pressed;
        pressed.setValueForKey("Event", Torvane::Property("navigation_action"));
        pressed.setValueForKey("button_pressed", Torvane::Property("download"));
        pressed.setValueForKey("from_location", Torvane::Property("screen_upsell_tillowmere2"));
        sendToHost(MID_LogAnalyticsEvent, pressed);
        Torvane::PropertyList link;
        // The link is sent as a page number. It happens to equal the sheen's widget id, but the
        // two are unrelated and can change separately.
        link.setValueForKey("URLName", Torvane::Property(SEQUEL_STORE_PAGE));
        sendToHost(MID_OpenLink, link);
    } else if (widgetId == CLOSE_BUTTON) {
        _closeButtonPressed();
    }
}

void Screen_UpsellTillowmere2::backKeyPressed()
{
    _closeButtonPressed();
}

void Screen_UpsellTillowmere2::_closeButtonPressed()
{
    // The close button and the back key both end here; without this check a second press would
    // rewind the records and pop another screen.
    if (mClosing)
        return;
    mClosing = true;
    // The arrival runs forwards again while the fade covers the page.
    for (auto& entry : mTransitions) {
        // Finished records are rewound as well, so widgets that have long been at rest leave too.
        entry.second.mTimeLeft = entry.second.mDuration;
        entry.second.mReverse = false;
    }
    Torvane::ScreenManager::popScreen(false, false);
    Torvane::PropertyList fade;
    fade.setValueForKey(Torvane::Transition::tk_pauseLength, Torvane::Property(0.1f));
    Torvane::ScreenManager::commitScreenChanges(1, 0.5f, fade);
}

} // namespace Rururuvo
