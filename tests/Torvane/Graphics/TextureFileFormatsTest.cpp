/*
 * Tests the parsers for raw and PVR texture files and the PNG and JPEG decoder on byte arrays
 * built in memory, without a GL context. Small builders write headers field by field, so a case
 * can break one rule and keep the rest valid. Tables of cases then run through one loop that
 * checks the result of an accepted file, or that the outputs stay untouched after a refusal. The
 * two parsers return a pointer into the caller's buffer, while the decoder returns memory that
 * must go back through freeImageData.
 */
#include "Graphics/GLHeaders.h"
#include "Graphics/Textures/ImageDecoder.h"
#include "Graphics/Textures/TextureFileFormats.h"
#include "TextureTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Torvane::TextureInMemoryColorspace;

// Writes the low 16 bits, low byte first; higher bits are dropped, so 65536 would be stored as 0.
// The vector must already reach past at + 1.
void putU16(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void putU32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    // The low half goes first, so 0x12345678 is stored as 78 56 34 12.
    putU16(out, at, v & 0xFFFF);
    putU16(out, at + 2, v >> 16);
}

// Builds a raw texture file with a chosen header and pixel area. The size is given apart from the
// width and height, so a file can be too short or too long for what it claims.
std::vector<uint8_t> trvt(const char* magic, uint8_t version, uint8_t colorspace, uint32_t w, uint32_t h,
                          size_t pixelBytes)
{
    // The filler is not zero, and header bytes 10 to 15 keep it. The accepted cases thus show that
    // the parser does not insist on zeros there.
    std::vector<uint8_t> file(16 + pixelBytes, 0x5A);
    for (int i = 0; i < 4; ++i)
        file[i] = static_cast<uint8_t>(magic[i]);
    file[4] = version;
    file[5] = colorspace;
    putU16(file, 6, w);
    putU16(file, 8, h);
    return file;
}

TEST(TextureFileFormatsTest, RawTextureFiles)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        bool accepted;
        int width, height;
        TextureInMemoryColorspace colorspace;
    };
    // The refused cases have enough data unless length is the point, so the named rule has to
    // catch them: 3 x 2 RGBA gets its full 24 bytes, and 16384 x 1 in 5-6-5 its 32768. An unknown
    // colourspace counts as 4 bytes a texel, so 2 x 2 needs 16 bytes and 8 are refused; the number
    // itself is passed on unchanged.
    const Case cases[] = {
        {"2x2 RGBA", trvt("TRVT", 1, 0, 2, 2, 16), true, 2, 2, Torvane::TIMC_R8G8B8A8},
        {"4x2 565", trvt("TRVT", 1, 1, 4, 2, 16), true, 4, 2, Torvane::TIMC_R5G6B5},
        {"4x4 4444 with trailing bytes", trvt("TRVT", 1, 3, 4, 4, 40), true, 4, 4, Torvane::TIMC_R4G4B4A4},
        {"unknown colourspace reads as 4 bytes", trvt("TRVT", 1, 7, 2, 2, 16), true, 2, 2,
         static_cast<TextureInMemoryColorspace>(7)},
        {"unknown colourspace, 2-byte-sized data", trvt("TRVT", 1, 7, 2, 2, 8), false, 0, 0, {}},
        {"version 2", trvt("TRVT", 2, 0, 2, 2, 16), false, 0, 0, {}},
        {"wrong magic", trvt("TRVX", 1, 0, 2, 2, 16), false, 0, 0, {}},
        {"pixels one byte short", trvt("TRVT", 1, 0, 2, 2, 15), false, 0, 0, {}},
        {"565 pixels one byte short", trvt("TRVT", 1, 1, 4, 2, 15), false, 0, 0, {}},
        {"not a power of two", trvt("TRVT", 1, 0, 3, 2, 24), false, 0, 0, {}},
        {"zero width", trvt("TRVT", 1, 0, 0, 2, 16), false, 0, 0, {}},
        {"over the size cap", trvt("TRVT", 1, 1, 16384, 1, 32768), false, 0, 0, {}},
    };
    for (const Case& c : cases) {
        // The parser takes a mutable buffer and the case is const, hence the copy.
        std::vector<uint8_t> file = c.file;
        // Starting values that no case expects, so that a refused file can be seen to have left
        // them alone.
        int w = -1, h = -1;
        TextureInMemoryColorspace space = static_cast<TextureInMemoryColorspace>(99);
        unsigned char* pixels = Torvane::loadTRVT(file.data(), static_cast<unsigned int>(file.size()), w, h, space);
        if (c.accepted) {
            // The result points just past the 16-byte header inside the caller's buffer. It must
            // not be freed and lasts as long as that buffer.
            EXPECT_EQ(pixels, file.data() + 16) << c.what;
            EXPECT_EQ(w, c.width) << c.what;
            EXPECT_EQ(h, c.height) << c.what;
            EXPECT_EQ(space, c.colorspace) << c.what;
        } else {
            EXPECT_EQ(pixels, nullptr) << c.what;
            EXPECT_EQ(w, -1) << c.what << ": nothing is set on failure";
            EXPECT_EQ(space, static_cast<TextureInMemoryColorspace>(99)) << c.what;
        }
    }
}

