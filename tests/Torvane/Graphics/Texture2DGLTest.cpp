/*
 * Follows 2D textures from a stored file to GL memory and back to pixels read from a drawn quad.
 * The usual path is to add a file to the fixture's store, register settings under its name, load
 * it through the manager, then check the texture's fields and what it draws. Settings are
 * registered before the load, because loading applies them. Recorders passed as callbacks count
 * answers and failures, so a refused request can be told from one that got no answer. Two tests
 * add base paths on disk as well, one for the content directory and one for a damaged download.
 */
#include "Graphics/Textures/Texture2D.h"
#include "TextureGLFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Torvane::Color;
using Torvane::Rect;
using Torvane::SharedPtr;
using Torvane::Texture;
using Torvane::TextureSettings;
using Torvane::Vector2;
using TestSupport::DataRecorder;
using TestSupport::LoadRecorder;
using TestSupport::Pixel;

// Adds builders for test files and a tolerant pixel comparison to the GL fixture, which supplies
// the file store, the manager and the drawing calls.
class Texture2DTest : public TestSupport::TextureGLTest {
protected:
    // Quadrants: red top-left, blue top-right, green bottom-left, white bottom-right.
    static std::vector<uint8_t> quadrants(int w, int h)
    {
        // Four bytes a texel, rows from the top, so texel (x, y) starts at (y * w + x) * 4. The
        // cast comes first so that the whole product is worked out in size_t.
        std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
                // Halves are rounded down: a width of 100 gives columns 0 to 49 to the left and 50
                // to 99 to the right.
                const bool right = x >= w / 2, bottom = y >= h / 2;
                // Red is set in the red and white quadrants, green in the whole bottom half and
                // blue in the whole right half, so all three meet at the bottom right as white.
                p[0] = (!right && !bottom) || (right && bottom) ? 255 : 0;
                p[1] = bottom ? 255 : 0;
                p[2] = right ? 255 : 0;
                p[3] = 255;
            }
        }
        return rgba;
    }

    void addPNG(const std::string& name, int w, int h, const std::vector<uint8_t>& rgba)
    {
        files->add(name, TestSupport::encodePNG(w, h, rgba));
    }

    // Builds a raw texture file: tag, version 1, colourspace, width and height, then six filler
    // bytes, which makes a header of 16 bytes before the pixels. Nothing compares the size with
    // the pixel count, so the caller must pass data that fits the format it names.
    static std::string raw(uint8_t colorspace, uint16_t w, uint16_t h, const std::vector<uint8_t>& pixels)
    {
        std::string file = "TRVT";
        file += static_cast<char>(1);
        file += static_cast<char>(colorspace);
        // Sizes are stored low byte first, so 2 becomes 02 00.
        file += static_cast<char>(w & 0xFF);
        file += static_cast<char>(w >> 8);
        file += static_cast<char>(h & 0xFF);
        file += static_cast<char>(h >> 8);
        file += std::string(6, '\0');
        return file + std::string(pixels.begin(), pixels.end());
    }

    // Compares channel by channel, so that a failure shows which one is off. A tolerance of 0 asks
    // for an exact match.
    static void expectNear(Pixel actual, Pixel expected, int tolerance, const std::string& what)
    {
        EXPECT_LE(std::abs(actual.r - expected.r), tolerance) << what << ": " << actual << " vs " << expected;
        EXPECT_LE(std::abs(actual.g - expected.g), tolerance) << what << ": " << actual << " vs " << expected;
        EXPECT_LE(std::abs(actual.b - expected.b), tolerance) << what << ": " << actual << " vs " << expected;
        EXPECT_LE(std::abs(actual.a - expected.a), tolerance) << what << ": " << actual << " vs " << expected;
    }
};

const Pixel kRed = {255, 0, 0, 255}, kBlue = {0, 0, 255, 255}, kGreen = {0, 255, 0, 255},
            kWhite = {255, 255, 255, 255}, kNothing = {0, 0, 0, 0};

