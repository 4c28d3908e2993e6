/*
 * Keeps the clock, settings and text layer shared by screen transitions that cover the screen,
 * signal the change once, and uncover it again. A subclass's update calls _advance for a stage and
 * a 0 to 1 progress value, poses its shapes from these, and returns _phaseOf of the stage. Its
 * draw puts the shapes between _beginDraw and _endDraw, and the latter adds the optional text. The
 * clock and its two flags carry over between updates, so _resetRun has to start each run.
 */
#include "ScreenManagement/Transition.h"

#include "Graphics/GLHeaders.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/FontManager.h"
#include "Utilities/PropertyList.h"
#include "Math/ScreenCoord.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace Torvane {

// These are built during static initialization, so a static object in another source file must not
// rely on them in its constructor.
const std::string Transition::tk_color = "color";
const std::string Transition::tk_pauseLength = "pauseLength";
const std::string Transition::tk_fontName = "fontName";
const std::string Transition::tk_fontText = "fontText";
const std::string Transition::tk_fontPos = "fontPosition";
const std::string Transition::tk_fontScale = "fontScale";
const std::string Transition::tk_fontColor = "fontColor";
const std::string Transition::tk_fontJustification = "fontJustification";
const std::string Transition::tk_blockDimensions = "blockDimensions";
const std::string Transition::tk_irisBladeCount = "irisBladeCount";
const std::string Transition::tk_irisTextureName = "irisTextureName";
const std::string Transition::tk_irisMaxAngle = "irisMaxAngle";
const std::string Transition::tk_slideMaskTexture = "slideMaskTexture";
const std::string Transition::tk_slideMaskSize = "slideMaskSize";
const std::string Transition::tk_slideDirection = "slideDirection";
const std::string Transition::tk_wipeDirection = "wipeDirection";
const std::string Transition::tk_wipeDirectionIn = "wipeDirectionIn";
const std::string Transition::tk_wipeDirectionOut = "wipeDirectionOut";
const std::string Transition::tk_highestWidgetIndex = "highestWidgetIndex";
const std::string Transition::tk_numScreensInStack = "numScreensInStack";
// Both directions of the widget slide share one key.
const std::string Transition::tk_slideDirectionIn = "startPos";
const std::string Transition::tk_slideDirectionOut = "startPos";
const std::string Transition::tk_slideStagger = "slideStagger";
const std::string Transition::tk_blockIn = "blockIn";
const std::string Transition::tk_fadeIn = "fadeIn";
const std::string Transition::tk_irisIn = "irisIn";
const std::string Transition::tk_slideIn = "slideIn";
const std::string Transition::tk_wipeIn = "wipeIn";
const std::string Transition::tk_widgetSlideIn = "widgetSlideIn";
const std::string Transition::tk_blockOut = "blockOut";
const std::string Transition::tk_fadeOut = "fadeOut";
const std::string Transition::tk_irisOut = "irisOut";
const std::string Transition::tk_slideOut = "slideOut";
const std::string Transition::tk_wipeOut = "wipeOut";
const std::string Transition::tk_widgetSlideOut = "widgetSlideOut";

Transition::Transition()
    : mElapsed(0.0f), mDuration(0.0f), mPauseLength(0.0f), mMiddleReached(false), mColor(0, 0, 0, 255), mIn(true),
      mOut(true), mFontStartColor(0, 0, 0, 255), mFontColor(0, 0, 0, 255), mFont(nullptr),
      mFontPosition(ScreenCoord::sScreenSize * 0.5f), mFontScale(1.0f), mFontJustification(SpriteBatch::JUSTIFY_CENTER),
      mFontCurrentColor(0, 0, 0, 255), mOutStarted(false)
{
}

Transition::~Transition() {}

void Transition::setup(float) {}

