/*
 * Covers a change of screens with a picture that slides away while a mask slides in over it, then
 * lets the mask slide on as a picture of the new screens follows. Both setup calls end by choosing
 * the end points and drawing the current screens into a texture through a framebuffer object.
 * update moves through the stages and reports the phase to its caller; the second picture is taken
 * in the update call after TP_MIDDLE, once the screens have changed. draw interpolates between the
 * stored end points, reading mStage to know which half is running.
 */
#include "ScreenManagement/Transition_Slide.h"

#include "Graphics/GLExtensionFunctions.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/QuadHelper.h"
#include "Graphics/Textures/TextureManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"
#include "Utilities/PropertyList.h"

namespace Torvane {

namespace {

// Doubles from 1 until the value is reached, so 640 gives 1024, 512 stays 512, and zero or a
// negative value gives 1. Stopping at 1 << 30 keeps the shift from overflowing an int.
int nextPowerOfTwo(int value)
{
    int power = 1;
    while (power < value && power < (1 << 30))
        power <<= 1;
    return power;
}

} // namespace

Transition_Slide::Transition_Slide()
    : mFramebuffer(0), mTexture(0), mTextureWidth(0), mTextureHeight(0), mDirection(DIRECTION_UP),
      mCapturing(false), mMaskSize(ScreenCoord::sScreenSize), mMaskColor(0, 0, 0, 255), mStage(SLIDE_COVERING),
      mDeferIntro(false)
{
    const float scale = PlatformManager::getInstancePtr()->mContentScale;
    // The screen size is cut to whole units before scaling, and the product is cut again to whole
    // pixels.
    mTextureWidth = static_cast<int>(static_cast<float>(static_cast<int>(ScreenCoord::sScreenSize.x)) * scale);
    mTextureHeight = static_cast<int>(static_cast<float>(static_cast<int>(ScreenCoord::sScreenSize.y)) * scale);
    const int potWidth = nextPowerOfTwo(mTextureWidth);
    const int potHeight = nextPowerOfTwo(mTextureHeight);
    // The picture fills one corner of the power-of-two texture, and this is the fraction it uses.
    // A 320 x 480 screen at scale 2 needs 640 x 960 pixels in a 1024 x 1024 texture, which gives
    // 0.625 x 0.9375.
    mPictureUVExtent = Vector2(static_cast<float>(mTextureWidth) / static_cast<float>(potWidth),
                               static_cast<float>(mTextureHeight) / static_cast<float>(potHeight));

    GLuint texture = 0;
    glGenTextures(1, &texture);
    mTexture = texture;
    GraphicsGL::clearTextureBindings();
    GraphicsGL::bindTexture(mTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // A null pointer reserves storage without filling it. The contents are undefined until the
    // clear below, and draw leaves the texture alone when there is no framebuffer.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, potWidth, potHeight, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, nullptr);

    // Without frame buffer objects the screen cannot be captured: the
    // transition slides its mask alone.
    if (!GraphicsGL::hasFramebufferObjects()) {
        Logger::printf("QLH", Logger::SEVERITY_ERROR, "slide transition: no frame buffer objects, no picture\n");
        return;
    }
    // Asked of GL rather than the state cache, which may not know it.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &previous);
    GLuint framebuffer = 0;
    OES::glGenFramebuffersOES(1, &framebuffer);
    mFramebuffer = framebuffer;
    GraphicsGL::bindFramebuffer(static_cast<int>(mFramebuffer));
    OES::glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, mTexture, 0);
    const GLenum status = OES::glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES);
    if (status != GL_FRAMEBUFFER_COMPLETE_OES)
        Logger::printf("QLH", Logger::SEVERITY_FATAL, "failed to make complete framebuffer object %x\n", status);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The framebuffer that was bound before need not be number 0, so the queried one is put back.
    GraphicsGL::bindFramebuffer(previous);
}

Transition_Slide::~Transition_Slide()
{
    GLuint framebuffer = mFramebuffer;
    // Zero means the constructor returned early for lack of framebuffer objects, and the extension
    // function must not be called then.
    if (mFramebuffer != 0)
        OES::glDeleteFramebuffersOES(1, &framebuffer);
    GLuint texture = mTexture;
    glDeleteTextures(1, &texture);
    GraphicsGL::clearTextureBindings();
}

