#include "support/ScreenGLFixture.h"
#include "support/PictureCheck.h"

#include "Database/DatabaseIterator.h"
#include "Graphics/GUI/Widget_ScrollableGroup.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Galleries/Screen_Achievements.h"
#include "Screens/Galleries/Screen_Collectibles.h"
#include "Screens/Galleries/Screen_FoodPyramid.h"
#include "Utilities/AchievementManager.h"
#include "Graphics/Textures/TextureManager.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The galleries pushed on the shipped content and seed database.
class GalleriesGLTest : public ShippedContent::ScreenGLTest {
protected:
    int32_t logSeverity() const override { return Torvane::Logger::SEVERITY_ERROR; }

    // The boot's atlases that the galleries draw from.
    void SetUp() override
    {
        ScreenGLTest::SetUp();
        for (const char* atlas : {"collectibles", "collectible_screen", "collectible_wall", "achievements_atlas"})
            Torvane::TextureManager::getManager()->loadTextureAtlas(std::string("/Textures/") + atlas + ".imagelist",
                                                                   Torvane::SharedPtr<Torvane::Callback>());
    }

    // The galleries draw from atlases too, so a picture is checked by its
    // texture, not by a file of its name.
    static void expectNoMissingPicture(Torvane::WidgetManager& widgets, int ids)
    {
        const auto check = [](const Torvane::SharedPtr<Torvane::Texture>& texture, int id) {
            if (texture) {
                EXPECT_NE(texture->name_, Torvane::NO_TEXTURE) << "widget " << id << ": " << texture->getFileName();
            }
        };
        for (int id = 0; id < ids; ++id) {
            Torvane::Widget* widget = widgets.getWidget(id);
            if (!widget || !widget->mVisible)
                continue;
            if (auto* label = dynamic_cast<Torvane::Widget_Label*>(widget))
                check(label->mBGTexture, id);
            if (auto* button = dynamic_cast<Torvane::Widget_PushButton*>(widget)) {
                check(button->mNormalTexture, id);
                check(button->mHighlightTexture, id);
            }
        }
    }

    // Many colours and none of the missing texture's magenta.
    void expectDrawn(Rururuvo::VLScreen* screen, const char* png)
    {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        screen->draw(0);
        screen->draw(1);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        std::set<uint32_t> colours;
        int placeholder = 0;
        for (int y = 0; y < 480; y += 4)
            for (int x = 0; x < 320; x += 4) {
                const TestSupport::Pixel p = gl().pixel(x, y);
                colours.insert(static_cast<uint32_t>(p.r) << 16 | static_cast<uint32_t>(p.g) << 8 | p.b);
                placeholder += TestSupport::isPlaceholderMagenta(p.r, p.g, p.b);
            }
        EXPECT_GT(colours.size(), 50u) << png;
        EXPECT_EQ(placeholder, 0) << png;
        gl().savePNG(png);
    }
};

TEST_F(GalleriesGLTest, TheWallDrawsTheSeedFromShippedContentAtBothEnds)
{
    openSeedDatabase();
    host();
    auto* wall = open<Rururuvo::Screen_Collectibles>(Rururuvo::ST_Collectibles, Torvane::PropertyList());
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->mCollectibleImages.size(), 57u) << "every seed item but 3 to 5";
    expectNoMissingPicture(*wall->mWidgetMgr, 3000);
    expectDrawn(wall, "collectibles.png");

    wall->mScrollView->snapTo(Torvane::Vector2(0.0f, 1.0f));
    runFrames(1);
    expectDrawn(wall, "collectibles_end.png");
}

// The seed's second bonus level shown (row 2) opens with items 6 to 8, as a
// player who found them in the first storyline's levels enters the gallery;
// two items of the next row leave that row locked.
TEST_F(GalleriesGLTest, ItemsSixToEightFoundUnlockTheSecondBonusLevelOnEntry)
{
    openSeedDatabase();
    host();
    Torvane::DatabaseManager::updateEntry("CollectibleInfo", "Unlocked=1", "ID IN (6, 7, 8, 9, 10)");
    auto* wall = open<Rururuvo::Screen_Collectibles>(Rururuvo::ST_Collectibles, Torvane::PropertyList());
    ASSERT_NE(wall, nullptr);
    EXPECT_TRUE(wall->mBonusLevelUnlocked[2]);
    EXPECT_EQ(wall->mBonusLevelFiles[2], "/Levels/hot_spring");
    EXPECT_FALSE(wall->mBonusLevelUnlocked[3]);
    Torvane::DatabaseIterator row("Unlocked", "LevelInfo", "Filename = '/Levels/hot_spring'", "");
    ASSERT_TRUE(row.next());
    EXPECT_TRUE(row.getBoolAtIndex(0));
    EXPECT_TRUE(wall->mWidgetMgr->getWidget(102)->mVisible);
}

TEST_F(GalleriesGLTest, TheAchievementsWallDrawsTheSeedFromShippedContent)
{
    openSeedDatabase();
    host();
    Torvane::AchievementManager::getInstancePtr()->reset();
    Torvane::AchievementManager::getInstancePtr()->mImagePathPrefix = "/Textures/";
    Torvane::AchievementManager::getInstancePtr()->loadAchievements("Achievements");
    Torvane::AchievementManager::getInstancePtr()->reportAchievement(
        Torvane::AchievementManager::getInstancePtr()->mAchievements.front().identifier, 100.0f, false);
    auto* wall = open<Rururuvo::Screen_Achievements>(Rururuvo::ST_Achievements, Torvane::PropertyList());
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->mTitleKeys.size(), Torvane::AchievementManager::getInstancePtr()->mAchievements.size());
    expectNoMissingPicture(*wall->mWidgetMgr, 1100);
    expectDrawn(wall, "achievements.png");
    Torvane::AchievementManager::getInstancePtr()->reset();
}

TEST_F(GalleriesGLTest, TheFoodPyramidDrawsTheSeedFromShippedContentAtBothEnds)
{
    openSeedDatabase();
    host();
    auto* pyramid = open<Rururuvo::Screen_FoodPyramid>(Rururuvo::ST_FoodPyramid, Torvane::PropertyList());
    ASSERT_NE(pyramid, nullptr);
    ASSERT_NE(pyramid->mWidgetMgr->getWidget(411), nullptr) << "four tiers of the seed";
    EXPECT_EQ(pyramid->mFoodImages.size(), 1u) << "the drumstick is found from the start";
    expectNoMissingPicture(*pyramid->mWidgetMgr, 3000);
    runFrames(120);
    expectDrawn(pyramid, "food_pyramid.png");

    pyramid->mScrollView->snapTo(Torvane::Vector2(0.0f, 1.0f));
    runFrames(1);
    expectDrawn(pyramid, "food_pyramid_end.png");
}

} // namespace
