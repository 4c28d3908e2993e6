#include "support/ScreenContentFixture.h"

#include "Game/GameSettings.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Host/HostMessageIds.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Stories/Screen_PuppetShow.h"
#include "Sound/SoundEffectInstance.h"
#include "Sound/SoundManager.h"
#include "Torvane/Sound/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Rururuvo::Screen_PuppetShow;

class Screen_PuppetShowTest : public ScreensTest::ScreenContentTest {
protected:
    void SetUp() override
    {
        ScreenContentTest::SetUp();
        files->add("/Data/SN_PuppetShow.xml", ScreensTest::readFile(std::string(CONTENT_DIR) +
                                                                     "/Data/SN_PuppetShow.xml"));
        files->add("/PuppetShows/short.ps",
                   "<PuppetShow><Scene><Duration value=\"4\"/></Scene></PuppetShow>");
        mSavedPack = Rururuvo::GameSettings::currentLevelPackIndex;
        Rururuvo::GameSettings::currentLevelPackIndex = 2;
    }
    void TearDown() override
    {
        Rururuvo::GameSettings::currentLevelPackIndex = mSavedPack;
        ScreenContentTest::TearDown();
    }

    static Torvane::PropertyList keys(const std::string& file)
    {
        Torvane::PropertyList list;
        list.setValueForKey("PuppetShowFile", Torvane::Property(file));
        list.setValueForKey("NextScreen", Torvane::Property(static_cast<int>(Rururuvo::ST_WaterTest)));
        list.setValueForKey("PackIndex", Torvane::Property(2));
        return list;
    }

    static void tap(Screen_PuppetShow* screen)
    {
        Torvane::Widget::WidgetActionRet ret;
        ret.valInt1 = 3;
        screen->handleEvent(Screen_PuppetShow::W_CANVAS, ret, nullptr);
    }

    int analytics(const char* event) const
    {
        int n = 0;
        for (const Torvane::Message& message : bus->messages)
            n += message.mID == Rururuvo::MID_LogAnalyticsEvent && message.mProperties.keyExists(event);
        return n;
    }

    int mSavedPack = 0;
};

TEST_F(Screen_PuppetShowTest, AMissingOrRefusedScriptGoesStraightToTheFailsafe)
{
    const struct {
        const char* file;
        bool failsafe;
        bool mystery;
        std::vector<unsigned int> stack;
    } cases[] = {
        {"/PuppetShows/none.ps", true, false, {Rururuvo::ST_MainMenu}},
        {"/PuppetShows/none.ps", false, false, {Rururuvo::ST_WaterTest}},
        {"/PuppetShows/none.ps", true, true, {Rururuvo::ST_MainMenu, Rururuvo::ST_Popup, Rururuvo::ST_MysteryShow}},
        {"/PuppetShows/../Data/SN_PuppetShow.xml", true, false, {Rururuvo::ST_MainMenu}},
        {"/Levels/short.ps", true, false, {Rururuvo::ST_MainMenu}},
        {"", true, false, {Rururuvo::ST_MainMenu}},
    };
    for (const auto& c : cases) {
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
        bus->messages.clear();
        Torvane::PropertyList list = keys(c.file);
        if (c.failsafe)
            list.setValueForKey("NextScreenFailsafe", Torvane::Property(static_cast<int>(Rururuvo::ST_MainMenu)));
        if (c.mystery)
            list.setValueForKey("IsMystery", Torvane::Property(1));
        open<Screen_PuppetShow>(Rururuvo::ST_PuppetShow, list);
        frames(3);
        EXPECT_EQ(ScreensTest::stackIds(), c.stack) << c.file;
        for (Torvane::GameScreen* screen : Torvane::ScreenManager::mScreenStack) {
            auto* plain = dynamic_cast<ScreensTest::PlainScreen*>(screen);
            ASSERT_NE(plain, nullptr);
            EXPECT_EQ(plain->properties.getValueForKey("PackIndex")->asInt(), 2) << "the same keys for each";
        }
        EXPECT_EQ(bus->count(Rururuvo::MID_LogAnalyticsEvent), 0) << c.file;
    }
}

