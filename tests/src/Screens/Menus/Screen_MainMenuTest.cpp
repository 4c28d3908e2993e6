/*
 * Drives the main menu frame by frame over small player databases and checks what it does to the
 * screen stack, the stored rows and the message bus. A test writes its rows first, because
 * entering the menu is what reads and migrates them, then opens the menu and steps frames until
 * the state it needs is reached. Input goes straight into the screen's handlers, and screens
 * pushed by the menu are read back as PlainScreen objects holding the properties they were given.
 * The later tests cover addresses that are held until the boot has finished.
 */
#include "src/Screens/Menus/MainMenuTestSupport.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Text/TextManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace Rururuvo;
using ScreensTest::MainMenuTest;

// Rows for a player whose birth date is known, which keeps the age gate from covering the menu.
// Here the stored number just has to be 1 or more.
const char* const kBirthDateKnown = "INSERT INTO PlayerData(EventName, EventValue) VALUES ('EDOB', 20000101);";

int playerValue(const char* name)
{
    // A missing row gives -999, so a test can tell it from a stored 0. The result is an int; tests
    // of wider values read the row themselves, as text or as a long.
    Torvane::DatabaseIterator row("EventValue", "PlayerData", std::string("EventName='") + name + "'");
    return row.next() ? row.getIntAtIndex(0) : -999;
}

const Torvane::Message* lastSent(const ScreensTest::BusRecorder& bus, int id)
{
    // Null when no such message is on record, so callers assert on the pointer before they read
    // its properties.
    return bus.last(id);
}

TEST_F(MainMenuTest, EnteringWithoutABootShowsTheMenuAtOnce)
{
    playerDatabase(kBirthDateKnown);
    openMenu(Torvane::PropertyList());
    frame();
    Screen_MainMenu* screen = menu();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->mLoadingDone);
    EXPECT_EQ(screen->mWidgetMgr->getWidget(Screen_MainMenu::PROGRESS_BAR_ID), nullptr);
    bool tileZoneShown = false;
    // The whole record is searched because ad zone messages can differ in their zone, and last()
    // would show just the latest of them.
    for (const Torvane::Message& sent : bus->messages)
        tileZoneShown |= sent.mID == MID_ShowAdZone && sent.mProperties["zone"].asInt() == 3;
    EXPECT_TRUE(tileZoneShown);

    for (int hidden : {2, 3, 8})
        EXPECT_FALSE(screen->mWidgetMgr->getWidget(hidden)->mVisible) << hidden;
    Torvane::Widget* settings = screen->mWidgetMgr->getWidget(1);
    // Half the scaled size is cut to a whole number before 5 is added: a scaled width of 101 gives
    // 50.5, then 50, then a position of 55.
    const Torvane::Vector2 half = settings->mBaseSize * settings->getWorldScale() * 0.5f;
    EXPECT_EQ(settings->getLocalPosition(), Torvane::Vector2(std::trunc(half.x) + 5.0f, std::trunc(half.y) + 5.0f));
    EXPECT_EQ(ScreensTest::stackIds(), std::vector<unsigned int>{ST_MainMenu});
}

TEST_F(MainMenuTest, AnUnknownBirthDateSendsThePlayerToTheAgeGate)
{
    // A missing row and a stored 0 both count as an unknown birth date.
    for (const char* rows : {"", "INSERT INTO PlayerData(EventName, EventValue) VALUES ('EDOB', 0);"}) {
        SCOPED_TRACE(rows);
        // The fixture is set up once for the whole test, so each round clears the screen stack and
        // installs the loader again before it opens a new menu.
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
        playerDatabase(rows);
        openMenu(Torvane::PropertyList());
        frame();
        EXPECT_TRUE(Torvane::ScreenManager::isTransitioning()) << "behind the standard fade";
        // Sixty frames are one second at the default step, enough for the fade to end and the gate
        // to settle above the menu.
        for (int i = 0; i < 60; ++i)
            frame();
        EXPECT_EQ(ScreensTest::stackIds(), (std::vector<unsigned int>{ST_MainMenu, ST_AgeGate}));
        auto* gate = dynamic_cast<ScreensTest::PlainScreen*>(Torvane::ScreenManager::peekTop());
        ASSERT_NE(gate, nullptr);
        EXPECT_EQ(gate->properties["BootSet"].asInt(), 1);
        // The menu is still reachable under the gate. Widget 8 is visible here, while a menu
        // entered with a known birth date hides it, so this entry stopped before that step.
        EXPECT_TRUE(menu()->mWidgetMgr->getWidget(8)->mVisible) << "left as the layout made it";
    }
}

