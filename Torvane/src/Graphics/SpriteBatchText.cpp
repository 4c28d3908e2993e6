/*
 * Turns a string into textured quads of the sprite batch, one for each glyph whose page texture
 * gives a draw action. A public draw call picks the layer first, then checks the font and the room
 * left, and then lays the text out along a pen. Centred and right-aligned text is measured,
 * shifted left and handed to the left-aligned routine, while clipped text has a loop of its own
 * that trims glyphs at the sides of a rectangle. The layer has to be chosen before layout, because
 * draw actions are looked up on mCurrentLayer.
 */
#include "Graphics/SpriteBatch.h"

#include "Graphics/BitmapFont.h"
#include "Graphics/Textures/Texture.h"
#include "Utilities/StringHelper.h"

#include <cmath>

namespace Torvane {

namespace {

// Starting value for lastTexture. The first lookup does not depend on it, since _glyphAction also
// looks up whenever the cached action is null.
const uint32_t kNoPage = 0xFFFFFFFFu;

// Six per quad, one quad at most per byte of text: a text too long for what
// the batch has left is refused whole rather than cut off along the way.
const uint64_t kVerticesPerByte = 6;

bool isLineBreak(unsigned int code)
{
    return code == 10 || code == 13 || code == BitmapFont::LINE_SEPARATOR;
}

} // namespace

void SpriteBatch::drawString(BitmapFont* font, std::string text, const Vector2& pos, float angle, float scale,
                             const Color& color, Justification just)
{
    _chooseLayer();
    // pos is passed as the pivot too, so the text turns about its own anchor point.
    _drawStringDispatch(font, text, pos, pos, angle, scale, color, just);
}

void SpriteBatch::drawString(int layer, BitmapFont* font, std::string text, const Vector2& pos, float angle,
                             float scale, const Color& color, Justification just)
{
    _chooseLayer(layer);
    _drawStringDispatch(font, text, pos, pos, angle, scale, color, just);
}

void SpriteBatch::drawString(int layer, BitmapFont* font, std::string text, const Vector2& pos, float angle,
                             float scale, const Color& color, Justification just, const Vector2& pivot)
{
    _chooseLayer(layer);
    _drawStringDispatch(font, text, pos, pivot, angle, scale, color, just);
}

void SpriteBatch::drawStringClipped(int layer, BitmapFont* font, std::string text, const Vector2& pos,
                                    const Rect& clip, float angle, float scale, const Color& color, Justification just)
{
    _chooseLayer(layer);
    // Widgets name their font in layout files; an unknown name gives no font.
    if (font && _hasRoom(uint64_t(text.size()) * kVerticesPerByte))
        _drawStringClip(font, text, pos, clip, angle, scale, color, just);
}

void SpriteBatch::_drawStringDispatch(BitmapFont* font, const std::string& text, const Vector2& pos,
                                      const Vector2& pivot, float angle, float scale, const Color& color,
                                      Justification just)
{
    // The product is taken in 64 bits so that a large size cannot wrap. A 20-byte string asks for
    // 120 vertices, even if some of its bytes are line breaks that draw nothing.
    if (!font || !_hasRoom(uint64_t(text.size()) * kVerticesPerByte))
        return;
    const VertexColorBlendMode mode = font->mBlendMode;
    if (just == JUSTIFY_CENTER)
        _drawStringCenter(font, text, pos, pivot, angle, scale, color, mode);
    else if (just == JUSTIFY_RIGHT)
        _drawStringRight(font, text, pos, pivot, angle, scale, color, mode);
    else
        _drawStringLeft(font, text, pos, pivot, angle, scale, color, mode);
}

// lastTexture and lastAction are the caller's one-entry cache, so a run of glyphs from one page
// costs a single lookup. A glyph without a page gives null but leaves the cache as it was, so
// callers must test the returned value and not their own action pointer.
SpriteBatch::DrawAction* SpriteBatch::_glyphAction(const BitmapFont* font, const BitmapFont::GlyphInfo& glyph,
                                                   uint32_t& lastTexture, DrawAction*& lastAction)
{
    const Texture* page = font->getPageTexture(glyph);
    if (!page)
        return nullptr;
    if (!lastAction || page->name_ != lastTexture) {
        lastTexture = page->name_;
        lastAction = _getDrawActionForTextureOnLayer(mCurrentLayer, page->name_);
    }
    return lastAction;
}

// Glyphs are placed upright and each placed centre is then turned about the
// pivot, so that every line and every glyph's drop below the pen turn with
// the text as one block.
void SpriteBatch::_drawStringLeft(BitmapFont* font, const std::string& text, const Vector2& pos,
                                  const Vector2& pivot, float angle, float scale, const Color& color,
                                  VertexColorBlendMode mode)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Vector2 pen = pos;
    int line = 1;
    uint32_t lastTexture = kNoPage;
    DrawAction* action = nullptr;
    // Every step moves on by at least one byte: the text always ends.
    for (unsigned index = 0; index < text.size(); ++index) {
        const BitmapFont::GlyphInfo* glyph = font->getGlyph(index, text);
        // The rest of the text is dropped here, line breaks included, while quads already added
        // stay in the batch.
        if (!glyph || glyph->code == 0)
            return;
        if (isLineBreak(glyph->code)) {
            // Counted from pos and not from the pen, which has moved along the line. With a line
            // height of 20 and a scale of 2, the second line starts 40 below pos and the third 80.
            pen = pos + Vector2(0.0f, static_cast<float>(line) * scale * font->getLineHeight());
            ++line;
            continue;
        }
        if (_glyphAction(font, *glyph, lastTexture, action)) {
            const Vector2 size = glyph->size * scale;
            // d runs from the pivot to the centre of the upright glyph, and the next line rotates
            // it. At a quarter turn c is 0 and s is 1, so a d of (10, 0) becomes (0, 10).
            const Vector2 d = pen + glyph->offset * scale + size / 2.0f - pivot;
            const Vector2 centre = pivot + Vector2(d.x * c - d.y * s, d.x * s + d.y * c);
            _addQuadToBatchUVRect(action, centre, angle, size, glyph->textureRect, &color, false, mode);
        }
        // The pen moves on even when the glyph had no draw action, so a missing page leaves a gap
        // and does not shift the glyphs after it.
        pen.x += scale * glyph->advance;
    }
}

