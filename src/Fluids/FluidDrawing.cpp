/*
 * Turns live fluid particles into textured triangle strips, builds a fluid picture from them in an
 * offscreen target, and puts that picture on the screen through an alpha threshold. draw() fills
 * the vertex buffer at mWriteIndex and composites the target; renderOffscreenTargets() draws the
 * buffer at mReadIndex into the target, together with a refracted copy of the background. Each of
 * the two flips its own index once per call, so the indices stay in step only while the calls
 * alternate. The fill also records the particles' boxes per buffer, and the draw region turns them
 * into the scissor rectangles that limit the passes and the composite. Where no target exists,
 * draw() runs the offscreen routine straight into the bound frame buffer instead. GL objects are
 * made on first use, so a context must be current by then.
 */
#include "Fluids/Fluids.h"

#include "Effects/Blending.h"
#include "Game/GameSettings.h"
#include "Graphics/GLExtensionFunctions.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/QuadHelper.h"
#include "Graphics/SpriteBatch.h"
#include "Math/ScreenCoord.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace Rururuvo {

using Torvane::Color;
using Torvane::GraphicsGL;
using Torvane::PositionTextureColorVert;
using Torvane::SpriteBatch;
using Torvane::Vector2;

// Radians fed to the refraction's sine and cosine. It is static, so all Fluids objects share one
// phase and each grid any of them builds moves it on.
float Fluids::sRefractionPhase = 0.0f;

