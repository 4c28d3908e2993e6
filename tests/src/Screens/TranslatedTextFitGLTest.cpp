#include "support/ScreenGLFixture.h"

#include "Game/GameSettings.h"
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

using Torvane::Vector2;

// What a widget draws its words into, in screen points.
struct Box {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    Box grown(float by) const { return Box{left - by, top - by, right + by, bottom + by}; }
    bool contains(const Box& other) const
    {
        return other.left >= left && other.right <= right && other.top >= top && other.bottom <= bottom;
    }
    bool overlaps(const Box& other) const
    {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
};

std::ostream& operator<<(std::ostream& out, const Box& box)
{
    return out << "(" << box.left << ", " << box.top << ") - (" << box.right << ", " << box.bottom << ")";
}

Box boxOf(Torvane::Widget& widget)
{
    widget._updateAABB();
    return Box{widget.mAABB.Min.x, widget.mAABB.Min.y, widget.mAABB.Max.x, widget.mAABB.Max.y};
}

// A word drawn on screen: the widget and the place its text takes, measured
// as the widgets draw it.
struct Words {
    int id = 0;
    std::string text;
    Box drawn;
    Box box;
    bool button = false;
};

bool wordsOf(int id, Torvane::Widget& widget, Words& words)
{
    if (!widget.mVisible || !widget.mFont)
        return false;
    const Vector2 centre = widget.getWorldPosition();
    if (auto* label = dynamic_cast<Torvane::Widget_Label*>(&widget)) {
        if (label->mText.empty() || label->mTextColor.a == 0)
            return false;
        const Vector2 scale = label->getLocalScale();
        const float s = label->mTextScale * std::min(scale.x, scale.y);
        const Vector2 size = label->mFont->measureString(label->mText, 1.0f) * s;
        const Vector2 at = centre - label->mTextTopLeft;
        float left = at.x - size.x * 0.5f;
        if (label->mHAlign == Torvane::Widget_Label::HA_LEFT)
            left = at.x;
        else if (label->mHAlign == Torvane::Widget_Label::HA_RIGHT)
            left = at.x - size.x;
        words = Words{id, label->mText, Box{left, at.y, left + size.x, at.y + size.y}, boxOf(widget), false};
        return true;
    }
    if (auto* button = dynamic_cast<Torvane::Widget_PushButton*>(&widget)) {
        if (button->mText.empty() || !button->mNormalTexture)
            return false;
        const Vector2 size = button->mFont->measureString(button->mText, 1.0f) * button->mTextScale;
        const Vector2 at = centre + button->mTextOffset - size * 0.5f;
        words = Words{id, button->mText, Box{at.x, at.y, at.x + size.x, at.y + size.y}, boxOf(widget), true};
        return true;
    }
    return false;
}

// Every word of the screen stays inside its widget (2 points of filtering
// aside), clear of every other widget's words and at least 4 points clear of
// every other button: a title that touches the back button reads as its label.
void expectWordsFit(Torvane::WidgetManager& widgets, int lastId, const std::string& where)
{
    std::vector<Words> all;
    std::vector<std::pair<int, Box>> buttons;
    for (int id = 0; id <= lastId; ++id) {
        Torvane::Widget* widget = widgets.getWidget(id);
        if (!widget)
            continue;
        Words words;
        if (wordsOf(id, *widget, words))
            all.push_back(words);
        if (widget->mVisible && dynamic_cast<Torvane::Widget_PushButton*>(widget))
            buttons.emplace_back(id, boxOf(*widget));
    }
    EXPECT_FALSE(all.empty()) << where;
    for (const Words& words : all) {
        EXPECT_TRUE(words.box.grown(2.0f).contains(words.drawn))
            << where << ": widget " << words.id << " \"" << words.text << "\" draws " << words.drawn
            << " outside its box " << words.box;
        for (const Words& other : all)
            if (other.id > words.id) {
                EXPECT_FALSE(words.drawn.grown(-1.0f).overlaps(other.drawn))
                    << where << ": the words of widgets " << words.id << " \"" << words.text << "\" and "
                    << other.id << " \"" << other.text << "\" overlap";
            }
        for (const auto& [id, box] : buttons)
            if (id != words.id) {
                EXPECT_FALSE(words.drawn.overlaps(box.grown(4.0f)))
                    << where << ": widget " << words.id << " \"" << words.text << "\" runs into button " << id;
            }
    }
}

struct LanguageCase {
    Torvane::Language language;
    const char* name;
};

// The results pop-up, the hub, the settings pages' titles and the
// achievements wall, on the design screen, in each language the game offers.
class TranslatedTextFitGLTest : public ShippedContent::ScreenGLTest,
                                public ::testing::WithParamInterface<LanguageCase> {
protected:
    int32_t logSeverity() const override { return Torvane::Logger::SEVERITY_ERROR; }

    void SetUp() override
    {
        ScreenGLTest::SetUp();
        Torvane::TextManager::reset();
        Torvane::TextManager::mCurrentLanguage = GetParam().language;
        Torvane::TextManager::loadScriptFromTSV("/Script/VL.txt", {GetParam().language});
        Rururuvo::GameSettings::reloadGameFonts();
        Rururuvo::GameSettings::musicOn = false;
        Rururuvo::Screen_Popup::resetStatics();
        openSeedDatabase();
        host();
        for (const char* atlas : {"achievements_atlas"})
            Torvane::TextureManager::getManager()->loadTextureAtlas(std::string("/Textures/") + atlas + ".imagelist",
                                                                   Torvane::SharedPtr<Torvane::Callback>());
    }

    void TearDown() override
    {
        Torvane::AchievementManager::getInstancePtr()->reset();
        Rururuvo::Screen_Popup::resetStatics();
        ScreenGLTest::TearDown();
    }

    std::string where(const char* screen) const { return std::string(GetParam().name) + " " + screen; }
};

TEST_P(TranslatedTextFitGLTest, TheResultsPopupShowsEveryMessageInsideItsPanel)
{
    // Any screen id the test loader serves as a plain screen stands for the level.
    const unsigned int levelStandIn = 12;
    makeScreen<Rururuvo::Screen_Popup>(Rururuvo::ST_Popup);
    Torvane::PropertyList keys;
    keys.setValueForKey("Stars", Torvane::Property(3));
    keys.setValueForKey("PlayTime", Torvane::Property(20.0f));
    keys.setValueForKey("ParTime", Torvane::Property(30.0f));
    keys.setValueForKey("Drops", Torvane::Property(12));
    keys.setValueForKey("IsHiScore", Torvane::Property(1));
    Torvane::ScreenManager::pushScreen(levelStandIn);
    Torvane::ScreenManager::pushScreen(Rururuvo::ST_Popup, keys);
    Torvane::ScreenManager::commitScreenChanges();
    runFrames(240);
    auto* popup =
        dynamic_cast<Rururuvo::Screen_Popup*>(Torvane::ScreenManager::getScreenWithName(Rururuvo::ST_Popup));
    ASSERT_NE(popup, nullptr);
    expectWordsFit(*popup->mWidgetMgr, 600, where("results"));

    // The message line in turn shows each message the pop-up can give.
    auto* message = dynamic_cast<Torvane::Widget_Label*>(popup->mWidgetMgr->getWidget(26));
    ASSERT_NE(message, nullptr);
    message->mTextColor = Torvane::Color::White;
    for (const char* key : {"UNLOCKED", "HI_SCORE", "BONUS_TIME"}) {
        message->setText(Torvane::TextManager::getString(key));
        expectWordsFit(*popup->mWidgetMgr, 600, where("results") + " " + key);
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
    Rururuvo::Screen_AgeGate::storeAge(12);
    // Each page is pushed over the one before; only the top one is looked at.
    const auto check = [this](Rururuvo::VLScreen* page, const char* name) {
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
    achievements->mImagePathPrefix = "/Textures/";
    achievements->loadAchievements("Achievements");
    ASSERT_GT(achievements->mAchievements.size(), 6u);
    auto* wall = open<Rururuvo::Screen_Achievements>(Rururuvo::ST_Achievements, Torvane::PropertyList());
    ASSERT_NE(wall, nullptr);
    expectWordsFit(*wall->mWidgetMgr, 1100, where("achievements"));
}

INSTANTIATE_TEST_SUITE_P(
    EveryLanguage, TranslatedTextFitGLTest,
    ::testing::Values(LanguageCase{Torvane::LANGUAGE_ENGLISH_NTSC, "English"},
                      LanguageCase{Torvane::LANGUAGE_FRENCH_NTSC, "French"},
                      LanguageCase{Torvane::LANGUAGE_ITALIAN, "Italian"},
                      LanguageCase{Torvane::LANGUAGE_GERMAN, "German"},
                      LanguageCase{Torvane::LANGUAGE_DUTCH, "Dutch"},
                      LanguageCase{Torvane::LANGUAGE_SPANISH_NTSC, "Spanish"},
                      LanguageCase{Torvane::LANGUAGE_JAPANESE, "Japanese"},
                      LanguageCase{Torvane::LANGUAGE_KOREAN, "Korean"},
                      LanguageCase{Torvane::LANGUAGE_CHINESE_SIMPLIFIED, "ChineseSimplified"},
                      LanguageCase{Torvane::LANGUAGE_CHINESE_TRADITIONAL, "ChineseTraditional"},
                      LanguageCase{Torvane::LANGUAGE_RUSSIAN, "Russian"}),
    [](const ::testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.name); });

} // namespace
