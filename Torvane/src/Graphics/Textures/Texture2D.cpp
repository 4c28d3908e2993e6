/*
 * Loads a 2D texture from file, uploads it to GL and hands out or changes its pixels. A load and a
 * pixel request both go through one file read that ends in _fileLoaded, and flags carried with the
 * read say whether to upload, keep the pixels, or report to which callback. Missing files are
 * retried with a placeholder and undecodable ones possibly with the shipped picture, so one
 * request may pass through _fileLoaded several times. Pixel changes work on imageBuffer_, which a
 * pixel request has to fill first, and then upload the whole picture again.
 */
#include "Graphics/Textures/Texture2D.h"

#include "Graphics/GLHeaders.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/ImageDecoder.h"
#include "Graphics/Textures/PixelConversion.h"
#include "Graphics/Textures/TextureFileFormats.h"
#include "Utilities/Assert.h"
#include "Utilities/Logger.h"
#include "Utilities/PropertyList.h"
#include "Utilities/StringHelper.h"

#include <climits>
#include <cstring>
#include <memory>
#include <type_traits>

namespace Torvane {

namespace {

const char* const kChannel = "Torvane";
// The largest image the cap allows, stored raw, and room for a header.
constexpr unsigned long kMaxTextureFileSize =
    static_cast<unsigned long>(kMaxTextureDimension) * kMaxTextureDimension * 4ul + 64ul * 1024ul;

static_assert(sizeof(Color) == 4 && std::is_trivially_copyable<Color>::value,
              "pixel copies are handed to GL as RGBA bytes");

// Rows of 16-bit or narrow textures are not 4-byte aligned; GL must not read
// past them. Returns the bytes a texel takes in GL memory.
uint32_t uploadLevelZero(uint32_t width, uint32_t height, TextureInMemoryColorspace colorspace, bool luminanceAlpha,
                         const void* pixels)
{
    GLenum format = GL_RGBA;
    GLenum type = GL_UNSIGNED_BYTE;
    uint32_t bytes = 4;
    switch (colorspace) {
    case TIMC_R5G6B5:
        format = GL_RGB;
        type = GL_UNSIGNED_SHORT_5_6_5;
        bytes = 2;
        break;
    case TIMC_R5G5B5A1:
        type = GL_UNSIGNED_SHORT_5_5_5_1;
        bytes = 2;
        break;
    case TIMC_R4G4B4A4:
        type = GL_UNSIGNED_SHORT_4_4_4_4;
        bytes = 2;
        break;
    default:
        // Only the 32-bit colour space looks at this flag; the 16-bit ones already take two bytes
        // per texel.
        if (luminanceAlpha) {
            format = GL_LUMINANCE_ALPHA;
            bytes = 2;
        }
        break;
    }
    GLint alignment = 4;
    // A row one texel wide takes 2 bytes in a 16-bit format, but at an alignment of 4 GL would
    // step 4 bytes to the next. The old value is put back for other uploads.
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // OpenGL ES wants the internal format to equal the pixel format, so format is passed for both.
    glTexImage2D(GL_TEXTURE_2D, 0, format, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, format,
                 type, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    return bytes;
}

// Decoded pixels come from the C heap, so a unique_ptr must not release them with delete.
struct DecodedImageFree {
    void operator()(unsigned char* pixels) const { ImageDecoder::freeImageData(pixels); }
};

// Empties the member before its callback runs. A callback that starts a new request can then store
// its own callback there without having it cleared afterwards.
template <typename T>
SharedPtr<T> take(SharedPtr<T>& pointer)
{
    SharedPtr<T> taken = pointer;
    pointer.reset();
    return taken;
}

} // namespace

Texture2D::Texture2D(const std::string& name, TextureSettings settings)
    : Texture(name, settings, TT_TEXTURE_2D), platformPolicy_(FileManager::PP_PLATFORM_TAGS_FIRST),
      sourceFormat_(SF_IMAGE)
{
}

Texture2D::~Texture2D()
{
    if (name_ != NO_TEXTURE) {
        _deleteGlTexture();
        imageBuffer_.reset();
    }
}

SharedPtr<Texture2D> createTexture2D(const std::string& name)
{
    return SharedPtr<Texture2D>(new Texture2D(name, TextureSettings()));
}

SharedPtr<Texture2D> createTexture2D(const std::string& name, TextureSettings settings)
{
    return SharedPtr<Texture2D>(new Texture2D(name, settings));
}

// There is one slot for the load callback, so a second load begun before the first ends replaces
// it. The policy is remembered for later pixel requests, which read the file again.
void Texture2D::loadFromFile(SharedPtr<Callback> callback, FileManager::PlatformPolicy policy)
{
    loadCallback_ = callback;
    platformPolicy_ = policy;
    sourceFormat_ = SF_IMAGE;
    initFromFileName();
}

void Texture2D::initFromFileName()
{
    _readFile(fileName_, 1, 0, platformPolicy_);
}

// The two flags travel with the read and not in members, so a load and a pixel request that
// overlap are still told apart when they finish.
void Texture2D::_readFile(const std::string& path, int upload, int keepBuffer, FileManager::PlatformPolicy policy)
{
    placeholder_ = false;
    PropertyList userData;
    userData.setValueForKey("init_tex", Property(upload));
    userData.setValueForKey("keep_buffer", Property(keepBuffer));
    FileManager::setMaxFileSize(userData, kMaxTextureFileSize);
    SharedPtr<Callback> callback = static_pointer_cast<Callback>(
        SharedPtr<MemberCallback<Texture2D>>(new MemberCallback<Texture2D>(this, &Texture2D::_fileLoaded)));
    FileManager::getInstancePtr()->readFile(path, callback, userData, policy);
}

void Texture2D::reload(SharedPtr<Callback> callback, FileManager::PlatformPolicy policy)
{
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "Texture2D::reload( %s )\n", fileName_.c_str());
    // _fileLoaded asserts that there is no GL name when it uploads, so the old texture has to go
    // before the new read starts.
    if (name_ != NO_TEXTURE) {
        _deleteGlTexture();
        name_ = NO_TEXTURE;
    }
    loadFromFile(callback, policy);
}

void Texture2D::clearGlMem()
{
    if (name_ == NO_TEXTURE)
        return;
    _deleteGlTexture();
    imageBuffer_.reset();
}

// GL may give a deleted number out again, so the bindings GraphicsGL holds are cleared in the same
// step. name_ is not changed here.
void Texture2D::_deleteGlTexture()
{
    const GLuint name = name_;
    glDeleteTextures(1, &name);
    GraphicsGL::clearTextureBindings();
}

void Texture2D::_applySettings()
{
    if (name_ == NO_TEXTURE)
        return;
    // Parameters apply to the bound texture. _fileLoaded also relies on this binding, as its
    // upload follows without another one.
    GraphicsGL::bindTexture(name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(settings_.minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(settings_.magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(settings_.wrapU));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(settings_.wrapV));
}

// pixels must hold width x height RGBA texels. They are copied, so the caller still owns the
// block.
SharedPtr<std::vector<Color>> Texture2D::bufferFromImageData(unsigned char* pixels, int width, int height)
{
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    SharedPtr<std::vector<Color>> buffer(new std::vector<Color>(count));
    std::memcpy(buffer->data(), pixels, count * sizeof(Color));
    return buffer;
}

// A compressed texture or an existing pixel copy is answered before this returns; otherwise the
// answer comes when the file has been read. The callback receives imageBuffer_ itself, not a copy,
// so changes made through it reach this texture's pixels.
void Texture2D::_getData(SharedPtr<Callback> callback)
{
    if (sourceFormat_ == SF_PVR) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "cannot get data on compressed texture '%s'!\n",
                       fileName_.c_str());
        // The requester is still told, with no pixels.
        if (callback) {
            GetDataCallbackParameters parameters{this, SharedPtr<std::vector<Color>>()};
            callback->invoke(&parameters);
        }
        return;
    }
    if (imageBuffer_) {
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "Texture2D::_getData() - returning EXISTING data\n");
        Texture::_getData(callback);
        return;
    }
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "Texture2D::_getData() - reading data from disk\n");
    getDataCallback_ = callback;
    _readFile(fileName_, 0, 1, platformPolicy_);
}