namespace {

const char* const kChannel = "QLH";
// Each vertex buffer is cut into this many equal slices, and mFluids is indexed from 0 up to this
// count, so it must hold at least that many entries, each with a particle set.
constexpr int kKinds = RururuvoConstants::NUM_FLUID_TYPES;
constexpr int kVertexBytes = static_cast<int>(sizeof(PositionTextureColorVert));
constexpr int kRefractionColumns = 15;
constexpr int kRefractionRows = 24;
// ES 1.1 has no stream-draw hint; the per-frame buffers are the dynamic kind.
constexpr GLenum kStreamUsage = GL_DYNAMIC_DRAW;

// The thresholds used here are 64, 128 and 512: below 128 no offscreen targets are made, and below
// 512 they have half the screen's width and height.
int memoryClass()
{
    return static_cast<int>(Torvane::PlatformManager::getInstancePtr()->mMemoryClass);
}

// The smallest power of two not below the value: 480 gives 512, 512 stays 512, and 0 or 1 gives 1.
// The value must not exceed 2^30, or the shift overflows.
int nextPowerOfTwo(int value)
{
    int power = 1;
    while (power < value)
        power <<= 1;
    return power;
}

// Both the particle buffers and the refraction strip use one vertex layout.
// With a buffer bound, base is null and the pointers are offsets into the
// buffer: they are added as integers, since arithmetic on a null pointer is
// undefined.
void setVertexPointers(const PositionTextureColorVert* base)
{
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(base);
    // Position fills bytes 0 to 7, texture coordinates 8 to 15 and colour 16 to 19. A change to
    // the vertex struct's layout has to be matched by these offsets.
    glVertexPointer(2, GL_FLOAT, kVertexBytes, reinterpret_cast<const void*>(address));
    glTexCoordPointer(2, GL_FLOAT, kVertexBytes, reinterpret_cast<const void*>(address + 8));
    glColorPointer(4, GL_UNSIGNED_BYTE, kVertexBytes, reinterpret_cast<const void*>(address + 16));
    GraphicsGL::enableVertexClientState();
    GraphicsGL::enableTextureClientState();
    GraphicsGL::enableColorClientState();
}

void setNormalBlending()
{
    Blending::premultiplied();
    GraphicsGL::setTextureEnabled(true);
}

// A null texture gives name 0, GL's default texture, so a kind without a texture can still go
// through the draw loops.
unsigned int textureName(const Torvane::SharedPtr<Torvane::Texture>& texture)
{
    return texture ? texture->name_ : 0u;
}

// The callback must not be null; the callers test it first. The flush comes before returning so
// that what was batched is drawn under the frame buffer, colour mask and scissor set for this
// step, not those of the next.
void invoke(const Torvane::SharedPtr<Torvane::Callback>& callback, Fluids::FluidDrawParameters& parameters)
{
    SpriteBatch& batch = *parameters.batch;
    batch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
    callback->invoke(&parameters);
    batch.flush();
}

// The trail point of a range: slower drawing (reduced rate) on bigger
// targets shortens the tail.
int trailIndex(bool accent)
{
    // Only a TargetFramerate of 0, the reduced rate, can shorten the tail. At that rate class 128
    // gives main drops point 1 but accents point 3. Any index returned here must also be among the
    // points particleBoxes() takes in, or tails would stick out of their boxes.
    if (GameSettings::TargetFramerate != 0)
        return 3;
    const int c = memoryClass();
    if (accent)
        return c <= 128 ? 3 : 1;
    return c <= 64 ? 3 : 1;
}

// The box of every teardrop the fill can write: each live particle's head and
// the trail points a tail may reach for, grown by the largest radius any of
// the writers may give it; one per particle into `each`, and their union.
Torvane::AABB particleBoxes(const std::vector<Fluid>& fluids, std::vector<Torvane::AABB>& each)
{
    Torvane::AABB box;
    each.clear();
    for (const Fluid& fluid : fluids) {
        const Torvane::FluidParticleSet& set = *fluid.particleSet;
        if (set.mNumParticles <= 0)
            continue;
        const RururuvoConstants::FluidDescription& d = fluid.description;
        const float accent = std::max(std::fabs(d.accentSizeMin), std::fabs(d.accentSizeMax));
        // One past the highest index in use, capped at the vector's size, so slots beyond the last
        // used one are not visited.
        const size_t end = std::min(set.mParticles.size(), static_cast<size_t>(set.mHighestIndex) + 1);
        for (size_t i = 0; i < end; ++i) {
            const Torvane::FluidParticle& p = set.mParticles[i];
            if (!p.mActive)
                continue;
            // Half the particle's width or the larger accent size, whichever is greater: a width
            // of 10 with accent sizes 3 and 7 gives a radius of 7. Absolute values keep a negative
            // size from shrinking the box.
            const float r = std::max(std::fabs(p.mSize.x) * 0.5f, accent);
            Torvane::AABB one;
            // The head plus trail points 0, 1 and 3. trailIndex() returns 1 or 3, so the far end
            // of the tail is inside whichever one the fill picks.
            for (const Vector2* point : {&p.mPos, &p.mTrail[0], &p.mTrail[1], &p.mTrail[3]}) {
                one.expandToInclude(Vector2(point->x - r, point->y - r));
                one.expandToInclude(Vector2(point->x + r, point->y + r));
            }
            each.push_back(one);
            box.expandToInclude(one);
        }
    }
    return box;
}

// The rectangle is in pixels of the frame buffer bound at the time. The test is left on, and
// turning it off is up to the caller.
void setScissor(const PixelRect& rect)
{
    glEnable(GL_SCISSOR_TEST);
    glScissor(rect.x, rect.y, rect.width, rect.height);
}

// The passes over the whole target keep to the fluid's tiles; the others keep
// to the bounding rectangle of the passes (when `scissored`), set again after.
void eachRect(const std::vector<PixelRect>& rects, int width, int height, bool limited, bool scissored,
              const PixelRect& box, const std::function<void()>& drawOnce)
{
    // Without a limit, or with one rectangle covering the target, a single draw runs under
    // whatever scissor is already set. A limited call with no rectangles draws nothing.
    if (!limited || (rects.size() == 1 && rects[0].covers(width, height))) {
        drawOnce();
        return;
    }
    // drawOnce repeats the full draw for each rectangle and the scissor cuts it down. The
    // rectangles must not overlap, since a fade or an additive draw would otherwise hit the shared
    // pixels twice.
    for (const PixelRect& rect : rects) {
        setScissor(rect);
        drawOnce();
    }
    if (scissored)
        setScissor(box);
    else
        glDisable(GL_SCISSOR_TEST);
}

} // namespace

void Fluids::resetRefractionPhase()
{
    sRefractionPhase = 0.0f;
}

void Fluids::_ensureGraphics()
{
    if (mGraphicsReady)
        return;
    // Set before the setup and left set even when no targets come out of it, so a device without
    // them does not try again every frame.
    mGraphicsReady = true;
    _initVertexBuffer();
    _setupRenderTextureBuffer();
}

void Fluids::recreateGraphicsContext()
{
    // The names belonged to the lost context; deleting them now could hit
    // names the new context has handed out again.
    mVertexBuffers[0] = mVertexBuffers[1] = 0;
    mFluidTarget = RenderTarget();
    mBackgroundTarget = RenderTarget();
    mGraphicsReady = false;
    // Rebuilds at once rather than on the next draw, so the new context has to be current when
    // this method is called.
    _ensureGraphics();
}

