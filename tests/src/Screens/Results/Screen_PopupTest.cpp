/*
 * Drives the results popup through its tests in two ways: by calling its static choosers and its
 * key loading directly, and by putting it on the screen stack and stepping frames until it reaches
 * a given state. Tests describe a result as a PropertyList, then read the popup's own fields and
 * its widgets by number. The inputs that are not keys are the GameSettings statics, the text table
 * and the pack database, so these have to be set before the popup is opened. Table tests close the
 * screens after each case, so that every row starts with a popup of its own.
 */
#include "src/Screens/Results/PopupTestSupport.h"

#include "Database/DatabaseIterator.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Interactive/Collectible.h"
#include "Screens/Base/ScreenLoader.h"
#include "Utilities/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using Rururuvo::GameSettings;
using Rururuvo::Screen_Popup;
using Torvane::Property;
using Torvane::PropertyList;

namespace {

using PopupTest = ScreensTest::PopupContentTest;

// ChallengeID alters the file only in layout 1, where even the value 0 selects the challenge file.
// An absent challenge must therefore be held as something other than 0, or the first and second
// Tolvek files could not be told apart. In layouts 0 and 2 the challenge rows expect the same file
// as the rows without one.
TEST_F(PopupTest, KeysPickTheLayoutAndItsFile)
{
    const struct {
        std::vector<std::pair<const char*, int>> keys;
        int layout;
        const char* file;
        int curtains;
        float curtainSeconds;
    } cases[] = {
        {{}, 0, "/Data/SN_Popup-Lite.xml", 1, 0.15f},
        {{{"ChallengeID", 4}}, 0, "/Data/SN_Popup-Lite.xml", 1, 0.15f},
        // Presence counts, whatever the value, and "IsMystery" is then not looked at.
        {{{"IsTolvek", 0}, {"IsMystery", 1}}, 1, "/Data/SN_Popup_Tolvek.xml", 1, 0.35f},
        {{{"IsTolvek", 1}, {"ChallengeID", 0}}, 1, "/Data/SN_Popup_TolvekChallenge.xml", 1, 0.35f},
        {{{"IsMystery", 1}}, 2, "/Data/SN_Popup_Mystery-Lite.xml", 2, 0.15f},
        {{{"IsMystery", 1}, {"ChallengeID", 2}}, 2, "/Data/SN_Popup_Mystery-Lite.xml", 2, 0.15f},
    };
    for (const auto& c : cases) {
        PropertyList keys;
        for (const auto& key : c.keys)
            keys.setValueForKey(key.first, Property(key.second));
        // This popup is never pushed: loading the keys alone has to settle the layout, the curtain
        // count and the curtain duration.
        Screen_Popup popup;
        popup.loadPropertyList(keys);
        EXPECT_EQ(popup.mLayout, c.layout) << c.file;
        EXPECT_EQ(Screen_Popup::layoutFile(popup.mLayout, popup.mChallengeID), c.file);
        EXPECT_EQ(popup.mNumCurtains, c.curtains) << c.file;
        EXPECT_FLOAT_EQ(popup.mCurtainDuration, c.curtainSeconds) << c.file;
    }
}

TEST_F(PopupTest, EachLayoutLoadsAndReachesTheSlideIn)
{
    // The empty string stands for the standard layout. It is skipped below, so no property is
    // stored under an empty key.
    for (const char* key : {"", "IsTolvek", "IsMystery"}) {
        PropertyList keys = results(3);
        if (*key)
            keys.setValueForKey(key, Property(1));
        Screen_Popup* popup = openPopup(keys);
        ASSERT_NE(popup, nullptr) << key;
        EXPECT_EQ(popup->mState, 1) << key;
        // The curves and widget 24 are expected in each of the three layouts, so a layout file
        // that lacks either fails here under its own key name.
        EXPECT_EQ(popup->mCurvesLoaded, 3) << key;
        ASSERT_NE(popup->mWidgetMgr->getWidget(24), nullptr) << key;
        closeAll();
    }
}

// The draw is made once up front from a fixed seed, and each row seeds again before its call. A
// row that expects -1 must then return exactly that number, which proves that chooseJingle draws
// first from the same range of four and has used no random number before it.
TEST_F(PopupTest, TheJingleFollowsTheStorylineIndexAndGroupSize)
{
    const int seed = 1234;
    Torvane::Random::seed(seed);
    const int drawn = Torvane::Random::index(4);
    // With four sounds, index 2 is taken as it is, a missing index gives 0 and the bonus flag
    // gives 3, the last one, even though index 1 was passed. Index 4 is just past the end and -2
    // is below it, so both fall back to the draw, as does the secret flag. A count of 0 gives
    // group -1 and index 0, whatever the index or bonus flag. Storyline 3 uses group 295 at index
    // 0, and storyline 1 has no group.
    const struct {
        int storyline;
        bool hasIndex;
        int index;
        bool bonus;
        bool secret;
        int count;
        int group;
        int expected; // -1: the seeded draw
    } cases[] = {
        {0, true, 2, false, false, 4, 121, 2},   {2, false, 3, false, false, 4, 121, 0},
        {0, true, 1, true, false, 4, 121, 3},    {0, true, 1, false, true, 4, 121, -1},
        {0, true, 4, false, false, 4, 121, -1},  {0, true, -2, false, false, 4, 121, -1},
        {0, true, 2, false, false, 0, -1, 0},    {0, true, 0, true, false, 0, -1, 0},
        {3, true, 2, false, false, 4, 295, 0},   {1, true, 2, false, false, 4, -1, 0},
    };
    for (const auto& c : cases) {
        Torvane::Random::seed(seed);
        const Screen_Popup::Jingle jingle =
            Screen_Popup::chooseJingle(c.storyline, c.hasIndex, c.index, c.bonus, c.secret, c.count);
        EXPECT_EQ(jingle.group, c.group) << c.storyline << " " << c.index;
        EXPECT_EQ(jingle.index, c.expected < 0 ? drawn : c.expected) << c.storyline << " " << c.index;
    }
}

// The sound is requested while the keys are loaded, so an unpushed popup is enough. A later move
// of that request into the entering step would make the two playing rows fail.
TEST_F(PopupTest, TheJingleIsAskedForOnlyWithMusicOnAndNeverForTolvek)
{
    installSounds();
    const struct {
        bool music;
        const char* layoutKey;
        bool plays;
    } cases[] = {{true, "", true}, {false, "", false}, {true, "IsTolvek", false}, {true, "IsMystery", true}};
    for (const auto& c : cases) {
        GameSettings::musicOn = c.music;
        PropertyList keys;
        keys.setValueForKey("SoundIndex", Property(1));
        if (*c.layoutKey)
            keys.setValueForKey(c.layoutKey, Property(1));
        Screen_Popup popup;
        popup.loadPropertyList(keys);
        EXPECT_EQ(static_cast<bool>(popup.mResultSound), c.plays) << c.music << c.layoutKey;
    }
}

// A mystery level is flagged a bonus level too: in the mystery pack (the
// mystery layout) and as a level's mystery side (the standard layout).
TEST_F(PopupTest, AMysteryBonusResultKeepsItsButtonsWhereTheyAreLaidOut)
{
    // The laid-out height is read once from the layout for button 0 and also serves for button 1,
    // so the two buttons are expected in one row. A moved pair sits at 0.65 * 480 = 312.
    const float laidOut = laidOutY(0);
    const struct {
        const char* layoutKey;
        bool movedDown;
    } cases[] = {{"", true}, {"IsMystery", false}, {"IsMysteryLevel", false}};
    for (const auto& c : cases) {
        PropertyList keys = results(2);
        keys.setValueForKey("IsBonusLevel", Property(1));
        if (*c.layoutKey)
            keys.setValueForKey(c.layoutKey, Property(1));
        Screen_Popup* popup = openPopup(keys);
        ASSERT_NE(popup, nullptr);
        // Either mystery key has to set mIsMysteryLevel, and that flag outranks IsBonusLevel,
        // which is set in all three rows. Without this order a mystery result would have its
        // buttons pushed down to the bonus position.
        EXPECT_EQ(popup->mIsMysteryLevel, !c.movedDown);
        for (int id : {0, 1})
            EXPECT_FLOAT_EQ(popup->mButtonPos[id].y, c.movedDown ? 0.65f * 480.0f : laidOut) << c.layoutKey << id;
        closeAll();
    }
}

// The curtain advances by a fixed step per frame instead of by the elapsed time. Against the
// standard duration of 0.15 s, four steps of 1/30 reach 0.133 and the fifth reaches 0.167, so it
// closes on the fifth frame at both rates. The panel does use elapsed time, hence its tolerance of
// one dt.
TEST_F(PopupTest, TheCurtainClosesInFiveFramesThenThePanelTakesAThirdOfASecond)
{
    // Five steps of 1/30 s, also at a rate other than the curtain's own.
    for (float dt : {1.0f / 60.0f, 1.0f / 20.0f}) {
        // Its entering frame took the first step.
        Screen_Popup* popup = pushPopup(results(3));
        int curtainFrames = 1;
        // The limit of 20 ends the loop when the curtain never stops, and the comparison with 5
        // then reports it instead of the test hanging.
        while (curtainFrames < 20) {
            frames(1, dt);
            popup = top();
            ++curtainFrames;
            // A direction of 0 marks a curtain at rest. The break comes before the timer check
            // because the closing frame has already started the panel's timer.
            if (popup->mCurtainMoves[0].mDirection == 0)
                break;
            EXPECT_EQ(popup->mState, 1);
            EXPECT_EQ(popup->mStateTimer, 0.0f) << "the panel waits for the curtain";
        }
        EXPECT_EQ(curtainFrames, 5) << dt;
        // The frame that closed the curtain already counts towards the panel.
        const float panel = dt + secondsInState(1, dt);
        EXPECT_NEAR(panel, 0.3f, dt + 1e-4f) << dt;
        closeAll();
    }
}

TEST_F(PopupTest, StarsAndScoreLinesTakeTheirTime)
{
    // Stars take 0.15 s each: three give 0.45 and a row of ten gives 1.5. No star still takes the
    // time of one, so state 3 is never skipped. The mystery score lines run in a quarter of the
    // standard time, 1.5 / 4 = 0.375.
    const struct {
        const char* name;
        PropertyList keys;
        int state;
        float seconds;
    } cases[] = {
        {"three stars", results(3), 3, 0.45f},
        {"one star", results(1), 3, 0.15f},
        {"no star", results(0), 3, 0.15f},
        {"row of ten", mysteryRow(10), 3, 1.5f},
        {"score lines", results(2), 4, 1.5f},
        {"mystery score lines", mysteryRow(4), 4, 0.375f},
    };
    for (const auto& c : cases) {
        pushPopup(c.keys);
        runUntilState(c.state);
        // A state can only end on a frame boundary, so the measured time may be off by up to one
        // frame of 1/60 s; the small extra absorbs float rounding.
        EXPECT_NEAR(secondsInState(c.state), c.seconds, 1.0f / 60.0f + 1e-4f) << c.name;
        closeAll();
    }
}

TEST_F(PopupTest, TheScoreCountsUpByThirteenAFrame)
{
    // One star and nothing else: 100 points.
    PropertyList keys;
    keys.setValueForKey("Stars", Property(1));
    pushPopup(keys);
    runUntilState(4);
    std::vector<std::string> shown;
    for (int i = 0; i < 12; ++i) {
        // The text is read before the next frame is run, so the first entry shows that the count
        // has already taken a step when state 4 is reached. Seven steps give 7 * 13 = 91, and the
        // eighth would give 104 but is held at the total of 100.
        shown.push_back(label(15)->mText);
        frames(1);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"13", "26", "39", "52", "65", "78", "91", "100", "100", "100", "100",
                                               "100"}));
}

