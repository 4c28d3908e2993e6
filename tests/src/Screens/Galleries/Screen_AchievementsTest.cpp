#include "support/ScreenContentFixture.h"

#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Textures/Texture.h"
#include "Host/HostMessageIds.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Galleries/Screen_Achievements.h"
#include "Text/TextManager.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/BroadcastManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using Rururuvo::Screen_Achievements;
using Torvane::AchievementManager;
using Torvane::PropertyList;
using Torvane::Vector2;

namespace {

// The shipped wall layout over seven achievements: ACH_3 is at 99.9 percent,
// ACH_5 is earned.
class AchievementsTest : public ScreensTest::ScreenContentTest {
protected:
    void SetUp() override
    {
        ScreenContentTest::SetUp();
        mSavedLanguage = Torvane::TextManager::mCurrentLanguage;
        Rururuvo::GameSettings::resetState();
        files->add("/Data/SN_Achievements-Lite.xml",
                   ScreensTest::readFile(std::string(CONTENT_DIR) + "/Data/SN_Achievements-Lite.xml"));
        std::string sql = ScreensTest::readFile(std::string(CONTENT_DIR) + "/../tools/db/schema.sql");
        for (int i = 0; i < 7; ++i) {
            const std::string id = "ACH_" + std::to_string(i);
            const char* percent = i == 3 ? "99.9" : i == 5 ? "100" : "0";
            sql += "INSERT INTO Achievements (ID, Hidden, PreEarnedDescription, EarnedDescription, Image, Points, "
                   "PercentComplete) VALUES ('" + id + "', 0, 'TODO_" + std::to_string(i) + "', 'DONE_" +
                   std::to_string(i) + "', 'ach_icon.png', 10, " + percent + ");";
        }
        openPlayerDatabase(sql);
        AchievementManager::getInstancePtr()->reset();
        AchievementManager::getInstancePtr()->loadAchievements("Achievements");
        auto& english = Torvane::TextManager::mDictionary[Torvane::TextManager::mCurrentLanguage];
        english["ACH_3"] = "Nearly";
        english["TODO_3"] = "Almost there";
        english["ACH_5"] = "Done it";
        english["DONE_5"] = "You did it";
    }

    void TearDown() override
    {
        Torvane::ScreenManager::reset();
        AchievementManager::getInstancePtr()->reset();
        Torvane::TextManager::mCurrentLanguage = mSavedLanguage;
        ScreenContentTest::TearDown();
    }

    Screen_Achievements* wall() { return open<Screen_Achievements>(Rururuvo::ST_Achievements, PropertyList()); }

    static int dialogues()
    {
        const std::vector<unsigned int>& pushed = ScreensTest::pushedScreens();
        return static_cast<int>(std::count(pushed.begin(), pushed.end(), Rururuvo::ST_Dialogue));
    }
    static const PropertyList& topDialogue()
    {
        static const PropertyList none;
        auto* top = dynamic_cast<ScreensTest::PlainScreen*>(Torvane::ScreenManager::peekTop());
        return top && top->mName == Rururuvo::ST_Dialogue ? top->properties : none;
    }

    Torvane::Language mSavedLanguage = Torvane::LANGUAGE_ENGLISH_NTSC;

    static Vector2 at(Screen_Achievements* screen, int id)
    {
        return screen->mWidgetMgr->getWidget(id)->getWorldPosition();
    }
};

TEST_F(AchievementsTest, FramesHangThreeToARowAndShowOnlyEarnedPictures)
{
    Screen_Achievements* screen = wall();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->mTitleKeys.size(), 7u);
    const float rowStep = 1.4f * (at(screen, 301).y - at(screen, 101).y);
    const float columnStep = 0.5f * (320.0f - 2.0f * at(screen, 1).x);
    EXPECT_NEAR(at(screen, 4).x, at(screen, 1).x, 0.01f) << "achievement 3: column 0";
    EXPECT_NEAR(at(screen, 4).y, at(screen, 1).y + rowStep, 0.01f) << "row 1";
    EXPECT_NEAR(at(screen, 6).x, at(screen, 1).x + 2.0f * columnStep, 0.01f) << "achievement 5: column 2";
    EXPECT_NEAR(at(screen, 6).y, at(screen, 1).y + rowStep, 0.01f);
    EXPECT_EQ(screen->mWidgetMgr->getWidget(8), nullptr) << "seven achievements, seven pictures";

