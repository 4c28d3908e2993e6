#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"
#include "IO/FileManager.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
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

// Serves files from memory ahead of the standard handler while it lives.
class MemoryFiles : public Torvane::FileManager::FileHandler {
public:
    using FileManager = Torvane::FileManager;

    MemoryFiles()
    {
        FileManager::reset();
        FileManager::getInstancePtr()->addFileHandler(10, this);
    }
    ~MemoryFiles() override
    {
        FileManager::getInstancePtr()->removeFileHandler(this);
        FileManager::reset();
    }

    void add(const std::string& name, const std::string& bytes) { mFiles[name] = bytes; }

    void fileExists(const std::string&, Torvane::SharedPtr<Torvane::Callback> callback,
                    const Torvane::PropertyList& userData, FileManager::RequestId request,
                    FileManager::PlatformPolicy) override
    {
        FileManager::getInstancePtr()->_existFail(request, this, callback, userData);
    }

    void readFile(const std::string& name, Torvane::SharedPtr<Torvane::Callback> callback,
                  const Torvane::PropertyList& userData, FileManager::RequestId request,
                  FileManager::PlatformPolicy) override
    {
        FileManager* manager = FileManager::getInstancePtr();
        const auto found = mFiles.find(name);
        if (found == mFiles.end()) {
            manager->_readFail(request, this, callback, userData);
            return;
        }
        manager->_readSuccess(request, this);
        char* buffer = new char[found->second.size()];
        std::memcpy(buffer, found->second.data(), found->second.size());
        FileManager::ReadFileCallbackParameters parameters{name, buffer, found->second.size(), name, getName(),
                                                           &userData};
        if (callback)
            callback->invoke(&parameters);
        else
            delete[] buffer;
    }

    std::string getName() const override { return "PARTICLE_FILES"; }

private:
    std::map<std::string, std::string> mFiles;
};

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
