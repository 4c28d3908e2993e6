/*
 * Draws particles through textures, sprite batch and GL into a headless target, then reads single
 * pixels back. The fixture serves small one-colour PNGs from memory and resets the texture manager
 * before and after each test. One test takes an emitter from its XML file to the screen; the other
 * hands vertices built by a particle set straight to the batch. Both flush the batch before they
 * read pixels.
 */
#include "Graphics/GraphicsGL.h"
#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/Particles/ParticleEmitter.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/TextureManager.h"
#include "support/HeadlessGL.h"
#include "support/MemoryFiles.h"

#include "ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <vector>

namespace {

using Torvane::Color;
using Torvane::GraphicsGL;
using Torvane::SharedPtr;
using Torvane::SpriteBatch;
using Torvane::Texture;
using Torvane::Vector2;
using TestSupport::Pixel;

// What a pixel no particle has touched must read: the tests use it for samples just outside a
// shape.
const Pixel kClear{0, 0, 0, 0};

std::string solidPNG(int size, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> rgba;
    for (int i = 0; i < size * size; ++i)
        rgba.insert(rgba.end(), {r, g, b, 255});
    std::string png;
    stbi_write_png_to_func(
        [](void* context, void* data, int length) {
            // Appending, rather than assigning, keeps the image whole however many pieces the
            // encoder hands over.
            static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(length));
        },
        &png, size, size, 4, rgba.data(), size * 4);
    return png;
}

// Screen projection over the headless target, textures served from memory.
class ParticlesGLTest : public TestSupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        useScreenProjection();
        Torvane::TextureManager::reset();
        mFiles.add("/Particles/white.png", solidPNG(4, 255, 255, 255));
        mFiles.add("/Particles/green.png", solidPNG(4, 0, 255, 0));
    }

    // The error check comes last, so it also covers GL calls made by the cleanup above it.
    void TearDown() override
    {
        Torvane::TextureManager::reset();
        GraphicsGL::clearTextureBindings();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    SharedPtr<Texture> texture(const std::string& name)
    {
        return Torvane::TextureManager::getManager()->getTexture(name, SharedPtr<Torvane::Callback>(),
                                                                 Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false);
    }

    // gtest builds a new fixture for each test, so files added by one test are not seen by the
    // next. As a member it also outlives TearDown.
    TestSupport::FreshMemoryFiles mFiles;
};

TEST_F(ParticlesGLTest, EmitterFileTexturesDrawTheParticles)
{
    // The second Texture element has no path and must add no entry, hence one texture in the list
    // below.
    mFiles.add("/Particles/burst.xml", R"(<Emitter name="burst" maxParticles="4" active="1">
  <Textures><Texture path="/Particles/green.png"/><Texture/></Textures>
  <Particles number="1">
    <Size min="16 16"/>
    <ParticlesPerSecond min="10"/>
  </Particles>
</Emitter>)");
    Torvane::ParticleEmitter emitter(0);
    emitter.setLocalPosition(Vector2(32, 32));
    emitter.loadFromXML("/Particles/burst.xml", SharedPtr<Torvane::Callback>());
    ASSERT_EQ(emitter.mTextures.size(), 1u);
    EXPECT_EQ(emitter.mTextures[0]->width_, 4u);

    // At 10 particles per second, 0.1 s is due exactly one particle.
    emitter.update(0.1f);
    ASSERT_EQ(emitter.mParticleSet.mNumParticles, 1);
    SpriteBatch batch;
    batch.start();
    emitter.draw(&batch);
    batch.flush();
    const Pixel green{0, 255, 0, 255};
    EXPECT_EQ(gl().pixel(32, 32), green);
    // The 16-unit square spans 24 to 40 on both axes. This sample is 6 off centre each way, about
    // 8.5 in all, so a disc of radius 8 would miss it. The next two lie 12 to the side, outside
    // the square.
    EXPECT_EQ(gl().pixel(26, 38), green);
    EXPECT_EQ(gl().pixel(20, 32), kClear);
    EXPECT_EQ(gl().pixel(44, 32), kClear);
}

TEST_F(ParticlesGLTest, FluidTeardropsFillAsOneStrip)
{
    // Two fluid particles written back to back: one resting, one stretched
    // toward a tail above it. Their repeated end vertices must join them in
    // one strip without drawing anything between them.
    Torvane::FluidParticleSet set;
    set.initParticles(2);
    int resting = -1, moving = -1;
    set.addParticle(1.0f, Vector2(16, 32), Vector2(16, 16), resting);
    set.addParticle(1.0f, Vector2(48, 48), Vector2(16, 16), moving);
    // The tail point is 28 above the head at y 48, and the other point is halfway, at y 34.
    set.mParticles[static_cast<size_t>(moving)].mTrail[4] = Vector2(48, 20);
    set.mParticles[static_cast<size_t>(moving)].mTrail[2] = Vector2(48, 34);

    Torvane::PositionTextureColorVert verts[20];
    unsigned int count = 0;
    const Color red(255, 0, 0, 255);
    set.drawIntoVertBuffer(verts, count, 20, red, red, 0, 1, 1, true, 4, 0.0f, red, 0);
    // Ten vertices for each of the two particles, which fills the array exactly.
    ASSERT_EQ(count, 20u);
    std::vector<Vector2> positions, uvs;
    std::vector<Color> colors;
    // The batch takes positions, uvs and colours as separate arrays, so the interleaved vertices
    // are split first.
    for (const Torvane::PositionTextureColorVert& v : verts) {
        positions.push_back(v.position);
        uvs.push_back(v.uv);
        colors.push_back(v.color);
    }
    SpriteBatch batch;
    batch.start();
    batch.drawVerts(texture("/Particles/white.png"), count, false, positions.data(), uvs.data(), colors.data(),
                    Torvane::VCBM_MODULATE);
    batch.flush();

    const Pixel redPixel{255, 0, 0, 255};
    EXPECT_EQ(gl().pixel(16, 32), redPixel) << "resting centre";
    EXPECT_EQ(gl().pixel(16, 26), redPixel) << "inside the octagon of radius 8";
    EXPECT_EQ(gl().pixel(16, 42), kClear) << "outside it";
    EXPECT_EQ(gl().pixel(48, 48), redPixel) << "moving head";
    // 18 above the head, well past the radius of 8, so only the stretched shape can reach it.
    EXPECT_EQ(gl().pixel(48, 30), redPixel) << "toward the tail";
    EXPECT_EQ(gl().pixel(48, 58), kClear) << "behind the head";
    // The midpoint of the two centres, where a stray joining triangle would show.
    EXPECT_EQ(gl().pixel(32, 40), kClear) << "nothing between the two";
}

} // namespace
