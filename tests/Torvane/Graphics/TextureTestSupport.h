#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/Texture.h"
#include "IO/FileManager.h"
#include "Utilities/Callback.h"
#include "support/MemoryFiles.h"

#include <stb_image_write.h>

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

// The name texture and widget tests know the fresh-manager memory files by.
using MemoryFileHandler = FreshMemoryFiles;

// A PNG of the given RGBA pixels (rows from the top).
inline std::vector<uint8_t> encodePNG(int width, int height, const std::vector<uint8_t>& rgba)
{
    std::vector<uint8_t> png;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<uint8_t>*>(context);
            const auto* bytes = static_cast<const uint8_t*>(data);
            out->insert(out->end(), bytes, bytes + size);
        },
        &png, width, height, 4, rgba.data(), width * 4);
    return png;
}

// Width x height pixels of one colour.
inline std::vector<uint8_t> solidRGBA(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = r;
        rgba[i + 1] = g;
        rgba[i + 2] = b;
        rgba[i + 3] = a;
    }
    return rgba;
}

// Puts the state GraphicsGL manages back to GL's defaults, so that tests run
// later in the same process (raw GL ones included) start from them.
inline void restoreDefaultGLState()
{
    using Torvane::GraphicsGL;
    GraphicsGL::resetState();
    for (int unit : {1, 0}) {
        GraphicsGL::setActiveTexture(unit);
        GraphicsGL::setTextureEnvironmentMode(Torvane::VCBM_MODULATE);
        GraphicsGL::setTextureEnabled(false);
        GraphicsGL::disableTextureClientState();
        GraphicsGL::bindTexture(0);
    }
    GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ZERO);
    GraphicsGL::setBlending(false);
    GraphicsGL::disableVertexClientState();
    GraphicsGL::disableColorClientState();
    glColor4f(1, 1, 1, 1);
}

// Records what a texture load callback receives: the texture's name, or
// null for a failed load.
struct LoadRecorder {
    std::vector<std::string> names;
    int failures = 0;

    int calls() const { return static_cast<int>(names.size()) + failures; }
    void onLoaded(void* data)
    {
        if (data)
            names.push_back(*static_cast<std::string*>(data));
        else
            ++failures;
    }
    Torvane::SharedPtr<Torvane::Callback> callback()
    {
        return Torvane::static_pointer_cast<Torvane::Callback>(Torvane::SharedPtr<Torvane::MemberCallback<LoadRecorder>>(
            new Torvane::MemberCallback<LoadRecorder>(this, &LoadRecorder::onLoaded)));
    }
};

// Records what a data request's callback receives.
struct DataRecorder {
    int calls = 0;
    Torvane::SharedPtr<std::vector<Torvane::Color>> data;

    void onData(void* parameters)
    {
        ++calls;
        data = static_cast<Torvane::Texture::GetDataCallbackParameters*>(parameters)->data;
    }
    Torvane::SharedPtr<Torvane::Callback> callback()
    {
        return Torvane::static_pointer_cast<Torvane::Callback>(Torvane::SharedPtr<Torvane::MemberCallback<DataRecorder>>(
            new Torvane::MemberCallback<DataRecorder>(this, &DataRecorder::onData)));
    }
};

} // namespace TestSupport
