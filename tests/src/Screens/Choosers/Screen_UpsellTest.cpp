/*
 * Opens the upsell screen with different keys, settings and languages, and checks the screens
 * pushed, the music group playing, the messages sent, and the text and picture shown. SetUp
 * prepares the added files, a sound folder on disk and a loopback sound manager, and TearDown
 * removes them. Tests that need packs and levels call database() first, then open the screen with
 * advert(), or with revisit() when the screen stack has to start fresh. Settings, language and
 * device family are global, so they are set before the screen or function under test reads them.
 */
#include "support/ScreenContentFixture.h"

#include "Game/GameSettings.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Host/HostMessageIds.h"
#include "IO/FH_StandardFileSystem.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Choosers/Screen_Upsell.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Torvane/Sound/SoundTestSupport.h"
#include "Utilities/PlatformManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

using Rururuvo::GameSettings;
using Rururuvo::Screen_Upsell;
using ScreensTest::pushedScreens;
using Torvane::Property;
using Torvane::PropertyList;

namespace {

class UpsellTest : public ScreensTest::ScreenContentTest {
protected:
    void SetUp() override
    {
        // The base fixture has to run first, because the lines below already add to its files
        // object.
        ScreenContentTest::SetUp();
        GameSettings::resetState();
        Torvane::PlatformManager::reset();
        files->add("/Data/SN_Upsell.xml", ScreensTest::readFile(std::string(CONTENT_DIR) + "/Data/SN_Upsell.xml"));
        // The format keeps its %d so that a test can tell whether the screen filled in the number.
        // It is stored under the language current at this moment, which is why tests that switch
        // language switch back at their end.
        Torvane::TextManager::mDictionary[Torvane::TextManager::mCurrentLanguage]["UPSELL_DESCRIPTION"] =
            "More than %d levels";

        // The process ID in the name keeps test processes running at the same time out of each
        // other's folder, which TearDown deletes whole.
        mSoundFolder = "/tmp/rururuvo-upsell-sound-" + std::to_string(getpid());
        std::filesystem::create_directories(mSoundFolder + "/Music");
        const std::vector<char> tone = SoundTestSupport::sineWav(330.0f, 16000, 0.5f);
        for (const char* track : {"/Music/menu.wav", "/Music/advert.wav"})
            SoundTestSupport::writeFile(mSoundFolder + track, tone);
        // The tracks are real files on disk, found through this extra base path, while the list
        // that names them is added to the fixture's files below.
        Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(mSoundFolder, 1);
        // Group 0 holds the menu track and group 1 the advert track. The music test starts group 0
        // itself, so a change to 1 can be put down to the screen.
        files->add("/Audio/sounds.xml", "<SoundList><Music><Group id=\"0\"><Track filename=\"/Music/menu.wav\"/>"
                                        "</Group><Group id=\"1\"><Track filename=\"/Music/advert.wav\"/></Group>"
                                        "</Music></SoundList>");
        // Any earlier sound manager goes before the output is chosen, so that the instance made by
        // the next getInstancePtr starts on the loopback output. The 16000 passed to init matches
        // the rate the tone was written with.
        Torvane::SoundManager::teardown();
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_LOOPBACK;
        Torvane::SoundManager::getInstancePtr()->init("/Audio/sounds.xml", 16000);
    }

    void TearDown() override
    {
        // Screens are dropped first, while the settings, platform and sound objects they work with
        // are still there.
        Torvane::ScreenManager::reset();
        GameSettings::resetState();
        Torvane::PlatformManager::reset();
        Torvane::SoundManager::teardown();
        ScreenContentTest::TearDown();
        // The folder goes last, after the sound manager that streams from it has been torn down.
        std::filesystem::remove_all(mSoundFolder);
    }