void Transition::setup(float seconds, const PropertyList& properties)
{
    // This comes before any property is read: the subclass versions go through _resetRun, which
    // zeroes mPauseLength, and some also restore default colours or grids. Called later, it would
    // wipe out the values read below.
    setup(seconds);

    if (const Property* value = properties.getValueForKey(tk_pauseLength))
        mPauseLength = value->asFloat();
    if (const Property* value = properties.getValueForKey(tk_color))
        mColor = value->asColor();

    const Property* fontName = properties.getValueForKey(tk_fontName);
    // Without a font name the remaining text keys are ignored.
    if (!fontName)
        return;
    mFont = FontManager::getInstancePtr()->getFont(fontName->asString());
    const Property* text = properties.getValueForKey(tk_fontText);
    mFontText = text ? text->asString() : std::string();

    mFontPosition = ScreenCoord::sScreenSize * 0.5f;
    // The position is given as a fraction of the screen: (0.5, 0.25) on a 320 x 480 screen becomes
    // (160, 120).
    if (const Property* value = properties.getValueForKey(tk_fontPos))
        mFontPosition = value->asVector2() * ScreenCoord::sScreenSize;
    mFontScale = 1.0f;
    if (const Property* value = properties.getValueForKey(tk_fontScale))
        mFontScale = value->asFloat();
    mFontJustification = SpriteBatch::JUSTIFY_CENTER;
    if (const Property* value = properties.getValueForKey(tk_fontJustification)) {
        std::string justification = value->asString();
        // The lambda takes unsigned char because std::tolower is undefined for negative values.
        // Words other than "left" and "right" leave the text centred.
        std::transform(justification.begin(), justification.end(), justification.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (justification == "left")
            mFontJustification = SpriteBatch::JUSTIFY_LEFT;
        else if (justification == "right")
            mFontJustification = SpriteBatch::JUSTIFY_RIGHT;
    }
    mFontStartColor = Color(0, 0, 0, 0);
    mFontColor = Color::White;
    if (const Property* value = properties.getValueForKey(tk_fontColor))
        mFontColor = value->asColor();
    // Starts the text fully transparent, so it stays hidden until an update raises the colour.
    mFontCurrentColor = Color(0, 0, 0, 0);
}

// A plain Transition reports that it is finished on its first update.
unsigned int Transition::update(float)
{
    return TP_DONE;
}

void Transition::draw() {}

void Transition::_resetRun(float seconds)
{
    mElapsed = 0.0f;
    mDuration = seconds;
    mPauseLength = 0.0f;
    mMiddleReached = false;
    mOutStarted = false;
}

// Adds to the clock and picks the stage; t is nonzero only while covering or uncovering. With a
// duration of 2 and a pause of 0.5, covering runs to 1, holding to 1.5 and uncovering to 2.5, so
// at 2.0 t is (2 - 1 - 0.5) / 1 = 0.5. COVERED and MIDDLE each take one whole update however late
// it is, so even a single huge step passes through both before DONE. A zero duration skips both
// moving stages and never divides by half.
Transition::Stage Transition::_advance(float elapsedSec, float& t)
{
    mElapsed += elapsedSec;
    const float half = mDuration * 0.5f;
    t = 0.0f;
    if (!mMiddleReached) {
        if (mElapsed < half) {
            t = _clamp01(mElapsed / half);
            return STAGE_COVERING;
        }
        mMiddleReached = true;
        return STAGE_COVERED;
    }
    // Reported whatever the time, so the screens change exactly once and
    // only after the covered picture has been drawn.
    if (!mOutStarted) {
        mOutStarted = true;
        return STAGE_MIDDLE;
    }
    if (mElapsed >= mPauseLength + mDuration)
        return STAGE_DONE;
    if (mElapsed < mPauseLength + half)
        return STAGE_HELD;
    t = _clamp01((mElapsed - half - mPauseLength) / half);
    return STAGE_UNCOVERING;
}

// COVERED still counts as TP_IN, which lets the caller draw the fully covered picture before the
// next update returns TP_MIDDLE.
unsigned int Transition::_phaseOf(Stage stage)
{
    switch (stage) {
    case STAGE_COVERING:
    case STAGE_COVERED:
        return TP_IN;
    case STAGE_MIDDLE:
        return TP_MIDDLE;
    case STAGE_HELD:
    case STAGE_UNCOVERING:
        return TP_OUT;
    case STAGE_DONE:
        break;
    }
    return TP_DONE;
}

// A missing key leaves the flag as it was; a present one sets it to true only for the integer 1.
void Transition::_readFlag(const PropertyList& properties, const std::string& key, bool& flag)
{
    if (const Property* value = properties.getValueForKey(key))
        flag = value->asInt() == 1;
}

float Transition::_clamp01(float t)
{
    // Also maps NaN to 0.
    if (!(t > 0.0f))
        return 0.0f;
    return t < 1.0f ? t : 1.0f;
}

// Half a cosine wave, slow at both ends: 0 gives 0, 0.25 gives about 0.15, 0.5 gives 0.5 and 1
// gives 1.
float Transition::_ease(float x)
{
    return 0.5f - 0.5f * std::cos(static_cast<float>(M_PI) * x);
}

Color Transition::_lerpColor(const Color& from, const Color& to, float t)
{
    // The difference is taken as int because it can be negative, and its scaled value is cut
    // toward zero: halfway from 0 to 255 gives 127, halfway back gives 128. The clamp stops a t
    // outside 0 to 1 from wrapping the byte.
    auto channel = [t](uint8_t a, uint8_t b) {
        const int value = a + static_cast<int>((static_cast<int>(b) - static_cast<int>(a)) * t);
        return static_cast<uint8_t>(std::min(255, std::max(0, value)));
    };
    return Color(channel(from.r, to.r), channel(from.g, to.g), channel(from.b, to.b), channel(from.a, to.a));
}

Vector2 Transition::_screenPoint(float a, float b)
{
    return Vector2(a, b) * ScreenCoord::sScreenSize;
}

// Passing false leaves the current blend mode alone. Both matrices are overwritten rather than
// pushed, so later drawing has to set its own.
void Transition::_beginDraw(bool premultiplied)
{
    if (premultiplied)
        GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    mSpriteBatch.start();
    // Whole points, origin top-left, y down. The depth range takes in z = 0,
    // where every 2-D vertex lies.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0.0f, std::trunc(ScreenCoord::sScreenSize.x), std::trunc(ScreenCoord::sScreenSize.y), 0.0f, -1.0f,
             1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Closes what _beginDraw opened; the text is added after the subclass's shapes and before the
// flush.
void Transition::_endDraw()
{
    _drawFont();
    mSpriteBatch.flush();
}

void Transition::_drawFont()
{
    if (mFont)
        mSpriteBatch.drawString(mFont, mFontText, mFontPosition, 0.0f, mFontScale, mFontCurrentColor,
                                mFontJustification);
}

} // namespace Torvane
