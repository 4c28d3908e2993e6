/*
 * Opens the game's screens in one language after another and measures the words they draw. Each
 * test gets a screen onto the ScreenManager's stack, then hands its widget manager, or a chosen
 * list of widgets, to expectWordsFit. Where fitting is not enough, further checks compare single
 * widgets with their neighbours or the sizes of a range of widgets with each other. Every check
 * carries a where(...) label, so a failure can be traced to its place. The suite is instantiated
 * at the end over everyLanguage().
 */
#include "support/TranslatedScreenFixture.h"
#include "support/WordsOnScreen.h"

#include "Game/GameSettings.h"
#include "Game/TextFormatter.h"
#include "Graphics/BitmapFont.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Textures/TextureManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Choosers/Screen_Hub.h"
#include "Screens/Extras/Screen_Credits.h"
#include "Screens/Galleries/Screen_Achievements.h"
#include "Screens/Menus/Screen_AgeGate.h"
#include "Screens/Menus/Screen_Languages.h"
#include "Screens/Menus/Screen_MainMenu.h"
#include "Screens/Menus/Screen_Settings.h"
#include "Screens/Menus/Screen_SettingsProfile.h"
#include "Screens/Menus/Screen_SettingsReset.h"
#include "Screens/Results/Screen_Popup.h"
#include "Text/TextManager.h"
#include "Utilities/AchievementManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace WordsOnScreen;

// The results pop-up, the hub, the settings pages' titles and the
// achievements wall, on the design screen, in each language the game offers.
using TranslatedTextFitGLTest = TranslatedScreenGLTest;