    // Pack LP_ONE: three levels, the last a bonus level; LP_DATED: its
    // second level is a calendar level not yet open.
    void database()
    {
        // In LP_ONE, index 1 is LN_2 and only the bonus level LN_3 follows it. In LP_DATED, index
        // 0 is LN_4, followed by LN_5 and LN_6, both with Unlocked 0. The leaving test depends on
        // exactly these positions.
        openPlayerDatabase(ScreensTest::readFile(std::string(CONTENT_DIR) + "/../tools/db/schema.sql") +
                           "INSERT INTO LevelPackInfo (ID, PackName, Unlocked, Storyline) VALUES "
                           "(2, 'LP_ONE', 1, 0), (3, 'LP_DATED', 1, 0);"
                           "INSERT INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, IsBonus, Type) VALUES "
                           "(1, 'LN_1', '/Levels/l1', 'LP_ONE', 1, 0, 0), (2, 'LN_2', '/Levels/l2', 'LP_ONE', 1, 0, 0),"
                           "(3, 'LN_3', '/Levels/l3', 'LP_ONE', 1, 1, 0), (4, 'LN_4', '/Levels/l4', 'LP_DATED', 1, 0, 0),"
                           "(5, 'LN_5', '/Levels/l5', 'LP_DATED', 0, 0, 2), (6, 'LN_6', '/Levels/l6', 'LP_DATED', 0, 0, 0);");
    }

    Screen_Upsell* advert(const PropertyList& keys = PropertyList())
    {
        auto* screen = open<Screen_Upsell>(Rururuvo::ST_Upsell, keys);
        // An ASSERT cannot be used in a function that returns a value, so a failed open is
        // reported here and the null pointer still reaches the caller.
        EXPECT_NE(screen, nullptr);
        return screen;
    }
    Screen_Upsell* revisit(const PropertyList& keys = PropertyList())
    {
        // After the reset the screen loader is installed again, so that the next open can create
        // its screens on an empty stack.
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
        return advert(keys);
    }
    static PropertyList fromLevel(int value)
    {
        PropertyList keys;
        keys.setValueForKey("FromLevel", Property(value));
        // MoveToPack travels along with FromLevel, whatever value that has, so the leaving test
        // can check that both keys reach the pack chooser.
        keys.setValueForKey("MoveToPack", Property(1));
        return keys;
    }
    static void press(Screen_Upsell* screen, int id)
    {
        // The handler is called directly with the widget of that ID, so no touch position or
        // button animation takes part.
        screen->handleEvent(id, Torvane::Widget::WidgetActionRet(), screen->mWidgetMgr->getWidget(id));
    }
    static bool changesQueued()
    {
        // A change counts as soon as it waits in the prep list or its transition has begun, so
        // this can be asked before any frame has run.
        return Torvane::ScreenManager::isTransitioning() || !Torvane::ScreenManager::mPrepList.empty();
    }

