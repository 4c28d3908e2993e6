/*
 * Drives a Screen_MenuOverlay through the real screen manager, with a plain screen below it in the
 * place of the level. A test sets the GameSettings globals, calls pause() to build a fresh
 * two-screen stack, then presses widgets by id or the back key. Results are read back from the
 * screen stack, the order of messages on the bus, the Settings rows, the widgets and the rendered
 * sound. Stack changes and fades need frames to pass, so the tests step time with frames() or
 * settle() before they look at the stack. GameSettings, the screen manager and the sound manager
 * are shared state, which SetUp prepares and TearDown puts back.
 */
#include "support/ScreenContentFixture.h"

#include "Database/DatabaseIterator.h"
#include "Game/GameSettings.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Host/HostMessageIds.h"
#include "IO/FH_StandardFileSystem.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Results/Screen_MenuOverlay.h"
#include "Sound/AudioDevice.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Torvane/Sound/SoundTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

using Rururuvo::GameSettings;
using Rururuvo::Screen_MenuOverlay;
using ScreensTest::stackIds;
using Torvane::Property;
using Torvane::PropertyList;
using Torvane::Vector2;

namespace {

// A screen that the test loader serves as a plain one.
const unsigned int kCoveringScreen = Rururuvo::ST_Dialogue;

std::string fixture(const std::string& name)
{
    return ScreensTest::readFile(std::string(TEST_FIXTURES_DIR) + "/" + name);
}

// Pack LP_ONE (first storyline): level A unlocked, B locked but reachable.
// Pack LP_TOLVEK (second storyline) holds a level that shares its file with
// LP_ONE's first: only a look-up in the right storyline finds LP_TOLVEK.
const char* const kRows =
    "INSERT INTO LevelPackInfo (ID, PackName, Unlocked, PackType, Storyline) VALUES (0, 'LP_ONE', 1, 0, 0),"
    "  (1, 'LP_TOLVEK', 1, 0, 1);"
    "INSERT INTO LevelInfo (ID, Name, Filename, PackName, Unlocked) VALUES"
    "  (1, 'LN_A', '/Levels/shared', 'LP_ONE', 1), (2, 'LN_B', '/Levels/b', 'LP_ONE', 0),"
    "  (5, 'LN_T0', '/Levels/t0', 'LP_TOLVEK', 1), (6, 'LN_T1', '/Levels/shared', 'LP_TOLVEK', 1),"
    "  (7, 'LN_T2', '/Levels/t2', 'LP_TOLVEK', 1);";

class MenuOverlayTest : public ScreensTest::ScreenContentTest {
protected:
    void SetUp() override
    {
        // The base class goes first because the members used below, such as files and bus, are
        // inherited from it.
        ScreenContentTest::SetUp();
        // The layout is read from the content directory, so the widget ids and positions the tests
        // see are those of that file.
        files->add("/Data/SN_MenuOverlay-Lite.xml",
                   ScreensTest::readFile(std::string(CONTENT_DIR) + "/Data/SN_MenuOverlay-Lite.xml"));
        GameSettings::resetState();
        GameSettings::musicOn = true;
        GameSettings::soundOn = true;
        // The start is level index 0 of LP_ONE, whose second row is LN_B. That gives Skip a next
        // level to go to; tests that want none move the index past the rows.
        GameSettings::currentStoryline = 0;
        GameSettings::currentLevelPackName = "LP_ONE";
        GameSettings::currentLevelPackIndex = 0;
        GameSettings::currentLevelName = "LN_A";
        GameSettings::currentLevelIndex = 0;
        openPlayerDatabase(fixture("db/player_schema.sql") + kRows);

        // Any sound manager left over is dropped before the output is chosen, so that the instance
        // made below starts on the loopback device, from which loudness() can read the mix.
        Torvane::SoundManager::teardown();
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_LOOPBACK;
        const std::vector<char> chime = SoundTestSupport::sineWav(440.0f, 16000, 0.5f);
        const std::vector<char> song = SoundTestSupport::sineWav(220.0f, 16000, 2.0f);
        files->add("/Sfx/chime.wav", std::string(chime.begin(), chime.end()));
        // Music streams from a real file.
        mMusicFolder = "/tmp/rururuvo-pause-music-" + std::to_string(getpid());
        // The folder must exist and be a base path before init() runs, because the sound list
        // names the track as /Music/song.wav, relative to that path.
        std::filesystem::create_directories(mMusicFolder + "/Music");
        SoundTestSupport::writeFile(mMusicFolder + "/Music/song.wav", song);
        Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(mMusicFolder, 1);
        // Group 2 is the one the audio test plays as music. The list has to be in the file store
        // before init() is asked to load it.
        files->add("/Audio/sounds.xml", "<SoundList><Group id=\"10\"><Sound filename=\"/Sfx/chime.wav\"/></Group>"
                                        "<Music><Group id=\"2\"><Track filename=\"/Music/song.wav\"/></Group></Music>"
                                        "</SoundList>");
        Torvane::SoundManager::getInstancePtr()->init("/Audio/sounds.xml", 16000);
        ScreensTest::screenMakers()[Rururuvo::ST_MenuOverlay] = [] { return new Screen_MenuOverlay(); };
    }

