/*
 * Checks the texture manager's bookkeeping: which names it caches, whom it answers, which files it
 * reads, and how atlas and settings files turn into cache entries and settings. A test typically
 * places file contents in the memory handler, makes a request with a recorder's callback, then
 * inspects the recorder, the handler's list of reads and the manager's own maps. The manager is a
 * shared instance, so the fixture resets it before and after every test, and tests that need a
 * clean start midway reset it themselves.
 */
#include "Graphics/Textures/Subtexture.h"
#include "Graphics/Textures/TextureManager.h"
#include "TextureTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// These tests never load pixels into GL: every load here either is deferred
// or fails before the upload, so they run without a GL context.
namespace {

using Torvane::FileManager;
using Torvane::SharedPtr;
using Torvane::Subtexture;
using Torvane::Texture;
using Torvane::TextureManager;
using Torvane::TextureSettings;
using TestSupport::LoadRecorder;

// Keeps every answer in order, so a test can tell a single answer from a repeated one. The stored
// copies also hold the atlas texture for as long as the recorder lives.
struct AtlasRecorder {
    std::vector<TextureManager::AtlasLoadedCallbackParameters> answers;
    // Data is dereferenced without a null test: a failed atlas still arrives as a parameters
    // record, only with an empty texture. Failed texture loads differ, as they pass null.
    void onLoaded(void* data) { answers.push_back(*static_cast<TextureManager::AtlasLoadedCallbackParameters*>(data)); }
    SharedPtr<Torvane::Callback> callback()
    {
        return Torvane::static_pointer_cast<Torvane::Callback>(SharedPtr<Torvane::MemberCallback<AtlasRecorder>>(
            new Torvane::MemberCallback<AtlasRecorder>(this, &AtlasRecorder::onLoaded)));
    }
};

// The handler in files is built before SetUp runs and destroyed after TearDown, so it is there
// during both resets.
class TextureManagerTest : public ::testing::Test {
protected:
    void SetUp() override { TextureManager::reset(); }
    void TearDown() override { TextureManager::reset(); }

    // Asks for the instance on each call, so a test that resets the manager midway never keeps a
    // stale reference.
    TextureManager& manager() { return *TextureManager::getManager(); }

    // With defer set, the texture is cached and answered without any file being read; otherwise
    // the load is tried at once.
    SharedPtr<Texture> request(const std::string& name, LoadRecorder& recorder, bool defer = false)
    {
        return manager().getTexture(name, recorder.callback(), FileManager::PP_PLATFORM_TAGS_FIRST, defer);
    }

    TestSupport::MemoryFileHandler files;
};

TEST_F(TextureManagerTest, MissingTextureAndPlaceholderFailOnceThenServeFromTheCache)
{
    LoadRecorder first;
    SharedPtr<Texture> texture = request("/Textures/a/b.png", first);
    // Two files were tried, the texture and then NO_TEX.png in the same folder, but the caller
    // hears of one failure only.
    EXPECT_EQ(first.failures, 1);
    EXPECT_EQ(first.calls(), 1);
    // A failed load still returns a texture object, just one without a GL name.
    EXPECT_EQ(texture->name_, Torvane::NO_TEXTURE);
    EXPECT_EQ(files.reads(), (std::vector<std::string>{"/Textures/a/b.png", "/Textures/a/NO_TEX.png"}));

    LoadRecorder second;
    EXPECT_EQ(request("/Textures/a/b.png", second).get(), texture.get());
    // The cached entry is answered by name, as a success, although its load failed before. Callers
    // who need pixels have to look at name_.
    EXPECT_EQ(second.names, std::vector<std::string>{"/Textures/a/b.png"});
    EXPECT_EQ(files.reads().size(), 2u) << "a cached texture is not read again";
}

TEST_F(TextureManagerTest, UnreadableFilesFailOnceWithoutATexture)
{
    // Kept as bytes and later turned into a string by its begin and end, so the zeros inside do
    // not cut it short.
    const std::vector<uint8_t> hugePNG = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H',
                                          'D', 'R', 0, 0, 0x27, 0x10, 0, 0, 0, 16, 8, 6, 0, 0, 0, 0, 0, 0, 0};
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Each entry is a file that exists but cannot become a texture. The .trvtex contents give
    // their length of 10 explicitly, because the literal contains zero bytes and would otherwise
    // end at the first one.
    const Case cases[] = {
        {"/Textures/garbage.png", "not an image at all"},
        {"/Textures/huge.png", std::string(hugePNG.begin(), hugePNG.end())},
        {"/Textures/short.trvtex", std::string("TRVT\x01\x00\x02\x00\x02\x00", 10)},
        {"/Textures/short.pvr", std::string(40, 'x')},
        {"/Textures/empty.jpg", ""},
    };
    for (const Case& c : cases) {
        files.add(c.name, c.bytes);
        LoadRecorder recorder;
        SharedPtr<Texture> texture = request(c.name, recorder);
        EXPECT_EQ(recorder.failures, 1) << c.name;
        EXPECT_EQ(recorder.calls(), 1) << c.name;
        EXPECT_EQ(texture->name_, Torvane::NO_TEXTURE) << c.name;
        EXPECT_EQ(files.readsOf(c.name), 1) << c.name << ": a file that is there gets no placeholder";
    }
}

