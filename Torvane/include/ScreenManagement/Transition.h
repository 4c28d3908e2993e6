#pragma once

#include "Graphics/SpriteBatch.h"
#include "Math/Vector2.h"
#include "Utilities/Color.h"

#include <cstdint>
#include <string>

namespace Torvane {

class BitmapFont;
class PropertyList;

// A full-screen effect that covers the screen, holds it covered while the
// screen manager swaps the screens underneath, and uncovers it again.
// Deleted through this base by its owner once it reports TP_DONE.
class Transition {
public:
    enum TransitionPhase : uint32_t {
        TP_IN = 1,
        // Reported once, one update after the cover completed.
        TP_MIDDLE = 2,
        TP_OUT = 3,
        TP_DONE = 4,
        // Only the screen manager's value before the first transition.
        TP_NONE = 5,
    };

    Transition();
    virtual ~Transition();

    virtual void setup(float seconds);
    // setup(seconds), then the common keys below.
    virtual void setup(float seconds, const PropertyList& properties);
    virtual unsigned int update(float elapsedSec);
    virtual void draw();

    static const std::string tk_color;
    static const std::string tk_pauseLength;
    static const std::string tk_fontName;
    static const std::string tk_fontText;
    static const std::string tk_fontPos;
    static const std::string tk_fontScale;
    static const std::string tk_fontColor;
    static const std::string tk_fontJustification;
    static const std::string tk_blockDimensions;
    static const std::string tk_irisBladeCount;
    static const std::string tk_irisTextureName;
    static const std::string tk_irisMaxAngle;
    static const std::string tk_slideMaskTexture;
    static const std::string tk_slideMaskSize;
    static const std::string tk_slideDirection;
    static const std::string tk_wipeDirection;
    static const std::string tk_wipeDirectionIn;
    static const std::string tk_wipeDirectionOut;
    static const std::string tk_highestWidgetIndex;
    static const std::string tk_numScreensInStack;
    static const std::string tk_slideDirectionIn;
    static const std::string tk_slideDirectionOut;
    static const std::string tk_slideStagger;
    static const std::string tk_blockIn;
    static const std::string tk_fadeIn;
    static const std::string tk_irisIn;
    static const std::string tk_slideIn;
    static const std::string tk_wipeIn;
    static const std::string tk_widgetSlideIn;
    static const std::string tk_blockOut;
    static const std::string tk_fadeOut;
    static const std::string tk_irisOut;
    static const std::string tk_slideOut;
    static const std::string tk_wipeOut;
    static const std::string tk_widgetSlideOut;

    SpriteBatch mSpriteBatch;
    float mElapsed;
    float mDuration;
    float mPauseLength;
    bool mMiddleReached;
    Color mColor;
    bool mIn;
    bool mOut;
    Color mFontStartColor;
    Color mFontColor;
    BitmapFont* mFont;
    std::string mFontText;
    Vector2 mFontPosition;
    float mFontScale;
    SpriteBatch::Justification mFontJustification;
    Color mFontCurrentColor;

protected:
    // Where the common phase protocol stands after an update.
    enum Stage {
        STAGE_COVERING,
        STAGE_COVERED,
        STAGE_MIDDLE,
        STAGE_HELD,
        STAGE_UNCOVERING,
        STAGE_DONE,
    };

    // Advances mElapsed and walks the phase protocol shared by the fade,
    // wipe and block kinds. `t` is the clamped fraction of the covering or
    // uncovering half for those two stages.
    Stage _advance(float elapsedSec, float& t);
    // The run's clock back to its start, for a kind's setup.
    void _resetRun(float seconds);
    static unsigned int _phaseOf(Stage stage);

    // A flag key is true only for the integer 1.
    static void _readFlag(const PropertyList& properties, const std::string& key, bool& flag);
    static float _clamp01(float t);
    // Slow at both ends, so a moving cover neither jumps off nor slams in.
    static float _ease(float x);
    // Per channel: from + trunc((to - from) * t), limited to 0..255.
    static Color _lerpColor(const Color& from, const Color& to, float t);
    // (a, b) as fractions of the screen, in points.
    static Vector2 _screenPoint(float a, float b);

    // Batch and screen projection in points; premultiplied blending first
    // when asked.
    void _beginDraw(bool premultiplied);
    // The overlay text, then the flush.
    void _endDraw();
    void _drawFont();

    bool mOutStarted;
};

} // namespace Torvane
