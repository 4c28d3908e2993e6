/*
 * Drives the texture manager through real uploads in a GL context and checks what ends up cached,
 * drawn and read. Image bytes come from the in-memory file handler or, for the packed atlas, from
 * the fixtures folder. The tests then compare the manager's cache map, pixels of the 64 x 64
 * target and the handler's read count per name. Who still holds a texture pointer matters
 * throughout, because a memory warning drops textures that only the cache holds.
 */
#include "Graphics/Textures/Subtexture.h"
#include "TextureGLFixture.h"

#include <stb_image_write.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Torvane::SharedPtr;
using Torvane::Subtexture;
using Torvane::Texture;
using Torvane::TextureManager;
using Torvane::TextureSettings;
using TestSupport::LoadRecorder;
using TestSupport::Pixel;

const char* const kAtlas = "/Textures/packed/atlas.xml";
// Neither atlas file is added to memory, but the memory handler is asked first, so its read counts
// cover them too.
const char* const kAtlasPage = "/Textures/packed/atlas.png";
const char* const kImages[] = {"/Textures/packed/blue.png", "/Textures/packed/green.png",
                               "/Textures/packed/half.png", "/Textures/packed/red.png"};

struct AtlasRecorder {
    int calls = 0;
    SharedPtr<Texture> texture;
    void onLoaded(void* data)
    {
        ++calls;
        // Copying the pointer keeps the page alive for as long as this recorder lives.
        texture = static_cast<TextureManager::AtlasLoadedCallbackParameters*>(data)->texture;
    }
    SharedPtr<Torvane::Callback> callback()
    {
        // The callback works through this recorder's address, so the recorder must outlive the
        // request.
        return Torvane::static_pointer_cast<Torvane::Callback>(SharedPtr<Torvane::MemberCallback<AtlasRecorder>>(
            new Torvane::MemberCallback<AtlasRecorder>(this, &AtlasRecorder::onLoaded)));
    }
};

class TextureManagerGLTest : public TestSupport::TextureGLTest {
protected:
    // Registers the atlas and lets go of it again: the recorder is local, so on return no test
    // code holds the page. The memory warning test depends on that.
    void loadPackedAtlas()
    {
        // Set before the page is first loaded, so its first upload already uses nearest filtering
        // and neighbouring images cannot blend into the sampled pixels.
        manager().setTextureSettings(kAtlasPage, nearest());
        AtlasRecorder recorder;
        manager().loadTextureAtlas(kAtlas, recorder.callback());
        ASSERT_EQ(recorder.calls, 1);
        ASSERT_TRUE(recorder.texture);
    }

    // The cast is unchecked, so pass only names of atlas images; at() throws for a name that is
    // not cached.
    Subtexture& sub(const char* name) { return static_cast<Subtexture&>(*manager().mTextures.at(name)); }

    void addSolid(const std::string& name, uint8_t r, uint8_t g, uint8_t b)
    {
        files->add(name, TestSupport::encodePNG(2, 2, TestSupport::solidRGBA(2, 2, r, g, b, 255)));
    }
};