TEST_F(Screen_PuppetShowTest, TwoTapsSkipOnceAndTheEndingShowQueuesNothingMore)
{
    Torvane::PropertyList list = keys("/PuppetShows/short.ps");
    list.setValueForKey("IsMystery", Torvane::Property(1));
    Screen_PuppetShow* screen = open<Screen_PuppetShow>(Rururuvo::ST_PuppetShow, list);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->mShow.mPlaying);
    EXPECT_EQ(bus->count(Rururuvo::MID_HideAds), 1);
    Torvane::Widget* prompt = screen->mWidgetMgr->getWidget(Screen_PuppetShow::W_SKIP_PROMPT);
    ASSERT_NE(prompt, nullptr);
    EXPECT_FALSE(prompt->mVisible);

    // One tap shows the prompt for two seconds; a tap after it has gone shows it again.
    tap(screen);
    EXPECT_TRUE(prompt->mVisible);
    frames(130);
    EXPECT_FALSE(prompt->mVisible);
    EXPECT_EQ(analytics("CinematicSkipped"), 0);

    ScreensTest::pushedScreens().clear();
    tap(screen);
    tap(screen);
    tap(screen);
    frames(200, 0.05f);
    EXPECT_EQ(analytics("CinematicSkipped"), 1);
    EXPECT_EQ(analytics("CinematicFinished"), 0) << "the show ending under the fade leaves no second time";
    EXPECT_EQ(bus->last(Rururuvo::MID_LogAnalyticsEvent)->mProperties.getValueForKey("CinematicSkipped")->asInt(),
              2);
    EXPECT_EQ(ScreensTest::pushedScreens(),
              (std::vector<unsigned int>{Rururuvo::ST_WaterTest, Rururuvo::ST_Popup, Rururuvo::ST_MysteryShow}));
    EXPECT_EQ(ScreensTest::stackIds(),
              (std::vector<unsigned int>{Rururuvo::ST_WaterTest, Rururuvo::ST_Popup, Rururuvo::ST_MysteryShow}));
}

TEST_F(Screen_PuppetShowTest, APromptThatRanOutOnExactlyZeroIsShownAgainByTheNextTap)
{
    files->add("/PuppetShows/long.ps", "<PuppetShow><Scene><Duration value=\"40\"/></Scene></PuppetShow>");
    Screen_PuppetShow* screen = open<Screen_PuppetShow>(Rururuvo::ST_PuppetShow, keys("/PuppetShows/long.ps"));
    ASSERT_NE(screen, nullptr);
    Torvane::Widget* prompt = screen->mWidgetMgr->getWidget(Screen_PuppetShow::W_SKIP_PROMPT);
    ASSERT_NE(prompt, nullptr);
    tap(screen);
    frames(4, 0.5f); // 2.0 less four halves is exactly 0
    EXPECT_FALSE(prompt->mVisible);
    tap(screen);
    EXPECT_TRUE(prompt->mVisible);
    frames(1, 0.5f);
    EXPECT_EQ(analytics("CinematicSkipped"), 0);
    EXPECT_FALSE(screen->mFinished);
}

TEST_F(Screen_PuppetShowTest, TheSoundtrackStopsInTheUpdateThatCrossesTheShowsEnd)
{
    Torvane::SoundManager::teardown();
    Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_NOSOUND;
    const std::vector<char> tone = SoundTestSupport::sineWav(440.0f, 8000, 1.0f);
    files->add("/Sfx/track.wav", std::string(tone.begin(), tone.end()));
    files->add("/Audio/sounds.xml",
               "<SoundList><Group id=\"1003\" loop=\"true\"><Sound filename=\"/Sfx/track.wav\"/></Group></SoundList>");
    Torvane::SoundManager::getInstancePtr()->init("/Audio/sounds.xml", 8000);
    Torvane::PropertyList list = keys("/PuppetShows/short.ps");
    list.setValueForKey("SoundtrackID", Torvane::Property(1003));
    Screen_PuppetShow* screen = open<Screen_PuppetShow>(Rururuvo::ST_PuppetShow, list);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->mSoundtrack);
    EXPECT_EQ(screen->mShow.mSoundtrack.get(), screen->mSoundtrack.get());
    EXPECT_EQ(screen->mSoundtrack->getState(), Torvane::SoundEffectInstance::SS_PLAYING);
    frames(8, 0.5f); // the show's time is its duration, 4 s, and not past it
    EXPECT_TRUE(screen->mShow.mPlaying);
    EXPECT_EQ(screen->mSoundtrack->getState(), Torvane::SoundEffectInstance::SS_PLAYING);
    frames(1, 0.5f);
    EXPECT_FALSE(screen->mShow.mPlaying);
    EXPECT_EQ(screen->mSoundtrack->getState(), Torvane::SoundEffectInstance::SS_STOPPED);
    Torvane::ScreenManager::reset();
    Torvane::SoundManager::teardown();
    Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_AUTO;
}