void Texture2D::setData(SharedPtr<std::vector<Color>> data)
{
    if (sourceFormat_ == SF_PVR) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Cannot set data on compressed texture '%s'!\n",
                       fileName_.c_str());
        return;
    }
    TORVANE_ASSERT("Torvane/src/Graphics/Textures/Texture2D", data.get() != nullptr);
    // The copy exists only after a pixel request has succeeded, so getData has to come before
    // setData.
    if (!imageBuffer_) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "no pixel copy of texture '%s' to set data on\n",
                       fileName_.c_str());
        return;
    }
    TORVANE_ASSERT("Torvane/src/Graphics/Textures/Texture2D", data->size() == imageBuffer_->size());
    *imageBuffer_ = *data;
    _uploadImageBuffer();
}

void Texture2D::setData(SharedPtr<std::vector<Color>> data, int s_x, int s_y, int d_x, int d_y, int width,
                        int height, int srcWidth)
{
    if (sourceFormat_ == SF_PVR) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Cannot set data on compressed texture '%s'!\n",
                       fileName_.c_str());
        return;
    }
    if (!data || !imageBuffer_) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "no pixel data to set on texture '%s'\n",
                       fileName_.c_str());
        return;
    }
    // 64-bit sums: callers' sizes may come from content and must not wrap.
    const int64_t sx = s_x, sy = s_y, dx = d_x, dy = d_y, w = width, h = height, sw = srcWidth;
    // The target must lie inside the padded size, and imageBuffer_ must cover that size. On a
    // texture 256 wide, a region 64 wide at d_x 200 would end at 264 and is refused.
    const bool regionFits = sx >= 0 && sy >= 0 && dx >= 0 && dy >= 0 && w >= 0 && h >= 0 &&
                            dx + w <= width_ && dy + h <= height_ &&
                            static_cast<uint64_t>(width_) * height_ <= imageBuffer_->size();
    // A row may not run over the source width, and the last pixel read must exist. Reading 10 x 3
    // from (0, 2) at a source width of 64 needs 4 * 64 + 10 = 266 pixels. An empty region reads
    // nothing, so it skips the second test.
    const bool sourceFits = sx + w <= sw && (h == 0 || w == 0 || (sy + h - 1) * sw + sx + w <=
                                                                     static_cast<int64_t>(data->size()));
    if (!regionFits || !sourceFits) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                       "setData region %d,%d %dx%d from %d,%d (source width %d) does not fit texture '%s'\n",
                       d_x, d_y, width, height, s_x, s_y, srcWidth, fileName_.c_str());
        return;
    }
    for (int64_t r = 0; r < h; ++r) {
        const Color* src = data->data() + (sy + r) * sw + sx;
        Color* dst = imageBuffer_->data() + dx + static_cast<int64_t>(width_) * (dy + r);
        // data may be imageBuffer_ itself, as getData hands that out, so source and target rows
        // can overlap.
        std::memmove(dst, src, static_cast<size_t>(w) * sizeof(Color));
    }
    _uploadImageBuffer();
}