// The waits add up: 30 frames are 0.5 s, 78 are 1.3 s and 108 are 1.8 s after state 4 begins. The
// last wait adds ten seconds, far longer than the first message lasted, to show that the second
// neither fades nor gives way to the first again.
TEST_F(PopupTest, OfTwoMessagesOnlyTheLastStays)
{
    PropertyList keys = results(2);
    keys.setValueForKey("IsHiScore", Property(1));
    keys.setValueForKey("CollectibleID", Property(5));
    keys.setValueForKey("IsNewCollectible", Property(1));
    keys.setValueForKey("CollectibleName", Property("ITEM_NAME_5"));
    text("FOUND", "Found %s");
    text("ITEM_NAME_5", "Spoon");
    Screen_Popup* popup = pushPopup(keys);
    ASSERT_EQ(popup->mResultMessages.size(), 2u);
    runUntilState(4);
    // The colour is kept before the frames run, as the reference for both the full and the faded
    // label.
    const Torvane::Color full = popup->mMessageColor;
    frames(30); // 0.5 s: the first shows at full colour
    EXPECT_EQ(label(26)->mText, Torvane::TextManager::getString("HI_SCORE"));
    EXPECT_EQ(label(26)->mTextColor, full);
    frames(48); // 1.3 s: fading out
    EXPECT_LT(label(26)->mTextColor.a, full.a);
    frames(30); // 1.8 s: the second
    EXPECT_EQ(label(26)->mText, "Found Spoon");
    frames(600);
    EXPECT_EQ(label(26)->mText, "Found Spoon");
    EXPECT_EQ(label(26)->mTextColor, full) << "the last message stays";
}

