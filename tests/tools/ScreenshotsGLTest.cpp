#include "support/PictureCheck.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

using TestSupport::Picture;

namespace {

// A picture of the game has backdrop, art and text: hundreds of colours.
constexpr size_t kFewestColours = 200;
// More than this many checker-magenta samples is a missing texture, not an effect.
constexpr size_t kStrayMagentaPixels = 8;
constexpr int kColourStep = 4;

Picture gradient(int width, int height)
{
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.rgba.resize(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &picture.rgba[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = static_cast<uint8_t>(x * 255 / width);
            p[1] = static_cast<uint8_t>(y * 255 / height);
            p[2] = static_cast<uint8_t>(128 - x * 100 / width);
            p[3] = 255;
        }
    return picture;
}

// Share of the sampled pixels that differ between two pictures of one size.
double differingShare(const Picture& a, const Picture& b)
{
    if (a.width != b.width || a.height != b.height)
        return 1.0;
    size_t differing = 0, sampled = 0;
    for (size_t i = 0; i + 3 < a.rgba.size(); i += 4 * 7) {
        ++sampled;
        differing += std::abs(a.rgba[i] - b.rgba[i]) + std::abs(a.rgba[i + 1] - b.rgba[i + 1]) +
                         std::abs(a.rgba[i + 2] - b.rgba[i + 2]) >
                     30;
    }
    return sampled ? static_cast<double>(differing) / sampled : 0.0;
}

std::string readText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// The checks themselves: they pass the game's kind of picture and catch a
// blank one and one where a texture fell back to the shipped placeholder.
TEST(ScreenshotChecksTest, SeeBlankPicturesAndTheMissingTexturePlaceholder)
{
    const Picture varied = gradient(320, 480);
    EXPECT_GT(TestSupport::countColours(varied, kColourStep), kFewestColours);
    EXPECT_EQ(TestSupport::countPlaceholderPixels(varied, 2), 0u);

    Picture blank = varied;
    for (size_t i = 0; i < blank.rgba.size(); ++i)
        blank.rgba[i] = i % 4 == 3 ? 255 : 40;
    EXPECT_EQ(TestSupport::countColours(blank, kColourStep), 1u);

    Picture placeholder;
    ASSERT_TRUE(TestSupport::readPicture(std::string(CONTENT_DIR) + "/Textures/NO_TEX.png", placeholder));
    ASSERT_GT(placeholder.width, 0);
    // One widget drawn with the placeholder, stretched over a 48-pixel square.
    Picture missing = varied;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            const int sx = x * placeholder.width / 48, sy = y * placeholder.height / 48;
            for (int c = 0; c < 4; ++c)
                missing.rgba[(static_cast<size_t>(100 + y) * missing.width + 100 + x) * 4 + c] =
                    placeholder.rgba[(static_cast<size_t>(sy) * placeholder.width + sx) * 4 + c];
        }
    EXPECT_GT(TestSupport::countPlaceholderPixels(missing, 2), 50u);

    Picture unreadable;
    EXPECT_FALSE(TestSupport::readPicture("/nonexistent/shot.png", unreadable));
}

// The screenshot script run as a maintainer runs it, for three screens: each
// picture is the game's own (many colours, no placeholder) and they differ,
// so the level and the results were really shown.
TEST(ScreenshotsGLTest, TheScriptShowsTheMainMenuALevelAndItsResults)
{
    const std::string folder = "/tmp/rururuvo-screenshots-" + std::to_string(getpid());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string log = folder + "/script.log";
    const std::string command = "BUILD_DIR='" SCREENSHOTS_BUILD_DIR "' bash '" SCREENSHOTS_SCRIPT "' '" + folder +
                                "/shots' main_menu level_first_dig results >'" + log + "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_EQ(status, 0) << readText(log);

    Picture pictures[3];
    const char* const names[3] = {"main_menu", "level_first_dig", "results"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        ASSERT_TRUE(TestSupport::readPicture(folder + "/shots/" + names[i] + ".png", pictures[i]));
        EXPECT_EQ(pictures[i].width, 640);
        EXPECT_EQ(pictures[i].height, 960);
        EXPECT_GT(TestSupport::countColours(pictures[i], kColourStep), kFewestColours) << "a blank picture";
        // The checker fills whole quads with its magenta; a few stray pixels
        // are the purple effects (poison bubbles, duck sparkles) blending
        // through that exact colour now and then.
        EXPECT_LT(TestSupport::countPlaceholderPixels(pictures[i], 2), kStrayMagentaPixels)
            << "a missing-texture checker";
    }
    EXPECT_GT(differingShare(pictures[0], pictures[1]), 0.3) << "the level looks like the main menu";
    EXPECT_GT(differingShare(pictures[1], pictures[2]), 0.3) << "the results look like the level";
    std::filesystem::remove_all(folder);
}