TEST_F(TextureManagerTest, DeferredRequestAnswersAtOnceAndTheNextOrdinaryRequestLoads)
{
    LoadRecorder deferred;
    SharedPtr<Texture> texture = request("/Textures/d.png", deferred, true);
    // The answer carries the name even though nothing was read, so here it means the request was
    // registered, not that pixels are there.
    EXPECT_EQ(deferred.names, std::vector<std::string>{"/Textures/d.png"});
    EXPECT_TRUE(files.reads().empty());
    // This flag is how the manager remembers that the load is still owed.
    EXPECT_TRUE(manager().getTextureSettings("/Textures/d.png").reloadNeeded);

    LoadRecorder ordinary;
    EXPECT_EQ(request("/Textures/d.png", ordinary).get(), texture.get());
    // No such file exists, so the load fails, but the attempt itself is what counts here: the
    // request went to the file handler instead of being answered from the cache.
    EXPECT_EQ(files.readsOf("/Textures/d.png"), 1);
    EXPECT_EQ(ordinary.calls(), 1);

    LoadRecorder again;
    // The failed attempt also cleared the flag, so a missing file is not tried again on each
    // request.
    request("/Textures/d.png", again);
    EXPECT_EQ(files.readsOf("/Textures/d.png"), 1) << "the reload flag is used up";
}

TEST_F(TextureManagerTest, UncompressedExtensionMapsUnsupportedNames)
{
    TextureSettings settings;
    settings.uncompressedExt = "png";
    // The settings name has no extension; they apply to x whatever extension a request uses.
    manager().setTextureSettings("/Textures/x", settings);

    LoadRecorder raw;
    // The requests here are deferred, so the name mapping can be seen without any file.
    SharedPtr<Texture> texture = request("/Textures/x.trvtex", raw, true);
    EXPECT_EQ(texture->getFileName(), "/Textures/x.png");
    EXPECT_EQ(raw.names, std::vector<std::string>{"/Textures/x.png"});

    LoadRecorder png;
    // The mapped name is also the cache key, so asking for x.png directly finds the same object
    // instead of making a second one.
    EXPECT_EQ(request("/Textures/x.png", png, true).get(), texture.get());

    // Supported extensions are never mapped, and names without settings keep theirs.
    LoadRecorder jpg, other;
    EXPECT_EQ(request("/Textures/x.jpg", jpg, true)->getFileName(), "/Textures/x.jpg");
    EXPECT_EQ(request("/Textures/y.trvtex", other, true)->getFileName(), "/Textures/y.trvtex");
}