TEST_F(PopupTest, TimeBonusLines)
{
    // The score gives ten points a second: 120 - 1 = 119 seconds make 1190, and 60 - 50.4 = 9.6
    // seconds count as 10 and make 100. The message rounds differently, since a gap of exactly 119
    // seconds reads 2:00 while 9.6 reads 0:10. Playing past the par time gives 0 and no line, and
    // storyline 3 keeps the points but drops the line.
    const struct {
        float play;
        float par;
        int storyline;
        const char* bonusScore;
        const char* message; // "" for none
    } cases[] = {
        {50.4f, 60.0f, 0, "100", "BONUS_TIME: 0:10"},
        {1.0f, 120.0f, 0, "1190", "BONUS_TIME: 2:00"},
        {64.0f, 60.0f, 0, "0", ""},
        {50.4f, 60.0f, 3, "100", ""},
    };
    text("BONUS_TIME", "BONUS_TIME");
    for (const auto& c : cases) {
        GameSettings::currentStoryline = c.storyline;
        PropertyList keys = results(3);
        keys.setValueForKey("PlayTime", Property(c.play));
        keys.setValueForKey("ParTime", Property(c.par));
        Screen_Popup* popup = openPopup(keys);
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(label(12)->mText, c.bonusScore) << c.play;
        if (*c.message) {
            ASSERT_EQ(popup->mResultMessages.size(), 1u) << c.play;
            EXPECT_EQ(popup->mResultMessages[0], c.message);
            // A time bonus that is the only message is allowed to fade, unlike the last message of
            // a list that ends with something else.
            EXPECT_TRUE(popup->mFadeLastMessage);
        } else {
            EXPECT_TRUE(popup->mResultMessages.empty()) << c.play;
        }
        closeAll();
    }
    // The seconds are padded to two digits: 65 is one minute and five seconds.
    EXPECT_EQ(Screen_Popup::bonusTimeText(65), "1:05");
}

