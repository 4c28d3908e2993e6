/*
 * Simulates a chain of particles that rises from a pinned base and draws it as a textured strip.
 * The chain must be built by init first, since update, touch and draw return at once until the
 * vertex array exists. Each update runs sub-steps of forces, integration and link corrections on
 * the shared particle positions, then puts the base back on its anchor. A touch edits only old
 * positions, so its push shows in the next update. Drawing turns the present positions into
 * vertices and hands them straight to GL.
 */
#include "Effects/SeaweedStrand.h"

#include "Graphics/GLHeaders.h"
#include "Graphics/GraphicsGL.h"
#include "Math/ScreenCoord.h"
#include "Utilities/Logger.h"

#include <algorithm>
#include <cmath>

using Torvane::GraphicsGL;
using Torvane::Particle;
using Torvane::ParticleSet;
using Torvane::PositionTextureColorVert;
using Torvane::Vector2;

namespace Rururuvo {

SeaweedStrand::SeaweedStrand()
    : mWidth(1.0f), mNumSegments(5), mSegmentLength(0.2f), mSwayStrength(300.0f), mTime(0.0f), mAnchor(0.0f, 0.0f),
      mGravity(-300.0f), mDamping(0.92f), mConstraintIterations(3), mSubSteps(6), mStiffness(0.4f), mVertexCount(0)
{
}

SeaweedStrand::~SeaweedStrand() {}

void SeaweedStrand::init(float width, float height, int segments, const Vector2& anchor, float mass, float startTime)
{
    // A second build is refused, as it would scale mGravity by the screen factor twice.
    if (_isBuilt() || segments < 1) {
        Torvane::Logger::printf("QLH", Torvane::Logger::SEVERITY_ERROR,
                                "SeaweedStrand: cannot build %d segments (built already: %d)\n", segments,
                                _isBuilt() ? 1 : 0);
        return;
    }
    mTime = startTime;
    mGravity *= Torvane::ScreenCoord::sResConvert.y;
    mWidth = width;
    mNumSegments = segments;
    mSegmentLength = height / static_cast<float>(segments);
    mAnchor = anchor;

    mParticles.initParticles(static_cast<unsigned int>(segments + 1));
    for (int i = 0; i <= segments; ++i) {
        int index = -1;
        mParticles.addParticle(i == 0 ? 0.0f : mass,
                               Vector2(anchor.x, anchor.y - static_cast<float>(i) * mSegmentLength), 0.0f,
                               Vector2(5.0f, 5.0f), index);
    }

    mVertexCount = 2 * segments + 4;
    mVertices.reset(new PositionTextureColorVert[static_cast<size_t>(mVertexCount)]);
}

void SeaweedStrand::setTexture(Torvane::SharedPtr<Torvane::Texture> texture)
{
    mTexture = texture;
}

void SeaweedStrand::update(float dt)
{
    if (!_isBuilt())
        return;
    mTime += dt;
    // Every sub-step receives the whole dt, not a share of it, so mSubSteps is part of the tuning
    // of the motion. The links are corrected after the integration that stretched them.
    for (int step = 0; step < mSubSteps; ++step) {
        _applySpringForces();
        mParticles.updateParticles(dt);
        for (int pass = 0; pass < mConstraintIterations; ++pass)
            _applyPositionConstraints();
    }
    // Both positions are set, so the base carries no implied velocity into the next update.
    Particle& base = mParticles.mParticles[0];
    base.mPos = mAnchor;
    base.mOldPos = mAnchor;
}

void SeaweedStrand::_applySpringForces()
{
    // y grows downwards and mGravity is negative by default, so this force lifts the strand.
    for (Particle& p : mParticles.mParticles)
        p.mForce.y += mGravity;
    // The product of two sines stays within mSwayStrength either way. mTime advances once per
    // update, so all sub-steps of a call get the same push.
    const float sway = std::sin((mTime + 0.57595867f) * 3.0f) * std::sin(mTime) * mSwayStrength;
    for (int i = 1; i <= 2 && i <= mNumSegments; ++i)
        mParticles.mParticles[static_cast<size_t>(i)].mForce.x += sway;
    // Velocity is implied by the gap between mPos and mOldPos, so narrowing the gap damps it: at
    // 0.92, about 61% is left after six sub-steps.
    for (Particle& p : mParticles.mParticles)
        p.mOldPos = p.mPos + (p.mOldPos - p.mPos) * mDamping;
}

void SeaweedStrand::_applyPositionConstraints()
{
    for (int i = 0; i < mNumSegments; ++i) {
        Vector2& a = mParticles.mParticles[static_cast<size_t>(i)].mPos;
        Vector2& b = mParticles.mParticles[static_cast<size_t>(i + 1)].mPos;
        const Vector2 d = b - a;
        const float length = d.length();
        const Vector2 n = length > 1e-8f ? d / length : d;
        // Stretched links are shortened and squeezed ones lengthened. With stiffness 0.4, rest
        // length 20 and length 30 the correction is 2: each end moves 2 and the gap becomes 26. On
        // the first link the base stays and the other end takes 4, with the same result.
        const Vector2 correction = n * (mStiffness * 0.5f * (length - mSegmentLength));
        if (i > 0) {
            a += correction;
            b -= correction;
        } else {
            b -= correction * 2.0f;
        }
    }
}

void SeaweedStrand::handleTouchMoved(const Vector2& position, const Vector2& previousPosition, float strength)
{
    if (!_isBuilt() || mNumSegments < 1)
        return;
    const Vector2 v = (position - previousPosition) * strength;
    const float reach = 2.0f * mSegmentLength;
    for (int i = 1; i <= mNumSegments; ++i) {
        Particle& p = mParticles.mParticles[static_cast<size_t>(i)];
        const float distance = p.mPos.distance(position);
        if (!(distance <= reach))
            continue;
        // The push grows towards the tip: with 5 segments, particle 1 gets 0.032 and the tip 0.12.
        // The falloff below sinks to 0.3 at 0.7 of the reach and stays there up to its edge.
        const float weight = 0.01f + 0.11f * static_cast<float>(i) / static_cast<float>(mNumSegments);
        const float falloff = std::min(std::max(1.0f - distance / reach, 0.3f), 1.0f);
        p.mOldPos -= v * weight * falloff;
    }
}

void SeaweedStrand::draw(Torvane::SpriteBatch* /*batch*/)
{
    if (!_isBuilt() || !mTexture)
        return;
    const Torvane::Rect uv(mTexture->minUV_, mTexture->maxUV_ - mTexture->minUV_);
    writeStrandStrip(mParticles, mNumSegments, mWidth, uv, mVertices.get());

    const PositionTextureColorVert* verts = mVertices.get();
    GraphicsGL::setActiveTexture(0);
    GraphicsGL::setTextureEnabled(true);
    GraphicsGL::bindTexture(mTexture->name_);
    glVertexPointer(2, GL_FLOAT, sizeof(PositionTextureColorVert), &verts[0].position);
    glTexCoordPointer(2, GL_FLOAT, sizeof(PositionTextureColorVert), &verts[0].uv);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(PositionTextureColorVert), &verts[0].color);
    GraphicsGL::enableVertexClientState();
    GraphicsGL::enableTextureClientState();
    GraphicsGL::enableColorClientState();
    glDrawArrays(GL_TRIANGLE_STRIP, 0, mVertexCount);
    GraphicsGL::disableVertexClientState();
    GraphicsGL::disableTextureClientState();
    GraphicsGL::disableColorClientState();
}

