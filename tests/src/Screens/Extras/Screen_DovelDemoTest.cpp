/*
 * Follows the demo page through its download: press, network check, start, progress, then finish,
 * failure or closing. The test plays the host, answering network checks through the bus and
 * broadcasting progress or failure itself, and reads the outcome from widgets, counted messages
 * and the screen stack. Whether a download runs is kept outside the screen, so it survives a visit
 * and is reset around each test and between visits. Sound goes to a loopback device, with a
 * generated tone as the error sound.
 */
#include "support/ScreenContentFixture.h"

#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_ProgressBar.h"
#include "Host/HostMessageIds.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Extras/Screen_DovelDemo.h"
#include "Sound/AudioDevice.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Torvane/Sound/SoundTestSupport.h"
#include "Utilities/BroadcastManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using Rururuvo::Screen_DovelDemo;
using ScreensTest::pushedScreens;
using ScreensTest::stackIds;
using Torvane::Property;
using Torvane::PropertyList;

namespace {

constexpr const char* kLayout = "/Data/SN_DovelDemo.xml";
constexpr const char* kErrorSound = "/Sfx/error.wav";

class DovelDemoTest : public ScreensTest::ScreenContentTest {
protected:
    // The language is saved first because tests change it. The base fixture has to be up before
    // files are added and before the bus can be given an answer.
    void SetUp() override
    {
        ScreenContentTest::SetUp();
        mLanguage = Torvane::TextManager::mCurrentLanguage;
        Screen_DovelDemo::resetDownloading();
        files->add(kLayout, ScreensTest::readFile(std::string(CONTENT_DIR) + kLayout));
        Torvane::TextManager::mDictionary[mLanguage]["WHOOPS"] = "Whoops!";
        // A real 50 millisecond tone at the mixer's 16000 Hz, so the sound can be loaded like any
        // other.
        const std::vector<char> tone = SoundTestSupport::sineWav(440.0f, 16000, 0.05f);
        files->add(kErrorSound, std::string(tone.begin(), tone.end()));
        files->add("/Audio/sounds.xml",
                   std::string("<SoundList><Group id=\"11\"><Sound filename=\"") + kErrorSound +
                       "\"/></Group></SoundList>");
        // The output is chosen while no manager exists, so the instance created next starts on
        // loopback and needs no audio hardware.
        Torvane::SoundManager::teardown();
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_LOOPBACK;
        Torvane::SoundManager::getInstancePtr()->init("/Audio/sounds.xml", 16000);
        answerChecks();
    }

    // Screens go first, while the sound manager they may use still exists; the base fixture goes
    // last.
    void TearDown() override
    {
        Torvane::ScreenManager::reset();
        Torvane::SoundManager::teardown();
        Screen_DovelDemo::resetDownloading();
        Torvane::TextManager::mCurrentLanguage = mLanguage;
        ScreenContentTest::TearDown();
    }

    // The host answers every network check at once with mConnected.
    void answerChecks()
    {
        // mConnected is read at each check, so a test can bring the network back between two
        // presses.
        bus->answers[Rururuvo::MID_CheckNetwork] = [this](const Torvane::Message&) {
            send(Rururuvo::MID_ReportNetworkStatus, "IsConnected", Property(mConnected ? 1 : 0));
        };
    }

    // Kept apart from send for tests that hand a message straight to the screen to see whether it
    // is taken.
    static Torvane::Message message(int id, const char* key, const Property& value)
    {
        Torvane::Message message(Torvane::MC_APPLICATION, id);
        message.mProperties.setValueForKey(key, value);
        return message;
    }

    static void send(int id, const char* key, const Property& value)
    {
        Torvane::BroadcastManager::getInstancePtr()->messageTx(message(id, key, value));
    }

    Screen_DovelDemo* demo() { return open<Screen_DovelDemo>(Rururuvo::ST_DovelDemo, PropertyList()); }

    // There is no null check, so the id must exist in the layout.
    static bool shown(Screen_DovelDemo* screen, int id) { return screen->mWidgetMgr->getWidget(id)->mVisible; }

    static Torvane::Widget_ProgressBar* bar(Screen_DovelDemo* screen)
    {
        return dynamic_cast<Torvane::Widget_ProgressBar*>(screen->mWidgetMgr->getWidget(Screen_DovelDemo::PROGRESS_BAR));
    }