// Restores timing, stage, mask size and colours. mDirection and mMaskTexture are not touched here,
// so they carry over unless the properties replace them.
void Transition_Slide::_reset(float seconds)
{
    mElapsed = 0.0f;
    mDuration = seconds;
    mStage = SLIDE_COVERING;
    mMaskSize = ScreenCoord::sScreenSize;
    mMaskColor = Color(0, 0, 0, 255);
    mFontCurrentColor = Color(0, 0, 0, 0);
}

void Transition_Slide::setup(float seconds)
{
    _reset(seconds);
    if (!mDeferIntro)
        _prepareIntro();
}

void Transition_Slide::setup(float seconds, const PropertyList& properties)
{
    // Holds back _prepareIntro should the base setup call the one-argument setup. The direction
    // and mask size are not read yet at that point, and the screens would be captured twice.
    mDeferIntro = true;
    Transition::setup(seconds, properties);
    mDeferIntro = false;
    mMaskSize = ScreenCoord::sScreenSize;
    mMaskColor = Color(0, 0, 0, 255);
    mFontCurrentColor = Color(0, 0, 0, 0);

    if (const Property* value = properties.getValueForKey(tk_slideMaskTexture))
        mMaskTexture = TextureManager::getManager()->getTexture(value->asString(), SharedPtr<Callback>(),
                                                                FileManager::PP_PLATFORM_TAGS_FIRST, false);
    if (const Property* value = properties.getValueForKey(tk_slideMaskSize))
        mMaskSize = value->asVector2();
    if (const Property* value = properties.getValueForKey(tk_color))
        mMaskColor = value->asColor();
    if (const Property* value = properties.getValueForKey(tk_slideDirection))
        mDirection = value->asInt();
    _readFlag(properties, tk_slideIn, mIn);
    _readFlag(properties, tk_slideOut, mOut);

    mElapsed = 0.0f;
    mDuration = seconds;
    mStage = SLIDE_COVERING;
    // Must come after the properties are read, because _travel works from mDirection and
    // mMaskSize.
    _prepareIntro();
}

// Computes how far the mask's centre must be from the screen's centre to sit just outside it: half
// the screen plus half the mask, along one axis. A 480 wide screen with a 240 wide mask gives 360.
// For an unknown direction it returns false and leaves travel unset, and the callers then keep
// their previous end points.
bool Transition_Slide::_travel(Vector2& travel) const
{
    const Vector2& screen = ScreenCoord::sScreenSize;
    switch (mDirection) {
    case DIRECTION_LEFT:
        travel = Vector2((screen.x + mMaskSize.x) * 0.5f, 0.0f);
        return true;
    case DIRECTION_RIGHT:
        travel = Vector2(-(screen.x + mMaskSize.x) * 0.5f, 0.0f);
        return true;
    case DIRECTION_UP:
        travel = Vector2(0.0f, (screen.y + mMaskSize.y) * 0.5f);
        return true;
    case DIRECTION_DOWN:
        travel = Vector2(0.0f, -(screen.y + mMaskSize.y) * 0.5f);
        return true;
    default:
        return false;
    }
}

// Picture and mask both move by minus travel, so they keep their distance while sliding. With
// DIRECTION_UP and a screen and mask both 480 high, the mask goes from 480 to 0 relative to the
// centre and the picture from 0 to -480.
void Transition_Slide::_prepareIntro()
{
    Vector2 travel;
    if (_travel(travel)) {
        const Vector2 centre = _screenPoint(0.5f, 0.5f);
        mPictureFrom = centre;
        mPictureTo = centre - travel;
        mMaskFrom = centre + travel;
        mMaskTo = centre;
    }
    _capture();
}

// Continues in the direction of the intro: the mask leaves the centre by minus travel while the
// new picture arrives from plus travel. It captures again, so it must not run before the new
// screens are in place.
void Transition_Slide::_prepareOutro()
{
    Vector2 travel;
    if (_travel(travel)) {
        const Vector2 centre = _screenPoint(0.5f, 0.5f);
        mPictureFrom = centre + travel;
        mPictureTo = centre;
        mMaskFrom = centre;
        mMaskTo = centre - travel;
    }
    _capture();
}