// Needs the context that owns the names to be current. A second call returns at once, and a later
// draw builds everything again through _ensureGraphics().
void Fluids::_deleteGraphics()
{
    if (!mGraphicsReady)
        return;
    mGraphicsReady = false;
    GLuint buffers[2] = {mVertexBuffers[0], mVertexBuffers[1]};
    if (buffers[0] || buffers[1])
        glDeleteBuffers(2, buffers);
    mVertexBuffers[0] = mVertexBuffers[1] = 0;
    mClientVerts.clear();
    mClientVerts.shrink_to_fit();
    for (RenderTarget* target : {&mFluidTarget, &mBackgroundTarget}) {
        if (target->framebuffer && GraphicsGL::hasFramebufferObjects()) {
            // GL falls back to frame buffer 0 by itself when the bound one is deleted, but the
            // state record would go on holding the old name; binding 0 through GraphicsGL first
            // keeps both in agreement.
            if (GraphicsGL::getState().framebuffer == static_cast<int32_t>(target->framebuffer))
                GraphicsGL::bindFramebuffer(0);
            GLuint framebuffer = target->framebuffer;
            Torvane::OES::glDeleteFramebuffersOES(1, &framebuffer);
        }
        if (target->texture) {
            GLuint texture = target->texture;
            glDeleteTextures(1, &texture);
            // GL may hand the deleted name out again, so the record of bound textures must not
            // keep it.
            GraphicsGL::clearTextureBindings();
        }
        *target = RenderTarget();
    }
}

void Fluids::_initVertexBuffer()
{
    GLuint buffers[2] = {0, 0};
    glGenBuffers(2, buffers);
    mVertexBuffers[0] = buffers[0];
    mVertexBuffers[1] = buffers[1];
    // Kind k owns the vertices from k * mVertsPerKind up to the next slice, in both buffers and in
    // the client array.
    mVertsPerKind = RururuvoConstants::NUM_PARTICLES * 10;
    // The client array has to hold kKinds slices of 10 vertices per particle. At 50 per particle
    // it fits up to five kinds, so more kinds or bigger slices need this raised too.
    mClientVertCount = RururuvoConstants::NUM_PARTICLES * 50;
    mClientVerts.assign(static_cast<size_t>(mClientVertCount), PositionTextureColorVert());
    for (int b = 0; b < 2; ++b) {
        // Zero counts keep a buffer that has not been filled yet from being drawn, as its contents
        // are undefined.
        for (int k = 0; k < kKinds; ++k) {
            mMainCounts[b][k] = 0;
            mAccentCounts[b][k] = 0;
        }
        glBindBuffer(GL_ARRAY_BUFFER, mVertexBuffers[b]);
        // Null data only reserves the store. Mapping needs a store of full size to exist already.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mVertsPerKind) * kKinds * kVertexBytes, nullptr,
                     kStreamUsage);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Makes a power-of-two texture with a frame buffer drawing into it, and leaves that frame buffer
// bound for the caller to restore. logLine is a printf format that takes one int, the frame
// buffer's name.
void Fluids::_makeTarget(RenderTarget& target, int width, int height, bool linear, uint32_t format, uint32_t type,
                         const char* logLine)
{
    target.width = width;
    target.height = height;
    const int textureWidth = nextPowerOfTwo(width);
    const int textureHeight = nextPowerOfTwo(height);
    // The share of the padded texture that is really used: a 1280 x 720 target sits in a 2048 x
    // 1024 texture, giving u = 0.625 and v = 0.703125. Sampling beyond these would show the unused
    // padding.
    target.u = static_cast<float>(width) / static_cast<float>(textureWidth);
    target.v = static_cast<float>(height) / static_cast<float>(textureHeight);

    GLuint framebuffer = 0;
    Torvane::OES::glGenFramebuffersOES(1, &framebuffer);
    target.framebuffer = framebuffer;
    GraphicsGL::bindFramebuffer(static_cast<int>(framebuffer));
    Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG, logLine, static_cast<int>(framebuffer));

    GLuint texture = 0;
    glGenTextures(1, &texture);
    target.texture = texture;
    // The raw glBindTexture calls below bypass GraphicsGL's record of bindings, so the record is
    // cleared here and again after the last of them.
    GraphicsGL::clearTextureBindings();
    glBindTexture(GL_TEXTURE_2D, texture);
    const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), textureWidth, textureHeight, 0, format, type, nullptr);
    Torvane::OES::glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, texture, 0);
    const GLenum status = Torvane::OES::glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES);
    if (status != GL_FRAMEBUFFER_COMPLETE_OES) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                "failed to make complete framebuffer object %x\n", static_cast<unsigned>(status));
        // When the requested format cannot be rendered to, the same texture is given storage of 8
        // bits per RGBA channel and attached again.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, textureWidth, textureHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        Torvane::OES::glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, texture,
                                                0);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    GraphicsGL::clearTextureBindings();
    // glClear obeys the colour mask, so all channels are opened first. New texture storage has
    // undefined contents, and the fluid target carries its pixels from frame to frame, so
    // leftovers would show.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void Fluids::_setupRenderTextureBuffer()
{
    // The binding to return to is read from GL, because the screen's frame buffer is not number 0
    // on every platform.
    GLint previous = 0;
    if (GraphicsGL::hasFramebufferObjects())
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &previous);
    Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG,
                            "Fluids::_setupRenderTextureBuffer() - prev buffer [%d]\n", static_cast<int>(previous));

    int width = static_cast<int>(Torvane::ScreenCoord::sScreenSize.x);
    int height = static_cast<int>(Torvane::ScreenCoord::sScreenSize.y);
    const int c = memoryClass();
    // Leaves both targets at their defaults, and the zero names are what later sends drawing
    // straight to the bound frame buffer.
    if (c < 128)
        return;
    if (!GraphicsGL::hasFramebufferObjects() || width <= 0 || height <= 0) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                "Fluids: no offscreen targets (screen %d x %d, frame buffer objects %d)\n", width,
                                height, GraphicsGL::hasFramebufferObjects() ? 1 : 0);
        return;
    }
    // A 1024 x 768 screen at class 256 gets a 512 x 384 fluid target and a 256 x 192 background.
    if (c < 512) {
        width = static_cast<int>(width * 0.5f);
        height = static_cast<int>(height * 0.5f);
    }
    const bool reducedRate = GameSettings::TargetFramerate == 0;
    // At the reduced rate the fluid target uses 4 bits per channel, half the memory of the 8-bit
    // format. It is filtered linearly because the composite may stretch it over a larger viewport.
    _makeTarget(mFluidTarget, width, height, true, GL_RGBA, reducedRate ? GL_UNSIGNED_SHORT_4_4_4_4 : GL_UNSIGNED_BYTE,
                "Fluids::_setupRenderTextureBuffer() - frame buffer 1 [%d]\n");
    // Half the fluid target's size each way, but at least 1 pixel. It has no alpha channel, which
    // is enough because the refraction adds colour only.
    _makeTarget(mBackgroundTarget, std::max(1, width / 2), std::max(1, height / 2), false, GL_RGB,
                GL_UNSIGNED_SHORT_5_6_5, "Fluids::_setupRenderTextureBuffer() - frame buffer 2 [%d]\n");

    if (GraphicsGL::getState().framebuffer != previous)
        GraphicsGL::bindFramebuffer(previous);
}