    void TearDown() override
    {
        // Screens are torn down while the sound manager and the settings they use still exist; the
        // base class follows after both.
        Torvane::ScreenManager::reset();
        Torvane::SoundManager::teardown();
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_AUTO;
        GameSettings::resetState();
        ScreenContentTest::TearDown();
        // Deleted after the sound manager is gone, since the music is streamed from a file in this
        // folder.
        std::filesystem::remove_all(mMusicFolder);
    }

    // Carries the process id, so test processes running side by side do not delete each other's
    // song. Kept as a member because TearDown needs the same path.
    std::string mMusicFolder;

    // The overlay pushed over a level screen (a plain one here: the calls
    // into a real level screen are the GL tests' part) as the host does it:
    // committed and brought up by an update without time.
    Screen_MenuOverlay* pause(const PropertyList& keys = PropertyList())
    {
        // Tests call pause() several times, and each call starts from an empty stack. GameSettings
        // and the database are not reset here, so what a test set before the call still applies.
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
        // Registered after the loader is installed, so this entry stands whatever the loader put
        // in the table.
        ScreensTest::screenMakers()[Rururuvo::ST_MenuOverlay] = [] { return new Screen_MenuOverlay(); };
        // Cleared after the reset and before the pushes: messages from an earlier overlay are
        // dropped, and the counts in the tests begin with this one.
        bus->messages.clear();
        Torvane::ScreenManager::pushScreen(Rururuvo::ST_WaterTest);
        Torvane::ScreenManager::pushScreen(Rururuvo::ST_MenuOverlay, keys);
        Torvane::ScreenManager::commitScreenChanges();
        Torvane::ScreenManager::update(0.0f);
        // The pointer is borrowed from the stack. It is good until the overlay is popped or
        // pause() runs again, so tests fetch it anew after either.
        auto* overlay = dynamic_cast<Screen_MenuOverlay*>(Torvane::ScreenManager::peekTop());
        EXPECT_NE(overlay, nullptr);
        return overlay;
    }

    // Hands the event straight to the overlay without any touch handling, so a hidden widget or
    // one that is no button can be pressed as well; the audio test does this with label 4.
    static void press(Screen_MenuOverlay* overlay, int id)
    {
        overlay->handleEvent(id, Torvane::Widget::WidgetActionRet(), overlay->mWidgetMgr->getWidget(id));
    }

    // Long enough for the standard fade to run out.
    static void settle() { frames(60, 0.05f); }

    // Counts how often a screen was pushed, which the final stack alone does not tell. The
    // comparison yields 0 or 1 and is added up.
    static size_t pushes(unsigned int id)
    {
        size_t n = 0;
        for (unsigned int pushed : ScreensTest::pushedScreens())
            n += pushed == id;
        return n;
    }

    static std::string setting(const std::string& name)
    {
        Torvane::DatabaseIterator row("Value", "Settings", "Name=?", "",
                                      Torvane::DatabaseValues{Torvane::DatabaseValue(name)});
        return row.next() ? row.getStringAtIndex(0) : "<none>";
    }

    static std::string normalTexture(Screen_MenuOverlay* overlay, int id)
    {
        auto* button = dynamic_cast<Torvane::Widget_PushButton*>(overlay->mWidgetMgr->getWidget(id));
        return button && button->mNormalTexture ? button->mNormalTexture->getFileName() : "<none>";
    }