bool SeaweedStrand::_isBuilt() const
{
    return mVertices != nullptr;
}

void writeStrandStrip(const ParticleSet& particles, int segments, float width, const Torvane::Rect& uv,
                      PositionTextureColorVert* out)
{
    const Torvane::Color white(255, 255, 255, 255);
    int n = 0;
    for (int i = 0; i <= segments; ++i) {
        const Vector2& p = particles.mParticles[static_cast<size_t>(i)].mPos;
        // The tip has no next particle and takes the direction of the last link, so segments must
        // be at least 1.
        Vector2 d = i < segments ? particles.mParticles[static_cast<size_t>(i + 1)].mPos - p
                                 : p - particles.mParticles[static_cast<size_t>(i - 1)].mPos;
        const float length = d.length();
        if (length > 1e-8f)
            d = d / length;
        // A quarter turn of the direction: for a link straight up, d is (0, -1) and a width of 40
        // gives the offset (20, 0).
        const Vector2 offset = Vector2(-d.y * 0.5f, d.x * 0.5f) * width;
        const float v = uv.position.y + uv.size.y * (1.0f - static_cast<float>(i) / static_cast<float>(segments));
        const PositionTextureColorVert left{p + offset, Vector2(uv.position.x, v), white};
        const PositionTextureColorVert right{p - offset, Vector2(uv.position.x + uv.size.x, v), white};
        out[n++] = left;
        if (i == 0)
            out[n++] = left;
        out[n++] = right;
        if (i == segments)
            out[n++] = right;
    }
}

} // namespace Rururuvo