// Writes all kinds into the slices of the buffer at mWriteIndex: straight into mapped memory when
// given, or into mClientVerts when the pointer is null. Must run before mWriteIndex is flipped.
void Fluids::_fillKinds(unsigned char* mapped)
{
    const int w = mWriteIndex;
    // The boxes are stored under the same index as the vertices, so the pass that later draws this
    // buffer limits itself by these particles and not by newer ones.
    mDrawRegion.mBufferBoxes[w] = particleBoxes(mFluids, mDrawRegion.mParticleBoxes[w]);
    for (int k = 0; k < kKinds; ++k) {
        Torvane::FluidParticleSet& set = *mFluids[static_cast<size_t>(k)].particleSet;
        if (set.mNumParticles <= 0) {
            mMainCounts[w][k] = 0;
            mAccentCounts[w][k] = 0;
            continue;
        }
        const RururuvoConstants::FluidDescription& d = mFluids[static_cast<size_t>(k)].description;
        const bool split = d.renderGroup == 1;
        // Group 1 keeps every fourth slot for its accent range.
        const int every = split ? 4 : 1;
        const unsigned int sliceStart = static_cast<unsigned int>(k * mVertsPerKind);
        const unsigned int sliceEnd = sliceStart + static_cast<unsigned int>(mVertsPerKind);
        unsigned int written = sliceStart;

        // Appends one run of vertices at `written`, which all runs of a kind share. The mapped
        // path moves it on from the byte count returned; the client path relies on
        // drawIntoVertBuffer to advance it.
        auto writeRun = [&](const Color& low, const Color& high, const Color& dry, int variant, bool accent) {
            const int trail = trailIndex(accent);
            // For a split kind the main runs leave out the multiples of four and the accent runs
            // take them. With `every` at 1 all slots are multiples, so an unsplit kind has to keep
            // them or it would draw nothing.
            const bool keepMultiples = accent || !split;
            if (mapped) {
                unsigned char* at = mapped + static_cast<size_t>(written) * kVertexBytes;
                // The bytes left in this kind's slice. It shrinks with each run, which keeps a
                // full kind from spilling into the next one's vertices.
                const unsigned int room = (sliceEnd - written) * kVertexBytes;
                const unsigned int bytes =
                    accent ? set.writeIntoBuffer(at, room, low, high, d.colorDensityMin, d.colorDensityMax,
                                                 d.accentSizeMin, d.accentSizeMax, every, true, trail, dry, variant)
                           : set.writeIntoBuffer(at, room, low, high, d.colorDensityMin, d.colorDensityMax, every,
                                                 keepMultiples, trail, dry, variant);
                written += bytes / kVertexBytes;
            } else if (accent) {
                set.drawIntoVertBuffer(mClientVerts.data(), written, sliceEnd, low, high, d.colorDensityMin,
                                       d.colorDensityMax, d.accentSizeMin, d.accentSizeMax, every, true, trail, 0.0f,
                                       dry, variant);
            } else {
                set.drawIntoVertBuffer(mClientVerts.data(), written, sliceEnd, low, high, d.colorDensityMin,
                                       d.colorDensityMax, every, keepMultiples, trail, 0.0f, dry, variant);
            }
        };

        // Both main runs go before the accent runs, so each range is contiguous and can be drawn
        // with one call. The accents start right after mMainCounts vertices: with 300 main
        // vertices, at sliceStart + 300.
        writeRun(d.colorLow, d.colorHigh, d.dryColor, 0, false);
        writeRun(d.variantColorLow, d.variantColorHigh, d.variantDryColor, 1, false);
        mMainCounts[w][k] = static_cast<int32_t>(written - sliceStart);
        // Other groups leave mAccentCounts as it was, which does no harm because only group 1
        // reads it when drawing.
        if (split) {
            const unsigned int accentStart = written;
            writeRun(d.accentLow, d.accentHigh, d.dryColor, 0, true);
            writeRun(d.variantAccentLow, d.variantAccentHigh, d.variantDryColor, 1, true);
            mAccentCounts[w][k] = static_cast<int32_t>(written - accentStart);
        }
    }
}