// The age is read at full width: one whose low 32 bits are 0 is known, one
// below 0 whose low bits are 1 is not.
TEST_F(MainMenuTest, TheAgeGateShowsOnlyWhileTheStoredAgeIsBelowOne)
{
    // 4294967296 is 2^32 and would read as 0 in 32 bits, wrongly opening the gate; -4294967295 is
    // 1 - 2^32 and would read as 1, wrongly skipping it. A narrowed read therefore fails both
    // rows.
    const struct {
        const char* age;
        bool gate;
    } cases[] = {{"4294967296", false}, {"-4294967295", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.age);
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
        playerDatabase(std::string("INSERT INTO PlayerData(EventName, EventValue) VALUES ('EDOB', ") + c.age + ");");
        openMenu(Torvane::PropertyList());
        // One frame for the entry and sixty for the fade. A gate that was wrongly pushed would be
        // on the stack by then, so the case without a gate is a real check too.
        for (int i = 0; i < 61; ++i)
            frame();
        const std::vector<unsigned int> stack =
            c.gate ? std::vector<unsigned int>{ST_MainMenu, ST_AgeGate} : std::vector<unsigned int>{ST_MainMenu};
        EXPECT_EQ(ScreensTest::stackIds(), stack);
    }
}

TEST_F(MainMenuTest, EnteringMigratesOldRowsAndTakesTheStoredLanguageVolumesAndPlayTime)
{
    // The old language row names German by its place in the menu's list; the
    // food migration has not run; sound is off; 7300 s of play were never
    // reported.
    playerDatabase(std::string(kBirthDateKnown) +
                   "INSERT INTO Settings(Name, Value) VALUES ('PreferredLanguage', 3), ('AudioOn', 0), "
                   "('MusicOn', 1);"
                   "INSERT INTO PlayerData(EventName, EventValue) VALUES ('CheckTolvekLevelsForFood', 1);"
                   "INSERT INTO LevelInfo(Name, TimesFinished, PlayTime) VALUES ('LN_VOLCANO', 2, 7000), "
                   "('LN_RECYCLE', 0, 300);"
                   "INSERT INTO FoodInfo(ID) VALUES (1), (2), (3), (9), (12);");
    // The language is global and outlives the test. Starting from English makes the switch to
    // German visible, and the last line puts English back for the tests that follow.
    Torvane::TextManager::mCurrentLanguage = Torvane::LANGUAGE_ENGLISH_NTSC;
    openMenu(Torvane::PropertyList());
    frame();
    ASSERT_NE(menu(), nullptr);

    EXPECT_EQ(Torvane::DatabaseManager::numResults("ID", "Settings", "Name='PreferredLanguage'"), 0)
        << "the old row is gone";
    // The choice moves from a number in Settings to a language name in PlayerData: place 3 becomes
    // the text for German, with the number column left at 0.
    Torvane::DatabaseIterator language("EventValue, EventStringValue", "PlayerData",
                                       "EventName='PreferredLanguage'");
    ASSERT_TRUE(language.next());
    EXPECT_EQ(language.getIntAtIndex(0), 0);
    EXPECT_EQ(language.getStringAtIndex(1), Torvane::TextManager::languageToString(Torvane::LANGUAGE_GERMAN));
    EXPECT_EQ(Torvane::TextManager::mCurrentLanguage, Torvane::LANGUAGE_GERMAN);
    EXPECT_NE(bus->last(MID_ReloadLocalization), nullptr);

    Torvane::DatabaseIterator volcano("CollectibleFound", "LevelInfo", "Name='LN_VOLCANO'");
    ASSERT_TRUE(volcano.next());
    EXPECT_EQ(volcano.getIntAtIndex(0), 12) << "the tenth food level marks food 12";
    Torvane::DatabaseIterator recycle("CollectibleFound", "LevelInfo", "Name='LN_RECYCLE'");
    ASSERT_TRUE(recycle.next());
    EXPECT_EQ(recycle.getIntAtIndex(0), -1) << "never finished";
    // The first count shows that just one food was unlocked and the second shows which. The level
    // is tenth but its food is 12, so a place in the list must not be used as a food ID.
    EXPECT_EQ(Torvane::DatabaseManager::numResults("ID", "FoodInfo", "Unlocked=1"), 1);
    EXPECT_EQ(Torvane::DatabaseManager::numResults("ID", "FoodInfo", "ID=12 AND Unlocked=1"), 1);
    // The flag drops from 1 to 0 once the food migration has run, which marks it as done for later
    // entries.
    EXPECT_EQ(playerValue("CheckTolvekLevelsForFood"), 0);

    EXPECT_FALSE(GameSettings::soundOn);
    EXPECT_TRUE(GameSettings::musicOn);

    const Torvane::Message* hours = bus->last(MID_LogAnalyticsEvent);
    ASSERT_NE(hours, nullptr);
    EXPECT_EQ(hours->mProperties.getValueForKey("Event")->asString(), "PackEvent");
    // Play time is summed over finished and unfinished levels and cut to whole hours: 7000 + 300 =
    // 7300 s, which is 2 h and 100 s. The finished level alone would give 1.
    EXPECT_EQ(hours->mProperties.getValueForKey("HourCount")->asInt(), 2);
    EXPECT_EQ(playerValue("LastHourCount"), 2);
    Torvane::TextManager::mCurrentLanguage = Torvane::LANGUAGE_ENGLISH_NTSC;
}

