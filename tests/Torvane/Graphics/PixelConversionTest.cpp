/*
 * Checks the pixel arithmetic that runs before a texture upload, on small images with hand-worked
 * results and without GL. The single steps come first: size rounding, greyscale, premultiplying
 * and packing to 16 bits. The later tests run them together through prepareForUpload, where their
 * order and the padding matter, and compare that with conversion in place. Several steps write
 * into the buffer they are given, so the tables are copied before use.
 */
#include "Graphics/Textures/PixelConversion.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using Torvane::PixelConversion;
using Torvane::TextureSettings;
using Pixel = std::array<uint8_t, 4>;

// A power of two maps to itself and anything between two powers goes up: 64 stays 64, 65 becomes
// 128.
TEST(PixelConversionTest, NextPowerOfTwo)
{
    const struct {
        uint32_t in, out;
    } cases[] = {{1, 1}, {2, 2}, {3, 4}, {60, 64}, {64, 64}, {65, 128}, {100, 128}, {8192, 8192}, {8193, 16384}};
    for (const auto& c : cases)
        EXPECT_EQ(PixelConversion::nextPowerOfTwo(c.in), c.out) << c.in;
}

TEST(PixelConversionTest, Greyscale)
{
    // Pure red, green and blue give 76, 150 and 28, which add up to 254, yet white gives 255: the
    // grey of a mixed pixel is not the sum of three finished bytes. The alpha bytes stay as they
    // were.
    std::vector<uint8_t> px = {255, 0, 0, 10, 0, 255, 0, 20, 0, 0, 255, 30, 255, 255, 255, 255};
    PixelConversion::greyscale(px.data(), 4);
    const std::vector<uint8_t> expected = {76, 76, 76, 10, 150, 150, 150, 20, 28, 28, 28, 30, 255, 255, 255, 255};
    EXPECT_EQ(px, expected);
}

TEST(PixelConversionTest, WeightedGreyscaleClampsToByteRange)
{
    // With weights of one the grey is the channel sum times the scale: 10 + 20 + 30 = 60, and at
    // 0.5 it is 30. Alpha, 99 throughout, must come through unchanged.
    const float weights[3] = {1.0f, 1.0f, 1.0f};
    struct Case {
        Pixel in;
        float scale;
        uint8_t grey;
    };
    const Case cases[] = {
        {{10, 20, 30, 99}, 1.0f, 60},
        {{200, 200, 200, 99}, 1.0f, 255}, // 600 clamps
        {{10, 20, 30, 99}, -2.0f, 0},     // negative clamps
        {{10, 20, 30, 99}, 0.5f, 30},
    };
    for (const Case& c : cases) {
        Pixel p = c.in;
        PixelConversion::weightedGreyscale(p.data(), 1, weights, c.scale);
        EXPECT_EQ(p, (Pixel{c.grey, c.grey, c.grey, 99})) << "scale " << c.scale;
    }
}