    // Renders the next tenth of a second of the mix and returns its RMS level. At 16000 frames a
    // second that is 1600 frames, times the channel count in samples. Each call moves playback on,
    // so two calls in a row measure different stretches of sound.
    static double loudness()
    {
        Torvane::AudioDevice* device = Torvane::SoundManager::getInstancePtr()->getAudioDevice();
        Torvane::AudioDeviceSoftwareFormat format;
        device->getSoftwareFormat(&format);
        const int frames = format.sampleRate / 10;
        std::vector<int16_t> mixed(static_cast<size_t>(frames) * format.outputChannels);
        device->renderLoopback(mixed.data(), frames);
        return SoundTestSupport::rms(mixed);
    }

    // Position of each message id in the order sent, -1 when absent.
    int sentAt(int id, int occurrence = 0) const
    {
        // Counts matches from 0. The id is compared first, so seen grows on matches alone: with
        // ids A, B, A, asking for occurrence 1 of A passes index 0 and returns 2.
        int seen = 0;
        for (size_t i = 0; i < bus->messages.size(); ++i)
            if (bus->messages[i].mID == id && seen++ == occurrence)
                return static_cast<int>(i);
        return -1;
    }
};

// Sets the globals that tell the overlay what kind of level it covers. Call it before pause(), so
// the overlay comes up under them; they hold until the next call or TearDown.
void setLevelKind(const std::string& pack, bool bonus, bool secret, bool mystery, int challenge)
{
    GameSettings::currentLevelPackName = pack;
    GameSettings::currentLevelIsBonus = bonus;
    GameSettings::currentLevelIsSecret = secret;
    GameSettings::currentLevelIsMyst = mystery;
    GameSettings::currentLevelChallengeID = challenge;
}

TEST_F(MenuOverlayTest, EachExitLeadsWhereTheKindOfLevelBelongs)
{
    // The last three columns are the screen ids expected after each button. Among bonus packs the
    // name decides the destination. For a challenge, Leave goes to 23 while Skip goes to 2, and
    // Main Menu also goes to 2 instead of 3.
    const struct {
        const char* pack;
        bool bonus;
        int challenge;
        unsigned int leave, skip, mainMenu;
    } cases[] = {
        {"LP_BONUS_TOLVEK", true, -1, 23, 23, 3},
        {"LP_BONUS", true, -1, 13, 13, 3},
        {"LP_BONUS_DRASKEL", true, -1, 13, 13, 3},
        {"LP_EXTRA", true, -1, 2, 2, 3},
        {"LP_ONE", false, 4, 23, 2, 2},
        {"LP_ONE", false, -1, 2, 2, 3},
    };
    for (const auto& c : cases) {
        // Each button gets an overlay of its own, because a press replaces the whole stack.
        const std::map<int, unsigned int> destinations{{Screen_MenuOverlay::W_LEAVE, c.leave},
                                                       {Screen_MenuOverlay::W_SKIP, c.skip},
                                                       {Screen_MenuOverlay::W_MAIN_MENU, c.mainMenu}};
        for (const auto& [button, destination] : destinations) {
            SCOPED_TRACE(std::string(c.pack) + " challenge " + std::to_string(c.challenge) + " button " +
                         std::to_string(button));
            setLevelKind(c.pack, c.bonus, false, false, c.challenge);
            // Past the pack's rows: the next level cannot be reached from here.
            GameSettings::currentLevelIndex = 7;
            Screen_MenuOverlay* overlay = pause();
            ASSERT_NE(overlay, nullptr);
            press(overlay, button);
            // Read before settle(), since a screen that leaves the stack may tear the wall down
            // again, as the resume test shows.
            EXPECT_EQ(bus->count(Rururuvo::MID_TearDownOfferWall), 1);
            settle();
            // Comparing the whole stack also proves that neither the overlay nor the level below
            // it is left behind.
            EXPECT_EQ(stackIds(), (std::vector<unsigned int>{destination}));
        }
    }
}

TEST_F(MenuOverlayTest, SkipIsTakenOnce)
{
    // Reachable next level: the overlay leaves and the level below moves on.
    Screen_MenuOverlay* overlay = pause();
    ASSERT_NE(overlay, nullptr);
    press(overlay, Screen_MenuOverlay::W_SKIP);
    // Pressed again before any frame has passed, while the first skip is still under way.
    press(overlay, Screen_MenuOverlay::W_SKIP);
    EXPECT_EQ(bus->count(Rururuvo::MID_TearDownOfferWall), 2) << "every press tears the wall down";
    // The overlay still exists here: the skip has been accepted, and its effect on the stack is
    // checked after the frames below.
    EXPECT_TRUE(overlay->mCommitPending);
    settle();
    // A second pop would have taken the level as well and left the stack empty.
    EXPECT_EQ(stackIds(), (std::vector<unsigned int>{Rururuvo::ST_WaterTest})) << "one pop, the level stays";

    // Unreachable next level: the destination is pushed once.
    GameSettings::currentLevelIndex = 7;
    overlay = pause();
    ASSERT_NE(overlay, nullptr);
    press(overlay, Screen_MenuOverlay::W_SKIP);
    press(overlay, Screen_MenuOverlay::W_SKIP);
    settle();
    // Two pushes of the same screen could be hidden by a later clean-up of the stack, so the
    // pushes are counted too.
    EXPECT_EQ(pushes(Rururuvo::ST_LevelSelect), 1u);
    EXPECT_EQ(stackIds(), (std::vector<unsigned int>{Rururuvo::ST_LevelSelect}));
}

TEST_F(MenuOverlayTest, ResumeAndTheBackKeyUncoverTheLevelOnce)
{
    for (bool byButton : {true, false}) {
        SCOPED_TRACE(byButton ? "resume button" : "back key");
        Screen_MenuOverlay* overlay = pause();
        ASSERT_NE(overlay, nullptr);
        if (byButton)
            press(overlay, Screen_MenuOverlay::W_RESUME);
        else
            overlay->backKeyPressed();
        // Second press in both rounds. Unlike Skip, where a repeated press tears the wall down
        // again, this one must send nothing.
        overlay->backKeyPressed();
        EXPECT_EQ(bus->count(Rururuvo::MID_TearDownOfferWall), 1) << "the second press does nothing";
        // A single frame is enough to uncover the level, with no fade to wait for.
        frames(1);
        EXPECT_EQ(stackIds(), (std::vector<unsigned int>{Rururuvo::ST_WaterTest}));
        EXPECT_EQ(bus->count(Rururuvo::MID_TearDownOfferWall), 2) << "and leaving tears it down again";
    }
}

TEST_F(MenuOverlayTest, LayoutFollowsTheKindOfLevel)
{
    const int moving[] = {0, 1, 2, 3, 40, 41};
    // Positions in an ordinary level, taken from the first overlay under SetUp's settings. They
    // are copied because the next pause() destroys the widgets.
    std::map<int, Vector2> laidOut;
    float labelHeight = 0.0f;
    {
        Screen_MenuOverlay* overlay = pause();
        ASSERT_NE(overlay, nullptr);
        for (int id : moving)
            laidOut[id] = overlay->mWidgetMgr->getWidget(id)->getLocalPosition();
        labelHeight = overlay->mWidgetMgr->getWidget(Screen_MenuOverlay::W_LEVEL_LABEL)->getSize().y;
        // With a height of 0 the expected shift would vanish, and the cases that move buttons up
        // could pass without any movement.
        ASSERT_GT(labelHeight, 0.0f);
    }
    // Y grows downwards, so a negative offset moves a widget up by the height of the level label.
    const Vector2 up(0.0f, -labelHeight);
    // Midpoint between a button and the one with the next id: y 100 and 160 give 130. The id after
    // the given one must be in laidOut, or the look-up would insert a new entry; it is used for 0
    // to 2.
    const auto midway = [&laidOut](int id) { return (laidOut[id] + laidOut[id + 1]) * 0.5f; };

    // Every button of `moving` not named in `moved` stays where it was laid out.
    struct Case {
        const char* what;
        const char* pack;
        bool bonus, secret, mystery;
        int challenge;
        // Ids found in neither list are not checked for that case, so a list names what matters
        // there and not the full layout.
        std::vector<int> hidden, shown;
        std::map<int, Vector2> moved;
    };
    const std::map<int, Vector2> allUp{{0, laidOut[0] + up},   {1, laidOut[1] + up},   {2, laidOut[2] + up},
                                       {3, laidOut[3] + up},   {40, laidOut[40] + up}, {41, laidOut[41] + up}};
    std::map<int, Vector2> upWithMainMenuInLeavesPlace = allUp;
    // Button 1 is hidden in these cases and button 2 takes its spot. Entry 1 stays as it is, so
    // both are expected at the same position.
    upWithMainMenuInLeavesPlace[2] = laidOut[1] + up;
    // The mystery flag alone changes nothing; it counts together with a bonus level or a
    // challenge. Outside any pack button 3 is hidden, and the other three move halfway towards
    // their successors to close the gap. The reward pack hides button 1 but leaves the rest in
    // place.
    const Case cases[] = {
        {"ordinary", "LP_ONE", false, false, false, -1, {201, 202}, {0, 1, 2, 3, 4, 30, 40, 41, 200}, {}},
        {"mystery alone", "LP_ONE", false, false, true, -1, {201, 202}, {0, 1, 2, 3, 200}, {}},
        {"bonus", "LP_BONUS", true, false, false, -1, {3, 200, 202}, {0, 1, 2, 201}, {}},
        {"challenge", "LP_ONE", false, false, false, 3, {3, 200, 202}, {0, 1, 2, 201}, {}},
        {"secret", "LP_SECRET", false, true, false, -1, {1, 3, 200, 201}, {0, 2, 40, 41, 202}, allUp},
        {"mystery bonus", "LP_BONUS", true, false, true, -1, {1, 3, 200}, {0, 2, 201, 202},
         upWithMainMenuInLeavesPlace},
        {"mystery challenge", "LP_ONE", false, false, true, 5, {1, 3, 200}, {0, 2, 201, 202},
         upWithMainMenuInLeavesPlace},
        {"outside any pack", "", false, false, false, -1, {3, 201, 202}, {0, 1, 2, 200},
         {{0, midway(0)}, {1, midway(1)}, {2, midway(2)}}},
        {"reward pack", "LP_BURSTLY_REWARD", false, false, false, -1, {1}, {0, 2, 3, 200}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setLevelKind(c.pack, c.bonus, c.secret, c.mystery, c.challenge);
        Screen_MenuOverlay* overlay = pause();
        ASSERT_NE(overlay, nullptr);
        Torvane::WidgetManager& widgets = *overlay->mWidgetMgr;
        for (int id : c.hidden)
            EXPECT_FALSE(widgets.getWidget(id)->mVisible) << id;
        for (int id : c.shown)
            EXPECT_TRUE(widgets.getWidget(id)->mVisible) << id;
        for (int id : moving) {
            const auto moved = c.moved.find(id);
            const Vector2 expected = moved != c.moved.end() ? moved->second : laidOut[id];
            const Vector2 actual = widgets.getWidget(id)->getLocalPosition();
            // The expected values come from float sums and halves, so the comparison allows for
            // rounding.
            EXPECT_FLOAT_EQ(actual.x, expected.x) << id;
            EXPECT_FLOAT_EQ(actual.y, expected.y) << id;
        }
    }
}

TEST_F(MenuOverlayTest, LevelLabelShowsTheShortLabel)
{
    // Both indices count from 0 and the label from 1, so pack 1 and level 2 read "2-3". The pack
    // and level names still say LP_ONE and LN_A, which shows that the label follows the indices.
    GameSettings::currentLevelPackIndex = 1;
    GameSettings::currentLevelIndex = 2;
    Screen_MenuOverlay* overlay = pause();
    ASSERT_NE(overlay, nullptr);
    auto* label = dynamic_cast<Torvane::Widget_Label*>(overlay->mWidgetMgr->getWidget(4));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->mText, "2-3");
}

TEST_F(MenuOverlayTest, OfferWallIsUpWhileTheOverlayIsOnTop)
{
    Screen_MenuOverlay* overlay = pause();
    ASSERT_NE(overlay, nullptr);
    const Torvane::Message* entered = bus->last(Rururuvo::MID_LogAnalyticsEvent);
    ASSERT_NE(entered, nullptr);
    EXPECT_EQ(entered->mProperties.getValueForKey("ScreenEnter")->asString(), "Screen_MenuOverlay");
    EXPECT_EQ(sentAt(Rururuvo::MID_SetUpOfferWall), -1) << "not on the update without time that brings it up";

    frames(1);
    // Must hold before the comparison below: an absent message has position -1, which would count
    // as earlier than anything.
    ASSERT_NE(sentAt(Rururuvo::MID_ShowAds), -1);
    EXPECT_LT(sentAt(Rururuvo::MID_ShowAds), sentAt(Rururuvo::MID_SetUpOfferWall));
    EXPECT_EQ(bus->last(Rururuvo::MID_ShowAds)->mProperties.getValueForKey("ScreenName")->asInt(), 5);
    // Further frames on top must not ask for the wall again.
    frames(3);
    EXPECT_EQ(bus->count(Rururuvo::MID_SetUpOfferWall), 1);

    Torvane::ScreenManager::pushScreen(kCoveringScreen);
    Torvane::ScreenManager::commitScreenChanges();
    frames(1);
    EXPECT_EQ(bus->count(Rururuvo::MID_TearDownOfferWall), 1) << "covered";
    Torvane::ScreenManager::popScreen(true, false);
    Torvane::ScreenManager::commitScreenChanges();
    frames(1);
    // The order is the reverse of the first time: the wall comes before the adverts. The count on
    // the next line makes sure that the second wall message exists at all.
    EXPECT_LT(sentAt(Rururuvo::MID_SetUpOfferWall, 1), sentAt(Rururuvo::MID_ShowAds, 1)) << "on top again";
    EXPECT_EQ(bus->count(Rururuvo::MID_SetUpOfferWall), 2);

    Torvane::ScreenManager::popScreen(true, false);
    Torvane::ScreenManager::commitScreenChanges();
    frames(1);
    EXPECT_EQ(bus->count(Rururuvo::MID_TearDownOfferWall), 2) << "left";
}

TEST_F(MenuOverlayTest, AudioSwitchesStoreTheirRowsAndNeverStartTheMusic)
{
    Torvane::SoundManager* sound = Torvane::SoundManager::getInstancePtr();
    // Music has to be playing before the overlay opens, or the later check that switching it off
    // stops it would prove nothing.
    sound->playMusicFromGroup(2, false);
    ASSERT_TRUE(sound->isMusicPlaying());
    Screen_MenuOverlay* overlay = pause();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(normalTexture(overlay, 40), "/Textures/owall_button_music.png");
    EXPECT_EQ(normalTexture(overlay, 41), "/Textures/owall_button_sound.png");

    // Any press first resumes what the pause held.
    sound->setAllPaused(true);
    // Id 4 is the level label, so the resume seen here comes from the press itself and not from
    // one of the switches.
    press(overlay, 4);
    EXPECT_FALSE(sound->isMusicMarkedPaused());

    press(overlay, 40);
    EXPECT_FALSE(GameSettings::musicOn);
    EXPECT_FLOAT_EQ(sound->getMusicVolume(), 0.0f);
    EXPECT_FALSE(sound->isMusicPlaying());
    EXPECT_EQ(setting("MusicOn"), "0");
    EXPECT_EQ(normalTexture(overlay, 40), "/Textures/owall_button_music_hit.png");
    press(overlay, 40);
    EXPECT_TRUE(GameSettings::musicOn);
    EXPECT_FLOAT_EQ(sound->getMusicVolume(), 1.0f);
    EXPECT_FALSE(sound->isMusicPlaying()) << "the music waits for the next level";
    EXPECT_EQ(setting("MusicOn"), "1");
    EXPECT_EQ(normalTexture(overlay, 40), "/Textures/owall_button_music.png");

    // The result is dropped on purpose: this call takes sound still left in the mix out of the way
    // before silence is measured.
    loudness();
    press(overlay, 41);
    EXPECT_FALSE(GameSettings::soundOn);
    EXPECT_EQ(setting("AudioOn"), "0");
    EXPECT_EQ(normalTexture(overlay, 41), "/Textures/owall_button_sound_hit.png");
    EXPECT_EQ(loudness(), 0.0) << "switching sound off plays nothing";
    press(overlay, 41);
    EXPECT_TRUE(GameSettings::soundOn);
    EXPECT_EQ(setting("AudioOn"), "1");
    EXPECT_EQ(normalTexture(overlay, 41), "/Textures/owall_button_sound.png");
    // The samples are 16-bit, so 100 is a low bar out of 32767 that a played chime clears easily.
    EXPECT_GT(loudness(), 100.0) << "switching sound on chimes";
}

// After a language switch the stack holds only a fresh overlay; its exits
// start levels through the flow controller instead of the level screen.
TEST_F(MenuOverlayTest, LanguageSwitchLeavesAFreshOverlayThatRestartsTheLevel)
{
    // LN_T1 shares its file with LN_A of the other storyline, so the file name alone cannot tell
    // which row a look-up found.
    GameSettings::currentStoryline = 1;
    GameSettings::currentLevelPackName = "LP_TOLVEK";
    GameSettings::currentLevelPackIndex = 0;
    GameSettings::currentLevelName = "LN_T1";
    GameSettings::currentLevelIndex = 1;
    Screen_MenuOverlay* overlay = pause();
    ASSERT_NE(overlay, nullptr);
    // Lets this overlay ask for the wall once, which makes the count of 2 further down the fresh
    // overlay's request.
    frames(1);
    const Torvane::Language before = Torvane::TextManager::mCurrentLanguage;
    press(overlay, Screen_MenuOverlay::W_LANGUAGE);
    EXPECT_NE(Torvane::TextManager::mCurrentLanguage, before);
    EXPECT_EQ(bus->count(Rururuvo::MID_ReloadLocalization), 1);
    // This frame replaces the stack, so the old pointer is dead and the overlay is fetched again
    // below.
    frames(1);
    ASSERT_EQ(stackIds(), (std::vector<unsigned int>{Rururuvo::ST_MenuOverlay}));
    overlay = dynamic_cast<Screen_MenuOverlay*>(Torvane::ScreenManager::peekTop());
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->mReloadFonts);
    EXPECT_EQ(bus->count(Rururuvo::MID_SetUpOfferWall), 2) << "the fresh overlay asks for the wall again";

