/*
 * Pins the colour helpers by tables of inputs and results: the named constants, conversion from
 * hue, saturation and value, the search for the nearest palette entry, and the two text parsers.
 * Many rows sit at or beyond the edge of the normal range, to fix what happens there.
 */
#include "Utilities/Color.h"

#include <gtest/gtest.h>

using namespace Torvane;

TEST(ColorTest, NamedConstants)
{
    EXPECT_EQ(Color(155, 0, 255, 255), Color::Purple);
    EXPECT_EQ(Color(128, 128, 128, 255), Color::Grey);
    EXPECT_EQ(Color(0, 0, 0, 255), Color::Black);
    EXPECT_EQ(4u, sizeof(Color));
}

TEST(ColorTest, FromHSV)
{
    struct Case {
        float h, s, v;
        Color expected;
    };
    // Fractions are cut off, not rounded: half of 255 is 127.5 and gives 127. The hue is not
    // wrapped, so 360 gives the same colour as 300 and not that of 0. With saturation 0 the hue
    // has no effect, as 217 shows, and a value of 2 or -1 ends at 255 or 0.
    const Case cases[] = {
        {0, 1, 1, Color(255, 0, 0, 255)},
        {120, 1, 1, Color(0, 255, 0, 255)},
        {240, 1, 1, Color(0, 0, 255, 255)},
        {60, 1, 1, Color(255, 255, 0, 255)},
        {30, 1, 1, Color(255, 127, 0, 255)},
        {300, 1, 1, Color(255, 0, 255, 255)},
        {0, 0, 0.5f, Color(127, 127, 127, 255)},
        {217, 0, 0.5f, Color(127, 127, 127, 255)},
        {360, 1, 1, Color(255, 0, 255, 255)},
        {-30, 1, 1, Color(255, 0, 127, 255)},
        {0, 1, 2, Color(255, 0, 0, 255)},
        {0, 0, -1, Color(0, 0, 0, 255)},
    };
    for (const Case& c : cases) {
        const Color got = Color::fromHSV(c.h, c.s, c.v);
        // The casts make the byte-sized components print as numbers instead of characters.
        EXPECT_EQ(c.expected, got) << "hsv " << c.h << " " << c.s << " " << c.v << " gave " << int(got.r) << " "
                                   << int(got.g) << " " << int(got.b) << " " << int(got.a);
    }
}

TEST(ColorTest, GetClosestColor)
{
    // The alphas number the entries, so a result shows which one was returned. They do not count
    // towards the distance: for a query with alpha 99, the last entry would otherwise be nearer
    // than the third.
    const Color palette[] = {Color(10, 0, 0, 1), Color(0, 10, 0, 2), Color(100, 100, 100, 3),
                             Color(100, 100, 100, 4)};
    int index = -1;

    // (5, 5, 0) is equally far from the first two: the earlier one wins.
    EXPECT_EQ(palette[0], Color::getClosestColor(Color(5, 5, 0), index, palette, 4));
    EXPECT_EQ(0, index);

    EXPECT_EQ(palette[1], Color::getClosestColor(Color(0, 9, 0), index, palette, 4));
    EXPECT_EQ(1, index);

    // Exact match ends the search: the later exact entry is never chosen.
    EXPECT_EQ(palette[2], Color::getClosestColor(Color(100, 100, 100, 99), index, palette, 4));
    EXPECT_EQ(2, index);

    // The farthest possible entry is still found, alpha included.
    const Color far[] = {Color(0, 0, 0, 7)};
    EXPECT_EQ(Color(0, 0, 0, 7), Color::getClosestColor(Color(255, 255, 255), index, far, 1));
    EXPECT_EQ(0, index);

    // An empty palette gives opaque black and leaves the index as the caller set it.
    index = 8;
    EXPECT_EQ(Color(0, 0, 0, 255), Color::getClosestColor(Color::Red, index, palette, 0));
    EXPECT_EQ(8, index);
}

TEST(ColorTest, ParsersLimitComponents)
{
    struct Case {
        const char* text;
        Color rgb;
        Color rgba;
    };
    // Numbers are limited to 0 to 255, so 300 becomes 255 and -5 becomes 0, and components missing
    // from the text become 255. The RGB parser ignores a fourth number and stays opaque.
    const Case cases[] = {
        {"1 2 3 4", Color(1, 2, 3, 255), Color(1, 2, 3, 4)},
        {"300 -5 128", Color(255, 0, 128, 255), Color(255, 0, 128, 255)},
        {"  7\t8\n9 -1", Color(7, 8, 9, 255), Color(7, 8, 9, 0)},
        {"12", Color(12, 255, 255, 255), Color(12, 255, 255, 255)},
        {"", Color(255, 255, 255, 255), Color(255, 255, 255, 255)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.rgb, Color::parseColorFromString(c.text)) << '"' << c.text << '"';
        EXPECT_EQ(c.rgba, Color::parseColorFromStringRGBA(c.text)) << '"' << c.text << '"';
    }
}
