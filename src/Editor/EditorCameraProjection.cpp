/*
 * Replaces the fixed-function projection and modelview matrices with a world view, leaving
 * GL_MODELVIEW current.
 */
#include "Editor/EditorCameraProjection.h"

#include "Graphics/GLHeaders.h"

namespace Rururuvo {

void setCameraProjection(const Torvane::Vector2& position, const Torvane::Vector2& size)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(position.x - size.x / 2.0f, position.x + size.x / 2.0f, position.y - size.y / 2.0f,
             position.y + size.y / 2.0f, 0.1f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Puts z = 0 at depth 0.11, just beyond the near plane at 0.1.
    glTranslatef(0.0f, 0.0f, -0.11f);
}

} // namespace Rururuvo