    // Resume: the level again from its row, looked up in its own storyline.
    overlay->backKeyPressed();
    settle();
    ASSERT_EQ(stackIds(), (std::vector<unsigned int>{Rururuvo::ST_WaterTest}));
    auto* level = dynamic_cast<ScreensTest::PlainScreen*>(Torvane::ScreenManager::peekTop());
    ASSERT_NE(level, nullptr);
    // The row stores the path without an extension, and the level screen is handed the path with
    // .png added.
    EXPECT_EQ(level->properties.getValueForKey("Level")->asString(), "/Levels/shared.png");
    // With the file shared, these two names are what shows that the row of storyline 1 was used.
    EXPECT_EQ(GameSettings::currentLevelPackName, "LP_TOLVEK");
    EXPECT_EQ(GameSettings::currentLevelName, "LN_T1");
}

TEST_F(MenuOverlayTest, AfterALanguageSwitchSkipAndAMissingRowUseTheFlowController)
{
    // Opens the overlay in the state a language switch leaves it in, without switching the
    // language.
    PropertyList reload;
    reload.setValueForKey("ReloadFonts", Property(1));
    GameSettings::currentStoryline = 1;
    GameSettings::currentLevelPackName = "LP_TOLVEK";
    GameSettings::currentLevelName = "LN_T1";
    GameSettings::currentLevelIndex = 1;

    Screen_MenuOverlay* overlay = pause(reload);
    ASSERT_NE(overlay, nullptr);
    press(overlay, Screen_MenuOverlay::W_SKIP);
    settle();
    EXPECT_EQ(stackIds(), (std::vector<unsigned int>{Rururuvo::ST_WaterTest}));
    // Index 1 is followed by LN_T2 at index 2. The stack would look the same had the old level
    // stayed, so the name proves the move.
    EXPECT_EQ(GameSettings::currentLevelName, "LN_T2");

    // No row has this name, so resuming cannot restart the level and falls back to the main menu.
    GameSettings::currentLevelName = "LN_GONE";
    overlay = pause(reload);
    ASSERT_NE(overlay, nullptr);
    overlay->backKeyPressed();
    settle();
    EXPECT_EQ(stackIds(), (std::vector<unsigned int>{Rururuvo::ST_MainMenu}));

    PropertyList other;
    // A value of 1 turns the flag on; another non-zero value such as 2 does not.
    other.setValueForKey("ReloadFonts", Property(2));
    overlay = pause(other);
    ASSERT_NE(overlay, nullptr);
    EXPECT_FALSE(overlay->mReloadFonts);
}

} // namespace