TEST(PixelConversionTest, Premultiply)
{
    struct Case {
        Pixel in;
        Torvane::TextureInMemoryColorspace space;
        float alphaScale;
        Pixel out;
    };
    // The scale is applied to alpha first and the colours are then multiplied by the new alpha,
    // dropping fractions. Alpha 128 at 0.5 becomes 64, and 200 * 64 / 255 = 50.2 gives 50. With
    // 4-bit alpha the factor is 0x70 = 112, so 250 * 112 / 255 = 109.8 gives 109, while the alpha
    // byte itself stays 0x7F.
    const Case cases[] = {
        // alpha 254 and 255 are never scaled
        {{200, 100, 50, 255}, Torvane::TIMC_R8G8B8A8, 0.5f, {200, 100, 50, 255}},
        {{200, 100, 50, 128}, Torvane::TIMC_R8G8B8A8, 0.5f, {50, 25, 12, 64}},
        // a scale of 1 or more has no effect
        {{200, 100, 50, 128}, Torvane::TIMC_R8G8B8A8, 2.0f, {100, 50, 25, 128}},
        {{255, 255, 255, 0}, Torvane::TIMC_R8G8B8A8, 1.0f, {0, 0, 0, 0}},
        // 4-bit alpha: 0x7F premultiplies with 0x70 / 255
        {{250, 200, 100, 0x7F}, Torvane::TIMC_R4G4B4A4, 1.0f, {109, 87, 43, 0x7F}},
        // a hostile negative scale must not wrap
        {{200, 100, 50, 128}, Torvane::TIMC_R8G8B8A8, -1.0f, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Pixel p = c.in;
        PixelConversion::premultiply(p.data(), c.space, c.alphaScale);
        EXPECT_EQ(p, c.out) << int(c.in[3]) << " scale " << c.alphaScale;
    }
}

TEST(PixelConversionTest, Pack16)
{
    struct Case {
        Pixel in;
        Torvane::TextureInMemoryColorspace space;
        uint16_t word;
    };
    // Red takes the highest bits and the low bits of each channel are dropped: 0x12, 0x34, 0x56,
    // 0x78 keep their upper digits and become 0x1357. R5G6B5 ignores alpha, as the blue row with
    // alpha 0 shows.
    const Case cases[] = {
        {{255, 0, 0, 255}, Torvane::TIMC_R5G6B5, 0xF800},
        {{0, 255, 0, 255}, Torvane::TIMC_R5G6B5, 0x07E0},
        {{0, 0, 255, 0}, Torvane::TIMC_R5G6B5, 0x001F},
        {{255, 255, 255, 128}, Torvane::TIMC_R5G5B5A1, 0xFFFE}, // 128 is not above 128
        {{255, 255, 255, 129}, Torvane::TIMC_R5G5B5A1, 0xFFFF},
        {{0x12, 0x34, 0x56, 0x78}, Torvane::TIMC_R4G4B4A4, 0x1357},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PixelConversion::pack16(c.in.data(), c.space), c.word) << std::hex << c.word;
}

TEST(PixelConversionTest, PadsToPowerOfTwoWithTransparentBlack)
{
    const uint32_t w = 100, h = 60;
    std::vector<uint8_t> image(w * h * 4, 0xAB);
    TextureSettings settings;
    const std::vector<uint8_t> out = PixelConversion::prepareForUpload(image.data(), w, h, 128, 64, settings);
    ASSERT_EQ(out.size(), 128u * 64u * 4u);
    // Reads the alpha byte, using the padded row length of 128 and not the image's 100. Rows
    // copied with the wrong stride would put 0xAB into the padding or zeros into the image.
    auto at = [&](uint32_t x, uint32_t y) { return out[(y * 128 + x) * 4 + 3]; };
    EXPECT_EQ(at(0, 0), 0xAB);
    EXPECT_EQ(at(99, 59), 0xAB);
    EXPECT_EQ(at(100, 0), 0);  // right of every row
    EXPECT_EQ(at(127, 30), 0);
    EXPECT_EQ(at(0, 60), 0);   // rows below the image
    EXPECT_EQ(at(99, 63), 0);
}

TEST(PixelConversionTest, SixteenBitUploadIsPaddedLittleEndianAfterPremultiply)
{
    std::vector<uint8_t> image = {200, 100, 50, 128, 255, 0, 0, 255, 0, 255, 0, 255};
    TextureSettings settings;
    settings.colorspace = Torvane::TIMC_R5G5B5A1;
    settings.premultiplyAlpha = true;
    const std::vector<uint8_t> out = PixelConversion::prepareForUpload(image.data(), 3, 1, 4, 2, settings);
    // Four by two pixels at two bytes each, 16 bytes.
    ASSERT_EQ(out.size(), 4u * 2u * 2u);
    // (200,100,50,128) premultiplies to (100,50,25,128): 12 6 3, alpha bit 0.
    const uint16_t first = static_cast<uint16_t>(12 << 11 | 6 << 6 | 3 << 1);
    // The word is 0x6186, so the low byte 0x86 comes first and 0x61 second. The channels are 100
    // >> 3 = 12, 50 >> 3 = 6 and 25 >> 3 = 3. Packing before premultiplying would give 200 >> 3 =
    // 25 for red.
    EXPECT_EQ(out[0], first & 0xFF);
    EXPECT_EQ(out[1], first >> 8);
    EXPECT_EQ(out[2], 0x01); // red, alpha bit 1: 0xF801
    EXPECT_EQ(out[3], 0xF8);
    // Bytes 4 and 5 hold the green pixel, which is not checked here. Byte 6 starts the padding:
    // the fourth column, then the whole second row.
    for (size_t i = 6; i < out.size(); ++i)
        EXPECT_EQ(out[i], 0) << i;
}

TEST(PixelConversionTest, GreyscaleRunsBeforeUploadConversion)
{
    std::vector<uint8_t> image = {255, 0, 0, 10};
    TextureSettings settings;
    settings.greyscale = true;
    // Size and format need no change here, so greyscale is the one step that shows. Alpha 10 does
    // not darken the grey, since premultiplying was not asked for.
    const std::vector<uint8_t> out = PixelConversion::prepareForUpload(image.data(), 1, 1, 1, 1, settings);
    EXPECT_EQ(out, (std::vector<uint8_t>{76, 76, 76, 10}));
}

TEST(PixelConversionTest, GreyImagesPackToLuminanceAlphaPairsInPlace)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
        bool grey;
    };
    // Alpha plays no part in being grey. The differing pixels sit at both ends of the image, to
    // catch a loop that skips the first or the last one. An empty image counts as grey.
    const Case cases[] = {
        {"grey, every alpha", {10, 10, 10, 1, 20, 20, 20, 2, 30, 30, 30, 255}, true},
        {"last pixel's blue differs", {10, 10, 10, 1, 20, 20, 20, 2, 30, 30, 31, 255}, false},
        {"first pixel's green differs", {10, 11, 10, 1, 20, 20, 20, 2, 30, 30, 30, 255}, false},
        {"no pixels", {}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PixelConversion::isGrey(c.image.data(), c.image.size() / 4), c.grey) << c.what;

    std::vector<uint8_t> image = cases[0].image;
    // Three pixels shrink from twelve bytes to six. The vector keeps its size, so only the first
    // six are compared.
    PixelConversion::packLuminanceAlpha(image.data(), 3);
    EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + 6), (std::vector<uint8_t>{10, 1, 20, 2, 30, 255}));
}

