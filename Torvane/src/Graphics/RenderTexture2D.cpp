/*
 * Owns a framebuffer object with a colour texture attached, so that a scene can be drawn into a
 * texture. Creation rounds the size up to powers of two, and maxUV_ tells which part of the
 * texture holds the content. Between bind() and unbind() drawing goes to the texture; bind() saves
 * the earlier framebuffer, viewport and matrices, and unbind() puts them back. There is room for
 * one saved set, so the calls must pair up and not nest on the same object.
 */
#include "Graphics/RenderTexture2D.h"

#include "Graphics/GLExtensionFunctions.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/GraphicsGL.h"
#include "Utilities/Logger.h"

namespace Torvane {

namespace {

const char* const kChannel = "Torvane";

// Gives 512 for 300, 256 for 256 and 1 for 0. The upper limit stops the loop at the highest bit,
// since one more shift would give 0 and the loop would never end.
uint32_t nextPowerOfTwo(uint32_t value)
{
    uint32_t power = 1;
    while (power < value && power < 0x80000000u)
        power <<= 1;
    return power;
}

void allocate(uint32_t width, uint32_t height, RenderTexture2D::BufferFormat format)
{
    // These two values are the 4444 case, which is used for any format not tested below.
    GLenum pixelFormat = GL_RGBA;
    GLenum type = GL_UNSIGNED_SHORT_4_4_4_4;
    if (format == RenderTexture2D::BF_RGBA5551) {
        type = GL_UNSIGNED_SHORT_5_5_5_1;
    } else if (format == RenderTexture2D::BF_RGB565) {
        pixelFormat = GL_RGB;
        type = GL_UNSIGNED_SHORT_5_6_5;
    } else if (format == RenderTexture2D::BF_RGBA8888) {
        type = GL_UNSIGNED_BYTE;
    }
    // The null pointer reserves storage without filling it, so the contents are undefined until
    // cleared. ES 1.1 wants the internal format to equal the pixel format, hence the same value
    // twice.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(pixelFormat), static_cast<GLsizei>(width),
                 static_cast<GLsizei>(height), 0, pixelFormat, type, nullptr);
}

} // namespace

void debugLog(const TextureSettings& s)
{
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG,
                   "pA[%d] grey[%d] aS[%f] minF[%d] magF[%d] wrapU[%d] wrapV[%d] colorspace[%d] stayInMem[%d]",
                   s.premultiplyAlpha, s.greyscale, s.alphaScale, static_cast<int>(s.minFilter),
                   static_cast<int>(s.magFilter), static_cast<int>(s.wrapU), static_cast<int>(s.wrapV),
                   static_cast<int>(s.colorspace), s.alwaysInMemory);
}

// The other constructor runs first, so the texture already exists and _applySettings can replace
// the linear filters set during creation.
RenderTexture2D::RenderTexture2D(unsigned int width, unsigned int height, TextureSettings settings,
                                 BufferFormat format)
    : RenderTexture2D(width, height, format)
{
    settings_ = settings;
    _applySettings();
}

// The framebuffer name starts at 0 so that a refused initWithSize leaves nothing for clearGlMem to
// delete there.
RenderTexture2D::RenderTexture2D(unsigned int width, unsigned int height, BufferFormat format)
    : Texture("Render_To_Texture2D", TT_RENDER_TEXTURE), framebuffer_(0), savedFramebuffer_(0),
      savedViewport_{0, 0, 0, 0}, savedModelview_{}, savedProjection_{}
{
    initWithSize(width, height, format);
}

RenderTexture2D::~RenderTexture2D()
{
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG,
                   "RenderTexture2D::~RenderTexture2D() - frame buffer [%d] texture [%d] \n",
                   static_cast<int>(framebuffer_), static_cast<int>(name_));
    clearGlMem();
}