void Fluids::_updateDrawBufferMappedData()
{
    glBindBuffer(GL_ARRAY_BUFFER, mVertexBuffers[mWriteIndex]);
    void* mapped = Torvane::OES::glMapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES);
    if (!mapped) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR, "Fluids: vertex buffer could not be mapped\n");
        // With the counts at zero the draw loops skip this buffer instead of showing what an
        // earlier frame left in it.
        for (int k = 0; k < kKinds; ++k)
            mMainCounts[mWriteIndex][k] = mAccentCounts[mWriteIndex][k] = 0;
    } else {
        _fillKinds(static_cast<unsigned char*>(mapped));
        if (Torvane::OES::glUnmapBufferOES(GL_ARRAY_BUFFER) == GL_FALSE) {
            // The store was corrupted while mapped: this frame's vertices are gone.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mVertsPerKind) * kKinds * kVertexBytes, nullptr,
                         kStreamUsage);
            for (int k = 0; k < kKinds; ++k)
                mMainCounts[mWriteIndex][k] = mAccentCounts[mWriteIndex][k] = 0;
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Flipped after a failure as well, since renderOffscreenTargets() flips mReadIndex regardless
    // and the two would otherwise drift apart.
    mWriteIndex ^= 1;
}

void Fluids::_updateDrawBufferSubData()
{
    _fillKinds(nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, mVertexBuffers[mWriteIndex]);
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(mClientVertCount) * kVertexBytes;
    // Handing over null data first lets the driver detach the old store, so the upload need not
    // wait for draws still reading it. The whole client array is then sent, so slice offsets are
    // the same as in the mapped path.
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, kStreamUsage);
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, mClientVerts.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    mWriteIndex ^= 1;
}

void Fluids::draw(SpriteBatch& batch, Vector2 cameraPosition, Vector2 cameraSize)
{
    _ensureGraphics();
    // Both entry points are tested beside the extension flag, as mapping is of use only if the
    // buffer can be unmapped too.
    if (GraphicsGL::getExtensions().hasMappedBuffers && Torvane::OES::glMapBufferOES &&
        Torvane::OES::glUnmapBufferOES)
        _updateDrawBufferMappedData();
    else
        _updateDrawBufferSubData();
    _drawDrawBuffer(batch, cameraPosition, cameraSize);
}

void Fluids::_bindReadBuffer()
{
    // The buffer must be bound before the pointers are set, because GL ties each pointer to the
    // buffer bound at that moment. Callbacks and the refraction strip set their own arrays, so
    // this is called again after them.
    glBindBuffer(GL_ARRAY_BUFFER, mVertexBuffers[mReadIndex]);
    setVertexPointers(nullptr);
}

