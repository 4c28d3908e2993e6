/*
 * Runs a timed wait screen with a fade in and out, and falls back to opening a store page by
 * address. Loading is a chain: enter() fetches the fade curve, its callback loads the layout, and
 * that callback starts the fade and asks for a network check. Messages and button presses mostly
 * set flags and timers; update() reads them and decides when to fall back, animate or remove the
 * screen. mFadeTime counts down in both directions, with mFadingOut telling which way the fade
 * runs.
 */
#include "Screens/Extras/Screen_Processing.h"

#include "Effects/Blending.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Host/HostMessageIds.h"
#include "Math/Curve.h"
#include "Math/CurveManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/HostMessage.h"
#include "Screens/Base/ScreenTypes.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"

#include <algorithm>
#include <cmath>

namespace Rururuvo {

namespace {

constexpr const char* kFadeCurve = "/Curves/ease_in_out.xml";
constexpr float kPi = 3.14159265f;

// Puts the fade value into all four channels, clamped to 0 to 1 first so that the conversion to a
// byte cannot wrap. A value of 0.5 gives 127, since 127.5 is cut down.
Torvane::Color fadeColour(float c)
{
    const uint8_t a = c <= 0.0f ? 0 : static_cast<uint8_t>(std::min(c, 1.0f) * 255.0f);
    return Torvane::Color(a, a, a, a);
}

} // namespace

// mFadeTime starts below zero, which keeps the fade in update() idle until the layout has loaded.
Screen_Processing::Screen_Processing()
    : VLScreen(ST_Processing), Torvane::MessageReceiver(Torvane::MC_APPLICATION), mFadeTime(-1.0f),
      mFadingOut(false), mIntroRunning(true), mReady(false), mBackPressed(false), mWaitTime(0.0f), mPaused(false),
      mGoNow(false), mRemoving(false), mSheetCancelled(false)
{
}

Screen_Processing::~Screen_Processing() = default;

void Screen_Processing::loadPropertyList(const Torvane::PropertyList& properties)
{
    // Without a "product" entry the name stays empty, which _openStorePageInstead() treats as an
    // unknown product.
    if (const Torvane::Property* product = properties.getValueForKey("product"))
        mProduct = product->asString();
}

void Screen_Processing::enter()
{
    Torvane::CurveManager::getManager()->getCurve(
        &mFadeCurve, kFadeCurve,
        Torvane::SharedPtr<Torvane::Callback>(
            new Torvane::MemberCallback<Screen_Processing>(this, &Screen_Processing::_curveLoadCallback)));
}

void Screen_Processing::_curveLoadCallback(void* result)
{
    const auto* loaded = static_cast<const Torvane::CurveManager::CurveLoadedParameters*>(result);
    // The layout is requested only from here, so without this curve result no widgets appear. The
    // wait timer in update() does not depend on it.
    if (loaded && loaded->path == kFadeCurve)
        _buildUI();
}

void Screen_Processing::_buildUI()
{
    Torvane::WidgetHelper::loadWidgetsXML(
        "/Data/SN_Processing.xml", mWidgetMgr,
        Torvane::SharedPtr<Torvane::Callback>(
            new Torvane::MemberCallback<Screen_Processing>(this, &Screen_Processing::_finishedLoadingWidgets)));
}

// On a 1000 by 800 screen, a button at x 400 starts at x -500, one at x 600 starts at x 1500, and
// one at x 500 keeps its x and starts at y 1000.
Torvane::Vector2 Screen_Processing::startPositionFor(const Torvane::Vector2& layout, const Torvane::Vector2& screen)
{
    if (layout.x < 0.475f * screen.x)
        return Torvane::Vector2(-0.5f * screen.x, layout.y);
    if (layout.x > 0.525f * screen.x)
        return Torvane::Vector2(1.5f * screen.x, layout.y);
    return Torvane::Vector2(layout.x, 1.25f * screen.y);
}

void Screen_Processing::_finishedLoadingWidgets(void* result)
{
    if (!static_cast<const Torvane::WidgetLoadResult*>(result)->ok) {
        Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_ERROR,
                                "Screen_Processing: /Data/SN_Processing.xml did not load\n");
        return;
    }
    // mReady doubles as the guard that sends the network check once, even if this callback runs
    // again.
    if (!mReady)
        sendToHost(MID_CheckNetwork);
    mReady = true;
    mFadeTime = FADE_LENGTH;
    for (int id : {CANCEL_BUTTON, SECOND_CANCEL_BUTTON}) {
        Torvane::Widget* button = mWidgetMgr->getWidget(id);
        if (!button)
            continue;
        // The loaded position is where the slide ends. A button missing from the layout gets no
        // entry, and _applyFade() checks for that.
        mLayoutPositions[id] = button->getLocalPosition();
        mStartPositions[id] = startPositionFor(button->getLocalPosition(), Torvane::ScreenCoord::sScreenSize);
    }
}

bool Screen_Processing::_openStorePageInstead()
{
    // An unknown product keeps this condition true on every update; the
    // sheet is cancelled once.
    if (!mSheetCancelled)
        sendToHost(MID_CancelStoreSheet);
    mSheetCancelled = true;
    Torvane::PropertyList byAddress;
    byAddress.setValueForKey("skipSKStore", Torvane::Property(1));
    // The match is exact, including case. For any other name the result is false, and update()
    // keeps the screen up instead of removing it.
    if (mProduct == "Dovel")
        sendToHost(MID_OpenDovelStorePage, byAddress);
    else if (mProduct == "Korrin")
        sendToHost(MID_OpenKorrinStorePage, byAddress);
    else
        return false;
    return true;
}