    std::string mSoundFolder;
};

TEST_F(UpsellTest, LeavingReturnsBelowOrCarriesOnWithThePack)
{
    database();
    // A fromLevel of -1 stands for opening without keys. With LP_ONE, index 1 is the last regular
    // level and leads to the pack chooser, while index 0 starts the second level, stored as
    // /Levels/l2 and passed on as /Levels/l2.png.
    const struct {
        int fromLevel;
        const char* pack;
        int levelIndex;
        std::vector<unsigned int> stack;
        const char* startedLevel;
        const char* what;
    } cases[] = {
        {-1, "LP_ONE", 0, {Rururuvo::ST_MainMenu}, nullptr, "no key: back to the screen below"},
        {0, "LP_ONE", 0, {Rururuvo::ST_MainMenu}, nullptr, "another value counts as none"},
        {1, "LP_ONE", 1, {Rururuvo::ST_WorldSelect}, nullptr, "the pack's last regular level: pack chooser"},
        {1, "LP_ONE", 0, {Rururuvo::ST_WaterTest}, "/Levels/l2.png", "a middle level: the next starts"},
        {1, "LP_DATED", 0, {Rururuvo::ST_WorldSelect}, nullptr, "no playable next level: pack chooser"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameSettings::currentLevelPackName = c.pack;
        GameSettings::currentLevelIndex = c.levelIndex;
        Screen_Upsell* screen = revisit(c.fromLevel < 0 ? PropertyList() : fromLevel(c.fromLevel));
        ASSERT_NE(screen, nullptr);
        // Opening the screen may push screens too, so the record is emptied here and counts just
        // what leaving causes.
        pushedScreens().clear();
        // Both ways out are used before a frame runs, so the second arrives while the first change
        // is still waiting and must not queue another.
        screen->backKeyPressed();
        press(screen, Screen_Upsell::BACK_BUTTON);
        EXPECT_TRUE(changesQueued());
        frames(60);
        EXPECT_EQ(ScreensTest::stackIds(), c.stack);
        // The bound is at most one, not exactly one, because going back to the screen below needs
        // no new push.
        EXPECT_LE(pushedScreens().size(), 1u) << "one change: a second press, or the level start, adds none";
        if (c.startedLevel) {
            // The next screen is a PlainScreen that keeps the keys it was opened with, so the
            // chosen level can be read from its properties.
            auto* level = dynamic_cast<ScreensTest::PlainScreen*>(Torvane::ScreenManager::peekTop());
            ASSERT_NE(level, nullptr);
            EXPECT_EQ(level->properties["Level"].asString(), c.startedLevel);
        }
        if (c.stack.back() == Rururuvo::ST_WorldSelect) {
            auto* chooser = dynamic_cast<ScreensTest::PlainScreen*>(Torvane::ScreenManager::peekTop());
            ASSERT_NE(chooser, nullptr);
            EXPECT_EQ(chooser->properties["FromLevel"].asInt(), 1) << "the same list goes on";
            EXPECT_EQ(chooser->properties["MoveToPack"].asInt(), 1);
        }
    }
}

TEST_F(UpsellTest, MusicPlaysOnEntryAndStopsOnlyAfterALevel)
{
    database();
    Torvane::SoundManager* sound = Torvane::SoundManager::getInstancePtr();
    GameSettings::musicOn = false;
    revisit();
    EXPECT_EQ(sound->getCurrentMusicGroup(), -1) << "music switched off";

    GameSettings::musicOn = true;
    // The menu group plays before the screen opens, so the switch to group 1 is visible. The
    // messages are cleared next, so the count of MID_HideAds starts at zero for this visit.
    sound->playMusicFromGroup(0, true);
    bus->messages.clear();
    Screen_Upsell* screen = revisit();
    EXPECT_EQ(sound->getCurrentMusicGroup(), 1);
    EXPECT_EQ(bus->count(Rururuvo::MID_HideAds), 1);
    // Coming back to the top sends MID_HideAds again, which raises the count from 1 to 2.
    screen->regainedTop();
    EXPECT_EQ(bus->count(Rururuvo::MID_HideAds), 2);
    screen->backKeyPressed();
    frames(60);
    EXPECT_EQ(sound->getCurrentMusicGroup(), 1) << "without a level the music goes on";

    // Index 1 is the last regular level of LP_ONE, so with FromLevel set to 1 leaving goes on to
    // the pack chooser, and this time the music group falls back to -1.
    GameSettings::currentLevelPackName = "LP_ONE";
    GameSettings::currentLevelIndex = 1;
    screen = revisit(fromLevel(1));
    screen->backKeyPressed();
    frames(60);
    EXPECT_EQ(sound->getCurrentMusicGroup(), -1);
    EXPECT_FALSE(sound->isMusicPlaying());
}

TEST_F(UpsellTest, TheDescriptionShowsTheLevelCountAndButtonFourOnlyAnnouncesItself)
{
    database();
    Screen_Upsell* screen = advert();
    ASSERT_NE(screen, nullptr);
    auto* description = dynamic_cast<Torvane::Widget_Label*>(screen->mWidgetMgr->getWidget(Screen_Upsell::DESCRIPTION));
    ASSERT_NE(description, nullptr);
    EXPECT_TRUE(description->mVisible);
    EXPECT_EQ(description->mVAlign, Torvane::Widget_Label::VA_CENTER);
    // The number must be in the text and the percent sign gone, which together show that %d was
    // replaced. Searching for a part leaves the rest of the wording free.
    EXPECT_NE(description->mText.find("200"), std::string::npos) << description->mText;
    EXPECT_EQ(description->mText.find('%'), std::string::npos);

    // The count is taken after the screen has opened, so messages from the entry are not mistaken
    // for the button's own.
    const size_t before = bus->messages.size();
    press(screen, Screen_Upsell::ANNOUNCE_BUTTON);
    ASSERT_EQ(bus->messages.size(), before + 1);
    EXPECT_EQ(bus->messages.back().mID, Rururuvo::MID_PressUpsellButton4);
    EXPECT_TRUE(bus->messages.back().mProperties.empty());
    EXPECT_FALSE(changesQueued());
}

TEST_F(UpsellTest, TextGrowsWithThePageAndLessForJapaneseOnATablet)
{
    const float line = 42.0f;
    // The base scale is 21 / 42 = 0.5, so a factor of 1.5 expects 0.75 and a factor of 2 expects
    // 1.0.
    const float base = 21.0f / line;
    // Width 200 keeps the factor of 320, and 1024 that of 768, so the factor is bounded at both
    // ends. The last three rows change language and device one at a time: the smaller factor needs
    // both Japanese and a tablet.
    const struct {
        float width;
        bool tablet;
        Torvane::Language language;
        float factor;
    } cases[] = {
        {320.0f, false, Torvane::LANGUAGE_ENGLISH_NTSC, 1.0f}, {200.0f, false, Torvane::LANGUAGE_ENGLISH_NTSC, 1.0f},
        {544.0f, false, Torvane::LANGUAGE_ENGLISH_NTSC, 1.5f}, {768.0f, false, Torvane::LANGUAGE_ENGLISH_NTSC, 2.0f},
        {1024.0f, false, Torvane::LANGUAGE_ENGLISH_NTSC, 2.0f}, {768.0f, true, Torvane::LANGUAGE_JAPANESE, 1.5f},
        {768.0f, false, Torvane::LANGUAGE_JAPANESE, 2.0f},     {768.0f, true, Torvane::LANGUAGE_ENGLISH_NTSC, 2.0f},
    };
    for (const auto& c : cases) {
        // Device and language are both set in every pass, so no row inherits them from the one
        // before.
        Torvane::PlatformManager::getInstancePtr()->mDeviceFamily =
            c.tablet ? Torvane::PlatformManager::FAMILY_TABLET : Torvane::PlatformManager::FAMILY_PHONE;
        Torvane::TextManager::mCurrentLanguage = c.language;
        EXPECT_NEAR(Screen_Upsell::textScaleFor(c.width, line), base * c.factor, 1e-5f)
            << c.width << (c.tablet ? " tablet " : " phone ") << c.language;
    }
    // SetUp stores the description under the current language, so a leftover language would put it
    // in another dictionary.
    Torvane::TextManager::mCurrentLanguage = Torvane::LANGUAGE_ENGLISH_NTSC;
}

TEST_F(UpsellTest, ThePictureTakesItsLanguageVariantWhenOneShips)
{
    database();
    // The contents are no real image, which is enough because the test compares file names only.
    // English has a variant file here and still expects the plain picture, while German has none
    // and falls back to it.
    files->add("/Textures/upsell_picture-fr.png", "x");
    files->add("/Textures/upsell_picture-es-sp.png", "x");
    files->add("/Textures/upsell_picture-en.png", "x");
    const struct {
        Torvane::Language language;
        const char* picture;
    } cases[] = {
        {Torvane::LANGUAGE_FRENCH_NTSC, "/Textures/upsell_picture-fr.png"},
        {Torvane::LANGUAGE_CASTILIAN_SPANISH, "/Textures/upsell_picture-es-sp.png"},
        {Torvane::LANGUAGE_ENGLISH_NTSC, "/Textures/upsell_picture.png"},
        {Torvane::LANGUAGE_GERMAN, "/Textures/upsell_picture.png"},
    };
    for (const auto& c : cases) {
        Torvane::TextManager::mCurrentLanguage = c.language;
        // A new screen is opened for each language, since the picture is looked up for the
        // language set before the entry.
        Screen_Upsell* screen = revisit();
        ASSERT_NE(screen, nullptr);
        auto* picture = dynamic_cast<Torvane::Widget_Label*>(screen->mWidgetMgr->getWidget(Screen_Upsell::PICTURE));
        ASSERT_NE(picture, nullptr);
        ASSERT_TRUE(picture->mBGTexture);
        EXPECT_EQ(picture->mBGTexture->getFileName(), c.picture) << c.language;
    }
    Torvane::TextManager::mCurrentLanguage = Torvane::LANGUAGE_ENGLISH_NTSC;
}

} // namespace
