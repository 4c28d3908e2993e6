/*
 * Checks a screen that measures the frame rate on top of a level and picks a graphics quality from
 * it. start() puts the level and the test on the stack and normally spends one long frame on the
 * warm-up; window() then feeds frame times until four seconds are full. A fast window ends the
 * test and stores the settings, while a slow one lowers the quality from 4 to 2 to 1, where
 * another slow one ends it too. The results are read from the settings table, the platform values,
 * the bus and the queued fade. Because the table and the statics are shared, loops restore them
 * for each case.
 */
#include "src/Screens/Notifications/NotificationTestSupport.h"

#include "Database/DatabaseIterator.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_ProgressBar.h"
#include "IO/FileManager.h"
#include "ScreenManagement/Transition_Fade.h"
#include "Screens/Notifications/NotificationPresenter.h"
#include "Screens/System/Screen_PerformanceTest.h"
#include "Text/TextManager.h"
#include "Utilities/PlatformManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using Rururuvo::GameSettings;
using Rururuvo::NotificationSingleton;
using Rururuvo::Screen_PerformanceTest;
using Torvane::PlatformManager;

namespace {

// The starting values are chosen so that a written result can be told from an untouched row: a
// level that is too slow ends with Graphics at 0, and a moderate rate ends with TargetFramerate at
// 0.
const char* const kSettings = "CREATE TABLE Settings (ID INTEGER PRIMARY KEY, Name TEXT, Value TEXT);"
                              "INSERT INTO Settings (Name, Value) VALUES ('Graphics', '4');"
                              "INSERT INTO Settings (Name, Value) VALUES ('TargetFramerate', '1');";

// The level screen the test measures; counts its graphics reloads.
class LevelScreen : public ScreensTest::PlainScreen {
public:
    LevelScreen() : PlainScreen(Rururuvo::ST_WaterTest) {}
    void recreateGraphicsContext() override { ++sReloads; }
    // Static because the loader creates the level screen and the tests hold no pointer to it.
    // SetUp sets it back to zero.
    static int sReloads;
};
int LevelScreen::sReloads = 0;

class PerformanceTestTest : public ScreensTest::NotificationContentTest {
protected:
    void SetUp() override
    {
        NotificationContentTest::SetUp();
        openPlayerDatabase(kSettings);
        PlatformManager::reset();
        PlatformManager* platform = PlatformManager::getInstancePtr();
        // Gives the platform fixed values, so that the combined flags can be worked out in a test.
        // The performance class of 32 differs from the classes the screen sets itself, which makes
        // its first change visible.
        platform->mDisplayClass = PlatformManager::DISPLAY_STANDARD;
        platform->mDeviceFamily = PlatformManager::FAMILY_PHONE;
        platform->mPerformanceClass = 32;
        platform->mMemoryClass = 1024;
        // Whether render targets exist decides the starting quality, so the real answer is kept
        // and replaced by true. One test switches it off again.
        mHadRenderTargets = Torvane::GraphicsGL::getExtensions().hasRenderToTexture;
        Torvane::GraphicsGL::getExtensions().hasRenderToTexture = true;
        LevelScreen::sReloads = 0;
        ScreensTest::screenMakers()[Rururuvo::ST_WaterTest] = [] { return new LevelScreen(); };
    }

    void TearDown() override
    {
        Torvane::GraphicsGL::getExtensions().hasRenderToTexture = mHadRenderTargets;
        PlatformManager::reset();
        NotificationContentTest::TearDown();
    }

    // The level below, the test on top, entered and warmed up by one long frame.
    Screen_PerformanceTest* start(bool warmUp = true)
    {
        ScreensTest::screenMakers()[Rururuvo::ST_PerformanceTest] = [] { return new Screen_PerformanceTest(); };
        Torvane::ScreenManager::pushScreen(Rururuvo::ST_WaterTest);
        Torvane::ScreenManager::pushScreen(Rururuvo::ST_PerformanceTest);
        Torvane::ScreenManager::commitScreenChanges();
        // An update of zero length carries out the queued pushes without adding measured time. The
        // screen must be ready after it.
        Torvane::ScreenManager::update(0.0f);
        auto* screen = dynamic_cast<Screen_PerformanceTest*>(Torvane::ScreenManager::peekTop());
        EXPECT_NE(screen, nullptr);
        EXPECT_TRUE(screen && screen->mReady);
        // One second is enough to end the warm-up, so the first window starts empty. Tests of the
        // warm-up itself pass false.
        if (screen && warmUp)
            screen->update(1.0f, true);
        return screen;
    }