TEST(TextureFileFormatsTest, TruncatedRawHeadersAreRefused)
{
    const std::vector<uint8_t> good = trvt("TRVT", 1, 0, 2, 2, 16);
    for (size_t length = 0; length < good.size(); ++length) {
        // Each prefix gets a vector of its own length, so a read past the end leaves the vector
        // instead of finding valid bytes. Lengths 0 to 15 cut the header and 16 to 31 the pixels.
        std::vector<uint8_t> file(good.begin(), good.begin() + static_cast<long>(length));
        int w = 0, h = 0;
        TextureInMemoryColorspace space = Torvane::TIMC_R8G8B8A8;
        EXPECT_EQ(Torvane::loadTRVT(file.data(), static_cast<unsigned int>(length), w, h, space), nullptr)
            << length;
    }
}

// Builds a PVR file with a 52-byte header, in which the height comes before the width. The length
// field and the real number of data bytes are separate arguments, so that they can disagree.
std::vector<uint8_t> pvr(uint32_t w, uint32_t h, uint8_t format, uint32_t dataLength, uint32_t alphaMask,
                         size_t dataBytes, const char* tag = "PVR!")
{
    std::vector<uint8_t> file(52 + dataBytes, 0);
    putU32(file, 0, 52);
    putU32(file, 4, h);
    putU32(file, 8, w);
    // The extra bit lies above the format byte, so the parser has to pick the format out of the
    // flags rather than compare the whole field.
    putU32(file, 16, 0x8000u | format);
    putU32(file, 20, dataLength);
    putU32(file, 40, alphaMask);
    for (int i = 0; i < 4; ++i)
        file[44 + i] = static_cast<uint8_t>(tag[i]);
    return file;
}

TEST(TextureFileFormatsTest, PVRFiles)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        bool accepted;
        unsigned int glFormat;
        unsigned int size;
    };
    // Level 0 of 256 x 256 takes 32768 bytes at 4 bits and 16384 at 2 bits. 8 x 8 at 2 bits would
    // be 16, but 2 x 2 blocks of 8 bytes make 32. Any nonzero alpha mask, 1 as well as 0xFF, picks
    // the RGBA format. With both sides 0xFFFFFFFF a 32-bit product wraps to 1, which would seem to
    // fit into 64 bytes.
    const Case cases[] = {
        {"256 4bpp with alpha", pvr(256, 256, 25, 32768, 0xFF, 32768), true, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG,
         32768},
        {"256 2bpp without alpha", pvr(256, 256, 24, 16384, 0, 16384), true, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG,
         16384},
        {"8x8 2bpp: at least 2x2 blocks", pvr(8, 8, 24, 32, 1, 32), true, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 32},
        {"mipmaps after level 0 are ignored", pvr(256, 256, 25, 43704, 0, 43704), true,
         GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 32768},
        {"zero data length stays zero", pvr(256, 256, 25, 0, 0, 0), true, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 0},
        {"pixel format 26", pvr(256, 256, 26, 32768, 0, 32768), false, 0, 0},
        {"wrong tag", pvr(256, 256, 25, 32768, 0, 32768, "PVR?"), false, 0, 0},
        {"level 0 one byte short", pvr(256, 256, 25, 32768, 0, 32767), false, 0, 0},
        {"length field below level 0", pvr(256, 256, 25, 100, 0, 32768), false, 0, 0},
        {"zero width", pvr(0, 256, 25, 32768, 0, 32768), false, 0, 0},
        {"over the size cap", pvr(16384, 4, 25, 32768, 0, 32768), false, 0, 0},
        {"huge sizes must not overflow", pvr(0xFFFFFFFF, 0xFFFFFFFF, 25, 64, 0, 64), false, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = c.file;
        int w = -1, h = -1;
        unsigned int glFormat = 0, size = 12345;
        unsigned char* data =
            Torvane::loadPVR(file.data(), static_cast<unsigned int>(file.size()), w, h, glFormat, size);
        if (c.accepted) {
            EXPECT_EQ(data, file.data() + 52) << c.what;
            EXPECT_EQ(glFormat, c.glFormat) << c.what;
            EXPECT_EQ(size, c.size) << c.what;
        } else {
            EXPECT_EQ(data, nullptr) << c.what;
            EXPECT_EQ(size, 12345u) << c.what << ": nothing is set on failure";
        }
    }
    // In full this header is accepted, as a zero data length asks for no data. Each shorter length
    // is therefore refused for the header alone.
    std::vector<uint8_t> header = pvr(256, 256, 25, 0, 0, 0);
    for (size_t length = 0; length < header.size(); ++length) {
        int w = 0, h = 0;
        unsigned int glFormat = 0, size = 0;
        EXPECT_EQ(Torvane::loadPVR(header.data(), static_cast<unsigned int>(length), w, h, glFormat, size), nullptr)
            << length;
    }
}