// The keys set off every kind of message at once, so the comparison pins both the order and the
// wording: time bonus, high score, found item, unlock. The unlock comes last, and for that reason
// mFadeLastMessage has to be false.
TEST_F(PopupTest, MessagesComeInOrderAndThePackUnlockIsAnnouncedOnce)
{
    openPackDatabase();
    GameSettings::currentLevelPackName = "LP_ONE";
    text("FOUND", "%s %n");
    text("ITEM_NAME_5", "Spoon");
    text("BONUS_TIME", "Bonus");
    PropertyList keys = results(3);
    keys.setValueForKey("NewStars", Property(3));
    keys.setValueForKey("PlayTime", Property(20.0f));
    keys.setValueForKey("ParTime", Property(30.0f));
    keys.setValueForKey("IsHiScore", Property(1));
    keys.setValueForKey("CollectibleID", Property(5));
    keys.setValueForKey("IsNewCollectible", Property(1));
    keys.setValueForKey("CollectibleName", Property("ITEM_NAME_5"));
    Screen_Popup* popup = openPopup(keys);
    ASSERT_NE(popup, nullptr);
    // Our formatter fills "%s" and leaves every other placeholder as text.
    EXPECT_EQ(popup->mResultMessages,
              (std::vector<std::string>{"Bonus: 0:11", Torvane::TextManager::getString("HI_SCORE"), "Spoon %n",
                                        Torvane::TextManager::getString("UNLOCKED")}));
    EXPECT_FALSE(popup->mFadeLastMessage);
    closeAll();

    // The same keys are used again after the first popup has been closed, so the record of the
    // announcement has to outlive the popup that made it.
    popup = openPopup(keys);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->mResultMessages.size(), 3u) << "the unlock was announced already";
}

