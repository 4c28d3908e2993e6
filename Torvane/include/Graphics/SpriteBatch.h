#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/BitmapFont.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/Texture.h"
#include "Graphics/VertexTypes.h"
#include "Math/Rect.h"
#include "Math/Vector2.h"
#include "Utilities/Color.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace Torvane {

// The engine's 2-D drawing front end. Between start() and flush() it collects
// quads, circles, vertex lists, text and teardrops into numbered layers,
// groups each layer's vertices by GL texture, and at flush() draws them as
// triangle strips, layers in ascending order. Also sets the screen and camera
// projections.
class SpriteBatch {
public:
    // A run of consecutive vertices drawn with one vertex-colour blend mode.
    struct BlendSection {
        VertexColorBlendMode mode;
        uint32_t numVerts;
    };

    // The vertices of one GL texture (0: untextured) on one layer. The
    // sections' vertex counts add up to verts.size().
    struct DrawAction {
        uint32_t textureName = 0;
        std::vector<PositionTextureColorVert> verts;
        std::vector<BlendSection> blendSections;
    };

    enum BatchMode : uint32_t {
        BM_NONE = 0,
        // Every draw on layer 0; an action per draw, runs of one texture merged at flush.
        BM_IMMEDIATE = 1,
        // Layers honoured; an action per draw.
        BM_IMMEDIATE_LAYERED = 2,
        // Layers honoured; one action per layer and texture.
        BM_OPTIMAL_LAYERED = 3,
        // Every draw on layer 0; one action per texture.
        BM_OPTIMAL = 4,
    };

    enum Justification : int32_t {
        JUSTIFY_CENTER = 0,
        JUSTIFY_RIGHT = 1,
        JUSTIFY_LEFT = 2,
    };

    SpriteBatch();
    ~SpriteBatch();
    SpriteBatch(const SpriteBatch&) = delete;
    SpriteBatch& operator=(const SpriteBatch&) = delete;

    void start();
    void start(BatchMode mode);
    // Draws everything collected, then closes the batch.
    void flush();

    // Whole screen in pixels, origin top-left, y down.
    static void setDefaultProjectionMatrix();
    // The rectangle of that centre and size in world units, y up.
    static void setCameraProjectionMatrix(Vector2& centre, Vector2& size);

    void drawQuad(SharedPtr<Texture> tex, const Vector2& pos, float angle, const Vector2& size, const Color& color,
                  VertexColorBlendMode mode);
    void drawQuad(int layer, SharedPtr<Texture> tex, const Vector2& pos, float angle, const Vector2& size,
                  const Color& color, VertexColorBlendMode mode);
    void drawQuad(SharedPtr<Texture> tex, const Vector2& pos, float angle, const Vector2& size, const Rect& uv,
                  const Color& color, VertexColorBlendMode mode);
    void drawQuad(int layer, SharedPtr<Texture> tex, const Vector2& pos, float angle, const Vector2& size,
                  const Rect& uv, const Color& color, VertexColorBlendMode mode);
    // colors: four corner colours in vertex order (see _addQuadToBatchUVRect).
    void drawQuad(SharedPtr<Texture> tex, const Vector2& pos, float angle, const Vector2& size, const Rect& uv,
                  const Color* colors, VertexColorBlendMode mode);

    void drawQuadColored(const Vector2& pos, float angle, const Vector2& size, const Color& color);
    void drawQuadColored(int layer, const Vector2& pos, float angle, const Vector2& size, const Color& color);
    // Always an octagon, whatever the radius.
    void drawCircleColored(const Vector2& centre, float radius, const Color& color);

    // The caller's vertices in triangle-strip order; colors may be null (white).
    // joinStrip repeats the first and last vertex so the list joins the strip.
    void drawVerts(SharedPtr<Texture> tex, unsigned int count, bool joinStrip, const Vector2* positions,
                   const Vector2* uvs, const Color* colors, VertexColorBlendMode mode);
    void drawVerts(int layer, SharedPtr<Texture> tex, unsigned int count, bool joinStrip, const Vector2* positions,
                   const Vector2* uvs, const Color* colors, VertexColorBlendMode mode);

    void drawString(BitmapFont* font, std::string text, const Vector2& pos, float angle, float scale,
                    const Color& color, Justification just);
    void drawString(int layer, BitmapFont* font, std::string text, const Vector2& pos, float angle, float scale,
                    const Color& color, Justification just);
    // The text laid out upright from pos, then turned as one block by angle
    // about pivot (the forms above turn it about pos).
    void drawString(int layer, BitmapFont* font, std::string text, const Vector2& pos, float angle, float scale,
                    const Color& color, Justification just, const Vector2& pivot);
    // Glyphs are cut at the clip rectangle's left and right edges only.
    void drawStringClipped(int layer, BitmapFont* font, std::string text, const Vector2& pos, const Rect& clip,
                           float angle, float scale, const Color& color, Justification just);