void Texture2D::_uploadImageBuffer()
{
    if (name_ == NO_TEXTURE)
        return;
    if (imageBuffer_->size() != static_cast<size_t>(width_) * height_) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "pixel copy of texture '%s' does not match its size\n",
                       fileName_.c_str());
        return;
    }
    GraphicsGL::bindTexture(name_);
    // Pixels are kept only for R8G8B8A8, so that format is fixed here. A grey texture first stored
    // as luminance and alpha grows to four bytes per texel, and glBytes_ is updated to match.
    glBytes_ = static_cast<size_t>(width_) * height_ *
               uploadLevelZero(width_, height_, TIMC_R8G8B8A8, false, imageBuffer_->data());
}

// Load callbacks learn of failure from a null argument, data callbacks from parameters without
// pixels. The flags limit this to the request that failed, so another one still waiting keeps its
// callback.
void Texture2D::_reportFailure(bool upload, bool dataRequest)
{
    SharedPtr<Callback> load = upload ? take(loadCallback_) : SharedPtr<Callback>();
    SharedPtr<Callback> dataCallback = dataRequest ? take(getDataCallback_) : SharedPtr<Callback>();
    if (load)
        load->invoke(nullptr);
    if (dataCallback) {
        GetDataCallbackParameters parameters{this, SharedPtr<std::vector<Color>>()};
        dataCallback->invoke(&parameters);
    }
}