// Only a choice the game would have written is spoken: one of a language
// the game does not offer stays in the row and changes nothing.
TEST_F(MainMenuTest, EnteringSpeaksOnlyAStoredChoiceOfAnOfferedLanguage)
{
    const struct {
        const char* stored;
        Torvane::Language spoken;
    } cases[] = {{"KOREAN", Torvane::LANGUAGE_KOREAN}, {"POLISH", Torvane::LANGUAGE_ENGLISH_NTSC}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
        Torvane::TextManager::mCurrentLanguage = Torvane::LANGUAGE_ENGLISH_NTSC;
        // This is an UPDATE, so it relies on the test database already holding a PreferredLanguage
        // row; without one it would change nothing and the KOREAN case would fail.
        playerDatabase(std::string(kBirthDateKnown) +
                       "UPDATE PlayerData SET EventValue=0, EventStringValue='" + c.stored +
                       "' WHERE EventName='PreferredLanguage';");
        openMenu(Torvane::PropertyList());
        const std::vector<int> sent = frame();
        EXPECT_EQ(Torvane::TextManager::mCurrentLanguage, c.spoken);
        const bool switched = c.spoken != Torvane::LANGUAGE_ENGLISH_NTSC;
        // A real switch asks for the localization to be reloaded exactly once. A refused choice
        // must not ask at all, even though the current language looks the same either way.
        EXPECT_EQ(std::count(sent.begin(), sent.end(), MID_ReloadLocalization), switched ? 1 : 0);
    }
    Torvane::TextManager::mCurrentLanguage = Torvane::LANGUAGE_ENGLISH_NTSC;
}

TEST_F(MainMenuTest, AnOpenMenuPollsTheAdZonesEveryFifteenSeconds)
{
    playerDatabase(kBirthDateKnown);
    Screen_MainMenu* screen = enteredMenu();
    ASSERT_NE(screen, nullptr);
    // Polling is measured on a menu at rest, so the curtain gets up to 120 frames to stop. The
    // assertion below catches one that is still moving.
    for (int i = 0; i < 120 && screen->mCurtainDirection != 0; ++i)
        frame();
    ASSERT_EQ(screen->mCurtainDirection, 0);
    std::vector<float> polls;
    float clock = 0.0f;
    // Runs 2400 frames, 40 s in all. With polls 15 s apart that window holds two or three of them:
    // a first poll at 5 s is followed by others at 20 s and 35 s, a first one at 12 s by just one
    // more at 27 s.
    for (int i = 0; i < 60 * 40; ++i) {
        clock += 1.0f / 60.0f;
        const std::vector<int> sent = frame();
        if (std::find(sent.begin(), sent.end(), MID_PollAdZones) != sent.end()) {
            polls.push_back(clock);
            EXPECT_NE(std::find(sent.begin(), sent.end(), MID_CheckNetwork), sent.end()) << "with a network check";
        }
    }
    ASSERT_GE(polls.size(), 2u);
    // The clock moves in whole frames, so the gap is allowed to be off by 0.05 s, which is three
    // frames.
    EXPECT_NEAR(polls[1] - polls[0], 15.0f, 0.05f);
    EXPECT_LE(polls.size(), 3u);
}

// Six packs whose every level has three stars show six icons, which the
// sequences are played on.
class MainMenuSequenceTest : public MainMenuTest {
protected:
    void SetUp() override
    {
        MainMenuTest::SetUp();
        std::string rows = kBirthDateKnown;
        // Each pack gets a single level with three stars, which is enough to make the pack
        // perfect. The levels share the name L and are told apart by their pack.
        for (int i = 0; i < 6; ++i)
            rows += "INSERT INTO LevelPackInfo(PackName, PackType, Storyline) VALUES ('P" + std::to_string(i) +
                    "', 0, 0); INSERT INTO LevelInfo(Name, PackName, Stars) VALUES ('L', 'P" + std::to_string(i) +
                    "', 3);";
        playerDatabase(rows);
        screen = enteredMenu();
        // A fatal failure in SetUp makes googletest skip the test body, so the tests below can use
        // the pointer without checking it again.
        ASSERT_NE(screen, nullptr);
    }

    // Calls the handler directly, without any touch or hit test. The flag is the finger-down state
    // carried in the event; its default of false stands for a release.
    void press(int widgetId, bool down = false)
    {
        Torvane::Widget::WidgetActionRet ret;
        ret.valBool = down;
        screen->handleEvent(widgetId, ret, screen->mWidgetMgr->getWidget(widgetId));
    }

    void pressIcons(const std::vector<int>& icons)
    {
        // Pack icons are widgets 1000 and up, so icon 4 is pressed as widget 1004.
        for (int icon : icons)
            press(1000 + icon);
    }

    // The fixture does not delete this object. It is usable while the menu is on the screen stack,
    // so a test that leaves the menu must stop using it.
    Screen_MainMenu* screen = nullptr;
};

