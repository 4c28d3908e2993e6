/*
 * Draws one rectangle at a time with fixed-function GL. A constant unit square is moved, turned
 * and stretched by the modelview matrix, while texture coordinates and colours go into static
 * arrays that all calls share and overwrite. Both public paths set the colour and texture state
 * first and then meet in _drawPlaced, which issues the draw.
 */
#include "Graphics/QuadHelper.h"

#include "Graphics/GLHeaders.h"
#include "Graphics/GraphicsGL.h"

namespace Torvane {

// Centred on the origin with sides of 1, so scaling by the size gives the exact extent and
// rotation turns about the centre. The order is that of a triangle strip; texture coordinates must
// follow it.
const Vector2 QuadHelper::mVerts[4] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
Vector2 QuadHelper::mCustomTexCoords[4] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}};
Color QuadHelper::mColors[4] = {Color::White, Color::White, Color::White, Color::White};

void QuadHelper::drawQuad(unsigned int texture, const Vector2& centre, float angle, const Vector2& size,
                          const Rect& textureRect, unsigned int, unsigned int, const Color& color, bool)
{
    const float x = textureRect.position.x;
    const float y = textureRect.position.y;
    const float w = textureRect.size.x;
    const float h = textureRect.size.y;
    // The corners with lower y take the far v edge of the rectangle. For position (0.25, 0.5) and
    // size (0.5, 0.25), corner 0 gets (0.25, 0.75) and corner 3 gets (0.75, 0.5).
    mCustomTexCoords[0] = Vector2(x, y + h);
    mCustomTexCoords[1] = Vector2(x + w, y + h);
    mCustomTexCoords[2] = Vector2(x, y);
    mCustomTexCoords[3] = Vector2(x + w, y);
    _setColor(color);

    GraphicsGL::setBlending(true);
    GraphicsGL::setTextureEnabled(true);
    GraphicsGL::bindTexture(texture);
    // GL keeps only the pointer and reads the array at glDrawArrays, so the coordinates must stay
    // unchanged until then.
    glTexCoordPointer(2, GL_FLOAT, sizeof(Vector2), mCustomTexCoords);
    GraphicsGL::enableTextureClientState();
    _drawPlaced(centre, angle, size);
}

void QuadHelper::drawQuad(unsigned int texture, const Vector2& centre, float angle, const Vector2& size,
                          const Rect& textureRect, const Color& color)
{
    drawQuad(texture, centre, angle, size, textureRect, 0, 0, color, false);
}

void QuadHelper::drawQuadColored(const Vector2& centre, float angle, const Vector2& size, const Color& color)
{
    _setColor(color);
    GraphicsGL::setBlending(true);
    GraphicsGL::setTextureEnabled(false);
    // Without this the draw would still fetch texture coordinates through whatever pointer was set
    // last.
    GraphicsGL::disableTextureClientState();
    _drawPlaced(centre, angle, size);
}

void QuadHelper::_setColor(const Color& color)
{
    for (Color& c : mColors)
        c = color;
}

void QuadHelper::_drawPlaced(const Vector2& centre, float angle, const Vector2& size)
{
    glVertexPointer(2, GL_FLOAT, sizeof(Vector2), mVerts);
    GraphicsGL::enableVertexClientState();
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Color), mColors);
    GraphicsGL::enableColorClientState();

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // GL applies the last call to the vertices first: scale, then rotate, then translate. Another
    // order would skew the quad or swing it around the origin. The angle is in degrees, as
    // glRotatef expects.
    glTranslatef(centre.x, centre.y, 0.0f);
    glRotatef(angle, 0.0f, 0.0f, 1.0f);
    glScalef(size.x, size.y, 1.0f);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glPopMatrix();
}

} // namespace Torvane