TEST_F(Screen_PuppetShowTest, TheEndOfTheShowLeavesOnceAndTheBackKeyGoesToTheLevelChooser)
{
    Screen_PuppetShow* screen = open<Screen_PuppetShow>(Rururuvo::ST_PuppetShow, keys("/PuppetShows/short.ps"));
    ASSERT_NE(screen, nullptr);
    ScreensTest::pushedScreens().clear();
    frames(400, 0.05f);
    EXPECT_EQ(analytics("CinematicFinished"), 1);
    EXPECT_EQ(ScreensTest::pushedScreens(), (std::vector<unsigned int>{Rururuvo::ST_WaterTest}));

    Torvane::ScreenManager::reset();
    ScreensTest::installScreenLoader();
    screen = open<Screen_PuppetShow>(Rururuvo::ST_PuppetShow, keys("/PuppetShows/short.ps"));
    ScreensTest::pushedScreens().clear();
    bus->messages.clear();
    Torvane::ScreenManager::mBackKeyPressed = true;
    frames(1);
    EXPECT_TRUE(screen->mLeaving);
    Torvane::ScreenManager::mBackKeyPressed = true;
    frames(200, 0.05f);
    EXPECT_EQ(ScreensTest::stackIds(), (std::vector<unsigned int>{Rururuvo::ST_LevelSelect}));
    EXPECT_EQ(ScreensTest::pushedScreens(), (std::vector<unsigned int>{Rururuvo::ST_LevelSelect}));
    EXPECT_EQ(bus->count(Rururuvo::MID_LogAnalyticsEvent), 0);
}

TEST_F(Screen_PuppetShowTest, TheTitleFadesInAndOutOverItsDuration)
{
    Torvane::PropertyList list = keys("/PuppetShows/short.ps");
    list.setValueForKey("TitleText", Torvane::Property("First Steps"));
    list.setValueForKey("TitleDuration", Torvane::Property(2.5f));
    Screen_PuppetShow* screen = open<Screen_PuppetShow>(Rururuvo::ST_PuppetShow, list);
    ASSERT_NE(screen, nullptr);
    auto* title = dynamic_cast<Torvane::Widget_Label*>(screen->mWidgetMgr->getWidget(Screen_PuppetShow::W_TITLE));
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->mVisible);
    const struct {
        float until;
        int alpha;
        bool visible;
    } steps[] = {{0.25f, 127, true}, {1.0f, 255, true}, {2.25f, 127, true}, {2.55f, -1, false}};
    for (const auto& step : steps) {
        while (screen->mShow.mTime < step.until - 1e-4f)
            frames(1, 0.05f);
        if (step.alpha >= 0) {
            EXPECT_NEAR(title->mTextColor.a, step.alpha, 2) << step.until;
        }
        EXPECT_EQ(title->mVisible, step.visible) << step.until;
    }

    Torvane::PropertyList plain = keys("/PuppetShows/short.ps");
    plain.setValueForKey("TitleText", Torvane::Property("First Steps"));
    Torvane::ScreenManager::reset();
    ScreensTest::installScreenLoader();
    EXPECT_FLOAT_EQ(open<Screen_PuppetShow>(Rururuvo::ST_PuppetShow, plain)->mTitleDuration, 3.0f);
}

} // namespace