TEST_F(MainMenuSequenceTest, PerfectPacksShowTheirIcons)
{
    EXPECT_EQ(screen->mNumPackIcons, 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(screen->mWidgetMgr->getWidget(1000 + i)->mVisible) << i;
}

TEST_F(MainMenuSequenceTest, TheMelodyAndTheCheatAskForTheSecretLevel)
{
    // The expected sound groups are 190 plus the icon number: the melody's icons 1 to 4 give 191
    // to 194, and the cheat adds 190 for icon 0. The cheat also presses icon 5, for which no group
    // is listed.
    const struct {
        std::vector<int> icons;
        int level;
        std::vector<int> notes;
    } cases[] = {
        {{4, 1, 1, 2, 4, 3}, 1, {191, 192, 193, 194}},
        {{3, 1, 4, 1, 0, 2, 5, 0, 4, 2}, 2, {190, 191, 192, 193, 194}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        // Clears the level found in the round before, so the value checked below can come just
        // from this round's presses.
        screen->mSecretLevel = 0;
        // Stops one press short, at 5 of 6 for the melody and 9 of 10 for the cheat. The matched
        // presses must still be held then, and the sequence in progress already recognised.
        pressIcons(std::vector<int>(c.icons.begin(), c.icons.end() - 1));
        EXPECT_EQ(screen->mNoteInput.getCount(), static_cast<int>(c.icons.size()) - 1);
        EXPECT_EQ(screen->mSecretSequence, c.level);
        // The last press completes the sequence: it records the level and empties the input, but
        // the question itself is pushed so that it appears in the next frame.
        pressIcons({c.icons.back()});
        EXPECT_EQ(screen->mSecretLevel, c.level);
        EXPECT_EQ(screen->mNoteInput.getCount(), 0);
        for (int group : c.notes)
            EXPECT_TRUE(played(group)) << group;
        EXPECT_FALSE(played(11, 1)) << "no wrong note";

        frame();
        ASSERT_EQ(ScreensTest::stackIds(), (std::vector<unsigned int>{ST_MainMenu, ST_Dialogue}));
        auto* dialogue = dynamic_cast<ScreensTest::PlainScreen*>(Torvane::ScreenManager::peekTop());
        EXPECT_EQ(dialogue->properties["ID"].asInt(), 3);
        EXPECT_EQ(dialogue->properties["DialogueType"].asInt(), 1);
        EXPECT_EQ(dialogue->properties["Header"].asString(), Torvane::TextManager::getString("ONE_STAR_WIN"));
        // Takes the question away again, because the next round expects the menu to be directly
        // under a new one.
        Torvane::ScreenManager::popScreen(true, false);
        Torvane::ScreenManager::commitScreenChanges();
        frame();
    }
}

TEST_F(MainMenuSequenceTest, AWrongPressRestartsQuietlyEarlyAndSoundsWrongLater)
{
    // Icon 4 begins the melody, which wants 1 next. Icon 0 breaks it and begins neither sequence,
    // so the input is left empty; after a single match no wrong note sounds.
    pressIcons({4, 0});
    EXPECT_EQ(screen->mSecretSequence, 0) << "one match, then a wrong press";
    EXPECT_EQ(screen->mNoteInput.getCount(), 0);
    EXPECT_FALSE(played(11, 1));

    // Icon 3 breaks the melody after one match, but it is also the cheat's first icon. It is
    // therefore kept as the first press of sequence 2 and not thrown away.
    pressIcons({4, 3});
    EXPECT_EQ(screen->mSecretSequence, 2) << "a wrong press that begins the cheat starts it";
    EXPECT_EQ(screen->mNoteInput.getCount(), 1);

    // Continues the cheat begun above: 3, 1, 4 match, then 5 comes where 1 is wanted. Three
    // matches are enough for the wrong note to sound, and 5 begins nothing new.
    pressIcons({1, 4, 5});
    EXPECT_EQ(screen->mSecretSequence, 0);
    EXPECT_EQ(screen->mNoteInput.getCount(), 0);
    EXPECT_TRUE(played(11, 1)) << "three matches, then a wrong press";
    EXPECT_FALSE(played(11, 0));
}

TEST_F(MainMenuSequenceTest, AnsweringTheSecretQuestion)
{
    // Setting the level by hand skips the icon sequence; question 3 is the one the finished
    // sequence asks.
    screen->mSecretLevel = 2;
    EXPECT_TRUE(screen->messageRx(message(MID_ChooseDialogueYes, withKey("ID", Torvane::Property(3)))));
    // The answer does not start the level inside the message handler. It sets a counter that drops
    // by one per frame: 3, then 1 after two frames, then 0.
    EXPECT_EQ(screen->mSecretLevelCountdown, 3);
    frame();
    frame();
    EXPECT_EQ(screen->mSecretLevelCountdown, 1);
    frame();
    EXPECT_EQ(screen->mSecretLevelCountdown, 0) << "the level starts on the third frame";

    screen->mSecretLevel = 1;
    EXPECT_TRUE(screen->messageRx(message(MID_ChooseDialogueNo, withKey("ID", Torvane::Property(3)))));
    // Refusing clears the pending level, so no later answer can start it.
    EXPECT_EQ(screen->mSecretLevel, 0);
}

TEST_F(MainMenuSequenceTest, TheDeveloperTriggerChecksTenPresses)
{
    press(202);
    EXPECT_EQ(screen->mPressHistory.getCount(), 1) << "fewer than ten: kept";
    for (int i = 0; i < 9; ++i)
        press(600);
    press(202);
    EXPECT_EQ(screen->mPressHistory.getCount(), 0) << "ten that do not match: emptied";
    EXPECT_EQ(bus->count(MID_RequestBuildInfo), 0);

    // The order holds widget IDs less 1000, so 202 is stored as -798 and has to be shifted back
    // before pressing. The trigger's own entry is skipped because it is pressed last, which starts
    // the check. Widget 50 is sent as finger-down, which is recorded without opening its link.
    for (int id : Screen_MainMenu::DEBUG_ORDER)
        if (id != 202 - 1000)
            press(id + 1000, id == 50 - 1000);
    press(202);
    EXPECT_EQ(bus->count(MID_RequestBuildInfo), 1);
}

TEST_F(MainMenuSequenceTest, ButtonsLeadWhereTheyShould)
{
    press(50, true);
    press(53, true);
    EXPECT_EQ(bus->count(MID_OpenLink), 0) << "finger-down buttons act on release";
    EXPECT_EQ(bus->count(MID_OpenFacebookPage), 0);
    press(50);
    press(53);
    ASSERT_NE(lastSent(*bus, MID_OpenLink), nullptr);
    EXPECT_EQ(lastSent(*bus, MID_OpenLink)->mProperties["URLName"].asInt(), 7);
    EXPECT_EQ(bus->count(MID_OpenFacebookPage), 1);

    // Half a second passes between the taps, less than the 0.75 s of the pop. The timer must be
    // above 0 because the pop is still running, and below 0.75 because the second tap did not
    // start it again.
    press(52);
    frame(0.5f);
    press(52);
    EXPECT_GT(screen->mTitlePopTimer, 0.0f);
    EXPECT_LT(screen->mTitlePopTimer, 0.75f) << "a second tap within 0.75 s does not pop again";

    // A played sound shows up as a read of its file, so an unchanged number of reads means that
    // these three widgets stayed silent.
    const int before = files->readsOf(sfx(140));
    for (int silent : {7, 202, 1003})
        screen->handleFocus(screen->mWidgetMgr->getWidget(silent), Torvane::FE_FINGER_DOWN);
    EXPECT_EQ(files->readsOf(sfx(140)), before) << "no focus sound for the character, trigger and pack icons";

    // Empties the record so that the count below covers just the press that leaves the menu.
    bus->messages.clear();
    press(0);
    EXPECT_TRUE(screen->mCovered);
    EXPECT_EQ(bus->count(MID_HideAdZone), 2);
    frame();
    EXPECT_TRUE(Torvane::ScreenManager::isTransitioning());
    for (int i = 0; i < 60; ++i)
        frame();
    // The world select is alone on the stack, so it has replaced the menu and not merely covered
    // it.
    EXPECT_EQ(ScreensTest::stackIds(), std::vector<unsigned int>{ST_WorldSelect});
}

TEST_F(MainMenuSequenceTest, TheBackKeyLeavesOnlyFromTheRestingMenu)
{
    screen->backKeyPressed();
    EXPECT_EQ(bus->count(MID_ExitFromMainMenu), 1);

    // The boot is imitated by clearing the flag on a finished menu. The count stays at 1 below
    // because the second key press adds nothing to the first.
    screen->mLoadingDone = false;
    screen->backKeyPressed();
    EXPECT_EQ(bus->count(MID_ExitFromMainMenu), 1) << "not during the boot";
    screen->mLoadingDone = true;

    Torvane::ScreenManager::pushScreen(ST_Settings);
    // The transition lasts half a second, so it is still running one frame later and is over after
    // the sixty frames below. The count is then 0 and not 1 because the record has been emptied
    // since the first key press.
    Torvane::ScreenManager::commitScreenChanges(1, 0.5f);
    frame();
    screen->backKeyPressed();
    EXPECT_EQ(bus->count(MID_ExitFromMainMenu), 0) << "not during a transition";
    for (int i = 0; i < 60; ++i)
        frame();
    screen->backKeyPressed();
    EXPECT_EQ(bus->count(MID_ExitFromMainMenu), 0) << "not under another screen";
}

TEST_F(MainMenuTest, DialogueAnswersAreTakenOnlyForTheMenusOwnQuestions)
{
    playerDatabase(kBirthDateKnown);
    Screen_MainMenu* screen = enteredMenu();
    ASSERT_NE(screen, nullptr);
    for (int id : {MID_ChooseDialogueYes, MID_ChooseDialogueNo, MID_ChooseDialogueLater}) {
        // True means that the menu has taken the answer. Tests in this file show 3 as the secret
        // level, 4 as the rate prompt and 24 as the reward offer. Other IDs, or no ID at all, must
        // be passed on, since another screen may have asked.
        for (int question : {3, 4, 21, 24})
            EXPECT_TRUE(screen->messageRx(message(id, withKey("ID", Torvane::Property(question))))) << id << " " << question;
        for (int question : {7, 16})
            EXPECT_FALSE(screen->messageRx(message(id, withKey("ID", Torvane::Property(question))))) << id << " " << question;
        EXPECT_FALSE(screen->messageRx(message(id))) << id;
    }
}

TEST_F(MainMenuTest, AVersionAnswerItDidNotAskForIsLeftToTheScreenAbove)
{
    playerDatabase(kBirthDateKnown);
    Screen_MainMenu* screen = enteredMenu();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->messageRx(message(MID_ReportVersionString, withKey("version", Torvane::Property("9.9")))))
        << "the credits above the menu asked for it";
}

TEST_F(MainMenuTest, TheRatePromptShowsOncePerPassedThreshold)
{
    // The finishes add up to 3 + 2 = 5, which passes the stored threshold of 2. The threshold then
    // becomes 15, so the same total no longer passes when the second network report arrives.
    playerDatabase(std::string(kBirthDateKnown) +
                   "INSERT INTO PlayerData(EventName, EventValue) VALUES ('RateMePromptEligible', 1), "
                   "('RateMePromptNumToPrompt', 2);"
                   "INSERT INTO Settings(Name, Value) VALUES ('RateAppAvailable', 1);"
                   "INSERT INTO LevelInfo(Name, TimesFinished) VALUES ('A', 3), ('B', 2);");
    Screen_MainMenu* screen = enteredMenu();
    ASSERT_NE(screen, nullptr);
    GameSettings::enabledFeatures[4] = true;
    const Torvane::Message online = message(MID_ReportNetworkStatus, withKey("IsConnected", Torvane::Property(1)));

    // The report is handled but not taken, so the result is false even though the prompt opens.
    // The new threshold is stored at once, before the dialogue appears in the next frame.
    EXPECT_FALSE(screen->messageRx(online));
    EXPECT_EQ(playerValue("RateMePromptNumToPrompt"), 15);
    frame();
    EXPECT_EQ(ScreensTest::stackIds(), (std::vector<unsigned int>{ST_MainMenu, ST_Dialogue}));
    EXPECT_EQ(dynamic_cast<ScreensTest::PlainScreen*>(Torvane::ScreenManager::peekTop())->properties["ID"].asInt(), 4);

    screen->messageRx(online);
    frame();
    EXPECT_EQ(ScreensTest::stackIds().size(), 2u) << "not again before the total passes 15";
    EXPECT_EQ(playerValue("RateMePromptNumToPrompt"), 15);
}

// The hours already logged and the rate prompt's threshold are counts held at
// full width: past 32 bits they are large, never wrapped small.
TEST_F(MainMenuTest, CountsPastThirtyTwoBitsAreNotTakenForSmallOnes)
{
    // The real figures are 7200 s, which is 2 h, and 5 finishes. Cut to 32 bits, 4294967296 would
    // be 0, 4294967298 would be 2 and 2147483648 would be negative; each is then below the real
    // figure, so a narrowed read would log the hours or show the prompt.
    const struct {
        const char* lastHours;
        const char* threshold;
        bool hoursLogged;
        bool prompted;
    } cases[] = {
        {"0", "2", true, true},
        {"4294967296", "4294967298", false, false},
        {"2147483648", "2147483648", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "hours " << c.lastHours << ", threshold " << c.threshold);
        // The fixture is torn down and set up by hand so that each case starts with a new
        // database, stack and message record.
        TearDown();
        SetUp();
        playerDatabase(std::string(kBirthDateKnown) +
                       "INSERT INTO PlayerData(EventName, EventValue) VALUES ('RateMePromptEligible', 1), "
                       "('RateMePromptNumToPrompt', " + c.threshold + ");"
                       "UPDATE PlayerData SET EventValue = " + c.lastHours + " WHERE EventName = 'LastHourCount';"
                       "INSERT INTO Settings(Name, Value) VALUES ('RateAppAvailable', 1);"
                       "INSERT INTO LevelInfo(Name, TimesFinished, PlayTime) VALUES ('A', 3, 7200), ('B', 2, 0);");
        Screen_MainMenu* screen = enteredMenu();
        ASSERT_NE(screen, nullptr);
        const Torvane::Message* hours = bus->last(MID_LogAnalyticsEvent);
        // The menu also sends an event of its own on entry, so finding an analytics event proves
        // nothing. The HourCount key tells the two apart.
        EXPECT_EQ(hours && hours->mProperties.getValueForKey("HourCount"), c.hoursLogged);
        GameSettings::enabledFeatures[4] = true;
        screen->messageRx(message(MID_ReportNetworkStatus, withKey("IsConnected", Torvane::Property(1))));
        frame();
        EXPECT_EQ(ScreensTest::stackIds().size(), c.prompted ? 2u : 1u);
        // Joins both values into one text, which keeps their full width. Refused cases must leave
        // the rows exactly as they were written.
        Torvane::DatabaseIterator kept("group_concat(EventValue)", "PlayerData",
                                       "EventName IN ('LastHourCount', 'RateMePromptNumToPrompt')");
        ASSERT_TRUE(kept.next());
        EXPECT_EQ(kept.getStringAtIndex(0), c.hoursLogged ? "2,15" : std::string(c.lastHours) + "," + c.threshold);
    }
}

// A finished total at the top of a count moves the threshold to the top, not
// past it into values the game never writes.
TEST_F(MainMenuTest, TheRateThresholdStopsAtTheTopOfACount)
{
    // The finishes add up to 2147483652, 5 more than a 32-bit count can hold. The sum has to be
    // made in a wider type: wrapped, it would be negative, stay below the threshold of 2 and show
    // no prompt.
    playerDatabase(std::string(kBirthDateKnown) +
                   "INSERT INTO PlayerData(EventName, EventValue) VALUES ('RateMePromptEligible', 1), "
                   "('RateMePromptNumToPrompt', 2);"
                   "INSERT INTO Settings(Name, Value) VALUES ('RateAppAvailable', 1);"
                   "INSERT INTO LevelInfo(Name, TimesFinished) VALUES ('A', 2147483647), ('B', 5);");
    Screen_MainMenu* screen = enteredMenu();
    ASSERT_NE(screen, nullptr);
    GameSettings::enabledFeatures[4] = true;
    screen->messageRx(message(MID_ReportNetworkStatus, withKey("IsConnected", Torvane::Property(1))));
    frame();
    EXPECT_EQ(ScreensTest::stackIds().size(), 2u);
    Torvane::DatabaseIterator kept("EventValue", "PlayerData", "EventName = 'RateMePromptNumToPrompt'");
    ASSERT_TRUE(kept.next());
    // Read as a long, so that a threshold stored past the top would show as such and not wrap into
    // a different number.
    EXPECT_EQ(kept.getLongAtIndex(0), 2147483647);
}

TEST_F(MainMenuTest, TheRewardOfferIsIgnoredWhileItCannotBeShown)
{
    playerDatabase(kBirthDateKnown);
    Screen_MainMenu* screen = enteredMenu();
    ASSERT_NE(screen, nullptr);
    const Torvane::Message offer = message(MID_OfferRewardLevel);

    // Each block below sets up one obstacle and removes it again before the next, so a refusal can
    // be traced to that obstacle alone.
    screen->mRewardPromptOpen = true;
    EXPECT_FALSE(screen->messageRx(offer));
    EXPECT_EQ(bus->count(MID_LogAnalyticsEvent), 1) << "only the screen's own entry event";
    screen->mRewardPromptOpen = false;
    screen->mLoadingDone = false;
    EXPECT_FALSE(screen->messageRx(offer));
    EXPECT_FALSE(screen->mRewardPromptOpen) << "during the boot";
    screen->mLoadingDone = true;
    GameSettings::menuEntriesUntilPopup = 1;
    EXPECT_FALSE(screen->messageRx(offer));
    EXPECT_FALSE(screen->mRewardPromptOpen) << "before the fourth entry after a refusal";
    GameSettings::menuEntriesUntilPopup = 0;
    Torvane::ScreenManager::pushScreen(ST_Settings);
    Torvane::ScreenManager::commitScreenChanges(1, 0.5f);
    frame();
    ASSERT_TRUE(Torvane::ScreenManager::isTransitioning());
    EXPECT_FALSE(screen->messageRx(offer));
    EXPECT_FALSE(screen->mRewardPromptOpen) << "during a transition";

    for (int i = 0; i < 60; ++i)
        frame();
    // Removes the settings screen, the last obstacle, so that the same offer is now accepted.
    Torvane::ScreenManager::popScreen(true, false);
    Torvane::ScreenManager::commitScreenChanges();
    frame();
    // The result is false for an accepted offer as well, so the flag and not the return value
    // shows whether the prompt opened.
    EXPECT_FALSE(screen->messageRx(offer));
    EXPECT_TRUE(screen->mRewardPromptOpen);
    // A refusal closes the prompt and sets the wait to 4 menu entries, the counter that blocked
    // the offer further up when it was still 1.
    EXPECT_TRUE(screen->messageRx(message(MID_ChooseDialogueNo, withKey("ID", Torvane::Property(24)))));
    EXPECT_FALSE(screen->mRewardPromptOpen);
    EXPECT_EQ(GameSettings::menuEntriesUntilPopup, 4);
}

TEST_F(MainMenuTest, HeldAddressesReplayOnceTheCurtainHasOpened)
{
    playerDatabase(kBirthDateKnown);
    // False here means that the address was not acted on yet: it is held until the game has
    // loaded. It carries one usable parameter and one that must be dropped on the way.
    EXPECT_FALSE(Torvane::PushCommand::Parse("rururuvo://screen:ST_Hub?FocusOnStoryLine=1;Bad=2"));
    openMenu(withKey("FirstLoad", Torvane::Property(1)));
    int frames = 0;
    // The menu may not exist in the first frames, so the pointer is tested before its flag. The
    // limit of 100 frames keeps a stuck boot from looping for ever.
    while ((!menu() || !menu()->mLoadingDone) && frames < 100) {
        frame();
        ++frames;
    }
    ASSERT_TRUE(menu()->mLoadingDone);
    EXPECT_FALSE(menu()->mGameLoadedAnnounced) << "the curtain is still opening";
    // Loading ends before the curtain is open, and the announcement waits for the curtain. Twenty
    // frames, a third of a second, cover the rest of its way.
    for (int i = 0; i < 20; ++i)
        frame();
    EXPECT_TRUE(menu()->mGameLoadedAnnounced);
    for (int i = 0; i < 60; ++i)
        frame();
    ASSERT_EQ(ScreensTest::stackIds().back(), ST_Hub);
    auto* hub = dynamic_cast<ScreensTest::PlainScreen*>(Torvane::ScreenManager::peekTop());
    // Parameters arrive as text, so the number 1 in the address is compared as a string.
    EXPECT_EQ(hub->properties["FocusOnStoryLine"].asString(), "1");
    EXPECT_FALSE(hub->properties.keyExists("Bad"));
}

// A fresh player's boot hands over to the age gate before its curtain opens;
// the menu the gate leads to announces the loaded game in its place, once.
TEST_F(MainMenuTest, AfterTheAgeGateTheNextMenuAnnouncesTheLoadedGame)
{
    playerDatabase("INSERT INTO PlayerData(EventName, EventValue) VALUES ('EDOB', 0);");
    EXPECT_FALSE(Torvane::PushCommand::Parse("rururuvo://screen:ST_Hub?FocusOnStoryLine=2"));
    openMenu(withKey("FirstLoad", Torvane::Property(1)));
    // Counts announcements over all the frames, because the claim is that there is exactly one
    // across several menus; looking at a flag of the current menu would miss a second one.
    int announced = 0;
    for (int i = 0; i < 300; ++i)
        for (int id : frame())
            announced += id == MID_AnnounceGameLoaded;
    ASSERT_EQ(ScreensTest::stackIds(), (std::vector<unsigned int>{ST_MainMenu, ST_AgeGate}));
    ASSERT_TRUE(menu()->mLoadingDone);
    // Loading is done, yet this menu has announced nothing, because the gate took over first. The
    // duty therefore passes to the next menu.
    EXPECT_FALSE(menu()->mGameLoadedAnnounced);

    // The gate's OK, as it leaves for the menu.
    Torvane::DatabaseManager::updateEntry("PlayerData", "EventValue=20000101", "EventName='EDOB'");
    // The birth date is stored before the new menu is entered, since entry is when it is read; in
    // the other order the gate would open again.
    GameSettings::goMainMenu(false);
    Torvane::ScreenManager::commitScreenChanges();
    for (int i = 0; i < 120; ++i)
        for (int id : frame())
            announced += id == MID_AnnounceGameLoaded;
    EXPECT_EQ(announced, 1);
    ASSERT_EQ(ScreensTest::stackIds().back(), ST_Hub) << "the held address is replayed";
    auto* hub = dynamic_cast<ScreensTest::PlainScreen*>(Torvane::ScreenManager::peekTop());
    EXPECT_EQ(hub->properties["FocusOnStoryLine"].asString(), "2");

    // Later menus of the run announce nothing more.
    GameSettings::goMainMenu(false);
    Torvane::ScreenManager::commitScreenChanges();
    for (int i = 0; i < 120; ++i)
        for (int id : frame())
            announced += id == MID_AnnounceGameLoaded;
    EXPECT_EQ(announced, 1);
}

// A menu entered without a boot in the run has no loaded game to announce.
TEST_F(MainMenuTest, AMenuWithoutABootAnnouncesNothing)
{
    playerDatabase(kBirthDateKnown);
    EXPECT_FALSE(Torvane::PushCommand::Parse("rururuvo://screen:ST_Hub"));
    openMenu(Torvane::PropertyList());
    // Two seconds without an announcement. The address therefore stays held, and the stack below
    // still shows the menu alone.
    for (int i = 0; i < 120; ++i)
        for (int id : frame())
            EXPECT_NE(id, MID_AnnounceGameLoaded);
    EXPECT_EQ(ScreensTest::stackIds(), std::vector<unsigned int>{ST_MainMenu});
}

} // namespace