TEST_F(TextureManagerTest, ReloadOfAnUncachedNameIsRefusedAndReported)
{
    LoadRecorder recorder;
    // Only a texture already in the cache can be reloaded. The refusal reaches the callback as
    // null, and neither a cache entry nor a file read results.
    manager().reloadTextureFromDisk("/Textures/never.png", recorder.callback());
    EXPECT_EQ(recorder.failures, 1);
    EXPECT_TRUE(manager().mTextures.empty());
    EXPECT_TRUE(files.reads().empty());
}

// A rect is x, y, width and height in page pixels. UVs divide by imgSize and sizes are multiplied
// by drawScale, while offsets stay as written. For b.png, x runs from 16/64 = 0.25 to (16 + 32)/64
// = 0.75, y from 8/32 = 0.25 to (8 + 24)/32 = 1, and 32 x 24 at 0.5 gives 16 x 12. The image named
// ../atlas.png, joined to the base path, leads back to the page's own name.
const char* const kAtlas = R"(<?xml version="1.0"?>
<ImageList imgSize="64 32" file="/Textures/atlas.png" textureBasePath="/Textures/ui/" drawScale="0.5">
  <Image name="a.png" rect="0 0 16 8" offset="1 2"/>
  <!-- comments and other elements are skipped -->
  <Other name="c.png" rect="0 0 1 1" offset="0 0"/>
  <Image name="b.png" rect="16 8 32 24" offset="-3 4"/>
  <Image name="norect.png" offset="0 0"/>
  <Image name="../atlas.png" rect="0 0 1 1" offset="0 0"/>
</ImageList>
)";

TEST_F(TextureManagerTest, AtlasRegistersItsImagesWithoutLoadingItsPixels)
{
    files.add("/Textures/atlas.xml", kAtlas);
    AtlasRecorder recorder;
    manager().loadTextureAtlas("/Textures/atlas.xml", recorder.callback());

    ASSERT_EQ(recorder.answers.size(), 1u);
    EXPECT_EQ(recorder.answers[0].atlasName, "/Textures/atlas.xml");
    // The page object is handed over before its pixels exist, so its file name can be checked but
    // it has no GL texture yet.
    ASSERT_TRUE(recorder.answers[0].texture);
    EXPECT_EQ(recorder.answers[0].texture->getFileName(), "/Textures/atlas.png");
    EXPECT_EQ(files.readsOf("/Textures/atlas.png"), 0) << "atlas pixels load on first use";

    struct Expected {
        const char* name;
        uint32_t width, height;
        Torvane::Vector2 minUV, maxUV, offset;
    };
    const Expected images[] = {
        {"/Textures/ui/a.png", 8, 4, {0.0f, 0.0f}, {0.25f, 0.25f}, {1.0f, 2.0f}},
        {"/Textures/ui/b.png", 16, 12, {0.25f, 0.25f}, {0.75f, 1.0f}, {-3.0f, 4.0f}},
    };
    for (const Expected& e : images) {
        auto found = manager().mTextures.find(e.name);
        ASSERT_NE(found, manager().mTextures.end()) << e.name;
        // The type is asserted first because the static_cast below is not checked.
        ASSERT_EQ(found->second->textureType_, Torvane::TT_SUBTEXTURE);
        auto* sub = static_cast<Subtexture*>(found->second.get());
        EXPECT_EQ(sub->width_, e.width) << e.name;
        EXPECT_EQ(sub->height_, e.height) << e.name;
        EXPECT_EQ(sub->contentSize_, Torvane::Vector2(float(e.width), float(e.height))) << e.name;
        EXPECT_EQ(sub->minUV_, e.minUV) << e.name;
        EXPECT_EQ(sub->maxUV_, e.maxUV) << e.name;
        EXPECT_EQ(sub->offset_, e.offset) << e.name;
        EXPECT_EQ(sub->flags_, static_cast<uint32_t>(Torvane::TF_HAS_OFFSET));
        EXPECT_EQ(sub->parentName_, "/Textures/atlas.png");
        // Were parent_ set at registration, the cached images alone would keep the page in memory
        // through every memory warning.
        EXPECT_FALSE(sub->parent_) << "cached subtextures never keep their atlas alive";
        EXPECT_EQ(sub->name_, Torvane::NO_TEXTURE);
    }
    // It sits in an Other element; only Image elements are registered.
    EXPECT_EQ(manager().mTextures.count("/Textures/ui/c.png"), 0u);
    EXPECT_EQ(manager().mTextures.count("/Textures/ui/norect.png"), 0u) << "an image without rect is skipped";
    // Only the deferred atlas texture lacks a GL texture among non-subtextures.
    EXPECT_EQ(manager().countInvalidateTextures(), 1);

    // A second request is answered from the registration, without a read.
    AtlasRecorder again;
    manager().loadTextureAtlas("/Textures/atlas.xml", again.callback());
    ASSERT_EQ(again.answers.size(), 1u);
    EXPECT_EQ(again.answers[0].texture->getFileName(), "/Textures/atlas.png");
    EXPECT_EQ(files.readsOf("/Textures/atlas.xml"), 1);

    // Unloading removes the images, the page and the registration together, so a second unload
    // finds nothing and returns false. The recorders still hold the page object, but that does not
    // keep it in the cache.
    EXPECT_TRUE(manager().unloadTextureAtlas("/Textures/atlas.xml"));
    EXPECT_TRUE(manager().mTextures.empty());
    EXPECT_FALSE(manager().unloadTextureAtlas("/Textures/atlas.xml"));
}

