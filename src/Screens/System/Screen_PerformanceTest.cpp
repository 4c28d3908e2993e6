/*
 * Times frames while the level below plays and lowers the quality until the speed is good enough.
 * Entering applies the starting quality and requests the layout; update measures nothing until
 * that layout has loaded. After the warm-up, each full window is judged by _endWindow, which
 * either finishes or steps down and starts another window. The window's time, frame count and two
 * longest frames belong together and are reset together. Finishing stores the result and replaces
 * all screens with the world select.
 */
#include "Screens/System/Screen_PerformanceTest.h"

#include "Effects/Blending.h"
#include "Screens/Base/HostMessage.h"
#include "Game/GameSettings.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_ProgressBar.h"
#include "Host/HostMessageIds.h"
#include "IO/FileManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Notifications/NotificationPresenter.h"
#include "Screens/Notifications/NotificationSingleton.h"
#include "Screens/Base/ScreenTypes.h"
#include "Text/TextManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/Message.h"
#include "Utilities/PlatformManager.h"

#include <algorithm>
#include <string>

namespace Rururuvo {

Screen_PerformanceTest::Screen_PerformanceTest()
    : VLScreen(ST_PerformanceTest), mWindowTime(0.0f), mWindowFrames(0), mQualityLevel(4), mWarmedUp(false),
      mFinished(false), mReady(false), mLongestFrame(0.0f), mSecondLongestFrame(0.0f)
{
}

// Each result is a single bit, because _applyQuality combines it with the other platform flags by
// OR.
uint32_t Screen_PerformanceTest::performanceClassFor(int qualityLevel)
{
    if (qualityLevel >= 4)
        return 512;
    return qualityLevel >= 2 ? 128 : 64;
}

void Screen_PerformanceTest::enter()
{
    Torvane::PropertyList analytics;
    analytics.setValueForKey("Event", Torvane::Property("ScreenEvent"));
    analytics.setValueForKey("ScreenEnter", Torvane::Property("Screen_PerformanceTest"));
    sendToHost(MID_LogAnalyticsEvent, analytics);

    // Without render targets the higher levels cannot draw at all.
    if (!Torvane::GraphicsGL::getExtensions().hasRenderToTexture)
        mQualityLevel = 1;
    // Comes after the fallback to level 1, so that level's class is the one applied, and before
    // _buildUI, so the platform tags are up to date when the layout is requested.
    _applyQuality();
    _buildUI();
    sendToHost(MID_HideAds);
}

void Screen_PerformanceTest::_applyQuality()
{
    Torvane::PlatformManager* platform = Torvane::PlatformManager::getInstancePtr();
    platform->mPerformanceClass = performanceClassFor(mQualityLevel);
    // Rebuilt from its four parts instead of adding a bit, since going from 512 to 128 would
    // otherwise leave both classes set.
    platform->mPlatformFlags =
        platform->mDisplayClass | platform->mDeviceFamily | platform->mPerformanceClass | platform->mMemoryClass;
    // The tags have to follow the new flags before the level and the fluids reload, or those would
    // still load for the previous class.
    Torvane::FileManager::getInstancePtr()->updatePlatformTags();
    if (Torvane::GameScreen* level = Torvane::ScreenManager::getScreenWithName(ST_WaterTest))
        level->recreateGraphicsContext();
    GameSettings::loadFluidTextures();
}

void Screen_PerformanceTest::_buildUI()
{
    Torvane::WidgetHelper::loadWidgetsXML(
        "/Data/SN_PerformanceTest.xml", mWidgetMgr,
        Torvane::SharedPtr<Torvane::Callback>(new Torvane::MemberCallback<Screen_PerformanceTest>(
            this, &Screen_PerformanceTest::_finishedLoadingWidgets)));
}

void Screen_PerformanceTest::_finishedLoadingWidgets(void* result)
{
    // Update returns early until this is set, so the time spent loading the layout never counts
    // towards the warm-up or a window.
    if (static_cast<const Torvane::WidgetLoadResult*>(result)->ok)
        mReady = true;
}

void Screen_PerformanceTest::beingStacked()
{
    mWidgetMgr->_clearFingers();
}

void Screen_PerformanceTest::backKeyPressed()
{
    mLeaving = true;
}

void Screen_PerformanceTest::update(float elapsed, bool isTop)
{
    // Frames during which another screen covers this one are not measured.
    if (!mReady || !isTop)
        return;
    mWidgetMgr->update(elapsed);
    // The widgets keep running during the closing fade, but the measuring stops, so _finish cannot
    // run a second time.
    if (mFinished)
        return;

    mWindowTime += elapsed;
    ++mWindowFrames;
    _trackFrame(elapsed);

    if (!mWarmedUp) {
        if (mWindowTime < WARM_UP_SECONDS)
            return;
        mWarmedUp = true;
        // The warm-up's hitches belong to no window.
        _startWindow();
    }

    // The factor is one over WINDOW_SECONDS and has to change with it: 2 seconds into a window the
    // bar shows 0.5.
    if (auto* progress = dynamic_cast<Torvane::Widget_ProgressBar*>(mWidgetMgr->getWidget(W_PROGRESS)))
        progress->updateValue(mWindowTime * 0.25f);
    _showCurrentRate();

    if (mWindowTime >= WINDOW_SECONDS)
        _endWindow();
}

void Screen_PerformanceTest::_startWindow()
{
    mWindowTime = 0.0f;
    mWindowFrames = 0;
    mLongestFrame = 0.0f;
    mSecondLongestFrame = 0.0f;
}

// Keeps the two largest values in one pass. Frames of 0.02, 0.05 and 0.03 leave 0.05 as the
// longest and 0.03 as the second: 0.05 first moves 0.02 down, then 0.03 replaces it. A frame equal
// to the longest becomes the second.
void Screen_PerformanceTest::_trackFrame(float dt)
{
    if (dt <= mSecondLongestFrame)
        return;
    if (dt > mLongestFrame) {
        mSecondLongestFrame = mLongestFrame;
        mLongestFrame = dt;
    } else {
        mSecondLongestFrame = dt;
    }
}

// Shows the plain average so far, hitches included, so it can be lower than the figure
// _windowAverage judges by.
void Screen_PerformanceTest::_showCurrentRate()
{
    // An empty window has no rate yet.
    const float rate = mWindowFrames > 0 && mWindowTime > 0.0f
                           ? 1.0f / (mWindowTime / static_cast<float>(mWindowFrames))
                           : 0.0f;
    if (auto* label = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(W_RATE)))
        // Capped so that a run of near-zero frames cannot overflow the integer.
        label->setText(std::to_string(static_cast<int>(std::min(rate, 1.0e6f))));
    // Provisional while a window runs; _finish replaces it with its own choice when the device is
    // fast enough.
    GameSettings::TargetFramerate = rate > SHOWN_FULL_FRAMERATE ? 1 : 0;
}