TEST(PixelConversionTest, InPlaceConversionMatchesThePaddedCopy)
{
    TextureSettings settings;
    settings.premultiplyAlpha = true;
    settings.greyscale = true;
    // In-place conversion requires that the size stays the same and that pixels keep four bytes;
    // the two cases after this one break one condition each.
    EXPECT_TRUE(PixelConversion::uploadsInPlace(4, 2, 4, 2, settings));
    EXPECT_FALSE(PixelConversion::uploadsInPlace(3, 2, 4, 2, settings)) << "needs padding";
    TextureSettings packed = settings;
    packed.colorspace = Torvane::TIMC_R4G4B4A4;
    EXPECT_FALSE(PixelConversion::uploadsInPlace(4, 2, 4, 2, packed)) << "needs 16-bit packing";

    std::vector<uint8_t> image;
    // Eight different pixels whose alpha falls from 255 to 38, so opaque and partly transparent
    // ones both occur. None of the expressions leaves the byte range for i up to 7.
    for (uint8_t i = 0; i < 8; ++i)
        image.insert(image.end(), {static_cast<uint8_t>(30 * i), static_cast<uint8_t>(200 - 20 * i),
                                   static_cast<uint8_t>(7 * i), static_cast<uint8_t>(255 - 31 * i)});
    std::vector<uint8_t> inPlace = image;
    PixelConversion::convert(inPlace.data(), 8, settings);
    // Both routes must give identical bytes, greyscale and premultiplying included, or a texture's
    // look would depend on whether its size needed padding.
    EXPECT_EQ(inPlace, PixelConversion::prepareForUpload(image.data(), 4, 2, 4, 2, settings));
}

} // namespace