// The limit covers the whole message, not just the name: "Found " takes 6 characters and 121 of
// the 300 fit after it, 127 in all. The closing exclamation mark is lost with the rest.
TEST_F(PopupTest, AFoundNameIsCutToTheMessageLimit)
{
    text("FOUND", "Found %s!");
    text("ITEM_NAME_5", std::string(300, 'x'));
    PropertyList keys = results(1);
    keys.setValueForKey("CollectibleID", Property(5));
    keys.setValueForKey("IsNewCollectible", Property(1));
    keys.setValueForKey("CollectibleName", Property("ITEM_NAME_5"));
    Screen_Popup* popup = openPopup(keys);
    ASSERT_EQ(popup->mResultMessages.size(), 1u);
    EXPECT_EQ(popup->mResultMessages[0], "Found " + std::string(121, 'x'));
}

TEST_F(PopupTest, AChallengeResultScoresNothingForTheValuesItLacks)
{
    openPackDatabase();
    text("CH_DESC_2", "Finish the level with every one of the drops that the pipes bring in, and no more");
    // Stars, times and the other result values are left out on purpose. Each has to read as zero
    // in the score labels and in the target, and no message may arise from a missing time or item.
    PropertyList keys;
    keys.setValueForKey("IsTolvek", Property(1));
    keys.setValueForKey("ChallengeID", Property(2));
    Screen_Popup* popup = openPopup(keys);
    ASSERT_NE(popup, nullptr);
    for (int id : {12, 13, 14})
        EXPECT_EQ(label(id)->mText, "0") << id;
    EXPECT_EQ(popup->mScoreTarget, 0);
    EXPECT_TRUE(popup->mResultMessages.empty());
    EXPECT_EQ(label(5)->mText, Torvane::TextManager::getString("ZERO_STAR_WIN"));
    Torvane::Widget_Label* body = label(41);
    EXPECT_TRUE(body->mVisible);
    // The description is longer than one line of the label, so a line break must have been put
    // into the text itself; the source string has none.
    EXPECT_NE(body->mText.find('\n'), std::string::npos) << "wrapped into the label's width: " << body->mText;
    EXPECT_NE(popup->mWidgetMgr->getWidget(291), nullptr);
}

TEST_F(PopupTest, TheNextButtonNamesWhereItLeads)
{
    // The rows pin the order of the checks. LN_VNT3 leads to the credits even with challenge 3
    // set, so the level's name wins over the challenge, which counts in a plain level. A secret
    // level otherwise leads to the main menu, and a bonus level goes by its pack name, with LEVELS
    // for a pack that matches none of the others.
    const struct {
        bool bonus;
        bool secret;
        const char* level;
        const char* pack;
        int challenge;
        const char* key; // "" keeps the laid-out label
    } cases[] = {
        {false, false, "LN_1", "LP_ONE", -1, ""},
        {false, false, "LN_1", "LP_ONE", 3, "CHALLENGES"},
        {true, false, "LN_VNT3", "LP_BONUS", -1, "CREDITS"},
        {false, true, "LN_VNT3", "LP_ONE", 3, "CREDITS"},
        {false, true, "LN_S", "LP_ONE", -1, "MAIN_MENU"},
        {true, false, "LN_B", "LP_BONUS_TOLVEK", -1, "CHALLENGES"},
        {true, false, "LN_B", "LP_BONUS", -1, "COLLECTION"},
        {true, false, "LN_B", "LP_BONUS_DRASKEL", -1, "COLLECTION"},
        {true, false, "LN_B", "LP_BONUS_OTHER", -1, "LEVELS"},
    };
    for (const auto& c : cases) {
        GameSettings::currentLevelIsBonus = c.bonus;
        GameSettings::currentLevelIsSecret = c.secret;
        GameSettings::currentLevelName = c.level;
        GameSettings::currentLevelPackName = c.pack;
        EXPECT_EQ(Screen_Popup::nextButtonKey(c.challenge), c.key) << c.level << " " << c.pack;
    }
    // The table leaves a bonus level in an unlisted pack behind in the statics. They are put back
    // to a plain level first, because the popup reads them when it builds its buttons.
    GameSettings::currentLevelIsBonus = false;
    GameSettings::currentLevelIsSecret = false;
    GameSettings::currentLevelPackName = "LP_ONE";
    openPopup(results(3));
    EXPECT_TRUE(button(1)->mEnabled);
    EXPECT_EQ(button(1)->mText, Torvane::TextManager::getString("RESULTS_NEXT"));
    closeAll();

    GameSettings::currentLevelIsSecret = true;
    GameSettings::currentLevelPackName = "";
    openPopup(results(3));
    // The label and the enabled state are decided separately: with an empty pack name the button
    // still gets its text but cannot be pressed.
    EXPECT_FALSE(button(1)->mEnabled) << "no pack to go on in";
    EXPECT_EQ(button(1)->mText, Torvane::TextManager::getString("MAIN_MENU"));
}