    // One window: the frames, then one frame that brings the window to exactly 4 s.
    static void window(Screen_PerformanceTest* screen, const std::vector<float>& frames)
    {
        // The frames must add up to less than 4 s. A full window starts again at zero, so the step
        // below would otherwise add a whole extra window in one frame. With slowWindow() the sum
        // is 63 * 0.0625 = 3.9375, and the last frame adds the missing 0.0625.
        for (float dt : frames)
            screen->update(dt, true);
        if (screen->mWindowTime < Screen_PerformanceTest::WINDOW_SECONDS)
            screen->update(Screen_PerformanceTest::WINDOW_SECONDS - screen->mWindowTime, true);
    }

    // Frames of equal length filling a window: 16 frames per second.
    static std::vector<float> slowWindow() { return std::vector<float>(63, 0.0625f); }

    static std::string setting(const char* name)
    {
        Torvane::DatabaseIterator row("Value", "Settings", "Name=?", "",
                                      Torvane::DatabaseValues{Torvane::DatabaseValue(std::string(name))});
        return row.next() ? row.getStringAtIndex(0) : "<none>";
    }

    static std::string stepText(Screen_PerformanceTest* screen)
    {
        auto* label = dynamic_cast<Torvane::Widget_Label*>(screen->mWidgetMgr->getWidget(1));
        return label ? label->mText : "<none>";
    }

    static std::vector<std::string> presenterTypes()
    {
        std::vector<std::string> types;
        for (const auto& entry : NotificationSingleton::getInstancePtr()->mNotifications)
            types.push_back(entry.first);
        return types;
    }