void RenderTexture2D::initWithSize(unsigned int width, unsigned int height, BufferFormat format)
{
    width_ = nextPowerOfTwo(width);
    height_ = nextPowerOfTwo(height);
    contentSize_ = Vector2(static_cast<float>(width), static_cast<float>(height));
    offset_ = Vector2();
    minUV_ = Vector2();
    // The used share of the rounded texture: 300x200 sits in 512x256, giving about (0.586, 0.781).
    maxUV_ = Vector2(static_cast<float>(width) / static_cast<float>(width_),
                     static_cast<float>(height) / static_cast<float>(height_));

    // The sizes and UVs are already set at this point, but no GL object has been created.
    if (!GraphicsGL::hasFramebufferObjects()) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                       "RenderTexture2D: no frame buffer objects in this GL context, %ux%u target refused\n", width,
                       height);
        return;
    }
    // Copied before the new framebuffer is bound, so that the end of the method can return to it.
    const int previous = GraphicsGL::getState().framebuffer;
    GLuint framebuffer = 0;
    OES::glGenFramebuffersOES(1, &framebuffer);
    framebuffer_ = framebuffer;
    GraphicsGL::bindFramebuffer(static_cast<int>(framebuffer_));

    GLuint texture = 0;
    glGenTextures(1, &texture);
    name_ = texture;
    // The cached bindings are dropped so that the new name cannot match a stale entry and have its
    // bind skipped.
    GraphicsGL::clearTextureBindings();
    GraphicsGL::bindTexture(name_);
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "RenderTexture2D::initWithSize() - tex: %d framebuffer: %d",
                   static_cast<int>(name_), static_cast<int>(framebuffer_));
    // GL's default minifying filter needs mipmaps. With only level 0 allocated, the texture would
    // count as incomplete without this.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

    // Runs at most twice: a refused 16-bit format is swapped for 8888 and the storage allocated
    // again, and a result for 8888 ends the loop either way.
    for (;;) {
        allocate(width_, height_, format);
        OES::glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, name_, 0);
        const GLenum status = OES::glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES);
        if (status == GL_FRAMEBUFFER_COMPLETE_OES)
            break;
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "failed to make complete framebuffer object %x\n", status);
        // 16-bit targets are optional in ES 1.1; 8888 is the one to fall back on.
        if (format == BF_RGBA8888)
            break;
        format = BF_RGBA8888;
    }

    // Fresh storage has undefined contents; this makes it transparent black while the new
    // framebuffer is still bound.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    GraphicsGL::bindFramebuffer(previous);
}

// Saves the state that unbind() needs, then switches framebuffers. It sets no viewport or matrix
// itself, so those for the target are up to the caller.
void RenderTexture2D::bind()
{
    if (!isValid())
        return;
    // A reference to the live state, so its values are copied out before bindFramebuffer below
    // switches the target.
    const GraphicsGL::State& state = GraphicsGL::getState();
    savedFramebuffer_ = static_cast<uint32_t>(state.framebuffer);
    for (int i = 0; i < 4; ++i)
        savedViewport_[i] = state.viewport[i];
    glGetFloatv(GL_MODELVIEW_MATRIX, savedModelview_);
    glGetFloatv(GL_PROJECTION_MATRIX, savedProjection_);
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG,
                   "RenderTexture2D::bind() - prev buffer [%d] viewport[%d %d %d %d]\n",
                   static_cast<int>(savedFramebuffer_), savedViewport_[0], savedViewport_[1], savedViewport_[2],
                   savedViewport_[3]);
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "RenderTexture2D::bind() - this buffer [%d]\n",
                   static_cast<int>(framebuffer_));
    GraphicsGL::bindFramebuffer(static_cast<int>(framebuffer_));
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "RenderTexture2D::bind() - check for error\n");
    GraphicsGL::checkForError();
}

// Must follow a bind() on the same object, since it loads whatever that call saved.
void RenderTexture2D::unbind()
{
    if (!isValid())
        return;
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "RenderTexture2D::unbind() - prev buffer [%d]\n",
                   static_cast<int>(savedFramebuffer_));
    GraphicsGL::bindFramebuffer(static_cast<int>(savedFramebuffer_));
    GraphicsGL::setViewport(savedViewport_[0], savedViewport_[1], savedViewport_[2], savedViewport_[3]);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glLoadMatrixf(savedModelview_);
    // The matrix mode is left at GL_PROJECTION, so code that changes the modelview matrix
    // afterwards has to select it first.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glLoadMatrixf(savedProjection_);
}

void RenderTexture2D::_applySettings()
{
    Logger::printf("QLH", Logger::SEVERITY_DEBUG, "_applySettings...\n");
    if (name_ == NO_TEXTURE)
        return;
    // Filter and wrap modes belong to the bound texture object, so the bind must come first. The
    // texture stays bound afterwards.
    GraphicsGL::bindTexture(name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(settings_.minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(settings_.magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(settings_.wrapU));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(settings_.wrapV));
    debugLog(settings_);
    Logger::printf("QLH", Logger::SEVERITY_DEBUG, "\n");
}

// Forgets the GL names without deleting them, so a later clearGlMem has nothing to free. Called
// while the objects still exist in GL, it would leak them.
void RenderTexture2D::invalidate()
{
    framebuffer_ = 0;
    savedFramebuffer_ = 0;
    name_ = NO_TEXTURE;
}

// Deleting a bound object rebinds 0 in GL; the state cache is told so that a
// recycled name is bound for real next time.
void RenderTexture2D::clearGlMem()
{
    if (framebuffer_ != 0 && GraphicsGL::hasFramebufferObjects()) {
        // Going through GraphicsGL keeps its cached framebuffer in step with GL, which falls back
        // to 0 when the bound one is deleted.
        if (GraphicsGL::getState().framebuffer == static_cast<int32_t>(framebuffer_))
            GraphicsGL::bindFramebuffer(0);
        GLuint framebuffer = framebuffer_;
        OES::glDeleteFramebuffersOES(1, &framebuffer);
    }
    if (name_ != NO_TEXTURE) {
        GLuint texture = name_;
        glDeleteTextures(1, &texture);
        GraphicsGL::clearTextureBindings();
    }
}

} // namespace Torvane