void Transition_Slide::_capture()
{
    if (mFramebuffer == 0)
        return;
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &previous);
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);

    // Makes draw return at once if drawing the screens leads back to this transition, which would
    // otherwise sample the texture being rendered into.
    mCapturing = true;
    GraphicsGL::bindFramebuffer(static_cast<int>(mFramebuffer));
    GraphicsGL::setViewport(0, 0, mTextureWidth, mTextureHeight);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The source colour is added unscaled, which suits colours already multiplied by their alpha.
    GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    ScreenManager::draw(ScreenManager::DM_SCREENS);
    GraphicsGL::bindFramebuffer(previous);
    // The host letterboxes the design into its window, so the window's
    // viewport need not match the capture's.
    GraphicsGL::setViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    mCapturing = false;
}

// Scales the four channels and drops the fraction, so 255 at 0.5 becomes 127. The factor must lie
// in 0 to 1, or the cast back to eight bits could go out of range; the callers clamp it.
Color Transition_Slide::_scaleColor(const Color& color, float factor)
{
    auto channel = [factor](uint8_t value) { return static_cast<uint8_t>(static_cast<float>(value) * factor); };
    return Color(channel(color.r), channel(color.g), channel(color.b), channel(color.a));
}

// With a duration of 2 seconds the font colour fades in from 0.5 to 1 and out from 1 to 1.5.
// Passing the half takes separate calls for TP_MIDDLE and the first TP_OUT, even if one long frame
// jumps past the end, so TP_DONE cannot come before the screens were swapped. A zero duration
// takes the same three steps and never reaches the divisions by quarter.
unsigned int Transition_Slide::update(float elapsedSec)
{
    mElapsed += elapsedSec;
    const float half = mDuration * 0.5f;
    const float quarter = mDuration * 0.25f;

    if (mElapsed < half) {
        mFontCurrentColor = _scaleColor(mFontColor, _clamp01((mElapsed - quarter) / quarter));
        return TP_IN;
    }
    if (mStage == SLIDE_COVERING) {
        mStage = SLIDE_MIDDLE_REPORTED;
        return TP_MIDDLE;
    }
    if (mStage == SLIDE_MIDDLE_REPORTED) {
        // The flush has just put the new screens in place.
        mStage = SLIDE_UNCOVERING;
        _prepareOutro();
        return TP_OUT;
    }
    if (mElapsed >= mDuration)
        return TP_DONE;
    const Color fading = _scaleColor(mFontColor, _clamp01((mElapsed - half) / quarter));
    auto less = [](uint8_t value, uint8_t part) { return static_cast<uint8_t>(value - part); };
    // The faded part is at most the full channel because its factor is clamped, so the subtraction
    // cannot wrap below zero. A channel of 200 at factor 0.25 loses 50 and leaves 150.
    mFontCurrentColor = Color(less(mFontColor.r, fading.r), less(mFontColor.g, fading.g), less(mFontColor.b, fading.b),
                              less(mFontColor.a, fading.a));
    return TP_OUT;
}

void Transition_Slide::draw()
{
    if (mCapturing)
        return;
    const float half = mDuration * 0.5f;
    float p = 1.0f;
    // A zero duration keeps p at 1 and shows the end points. Otherwise each half runs from 0
    // again: 1.5 seconds into a 2 second run, while uncovering, gives 0.5.
    if (half > 0.0f)
        p = mStage == SLIDE_UNCOVERING ? (mElapsed - half) / half : mElapsed / half;
    const float s = _ease(p);
    const Vector2 picture = mPictureFrom + (mPictureTo - mPictureFrom) * s;
    const Vector2 mask = mMaskFrom + (mMaskTo - mMaskFrom) * s;

    _beginDraw(false);
    if (mFramebuffer != 0)
        QuadHelper::drawQuad(mTexture, picture, 0.0f, ScreenCoord::sScreenSize,
                             Rect(Vector2::Zero, mPictureUVExtent), Color::White);
    // Drawn after the picture so that the mask lies over it. A textured mask is drawn in white and
    // ignores mMaskColor, which serves the plain quad alone.
    if (mMaskTexture.get()) {
        const Texture& texture = *mMaskTexture;
        QuadHelper::drawQuad(texture.name_, mask, 0.0f, Vector2(mMaskSize.x, -mMaskSize.y),
                             Rect(texture.minUV_, texture.maxUV_ - texture.minUV_), Color::White);
    } else {
        QuadHelper::drawQuadColored(mask, 0.0f, mMaskSize, mMaskColor);
    }
    _endDraw();
}

} // namespace Torvane