    // Lets the standard fade carry the queued changes out.
    static void finishFade() { frames(60); }

private:
    // The value found before the test, written back in TearDown because the extension record is
    // shared by the whole program.
    bool mHadRenderTargets = true;
};

// Puts the long frames in front of count equal ones. The count is one lower than the number
// wanted, because window() adds the closing frame.
std::vector<float> withLongest(std::vector<float> longest, int count, float each)
{
    std::vector<float> frames = longest;
    frames.insert(frames.end(), static_cast<size_t>(count), each);
    return frames;
}

// Two limits are tested, and both have to be exceeded: above 25 the level passes, and above 35 the
// target becomes 1. In the second case the two frames of 1.5 s are left out, which leaves 1 s for
// 25 frames, exactly 25 and so too slow. In the same way 35 frames give target 0 and 36 give
// target 1.
TEST_F(PerformanceTestTest, AWindowWithoutItsTwoLongestFramesDecides)
{
    const struct {
        const char* name;
        std::vector<float> frames;
        bool passes;
        int target;
    } cases[] = {
        // 100 frames with longest 0.1 and 0.08: 1 / ((4.0 - 0.18) / 98), about 25.65.
        {"25.65", withLongest({0.1f, 0.08f}, 97, 3.82f / 98.0f), true, 0},
        {"exactly 25", withLongest({1.5f, 1.5f}, 24, 0.03125f), false, 0},
        {"exactly 35", withLongest({1.5f, 1.5f}, 34, 0.015625f), true, 0},
        {"36", withLongest({1.5f, 1.5f}, 35, 0.015625f), true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
        ScreensTest::screenMakers()[Rururuvo::ST_WaterTest] = [] { return new LevelScreen(); };
        // An earlier case may have written both rows and the static, so they go back to the
        // starting values before the screen reads them.
        Torvane::DatabaseManager::updateEntry("Settings", "Value='4'", "Name='Graphics'");
        Torvane::DatabaseManager::updateEntry("Settings", "Value='1'", "Name='TargetFramerate'");
        GameSettings::TargetFramerate = 1;
        Screen_PerformanceTest* screen = start();
        ASSERT_NE(screen, nullptr);
        window(screen, c.frames);
        if (!c.passes) {
            EXPECT_FALSE(screen->mFinished);
            // The levels are 4, 2 and 1, so a single step down from the start lands on 2.
            EXPECT_EQ(screen->mQualityLevel, 2) << "too slow: one step down";
            continue;
        }
        EXPECT_TRUE(screen->mFinished);
        EXPECT_EQ(setting("Graphics"), "4");
        EXPECT_EQ(setting("TargetFramerate"), std::to_string(c.target));
        EXPECT_EQ(GameSettings::TargetFramerate, c.target);
        // The fade is examined while it is still queued, because finishFade() uses it up.
        ASSERT_EQ(Torvane::ScreenManager::mTransitions.size(), 1u);
        auto* fade = dynamic_cast<Torvane::Transition_Fade*>(Torvane::ScreenManager::mTransitions[0]);
        ASSERT_NE(fade, nullptr);
        EXPECT_FLOAT_EQ(fade->mDuration, 0.5f);
        EXPECT_FLOAT_EQ(fade->mPauseLength, 0.1f);
        finishFade();
        EXPECT_EQ(ScreensTest::stackIds(), std::vector<unsigned int>{4});
    }
}

TEST_F(PerformanceTestTest, SlowWindowsStepDownToTheLowestAndKeepOnlyTwoPresenters)
{
    // Registers the full set of presenters first, so that the final list of two shows that the
    // others were taken out.
    Rururuvo::NotificationPresenter::registerPresenters(Rururuvo::NotificationPresenter::allTypes());
    Screen_PerformanceTest* screen = start();
    ASSERT_NE(screen, nullptr);
    PlatformManager* platform = PlatformManager::getInstancePtr();
    // Entering already raises the class from 32 to 512, the one that goes with level 4. The level
    // therefore reloads once before anything is measured.
    EXPECT_EQ(platform->mPerformanceClass, 512u);
    EXPECT_EQ(LevelScreen::sReloads, 1) << "the level reloads its textures for the new class";

    const struct {
        int level;
        uint32_t performanceClass;
        const char* text;
    } steps[] = {{2, 128, "FRAMERATE_CHECK_1"}, {1, 64, "FRAMERATE_CHECK_2"}};
    int reloads = 1;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.level);
        window(screen, slowWindow());
        EXPECT_FALSE(screen->mFinished);
        EXPECT_EQ(screen->mQualityLevel, step.level);
        EXPECT_EQ(platform->mPerformanceClass, step.performanceClass);
        // The combined flags have to follow each change of class. They are rebuilt here from the
        // values of SetUp and the class of this step.
        EXPECT_EQ(platform->mPlatformFlags, PlatformManager::DISPLAY_STANDARD | PlatformManager::FAMILY_PHONE |
                                                step.performanceClass | 1024u);
        EXPECT_EQ(LevelScreen::sReloads, ++reloads);
        EXPECT_EQ(stepText(screen), Torvane::TextManager::getString(step.text));
        // The next window starts empty, so the slow frames of the previous level do not count
        // against the new one.
        EXPECT_FLOAT_EQ(screen->mWindowTime, 0.0f);
    }

    // The third slow window meets the lowest level. There is nothing left to step down to, so the
    // test ends and stores 0.
    window(screen, slowWindow());
    EXPECT_TRUE(screen->mFinished);
    EXPECT_EQ(setting("Graphics"), "0");
    EXPECT_EQ(setting("TargetFramerate"), "1") << "the target is not written when even level 1 is slow";
    const Torvane::Message* quality = bus->last(75);
    ASSERT_NE(quality, nullptr);
    EXPECT_FLOAT_EQ(quality->mProperties["percent"].asFloat(), 0.75f);
    EXPECT_EQ(platform->mPerformanceClass, 64u) << "the lowest class stays in force";
    EXPECT_EQ(presenterTypes(), (std::vector<std::string>{"hd_assets", "standard"}));
    finishFade();
    EXPECT_EQ(ScreensTest::stackIds(), std::vector<unsigned int>{4});
}

