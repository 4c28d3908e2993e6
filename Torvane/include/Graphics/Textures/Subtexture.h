#pragma once

#include "Graphics/Textures/Texture.h"
#include "Graphics/Textures/TextureData.h"

namespace Torvane {

// One rectangle of an atlas texture. It owns no GL texture: its name_ is a
// copy of the parent's, and NO_TEXTURE while the parent is not held.
class Subtexture : public Texture {
public:
    Subtexture(std::string name, SharedPtr<Texture> parent, const TextureData& data);

    using Texture::setData;
    // Programming errors: a subtexture has no pixels of its own.
    void setData(SharedPtr<std::vector<Color>> data) override;
    void writeToFile(std::string path) override;

    // Asks the texture manager for the atlas texture again (loading it when
    // needed) and takes its GL name.
    void reloadParent(SharedPtr<Callback> callback);

    SharedPtr<Texture> parent_;
    std::string parentName_;
};

SharedPtr<Subtexture> createSubtexture(std::string name, SharedPtr<Texture> parent, const TextureData& data);

} // namespace Torvane
