#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/Textures/TextureSettings.h"
#include "IO/FileManager.h"
#include "Math/Vector2.h"
#include "Utilities/Callback.h"
#include "Utilities/Color.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Torvane {

enum TextureType : int32_t {
    TT_TEXTURE_2D = 0,
    TT_SUBTEXTURE = 1,
    TT_RENDER_TEXTURE = 2,
};

// GL name of a texture that has no GL texture.
constexpr uint32_t NO_TEXTURE = 0xFFFFFFFFu;

// A named image in GL memory, held everywhere by SharedPtr<Texture>. The
// fields are read directly by the sprite batch, fonts, animations and render
// textures.
class Texture {
public:
    // What a data request's callback receives; `data` may be empty when the
    // pixels could not be had.
    struct GetDataCallbackParameters {
        Texture* texture;
        SharedPtr<std::vector<Color>> data;
    };

    Texture(const std::string& fileName, TextureSettings settings, TextureType type);
    Texture(const std::string& fileName, TextureType type);
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    virtual void setData(SharedPtr<std::vector<Color>> data);
    virtual void setData(SharedPtr<std::vector<Color>> data, int s_x, int s_y, int d_x, int d_y, int width,
                         int height, int srcWidth);
    virtual void writeToFile(std::string path);
    virtual void reload(SharedPtr<Callback> callback, FileManager::PlatformPolicy policy);
    // Forgets the GL texture without GL calls (the context is gone).
    virtual void invalidate();
    virtual void clearGlMem();

    // The pixels (width_ x height_ colours) through the callback.
    void getData(SharedPtr<Callback> callback);
    const std::string& getFileName() const { return fileName_; }

    std::string fileName_;
    TextureSettings settings_;
    uint32_t name_;
    uint32_t width_;
    uint32_t height_;
    Vector2 maxUV_;
    Vector2 minUV_;
    Vector2 contentSize_;
    Vector2 offset_;
    uint32_t flags_;
    // Every texel of the GL texture, padding included, has full alpha: a
    // quad of it drawn with full alpha hides what is beneath.
    bool opaque_;
    SharedPtr<std::vector<Color>> imageBuffer_;
    TextureType textureType_;

protected:
    friend class TextureManager;

    virtual void _getData(SharedPtr<Callback> callback);
    // Sends the sampling parameters of settings_ to GL.
    virtual void _applySettings();
};

} // namespace Torvane