TEST_F(Texture2DTest, PNGIsPaddedToPowerOfTwoWithTransparentBlack)
{
    addPNG("/Textures/quad.png", 100, 60, quadrants(100, 60));
    // Nearest filtering keeps neighbouring colours from blending, which lets the samples below be
    // compared exactly.
    manager().setTextureSettings("/Textures/quad.png", nearest());
    LoadRecorder recorder;
    SharedPtr<Texture> texture = load("/Textures/quad.png", recorder);

    EXPECT_EQ(recorder.names, std::vector<std::string>{"/Textures/quad.png"});
    ASSERT_NE(texture->name_, Torvane::NO_TEXTURE);
    // Each side grows to the next power of two, 100 to 128 and 60 to 64, while the content size
    // keeps the picture's own measure. The largest UV is the ratio of the two: 100 / 128 = 0.78125
    // and 60 / 64 = 0.9375.
    EXPECT_EQ(texture->width_, 128u);
    EXPECT_EQ(texture->height_, 64u);
    EXPECT_EQ(texture->contentSize_, Vector2(100, 60));
    EXPECT_EQ(texture->maxUV_, Vector2(0.78125f, 0.9375f));
    EXPECT_EQ(texture->minUV_, Vector2(0, 0));

    // Draws the picture without its padding, so the four samples fall in the middle of the four
    // quadrants.
    drawImage(*texture);
    EXPECT_EQ(at(16, 16), kRed);
    EXPECT_EQ(at(48, 16), kBlue);
    EXPECT_EQ(at(16, 48), kGreen);
    EXPECT_EQ(at(48, 48), kWhite);

    // Draws the full 0 to 1 range, padding included. The 64-pixel target then covers 128 columns,
    // two to a pixel: x = 40 lands near column 80, in the blue half, and x = 63 near column 126,
    // beyond the 100 picture columns. Rows map one to one, so y = 63 lies below the 60 picture
    // rows.
    draw(*texture, Rect(0, 0, 1, 1));
    EXPECT_EQ(at(40, 10), kBlue);
    EXPECT_EQ(at(63, 10), kNothing) << "columns right of the image";
    EXPECT_EQ(at(10, 63), kNothing) << "rows below the image";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Opaque means that a quad of the texture hides what is beneath: padding
// and a single translucent texel count as much as an alpha channel.
TEST_F(Texture2DTest, OnlyATextureWithFullAlphaInEveryTexelIsOpaque)
{
    std::vector<uint8_t> oneTranslucent = quadrants(64, 32);
    // The alpha byte of texel 100, which is row 1, column 36 of the 64-wide picture. One step
    // below 255 must be enough to lose opacity.
    oneTranslucent[4 * 100 + 3] = 254;
    const struct {
        const char* name;
        int w;
        int h;
        std::vector<uint8_t> rgba;
        bool opaque;
    } cases[] = {
        {"/Textures/whole.png", 64, 32, quadrants(64, 32), true},
        {"/Textures/translucent.png", 64, 32, oneTranslucent, false},
        {"/Textures/padded.png", 60, 32, quadrants(60, 32), false},
    };
    // The padded case has full alpha in its own 60 columns; the four transparent columns that
    // bring it to 64 are what make it not opaque.
    for (const auto& c : cases) {
        addPNG(c.name, c.w, c.h, c.rgba);
        LoadRecorder recorder;
        SharedPtr<Texture> texture = load(c.name, recorder);
        ASSERT_NE(texture->name_, Torvane::NO_TEXTURE) << c.name;
        EXPECT_EQ(texture->opaque_, c.opaque) << c.name;
    }
}

TEST_F(Texture2DTest, SettingsConvertPixelsBeforeUpload)
{
    // One pixel value, the settings to load it with, and what reading back the drawn texture must
    // give. The pixel fills the whole picture, so the centre sample stands for all of it.
    struct Case {
        const char* what;
        std::vector<uint8_t> pixel;
        void (*configure)(TextureSettings&);
        Pixel expected;
        int tolerance;
    };
    // Expected values follow the bits that remain. In 5-6-5, 200 keeps 25 of 31 and comes back as
    // 206, and 100 keeps 25 of 63 and comes back as 101; the format has no alpha, so it reads 255.
    // In 4-4-4-4, 200 keeps 12 of 15 and gives 204. The one-bit alpha changes between 128 and 129.
    // Grey takes 76 from full red and leaves alpha at 10.
    const Case cases[] = {
        {"RGBA8", {200, 100, 50, 128}, [](TextureSettings&) {}, {200, 100, 50, 128}, 0},
        {"premultiplied, alpha scaled", {200, 100, 50, 128},
         [](TextureSettings& s) {
             // The scale must come before the multiplication: alpha 128 becomes 64, and 200 * 64 /
             // 255 gives 50. Multiplying by the unscaled alpha would leave about 100.
             s.premultiplyAlpha = true;
             s.alphaScale = 0.5f;
         },
         {50, 25, 12, 64}, 0},
        {"R5G6B5", {200, 100, 50, 128}, [](TextureSettings& s) { s.colorspace = Torvane::TIMC_R5G6B5; },
         {206, 101, 49, 255}, 2},
        {"R5G5B5A1, alpha 128", {200, 100, 50, 128}, [](TextureSettings& s) { s.colorspace = Torvane::TIMC_R5G5B5A1; },
         {206, 99, 49, 0}, 2},
        {"R5G5B5A1, alpha 129", {200, 100, 50, 129}, [](TextureSettings& s) { s.colorspace = Torvane::TIMC_R5G5B5A1; },
         {206, 99, 49, 255}, 2},
        {"R4G4B4A4", {200, 100, 50, 128}, [](TextureSettings& s) { s.colorspace = Torvane::TIMC_R4G4B4A4; },
         {204, 102, 51, 136}, 0},
        {"greyscale", {255, 0, 0, 10}, [](TextureSettings& s) { s.greyscale = true; }, {76, 76, 76, 10}, 0},
    };
    int index = 0;
    for (const Case& c : cases) {
        // An odd width (16-bit rows are not 4-byte aligned, and the image is
        // padded) and a power-of-two one (converted where it was decoded).
        for (int side : {3, 4}) {
            const std::string what = std::string(c.what) + ", side " + std::to_string(side);
            std::vector<uint8_t> rgba;
            for (int i = 0; i < side * side; ++i)
                rgba.insert(rgba.end(), c.pixel.begin(), c.pixel.end());
            // The running index gives each picture its own name, so neither a texture nor its
            // settings carry over from an earlier case.
            const std::string name = "/Textures/case" + std::to_string(index++) + ".png";
            addPNG(name, side, side, rgba);
            TextureSettings settings = nearest();
            c.configure(settings);
            manager().setTextureSettings(name, settings);
            SharedPtr<Texture> texture = load(name);
            ASSERT_NE(texture->name_, Torvane::NO_TEXTURE) << what;
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << what;
            drawImage(*texture);
            expectNear(at(32, 32), c.expected, c.tolerance, what);
        }
    }
}

TEST_F(Texture2DTest, GreyPicturesTakeHalfTheGLMemoryAndDrawAsBefore)
{
    // A filled picture, its greyscale setting, and the GL memory and drawn colours it should lead
    // to. Grey may come from the pixels themselves or from the setting; both must end at two bytes
    // a texel.
    struct Case {
        const char* what;
        std::vector<uint8_t> pixel;
        int side;
        bool greyscaleSetting;
        size_t bytesPerTexel;
        // Drawn white and untinted, then tinted orange in both colour modes.
        Pixel plain, modulated, added;
    };
    // With an orange tint of (255, 128, 0), modulating multiplies: grey 100 gives 100, 100 * 128 /
    // 255 = 50, and 0. Adding sums and stops at 255: 255, 228 and 100. Alpha is multiplied in both
    // modes, so 77 stays 77 under a tint alpha of 255.
    const Case cases[] = {
        {"opaque grey", {100, 100, 100, 255}, 4, false, 2, {100, 100, 100, 255}, {100, 50, 0, 255},
         {255, 228, 100, 255}},
        {"translucent grey, padded", {200, 200, 200, 77}, 3, false, 2, {200, 200, 200, 77}, {200, 100, 0, 77},
         {255, 255, 200, 77}},
        {"colour", {200, 100, 50, 255}, 4, false, 4, {200, 100, 50, 255}, {200, 50, 0, 255}, {255, 228, 50, 255}},
        {"colour made grey by its settings", {255, 0, 0, 10}, 4, true, 2, {76, 76, 76, 10}, {76, 38, 0, 10},
         {255, 204, 76, 10}},
    };
    const Torvane::Color orange(255, 128, 0, 255);
    int index = 0;
    for (const Case& c : cases) {
        std::vector<uint8_t> rgba;
        for (int i = 0; i < c.side * c.side; ++i)
            rgba.insert(rgba.end(), c.pixel.begin(), c.pixel.end());
        const std::string name = "/Textures/grey" + std::to_string(index++) + ".png";
        addPNG(name, c.side, c.side, rgba);
        TextureSettings settings = nearest();
        settings.greyscale = c.greyscaleSetting;
        manager().setTextureSettings(name, settings);
        SharedPtr<Texture> texture = load(name);
        // The byte count is read through the derived type, while the manager hands out the base.
        auto* texture2D = dynamic_cast<Torvane::Texture2D*>(texture.get());
        ASSERT_TRUE(texture2D) << c.what;
        // Both sides, 3 and 4, end up as 4 x 4 texels, hence 16: 32 bytes for grey and 64 for
        // colour.
        EXPECT_EQ(texture2D->glBytes(), 16u * c.bytesPerTexel) << c.what;

        drawImage(*texture);
        EXPECT_EQ(at(32, 32), c.plain) << c.what;
        // The rectangle takes an origin and a size, not two corners, hence the subtraction. It
        // leaves the padding of the 3 x 3 picture out of the quad.
        const Rect uv(texture->minUV_, texture->maxUV_ - texture->minUV_);
        for (auto mode : {Torvane::VCBM_MODULATE, Torvane::VCBM_ADDITIVE}) {
            // Clears the plain draw or the previous mode's result, so that it cannot show through
            // a translucent quad.
            glClear(GL_COLOR_BUFFER_BIT);
            Torvane::GraphicsGL::setTextureEnvironmentMode(mode);
            Torvane::QuadHelper::drawQuad(texture->name_, Vector2(32, 32), 0.0f, Vector2(64, 64), uv, orange);
            expectNear(at(32, 32), mode == Torvane::VCBM_MODULATE ? c.modulated : c.added, 1,
                       std::string(c.what) + (mode == Torvane::VCBM_MODULATE ? ", modulated" : ", added"));
        }
        // The mode is shared GL state that outlasts the draw, so modulation is put back for the
        // next case and for later tests.
        Torvane::GraphicsGL::setTextureEnvironmentMode(Torvane::VCBM_MODULATE);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Texture2DTest, GreyPictureKeepsNoPixelsAndComesBackAfterContextLoss)
{
    addPNG("/Textures/g.png", 4, 2, TestSupport::solidRGBA(4, 2, 90, 90, 90, 200));
    manager().setTextureSettings("/Textures/g.png", nearest());
    SharedPtr<Texture> texture = load("/Textures/g.png");
    auto* texture2D = dynamic_cast<Torvane::Texture2D*>(texture.get());
    ASSERT_TRUE(texture2D);
    EXPECT_FALSE(texture->imageBuffer_) << "GL holds the only copy once uploaded";
    // 4 x 2 texels at two bytes each, 16 bytes, against 32 for RGBA.
    EXPECT_EQ(texture2D->glBytes(), 4u * 2u * 2u);

    // Simulates the loss of the context: the GL memory counts as gone at once, and the loop then
    // reloads one texture per call until none is left. The pixels must come from the file again,
    // as no copy was kept.
    manager().invalidateTextures(true);
    EXPECT_EQ(texture2D->glBytes(), 0u);
    while (manager().reloadNextInvalidTexture()) {
    }
    ASSERT_NE(texture->name_, Torvane::NO_TEXTURE);
    EXPECT_EQ(texture2D->glBytes(), 4u * 2u * 2u);
    EXPECT_FALSE(texture->imageBuffer_);
    drawImage(*texture);
    EXPECT_EQ(at(32, 32), (Pixel{90, 90, 90, 200}));

    // Pixels asked for come as RGBA, whatever GL holds.
    DataRecorder data;
    texture->getData(data.callback());
    ASSERT_TRUE(data.data);
    // Eight colours for 4 x 2 texels; index 5 is row 1, column 1. The grey is spread back over
    // three channels and alpha keeps its 200.
    ASSERT_EQ(data.data->size(), 8u);
    EXPECT_EQ((*data.data)[5], Color(90, 90, 90, 200));
    EXPECT_EQ(texture2D->glBytes(), 4u * 2u * 2u) << "a data request leaves the upload alone";
}

TEST_F(Texture2DTest, RawFilesAreUploadedAsStoredAndSetTheColourspace)
{
    // Two rows of two texels, top row first: red, blue, then green, white. They lie in the order
    // the quadrant samples below expect.
    const std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 0, 255, 255, 0, 255, 0, 255, 255, 255, 255, 255};
    files->add("/Textures/raw.trvtex", raw(0, 2, 2, rgba));
    manager().setTextureSettings("/Textures/raw.trvtex", nearest());
    SharedPtr<Texture> texture = load("/Textures/raw.trvtex");
    ASSERT_NE(texture->name_, Torvane::NO_TEXTURE);
    EXPECT_EQ(texture->contentSize_, Vector2(2, 2));
    drawImage(*texture);
    EXPECT_EQ(at(16, 16), kRed);
    EXPECT_EQ(at(48, 16), kBlue);
    EXPECT_EQ(at(16, 48), kGreen);
    EXPECT_EQ(at(48, 48), kWhite);

    // Little-endian 5-6-5 red, texture settings saying RGBA8.
    files->add("/Textures/raw565.trvtex", raw(1, 2, 1, {0x00, 0xF8, 0x00, 0xF8}));
    SharedPtr<Texture> packed = load("/Textures/raw565.trvtex");
    // The colourspace byte in the file wins over the settings. Full red is 31 in the top five
    // bits, 0xF800, stored as 00 F8.
    EXPECT_EQ(packed->settings_.colorspace, Torvane::TIMC_R5G6B5);
    drawImage(*packed);
    EXPECT_EQ(at(32, 32), kRed);

    LoadRecorder refused;
    // The twelve bytes are all that 3 x 1 RGBA texels need, so the width is the reason for the
    // refusal: raw files must already have power-of-two sides. Loading still returns a texture
    // object, but one without a GL name.
    files->add("/Textures/odd.trvtex", raw(0, 3, 1, std::vector<uint8_t>(12, 255)));
    EXPECT_EQ(load("/Textures/odd.trvtex", refused)->name_, Torvane::NO_TEXTURE);
    EXPECT_EQ(refused.failures, 1);
}

TEST_F(Texture2DTest, PVRIsRefusedWithoutPVRTCAndCanBeMappedToPNG)
{
    // A complete file, so that the missing GL support decides and not the header. 8 x 8 texels at
    // 2 bits are 16 bytes, but the format needs at least 2 x 2 blocks of 8 bytes, hence 32. Single
    // bytes suffice for the fields, as they are little-endian and the values small.
    std::string pvr(52 + 32, '\0');
    pvr[4] = 8;  // height
    pvr[8] = 8;  // width
    pvr[16] = 24; // PVRTC 2 bits a pixel
    pvr[20] = 32; // data length
    pvr.replace(44, 4, "PVR!");
    files->add("/Textures/c.pvr", pvr);
    LoadRecorder recorder;
    testing::internal::CaptureStderr();
    SharedPtr<Texture> texture = load("/Textures/c.pvr", recorder);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(recorder.failures, 1);
    EXPECT_EQ(texture->name_, Torvane::NO_TEXTURE);
    EXPECT_NE(log.find("no PVRTC support"), std::string::npos) << log;

    // Data requests on a compressed texture are refused, and still answered.
    DataRecorder data;
    texture->getData(data.callback());
    // One call with no data: a caller waiting for the answer is released even when there is
    // nothing to give.
    EXPECT_EQ(data.calls, 1);
    EXPECT_FALSE(data.data);

    TextureSettings mapped = nearest();
    mapped.uncompressedExt = "png";
    // The settings are registered without an extension. A request for the .pvr name then goes to
    // the .png, and both the callback and the texture report the mapped name. No .pvr is added
    // under that name, so the green can come from the PNG alone.
    manager().setTextureSettings("/Textures/p", mapped);
    addPNG("/Textures/p.png", 2, 2, TestSupport::solidRGBA(2, 2, 0, 255, 0, 255));
    LoadRecorder viaPNG;
    SharedPtr<Texture> png = load("/Textures/p.pvr", viaPNG);
    EXPECT_EQ(viaPNG.names, std::vector<std::string>{"/Textures/p.png"});
    EXPECT_EQ(png->getFileName(), "/Textures/p.png");
    drawImage(*png);
    EXPECT_EQ(at(32, 32), kGreen);
}

TEST_F(Texture2DTest, MissingImageTakesItsFoldersPlaceholder)
{
    addPNG("/Textures/a/NO_TEX.png", 4, 4, TestSupport::solidRGBA(4, 4, 255, 0, 255, 255));
    LoadRecorder recorder;
    SharedPtr<Texture> texture = load("/Textures/a/b.png", recorder);
    EXPECT_EQ(recorder.names, std::vector<std::string>{"/Textures/a/b.png"});
    // The texture keeps the name that was asked for, while its size and pixels are those of the
    // placeholder.
    EXPECT_EQ(texture->getFileName(), "/Textures/a/b.png");
    EXPECT_EQ(texture->contentSize_, Vector2(4, 4));
    drawImage(*texture);
    EXPECT_EQ(at(32, 32), (Pixel{255, 0, 255, 255}));
}

TEST_F(Texture2DTest, ContentPlaceholdersLoad)
{
    // The base path must be in place before the settings are loaded, since the settings file lies
    // below it.
    Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(CONTENT_DIR, 0);
    manager().loadTextureSettings("/Data/textureSettings.xml");
    EXPECT_EQ(manager().getTextureSettings("/Textures/NO_TEX.png").magFilter, static_cast<uint32_t>(GL_NEAREST));
    for (const char* missing : {"/Textures/missing.png", "/Fonts/missing_0.png"}) {
        LoadRecorder recorder;
        SharedPtr<Texture> texture = load(missing, recorder);
        EXPECT_EQ(recorder.names, std::vector<std::string>{missing});
        EXPECT_NE(texture->name_, Torvane::NO_TEXTURE) << missing;
        EXPECT_EQ(texture->contentSize_, Vector2(32, 32)) << missing;
    }
}

TEST_F(Texture2DTest, DataRequestsReadOnceAndKeepThePaddedPixels)
{
    addPNG("/Textures/d.png", 3, 2, TestSupport::solidRGBA(3, 2, 10, 20, 30, 40));
    SharedPtr<Texture> texture = load("/Textures/d.png");
    EXPECT_EQ(files->readsOf("/Textures/d.png"), 1);

    DataRecorder first;
    texture->getData(first.callback());
    // The load kept no pixels, so the first request reads the file a second time. Its result is
    // then held by the texture, and the next request gets the same buffer, not a copy.
    EXPECT_EQ(files->readsOf("/Textures/d.png"), 2);
    ASSERT_EQ(first.calls, 1);
    ASSERT_TRUE(first.data);
    ASSERT_EQ(first.data->size(), 4u * 2u);
    EXPECT_EQ((*first.data)[0], Color(10, 20, 30, 40));
    // The 3 x 2 picture is 4 wide once padded, so index 3 is the end of the first row, one column
    // past the picture.
    EXPECT_EQ((*first.data)[3], Color(0, 0, 0, 0)) << "padding column";
    EXPECT_NE(texture->name_, Torvane::NO_TEXTURE) << "a data request leaves the upload alone";

    DataRecorder second;
    texture->getData(second.callback());
    EXPECT_EQ(files->readsOf("/Textures/d.png"), 2) << "answered from the kept pixels";
    EXPECT_EQ(second.data.get(), first.data.get());

    // 16-bit textures keep no pixels; the request is still answered.
    TextureSettings packed;
    packed.colorspace = Torvane::TIMC_R5G6B5;
    manager().setTextureSettings("/Textures/e.png", packed);
    addPNG("/Textures/e.png", 2, 2, TestSupport::solidRGBA(2, 2, 1, 2, 3, 4));
    DataRecorder refused;
    load("/Textures/e.png")->getData(refused.callback());
    EXPECT_EQ(refused.calls, 1);
    EXPECT_FALSE(refused.data);

    // So is a request whose file has gone.
    addPNG("/Textures/f.png", 2, 2, TestSupport::solidRGBA(2, 2, 1, 2, 3, 4));
    SharedPtr<Texture> gone = load("/Textures/f.png");
    files->remove("/Textures/f.png");
    DataRecorder missing;
    gone->getData(missing.callback());
    EXPECT_EQ(missing.calls, 1);
    EXPECT_FALSE(missing.data);
}

TEST_F(Texture2DTest, SetDataAcceptsRegionsUpToTheLastTexelAndRefusesOthers)
{
    addPNG("/Textures/s.png", 3, 2, TestSupport::solidRGBA(3, 2, 255, 0, 0, 255));
    manager().setTextureSettings("/Textures/s.png", nearest());
    SharedPtr<Texture> texture = load("/Textures/s.png");
    DataRecorder data;
    // Asking for the data makes the texture keep its pixels, which gives the refused calls below
    // something to be compared with.
    texture->getData(data.callback());
    ASSERT_TRUE(texture->imageBuffer_);
    // A copy of the pixels, not another reference, so a change made by a refused call would show.
    const std::vector<Color> before = *texture->imageBuffer_;

    SharedPtr<std::vector<Color>> yellow(new std::vector<Color>(4, Color(255, 255, 0, 255)));
    // Source corner, destination corner, size, and the source's row length, in the order of the
    // arguments of setData.
    struct Refused {
        const char* what;
        int s_x, s_y, d_x, d_y, w, h, srcWidth;
    };
    // The source holds 2 x 2 texels and the target 4 x 2, padding included. Right edge: 3 + 2 = 5
    // columns of 4. Bottom: 1 + 2 = 3 rows of 2. Narrow row: 1 + 2 = 3 texels of 2. Short source:
    // rows 1 and 2 are wanted, but there are rows 0 and 1.
    const Refused refused[] = {
        {"past the right edge", 0, 0, 3, 0, 2, 1, 2},
        {"past the bottom", 0, 0, 0, 1, 1, 2, 2},
        {"negative destination", 0, 0, -1, 0, 1, 1, 2},
        {"negative size", 0, 0, 0, 0, -1, 1, 2},
        {"source row too narrow", 1, 0, 0, 0, 2, 1, 2},
        {"source too short", 0, 1, 0, 0, 2, 2, 2},
    };
    for (const Refused& r : refused) {
        testing::internal::CaptureStderr();
        texture->setData(yellow, r.s_x, r.s_y, r.d_x, r.d_y, r.w, r.h, r.srcWidth);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("does not fit"), std::string::npos) << r.what;
        EXPECT_EQ(*texture->imageBuffer_, before) << r.what;
    }

    // The bottom-right texel of the padded 4 x 2 texture.
    texture->setData(yellow, 0, 0, 3, 1, 1, 1, 2);
    // Row 1, column 3 of four: 1 * 4 + 3 = 7. On the 64-pixel target that texel covers x from 48
    // and y from 32, so (60, 60) shows it, and (4, 4) still shows the first texel.
    EXPECT_EQ((*texture->imageBuffer_)[7], Color(255, 255, 0, 255));
    draw(*texture, Rect(0, 0, 1, 1));
    EXPECT_EQ(at(60, 60), (Pixel{255, 255, 0, 255}));
    EXPECT_EQ(at(4, 4), kRed);

    // Without a region the source replaces the whole texture, so it has the padded size of 4 * 2 =
    // 8 texels, not the picture's 6.
    SharedPtr<std::vector<Color>> green(new std::vector<Color>(8, Color(0, 255, 0, 255)));
    texture->setData(green);
    draw(*texture, Rect(0, 0, 1, 1));
    EXPECT_EQ(at(4, 4), kGreen);
}

