/*
 * Checks the arithmetic that places a 640 by 960 design area in a window. The viewport that fit
 * returns is what normalise takes, so the last test feeds one into the other, while shrinkToFit
 * works alone on a size it changes in place.
 */
#include "Letterbox.h"

#include <gtest/gtest.h>

using namespace Rururuvo::Desktop;

TEST(Letterbox, FitsTheDesignAreaCentred)
{
    struct Case {
        int w, h;
        Viewport expected;
    };
    // The smaller ratio sets the scale and the space left over is halved: 1000x960 keeps scale 1,
    // so x is (1000 - 640) / 2 = 180. A zero width gives zero offsets too.
    const Case cases[] = {
        {640, 960, {0, 0, 640, 960}},     // exact 2:3
        {1000, 960, {180, 0, 640, 960}},  // bars left and right
        {640, 1200, {0, 120, 640, 960}},  // bars top and bottom
        {320, 480, {0, 0, 320, 480}},
        {0, 480, {0, 0, 0, 0}},           // minimised window
    };
    for (const Case& c : cases) {
        const Viewport v = Letterbox::fit(c.w, c.h);
        EXPECT_EQ(v.x, c.expected.x) << c.w << "x" << c.h;
        EXPECT_EQ(v.y, c.expected.y) << c.w << "x" << c.h;
        EXPECT_EQ(v.width, c.expected.width) << c.w << "x" << c.h;
        EXPECT_EQ(v.height, c.expected.height) << c.w << "x" << c.h;
    }
}

TEST(Letterbox, AWindowTooBigForTheDisplayShrinksKeepingItsAspect)
{
    struct Case {
        int usableW, usableH;
        int expectedW, expectedH;
    };
    // A height of 705 gives a width of 640 * 705 / 960 = 470. For 100x150 the minimum wins, so the
    // result is larger than the usable area.
    const Case cases[] = {
        {1920, 1080, 640, 960},  // fits: unchanged
        {1024, 768, 512, 768},   // too high
        {1366, 705, 470, 705},   // a laptop below its panel
        {600, 2000, 600, 900},   // too wide
        {100, 150, 160, 240},    // never below the smallest window
        {0, 0, 640, 960},        // area unknown
    };
    for (const Case& c : cases) {
        int w = 640, h = 960;
        Letterbox::shrinkToFit(c.usableW, c.usableH, w, h);
        EXPECT_EQ(w, c.expectedW) << c.usableW << "x" << c.usableH;
        EXPECT_EQ(h, c.expectedH) << c.usableW << "x" << c.usableH;
    }
}

TEST(Letterbox, NormalisesToTheDesignAreaAndClamps)
{
    // The area starts at x = 180, so 500 becomes (500 - 180) / 640 = 0.5, while 10 would be
    // negative without the clamp.
    const Viewport v = Letterbox::fit(1000, 960);
    float x = 0, y = 0;
    Letterbox::normalise(v, 180, 0, x, y);
    EXPECT_FLOAT_EQ(x, 0.0f);
    EXPECT_FLOAT_EQ(y, 0.0f);
    Letterbox::normalise(v, 500, 480, x, y);
    EXPECT_FLOAT_EQ(x, 0.5f);
    EXPECT_FLOAT_EQ(y, 0.5f);
    Letterbox::normalise(v, 10, 2000, x, y);  // on the bar, below the window
    EXPECT_FLOAT_EQ(x, 0.0f);
    EXPECT_FLOAT_EQ(y, 1.0f);
}
