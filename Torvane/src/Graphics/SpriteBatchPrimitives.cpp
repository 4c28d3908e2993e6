/*
 * Turns quads, circles, teardrops and caller-supplied strips into vertices of the batch's draw
 * actions. The public draw methods choose the layer first, since the action lookup files its
 * result under the current layer, and then call an _add method. That method reserves its vertex
 * count and writes through a VertexWriter, or adds nothing when there is no room. Shapes repeat
 * their first and last vertex so that separate ones can share a triangle strip.
 */
#include "Graphics/SpriteBatch.h"

#include "Graphics/Textures/Texture.h"
#include "Utilities/Assert.h"
#include "Utilities/Logger.h"

#include <cmath>

namespace Torvane {

// The angles alternate between left and right from top to bottom, which is the order a triangle
// strip needs to fill the octagon. The three tables belong together index by index.
const float SpriteBatch::mTeardropAngles[8] = {
    0.0f, 0.78539819f, -0.78539819f, 1.57079637f, -1.57079637f, 2.35619450f, -2.35619450f, 3.14159274f,
};

// Unit directions (-sin, cos) of the angles above: 0.785 gives (-0.707, 0.707).
const Vector2 SpriteBatch::mTeardropOffsets[8] = {
    Vector2(0.0f, 1.0f),
    Vector2(-0.70710677f, 0.70710677f),
    Vector2(0.70710677f, 0.70710677f),
    Vector2(-1.0f, 0.0f),
    Vector2(1.0f, 0.0f),
    Vector2(-0.70710677f, -0.70710677f),
    Vector2(0.70710677f, -0.70710677f),
    Vector2(0.0f, -1.0f),
};

// The offsets mapped from -1..1 to 0..1: -0.707 * 0.5 + 0.5 = 0.146.
const Vector2 SpriteBatch::mTeardropUVs[8] = {
    Vector2(0.5f, 1.0f),
    Vector2(0.14644661f, 0.85355339f),
    Vector2(0.85355339f, 0.85355339f),
    Vector2(0.0f, 0.5f),
    Vector2(1.0f, 0.5f),
    Vector2(0.14644661f, 0.14644661f),
    Vector2(0.85355339f, 0.14644661f),
    Vector2(0.5f, 0.0f),
};

namespace {

const char* const kWhere = "Torvane/src/Graphics/SpriteBatch";

// Appends exactly `count` vertices to an action and grows its blend section by
// the same count, so the sections always cover the vertices. Writing more or
// fewer than announced is a bug in the builder.
class VertexWriter {
public:
    // Reserve room in the batch before constructing a writer, because the section and the vertex
    // list grow at once. mNext is taken before the resize and so points at the first new vertex.
    VertexWriter(SpriteBatch::DrawAction& action, uint32_t count, VertexColorBlendMode mode)
        : mVerts(action.verts), mNext(action.verts.size()), mEnd(action.verts.size() + count)
    {
        std::vector<SpriteBatch::BlendSection>& sections = action.blendSections;
        // Continues the last section when the mode matches: a second modulated quad raises its
        // count from 6 to 12, while an additive one opens a new section.
        if (sections.empty() || sections.back().mode != mode)
            sections.push_back({mode, 0});
        sections.back().numVerts += count;
        mVerts.resize(mEnd);
    }

    // Reports a builder that wrote fewer vertices than it announced; put catches one that writes
    // more.
    ~VertexWriter() { TORVANE_ASSERT(kWhere, mNext == mEnd); }

    void put(const Vector2& position, const Vector2& uv, const Color& color)
    {
        TORVANE_ASSERT(kWhere, mNext < mEnd);
        PositionTextureColorVert& v = mVerts[mNext++];
        v.position = position;
        v.uv = uv;
        v.color = color;
    }

