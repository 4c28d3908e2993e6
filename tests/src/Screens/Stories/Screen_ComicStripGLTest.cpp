/*
 * Opens the comic strip screen with real drawing, saves a picture of the first panel and checks
 * that it holds actual artwork.
 */
#include "support/PictureCheck.h"
#include "support/ScreenGLFixture.h"

#include "Screens/Base/ScreenTypes.h"
#include "ScreenManagement/ComicStrip.h"
#include "Screens/Stories/Screen_ComicStrip.h"

#include <gtest/gtest.h>

namespace {

class Screen_ComicStripGLTest : public ShippedContent::ScreenGLTest {};

TEST_F(Screen_ComicStripGLTest, TheFirstPanelShowsItsPicture)
{
    auto* screen = open<Rururuvo::Screen_ComicStrip>(Rururuvo::ST_ComicStrip, Torvane::PropertyList(), 60);
    ASSERT_NE(screen, nullptr);
    // The counter names the panel to come, so 1 means panel 0 is showing.
    EXPECT_EQ(screen->mComic->mNextPanel, 1);
    drawAndSave(screen, "comic_strip_panel_0.png");
    TestSupport::Picture picture;
    ASSERT_TRUE(TestSupport::readPicture("comic_strip_panel_0.png", picture));
    // More than 20 colours rules out a flat fill.
    EXPECT_GT(TestSupport::countColours(picture, 4), 20u);
    EXPECT_EQ(TestSupport::countPlaceholderPixels(picture, 2), 0u);
}

} // namespace