TEST_F(PopupTest, ARowOfMysteryStarsGetsTenMarksOverItsSlots)
{
    Screen_Popup* popup = openPopup(mysteryRow(7));
    ASSERT_NE(popup, nullptr);
    // The count of ten is fixed by the row, not by the seven stars earned. Slot 230 + i pairs with
    // mark 250 + i, so slot 239 has mark 259, and the absence of widget 260 shows that no eleventh
    // mark is made.
    for (int i = 0; i < 10; ++i) {
        Torvane::Widget* slot = popup->mWidgetMgr->getWidget(230 + i);
        Torvane::Widget* mark = popup->mWidgetMgr->getWidget(250 + i);
        ASSERT_NE(mark, nullptr) << i;
        EXPECT_EQ(mark->getLocalPosition(), slot->getLocalPosition()) << i;
        EXPECT_EQ(slot->mBaseSize, popup->mWidgetMgr->getWidget(17)->mBaseSize);
    }
    EXPECT_EQ(popup->mWidgetMgr->getWidget(260), nullptr);
    // The single-star widgets 17 and 20 are moved out of the way to the same point, while 17 still
    // supplies the size for the slots.
    for (int id : {17, 20})
        EXPECT_EQ(popup->mWidgetMgr->getWidget(id)->getLocalPosition(), Torvane::Vector2(-320.0f, -480.0f));
    EXPECT_EQ(label(5)->mText, Torvane::TextManager::getString("TRY_AGAIN"));
}

TEST_F(PopupTest, CurtainsFollowThePackAndTheWinterTheme)
{
    openPackDatabase();
    GameSettings::themeSuffix = "WINTER_2012";
    GameSettings::currentLevelPackName = "LP_TWO";
    std::vector<std::string> names;
    // The loop number is not handed to the popup; it only makes the third result a bonus one. The
    // change of curtain comes from opening one popup after another: 01, 03, the bonus curtain, 02,
    // 04 and then 01 again. The WINTER_2012 suffix still selects the curtain names that end in
    // WINTER_2011.
    for (int level = 0; level < 6; ++level) {
        GameSettings::currentLevelIsBonus = level == 2;
        Screen_Popup* popup = openPopup(results(1));
        names.push_back(popup->mCurtainName);
        closeAll();
    }
    EXPECT_EQ(names, (std::vector<std::string>{"shower_curtain_01_WINTER_2011", "shower_curtain_03_WINTER_2011",
                                               "shower_curtain_bonus_WINTER_2011", "shower_curtain_02_WINTER_2011",
                                               "shower_curtain_04_WINTER_2011", "shower_curtain_01_WINTER_2011"}));

    // Without a theme the curtain follows the pack. The bonus or secret flag replaces both the
    // curtain and the tile of LP_TWO, yet LP_BONUS_DRASKEL keeps its own. An unknown pack gives
    // two empty names, while an empty pack name still gets curtain 01 but no tile. The lighting
    // texture is loaded only together with a tile.
    GameSettings::themeSuffix = "";
    const struct {
        const char* pack;
        bool bonus;
        bool secret;
        const char* curtain;
        const char* tile;
    } cases[] = {
        {"LP_TWO", false, false, "shower_curtain_02", "pack_tile_two"},
        {"LP_TWO", true, false, "shower_curtain_bonus", "pack_tile_one"},
        {"LP_TWO", false, true, "shower_curtain_bonus", "pack_tile_one"},
        {"LP_BONUS_DRASKEL", true, false, "shower_curtain_draskel", "pack_tile_draskel"},
        {"LP_GONE", false, false, "", ""},
        {"", false, false, "shower_curtain_01", ""},
    };
    for (const auto& c : cases) {
        GameSettings::currentLevelPackName = c.pack;
        GameSettings::currentLevelIsBonus = c.bonus;
        GameSettings::currentLevelIsSecret = c.secret;
        Screen_Popup* popup = openPopup(results(1));
        EXPECT_EQ(popup->mCurtainName, c.curtain) << c.pack << c.bonus << c.secret;
        EXPECT_EQ(popup->mPackTileTexture, c.tile) << c.pack << c.bonus << c.secret;
        EXPECT_EQ(static_cast<bool>(popup->mLightingTexture), *c.tile != 0) << c.pack;
        closeAll();
    }
}

