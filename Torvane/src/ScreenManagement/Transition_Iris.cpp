/*
 * Closes a ring of square blades over the screen by turning and scaling them, then opens it by
 * running the same motion backwards. _buildBlades fixes an anchor and a direction for each blade,
 * update sets one angle and scale shared by all blades, and draw works out each square from these.
 * The blades depend on the blade count and screen size, so they must be rebuilt when either
 * changes.
 */
#include "ScreenManagement/Transition_Iris.h"

#include "Graphics/Textures/TextureManager.h"
#include "Math/ScreenCoord.h"
#include "Utilities/Logger.h"
#include "Utilities/PropertyList.h"

#include <algorithm>
#include <cmath>

namespace Torvane {

namespace {

// A long frame never jumps the iris.
constexpr float kMaxStep = 1.0f / 30.0f;

} // namespace

Transition_Iris::Transition_Iris()
    : mBladeCount(8), mCurrentAngle(0.0f), mMaxAngle(90.0f), mOpenScale(1.8f), mClosedScale(1.0f),
      mCurrentScale(1.0f), mCornerColors{Color::White, Color::White, Color::White, Color::White},
      mUVRect(0.0f, 0.0f, 1.0f, 1.0f)
{
    Transition_Iris::setup(0.0f);
}

// Half the screen diagonal, so the circle of anchors passes through the corners: about 288 for 320
// x 480.
float Transition_Iris::radius()
{
    return (ScreenCoord::sScreenSize * 0.5f).length();
}

void Transition_Iris::setup(float seconds)
{
    _resetRun(seconds);
    _buildBlades();
}

void Transition_Iris::setup(float seconds, const PropertyList& properties)
{
    Transition::setup(seconds, properties);
    if (const Property* value = properties.getValueForKey(tk_pauseLength))
        mPauseLength = value->asFloat();
    if (const Property* value = properties.getValueForKey(tk_irisBladeCount)) {
        mBladeCount = value->asInt();
        if (mBladeCount < 0) {
            Logger::printf("Torvane", Logger::SEVERITY_ERROR, "Iris blade count %d is negative, using 0\n",
                           mBladeCount);
            mBladeCount = 0;
        }
        // The base setup has already built blades with the previous count, so they are made again.
        _buildBlades();
    }
    if (const Property* value = properties.getValueForKey(tk_irisTextureName))
        mBladeTexture = TextureManager::getManager()->getTexture(value->asString(), SharedPtr<Callback>(),
                                                                 FileManager::PP_PLATFORM_TAGS_FIRST, false);
    if (const Property* value = properties.getValueForKey(tk_irisMaxAngle))
        mMaxAngle = value->asFloat();
    _readFlag(properties, tk_irisIn, mIn);
    _readFlag(properties, tk_irisOut, mOut);
}

// Spaces the anchors evenly, 45 degrees apart for 8 blades, and stores each outward direction in
// radians. A count of 0 leaves the list empty and never reaches the division.
void Transition_Iris::_buildBlades()
{
    const Vector2 centre = _screenPoint(0.5f, 0.5f);
    const float r = radius();
    mBlades.clear();
    for (int i = 0; i < mBladeCount; ++i) {
        const float theta = 2.0f * static_cast<float>(M_PI) * static_cast<float>(i) / static_cast<float>(mBladeCount);
        const Vector2 offset(r * std::cos(theta), r * std::sin(theta));
        mBlades.push_back(BladeInfo{centre + offset, std::atan2(offset.y, offset.x)});
    }
}

unsigned int Transition_Iris::update(float elapsedSec)
{
    float t = 0.0f;
    // Time beyond the limit is dropped, not caught up: at 10 frames a second, each update advances
    // the clock by a thirtieth, so the iris takes about three times its set duration.
    const Stage stage = _advance(std::min(std::max(elapsedSec, 0.0f), kMaxStep), t);
    switch (stage) {
    case STAGE_COVERING:
        // The angle is in degrees. With a maximum of 90, t = 0.5 gives 45 degrees and a scale of
        // 1.4, midway between 1.8 and 1.0.
        mCurrentAngle = mMaxAngle * t;
        mCurrentScale = mOpenScale + (mClosedScale - mOpenScale) * t;
        mFontCurrentColor = _lerpColor(mFontStartColor, mFontColor, t);
        break;
    case STAGE_COVERED:
    case STAGE_MIDDLE:
        mCurrentAngle = mMaxAngle;
        mCurrentScale = mClosedScale;
        break;
    case STAGE_HELD:
        break;
    case STAGE_UNCOVERING:
        // Starts from the closed pose, so there is no jump after the held stage.
        mCurrentAngle = mMaxAngle - mMaxAngle * t;
        mCurrentScale = mClosedScale + (mOpenScale - mClosedScale) * t;
        mFontCurrentColor = _lerpColor(mFontColor, mFontStartColor, t);
        break;
    case STAGE_DONE:
        break;
    }
    return _phaseOf(stage);
}

void Transition_Iris::draw()
{
    _beginDraw(true);
    const float side = radius() * mCurrentScale;
    const float h = side * 0.5f;
    const float halfPi = static_cast<float>(M_PI) * 0.5f;
    for (size_t k = 0; k < mBlades.size(); ++k) {
        // Converts the shared angle to radians and adds the blade's own direction. The square's
        // centre is then the anchor plus (h, h) turned by rot: (h, h) at 0 degrees, (-h, h) at 90.
        const float rot = mBlades[k].angle + mCurrentAngle * static_cast<float>(M_PI) / 180.0f;
        const float c = std::cos(rot);
        const float s = std::sin(rot);
        // One corner of the square stays on its anchor.
        const Vector2 centre = mBlades[k].anchor + Vector2(h * c - h * s, h * s + h * c);
        if (mBladeTexture.get()) {
            // The extra quarter turn leaves a square's outline unchanged and only turns the
            // picture on it.
            mSpriteBatch.drawQuad(mBladeTexture, centre, rot + halfPi, Vector2(side, side), mUVRect, mCornerColors,
                                  VCBM_MODULATE);
        } else {
            // Steps the shade so that neighbouring blades can be told apart: blade 0 is 128, blade
            // 7 is 240, and blade 8 wraps to 0.
            const uint8_t grey = static_cast<uint8_t>((128 + 16 * k) % 256);
            mSpriteBatch.drawQuadColored(centre, rot, Vector2(side, side), Color(grey, grey, grey, 255));
        }
    }
    _endDraw();
}

} // namespace Torvane