TEST_F(TextureManagerTest, ImageNamedLikeItsAtlasTextureIsSkippedNotFatal)
{
    // Here self.png, joined to the base path, is exactly the page's name. Registering it would
    // replace the page's cache entry with a subtexture of itself.
    files.add("/Textures/self.xml", R"(<ImageList imgSize="8 8" file="/Textures/self.png" textureBasePath="/Textures/">
        <Image name="self.png" rect="0 0 8 8" offset="0 0"/><Image name="ok.png" rect="0 0 4 4" offset="0 0"/>
      </ImageList>)");
    AtlasRecorder recorder;
    manager().loadTextureAtlas("/Textures/self.xml", recorder.callback());
    ASSERT_EQ(recorder.answers.size(), 1u);
    EXPECT_TRUE(recorder.answers[0].texture);
    EXPECT_EQ(manager().mTextures.at("/Textures/self.png")->textureType_, Torvane::TT_TEXTURE_2D);
    // The image after the clashing one is still registered, so the clash skips one entry and does
    // not end the parse.
    EXPECT_EQ(manager().mTextures.count("/Textures/ok.png"), 1u);
}

TEST_F(TextureManagerTest, BrokenAtlasFailsItsWaitersAndMayBeAskedForAgain)
{
    const struct {
        const char* what;
        const char* contents; // null: missing file
    } cases[] = {
        {"missing", nullptr},
        {"not XML", "<<<"},
        {"wrong root", R"(<Atlas imgSize="8 8" file="/Textures/z.png" textureBasePath="/Textures/"/>)"},
        {"no file", R"(<ImageList imgSize="8 8" textureBasePath="/Textures/"/>)"},
        {"zero size", R"(<ImageList imgSize="0 8" file="/Textures/z.png" textureBasePath="/Textures/"/>)"},
    };
    for (const auto& c : cases) {
        // The previous round ended with a working atlas registered and its file in place; both
        // must go, or this round would be answered from that registration.
        TextureManager::reset();
        files.remove("/Textures/z.xml");
        if (c.contents)
            files.add("/Textures/z.xml", c.contents);
        AtlasRecorder first;
        manager().loadTextureAtlas("/Textures/z.xml", first.callback());
        ASSERT_EQ(first.answers.size(), 1u) << c.what;
        EXPECT_FALSE(first.answers[0].texture) << c.what;
        // A waiter left in this map could make the second request look like one that is already
        // under way.
        EXPECT_TRUE(manager().mAtlasCallbacks.empty()) << c.what;

        files.add("/Textures/z.xml", R"(<ImageList imgSize="8 8" file="/Textures/z.png" textureBasePath="/T/">
            <Image name="i.png" rect="0 0 8 8" offset="0 0"/></ImageList>)");
        AtlasRecorder second;
        // The earlier failure is not remembered: this request reads the repaired file and
        // registers /T/ plus i.png.
        manager().loadTextureAtlas("/Textures/z.xml", second.callback());
        ASSERT_EQ(second.answers.size(), 1u) << c.what;
        EXPECT_TRUE(second.answers[0].texture) << c.what;
        EXPECT_EQ(manager().mTextures.count("/T/i.png"), 1u) << c.what;
    }
}

