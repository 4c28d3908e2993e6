/*
 * Checks the reset page (screen 26): a code of four taps, the confirmation, the reset itself and
 * the way back to the profile. The tests play both partners of the page: dialogueAnswer() stands
 * for a dialogue's buttons, and reinstallOnReset() for the host, which rewrites the player's
 * tables while message 29 is delivered. What the page stores after that request, such as the age,
 * therefore outlasts the rewrite. Dialogues are plain screens here, so topDialogue() reads the
 * properties they were opened with, and a test closes one by popping it.
 */
#include "src/Screens/Menus/SettingsPagesFixture.h"

#include "Screens/Menus/Screen_SettingsReset.h"
#include "Utilities/BroadcastManager.h"

#include <gtest/gtest.h>

using Rururuvo::GameSettings;
using Rururuvo::Screen_SettingsReset;
using ScreensTest::stackIds;
using Torvane::Message;
using Torvane::Property;
using Torvane::PropertyList;

namespace {

// The tones tell the two outcomes apart: kTap follows a tap that is right or harmless, kError one
// that breaks a code already begun.
const double kTap = 400.0;
const double kError = 1000.0;

class ResetTest : public ScreensTest::SettingsPagesTest {
protected:
    // The 20 frames let the intro slide end, since taps are meant for a page at rest. heardTone()
    // is called for its effect alone, so that later checks concern the test's own taps.
    Screen_SettingsReset* openReset(const PropertyList& properties = PropertyList())
    {
        Screen_SettingsReset* reset = open<Screen_SettingsReset>(26, properties);
        EXPECT_NE(reset, nullptr);
        frames(20);
        heardTone();
        return reset;
    }

    // The same message id means different things by dialogue. 12 with ID 0 confirms the reset, 12
    // with ID 1 is the back key of the closing dialogue; 13 is a no, and 14 with ID 1 is the
    // closing dialogue's button.
    static void dialogueAnswer(int id, int dialogue)
    {
        Message answer(Torvane::MC_APPLICATION, id);
        answer.mProperties.setValueForKey("ID", Property(dialogue));
        Torvane::BroadcastManager::getInstancePtr()->messageTx(answer);
    }

    // Returns null unless the top screen is a dialogue (screen 12). The pointer leads into that
    // screen, so it must not be used after the screen is popped.
    static const PropertyList* topDialogue()
    {
        auto* top = dynamic_cast<ScreensTest::PlainScreen*>(Torvane::ScreenManager::peekTop());
        return top && top->mName == 12 ? &top->properties : nullptr;
    }