TEST_F(Texture2DTest, ReloadFromDiskKeepsTheTexturesSettings)
{
    TextureSettings settings = nearest();
    settings.colorspace = Torvane::TIMC_R4G4B4A4;
    manager().setTextureSettings("/Textures/r.png", settings);
    addPNG("/Textures/r.png", 2, 2, TestSupport::solidRGBA(2, 2, 255, 0, 0, 255));
    SharedPtr<Texture> old = load("/Textures/r.png");

    // Replaces the file under the same name while the first texture is still held.
    addPNG("/Textures/r.png", 2, 2, TestSupport::solidRGBA(2, 2, 0, 0, 255, 255));
    LoadRecorder recorder;
    manager().reloadTextureFromDisk("/Textures/r.png", recorder.callback());
    EXPECT_EQ(recorder.names, std::vector<std::string>{"/Textures/r.png"});
    // The manager's entry is a new object rather than the old one refilled. Full blue survives
    // four bits a channel unchanged, so the colours below can be compared exactly.
    SharedPtr<Texture> fresh = manager().mTextures.at("/Textures/r.png");
    ASSERT_NE(fresh.get(), old.get());
    EXPECT_EQ(fresh->settings_.colorspace, Torvane::TIMC_R4G4B4A4);
    EXPECT_EQ(fresh->settings_.magFilter, static_cast<uint32_t>(GL_NEAREST));

    drawImage(*fresh);
    EXPECT_EQ(at(32, 32), kBlue);
    drawImage(*old);
    EXPECT_EQ(at(32, 32), kRed) << "holders of the old texture keep it";
}

