/*
 * Table-driven checks of two string functions that undo each other for .png images: one puts "__m"
 * in front of the extension, the other takes mark and extension off again and answers an empty
 * string for a path it does not accept as marked.
 */
#include "Game/MysterySide.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Rururuvo;

TEST(MysterySideTest, SideImageMarksTheNameBeforeTheExtension)
{
    struct Case {
        const char* image;
        const char* side;
    };
    for (const Case& c : {Case{"/Levels/downhill.png", "/Levels/downhill__m.png"}, Case{"x.png", "x__m.png"},
                          Case{"a.pn", "a.pn"}, Case{"", ""}}) {
        EXPECT_EQ(MysterySide::sideImage(c.image), c.side) << c.image;
    }
}

TEST(MysterySideTest, BaseLevelUndoesTheMarkAndRefusesOtherFiles)
{
    struct Case {
        const char* file;
        const char* base;
    };
    for (const Case& c : {Case{"/Levels/downhill__m.png", "/Levels/downhill"}, Case{"/Levels/downhill__m", "/Levels/downhill"},
                          Case{"hidden_cave__m", "hidden_cave"}, Case{"/Levels/downhill.png", ""},
                          Case{"/Levels/__m.png", ""}, Case{"__m", ""}, Case{"/Le.vels/x__m", "/Le.vels/x"},
                          Case{"/Levels/x__m.png.bak", ""}}) {
        EXPECT_EQ(MysterySide::baseLevel(c.file), c.base) << c.file;
        // isSide() has to agree with baseLevel(): a file is a side exactly when a base comes back,
        // so "/Levels/__m.png", with no name before the mark, is none.
        EXPECT_EQ(MysterySide::isSide(c.file), std::string(c.base) != "") << c.file;
    }
    // A side's image leads back to the level it was made from.
    EXPECT_EQ(MysterySide::baseLevel(MysterySide::sideImage("/Levels/long_way.png")), "/Levels/long_way");
}

} // namespace