    // The host's reinstall: the shipped rows, with the age at 0 and the
    // switches as the seed has them.
    void reinstallOnReset()
    {
        // Runs inside the delivery of message 29, so the old rows are gone before the page's next
        // statement. The age then reads 0 until the page writes it back.
        bus->answers[29] = [](const Message&) {
            const int key = Torvane::DatabaseManager::firstEntryInMap();
            Torvane::DatabaseManager::queryDatabase(key, "DELETE FROM PlayerData");
            Torvane::DatabaseManager::queryDatabase(key, "DELETE FROM Settings");
            Torvane::DatabaseManager::queryDatabase(
                key, "INSERT INTO PlayerData (EventName, EventValue) VALUES ('GUID', -1), ('EDOB', 0), "
                     "('PreferredLanguage', -1)");
            Torvane::DatabaseManager::queryDatabase(
                key, "INSERT INTO Settings (Name, Value) VALUES ('MusicOn', '0'), ('CloudSync', '0')");
        };
    }
};

TEST_F(ResetTest, FourRightTapsOpenTheConfirmation)
{
    Screen_SettingsReset* reset = openReset();
    // The code is 31, 30, 32, 31. None of the first three taps may open anything yet.
    for (int id : {31, 30, 32}) {
        tap(reset, id);
        EXPECT_TRUE(heard(kTap)) << id;
        EXPECT_EQ(topDialogue(), nullptr);
    }
    tap(reset, 31);
    EXPECT_TRUE(heard(kTap));
    frames(1);
    const PropertyList* dialogue = topDialogue();
    ASSERT_NE(dialogue, nullptr);
    EXPECT_EQ((*dialogue)["DialogueType"].asInt(), 1);
    EXPECT_EQ((*dialogue)["ID"].asInt(), 0);
    EXPECT_EQ((*dialogue)["Header"].asString(), "Are you sure?");
    EXPECT_EQ((*dialogue)["Body"].asString(), "This cannot be undone.");
    // The count starts over once the dialogue is asked for, so a player who says no has to enter
    // the whole code again.
    EXPECT_EQ(reset->mCorrectTaps, 0);
}

TEST_F(ResetTest, AWrongTapBuzzesRestartsTheCodeAndIsNoFirstTap)
{
    const struct {
        std::vector<int> right;
        int wrong;
    } cases[] = {{{31}, 31}, {{31}, 32}, {{31, 30}, 31}, {{31, 30, 32}, 30}};
    // Each case breaks the code at another place: after 31 the next tap must be 30, after 31, 30
    // it must be 32, and after 31, 30, 32 it must be 31. With the case {31, 30} and a wrong 31,
    // the count goes 1, 2, 0, and not 1, 2, 1.
    for (const auto& c : cases) {
        Screen_SettingsReset* reset = openReset();
        for (int id : c.right)
            tap(reset, id);
        heardTone();
        tap(reset, c.wrong);
        EXPECT_TRUE(heard(kError)) << c.wrong;
        EXPECT_EQ(reset->mCorrectTaps, 0);
        // After a wrong tap of 31 the code still starts from its beginning.
        tap(reset, 30);
        EXPECT_TRUE(heard(kTap)) << "a wrong first tap only clicks";
        EXPECT_EQ(reset->mCorrectTaps, 0);
        for (int id : {31, 30, 32, 31})
            tap(reset, id);
        frames(1);
        EXPECT_NE(topDialogue(), nullptr);
        restartScreens();
    }
}

TEST_F(ResetTest, EveryTapRestartsThatButtonsBounce)
{
    Screen_SettingsReset* reset = openReset();
    Torvane::Widget* button = widget(reset, 32);
    tap(reset, 32);
    frames(6);
    // Squashed one way, stretched the other.
    EXPECT_NEAR(button->getLocalScale().x + button->getLocalScale().y, 2.0f, 1e-4f);
    // The sum alone would also hold for a button at rest, where both scales are 1, so a real
    // distortion is asked for as well.
    EXPECT_GT(std::fabs(button->getLocalScale().x - 1.0f), 0.01f);
    frames(30);
    EXPECT_NEAR(button->getLocalScale().x, 1.0f, 1e-4f);
    EXPECT_NEAR(button->getLocalScale().y, 1.0f, 1e-4f);
    EXPECT_EQ(widget(reset, 31)->getLocalScale().x, 1.0f) << "only the tapped button";
    // A second tap after the first bounce has ended must start it again and not find it used up.
    tap(reset, 32);
    frames(6);
    EXPECT_GT(std::fabs(button->getLocalScale().x - 1.0f), 0.01f);
}

TEST_F(ResetTest, YesReinstallsAndKeepsTheAgeSwitchesOnAndNoCurrentLevel)
{
    struct Case {
        const char* name;
        bool ageRow;
        int age;
        int currentAge;
        int facebook;
        int twitter;
        std::vector<int> sent;
        int ageAfter;
    };
    // 73 and 65 are expected only for the logins handed to the page, after 29 and in this order.
    // The last case has no age row, so the 25 held in memory must be stored; in the others the
    // row's 30 must win over the 0 in memory.
    const Case cases[] = {
        {"no logins", true, 30, 0, 0, 0, {29}, 30},
        {"Facebook", true, 30, 0, 1, 0, {29, 73}, 30},
        {"both logins", true, 30, 0, 1, 1, {29, 73, 65}, 30},
        {"Twitter, age known in memory only", false, 0, 25, 0, 1, {29, 65}, 25},
    };
    openPlayerData(false, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setAgeRow(c.ageRow, c.age);
        GameSettings::currentAge = c.currentAge;
        // The values are set to the opposite of what the reset must leave behind, so that a step
        // left out shows up.
        GameSettings::musicOn = false;
        GameSettings::soundOn = false;
        GameSettings::currentLevelPackIndex = 2;
        GameSettings::currentLevelIndex = 5;
        GameSettings::currentLevelPackName = "pack";
        Torvane::SoundManager::getInstancePtr()->setMusicVolume(0.0f);
        reinstallOnReset();
        PropertyList keys;
        keys.setValueForKey("FacebookLoggedIn", Property(c.facebook));
        keys.setValueForKey("TwitterLoggedIn", Property(c.twitter));
        Screen_SettingsReset* reset = openReset(keys);
        // Clears the messages sent during opening, so that the order checked below begins with the
        // reset.
        bus->messages.clear();

        dialogueAnswer(13, 0);
        EXPECT_EQ(bus->count(29), 0) << "no: nothing happens";
        dialogueAnswer(12, 0);
        std::vector<int> sent;
        for (const Message& message : bus->messages)
            if (message.mID != 12 && message.mID != 13)
                sent.push_back(message.mID);
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(storedAge(), c.ageAfter);
        EXPECT_TRUE(GameSettings::musicOn);
        EXPECT_TRUE(GameSettings::soundOn);
        EXPECT_EQ(Torvane::SoundManager::getInstancePtr()->getMusicVolume(), 1.0f);
        // The memory flag is on while the row still holds the reinstall's "0": the page must
        // switch the sound on for now without writing the switch back.
        Torvane::DatabaseIterator music("Value", "Settings", "Name='MusicOn'");
        ASSERT_TRUE(music.next());
        EXPECT_EQ(music.getStringAtIndex(0), "0") << "the switch rows keep what the reinstall wrote";
        EXPECT_EQ(GameSettings::currentLevelPackIndex, -1);
        EXPECT_EQ(GameSettings::currentLevelIndex, -1);
        EXPECT_EQ(GameSettings::currentLevelPackName, "");
        EXPECT_TRUE(reset->mResetDone);
        restartScreens();
    }
}

TEST_F(ResetTest, TheResetDoneDialogueReturnsToTheSystemLanguageAndTheProfile)
{
    openPlayerData(true, 30);
    reinstallOnReset();
    // The player speaks Russian on an English device.
    speakAsTheGame();
    GameSettings::systemLanguage = Torvane::LANGUAGE_ENGLISH_NTSC;
    GameSettings::useLanguage(Torvane::LANGUAGE_RUSSIAN);
    ASSERT_EQ(loadedFace(), "Dom Casual BT");
    // Cleared after the language was set up, so the counts of message 76 below cover the page
    // alone.
    bus->messages.clear();
    Screen_SettingsReset* reset = openReset();
    for (int id : {31, 30, 32, 31})
        tap(reset, id);
    frames(1);
    ASSERT_NE(topDialogue(), nullptr);
    dialogueAnswer(12, 0);
    // Stands for the confirmation closing after its yes. The page may show the next dialogue only
    // when it is on top again, hence the frames that follow.
    Torvane::ScreenManager::popScreen(true, false);
    Torvane::ScreenManager::commitScreenChanges();
    frames(2);
    const PropertyList* done = topDialogue();
    ASSERT_NE(done, nullptr) << "shown when the page regains the top";
    EXPECT_EQ((*done)["DialogueType"].asInt(), 0);
    EXPECT_EQ((*done)["ID"].asInt(), 1);
    // Header and body are compared before the language is switched, so they are expected in the
    // language chosen above, not in the device's.
    EXPECT_EQ((*done)["Header"].asString(), "\xD0\xA1\xD0\xB1\xD1\x80\xD0\xBE\xD1\x81");
    EXPECT_EQ((*done)["Body"].asString(), "\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0 \xD1\x81\xD0\xB1\xD1\x80\xD0\xBE"
                                          "\xD1\x88\xD0\xB5\xD0\xBD\xD0\xB0.");
    Torvane::ScreenManager::popScreen(true, false);
    Torvane::ScreenManager::commitScreenChanges();
    frames(2);
    EXPECT_EQ(stackIds(), (std::vector<unsigned int>{3, 26})) << "shown once";

    // The dialogue's back key answers 12 with its ID: nothing changes.
    dialogueAnswer(12, 1);
    frames(20);
    EXPECT_EQ(Torvane::TextManager::mCurrentLanguage, Torvane::LANGUAGE_RUSSIAN);
    EXPECT_EQ(bus->count(76), 0);
    EXPECT_EQ(stackIds(), (std::vector<unsigned int>{3, 26}));

    // Its button switches at once: texts and fonts of the device's language
    // together, not left for the next page to finish; no choice is stored.
    dialogueAnswer(14, 1);
    // Checked without running a frame, so the change has to be complete by the time the answer has
    // been delivered.
    EXPECT_EQ(Torvane::TextManager::mCurrentLanguage, Torvane::LANGUAGE_ENGLISH_NTSC);
    EXPECT_EQ(Torvane::TextManager::getString("RESET"), "Reset");
    EXPECT_EQ(loadedFace(), "Bleeker");
    EXPECT_EQ(bus->count(76), 1);
    Torvane::DatabaseIterator choice("EventValue", "PlayerData", "EventName='PreferredLanguage'");
    ASSERT_TRUE(choice.next());
    EXPECT_EQ(choice.getIntAtIndex(0), -1) << "the device's language is not made the player's choice";
    // Only the return to the profile waits for frames, because the page slides out first.
    // ReloadFonts goes along so that the next page knows of the change.
    frames(20);
    ASSERT_EQ(stackIds(), std::vector<unsigned int>{25});
    const PropertyList& keys = dynamic_cast<ScreensTest::PlainScreen*>(Torvane::ScreenManager::peekTop())->properties;
    EXPECT_EQ(keys["ReloadFonts"].asInt(), 1);
    EXPECT_EQ(keys["ReverseIntro"].asInt(), 1);
    EXPECT_TRUE(keys.keyExists("TileOffset"));
}

TEST_F(ResetTest, TheBackKeyReturnsToTheProfileWithoutReloadingFonts)
{
    openReset();
    Torvane::ScreenManager::mBackKeyPressed = true;
    frames(20);
    ASSERT_EQ(stackIds(), std::vector<unsigned int>{25});
    const PropertyList& keys = dynamic_cast<ScreensTest::PlainScreen*>(Torvane::ScreenManager::peekTop())->properties;
    EXPECT_FALSE(keys.keyExists("ReloadFonts"));
    EXPECT_EQ(keys["ReverseIntro"].asInt(), 1);
    // Message 7 was sent once, on opening. A second one would mean that the way back had triggered
    // the request again.
    EXPECT_EQ(bus->count(7), 1) << "the layout's request";
}

} // namespace