TEST_P(TranslatedTextFitGLTest, TheResultsPopupShowsEveryMessageInsideItsPanel)
{
    // Any screen id the test loader serves as a plain screen stands for the level.
    const unsigned int levelStandIn = 12;
    makeScreen<Rururuvo::Screen_Popup>(Rururuvo::ST_Popup);
    Torvane::PropertyList keys;
    // The play time of 20 is under the par time of 30, and the flags for a hi-score and a new
    // collectible are set, so several kinds of result have to be laid out at once.
    keys.setValueForKey("Stars", Torvane::Property(3));
    keys.setValueForKey("PlayTime", Torvane::Property(20.0f));
    keys.setValueForKey("ParTime", Torvane::Property(30.0f));
    keys.setValueForKey("Drops", Torvane::Property(12));
    keys.setValueForKey("IsHiScore", Torvane::Property(1));
    // A keepsake found: its picture shows between the message and the buttons.
    keys.setValueForKey("CollectibleID", Torvane::Property(6));
    keys.setValueForKey("IsNewCollectible", Torvane::Property(1));
    // This passes the text key, not a translated name; the same key is looked up below to build
    // the expected message.
    keys.setValueForKey("CollectibleName", Torvane::Property("ITEM_NAME_6"));
    // The level goes on the stack first so that the pop-up lies over it; one commit covers both
    // pushes.
    Torvane::ScreenManager::pushScreen(levelStandIn);
    Torvane::ScreenManager::pushScreen(Rururuvo::ST_Popup, keys);
    Torvane::ScreenManager::commitScreenChanges();
    runFrames(240);
    auto* popup =
        dynamic_cast<Rururuvo::Screen_Popup*>(Torvane::ScreenManager::getScreenWithName(Rururuvo::ST_Popup));
    // The cast gives null when the screen is absent or of another type, so the test must stop
    // before the pointer is used.
    ASSERT_NE(popup, nullptr);
    expectWordsFit(*popup->mWidgetMgr, 600, where("results"));
    Torvane::WidgetManager& widgets = *popup->mWidgetMgr;
    Torvane::Widget* panel = widgets.getWidget(24);
    Torvane::Widget* keepsake = widgets.getWidget(27);
    ASSERT_TRUE(panel && keepsake);
    // A hidden keepsake would let the overlap checks below pass without proving anything.
    EXPECT_TRUE(keepsake->mVisible) << where("results") << ": no keepsake";
    for (int id : {0, 1}) {
        Torvane::Widget* button = widgets.getWidget(id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_FALSE(boxOf(*keepsake).overlaps(boxOf(*button)))
            << where("results") << ": the keepsake " << boxOf(*keepsake) << " lies over button " << id << " "
            << boxOf(*button);
    }

    // The message line in turn shows each message the pop-up can give, on the panel.
    auto* message = dynamic_cast<Torvane::Widget_Label*>(widgets.getWidget(26));
    ASSERT_NE(message, nullptr);
    message->mTextColor = Torvane::Color::White;
    // FOUND is a pattern that takes the item's name, so it is filled in first and measured at its
    // full length, unlike the other three messages, which are used as they stand.
    const std::string found =
        Rururuvo::TextFormatter::format(Torvane::TextManager::getString("FOUND"),
                                        {Torvane::TextManager::getString("ITEM_NAME_6")});
    // The list holds its own strings until the loop ends, so the reference stays valid while the
    // label's text changes.
    for (const std::string& text : {Torvane::TextManager::getString("UNLOCKED"),
                                    Torvane::TextManager::getString("HI_SCORE"),
                                    Torvane::TextManager::getString("BONUS_TIME"), found}) {
        message->setText(text);
        const std::string at = where("results") + " \"" + text + "\"";
        expectWordsFit(widgets, 600, at);
        Words words;
        // Words are read afresh for each message; if none can be read, the test stops, as the two
        // checks after this would have nothing to compare.
        ASSERT_TRUE(wordsOf(26, *message, words)) << at;
        // expectWordsFit was given the whole pop-up; these two look at the message alone, against
        // panel 24 and keepsake 27.
        expectOnPlate(words, *panel, at);
        expectClearOf(words, *keepsake, at);
    }
}

TEST_P(TranslatedTextFitGLTest, TheHubPanelsKeepTheirLinesApart)
{
    auto* hub = open<Rururuvo::Screen_Hub>(Rururuvo::ST_Hub, Torvane::PropertyList(), 30);
    ASSERT_NE(hub, nullptr);
    expectWordsFit(*hub->mWidgetMgr, 3500, where("hub"));
}

TEST_P(TranslatedTextFitGLTest, SettingsTitlesKeepClearOfTheBackButton)
{
    // The age is stored before the first page opens, so all five pages are built with it in place.
    Rururuvo::Screen_AgeGate::storeAge(12);
    // Each page is pushed over the one before; only the top one is looked at.
    const auto check = [this](Rururuvo::VLScreen* page, const char* name) {
        // A fatal assertion returns from the lambda only, so a page that fails to open is reported
        // and the pages after it are still checked.
        ASSERT_NE(page, nullptr) << name;
        expectWordsFit(*page->mWidgetMgr, 40, where(name));
    };
    check(open<Rururuvo::Screen_Settings>(Rururuvo::ST_Settings, Torvane::PropertyList()), "settings");
    check(open<Rururuvo::Screen_SettingsProfile>(Rururuvo::ST_SettingsProfile, Torvane::PropertyList()), "profile");
    check(open<Rururuvo::Screen_SettingsReset>(Rururuvo::ST_SettingsReset, Torvane::PropertyList()), "reset");
    check(open<Rururuvo::Screen_Credits>(Rururuvo::ST_Credits, Torvane::PropertyList()), "credits");
    check(open<Rururuvo::Screen_AgeGate>(Rururuvo::ST_AgeGate, Torvane::PropertyList()), "age gate");
}

TEST_P(TranslatedTextFitGLTest, AchievementCaptionsStayAboveTheNextRow)
{
    Torvane::AchievementManager* achievements = Torvane::AchievementManager::getInstancePtr();
    achievements->reset();
    // The prefix has to be set between the reset and the load, so that it is in place when the
    // achievements are read.
    achievements->mImagePathPrefix = "/Textures/";
    achievements->loadAchievements("Achievements");
    // With a failed or very short load the wall would have too few captions for the checks below
    // to mean much.
    ASSERT_GT(achievements->mAchievements.size(), 6u);
    auto* wall = open<Rururuvo::Screen_Achievements>(Rururuvo::ST_Achievements, Torvane::PropertyList());
    ASSERT_NE(wall, nullptr);
    const std::vector<Words> words = expectWordsFit(*wall->mWidgetMgr, 1100, where("achievements"));
    using A = Rururuvo::Screen_Achievements;
    // Both ends of the id range are included, hence the - 1: a first id of 10 with 3 captions
    // would give 10 to 12.
    expectOneSize(words, A::FIRST_TITLE, A::FIRST_TITLE + A::MAX_ACHIEVEMENTS - 1, where("achievement captions"));
}

TEST_P(TranslatedTextFitGLTest, TheDeveloperButtonsShowAtOneReadableSize)
{
    // Static state outlives the screen, so it is cleared before the menu opens and again at the
    // end for the tests that follow.
    Rururuvo::Screen_MainMenu::resetStatics();
    auto* menu = open<Rururuvo::Screen_MainMenu>(Rururuvo::ST_MainMenu, Torvane::PropertyList());
    ASSERT_NE(menu, nullptr);
    // Hidden until a developer asks for them.
    std::vector<std::pair<int, Torvane::Widget*>> shown;
    for (int id : {5, 6, 100}) {
        Torvane::Widget* button = menu->mWidgetMgr->getWidget(id);
        ASSERT_NE(button, nullptr) << id;
        button->mVisible = true;
        shown.emplace_back(id, button);
    }
    const std::vector<Words> words = expectWordsFit(shown, where("developer buttons"));
    // One entry per button is required, since a button whose words were not found would otherwise
    // drop out of the size comparison unnoticed.
    EXPECT_EQ(words.size(), 3u) << where("developer buttons");
    // The range 5 to 100 is just wide enough to take in the three ids 5, 6 and 100.
    expectOneSize(words, 5, 100, where("developer buttons"));
    Rururuvo::Screen_MainMenu::resetStatics();
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, TranslatedTextFitGLTest, everyLanguage(), languageName);

} // namespace