    // Pressed with the network up: the download runs.
    Screen_DovelDemo* downloadingDemo()
    {
        // With mConnected false the same press ends in the error dialogue and nothing is
        // downloaded. A null screen is handed back for the caller to assert on.
        Screen_DovelDemo* screen = demo();
        if (screen)
            screen->handleEvent(Screen_DovelDemo::DOWNLOAD_BUTTON, {}, nullptr);
        return screen;
    }

    // Judged by whether the sound's file was read, so no output has to be listened to.
    bool errorSoundPlayed() const { return files->readsOf(kErrorSound) > 0; }

    // The flag is cleared along with the screens, or the next visit would open as if its download
    // were still running.
    static void reopen()
    {
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
        Screen_DovelDemo::resetDownloading();
    }

    bool mConnected = true;
    Torvane::Language mLanguage = Torvane::LANGUAGE_ENGLISH_NTSC;
};

TEST_F(DovelDemoTest, TwoPressesBeforeTheAnswerLogOnceAndCheckOnce)
{
    // Without an answer the first check stays open, which is the state the second press has to
    // meet.
    bus->answers.clear();
    Screen_DovelDemo* screen = demo();
    ASSERT_NE(screen, nullptr);
    // Before any press the page shows neither progress bar nor gear.
    EXPECT_FALSE(shown(screen, Screen_DovelDemo::PROGRESS_BAR));
    EXPECT_FALSE(shown(screen, Screen_DovelDemo::GEAR));
    screen->handleEvent(Screen_DovelDemo::DOWNLOAD_BUTTON, {}, nullptr);
    screen->handleEvent(Screen_DovelDemo::DOWNLOAD_BUTTON, {}, nullptr);
    EXPECT_EQ(bus->count(Rururuvo::MID_LogAnalyticsEvent), 1);
    EXPECT_EQ(bus->count(Rururuvo::MID_CheckNetwork), 1);
    const Torvane::Message* event = bus->last(Rururuvo::MID_LogAnalyticsEvent);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->mProperties.getValueForKey("context")->asString(), "dovel_demo");
    EXPECT_EQ(event->mProperties.getValueForKey("action")->asString(), "download_assets");
}

TEST_F(DovelDemoTest, OfflineTheErrorDialogueShowsAndTheButtonWorksAgain)
{
    mConnected = false;
    Screen_DovelDemo* screen = downloadingDemo();
    ASSERT_NE(screen, nullptr);
    // The dialogue reaches the stack with the next frame.
    frames(1);
    EXPECT_TRUE(errorSoundPlayed());
    // The stack is listed from the bottom up: the dialogue lies over the page, which stays open.
    EXPECT_EQ(stackIds(), (std::vector<unsigned int>{Rururuvo::ST_MainMenu, Rururuvo::ST_DovelDemo,
                                                     Rururuvo::ST_Dialogue}));
    // The plain screen standing for the dialogue keeps the properties it was opened with, so the
    // request can be read from it.
    auto* dialogue = dynamic_cast<ScreensTest::PlainScreen*>(Torvane::ScreenManager::peekTop());
    ASSERT_NE(dialogue, nullptr);
    EXPECT_EQ(dialogue->properties.getValueForKey("DialogueType")->asInt(), 0);
    EXPECT_EQ(dialogue->properties.getValueForKey("Header")->asString(), "Whoops!");
    EXPECT_EQ(bus->count(Rururuvo::MID_DownloadDovelDemo), 0);
    EXPECT_FALSE(Rururuvo::downloading);

    // The dialogue is taken off before the second press, leaving the page on top again.
    Torvane::ScreenManager::popScreen(false, false);
    Torvane::ScreenManager::commitScreenChanges();
    frames(1);
    mConnected = true;
    // The offline answer must have ended the wait for the network, or this press would be
    // swallowed like a double one.
    screen->handleEvent(Screen_DovelDemo::DOWNLOAD_BUTTON, {}, nullptr);
    EXPECT_EQ(bus->count(Rururuvo::MID_DownloadDovelDemo), 1);
    EXPECT_TRUE(Rururuvo::downloading);
    EXPECT_FALSE(shown(screen, Screen_DovelDemo::DOWNLOAD_BUTTON));
    EXPECT_TRUE(shown(screen, Screen_DovelDemo::PROGRESS_BAR));
    EXPECT_TRUE(shown(screen, Screen_DovelDemo::GEAR));
}