void SpriteBatch::_drawStringCenter(BitmapFont* font, const std::string& text, const Vector2& pos,
                                    const Vector2& pivot, float angle, float scale, const Color& color,
                                    VertexColorBlendMode mode)
{
    const std::vector<std::string> lines = StringHelper::split(text, '\n');
    if (lines.empty()) {
        const Vector2 size = font->measureString(text, scale);
        _drawStringLeft(font, text, Vector2(pos.x - size.x / 2.0f, pos.y), pivot, angle, scale, color, mode);
        return;
    }
    float y = pos.y;
    for (const std::string& line : lines) {
        const Vector2 size = font->measureString(line, scale);
        _drawStringLeft(font, line, Vector2(pos.x - size.x / 2.0f, y), pivot, angle, scale, color, mode);
        y += size.y;
    }
}

void SpriteBatch::_drawStringRight(BitmapFont* font, const std::string& text, const Vector2& pos,
                                   const Vector2& pivot, float angle, float scale, const Color& color,
                                   VertexColorBlendMode mode)
{
    // The whole text is measured once and shifted once, so its lines keep a common left edge. With
    // pos.x at 300 and a width of 120 they start at 180.
    const float width = font->measureString(text, scale).x;
    _drawStringLeft(font, text, Vector2(pos.x - width, pos.y), pivot, angle, scale, color, mode);
}