    auto* nearly = dynamic_cast<Torvane::Widget_PushButton*>(screen->mWidgetMgr->getWidget(4));
    auto* done = dynamic_cast<Torvane::Widget_PushButton*>(screen->mWidgetMgr->getWidget(6));
    ASSERT_TRUE(nearly && done);
    EXPECT_FALSE(screen->mEarned[3]);
    EXPECT_EQ(nearly->mNormalTexture->getFileName(), "/Textures/ach_null.jpg");
    EXPECT_EQ(screen->mBodies[3], "Almost there");
    EXPECT_TRUE(screen->mEarned[5]);
    EXPECT_EQ(done->mNormalTexture->getFileName(), screen->mImages[5]);
    EXPECT_EQ(screen->mBodies[5], "You did it");
    EXPECT_FALSE(screen->mWidgetMgr->getWidget(803)->mVisible);

    screen->handleEvent(4, Torvane::Widget::WidgetActionRet(), nullptr);
    Torvane::ScreenManager::update(0.0f);
    ASSERT_EQ(dialogues(), 1);
    EXPECT_EQ(topDialogue().getValueForKey("Header")->asString(), "Nearly");
    EXPECT_EQ(topDialogue().getValueForKey("Body")->asString(), "Almost there");
    EXPECT_EQ(topDialogue().getValueForKey("Image"), nullptr);
    screen->handleEvent(6, Torvane::Widget::WidgetActionRet(), nullptr);
    Torvane::ScreenManager::update(0.0f);
    EXPECT_EQ(dialogues(), 1) << "one dialogue at a time";

    screen->regainedTop();
    screen->handleEvent(8, Torvane::Widget::WidgetActionRet(), nullptr);
    Torvane::ScreenManager::update(0.0f);
    EXPECT_EQ(dialogues(), 1) << "no achievement behind picture 8";
    screen->handleEvent(6, Torvane::Widget::WidgetActionRet(), nullptr);
    Torvane::ScreenManager::update(0.0f);
    ASSERT_EQ(dialogues(), 2);
    EXPECT_EQ(topDialogue().getValueForKey("Header")->asString(), "Done it");
    EXPECT_EQ(topDialogue().getValueForKey("Image")->asString(), screen->mImages[5]);
}

TEST_F(AchievementsTest, TitlesGrowWithTheScreenUpToTwiceAndRussianTakesMore)
{
    const struct {
        float width;
        Torvane::Language language;
        float factor;
    } cases[] = {{320.0f, Torvane::LANGUAGE_ENGLISH_NTSC, 0.7f},   {768.0f, Torvane::LANGUAGE_ENGLISH_NTSC, 1.4f},
                 {1000.0f, Torvane::LANGUAGE_ENGLISH_NTSC, 1.4f},  {544.0f, Torvane::LANGUAGE_ENGLISH_NTSC, 1.05f},
                 {320.0f, Torvane::LANGUAGE_RUSSIAN, 0.825f}, {200.0f, Torvane::LANGUAGE_ENGLISH_NTSC, 0.7f}};
    for (const auto& c : cases) {
        Torvane::TextManager::mCurrentLanguage = c.language;
        EXPECT_NEAR(Screen_Achievements::titleScale(c.width, 21.0f), c.factor, 1e-5f) << c.width;
    }
}

TEST_F(AchievementsTest, ThePlatformButtonWaitsForTheHostsOffer)
{
    Screen_Achievements* screen = wall();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(bus->count(Rururuvo::MID_RequestAchievementsUi), 1);
    EXPECT_FALSE(screen->mWidgetMgr->getWidget(900)->mVisible) << "a host that does not answer";
    for (int offered : {0, 1}) {
        Torvane::Message report(Torvane::MC_APPLICATION, Rururuvo::MID_ReportAchievementsUi);
        report.mProperties.setValueForKey("hasAchievementsUI", Torvane::Property(offered));
        EXPECT_TRUE(screen->messageRx(report));
        EXPECT_EQ(screen->mWidgetMgr->getWidget(900)->mVisible, offered == 1);
    }
    screen->handleEvent(900, Torvane::Widget::WidgetActionRet(), nullptr);
    EXPECT_EQ(bus->count(Rururuvo::MID_ShowAchievements), 1);
}

TEST_F(AchievementsTest, TheBackKeyAlwaysReturnsToAFreshPackChooser)
{
    Screen_Achievements* screen = wall();
    ASSERT_NE(screen, nullptr);
    screen->handleEvent(0, Torvane::Widget::WidgetActionRet(), nullptr);
    screen->backKeyPressed();
    frames(90, 0.05f);
    EXPECT_EQ(ScreensTest::stackIds(), std::vector<unsigned int>{Rururuvo::ST_WorldSelect});
    EXPECT_EQ(std::count(ScreensTest::pushedScreens().begin(), ScreensTest::pushedScreens().end(),
                         Rururuvo::ST_WorldSelect),
              1);
}

} // namespace