TEST_F(DovelDemoTest, ANetworkAnswerItDidNotAskForIsLeftToOthers)
{
    Screen_DovelDemo* screen = demo();
    ASSERT_NE(screen, nullptr);
    // False leaves the message for other receivers. No press came first, so even a positive answer
    // must not start a download.
    EXPECT_FALSE(screen->messageRx(message(Rururuvo::MID_ReportNetworkStatus, "IsConnected", Property(1))));
    EXPECT_EQ(bus->count(Rururuvo::MID_DownloadDovelDemo), 0);
    EXPECT_TRUE(shown(screen, Screen_DovelDemo::DOWNLOAD_BUTTON));
}

TEST_F(DovelDemoTest, TheDemoStartsOnceTheProgressReachesOne)
{
    // Just under, exactly at and just over the end: the limit is 1.0 itself, and a report beyond
    // it counts as finished too.
    const struct {
        float progress;
        bool finished;
    } cases[] = {{0.999f, false}, {1.0f, true}, {1.02f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progress);
        Screen_DovelDemo* screen = downloadingDemo();
        ASSERT_NE(screen, nullptr);
        // Holds for each case only because the recorded messages are cleared at the end of the
        // loop.
        ASSERT_EQ(bus->count(Rururuvo::MID_DownloadDovelDemo), 1);
        send(Rururuvo::MID_ReportDovelDemoProgress, "downloadProgress", Property(c.progress));
        // Read before the next frame, while the page is still there. The bar stops at its full
        // value, so 1.02 shows as 1.0.
        EXPECT_FLOAT_EQ(bar(screen)->mValue, std::min(c.progress, 1.0f));
        // The same report again, before a frame has served the first, must not start a second
        // transition.
        send(Rururuvo::MID_ReportDovelDemoProgress, "downloadProgress", Property(c.progress));
        frames(1);
        if (c.finished) {
            // The transition replaces the whole stack, main menu included, so the page is not
            // touched again in this branch.
            EXPECT_EQ(stackIds(), (std::vector<unsigned int>{Rururuvo::ST_GameTransition}));
            auto* transition = dynamic_cast<ScreensTest::PlainScreen*>(Torvane::ScreenManager::peekTop());
            ASSERT_NE(transition, nullptr);
            EXPECT_EQ(transition->properties.getValueForKey("UnloadCharacters")->asInt(), 1);
            EXPECT_EQ(std::count(pushedScreens().begin(), pushedScreens().end(),
                                 static_cast<unsigned int>(Rururuvo::ST_GameTransition)),
                      1)
                << "a second report starts nothing more";
            EXPECT_FALSE(Rururuvo::downloading);
        } else {
            EXPECT_EQ(stackIds(), (std::vector<unsigned int>{Rururuvo::ST_MainMenu, Rururuvo::ST_DovelDemo}));
            EXPECT_TRUE(shown(screen, Screen_DovelDemo::GEAR));
            EXPECT_TRUE(Rururuvo::downloading);
        }
        bus->messages.clear();
        reopen();
    }
}

TEST_F(DovelDemoTest, AFailedDownloadResetsThePageAndMayBeRetried)
{
    Screen_DovelDemo* screen = downloadingDemo();
    ASSERT_NE(screen, nullptr);
    // Moves the bar off zero, so that its return to zero after the failure proves a reset.
    send(Rururuvo::MID_ReportDovelDemoProgress, "downloadProgress", Property(0.4f));
    send(Rururuvo::MID_ReportDovelDemoFailed, "reason", Property(1));
    EXPECT_TRUE(shown(screen, Screen_DovelDemo::DOWNLOAD_BUTTON));
    EXPECT_FALSE(shown(screen, Screen_DovelDemo::PROGRESS_BAR));
    EXPECT_FALSE(shown(screen, Screen_DovelDemo::GEAR));
    EXPECT_EQ(bar(screen)->mValue, 0.0f);
    EXPECT_FALSE(Rururuvo::downloading);

    screen->handleEvent(Screen_DovelDemo::DOWNLOAD_BUTTON, {}, nullptr);
    // The total over both presses: one request for the failed download and one for the retry.
    EXPECT_EQ(bus->count(Rururuvo::MID_DownloadDovelDemo), 2);
}