// pos is a copy, so the shift for justification stays local. There is no pivot: each quad turns
// about its own centre, and the pen itself follows the angle.
void SpriteBatch::_drawStringClip(BitmapFont* font, const std::string& text, Vector2 pos, const Rect& clip,
                                  float angle, float scale, const Color& color, Justification just)
{
    if (just == JUSTIFY_CENTER)
        pos.x -= font->measureString(text, scale).x / 2.0f;
    else if (just == JUSTIFY_RIGHT)
        pos.x -= font->measureString(text, scale).x;

    const VertexColorBlendMode mode = font->mBlendMode;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Vector2 pen = pos;
    uint32_t lastTexture = kNoPage;
    DrawAction* action = nullptr;
    for (unsigned index = 0; index < text.size(); ++index) {
        const BitmapFont::GlyphInfo* glyph = font->getGlyph(index, text);
        if (!glyph || glyph->code == 0)
            return;
        if (isLineBreak(glyph->code)) {
            pen = Vector2(pos.x, pen.y + scale * font->getBase());
            continue;
        }
        if (_glyphAction(font, *glyph, lastTexture, action))
            _drawGlyphClip(action, *glyph, pen, clip, angle, scale, color, mode);
        // The advance goes along the turned direction: at angle 0 an advance of 12 at scale 2
        // moves the pen 24 to the right and not down at all.
        pen += Vector2(c, s) * (scale * glyph->advance);
    }
}

// Cuts a glyph at the clip's left and right edges (the right edge one unit
// inside), narrowing its texture rectangle in proportion.
void SpriteBatch::_drawGlyphClip(DrawAction* action, const BitmapFont::GlyphInfo& glyph, const Vector2& pen,
                                 const Rect& clip, float angle, float scale, const Color& color,
                                 VertexColorBlendMode mode)
{
    const float left = pen.x + scale * glyph.offset.x;
    const float width = scale * glyph.size.x;
    const float height = scale * glyph.size.y;
    const float right = left + width;
    const float top = pen.y + scale * glyph.offset.y;
    const float clipLeft = clip.position.x;
    const float clipRight = clip.position.x + clip.size.x;
    const Rect& uv = glyph.textureRect;

    if (left < clipLeft) {
        if (right <= clipLeft)
            return;
        // With clipLeft at 100, a glyph 40 wide starting at 90 has 30 visible. u then skips the
        // first quarter of the texture width, and the centre becomes 90 + 20 + 5 = 115, the middle
        // of 100 to 130. A zero width has already returned above, so the division holds.
        const float visible = right - clipLeft;
        const float u = uv.position.x + uv.size.x * (1.0f - visible / width);
        const Rect cut(u, uv.position.y, uv.position.x + uv.size.x - u, uv.size.y);
        const Vector2 centre(left + width / 2.0f + (width - visible) / 2.0f, top + height / 2.0f);
        _addQuadToBatchUVRect(action, centre, angle, Vector2(visible, height), cut, &color, false, mode);
    } else if (left < clipRight && right >= clipRight - 1.0f) {
        // With clipRight at 200, a glyph 40 wide starting at 180 shows 19 units and 19/40 of its
        // texture width. The branch condition keeps visible from exceeding width.
        const float visible = clipRight - left - 1.0f;
        // A sliver starting within the last unit has nothing left to show.
        if (visible <= 0.0f)
            return;
        const Rect cut(uv.position.x, uv.position.y, uv.size.x * visible / width, uv.size.y);
        const Vector2 centre(left + visible / 2.0f, top + height / 2.0f);
        _addQuadToBatchUVRect(action, centre, angle, Vector2(visible, height), cut, &color, false, mode);
    } else if (right <= clipRight) {
        const Vector2 centre(left + width / 2.0f, top + height / 2.0f);
        _addQuadToBatchUVRect(action, centre, angle, Vector2(width, height), uv, &color, false, mode);
    }
}

} // namespace Torvane