    void put(const PositionTextureColorVert& vertex) { put(vertex.position, vertex.uv, vertex.color); }

private:
    std::vector<PositionTextureColorVert>& mVerts;
    // Indices rather than pointers, since the resize in the constructor may move the vertices.
    size_t mNext;
    size_t mEnd;
};

// Takes the cosine and sine ready-made, so a shape computes them once for all its corners. A
// quarter turn takes (0, 1) to (-1, 0).
Vector2 rotated(float x, float y, float cosA, float sinA)
{
    return Vector2(x * cosA - y * sinA, x * sinA + y * cosA);
}

Rect wholeImage(const Texture& texture)
{
    // Rect holds an origin and a size, hence the difference instead of the maximum.
    return Rect(texture.minUV_, texture.maxUV_ - texture.minUV_);
}

} // namespace

// tex is dereferenced without a test and must not be null. With the four-colour flag false, the
// builder reads just the one colour behind the pointer.
void SpriteBatch::drawQuad(SharedPtr<Texture> tex, const Vector2& pos, float angle, const Vector2& size,
                           const Color& color, VertexColorBlendMode mode)
{
    _chooseLayer();
    _addQuadToBatchUVRect(_actionForTexture(tex->name_), pos, angle, size, wholeImage(*tex), &color, false, mode);
}

void SpriteBatch::drawQuad(int layer, SharedPtr<Texture> tex, const Vector2& pos, float angle, const Vector2& size,
                           const Color& color, VertexColorBlendMode mode)
{
    _chooseLayer(layer);
    _addQuadToBatchUVRect(_actionForTexture(tex->name_), pos, angle, size, wholeImage(*tex), &color, false, mode);
}

void SpriteBatch::drawQuad(SharedPtr<Texture> tex, const Vector2& pos, float angle, const Vector2& size,
                           const Rect& uv, const Color& color, VertexColorBlendMode mode)
{
    _chooseLayer();
    _addQuadToBatchUVRect(_actionForTexture(tex->name_), pos, angle, size, uv, &color, false, mode);
}

void SpriteBatch::drawQuad(int layer, SharedPtr<Texture> tex, const Vector2& pos, float angle, const Vector2& size,
                           const Rect& uv, const Color& color, VertexColorBlendMode mode)
{
    _chooseLayer(layer);
    _addQuadToBatchUVRect(_actionForTexture(tex->name_), pos, angle, size, uv, &color, false, mode);
}

// colors must point to four entries, in the order (-x, +y), (+x, +y), (-x, -y), (+x, -y) of the
// unrotated quad.
void SpriteBatch::drawQuad(SharedPtr<Texture> tex, const Vector2& pos, float angle, const Vector2& size,
                           const Rect& uv, const Color* colors, VertexColorBlendMode mode)
{
    _chooseLayer();
    _addQuadToBatchUVRect(_actionForTexture(tex->name_), pos, angle, size, uv, colors, true, mode);
}

// The unit rectangle merely fills the vertex format; flushing texture 0 switches texture
// coordinates off.
void SpriteBatch::drawQuadColored(const Vector2& pos, float angle, const Vector2& size, const Color& color)
{
    _chooseLayer();
    _addQuadToBatchUVRect(_actionForUntextured(), pos, angle, size, Rect::UnitRect, &color, false, VCBM_MODULATE);
}

void SpriteBatch::drawQuadColored(int layer, const Vector2& pos, float angle, const Vector2& size,
                                  const Color& color)
{
    _chooseLayer(layer);
    _addQuadToBatchUVRect(_actionForUntextured(), pos, angle, size, Rect::UnitRect, &color, false, VCBM_MODULATE);
}

void SpriteBatch::drawCircleColored(const Vector2& centre, float radius, const Color& color)
{
    _chooseLayer();
    _addCircleToBatch(_actionForUntextured(), centre, radius, color);
}

void SpriteBatch::drawVerts(SharedPtr<Texture> tex, unsigned int count, bool joinStrip, const Vector2* positions,
                            const Vector2* uvs, const Color* colors, VertexColorBlendMode mode)
{
    const unsigned int texture = tex->name_;
    // The layer is taken even for a count of 0, so automatic numbering advances with each call.
    _chooseLayer();
    // An empty strip must not reach the builder: with joinStrip it would announce 2 vertices and
    // write none, which fails the writer's check.
    if (count > 0)
        _addVertsToBatch(_actionForTexture(texture), count, joinStrip, positions, uvs, colors, mode);
}

void SpriteBatch::drawVerts(int layer, SharedPtr<Texture> tex, unsigned int count, bool joinStrip,
                            const Vector2* positions, const Vector2* uvs, const Color* colors,
                            VertexColorBlendMode mode)
{
    const unsigned int texture = tex->name_;
    _chooseLayer(layer);
    if (count > 0)
        _addVertsToBatch(_actionForTexture(texture), count, joinStrip, positions, uvs, colors, mode);
}

void SpriteBatch::drawTeardropColored(int layer, const Vector2& head, const Vector2& tail, float radius,
                                      const Color& color, VertexColorBlendMode mode, bool fadeTail)
{
    // Outside start and flush this logs and returns, whereas _chooseLayer would raise an
    // assertion.
    if (!_isOpen()) {
        Logger::printf("Torvane", Logger::SEVERITY_ERROR, "ERROR: draw has been called before a call to start\n");
        return;
    }
    _chooseLayer(layer);
    _addTeardropToBatch(_actionForTexture(0), head, tail, radius, color, mode, fadeTail);
}

// Six vertices, 1 1 2 3 4 4: the repeated ends join the quad to its
// neighbours in the same strip through degenerate triangles.
void SpriteBatch::_addQuadToBatchUVRect(DrawAction* action, const Vector2& pos, float angle, const Vector2& size,
                                        const Rect& uv, const Color* colors, bool fourColors,
                                        VertexColorBlendMode mode)
{
    const float h = size.x / 2.0f;
    const float k = size.y / 2.0f;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float u0 = uv.position.x;
    const float v0 = uv.position.y;
    const float u1 = uv.position.x + uv.size.x;
    const float v1 = uv.position.y + uv.size.y;
    // The +y edge gets v1 and the -y edge v0. The corners are listed in zigzag order, as a strip
    // needs them.
    const PositionTextureColorVert corners[4] = {
        {pos + rotated(-h, k, c, s), Vector2(u0, v1), colors[0]},
        {pos + rotated(h, k, c, s), Vector2(u1, v1), fourColors ? colors[1] : colors[0]},
        {pos + rotated(-h, -k, c, s), Vector2(u0, v0), fourColors ? colors[2] : colors[0]},
        {pos + rotated(h, -k, c, s), Vector2(u1, v0), fourColors ? colors[3] : colors[0]},
    };
    // Has to precede the writer, which would otherwise leave announced vertices behind unwritten.
    if (!_reserveVertices(6))
        return;
    VertexWriter writer(*action, 6, mode);
    writer.put(corners[0]);
    writer.put(corners[0]);
    writer.put(corners[1]);
    writer.put(corners[2]);
    writer.put(corners[3]);
    writer.put(corners[3]);
}

// Draws an octagon: 8 rim vertices plus the repeated first and last make 10.
void SpriteBatch::_addCircleToBatch(DrawAction* action, const Vector2& centre, float radius, const Color& color)
{
    if (!_reserveVertices(10))
        return;
    VertexWriter writer(*action, 10, VCBM_MODULATE);
    for (int i = 0; i < 8; ++i) {
        // The direction also gives the texture coordinate, by scaling it by 0.5 around the middle
        // of the image.
        const Vector2 d(-std::sin(mTeardropAngles[i]), std::cos(mTeardropAngles[i]));
        const PositionTextureColorVert vertex{centre + d * radius, Vector2(0.5f, 0.5f) + d * 0.5f, color};
        writer.put(vertex);
        if (i == 0 || i == 7)
            writer.put(vertex);
    }
}

// Without joinStrip the strip is added as it is, so the caller has to supply the repeated end
// vertices if it must stay apart from its neighbours.
void SpriteBatch::_addVertsToBatch(DrawAction* action, unsigned int count, bool joinStrip, const Vector2* positions,
                                   const Vector2* uvs, const Color* colors, VertexColorBlendMode mode)
{
    // Added in 64 bits, because a count of 4294967295 plus 2 would wrap to 1 in 32 bits and pass
    // the limit.
    const uint64_t total = uint64_t(count) + (joinStrip ? 2u : 0u);
    if (!_reserveVertices(total))
        return;
    VertexWriter writer(*action, static_cast<uint32_t>(total), mode);
    for (unsigned int i = 0; i < count; ++i) {
        // colors may be null, which means white; positions and uvs must hold count entries.
        const Color& color = colors ? colors[i] : Color::White;
        writer.put(positions[i], uvs[i], color);
        if (joinStrip && i == 0)
            writer.put(positions[i], uvs[i], color);
        // Separate from the test for the first vertex, so a strip of one vertex is written three
        // times, matching its total of 3.
        if (joinStrip && i == count - 1)
            writer.put(positions[i], uvs[i], color);
    }
}

// Draws the octagon with its first three vertices pulled out to the tail and the other five around
// the head.
void SpriteBatch::_addTeardropToBatch(DrawAction* action, const Vector2& head, const Vector2& tail, float radius,
                                      const Color& color, VertexColorBlendMode mode, bool fadeTail)
{
    if (!_reserveVertices(10))
        return;
    VertexWriter writer(*action, 10, mode);
    const Vector2 d = tail - head;
    // A tail within one radius of the head is dropped and a plain octagon remains: with radius 10,
    // a distance of 8 draws no tail.
    const bool drawTail = d.lengthSquared() > radius * radius;
    // The first table entry points along +y, so a quarter turn is subtracted from the direction of
    // d. For d = (5, 0) phi is -1.5708, which takes (0, 1) to (1, 0).
    const float phi = drawTail ? static_cast<float>(std::atan2(static_cast<double>(d.y), static_cast<double>(d.x)) -
                                                    1.57079633)
                               : 0.0f;
    const float c = std::cos(phi);
    const float s = std::sin(phi);
    // Just the alpha goes to 0; interpolation between the vertices then fades the shape towards
    // the tail.
    const Color tailColor = fadeTail ? Color(color.r, color.g, color.b, 0) : color;
    PositionTextureColorVert vertex{};
    for (int i = 0; i < 8; ++i) {
        const Vector2 o = rotated(mTeardropOffsets[i].x, mTeardropOffsets[i].y, c, s);
        // Entries 0 to 2 are the ones facing the tail after the rotation. They form a tip of 0.3
        // times the radius around the tail point.
        const bool isTail = drawTail && i < 3;
        vertex = {isTail ? tail + o * (0.3f * radius) : head + o * radius, mTeardropUVs[i],
                  isTail ? tailColor : color};
        writer.put(vertex);
        if (i == 0)
            writer.put(vertex);
    }
    // vertex still holds entry 7, so this repeats the last one and completes the 10: 8 entries,
    // the doubled first and this.
    writer.put(vertex);
}

} // namespace Torvane