// A picture that cannot be decoded is reported once; a downloaded one is set
// aside and the same name read again, which now finds the shipped picture.
bool Texture2D::_readShippedInstead(const FileManager::ReadFileCallbackParameters& result, const std::string& reason)
{
    // False means that no new read was started and the caller has to report the failure. True
    // means _fileLoaded will be called again, so the caller must not report yet.
    if (!FileManager::getInstancePtr()->setAsideUnreadable(result, reason))
        return false;
    SharedPtr<Callback> callback = static_pointer_cast<Callback>(
        SharedPtr<MemberCallback<Texture2D>>(new MemberCallback<Texture2D>(this, &Texture2D::_fileLoaded)));
    // Passing the same user data on keeps the upload and keep flags for the second read.
    const PropertyList userData = result.userData ? *result.userData : PropertyList();
    FileManager::getInstancePtr()->readFile(result.path, callback, userData, platformPolicy_);
    return true;
}

void Texture2D::_fileLoaded(void* data)
{
    auto* result = static_cast<FileManager::ReadFileCallbackParameters*>(data);
    // Takes ownership of the file buffer, so each early return below releases it.
    std::unique_ptr<char[]> file(result->buffer);
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "texture file loaded (%s)\n", fileName_.c_str());

    const PropertyList userData = result->userData ? *result->userData : PropertyList();
    const Property* initTex = userData.getValueForKey("init_tex");
    const Property* keepBuffer = userData.getValueForKey("keep_buffer");
    const bool upload = initTex && initTex->asInt() == 1;
    const bool dataRequest = keepBuffer && keepBuffer->asInt() == 1;

    if (!file) {
        // The placeholder is tried once: if the path that failed already was NO_TEX.png, the
        // request ends here instead of asking for it forever.
        if (StringHelper::stringContains(result->path, "NO_TEX.png")) {
            Logger::printf(kChannel, Logger::SEVERITY_ERROR, "texture '%s' and its placeholder %s are missing\n",
                           fileName_.c_str(), result->path.c_str());
            _reportFailure(upload, dataRequest);
            return;
        }
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "FAILED TO FIND TEXTURE: %s\n", result->path.c_str());
        placeholder_ = true;
        SharedPtr<Callback> callback = static_pointer_cast<Callback>(
            SharedPtr<MemberCallback<Texture2D>>(new MemberCallback<Texture2D>(this, &Texture2D::_fileLoaded)));
        FileManager::getInstancePtr()->readFile(StringHelper::getPath(result->path) + "NO_TEX.png", callback,
                                                userData, FileManager::PP_PLATFORM_TAGS_FIRST);
        return;
    }

    // Taken from each file read: a retry may read another file than the one
    // before (the shipped one, or the placeholder).
    const std::string extension = StringHelper::getExtension(result->path);
    // The format decides more than the loader used below: getData and setData refuse a texture
    // marked SF_PVR.
    if (extension == ".pvr")
        sourceFormat_ = SF_PVR;
    else if (extension == ".trvtex")
        sourceFormat_ = SF_RAW;
    else
        sourceFormat_ = SF_IMAGE;

    bool keep = dataRequest;
    // The kept pixels are 32-bit Colors, which 16-bit or compressed data cannot fill. dataRequest
    // stays set, so the requester is still answered, without pixels.
    if (keep && (settings_.colorspace != TIMC_R8G8B8A8 || sourceFormat_ == SF_PVR)) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                       "cannot keep the pixels of '%s': its colour space is not R8G8B8A8\n", fileName_.c_str());
        keep = false;
    }

    auto* bytes = reinterpret_cast<unsigned char*>(file.get());
    // The readers take 32-bit lengths; a shorter view is still checked safely.
    const unsigned int length = result->length > UINT_MAX ? UINT_MAX : static_cast<unsigned int>(result->length);
    int w = 0;
    int h = 0;
    const unsigned char* pixels = nullptr;
    std::vector<uint8_t> converted;
    unsigned int glFormat = 0;
    unsigned int compressedSize = 0;

    if (sourceFormat_ == SF_PVR) {
        pixels = loadPVR(bytes, length, w, h, glFormat, compressedSize);
        if (!pixels) {
            if (!_readShippedInstead(*result, "not a readable compressed image"))
                _reportFailure(upload, dataRequest);
            return;
        }
        if (upload && !GraphicsGL::getExtensions().hasPVRTC) {
            Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                           "cannot upload '%s': this GL has no PVRTC support (point the texture's uncompressedExt "
                           "setting at png)\n",
                           result->path.c_str());
            _reportFailure(upload, dataRequest);
            return;
        }
    } else if (sourceFormat_ == SF_RAW) {
        TextureInMemoryColorspace colorspace = TIMC_R8G8B8A8;
        pixels = loadTRVT(bytes, length, w, h, colorspace);
        if (!pixels) {
            if (!_readShippedInstead(*result, "not a readable raw texture"))
                _reportFailure(upload, dataRequest);
            return;
        }
        // The file's own layout replaces the one in the settings.
        settings_.colorspace = colorspace;
    }
    std::unique_ptr<unsigned char, DecodedImageFree> decoded;
    if (sourceFormat_ == SF_IMAGE) {
        int channels = 0;
        decoded.reset(ImageDecoder::loadImageFromMemory(bytes, result->length, w, h, channels));
        // The decoded pixels are a separate allocation, so the file can go now and the two are not
        // held during conversion.
        file.reset();
        if (!decoded) {
            if (!_readShippedInstead(*result, std::string("not a readable image: ") + ImageDecoder::lastResult()))
                _reportFailure(upload, dataRequest);
            return;
        }
    }

    // A 300 x 200 picture gets a 512 x 256 texture.
    const uint32_t potW = PixelConversion::nextPowerOfTwo(static_cast<uint32_t>(w));
    const uint32_t potH = PixelConversion::nextPowerOfTwo(static_cast<uint32_t>(h));
    const size_t texels = static_cast<size_t>(potW) * potH;
    bool luminanceAlpha = false;
    // Without an alpha channel in GL memory every texel is opaque.
    bool opaque = sourceFormat_ != SF_PVR && settings_.colorspace == TIMC_R5G6B5;
    if (decoded) {
        // Most content is already power-of-two RGBA: converted where it was
        // decoded, without a second copy of the image.
        uint8_t* prepared = nullptr;
        // Needs a power-of-two size and four bytes per texel, so w x h equals texels and the whole
        // block can be converted.
        if (PixelConversion::uploadsInPlace(static_cast<uint32_t>(w), static_cast<uint32_t>(h), potW, potH,
                                            settings_)) {
            PixelConversion::convert(decoded.get(), texels, settings_);
            prepared = decoded.get();
        } else {
            converted = PixelConversion::prepareForUpload(decoded.get(), static_cast<uint32_t>(w),
                                                          static_cast<uint32_t>(h), potW, potH, settings_);
            decoded.reset();
            prepared = converted.data();
        }
        // Tested after conversion, which may have scaled alpha. Padding has alpha 0, so a picture
        // that had to be padded does not count as opaque.
        if (settings_.colorspace == TIMC_R8G8B8A8)
            opaque = PixelConversion::isOpaque(prepared, texels);
        // Grey pictures (font pages, greyscaled art) lose nothing as
        // luminance and alpha, at half the GL memory.
        if (upload && !keep && settings_.colorspace == TIMC_R8G8B8A8 && PixelConversion::isGrey(prepared, texels)) {
            // Has to follow the opacity test, because it overwrites the RGBA layout that test
            // reads. Pixels to be kept are not packed, since bufferFromImageData copies four bytes
            // per texel.
            PixelConversion::packLuminanceAlpha(prepared, texels);
            luminanceAlpha = true;
        }
        pixels = prepared;
    }

    if (upload) {
        TORVANE_ASSERT("Torvane/src/Graphics/Textures/Texture2D", name_ == NO_TEXTURE);
        GLuint name = 0;
        glGenTextures(1, &name);
        name_ = name;
        // The new number may be one that was in use before, so old bindings are cleared before
        // _applySettings binds it.
        GraphicsGL::clearTextureBindings();
        _applySettings();
        if (sourceFormat_ == SF_PVR) {
            glCompressedTexImage2D(GL_TEXTURE_2D, 0, glFormat, static_cast<GLsizei>(potW),
                                   static_cast<GLsizei>(potH), 0, static_cast<GLsizei>(compressedSize), pixels);
            glBytes_ = compressedSize;
            const GLenum error = glGetError();
            if (error != GL_NO_ERROR)
                Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                               "Error creating gl texture from compressed data for file '%s' --> 0x%04X\n",
                               fileName_.c_str(), error);
        } else {
            // At 512 x 256 this is 524288 bytes as RGBA and 262144 as luminance and alpha.
            glBytes_ = texels * uploadLevelZero(potW, potH, settings_.colorspace, luminanceAlpha, pixels);
        }
        contentSize_ = Vector2(static_cast<float>(w), static_cast<float>(h));
        opaque_ = opaque;
        width_ = potW;
        height_ = potH;
        // width_ and height_ hold the padded size, contentSize_ the picture's own. For 300 x 200
        // in 512 x 256, maxUV_ is about (0.586, 0.781), where the padding begins.
        maxUV_ = Vector2(static_cast<float>(w) / potW, static_cast<float>(h) / potH);
    }

    SharedPtr<std::vector<Color>> kept;
    if (keep && sourceFormat_ == SF_IMAGE) {
        // Copied at the padded size, which is the size setData and _uploadImageBuffer compare
        // against.
        imageBuffer_ = bufferFromImageData(const_cast<unsigned char*>(pixels), static_cast<int>(potW),
                                           static_cast<int>(potH));
        kept = imageBuffer_;
    }

    // Everything is in place before anyone is told: a callback may start the
    // next request on this texture.
    file.reset();
    decoded.reset();
    converted.clear();
    // Both callbacks are taken before either runs, so a request started by the first cannot be
    // answered with this read's result.
    SharedPtr<Callback> load = upload ? take(loadCallback_) : SharedPtr<Callback>();
    SharedPtr<Callback> dataCallback = dataRequest ? take(getDataCallback_) : SharedPtr<Callback>();
    // A non-null name tells the load callback that it succeeded. For a placeholder it is still the
    // requested name, not NO_TEX.png.
    std::string loadedName = fileName_;
    if (load)
        load->invoke(&loadedName);
    if (dataCallback) {
        GetDataCallbackParameters parameters{this, kept};
        dataCallback->invoke(&parameters);
    }
}

} // namespace Torvane