// The order builds the picture up: background, alpha fade, main drops, refraction, group 2,
// accents. With targets in use it returns with the fluid target and its viewport still bound, so
// the caller must bind its own again before drawing to the screen.
void Fluids::renderOffscreenTargets(SpriteBatch& batch, const Vector2& cameraPosition, const Vector2& cameraSize)
{
    _ensureGraphics();
    const int c = memoryClass();
    // Without its targets (class 64, or none could be made) the fluid draws
    // straight into the bound frame buffer, without refraction.
    const bool offscreen = c > 64 && mFluidTarget.framebuffer != 0 && mBackgroundTarget.framebuffer != 0;
    FluidDrawParameters parameters{&batch, cameraPosition, cameraSize};

    GraphicsGL::setBlending(true);
    bool scissored = false;
    if (!offscreen) {
        setNormalBlending();
    } else {
        const int width = mFluidTarget.width;
        const int height = mFluidTarget.height;
        const PixelRect whole{0, 0, width, height};
        // A member is reused so that its storage survives from frame to frame.
        std::vector<PixelRect>& touched = mTouchedRects;
        touched.clear();
        if (!mLimitDrawRegion || (mCallbacksDrawAnywhere && mCallbacksDrawAnywhere())) {
            touched.push_back(whole);
        } else {
            auto add = [&](const Torvane::AABB& box) {
                const PixelRect rect = FluidDrawRegion::toPixels(box, cameraPosition, cameraSize, width, height,
                                                                 FluidDrawRegion::kMarginPixels);
                if (!rect.empty())
                    touched.push_back(rect);
            };
            // Taken from mReadIndex, the buffer drawn below, and not from the one being filled
            // next.
            for (const Torvane::AABB& box : mDrawRegion.mParticleBoxes[mReadIndex])
                add(box);
            if (mCallbacksDrawBox) {
                const Torvane::AABB drawn = mCallbacksDrawBox();
                if (drawn.Valid)
                    add(drawn);
            }
        }
        // Must come before any rectangle is asked for, as it works them out. It is called even
        // with nothing touched, so that old frames age out of the history.
        mDrawRegion.addFrame(touched, width, height, mAlphaPersistence);
        const PixelRect pass = mDrawRegion.passRect();
        // The passes are cut to a bounding rectangle only once enough frames are on record and
        // that rectangle is smaller than the target; otherwise the scissor would save nothing.
        scissored = mLimitDrawRegion && !mDrawRegion.passCoversAll() && !pass.covers(width, height);

        GraphicsGL::bindFramebuffer(static_cast<int>(mBackgroundTarget.framebuffer));
        GraphicsGL::setViewport(0, 0, mBackgroundTarget.width, mBackgroundTarget.height);
        // The refraction reads the background only under the pass (its
        // wobble stays within a texel or two), and the background is drawn
        // anew every frame: nothing outside is ever read.
        if (scissored)
            setScissor(FluidDrawRegion::scaled(pass, width, height, 0, 0, mBackgroundTarget.width,
                                               mBackgroundTarget.height, FluidDrawRegion::kMarginPixels));
        glClear(GL_COLOR_BUFFER_BIT);
        if (mBackgroundCallback)
            invoke(mBackgroundCallback, parameters);

        GraphicsGL::bindFramebuffer(static_cast<int>(mFluidTarget.framebuffer));
        GraphicsGL::setViewport(0, 0, width, height);
        if (scissored)
            setScissor(pass);
        if (!mAlphaPersistence) {
            // Only alpha, the liquid's shape, is reset; the colours from earlier frames stay in
            // the target.
            glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
            glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
            // The limit here is mLimitDrawRegion and not `scissored`: the alpha rectangles can be
            // smaller than the target even while the other passes must still cover all of it.
            eachRect(mDrawRegion.alphaRects(), width, height, mLimitDrawRegion, scissored, pass,
                     [] { glClear(GL_COLOR_BUFFER_BIT); });
        } else {
            Blending::erased();
            glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
            // Fewer frames are drawn at the reduced rate, so each fades more. The fade comes
            // before this frame's particles, which therefore enter at full strength.
            const unsigned char fade = GameSettings::TargetFramerate == 0 ? 100 : 35;
            eachRect(mDrawRegion.alphaRects(), width, height, mLimitDrawRegion, scissored, pass, [&] {
                Torvane::QuadHelper::drawQuadColored(cameraPosition, 0.0f, cameraSize, Color(255, 255, 255, fade));
            });
        }
        setNormalBlending();
        if (mRefractionColorCallback) {
            // Alpha is masked off so that the callback can tint the picture without changing the
            // liquid's outline.
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
            // With a buffer bound, client array addresses given by the callback's drawing would be
            // read as offsets into it.
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            invoke(mRefractionColorCallback, parameters);
        }
    }

    const int r = mReadIndex;
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    _bindReadBuffer();
    for (int k = 0; k < kKinds; ++k) {
        const RururuvoConstants::FluidDescription& d = mFluids[static_cast<size_t>(k)].description;
        // Groups 0 and 1 write colour and alpha together, so these blobs form the shape the
        // composite later cuts out.
        if (d.renderGroup < 2 && mMainCounts[r][k] > 0) {
            GraphicsGL::bindTexture(textureName(d.colorTexture));
            glDrawArrays(GL_TRIANGLE_STRIP, k * mVertsPerKind, mMainCounts[r][k]);
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    setNormalBlending();

    if (offscreen) {
        Blending::additive();
        // The background light is added to colour alone; writing alpha here would turn the whole
        // pass area into liquid.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        _buildRefractionGrid(cameraPosition, cameraSize, 150);
        GraphicsGL::bindTexture(mBackgroundTarget.texture);
        // No buffer is bound at this point, so the address is read as client memory. The vector
        // must stay unchanged until the draws below are done.
        setVertexPointers(mRefractionVerts.data());
        const GLsizei count = static_cast<GLsizei>(mRefractionVerts.size());
        // Disjoint rectangles matter most here: a pixel covered twice would receive the background
        // twice and come out brighter.
        eachRect(mDrawRegion.passRects(), mFluidTarget.width, mFluidTarget.height, scissored, scissored,
                 mDrawRegion.passRect(), [count] { glDrawArrays(GL_TRIANGLE_STRIP, 0, count); });
        GraphicsGL::disableVertexClientState();
        GraphicsGL::disableTextureClientState();
        GraphicsGL::disableColorClientState();
    }

    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    setNormalBlending();
    _bindReadBuffer();
    for (int k = 0; k < kKinds; ++k) {
        const RururuvoConstants::FluidDescription& d = mFluids[static_cast<size_t>(k)].description;
        // Group 2 is drawn after the refraction, so no background light is added on top of it.
        if (d.renderGroup == 2 && mMainCounts[r][k] > 0) {
            GraphicsGL::bindTexture(textureName(d.overlayTexture));
            glDrawArrays(GL_TRIANGLE_STRIP, k * mVertsPerKind, mMainCounts[r][k]);
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    if (offscreen && mRefractionAlphaCallback) {
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        invoke(mRefractionAlphaCallback, parameters);
    }

    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    Blending::premultiplied();
    _bindReadBuffer();
    for (int k = 0; k < kKinds; ++k) {
        const RururuvoConstants::FluidDescription& d = mFluids[static_cast<size_t>(k)].description;
        if (d.renderGroup == 1 && mAccentCounts[r][k] > 0) {
            GraphicsGL::bindTexture(textureName(d.overlayTexture));
            // Skips the kind's main vertices to reach its accent range, laid out that way by
            // _fillKinds().
            glDrawArrays(GL_TRIANGLE_STRIP, k * mVertsPerKind + mMainCounts[r][k], mAccentCounts[r][k]);
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (scissored)
        glDisable(GL_SCISSOR_TEST);

    mReadIndex ^= 1;
}

void Fluids::_drawDrawBuffer(SpriteBatch& batch, const Vector2& cameraPosition, const Vector2& cameraSize)
{
    const int c = memoryClass();
    // Without a target the particles go straight to the bound frame buffer, and the call also
    // flips mReadIndex, so draw() alone keeps the two indices in step.
    if (c <= 64 || mFluidTarget.texture == 0) {
        Blending::premultiplied();
        renderOffscreenTargets(batch, cameraPosition, cameraSize);
        return;
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    Blending::sourceAlpha();
    // The target's rows run from the bottom up, so the negative height turns the picture upright.
    const Vector2 flipped(cameraSize.x, -cameraSize.y);
    const Torvane::Rect extents(0.0f, 0.0f, mFluidTarget.u, mFluidTarget.v);
    // Targets exist only from class 128 up, so this is class 128 itself: a plain blend of the
    // whole target, with soft edges and no threshold.
    if (c <= 128) {
        Torvane::QuadHelper::drawQuad(mFluidTarget.texture, cameraPosition, 0.0f, flipped, extents, Color::White);
        return;
    }
    // Outside the fluid's recent pixels the target's alpha is below the
    // threshold: the composite would leave the screen as it is there. The
    // rectangles do not overlap, so no pixel is blended twice.
    std::vector<PixelRect>& rects = mCompositeScissors;
    rects.clear();
    bool limited = false;
    if (mLimitDrawRegion && mDrawRegion.tracks(mFluidTarget.width, mFluidTarget.height)) {
        // GL's own viewport: the state record may not know it (after a reset).
        GLint view[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, view);
        for (const PixelRect& tiles : mDrawRegion.compositeRects()) {
            const PixelRect rect = FluidDrawRegion::scaledEdges(tiles, mFluidTarget.width, mFluidTarget.height,
                                                                view[0], view[1], view[2], view[3]);
            if (!rect.empty())
                rects.push_back(rect);
        }
        // One rectangle over the full viewport, or a viewport without area, is drawn once without
        // a scissor.
        const bool whole = view[2] <= 0 || view[3] <= 0 ||
                           (rects.size() == 1 && rects[0].x <= view[0] && rects[0].y <= view[1] &&
                            rects[0].x + rects[0].width >= view[0] + view[2] &&
                            rects[0].y + rects[0].height >= view[1] + view[3]);
        // If no rectangles were found this stays true, and nothing is drawn at all, which is right
        // when no fluid has come anywhere.
        limited = !whole;
        if (!limited)
            rects.clear();
    }
    // The threshold: alpha = (texture alpha - 32/255) x 4, so the soft blob
    // edges of the target become one hard liquid edge.
    GraphicsGL::setTextureEnabled(true);
    // The mode is set through GraphicsGL before the raw calls change it, and GL_MODULATE is put
    // back at the end, so the state record and GL agree again.
    GraphicsGL::setTextureEnvironmentMode(Torvane::VCBM_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    // Subtracts the quad's own alpha, 32, from the texture's, then scales by 4. A texture alpha of
    // 32 or less gives 0, 64 gives 128, and 96 or more is clamped to fully opaque. Changing the 32
    // in the quad colours moves the liquid's edge.
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_SUBTRACT);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_ALPHA, GL_PRIMARY_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
    glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 4.0f);
    if (!limited)
        Torvane::QuadHelper::drawQuad(mFluidTarget.texture, cameraPosition, 0.0f, flipped, extents,
                                      Color(255, 255, 255, 32));
    for (const PixelRect& rect : rects) {
        setScissor(rect);
        Torvane::QuadHelper::drawQuad(mFluidTarget.texture, cameraPosition, 0.0f, flipped, extents,
                                      Color(255, 255, 255, 32));
    }
    // The scale belongs to the texture unit and not to this draw; left at 4 it would quadruple the
    // alpha of later textured drawing.
    glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 1.0f);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (limited)
        glDisable(GL_SCISSOR_TEST);
}

// Fills mRefractionVerts with one strip covering the camera rectangle from the top row down.
// `grey` scales the background light to be added: 150 gives 150/255 of it.
void Fluids::_buildRefractionGrid(const Vector2& cameraPosition, const Vector2& cameraSize, int grey)
{
    mRefractionVerts.clear();
    const float x0 = cameraPosition.x - cameraSize.x / 2.0f;
    const float y0 = cameraPosition.y + cameraSize.y / 2.0f;
    const float columnStep = cameraSize.x / kRefractionColumns;
    const float rowStep = -cameraSize.y / kRefractionRows;
    const float u = mBackgroundTarget.u;
    const float v = mBackgroundTarget.v;
    const float s = std::sin(sRefractionPhase);
    const float c = std::cos(sRefractionPhase);
    const unsigned char g = static_cast<unsigned char>(grey);
    const Color colour(g, g, g, 0);

    auto vertex = [&](int row, int column) {
        // Points on the same diagonal share a shift, repeating every nine. At phase 0 (sine 0,
        // cosine 1), row 2 and column 3 give m = 5: u is not shifted and v moves by 0.005.
        const int m = (row + column) % 9;
        PositionTextureColorVert vert;
        vert.position = Vector2(x0 + column * columnStep, y0 + row * rowStep);
        vert.uv = Vector2(u * column / kRefractionColumns + 0.005f * (m < 4 ? c : s),
                          v * (1.0f - static_cast<float>(row) / kRefractionRows) + 0.005f * (m < 5 ? s : c));
        vert.color = colour;
        return vert;
    };

    // Each row repeats its first and last vertex, so zero-area triangles join the rows into one
    // strip. That makes 34 vertices a row and 816 in all. Neighbouring rows compute their shared
    // edge from the same row and column, so no gaps open between them.
    for (int i = 0; i < kRefractionRows; ++i) {
        for (int j = 0; j <= kRefractionColumns; ++j) {
            const PositionTextureColorVert top = vertex(i, j);
            const PositionTextureColorVert bottom = vertex(i + 1, j);
            if (j == 0)
                mRefractionVerts.push_back(top);
            mRefractionVerts.push_back(top);
            mRefractionVerts.push_back(bottom);
            if (j == kRefractionColumns)
                mRefractionVerts.push_back(bottom);
        }
    }
    // Moves on once per grid built, so the wobble follows the frame count and not the clock; a
    // full cycle takes about 63 grids.
    sRefractionPhase += 0.1f;
}

} // namespace Rururuvo
