/*
 * Fades one screen-sized quad from transparent to an opaque colour and back. update chooses the
 * quad and text colours from the stage that _advance reports, and draw paints whatever update last
 * left, so the held stage needs no work.
 */
#include "ScreenManagement/Transition_Fade.h"

#include "Utilities/PropertyList.h"
#include "Math/ScreenCoord.h"

namespace Torvane {

Transition_Fade::Transition_Fade()
    : mAngle(0.0f), mCurrentColor(0, 0, 0, 0), mFromColor(0, 0, 0, 0), mToColor(0, 0, 0, 255)
{
    Transition_Fade::setup(0.0f);
}

void Transition_Fade::setup(float seconds)
{
    _resetRun(seconds);
    mAngle = 0.0f;
    mSize = ScreenCoord::sScreenSize;
    mPosition = _screenPoint(0.5f, 0.5f);
    mCurrentColor = Color(0, 0, 0, 0);
    mFromColor = Color(0, 0, 0, 0);
    mToColor = Color(0, 0, 0, 255);
    // Clears the font of an earlier run; setup with properties loads one again only if a font name
    // is given.
    mFont = nullptr;
    mFontCurrentColor = Color(0, 0, 0, 0);
}

void Transition_Fade::setup(float seconds, const PropertyList& properties)
{
    Transition::setup(seconds, properties);
    // Transparent black to an opaque colour keeps every step premultiplied.
    mFromColor = Color(0, 0, 0, 0);
    // The alpha of the configured colour is ignored, so the screen is fully hidden when the
    // screens change.
    mToColor = Color(mColor.r, mColor.g, mColor.b, 255);
    _readFlag(properties, tk_fadeIn, mIn);
    _readFlag(properties, tk_fadeOut, mOut);
}

unsigned int Transition_Fade::update(float elapsedSec)
{
    float t = 0.0f;
    const Stage stage = _advance(elapsedSec, t);
    switch (stage) {
    case STAGE_COVERING:
        // For a target of (200, 100, 50, 255), t = 0.5 gives (100, 50, 25, 127).
        mCurrentColor = _lerpColor(mFromColor, mToColor, t);
        mFontCurrentColor = _lerpColor(mFontStartColor, mFontColor, t);
        break;
    case STAGE_COVERED:
    case STAGE_MIDDLE:
        mCurrentColor = mToColor;
        mFontCurrentColor = mFontColor;
        break;
    case STAGE_HELD:
        break;
    case STAGE_UNCOVERING:
        mCurrentColor = _lerpColor(mToColor, mFromColor, t);
        mFontCurrentColor = _lerpColor(mFontColor, mFontStartColor, t);
        break;
    case STAGE_DONE:
        mCurrentColor = mFromColor;
        break;
    }
    return _phaseOf(stage);
}

void Transition_Fade::draw()
{
    _beginDraw(true);
    mSpriteBatch.drawQuadColored(mPosition, mAngle, mSize, mCurrentColor);
    _endDraw();
}

} // namespace Torvane