// Takes out two hitches that would spoil an otherwise smooth window. With 102 frames in 4 seconds,
// the longest 0.3 and 0.2, the other 100 frames took 3.5 seconds: about 28.6 frames per second
// instead of 25.5. With two frames or fewer, or no time left over, the plain average is used.
float Screen_PerformanceTest::_windowAverage() const
{
    const float rest = mWindowTime - mLongestFrame - mSecondLongestFrame;
    if (mWindowFrames <= 2 || rest <= 0.0f)
        return static_cast<float>(mWindowFrames) / mWindowTime;
    return 1.0f / (rest / static_cast<float>(mWindowFrames - 2));
}

void Screen_PerformanceTest::_endWindow()
{
    const float average = _windowAverage();
    Torvane::Logger::printf("QLH", Torvane::Logger::SEVERITY_DEBUG,
                            "Avg framerate: [%f] Highest Frame: [%f] Second Highest Frame: [%f] \n", average,
                            mLongestFrame, mSecondLongestFrame);
    // Exactly 25 still counts as slow. An average of 30 ends the test with target 0, one of 40
    // with target 1; a slow window at level 1 has nothing lower to try and ends the test as too
    // slow.
    if (average > SLOW_FRAMERATE)
        _finish(false, average > FULL_FRAMERATE ? 1 : 0);
    else if (mQualityLevel >= 2)
        _stepDown();
    else
        _finish(true, 0);
}

void Screen_PerformanceTest::_stepDown()
{
    --mQualityLevel;
    // Level 3 has the same performance class as level 2, so a window there would measure nothing
    // new: the steps go from 4 to 2 to 1.
    if (mQualityLevel == 3)
        mQualityLevel = 2;
    _applyQuality();
    // Starts after the reload, so the old frames are gone. If the reload makes the next frame
    // long, that frame falls into the new window, where it can be left out as one of the two
    // longest.
    _startWindow();
    if (auto* label = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(W_STEP_TEXT)))
        label->setText(Torvane::TextManager::getString(mQualityLevel == 2 ? "FRAMERATE_CHECK_1" : "FRAMERATE_CHECK_2"));
}

void Screen_PerformanceTest::_finish(bool tooSlow, int targetFramerate)
{
    // A device that is too slow gets the stored quality 0, which is none of the levels tested, and
    // its stored frame-rate target is left alone.
    if (tooSlow) {
        GameSettings::updateSettingsDatabaseEntry("Graphics", "0");
        Torvane::PropertyList quality;
        quality.setValueForKey("percent", Torvane::Property(0.75f));
        sendToHost(MID_SetQualityPercent, quality);
    } else {
        GameSettings::TargetFramerate = targetFramerate;
        GameSettings::updateSettingsDatabaseEntry("Graphics", std::to_string(mQualityLevel));
        GameSettings::updateSettingsDatabaseEntry("TargetFramerate", std::to_string(targetFramerate));
    }
    Torvane::ScreenManager::popAllScreens();
    Torvane::ScreenManager::pushScreen(ST_WorldSelect);
    commitWithStandardFade();
    mFinished = true;

    if (tooSlow) {
        // A device this slow keeps only the notices it cannot do without.
        NotificationSingleton::getInstancePtr()->clearNotifications();
        NotificationPresenter::registerPresenters({NotificationPresenter::STANDARD, NotificationPresenter::HD_ASSETS});
    }
}

void Screen_PerformanceTest::draw(int)
{
    Blending::premultiplied();
    mSpriteBatch.start();
    setScreenProjection();
    mWidgetMgr->drawAll(mSpriteBatch);
    mSpriteBatch.flush();
}

} // namespace Rururuvo
