#pragma once

#include "Graphics/Textures/Texture.h"

namespace Torvane {

// A texture loaded from a file of the content tree: PNG or JPEG, the raw
// ".trvtex" file or PVR. The load runs inside loadFromFile with the standard
// file handler, and its callback is told exactly once: with a pointer to the
// texture's name (a std::string) when the upload is done, or with null when
// the file, its placeholder and the decode all failed.
class Texture2D : public Texture {
public:
    enum SourceFormat : uint32_t {
        SF_IMAGE = 0,
        SF_PVR = 1,
        SF_RAW = 2,
    };

    Texture2D(const std::string& name, TextureSettings settings);
    ~Texture2D() override;

    using Texture::setData;
    // Replaces the pixel copy from getData and uploads it again.
    void setData(SharedPtr<std::vector<Color>> data) override;
    // Copies a region of `data` (rows of srcWidth colours) into the pixel
    // copy at (d_x, d_y) and uploads it again. Regions or sources that do not
    // fit are refused with a log line.
    void setData(SharedPtr<std::vector<Color>> data, int s_x, int s_y, int d_x, int d_y, int width, int height,
                 int srcWidth) override;
    void reload(SharedPtr<Callback> callback, FileManager::PlatformPolicy policy) override;
    void clearGlMem() override;

    void loadFromFile(SharedPtr<Callback> callback, FileManager::PlatformPolicy policy);
    void initFromFileName();

    // Bytes of GL memory the uploaded image takes, 0 without one. Grey
    // images go up as luminance and alpha: two bytes a texel.
    size_t glBytes() const { return name_ == NO_TEXTURE ? 0 : glBytes_; }
    // The pixels are the placeholder picture that stands in for a missing
    // file, not the texture's own.
    bool isPlaceholder() const { return placeholder_; }

    static SharedPtr<std::vector<Color>> bufferFromImageData(unsigned char* pixels, int width, int height);

protected:
    void _getData(SharedPtr<Callback> callback) override;
    void _applySettings() override;

private:
    void _fileLoaded(void* result);
    void _readFile(const std::string& path, int upload, int keepBuffer, FileManager::PlatformPolicy policy);
    // Tells whoever waits on this load that it failed.
    void _reportFailure(bool upload, bool dataRequest);
    // True when the read came from downloaded content and the shipped file is
    // being read in its place.
    bool _readShippedInstead(const FileManager::ReadFileCallbackParameters& result, const std::string& reason);
    void _deleteGlTexture();
    void _uploadImageBuffer();

    SharedPtr<Callback> getDataCallback_;
    SharedPtr<Callback> loadCallback_;
    FileManager::PlatformPolicy platformPolicy_;
    uint32_t sourceFormat_;
    size_t glBytes_ = 0;
    bool placeholder_ = false;
};

SharedPtr<Texture2D> createTexture2D(const std::string& name);
SharedPtr<Texture2D> createTexture2D(const std::string& name, TextureSettings settings);

} // namespace Torvane