TEST_F(PopupTest, AFullPoolDropsSpawns)
{
    Screen_Popup* popup = openPopup(results(3));
    ASSERT_NE(popup, nullptr);
    // Odds of 1 make a puff certain on each frame, and the state is set directly to skip the show.
    // The highest count is tracked because the number of live particles may drop again before the
    // 120 frames are over.
    popup->mSteamOdds = 1;
    popup->mState = 7;
    int most = 0;
    for (int i = 0; i < 120; ++i) {
        frames(1);
        most = std::max(most, popup->mAmbientParticles->mNumParticles);
    }
    EXPECT_EQ(most, Screen_Popup::PARTICLES_PER_SET) << "a steam puff every frame outlives 50 frames";

    // The first 40 fit into the pool, but 40 + 30 = 70 do not. The end sizes serve as a
    // fingerprint of the live particles: if a spawn into the full pool reused a slot, one of the
    // first 40 values would change.
    popup->_addMysteryParticles(Torvane::Vector2(100.0f, 100.0f), 40);
    std::vector<Torvane::Vector2> ends;
    for (const Torvane::Particle& particle : popup->mEffectParticles->mParticles)
        ends.push_back(particle.mEndSize);
    popup->_addMysteryParticles(Torvane::Vector2(200.0f, 200.0f), 30);
    EXPECT_EQ(popup->mEffectParticles->mNumParticles, Screen_Popup::PARTICLES_PER_SET);
    std::vector<Torvane::Vector2> after;
    for (const Torvane::Particle& particle : popup->mEffectParticles->mParticles)
        after.push_back(particle.mEndSize);
    for (size_t i = 0; i < 40; ++i)
        EXPECT_EQ(after[i], ends[i]) << "a dropped spawn touches no live particle";
    // Zero and negative counts have to return without harm; surviving the calls is the whole
    // check.
    popup->_addMysteryParticles(Torvane::Vector2(), 0);
    popup->_addMysteryParticles(Torvane::Vector2(), -3);
}

TEST_F(PopupTest, StartExitingWithoutALevelScreenStillLeaves)
{
    Screen_Popup* popup = pushPopup(results(3));
    runUntilState(7);
    popup = top();
    // The second call must change nothing: a repeated request may not restart the exit or move the
    // popup past state 8.
    popup->startExiting();
    popup->startExiting();
    EXPECT_EQ(popup->mState, 8);
    EXPECT_TRUE(popup->mReplayRequested);
    frames(1);
    int frame = 0;
    // The popup has to remove itself from the stack, with only the plain screen left below it. The
    // limit of 300 frames is 5 s, well above the expected 1.13 s or 68 frames, so a popup that
    // never leaves fails the checks below.
    while (ScreensTest::stackIds().back() == Rururuvo::ST_Popup && frame < 300) {
        frames(1);
        ++frame;
    }
    EXPECT_EQ(ScreensTest::stackIds(), (std::vector<unsigned int>{ScreensTest::kPlainId}));
    // Fades 0.25 s, uncovering 0.25 s, the opening 5 frames, then 0.55 s.
    EXPECT_NEAR(frame / 60.0f, 0.25f + 0.25f + 5.0f / 60.0f + 0.55f, 4.0f / 60.0f);
}

TEST_F(PopupTest, AChallengePopupRegainingTheTopRestartsTheLevel)
{
    openPackDatabase();
    GameSettings::currentLevelPackName = "LP_ONE";
    GameSettings::currentLevelIndex = 1;
    PropertyList keys = results(2);
    keys.setValueForKey("ChallengeID", Property(2));
    pushPopup(keys);
    frames(2);
    // Covering and uncovering the popup takes two separate commits with a frame in between.
    // Pushing and popping within one commit might never take the popup off the top, and it is the
    // return to the top that restarts the level.
    Torvane::ScreenManager::pushScreen(ScreensTest::kPlainId);
    Torvane::ScreenManager::commitScreenChanges();
    frames(1);
    Torvane::ScreenManager::popScreen(false, false);
    Torvane::ScreenManager::commitScreenChanges();
    frames(3);
    // Index 1 counts from zero, so the second level of the pack is the one restarted.
    EXPECT_EQ(GameSettings::currentLevelName, "LN_ONE_2");
    EXPECT_EQ(GameSettings::currentLevelChallengeID, -1) << "played again as a normal level";
}