TEST_F(DovelDemoTest, ClosingWhileDownloadingStopsItAndGoesToThePackChooser)
{
    Screen_DovelDemo* screen = downloadingDemo();
    ASSERT_NE(screen, nullptr);
    // Two ways of closing in a row; the second must not send another stop.
    screen->backKeyPressed();
    screen->handleEvent(Screen_DovelDemo::CLOSE_BUTTON, {}, nullptr);
    EXPECT_EQ(bus->count(Rururuvo::MID_StopDovelDemoDownload), 1);
    EXPECT_FALSE(Rururuvo::downloading) << "a later visit must not turn the gear";
    // One second of frames for the page to leave; the chooser is then the only screen on the
    // stack.
    frames(60);
    EXPECT_EQ(stackIds(), (std::vector<unsigned int>{Rururuvo::ST_WorldSelect}));
}

TEST_F(DovelDemoTest, TheGearTurnsTwoDegreesAFrameWhateverTheFramesLength)
{
    // The constant is in radians per frame; the product turns it into degrees.
    EXPECT_NEAR(Rururuvo::GEAR_ROTATION_SPEED * 180.0f / 3.1415927f, 2.0f, 1e-5f);
    // Ten frames give 20 degrees, about 0.349 radians, for both lengths. A turn measured by time
    // would be four times as large at 1/15.
    for (float dt : {1.0f / 60.0f, 1.0f / 15.0f}) {
        SCOPED_TRACE(dt);
        Screen_DovelDemo* screen = downloadingDemo();
        ASSERT_NE(screen, nullptr);
        Torvane::Widget* gear = screen->mWidgetMgr->getWidget(Screen_DovelDemo::GEAR);
        const float before = gear->getLocalAngle();
        frames(10, dt);
        EXPECT_NEAR(gear->getLocalAngle() - before, 10.0f * Rururuvo::GEAR_ROTATION_SPEED, 1e-4f);

        // A failure ends the download, and the gear with it. The comparison below is exact because
        // a gear at rest is not written to at all.
        send(Rururuvo::MID_ReportDovelDemoFailed, "reason", Property(1));
        const float stopped = gear->getLocalAngle();
        frames(10, dt);
        EXPECT_EQ(gear->getLocalAngle(), stopped);
        reopen();
    }
}

TEST_F(DovelDemoTest, OnlyAnotherLanguageLooksForItsOwnLogo)
{
    // Only the file's presence and name matter here, so its content need not be a picture. German
    // gets no such file.
    files->add("/Textures/zvt_ui_logo_fr.png", std::string("not a picture"));
    // French has its own file and uses it; German has none and falls back to the English logo.
    const struct {
        Torvane::Language language;
        const char* logo;
    } cases[] = {{Torvane::LANGUAGE_ENGLISH_NTSC, "/Textures/zvt_ui_logo_en.png"},
                 {Torvane::LANGUAGE_FRENCH_NTSC, "/Textures/zvt_ui_logo_fr.png"},
                 {Torvane::LANGUAGE_GERMAN, "/Textures/zvt_ui_logo_en.png"}};
    for (const auto& c : cases) {
        // Changed before the page opens, as the logo is chosen on opening; the fixture restores
        // the language afterwards.
        Torvane::TextManager::mCurrentLanguage = c.language;
        Screen_DovelDemo* screen = demo();
        ASSERT_NE(screen, nullptr);
        auto* logo = dynamic_cast<Torvane::Widget_Label*>(screen->mWidgetMgr->getWidget(Screen_DovelDemo::LOGO));
        ASSERT_NE(logo, nullptr);
        EXPECT_EQ(logo->mBGTexture->getFileName(), c.logo) << c.language;
        reopen();
    }
    Torvane::TextManager::mCurrentLanguage = Torvane::LANGUAGE_ENGLISH_NTSC;
    EXPECT_EQ(Screen_DovelDemo::logoPath(), "");
}

} // namespace
