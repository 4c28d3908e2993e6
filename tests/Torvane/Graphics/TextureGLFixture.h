#pragma once

#include "Graphics/GraphicsGL.h"
#include "Graphics/QuadHelper.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "TextureTestSupport.h"
#include "support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace TestSupport {

// A 64 x 64 target under a y-up projection, so a texture drawn over the
// whole target shows its first row at the top. Files come from memory first,
// then from the texture fixtures folder.
class TextureGLTest : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        Torvane::GraphicsGL::resetState();
        Torvane::TextureManager::reset();
        files.reset(new MemoryFileHandler());
        Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(TEST_FIXTURES_DIR "/textures", 1);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrthof(0, 64, 0, 64, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        Torvane::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ZERO);
    }

    void TearDown() override
    {
        Torvane::TextureManager::reset();
        files.reset();
        Torvane::FileManager::reset();
        restoreDefaultGLState();
    }

    Torvane::TextureManager& manager() { return *Torvane::TextureManager::getManager(); }

    Torvane::SharedPtr<Torvane::Texture> load(const std::string& name, LoadRecorder& recorder)
    {
        return manager().getTexture(name, recorder.callback(), Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false);
    }

    Torvane::SharedPtr<Torvane::Texture> load(const std::string& name)
    {
        LoadRecorder recorder;
        return load(name, recorder);
    }

    // Draws the given texture-coordinate rectangle over the whole target.
    void draw(const Torvane::Texture& texture, const Torvane::Rect& uv)
    {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        Torvane::QuadHelper::drawQuad(texture.name_, Torvane::Vector2(32, 32), 0.0f, Torvane::Vector2(64, 64), uv,
                                      Torvane::Color::White);
    }

    // Draws the texture's image (without padding) over the whole target.
    void drawImage(const Torvane::Texture& texture)
    {
        draw(texture, Torvane::Rect(texture.minUV_, texture.maxUV_ - texture.minUV_));
    }

    Pixel at(int x, int y) { return gl().pixel(x, y); }

    // A settings record with nearest filtering, so texels show unblended.
    static Torvane::TextureSettings nearest()
    {
        Torvane::TextureSettings settings;
        settings.minFilter = GL_NEAREST;
        settings.magFilter = GL_NEAREST;
        return settings;
    }

    std::unique_ptr<MemoryFileHandler> files;
};

} // namespace TestSupport
