/*
 * Renders a small puppet show into an offscreen 320 by 480 target and measures how far
 * flat-coloured sprites shift when the camera moves. The fixture saves the log level and
 * resolution scale, sets known values, and puts them back on teardown. Textures and script live in
 * memory files, so they have to be added before the show is initialised. The test draws twice with
 * a camera change between, and compares the mean column of each colour.
 */
#include "Screens/Stories/ParallaxPuppetShow.h"

#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "Math/ScreenCoord.h"
#include "Utilities/Logger.h"
#include "Torvane/Graphics/TextureTestSupport.h"
#include "support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Rururuvo::ParallaxPuppetShow;

class ParallaxPuppetShowGLTest : public TestSupport::GLTest {
protected:
    int targetWidth() const override { return 320; }
    int targetHeight() const override { return 480; }

    void SetUp() override
    {
        GLTest::SetUp();
        mSeverity = Torvane::Logger::mMinimalSeverityToLog;
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_WARN;
        Torvane::ScreenCoord::sScreenSize = Torvane::Vector2(320.0f, 480.0f);
        mSavedResConvert = Torvane::ScreenCoord::sResConvert;
        Torvane::ScreenCoord::sResConvert = Torvane::Vector2(1.0f, 1.0f);
        useScreenProjection();
        Torvane::TextureManager::reset();
        files = std::make_unique<TestSupport::FreshMemoryFiles>();
    }
    // Textures go first, then the in-memory files, then the file manager, which is the reverse of
    // the order they were set up in.
    void TearDown() override
    {
        Torvane::TextureManager::reset();
        files.reset();
        Torvane::FileManager::reset();
        TestSupport::restoreDefaultGLState();
        Torvane::Logger::mMinimalSeverityToLog = mSeverity;
        Torvane::ScreenCoord::sResConvert = mSavedResConvert;
    }

    // The mean column of the pixels of one pure colour; -1 when none show.
    static float meanColumn(const std::vector<uint8_t>& rgba, int channel)
    {
        double sum = 0.0;
        int count = 0;
        // Four bytes make a pixel. Only the three colour channels are compared; alpha is ignored.
        for (size_t i = 0; i < rgba.size(); i += 4) {
            // A pixel counts when its own channel is above 200 and the other two are below 60, so
            // black background and strongly mixed edges drop out.
            bool pure = rgba[i + channel] > 200;
            for (int other = 0; other < 3; ++other)
                pure = pure && (other == channel || rgba[i + other] < 60);
            if (pure) {
                // Byte 640 is pixel 160, so column 160; byte 1280 is pixel 320, which wraps to
                // column 0 of the next row. The 320 has to match targetWidth.
                sum += static_cast<double>((i / 4) % 320);
                ++count;
            }
        }
        return count ? static_cast<float>(sum / count) : -1.0f;
    }

    std::unique_ptr<TestSupport::FreshMemoryFiles> files;
    int32_t mSeverity = 0;
    Torvane::Vector2 mSavedResConvert;
};

// Depth -1 is as far as the sky: it keeps its place on the screen whatever
// the camera does. Depth 0 moves with the world, and -0.5 half as much.
TEST_F(ParallaxPuppetShowGLTest, FartherDepthsMoveLessWhenTheCameraMoves)
{
    const char* colours[] = {"red", "green", "blue"};
    // Image k is full in channel k and zero in the others, so meanColumn with the same index finds
    // that sprite alone.
    for (int k = 0; k < 3; ++k)
        files->add(std::string("/Textures/") + colours[k] + ".png",
                   TestSupport::encodePNG(8, 8, TestSupport::solidRGBA(8, 8, k == 0 ? 255 : 0, k == 1 ? 255 : 0,
                                                                       k == 2 ? 255 : 0, 255)));
    // Ten screen pixels to a unit; the three bands lie apart vertically.
    files->add("/PuppetShows/depths.ps",
               "<PuppetShow><Scene><Camera pos=\"0 0\" height=\"48\"/><Duration value=\"5\"/></Scene><Elements>"
               "<Element type=\"sprite\" name=\"far\" pos=\"0 0\" depth=\"-1\" spriteImage=\"/Textures/red.png\" "
               "size=\"6 3\"/>"
               "<Element type=\"sprite\" name=\"middle\" pos=\"0 10\" depth=\"-0.5\" "
               "spriteImage=\"/Textures/green.png\" size=\"6 3\"/>"
               "<Element type=\"sprite\" name=\"near\" pos=\"0 -10\" depth=\"0\" spriteImage=\"/Textures/blue.png\" "
               "size=\"6 3\"/>"
               "</Elements></PuppetShow>");
    ParallaxPuppetShow show;
    show.init("/PuppetShows/depths.ps");
    ASSERT_TRUE(show.mLoaded);
    show.start();
    // A step of zero runs one update without moving the clock on.
    show.update(0.0f);

    // Clearing to black first keeps the previous drawing out of the count. The show is captured by
    // reference, so the second call sees the moved camera.
    auto columns = [&]() {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        show.draw();
        const std::vector<uint8_t> rgba = gl().readAll();
        return std::vector<float>{meanColumn(rgba, 0), meanColumn(rgba, 1), meanColumn(rgba, 2)};
    };
    const std::vector<float> before = columns();
    // A band 60 pixels wide centred on the screen covers columns 130 to 189, mean 159.5, hence the
    // tolerance of one. A missing band gives -1 and fails here too.
    for (float column : before)
        EXPECT_NEAR(column, 160.0f, 1.0f) << "all centred before the move";

    // No update follows, so the shift has to come out of draw reading the camera's position.
    show.mCamera.setPosition(Torvane::Vector2(10.0f, 0.0f));
    const std::vector<float> after = columns();
    const float far = after[0] - before[0];
    const float middle = after[1] - before[1];
    const float near = after[2] - before[2];
    // The near band ends up centred on column 60, still wholly on the screen, so its mean is not
    // skewed by clipping.
    EXPECT_NEAR(near, -100.0f, 1.5f) << "ten units at ten pixels each, against the camera";
    EXPECT_NEAR(far, 0.0f, 1.0f);
    EXPECT_NEAR(middle, 0.5f * near, 1.5f);
}

} // namespace
