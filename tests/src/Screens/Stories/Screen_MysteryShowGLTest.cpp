#include "support/PictureCheck.h"
#include "support/ScreenGLFixture.h"

#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Game/GameSettings.h"
#include "Graphics/GUI/Widget.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Math/ScreenCoord.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Results/Screen_Popup.h"
#include "Screens/Stories/Screen_MysteryShow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using Rururuvo::Screen_MysteryShow;

class Screen_MysteryShowGLTest : public ShippedContent::ScreenGLTest {};

// Each act of the shipped show over the real curtain, well into the act: the
// duck and the act's props are drawn from shipped pictures, the duck stands
// on the curtain's stage, and the stage closes the screen below the curtains.
TEST_F(Screen_MysteryShowGLTest, EveryActDrawsTheDuckAndItsProps)
{
    const struct {
        int pack;
        const char* name;
        float seconds;
    } acts[] = {{0, "wand", 2.5f}, {1, "curtain", 4.0f}, {2, "box", 5.0f}, {3, "hat", 1.0f}};
    for (const auto& act : acts) {
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
        Rururuvo::GameSettings::currentStoryline = 3;
        makeScreen<Rururuvo::Screen_Popup>(Rururuvo::ST_Popup);
        makeScreen<Screen_MysteryShow>(Rururuvo::ST_MysteryShow);
        Torvane::PropertyList keys;
        keys.setValueForKey("CurtainOnly", Torvane::Property(1));
        keys.setValueForKey("IsMystery", Torvane::Property(1));
        keys.setValueForKey("PackIndex", Torvane::Property(act.pack));
        Torvane::ScreenManager::pushScreen(Rururuvo::ST_WaterTest, keys);
        Torvane::ScreenManager::pushScreen(Rururuvo::ST_Popup, keys);
        Torvane::ScreenManager::pushScreen(Rururuvo::ST_MysteryShow, keys);
        Torvane::ScreenManager::commitScreenChanges();
        runFrames(1);
        auto* show = dynamic_cast<Screen_MysteryShow*>(Torvane::ScreenManager::peekTop());
        ASSERT_NE(show, nullptr) << act.name;
        ASSERT_NE(show->mDuck, nullptr);
        ASSERT_TRUE(show->mDuck->isLoaded()) << act.name;
        int frames = 0;
        while ((show->mState < Screen_MysteryShow::MDAS_WAND_INTRO || show->mStateTime < act.seconds) &&
               frames < 1200) {
            runFrames(1);
            ++frames;
        }
        ASSERT_EQ(show->mState, Screen_MysteryShow::actForPack(act.pack)) << act.name;

        // The duck stands at (0.5, 0.92) of the screen from the stage's rest:
        // that spot lies on the stage floor, and the stage reaches down to the
        // screen's bottom edge.
        const Torvane::Vector2 screenSize = Torvane::ScreenCoord::sScreenSize;
        auto* curtain = dynamic_cast<Rururuvo::Screen_Popup*>(Torvane::ScreenManager::getScreenWithName(Rururuvo::ST_Popup));
        ASSERT_NE(curtain, nullptr);
        Torvane::Widget* floor = curtain->mWidgetMgr->getWidget(201);
        ASSERT_NE(floor, nullptr);
        const Torvane::Vector2 feet = Torvane::Vector2(0.5f * screenSize.x, 0.92f * screenSize.y) +
                                      curtain->getStageTranslation();
        const Torvane::Vector2 centre = floor->getWorldPosition();
        const Torvane::Vector2 half = floor->getSize() * 0.5f;
        EXPECT_LT(std::abs(feet.x - centre.x), half.x) << act.name;
        EXPECT_LT(std::abs(feet.y - centre.y), half.y) << act.name;
        EXPECT_GE(centre.y + half.y, screenSize.y) << act.name;

        const std::string file = std::string("mystery_show_") + act.name + ".png";
        glClearColor(0.1f, 0.1f, 0.15f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        for (int layer = 0; layer < 2; ++layer)
            for (Torvane::GameScreen* screen : Torvane::ScreenManager::mScreenStack)
                screen->draw(layer);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        ASSERT_TRUE(gl().savePNG(file));
        TestSupport::Picture picture;
        ASSERT_TRUE(TestSupport::readPicture(file, picture)) << file;
        EXPECT_GT(TestSupport::countColours(picture, 4), 20u) << act.name;
        EXPECT_EQ(TestSupport::countPlaceholderPixels(picture, 2), 0u) << act.name;
        // The duck's violet head, which even the box leaves in sight.
        int head = 0;
        for (size_t i = 0; i < picture.rgba.size(); i += 4)
            head += picture.rgba[i] > 150 && picture.rgba[i] < 190 && picture.rgba[i + 1] > 105 &&
                    picture.rgba[i + 1] < 145 && picture.rgba[i + 2] > 200 && picture.rgba[i + 2] < 240;
        EXPECT_GT(head, 300) << act.name;
        // Nothing of the black backdrop shows under the curtains' hem.
        int backdrop = 0;
        for (int y = picture.height * 93 / 100; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const unsigned char* p = &picture.rgba[4 * (static_cast<size_t>(y) * picture.width + x)];
                backdrop += p[0] < 12 && p[1] < 12 && p[2] < 12;
            }
        EXPECT_EQ(backdrop, 0) << act.name;
    }
}

} // namespace