void Screen_Processing::_removeNow()
{
    mRemoving = true;
    // A screen update may not delete the running screen: the pop is queued
    // and lands at the next flush, before the next frame draws.
    Torvane::ScreenManager::popScreen(false, false);
    Torvane::ScreenManager::commitScreenChanges();
    Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_DEBUG, "Screen change complete\n");
}

void Screen_Processing::update(float elapsed, bool isTop)
{
    // Time spent paused or under another screen does not count towards the sheet timeout.
    if (!isTop || mPaused || mRemoving)
        return;
    mWaitTime += elapsed;

    // The order matters: the page is requested first, and the screen goes only if that succeeded.
    // A cancel sets mLeaving, which stops the timeout from opening a page; mGoNow does not wait
    // for the timeout.
    if (((mWaitTime > SHEET_TIMEOUT && !mLeaving) || mGoNow) && _openStorePageInstead() &&
        Torvane::ScreenManager::peekTop() == this) {
        _removeNow();
        return;
    }

    if (mReady) {
        // Turns half a circle per second. The remainder keeps the angle between -pi and pi, so 3.2
        // becomes about -3.08 and precision does not suffer on a long wait.
        if (Torvane::Widget* spinner = mWidgetMgr->getWidget(SPINNER); spinner && spinner->mVisible)
            spinner->setLocalAngle(std::remainder(spinner->getLocalAngle() + kPi * elapsed, 2.0f * kPi));
        if (mFadeTime > 0.0f) {
            mFadeTime -= elapsed;
            if (mFadeTime < 0.0f) {
                // Pinned to zero so that the last step is drawn at the exact end of the fade, not
                // past it.
                mFadeTime = 0.0f;
                mIntroRunning = false;
                if (mFadingOut && mLeaving && Torvane::ScreenManager::peekTop() == this) {
                    Torvane::ScreenManager::beginScreenChanges(Torvane::ScreenManager::SCM_FLUSH);
                    _removeNow();
                    return;
                }
            }
            // x rises from 0 to 0.5 on the way in and falls back on the way out; doubling it gives
            // the curve its 0 to 1 input, which relies on FADE_LENGTH being 0.5. With 0.3 seconds
            // left, the input is 0.4 fading in and 0.6 fading out.
            const float x = mFadingOut ? mFadeTime : FADE_LENGTH - mFadeTime;
            _applyFade(mFadeCurve ? mFadeCurve->evaluate(2.0f * x) : 2.0f * x);
        }
    }
    mWidgetMgr->update(elapsed);
}

// Takes 0 as hidden and 1 as fully shown. Labels change colour, while the cancel buttons slide
// between their stored positions.
void Screen_Processing::_applyFade(float c)
{
    const Torvane::Color colour = fadeColour(c);
    for (int id = 20; id <= 80; ++id) {
        Torvane::Widget* widget = mWidgetMgr->getWidget(id);
        if (!widget)
            continue;
        auto* label = dynamic_cast<Torvane::Widget_Label*>(widget);
        if (id == SPINNER && label) {
            label->mBGColor = colour;
        } else if (auto* button = dynamic_cast<Torvane::Widget_PushButton*>(widget)) {
            // Checked with count() because indexing a missing id would create a zero position and
            // drag the button there.
            if (mLayoutPositions.count(id)) {
                const Torvane::Vector2 s = mStartPositions[id];
                // A button going from x -500 to x 100 stands at -350 when c is 0.25.
                button->setLocalPosition(s + (mLayoutPositions[id] - s) * c);
            }
        } else if (label) {
            label->mTextColor = colour;
            if (label->mBGTexture)
                label->mBGColor = colour;
        }
    }
    // The panel and its shade have ids below the loop's range, so they are handled here. The panel
    // also grows from half size to full size, being at 0.75 when c is 0.5.
    if (mFadingOut || mIntroRunning) {
        if (auto* panel = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(PANEL))) {
            panel->mBGColor = colour;
            panel->setLocalScale(Torvane::Vector2(0.5f + 0.5f * c, 0.5f + 0.5f * c));
        }
        if (auto* shade = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(PANEL_SHADE)))
            shade->mBGColor = colour;
    }
}

void Screen_Processing::draw(int layer)
{
    if (layer == 0)
        return;
    setScreenProjection();
    // The fade colour is (a, a, a, a): premultiplied.
    Blending::premultiplied();
    mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    mWidgetMgr->drawAll(mSpriteBatch);
    mSpriteBatch.flush();
}

void Screen_Processing::handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet&, Torvane::Widget*)
{
    if (widgetId == CANCEL_BUTTON || widgetId == SECOND_CANCEL_BUTTON)
        backKeyPressed();
}

// Starts the fade-out but does not pop the screen; update() does that once the fade has run down.
// mBackPressed keeps repeated presses from restarting the fade.
void Screen_Processing::backKeyPressed()
{
    if (mBackPressed)
        return;
    mBackPressed = true;
    sendToHost(MID_CancelStoreSheet);
    mFadingOut = true;
    mLeaving = true;
    mFadeTime = FADE_LENGTH;
}

bool Screen_Processing::messageRx(const Torvane::Message& message)
{
    if (message.mID == MID_PauseProcessing) {
        const Torvane::Property* paused = message.mProperties.getValueForKey("Paused");
        // Only a "Paused" value of 1 pauses; a message without it resumes the wait.
        mPaused = paused && paused->asInt() == 1;
        return false;
    }
    if (message.mID == MID_ReportNetworkStatus) {
        Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_DEBUG,
                                "[Screen_Processing] Notify Network Connection Test\n");
        const Torvane::Property* connected = message.mProperties.getValueForKey("IsConnected");
        // A missing status counts as no connection. Only a flag is set here, and the next active
        // update() opens the page and leaves.
        if (!connected || connected->asInt() != 1)
            mGoNow = true;
        return true;
    }
    return false;
}

} // namespace Rururuvo