TEST_F(PerformanceTestTest, WithoutRenderTargetsOneSlowWindowEndsTheTest)
{
    Torvane::GraphicsGL::getExtensions().hasRenderToTexture = false;
    Screen_PerformanceTest* screen = start();
    ASSERT_NE(screen, nullptr);
    // Without render targets the screen starts at level 1 with class 64, so the first slow window
    // is also the last.
    EXPECT_EQ(screen->mQualityLevel, 1);
    EXPECT_EQ(PlatformManager::getInstancePtr()->mPerformanceClass, 64u);
    window(screen, slowWindow());
    EXPECT_TRUE(screen->mFinished);
    EXPECT_EQ(setting("Graphics"), "0");
    EXPECT_EQ(bus->count(75), 1);
}

TEST_F(PerformanceTestTest, AWarmUpHitchDoesNotLiftTheFirstWindow)
{
    Screen_PerformanceTest* screen = start(false);
    ASSERT_NE(screen, nullptr);
    // Neither frame alone ends the warm-up that the test needs, but together they make one second.
    // They are also far longer than the frames that follow, so leaving them in the list of longest
    // frames would distort the first window.
    screen->update(0.5f, true);
    screen->update(0.5f, true);
    ASSERT_TRUE(screen->mWarmedUp);
    // About 22 frames per second; subtracting the warm-up's two half seconds
    // instead of the window's own frames would make it about 29.
    for (int i = 0; i < 200 && !screen->mFinished && screen->mQualityLevel == 4; ++i)
        screen->update(0.045f, true);
    // A rate of 29 would lie above the limit of 25 and end the test as passed. The true 22 has to
    // lead to level 2 instead. At 0.045 s a frame the window is full after 89 frames, well within
    // the 200 allowed.
    EXPECT_FALSE(screen->mFinished);
    EXPECT_EQ(screen->mQualityLevel, 2);
}

TEST_F(PerformanceTestTest, EnteringAnnouncesAndTheMeasureRunsOnlyOnTop)
{
    Screen_PerformanceTest* screen = start(false);
    ASSERT_NE(screen, nullptr);
    const Torvane::Message* enter = bus->last(11);
    ASSERT_NE(enter, nullptr);
    EXPECT_EQ(enter->mProperties["Event"].asString(), "ScreenEvent");
    EXPECT_EQ(enter->mProperties["ScreenEnter"].asString(), "Screen_PerformanceTest");
    EXPECT_EQ(bus->count(38), 1);

    screen->update(0.5f, false);
    EXPECT_FLOAT_EQ(screen->mWindowTime, 0.0f) << "frames under another screen are not counted";
    screen->update(1.0f, true);
    EXPECT_TRUE(screen->mWarmedUp);
    auto* rate = dynamic_cast<Torvane::Widget_Label*>(screen->mWidgetMgr->getWidget(2));
    ASSERT_NE(rate, nullptr);
    // With no frames in the window there is nothing to divide by, so the rate has to read 0, and
    // the target follows it to 0.
    EXPECT_EQ(rate->mText, "0") << "the empty window after the warm-up";
    EXPECT_EQ(GameSettings::TargetFramerate, 0);

    // One frame of 0.02 s gives 1 / 0.02 = 50. A single frame must show a rate, although the final
    // result leaves two frames out.
    screen->update(0.02f, true);
    EXPECT_EQ(rate->mText, "50");
    // The limit used during the measurement is higher than the 35 applied to the finished window.
    EXPECT_EQ(GameSettings::TargetFramerate, 1) << "above 45 while measuring";
    auto* progress = dynamic_cast<Torvane::Widget_ProgressBar*>(screen->mWidgetMgr->getWidget(0));
    ASSERT_NE(progress, nullptr);
    // The bar shows the filled part of the window: 0.02 s of 4 s is 0.005.
    EXPECT_FLOAT_EQ(progress->mValue, 0.02f * 0.25f);

    Torvane::ScreenManager::mBackKeyPressed = true;
    frames(1);
    // The screen counts as leaving after the back key, and yet both screens must stay on the stack
    // so that the measurement can go on.
    EXPECT_TRUE(screen->mLeaving);
    EXPECT_EQ(ScreensTest::stackIds(), (std::vector<unsigned int>{1, 21})) << "the back key does not interrupt";
}

} // namespace
