#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ParticleTest {

// A texture record with a GL name but no GL object: enough for the sprite
// batch to sort and build vertices without a context.
inline Torvane::SharedPtr<Torvane::Texture> fakeTexture(uint32_t name)
{
    Torvane::SharedPtr<Torvane::Texture> texture(new Torvane::Texture("fake", Torvane::TT_TEXTURE_2D));
    texture->name_ = name;
    texture->width_ = 8;
    texture->height_ = 8;
    texture->maxUV_ = Torvane::Vector2(1.0f, 1.0f);
    return texture;
}

// Every vertex collected by an open batch, layers ascending.
inline std::vector<Torvane::PositionTextureColorVert> batchVerts(const Torvane::SpriteBatch& batch)
{
    std::vector<Torvane::PositionTextureColorVert> out;
    for (const auto& layer : batch.getDrawActions())
        for (const Torvane::SpriteBatch::DrawAction* action : layer.second)
            out.insert(out.end(), action->verts.begin(), action->verts.end());
    return out;
}

inline int batchLayerCount(const Torvane::SpriteBatch& batch, int layer)
{
    const auto found = batch.getDrawActions().find(layer);
    return found == batch.getDrawActions().end() ? 0 : static_cast<int>(found->second.size());
}

// Captures standard error (the logger's output) while it lives.
class LogCapture {
public:
    LogCapture() { testing::internal::CaptureStderr(); }
    ~LogCapture()
    {
        if (!mTaken)
            testing::internal::GetCapturedStderr();
    }
    std::string text()
    {
        mTaken = true;
        return testing::internal::GetCapturedStderr();
    }

private:
    bool mTaken = false;
};

} // namespace ParticleTest
