#include "support/PictureCheck.h"
#include "support/ScreenGLFixture.h"

#include "Screens/Base/ScreenTypes.h"
#include "Screens/Stories/Screen_PuppetShow.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Screen_PuppetShowGLTest : public ShippedContent::ScreenGLTest {};

// Every shipped show, a few seconds in: its backdrops and its character are
// drawn, and nothing it names is missing.
TEST_F(Screen_PuppetShowGLTest, EveryShippedShowDrawsItsScene)
{
    for (const char* name : {"intro_pack_1_lite", "intro_pack_1_end", "intro_pack_101_lite", "intro_pack_101_end",
                             "intro_pack_201_lite", "intro_pack_201_end", "intro_01"}) {
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
        Torvane::PropertyList keys;
        keys.setValueForKey("PuppetShowFile", Torvane::Property(std::string("/PuppetShows/") + name + ".ps"));
        auto* screen = open<Rururuvo::Screen_PuppetShow>(Rururuvo::ST_PuppetShow, keys, 200);
        ASSERT_NE(screen, nullptr) << name;
        ASSERT_TRUE(screen->mShow.mLoaded) << name;
        EXPECT_TRUE(screen->mShow.mPlaying) << name;
        for (const auto& element : screen->mShow.mElements)
            EXPECT_NE(element.second.node, nullptr) << name << " " << element.first;
        const std::string file = std::string("puppet_show_") + name + ".png";
        drawAndSave(screen, file);
        TestSupport::Picture picture;
        ASSERT_TRUE(TestSupport::readPicture(file, picture)) << file;
        EXPECT_GT(TestSupport::countColours(picture, 4), 20u) << name;
        EXPECT_EQ(TestSupport::countPlaceholderPixels(picture, 2), 0u) << name;
    }
}

} // namespace