// The atlas the packer made of tests/fixtures/textures/atlas_src.
TEST_F(TextureManagerGLTest, PackedAtlasLoadsItsPageOnceOnFirstUse)
{
    loadPackedAtlas();
    EXPECT_EQ(files->readsOf(kAtlasPage), 0);

    LoadRecorder recorder;
    SharedPtr<Texture> red = load("/Textures/packed/red.png", recorder);
    EXPECT_EQ(files->readsOf(kAtlasPage), 1);
    // The caller asked for red.png but is answered with the page's name, since the page is what
    // gets loaded.
    EXPECT_EQ(recorder.names, std::vector<std::string>{kAtlasPage}) << "the page's request answers";
    const uint32_t page = manager().mTextures.at(kAtlasPage)->name_;
    ASSERT_NE(page, Torvane::NO_TEXTURE);
    // Only red was requested, yet one page load has to update all four images.
    for (const char* image : kImages) {
        EXPECT_EQ(sub(image).name_, page) << image << " is re-pointed";
        EXPECT_TRUE(sub(image).parent_) << image;
    }

    const struct {
        const char* name;
        Pixel colour;
    } expected[] = {
        {"/Textures/packed/red.png", {255, 0, 0, 255}},
        {"/Textures/packed/green.png", {0, 255, 0, 255}},
        {"/Textures/packed/blue.png", {0, 0, 255, 255}},
        {"/Textures/packed/half.png", {255, 255, 255, 128}},
    };
    for (const auto& e : expected) {
        SharedPtr<Texture> image = load(e.name);
        drawImage(*image);
        // Two points near opposite corners show that the UV rectangle covers just this image. For
        // the 5 x 7 blue image a texel spans about 12.8 x 9.1 pixels, so 2 and 61 fall well inside
        // the outermost texels. Blending is GL_ONE, GL_ZERO, so half.png keeps its alpha of 128.
        EXPECT_EQ(at(2, 2), e.colour) << e.name;
        EXPECT_EQ(at(61, 61), e.colour) << e.name;
    }
    EXPECT_EQ(files->readsOf(kAtlasPage), 1);
    EXPECT_EQ(sub("/Textures/packed/blue.png").contentSize_, Torvane::Vector2(5, 7));
}

