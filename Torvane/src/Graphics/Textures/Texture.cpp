/*
 * Supplies the state and default behaviour that concrete textures build on. Most operations do
 * nothing here, and a new texture has no GL name until a derived class creates one.
 */
#include "Graphics/Textures/Texture.h"

namespace Torvane {

Texture::Texture(const std::string& fileName, TextureSettings settings, TextureType type)
    : fileName_(fileName), settings_(settings), name_(NO_TEXTURE), width_(0), height_(0), flags_(0),
      opaque_(false), textureType_(type)
{
}

Texture::Texture(const std::string& fileName, TextureType type) : Texture(fileName, TextureSettings(), type) {}

Texture::~Texture() {}

void Texture::setData(SharedPtr<std::vector<Color>>) {}

void Texture::setData(SharedPtr<std::vector<Color>>, int, int, int, int, int, int, int) {}

void Texture::writeToFile(std::string) {}

void Texture::reload(SharedPtr<Callback>, FileManager::PlatformPolicy) {}

// Makes no GL call. Texture2D then finds nothing to bind, upload or delete.
void Texture::invalidate()
{
    name_ = NO_TEXTURE;
}

void Texture::clearGlMem() {}

void Texture::getData(SharedPtr<Callback> callback)
{
    _getData(callback);
}

void Texture::_getData(SharedPtr<Callback> callback)
{
    if (!callback)
        return;
    // The parameters live on the stack, so they are valid only during the call. imageBuffer_ may
    // be null, in which case the callback gets no pixels.
    GetDataCallbackParameters parameters{this, imageBuffer_};
    callback->invoke(&parameters);
}

void Texture::_applySettings() {}

} // namespace Torvane
