/*
 * Each method turns alpha blending on and hands GraphicsGL one pair of factors. The pair stays set
 * after the call, so a mode is chosen before drawing, and code that must not disturb others
 * restores the old one.
 */
#include "Effects/Blending.h"

#include "Graphics/GLHeaders.h"
#include "Graphics/GraphicsGL.h"

namespace Rururuvo {

void Blending::premultiplied()
{
    Torvane::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void Blending::multiplied()
{
    Torvane::GraphicsGL::setAlphaBlending(true, GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
}

void Blending::additive()
{
    Torvane::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE);
}

void Blending::sourceAlpha()
{
    Torvane::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void Blending::erased()
{
    Torvane::GraphicsGL::setAlphaBlending(true, GL_ZERO, GL_ONE_MINUS_SRC_ALPHA);
}

} // namespace Rururuvo