TEST_F(TextureManagerGLTest, MemoryWarningDropsOnlyWhatNobodyElseHolds)
{
    addSolid("/Textures/plain.png", 1, 2, 3);
    addSolid("/Textures/always.png", 1, 2, 3);
    addSolid("/Textures/held.png", 1, 2, 3);
    TextureSettings always;
    always.alwaysInMemory = true;
    manager().setTextureSettings("/Textures/always.png", always);
    // The returned pointer is dropped at once, which leaves the cache as the only holder.
    load("/Textures/plain.png");
    load("/Textures/always.png");
    SharedPtr<Texture> held = load("/Textures/held.png");
    loadPackedAtlas();
    SharedPtr<Texture> heldImage = load("/Textures/packed/red.png");

    manager().ignoreMemoryWarning = true;
    manager().memoryWarning(true);
    // Three plain files, one page and four atlas images: with warnings ignored, even the stronger
    // call drops nothing.
    EXPECT_EQ(manager().mTextures.size(), 3u + 1u + 4u);
    manager().ignoreMemoryWarning = false;

    // What was let go is told to the log, never to standard output.
    testing::internal::CaptureStdout();
    // With false, textures marked alwaysInMemory are spared; the later call with true drops them
    // as well.
    manager().memoryWarning(false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    auto& cache = manager().mTextures;
    EXPECT_EQ(cache.count("/Textures/plain.png"), 0u);
    EXPECT_EQ(cache.count("/Textures/always.png"), 1u);
    EXPECT_EQ(cache.count("/Textures/held.png"), 1u);
    // The chain is heldImage to red.png to its parent_ page, so a pointer to one image is enough
    // to keep the page.
    EXPECT_EQ(cache.count(kAtlasPage), 1u) << "a held image keeps its page";
    EXPECT_FALSE(sub("/Textures/packed/green.png").parent_) << "unheld images let go of the page";
    EXPECT_EQ(sub("/Textures/packed/green.png").name_, Torvane::NO_TEXTURE);
    EXPECT_TRUE(sub("/Textures/packed/red.png").parent_);

    // Releasing the last outside pointer to red.png breaks that chain, so the next warning can
    // free the page.
    heldImage = SharedPtr<Texture>();
    manager().memoryWarning(true);
    EXPECT_EQ(cache.count("/Textures/always.png"), 0u);
    EXPECT_EQ(cache.count(kAtlasPage), 0u);
    EXPECT_EQ(cache.count("/Textures/held.png"), 1u);
    EXPECT_EQ(cache.count("/Textures/packed/red.png"), 1u) << "subtextures stay cached";

    // An image whose page was dropped loads the page again when asked for.
    SharedPtr<Texture> again = load("/Textures/packed/red.png");
    EXPECT_NE(again->name_, Torvane::NO_TEXTURE);
    // One read was for heldImage, the second for this request after the page was dropped.
    EXPECT_EQ(files->readsOf(kAtlasPage), 2);
}

TEST_F(TextureManagerGLTest, SettingsThatNeedPixelsReloadACachedTextureOnce)
{
    std::vector<uint8_t> jpeg;
    const std::vector<uint8_t> rgb(8 * 8 * 3, 200);
    stbi_write_jpg_to_func(
        [](void* context, void* data, int size) {
            // The encoder may deliver its output in several pieces, so each one is appended.
            auto* out = static_cast<std::vector<uint8_t>*>(context);
            out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &jpeg, 8, 8, 3, rgb.data(), 90);
    files->add("/Textures/x.jpg", jpeg);
    SharedPtr<Texture> texture = load("/Textures/x.jpg");
    ASSERT_EQ(files->readsOf("/Textures/x.jpg"), 1);

    TextureSettings packed;
    packed.colorspace = Torvane::TIMC_R5G6B5;
    packed.reloadNeeded = true;
    // The texture is cached, so the flag triggers the reload inside this very call, and the
    // pointer already held sees the new settings.
    manager().setTextureSettings("/Textures/x.jpg", packed);
    EXPECT_EQ(files->readsOf("/Textures/x.jpg"), 2);
    EXPECT_EQ(texture->settings_.colorspace, Torvane::TIMC_R5G6B5);
    EXPECT_NE(texture->name_, Torvane::NO_TEXTURE);
    // The flag must be cleared after use, or the load below would read the file a third time.
    EXPECT_FALSE(manager().getTextureSettings("/Textures/x.jpg").reloadNeeded);
    load("/Textures/x.jpg");
    EXPECT_EQ(files->readsOf("/Textures/x.jpg"), 2);

    // Without a cached texture the same settings are only stored: no read and no cache entry.
    manager().setTextureSettings("/Textures/uncached.png", packed);
    EXPECT_EQ(files->readsOf("/Textures/uncached.png"), 0);
    EXPECT_EQ(manager().mTextures.count("/Textures/uncached.png"), 0u);
}

TEST_F(TextureManagerGLTest, ContextLossIsRepairedOneTextureAPass)
{
    addSolid("/Textures/a.png", 255, 0, 0);
    addSolid("/Textures/b.png", 0, 0, 255);
    manager().setTextureSettings("/Textures/a.png", nearest());
    SharedPtr<Texture> a = load("/Textures/a.png");
    SharedPtr<Texture> b = load("/Textures/b.png");
    loadPackedAtlas();
    SharedPtr<Texture> green = load("/Textures/packed/green.png");

    manager().memoryWarning(false);
    manager().invalidateTextures(true);
    for (auto& entry : manager().mTextures)
        EXPECT_EQ(entry.second->name_, Torvane::NO_TEXTURE) << entry.first;
    // These are a.png, b.png and the page. The four subtextures have no GL name either, but are
    // not counted because they borrow the page's.
    EXPECT_EQ(manager().countInvalidateTextures(), 3);

    int reloaded = 0;
    while (manager().reloadNextInvalidTexture())
        ++reloaded;
    EXPECT_EQ(reloaded, 3);
    EXPECT_EQ(manager().countInvalidateTextures(), 0);
    // Images keep their own copy of the page's GL name, so they are refreshed only after the page
    // has a new one.
    manager().reloadSubTextures();
    EXPECT_EQ(green->name_, manager().mTextures.at(kAtlasPage)->name_);
    EXPECT_NE(green->name_, Torvane::NO_TEXTURE);

    drawImage(*a);
    EXPECT_EQ(at(32, 32), (Pixel{255, 0, 0, 255}));
    drawImage(*green);
    EXPECT_EQ(at(32, 32), (Pixel{0, 255, 0, 255}));
}

} // namespace