TEST(ImageDecoderTest, DecodesPNGToRGBARowsFromTheTop)
{
    // The third texel has colour under zero alpha, and the second row differs in every byte. A
    // decoder that multiplied by alpha, swapped channels or turned the rows over would fail the
    // comparison.
    const std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0,
                                       1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const std::vector<uint8_t> png = TestSupport::encodePNG(3, 2, rgba);
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = Torvane::ImageDecoder::loadImageFromMemory(png.data(), png.size(), w, h, channels);
    ASSERT_NE(pixels, nullptr) << Torvane::ImageDecoder::lastResult();
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(channels, 4);
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + rgba.size()), rgba);
    Torvane::ImageDecoder::freeImageData(pixels);
}

TEST(ImageDecoderTest, DecodesJPEGWithOpaqueAlpha)
{
    // One flat colour, because JPEG is lossy: without edges the values stay close enough for a
    // tolerance of 4.
    std::vector<uint8_t> rgb(16 * 16 * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = 200;
        rgb[i + 1] = 40;
        rgb[i + 2] = 90;
    }
    std::vector<uint8_t> jpeg;
    // The writer may hand over the stream in several pieces, so the callback appends each to the
    // vector passed as context.
    stbi_write_jpg_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<uint8_t>*>(context);
            out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &jpeg, 16, 16, 3, rgb.data(), 95);
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = Torvane::ImageDecoder::loadImageFromMemory(jpeg.data(), jpeg.size(), w, h, channels);
    ASSERT_NE(pixels, nullptr) << Torvane::ImageDecoder::lastResult();
    EXPECT_EQ(w, 16);
    EXPECT_NEAR(pixels[0], 200, 4);
    EXPECT_NEAR(pixels[1], 40, 4);
    EXPECT_NEAR(pixels[2], 90, 4);
    // The source has three channels; the decoder adds the fourth as fully opaque.
    EXPECT_EQ(pixels[3], 255);
    Torvane::ImageDecoder::freeImageData(pixels);
}

// The stream with every Huffman table segment (marker FF C4) taken out: the
// scan then names tables the file never defined.
std::vector<uint8_t> withoutHuffmanTables(const std::vector<uint8_t>& jpeg)
{
    // Copies the two-byte start marker, which has no length, so the input must hold at least those
    // two bytes. The walk begins at the first segment after it.
    std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
    size_t at = 2;
    // A segment's marker and length take four bytes, so all four must be there before they are
    // read.
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        const uint8_t marker = jpeg[at + 1];
        // After the start of scan come coded data rather than segments with lengths, so the rest
        // is copied as it stands.
        if (marker == 0xDA) {
            out.insert(out.end(), jpeg.begin() + static_cast<long>(at), jpeg.end());
            break;
        }
        // The length is big-endian and counts its own two bytes but not the marker, hence the
        // extra 2: 00 1F is 31, and the step is 33. The copy below is clamped in case a length
        // runs past the end.
        const size_t segment = 2 + ((static_cast<size_t>(jpeg[at + 2]) << 8) | jpeg[at + 3]);
        if (marker != 0xC4)
            out.insert(out.end(), jpeg.begin() + static_cast<long>(at),
                       jpeg.begin() + static_cast<long>(std::min(at + segment, jpeg.size())));
        at += segment;
    }
    return out;
}

