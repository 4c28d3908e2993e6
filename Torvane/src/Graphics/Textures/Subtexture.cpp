/*
 * Describes a rectangle of a parent texture that can be drawn like a texture of its own. It
 * borrows the parent's GL name and holds a shared pointer to the parent, so the page stays alive
 * as long as the piece does.
 */
#include "Graphics/Textures/Subtexture.h"

#include "Graphics/Textures/TextureManager.h"
#include "Utilities/Assert.h"

namespace Torvane {

// parent must not be null, as its file name and GL name are read here. The file name is kept so
// that reloadParent can ask for the page again.
Subtexture::Subtexture(std::string name, SharedPtr<Texture> parent, const TextureData& data)
    : Texture(name, TT_SUBTEXTURE), parent_(parent), parentName_(parent->getFileName())
{
    width_ = data.width;
    height_ = data.height;
    contentSize_ = Vector2(static_cast<float>(data.width), static_cast<float>(data.height));
    maxUV_ = data.maxUV;
    minUV_ = data.minUV;
    offset_ = data.offset;
    flags_ = data.flags;
    name_ = parent->name_;
}

SharedPtr<Subtexture> createSubtexture(std::string name, SharedPtr<Texture> parent, const TextureData& data)
{
    return SharedPtr<Subtexture>(new Subtexture(name, parent, data));
}

void Subtexture::setData(SharedPtr<std::vector<Color>>)
{
    TORVANE_ASSERT("Torvane/include/Graphics/Textures/Subtexture", 0);
}

void Subtexture::writeToFile(std::string)
{
    TORVANE_ASSERT("Torvane/include/Graphics/Textures/Subtexture", 0);
}

void Subtexture::reloadParent(SharedPtr<Callback> callback)
{
    parent_ = TextureManager::getManager()->getTexture(parentName_, callback, FileManager::PP_PLATFORM_TAGS_FIRST,
                                                       false);
    // Reloading gives the page a new GL name, so the borrowed copy is taken afresh.
    name_ = parent_->name_;
}

} // namespace Torvane