// The mystery route of a storyline's first level: the cut-scene puts the
// level, the curtain and the mystery show on the stack; the show opens the
// curtain and the level is uncovered.
TEST_F(PopupTest, TheMysteryRouteEndsWithTheLevelUncovered)
{
    // The stack is cleared and the real loader installed, because this route creates its screens
    // by number from the keys instead of having the test push the popup itself.
    Torvane::ScreenManager::reset();
    Rururuvo::ScreenLoader::install();
    PropertyList keys;
    keys.setValueForKey("NextScreen", Property(1));
    keys.setValueForKey("NextScreenFailsafe", Property(1));
    keys.setValueForKey("CurtainOnly", Property(1));
    keys.setValueForKey("IsMystery", Property(1));
    keys.setValueForKey("PackIndex", Property(0));
    Torvane::ScreenManager::pushScreen(Rururuvo::ST_PuppetShow, keys);
    Torvane::ScreenManager::commitScreenChanges();
    frames(3);
    EXPECT_EQ(ScreensTest::stackIds(), (std::vector<unsigned int>{1, 7, 29}));
    // The popup sits in the middle of the stack here, below the show, so it is fetched by its
    // number 7 and not as the top screen.
    auto* curtain = dynamic_cast<Screen_Popup*>(Torvane::ScreenManager::getScreenWithName(7));
    ASSERT_NE(curtain, nullptr);
    EXPECT_TRUE(curtain->mCurtainOnly);
    EXPECT_TRUE(curtain->mIsExiting) << "the show ended at once";
    frames(240);
    // The curtain and the show are gone. No level file is served here, so
    // the level screen itself goes back to the chooser with its error dialogue.
    EXPECT_EQ(ScreensTest::stackIds(), (std::vector<unsigned int>{Rururuvo::ST_LevelSelect, Rururuvo::ST_Dialogue}));
    Rururuvo::ScreenLoader::reset();
}

} // namespace

// The results' keepsake picture fades in and out from its own look: full
// colour at its first find, grey and half transparent when it was found
// before, never brighter or greyer than that look on the way.
TEST_F(PopupTest, TheKeepsakePictureFadesFromItsOwnLook)
{
    for (bool newFind : {true, false}) {
        SCOPED_TRACE(newFind ? "first find" : "found before");
        const Torvane::Color look = newFind ? Torvane::Color::White : Rururuvo::Collectible::GHOST_COLOR;
        PropertyList keys = results(2);
        keys.setValueForKey("CollectibleID", Property(5));
        keys.setValueForKey("IsNewCollectible", Property(newFind ? 1 : 0));
        ASSERT_NE(pushPopup(keys), nullptr);
        // A look scaled by the fade: its grey share of the alpha kept.
        auto onTheWay = [&look](const Torvane::Color& c) {
            return c.r == c.g && c.g == c.b && c.a <= look.a &&
                   std::abs(int(c.r) * look.a - int(c.a) * look.r) <= 2 * look.a;
        };
        // The colour is checked after each frame, since a jump to full white would be missed by
        // looking only at the end. The limit of 2000 frames ends the wait if state 7 never comes,
        // and the comparison after the loop checks the final look.
        for (int i = 0; i < 2000 && top()->mState != 7; ++i) {
            frames(1);
            ASSERT_TRUE(onTheWay(label(27)->mBGColor)) << "fading in, state " << top()->mState;
        }
        EXPECT_EQ(label(27)->mBGColor, look);
        // The Replay button (widget 0), pressed as the player does.
        top()->handleEvent(0, Torvane::Widget::WidgetActionRet(), button(0));
        bool faded = false;
        // The popup may leave the stack during the fade, so the top is tested again after each
        // frame before its label is read. One frame with less alpha than the look is enough to
        // prove the fade and end the loop.
        for (int i = 0; i < 120 && top() && !faded; ++i) {
            frames(1);
            if (!top())
                break;
            const Torvane::Color c = label(27)->mBGColor;
            ASSERT_TRUE(onTheWay(c)) << "fading out";
            faded = c.a < look.a;
        }
        EXPECT_TRUE(faded) << "the picture never fades out";
        closeAll();
    }
}
