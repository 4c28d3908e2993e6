/*
 * Checks the language page: where its buttons stand, which one is marked, and how a choice is
 * applied or dropped. Tapping a language, 101 to 111, just moves the mark; tapping 1 confirms,
 * which either starts the switch or, if the language is unchanged, leaves at once. The back key
 * leaves without applying the choice. Results are read from the text manager, the
 * PreferredLanguage row, the count of message 76 and the screen stack, where 6 is the page that
 * remains afterwards.
 */
#include "src/Screens/Menus/SettingsPagesFixture.h"

#include "Graphics/FontManager.h"
#include "ScreenManagement/Transition_Fade.h"
#include "Screens/Menus/Screen_Languages.h"

#include <gtest/gtest.h>

using Rururuvo::Screen_Languages;
using ScreensTest::stackIds;
using Torvane::PropertyList;
using Torvane::Vector2;

namespace {

class LanguagesTest : public ScreensTest::SettingsPagesTest {
protected:
    void SetUp() override
    {
        SettingsPagesTest::SetUp();
        // The row exists from the start with an empty text, so a later value in it comes from the
        // page.
        openPlayerDatabase("CREATE TABLE PlayerData (ID INTEGER PRIMARY KEY, EventName TEXT NOT NULL UNIQUE,"
                           " EventValue INTEGER DEFAULT 0, EventStringValue TEXT DEFAULT '');"
                           "INSERT INTO PlayerData (EventName, EventStringValue) VALUES ('PreferredLanguage', '');");
        speakAsTheGame();
    }

    Screen_Languages* openLanguages()
    {
        Screen_Languages* languages = open<Screen_Languages>(32, PropertyList());
        EXPECT_NE(languages, nullptr);
        // The page runs two frames before a test reads its widgets or taps them.
        frames(2);
        return languages;
    }

    static std::string preferredLanguage()
    {
        Torvane::DatabaseIterator row("EventStringValue", "PlayerData", "EventName='PreferredLanguage'");
        // A missing row gives a text of its own, so it is not mistaken for the empty value seeded
        // in SetUp.
        return row.next() ? row.getStringAtIndex(0) : "<none>";
    }

    static std::vector<int> markedButtons(Screen_Languages* languages)
    {
        std::vector<int> marked;
        // A button counts as marked when its normal texture is the disabled one. All eleven are
        // looked at, so a mark left behind on an earlier choice shows up as a second entry.
        for (int id = 101; id <= 111; ++id)
            if (normalTexture(languages, id) == "/Textures/button_disabled.png")
                marked.push_back(id);
        return marked;
    }
};

TEST_F(LanguagesTest, TwoColumnsOfFiveAndTheLastLanguageCentredBelow)
{
    Screen_Languages* languages = openLanguages();
    // Button 100 is hidden, but its position is the origin from which the two columns are
    // measured.
    const Vector2 first = widget(languages, 100)->getLocalPosition();
    EXPECT_FALSE(widget(languages, 100)->mVisible);
    EXPECT_FALSE(widget(languages, 200)->mVisible);
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(101 + i);
        Vector2 expected;
        // Rows are 60 apart and start one row below the origin. Index 0 lies at first.y + 60 and
        // index 4 at first.y + 300; index 5 begins the second column, 147.2 to the right, again at
        // first.y + 60. Index 10 has a fixed place at half the width of 320.
        if (i < 5)
            expected = Vector2(first.x, first.y + 60.0f * (i + 1));
        else if (i < 10)
            expected = Vector2(first.x + 0.46f * 320.0f, first.y + 60.0f * (i - 4));
        else
            expected = Vector2(160.0f, 384.0f);
        // The button and the label with the id 100 higher share one position.
        for (int id : {101 + i, 201 + i}) {
            ASSERT_NE(widget(languages, id), nullptr);
            EXPECT_NEAR(widget(languages, id)->getLocalPosition().x, expected.x, 1e-3f);
            EXPECT_NEAR(widget(languages, id)->getLocalPosition().y, expected.y, 1e-3f);
        }
    }
    auto* russian = dynamic_cast<Torvane::Widget_Label*>(widget(languages, 211));
    ASSERT_TRUE(russian->mBGTexture);
    EXPECT_EQ(russian->mBGTexture->getFileName(), "/Textures/QLH_UI_lg_russian.png");
    // Czech has no button on this page, and its texture name falls back to the English one.
    EXPECT_EQ(Screen_Languages::_getTextureNameForLanguage(Torvane::LANGUAGE_CZECH), "QLH_UI_lg_english.png");
    EXPECT_EQ(languages->mLanguageCount, 11);
    EXPECT_FALSE(languages->consumesInput());
}

