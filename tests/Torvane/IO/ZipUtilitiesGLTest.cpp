/*
 * Counts file reads to show when applying an archive description makes textures and atlases that
 * are already loaded read their files again.
 */
#include "IO/ZipUtilities.h"

#include "Torvane/Graphics/TextureGLFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Torvane::ZipUtilities;

const char* const kAtlas = "/Textures/packed/atlas.xml";

class ZipUtilitiesGLTest : public TestSupport::TextureGLTest {
protected:
    void addSolid(const std::string& name)
    {
        files->add(name, TestSupport::encodePNG(2, 2, TestSupport::solidRGBA(2, 2, 10, 20, 30, 255)));
    }
};

// A texture is re-read only when asked to; an atlas unless told not to.
TEST_F(ZipUtilitiesGLTest, TexturesReloadOnlyWhenAskedAndAtlasesUnlessRefused)
{
    addSolid("/Textures/plain.png");
    addSolid("/Textures/asked.png");
    // Loading each asset once first fixes the baseline at one read, so a second read can come only
    // from the description.
    load("/Textures/plain.png");
    load("/Textures/asked.png");
    manager().loadTextureAtlas(kAtlas, Torvane::SharedPtr<Torvane::Callback>());
    ASSERT_EQ(files->readsOf(kAtlas), 1);

    // plain.png has no reload attribute and stays at 1 read, asked.png has reload="1" and goes to
    // 2, and the atlas, also without the attribute, goes to 2.
    files->add("/archive_desc.xml", std::string("<ArchiveDescription><Files>"
                                                "<Textures><Texture path=\"/Textures/plain.png\"/>"
                                                "<Texture path=\"/Textures/asked.png\" reload=\"1\"/></Textures>"
                                                "<Atlases><Atlas path=\"") +
                                        kAtlas + "\"/></Atlases></Files></ArchiveDescription>");
    ZipUtilities::LoadArchiveDescription("/archive_desc.xml", "/unused", false);
    EXPECT_EQ(files->readsOf("/Textures/plain.png"), 1);
    EXPECT_EQ(files->readsOf("/Textures/asked.png"), 2);
    EXPECT_EQ(files->readsOf(kAtlas), 2);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    files->add("/archive_desc.xml", std::string("<ArchiveDescription><Files><Atlases><Atlas path=\"") + kAtlas +
                                        "\" reload=\"0\"/></Atlases></Files></ArchiveDescription>");
    ZipUtilities::LoadArchiveDescription("/archive_desc.xml", "/unused", false);
    // Still 2, the count left by the first description: reload="0" overrides the atlas default, so
    // this round read nothing.
    EXPECT_EQ(files->readsOf(kAtlas), 2);
}

} // namespace