TEST(ImageDecoderTest, AJPEGWithUndefinedHuffmanTablesNeverDecodesFromUnsetMemory)
{
    std::vector<uint8_t> rgb(16 * 16 * 3);
    // Varied values, wrapping at 256, give the scan many different codes to look up, which a flat
    // colour would not.
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> jpeg;
    stbi_write_jpg_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<uint8_t>*>(context);
            out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &jpeg, 16, 16, 3, rgb.data(), 90);
    const std::vector<uint8_t> stripped = withoutHuffmanTables(jpeg);
    // Makes sure that something was removed; otherwise the comparison below would match a stream
    // with itself.
    ASSERT_LT(stripped.size(), jpeg.size());

    int w = 0, h = 0, channels = 0;
    unsigned char* whole = Torvane::ImageDecoder::loadImageFromMemory(jpeg.data(), jpeg.size(), w, h, channels);
    ASSERT_NE(whole, nullptr) << Torvane::ImageDecoder::lastResult();
    // Missing tables are the standard ones (as motion JPEG frames leave them
    // out), which the encoder used: the same pixels, every run.
    unsigned char* again =
        Torvane::ImageDecoder::loadImageFromMemory(stripped.data(), stripped.size(), w, h, channels);
    ASSERT_NE(again, nullptr) << Torvane::ImageDecoder::lastResult();
    EXPECT_EQ(std::vector<uint8_t>(again, again + 16 * 16 * 4), std::vector<uint8_t>(whole, whole + 16 * 16 * 4));
    Torvane::ImageDecoder::freeImageData(whole);
    Torvane::ImageDecoder::freeImageData(again);

    // Cut anywhere, the stream is refused or decodes; it never crashes.
    for (size_t length = 3; length < stripped.size(); length += 17) {
        unsigned char* cut = Torvane::ImageDecoder::loadImageFromMemory(stripped.data(), length, w, h, channels);
        Torvane::ImageDecoder::freeImageData(cut);
    }
}

// A PNG signature and header claiming the given size, and no pixel data.
std::vector<uint8_t> pngHeader(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // PNG stores its numbers with the high byte first, hence the shifts from 24 down to 0.
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            png.push_back(static_cast<uint8_t>(v >> shift));
    // Eight bits a channel, colour type 6 for RGBA, three zero method bytes, then four zeros in
    // place of the checksum. The size cases expect the limit as the reason, so the size has to be
    // judged without a matching checksum.
    for (uint8_t b : {8, 6, 0, 0, 0, 0, 0, 0, 0})
        png.push_back(b);
    return png;
}

TEST(ImageDecoderTest, RefusesWhatIsNotASmallEnoughPNGOrJPEG)
{
    const std::vector<uint8_t> good = TestSupport::encodePNG(8, 8, TestSupport::solidRGBA(8, 8, 1, 2, 3, 4));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason; // part of lastResult(), or null for any
    };
    // 8193 is one past the limit, with a small other side, so the single side decides and not the
    // area. A null reason is used where refusal matters but not its wording.
    const Case cases[] = {
        {"empty", {}, nullptr},
        {"BMP", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "not a PNG or JPEG"},
        {"GIF", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}, "not a PNG or JPEG"},
        {"wider than 8192", pngHeader(8193, 16), "8192"},
        {"taller than 8192", pngHeader(16, 100000), "8192"},
        {"truncated PNG", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2)),
         nullptr},
        {"PNG header only", pngHeader(16, 16), nullptr},
    };
    for (const Case& c : cases) {
        int w = -1, h = -1, channels = -1;
        unsigned char* pixels =
            Torvane::ImageDecoder::loadImageFromMemory(c.bytes.data(), c.bytes.size(), w, h, channels);
        EXPECT_EQ(pixels, nullptr) << c.what;
        // A refused picture must leave the caller's width as it was, even where the header had
        // already given one.
        EXPECT_EQ(w, -1) << c.what;
        if (c.reason) {
            EXPECT_NE(std::string(Torvane::ImageDecoder::lastResult()).find(c.reason), std::string::npos)
                << c.what << ": " << Torvane::ImageDecoder::lastResult();
        }
        Torvane::ImageDecoder::freeImageData(pixels);
    }
}

} // namespace