// A damaged download is set aside and its name read again; when only the
// folder's placeholder answers, the picture is decoded as what was read, not
// as the format of the damaged file.
TEST_F(Texture2DTest, ARetryAfterADamagedDownloadTakesTheFormatOfTheFileItReads)
{
    namespace fs = std::filesystem;
    // The process id keeps parallel runs apart, and the directory is emptied first in case an
    // earlier run with the same id left files.
    const fs::path root = fs::temp_directory_path() / ("texture-retry-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "download" / "Textures");
    fs::create_directories(root / "shipped" / "Textures");
    const std::vector<uint8_t> placeholder =
        TestSupport::encodePNG(4, 4, TestSupport::solidRGBA(4, 4, 255, 0, 255, 255));
    std::ofstream(root / "shipped" / "Textures" / "NO_TEX.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(placeholder.data()), static_cast<std::streamsize>(placeholder.size()));
    auto* standard = Torvane::FileManager::getInstancePtr()->getDefaultHandler();
    // The downloads are registered apart from the shipped files, as setting a damaged file aside
    // applies to the download path. The placeholder is in the shipped tree alone.
    standard->addDownloadedBasePath((root / "download").string(), 0);
    standard->addBasePath((root / "shipped").string(), 1);

    // Both files end inside their headers: 30 bytes where a PVR header has 52, and 5 where a raw
    // header has 16.
    const struct {
        const char* name;
        std::string damaged;
    } cases[] = {
        {"/Textures/cut.pvr", std::string(30, 'p')},
        {"/Textures/cut.trvtex", "TRVT\x01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The leading slash must go, because joining an absolute path would drop the root and the
        // download directory.
        const fs::path downloaded = root / "download" / (std::string(c.name).substr(1));
        // The stream is a temporary, closed at the end of the statement, so the bytes are on disk
        // before the load.
        std::ofstream(downloaded, std::ios::binary) << c.damaged;
        LoadRecorder recorder;
        testing::internal::CaptureStderr();
        SharedPtr<Texture> texture = load(c.name, recorder);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("downloaded file " + downloaded.string() + " is unreadable"), std::string::npos) << log;
        // The damaged file is renamed, not deleted, so it no longer answers for its name when the
        // name is read again.
        EXPECT_TRUE(fs::exists(downloaded.string() + Torvane::FileManager::FH_StandardFileSystem::SET_ASIDE_SUFFIX));
        EXPECT_EQ(recorder.names, std::vector<std::string>{c.name});
        ASSERT_NE(texture->name_, Torvane::NO_TEXTURE);
        EXPECT_EQ(texture->contentSize_, Vector2(4, 4));
        drawImage(*texture);
        EXPECT_EQ(at(32, 32), (Pixel{255, 0, 255, 255}));
        DataRecorder data;
        texture->getData(data.callback());
        // Decoding by the extension would treat the first case as compressed and refuse its data.
        EXPECT_TRUE(data.data) << "a picture read as an image gives its pixels";
    }
    fs::remove_all(root);
}

} // namespace