namespace {

// An opened level address waits for the boot, then reaches the flow
// controller (this menu's database lists no levels, so it is refused there).
TEST_F(MainMenuTest, AHeldLevelAddressStartsItsLevelOnceTheGameHasLoaded)
{
    playerDatabase(kBirthDateKnown);
    EXPECT_FALSE(Torvane::PushCommand::Parse("rururuvo://level:pushed_1"));
    openMenu(withKey("FirstLoad", Torvane::Property(1)));
    // The log level is global, so it is saved here and put back before the next assertion; a
    // failure there cannot leave it changed for other tests.
    const int32_t savedSeverity = Torvane::Logger::mMinimalSeverityToLog;
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
    testing::internal::CaptureStderr();
    // Stops as soon as the loaded game is announced, or after 200 frames. The frames run inside
    // the capture because the log line is the only trace of the level request that is checked.
    for (int i = 0; i < 200 && !(menu() && menu()->mGameLoadedAnnounced); ++i)
        frame();
    const std::string log = testing::internal::GetCapturedStderr();
    Torvane::Logger::mMinimalSeverityToLog = savedSeverity;
    ASSERT_TRUE(menu() && menu()->mGameLoadedAnnounced);
    // The address names just pushed_1; finding it behind /Levels/ shows that it was turned into a
    // level path and handed on.
    EXPECT_NE(log.find("trying to play: filename /Levels/pushed_1"), std::string::npos) << log;
}

} // namespace