TEST_F(TextureManagerTest, SettingsFileEntries)
{
    // The first entry mixes upper and lower case and uses both yes and true, all of which must be
    // understood. The second is filled with words that are not accepted: a mipmap filter for
    // magFilter, unknown names, and 1 as a truth value.
    files.add("/Data/textureSettings.xml", R"(<TextureSettings>
        <Texture name="/Textures/a.png" premultiplyAlpha="yes" alphaScale="0.5" minFilter="Nearest_Mipmap_Linear"
                 magFilter="NEAREST" wrapU="repeat" wrapV="clamp" colorspace="RGBA4444" alwaysInMemory="true"
                 uncompressedExt="png"/>
        <Texture name="/Textures/b" magFilter="linear_mipmap_linear" minFilter="sharp" wrapU="mirror"
                 colorspace="rgb888" premultiplyAlpha="1"/>
        <Texture name="/Textures/c.png" colorspace="r5g6b5"/>
        <Texture name="/Textures/d.png" colorspace="rgba5551"/>
        <Texture premultiplyAlpha="yes"/>
        <Other name="/Textures/e.png" premultiplyAlpha="yes"/>
      </TextureSettings>)");
    manager().loadTextureSettings("/Data/textureSettings.xml");

    // The file gives only words; the stored settings hold the matching GL constants, with clamp
    // becoming GL_CLAMP_TO_EDGE.
    const TextureSettings a = manager().getTextureSettings("/Textures/a.png");
    EXPECT_TRUE(a.premultiplyAlpha);
    EXPECT_FLOAT_EQ(a.alphaScale, 0.5f);
    EXPECT_EQ(a.minFilter, static_cast<uint32_t>(GL_NEAREST_MIPMAP_LINEAR));
    EXPECT_EQ(a.magFilter, static_cast<uint32_t>(GL_NEAREST));
    EXPECT_EQ(a.wrapU, static_cast<uint32_t>(GL_REPEAT));
    EXPECT_EQ(a.wrapV, static_cast<uint32_t>(GL_CLAMP_TO_EDGE));
    EXPECT_EQ(a.colorspace, Torvane::TIMC_R4G4B4A4);
    EXPECT_TRUE(a.alwaysInMemory);
    EXPECT_EQ(a.uncompressedExt, "png");
    EXPECT_FALSE(a.reloadNeeded) << "flags are cleared for textures not in the cache";
    EXPECT_FALSE(a.parametersChanged);

    // Words outside the tables leave the defaults.
    const TextureSettings b = manager().getTextureSettings("/Textures/b.png");
    // Compared with a default-built record rather than fixed values, so the test still holds if
    // the defaults change.
    const TextureSettings defaults;
    EXPECT_EQ(b.magFilter, defaults.magFilter);
    EXPECT_EQ(b.minFilter, defaults.minFilter);
    EXPECT_EQ(b.wrapU, defaults.wrapU);
    EXPECT_EQ(b.colorspace, defaults.colorspace);
    EXPECT_FALSE(b.premultiplyAlpha);

    EXPECT_EQ(manager().getTextureSettings("/Textures/c.png").colorspace, Torvane::TIMC_R5G6B5);
    // The entry was written for d.png but is found for d.jpg, because settings are looked up
    // without regard to the extension.
    EXPECT_EQ(manager().getTextureSettings("/Textures/d.jpg").colorspace, Torvane::TIMC_R5G5B5A1);
    EXPECT_FALSE(manager().getTextureSettings("/Textures/e.png").premultiplyAlpha);
    EXPECT_EQ(manager().mTextureSettings.count(""), 0u) << "an entry without a name is skipped";
}