    // A round head narrowing to a tail point; on a closed batch it logs and
    // draws nothing.
    void drawTeardropColored(int layer, const Vector2& head, const Vector2& tail, float radius, const Color& color,
                             VertexColorBlendMode mode, bool fadeTail);

    BatchMode getBatchMode() const { return mBatchMode; }
    // The collected actions by layer; valid until flush().
    const std::map<int, std::vector<DrawAction*>>& getDrawActions() const { return mDrawActions; }

    // The octagon of circles and teardrops, zig-zagging from top to bottom.
    static const float mTeardropAngles[8];
    static const Vector2 mTeardropOffsets[8];
    static const Vector2 mTeardropUVs[8];

    BatchMode mBatchMode;

    // The most vertices one batch holds between start and flush; a draw that
    // would pass it is refused whole (reported once per batch object), so no
    // content can grow a frame's vertices without end.
    static constexpr uint32_t MAX_VERTICES = 1u << 21;
    uint32_t getVertexCount() const { return mVertexCount; }

private:
    // Whether that many more vertices stay within MAX_VERTICES; the first
    // refusal is logged.
    bool _hasRoom(uint64_t count);
    // Counts a draw's vertices in; false (nothing counted) when they would
    // pass MAX_VERTICES.
    bool _reserveVertices(uint64_t count);
    DrawAction* _getDrawAction();
    DrawAction* _getDrawActionForTextureOnLayer(int layer, unsigned int texture);
    // Layer choice of a draw without a layer and of one with a layer.
    void _chooseLayer();
    void _chooseLayer(int layer);
    bool _isOpen() const;
    // The action a textured draw adds to, by the immediate or optimal path.
    DrawAction* _actionForTexture(unsigned int texture);
    // Coloured quads and circles look texture 0 up directly in optimal modes.
    DrawAction* _actionForUntextured();

    void _addQuadToBatchUVRect(DrawAction* action, const Vector2& pos, float angle, const Vector2& size,
                               const Rect& uv, const Color* colors, bool fourColors, VertexColorBlendMode mode);
    void _addCircleToBatch(DrawAction* action, const Vector2& centre, float radius, const Color& color);
    void _addVertsToBatch(DrawAction* action, unsigned int count, bool joinStrip, const Vector2* positions,
                          const Vector2* uvs, const Color* colors, VertexColorBlendMode mode);
    void _addTeardropToBatch(DrawAction* action, const Vector2& head, const Vector2& tail, float radius,
                             const Color& color, VertexColorBlendMode mode, bool fadeTail);

    void _drawStringDispatch(BitmapFont* font, const std::string& text, const Vector2& pos, const Vector2& pivot,
                             float angle, float scale, const Color& color, Justification just);
    void _drawStringLeft(BitmapFont* font, const std::string& text, const Vector2& pos, const Vector2& pivot,
                         float angle, float scale, const Color& color, VertexColorBlendMode mode);
    void _drawStringCenter(BitmapFont* font, const std::string& text, const Vector2& pos, const Vector2& pivot,
                           float angle, float scale, const Color& color, VertexColorBlendMode mode);
    void _drawStringRight(BitmapFont* font, const std::string& text, const Vector2& pos, const Vector2& pivot,
                          float angle, float scale, const Color& color, VertexColorBlendMode mode);
    void _drawStringClip(BitmapFont* font, const std::string& text, Vector2 pos, const Rect& clip, float angle,
                         float scale, const Color& color, Justification just);
    // The action of a glyph's page texture, looked up again only when the page changes.
    DrawAction* _glyphAction(const BitmapFont* font, const BitmapFont::GlyphInfo& glyph, uint32_t& lastTexture,
                             DrawAction*& lastAction);
    void _drawGlyphClip(DrawAction* action, const BitmapFont::GlyphInfo& glyph, const Vector2& pen, const Rect& clip,
                        float angle, float scale, const Color& color, VertexColorBlendMode mode);

    void _flushImmediate();
    void _flushOptimal();
    void _flushToGL(unsigned int texture, std::vector<PositionTextureColorVert>& verts,
                    std::vector<BlendSection>& sections);
    void _reset();

    std::map<int, std::vector<DrawAction*>> mDrawActions;
    int32_t mNextLayer;
    int32_t mCurrentLayer;
    int32_t mLastLayer;
    uint32_t mLastTexture;
    DrawAction* mLastDrawAction;
    std::list<DrawAction*> mFreeDrawActions;
    std::list<DrawAction*> mUsedDrawActions;
    uint32_t mVertexCount;
    bool mVertexBoundReported;
};

} // namespace Torvane