TEST_F(LanguagesTest, TheCurrentLanguageIsMarkedAndAChoiceTakenBackLeavesWithoutASwitch)
{
    // Set before the page opens, because the mark must show the language current at that moment.
    Torvane::TextManager::mCurrentLanguage = Torvane::LANGUAGE_GERMAN;
    Screen_Languages* languages = openLanguages();
    EXPECT_EQ(markedButtons(languages), std::vector<int>{104});

    tap(languages, 106);
    EXPECT_EQ(markedButtons(languages), std::vector<int>{106});
    tap(languages, 104);
    EXPECT_EQ(markedButtons(languages), std::vector<int>{104});
    // The choice is German again, the same as the current language, so the page starts its
    // transition at once and message 76 is not sent.
    tap(languages, 1);
    EXPECT_EQ(Torvane::TextManager::mCurrentLanguage, Torvane::LANGUAGE_GERMAN);
    EXPECT_EQ(bus->count(76), 0);
    ASSERT_EQ(Torvane::ScreenManager::mTransitions.size(), 1u);
    frames(60);
    EXPECT_EQ(stackIds(), std::vector<unsigned int>{6});
}

TEST_F(LanguagesTest, ALanguageOutsideTheListMarksNothingAndEnglishIsNoChange)
{
    Torvane::TextManager::mCurrentLanguage = Torvane::LANGUAGE_CZECH;
    Screen_Languages* languages = openLanguages();
    EXPECT_TRUE(markedButtons(languages).empty());
    // With Czech current, English is treated as the choice already in force: the tap adds no mark,
    // and confirming leaves without applying anything.
    tap(languages, 101);
    EXPECT_TRUE(markedButtons(languages).empty()) << "English counts as already chosen";
    tap(languages, 1);
    EXPECT_FALSE(languages->mApplying);
    EXPECT_EQ(Torvane::ScreenManager::mTransitions.size(), 1u);
}

TEST_F(LanguagesTest, ANewLanguageIsAppliedOverThreeFrames)
{
    Screen_Languages* languages = openLanguages();
    ASSERT_EQ(markedButtons(languages), std::vector<int>{101});
    // The font must be absent beforehand; otherwise the face checked below could have been loaded
    // before the switch.
    ASSERT_EQ(Torvane::FontManager::getInstancePtr()->getFont("outlined"), nullptr);
    tap(languages, 111);

    // Frame of the confirmation: the notice shows and input stops.
    tap(languages, 1);
    EXPECT_TRUE(widget(languages, 2)->mVisible);
    EXPECT_FALSE(languages->mWidgetMgr->mInputEnabled);
    // The old language is still in force in this frame; the switch itself waits for the next one.
    EXPECT_EQ(Torvane::TextManager::mCurrentLanguage, Torvane::LANGUAGE_ENGLISH_NTSC);

    // The next frame switches: texts and fonts of Russian together, and the
    // choice kept.
    frames(1);
    EXPECT_EQ(Torvane::TextManager::mCurrentLanguage, Torvane::LANGUAGE_RUSSIAN);
    EXPECT_EQ(Torvane::TextManager::getString("RESET"), "\xD0\xA1\xD0\xB1\xD1\x80\xD0\xBE\xD1\x81");
    EXPECT_EQ(loadedFace(), "Dom Casual BT");
    EXPECT_EQ(preferredLanguage(), Torvane::TextManager::languageToString(Torvane::LANGUAGE_RUSSIAN));
    EXPECT_EQ(bus->count(76), 1);
    // The page stays for the whole frame of the switch; the fade begins one frame later.
    EXPECT_TRUE(Torvane::ScreenManager::mTransitions.empty());

    frames(1);
    ASSERT_EQ(Torvane::ScreenManager::mTransitions.size(), 1u);
    auto* fade = dynamic_cast<Torvane::Transition_Fade*>(Torvane::ScreenManager::mTransitions[0]);
    ASSERT_NE(fade, nullptr);
    EXPECT_FLOAT_EQ(fade->mDuration, 0.5f);
    frames(60);
    EXPECT_EQ(stackIds(), std::vector<unsigned int>{6});
    // Counted again after the fade, to show that leaving does not announce the language a second
    // time.
    EXPECT_EQ(bus->count(76), 1);
}

TEST_F(LanguagesTest, TheBackKeyDiscardsTheChoice)
{
    Screen_Languages* languages = openLanguages();
    // Leaves an unconfirmed choice pending, which the back key must then drop.
    tap(languages, 103);
    Torvane::ScreenManager::mBackKeyPressed = true;
    frames(60);
    EXPECT_EQ(stackIds(), std::vector<unsigned int>{6});
    EXPECT_EQ(Torvane::TextManager::mCurrentLanguage, Torvane::LANGUAGE_ENGLISH_NTSC);
    EXPECT_EQ(bus->count(76), 0);
}

} // namespace