TEST_F(TextureManagerTest, TheDefaultElementGivesEveryTextureItsSettingsUnlessItsEntrySaysOtherwise)
{
    // The defaults come after an entry in the file and still reach it.
    files.add("/Data/textureSettings.xml", R"(<TextureSettings>
        <Texture name="/Textures/tile" wrapU="repeat" wrapV="repeat"/>
        <Texture name="/Textures/raw" premultiplyAlpha="no"/>
        <Default premultiplyAlpha="true" magFilter="nearest"/>
      </TextureSettings>)");
    manager().loadTextureSettings("/Data/textureSettings.xml");

    // The two sources are merged per attribute: wrapU comes from tile's own entry,
    // premultiplyAlpha and magFilter from the Default element.
    const TextureSettings tile = manager().getTextureSettings("/Textures/tile.png");
    EXPECT_TRUE(tile.premultiplyAlpha);
    EXPECT_EQ(tile.magFilter, static_cast<uint32_t>(GL_NEAREST));
    EXPECT_EQ(tile.wrapU, static_cast<uint32_t>(GL_REPEAT));
    // An explicit no has to win over the default, so an attribute that is present but false
    // differs from one that is absent.
    EXPECT_FALSE(manager().getTextureSettings("/Textures/raw.png").premultiplyAlpha);

    // A texture without an entry: asked for its settings, or loaded.
    const TextureSettings other = manager().getTextureSettings("/Textures/other.png");
    // Default values reach a texture without an entry, but its change flags stay clear, so being
    // covered by the defaults does not by itself ask for a reload.
    EXPECT_TRUE(other.premultiplyAlpha);
    EXPECT_FALSE(other.reloadNeeded);
    EXPECT_FALSE(other.parametersChanged);
    LoadRecorder recorder;
    // Deferred, so no file is needed: the settings are already on the texture object before any
    // pixels are loaded.
    SharedPtr<Texture> loaded = request("/Textures/new.png", recorder, true);
    EXPECT_TRUE(loaded->settings_.premultiplyAlpha);
    EXPECT_EQ(loaded->settings_.magFilter, static_cast<uint32_t>(GL_NEAREST));

    TextureManager::reset();
    EXPECT_FALSE(manager().getTextureSettings("/Textures/other.png").premultiplyAlpha) << "reset drops the defaults";
}

TEST_F(TextureManagerTest, MissingOrMalformedSettingsFileChangesNothing)
{
    manager().loadTextureSettings("/Data/none.xml");
    // The Texture entry inside is well formed, so only the wrong root element can be the reason
    // for ignoring it.
    files.add("/Data/bad.xml", "<Wrong><Texture name=\"/Textures/a.png\" colorspace=\"r5g6b5\"/></Wrong>");
    manager().loadTextureSettings("/Data/bad.xml");
    EXPECT_TRUE(manager().mTextureSettings.empty());
}

TEST_F(TextureManagerTest, ContextLossBookkeepingWithoutGL)
{
    // The reload loop in the GL tests runs until this returns false, so an empty cache must end it
    // at once.
    EXPECT_FALSE(manager().reloadNextInvalidTexture()) << "empty cache";

    LoadRecorder a, b;
    request("/Textures/a.png", a, true);
    request("/Textures/b.png", b, true);
    // Deferred textures have no GL name, so they count as invalid just like textures lost with the
    // context.
    EXPECT_EQ(manager().countInvalidateTextures(), 2);
    // Clearing removes the entry itself, so the texture also leaves the count of those waiting for
    // a reload.
    manager().clearTexture("/Textures/a.png");
    EXPECT_EQ(manager().mTextures.count("/Textures/a.png"), 0u);
    EXPECT_EQ(manager().countInvalidateTextures(), 1);
}

} // namespace
