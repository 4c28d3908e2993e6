#pragma once

#include "Graphics/BitmapFont.h"
#include "Graphics/Textures/Texture.h"
#include "IO/FileManager.h"
#include "support/MemoryFiles.h"
#include "support/QuietLogger.h"

#include <fstream>
#include <sstream>
#include <string>

namespace TestSupport {

inline std::string readFixture(const std::string& relativePath)
{
    std::ifstream in(std::string(TEST_FIXTURES_DIR) + "/" + relativePath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The hand-made font of tests/fixtures/fonts: line height 10, base 8, letters
// a-z 4 x 6 with advance 5, "A" advance 7, "V" advance 6, kerning A-V -2,
// space advance 3, "-" advance 4, "?" advance 5, e-acute advance 5, and the
// euro sign (advance 8) on a second page.
inline std::string fixtureFontText()
{
    return readFixture("fonts/fixture.fnt");
}

// Loads a description served from memory; returns whether the load callback ran.
inline bool loadFont(Torvane::BitmapFont& font, const std::string& description)
{
    MemoryFiles files(10);
    files.add("/Fonts/test.fnt", description);
    bool called = false;
    struct Flag : Torvane::Callback {
        explicit Flag(bool& flag) : mFlag(flag) {}
        void invoke(void*) override { mFlag = true; }
        bool& mFlag;
    };
    font.load("/Fonts/test.fnt", Torvane::SharedPtr<Torvane::Callback>(new Flag(called)));
    return called;
}

// A texture record with a GL name but no GL texture behind it, for tests that
// only look at the vertices the batch builds.
inline Torvane::SharedPtr<Torvane::Texture> fakeTexture(uint32_t name, uint32_t width = 64, uint32_t height = 64)
{
    Torvane::SharedPtr<Torvane::Texture> texture(new Torvane::Texture("fake", Torvane::TT_TEXTURE_2D));
    texture->name_ = name;
    texture->width_ = width;
    texture->height_ = height;
    texture->maxUV_ = Torvane::Vector2(1.0f, 1.0f);
    return texture;
}

} // namespace TestSupport
