/*
 * Holds a 2-D view as a centre position and a size in world units, moves it through timed
 * animations, and loads it as the GL projection. Animations collect in a list and run side by
 * side, each advanced by update, which writes the results into position and size. While the list
 * holds any, the direct setters refuse to act. updateViewport has to be called for a change to
 * reach GL.
 */
#include "Graphics/Camera.h"

#include "Graphics/GLHeaders.h"
#include "Math/ScreenCoord.h"

#include <algorithm>
#include <cmath>

namespace Torvane {

namespace {

const float kPi = 3.1415927f;
const float kHurriedSpeed = 4.0f;
// Every projection keeps z = 0, where all 2-D drawing lies, inside its range,
// and the level's layers, which sit at eye depths from -3.0 to -2.39.
const float kNear = -1.0f;
// glOrthof takes distances along negative z, so -1 to 4 keeps eye depths from 1 down to -4.
const float kFar = 4.0f;

// Progress of an animation after `elapsed` seconds, ending exactly at 1; an
// animation without duration is at its end at once.
float progress(float elapsed, float duration)
{
    if (!(duration > 0.0f))
        return 1.0f;
    return std::min(elapsed / duration, 1.0f);
}

// Starts and stops gently: 0.25 gives about 0.15, 0.5 gives 0.5 and 1 gives 1.
float eased(float t)
{
    return (1.0f - std::cos(kPi * t)) / 2.0f;
}

} // namespace

// A size must be set before updateViewport, since glOrthof rejects a view of zero width or height.
Camera::Camera() : Camera(Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f)) {}

Camera::Camera(Vector2 position, Vector2 size)
    : mPosition(position), mSize(size), mIdle(true), mAnimSpeed(1.0f), mShakeOrigin(0.0f, 0.0f)
{
}

// Returns false and changes nothing while an animation is running, a shake included.
bool Camera::setPosition(Vector2 position)
{
    if (!mIdle)
        return false;
    mPosition = position;
    return true;
}

bool Camera::setSize(Vector2 size)
{
    if (!mIdle)
        return false;
    mSize = size;
    return true;
}

bool Camera::changePosition(Vector2 offset)
{
    if (!mIdle)
        return false;
    mPosition += offset;
    return true;
}

void Camera::animate(CameraMovement movement, Vector2 start, Vector2 end, float duration)
{
    animate(movement, start, end, duration, 0.0f);
}

// elapsed lets an animation begin part way through. The start is fixed by the caller now, not when
// earlier animations finish.
void Camera::animate(CameraMovement movement, Vector2 start, Vector2 end, float duration, float elapsed)
{
    mAnimations.push_back(Animation{movement, start, end, duration, elapsed});
    mIdle = false;
}

void Camera::dollyToPosition(Vector2 target, float duration)
{
    animate(CM_DOLLY, mPosition, target, duration);
}

void Camera::linearDollyToPosition(Vector2 target, float duration)
{
    animate(CM_LINEAR_DOLLY, mPosition, target, duration);
}

void Camera::zoomToWidth(float width, float duration)
{
    const Vector2& screen = ScreenCoord::sScreenSize;
    // The height follows the screen's proportions: width 480 on a 960 x 640 screen gives 320.
    animate(CM_ZOOM, mSize, Vector2(width, width * screen.y / screen.x), duration);
}

void Camera::shake(float magnitude, float cycles, float duration)
{
    // Kept so that endAnimations can put the camera back if the shake is cut short.
    mShakeOrigin = mPosition;
    animate(CM_SHAKE, Vector2(magnitude, cycles), Vector2(0.0f, 0.0f), duration);
}

void Camera::halfShake(float magnitude, float cycles, float duration)
{
    mShakeOrigin = mPosition;
    animate(CM_SHAKE, Vector2(magnitude, cycles), Vector2(0.0f, 0.0f), 2.0f * duration, 0.5f);
}

// With false the animations still play out through update, at four times the speed. With true the
// end values apply at once, later entries overriding earlier ones.
void Camera::endAnimations(bool jumpToEnd)
{
    if (!jumpToEnd) {
        mAnimSpeed = kHurriedSpeed;
        return;
    }
    for (const Animation& animation : mAnimations) {
        switch (animation.movement) {
        case CM_DOLLY:
        case CM_LINEAR_DOLLY:
            mPosition = animation.end;
            break;
        case CM_ZOOM:
            mSize = animation.end;
            break;
        case CM_SHAKE:
            mPosition = mShakeOrigin;
            break;
        }
    }
    clearAnimations();
}

// Leaves position and size wherever the animations had brought them.
void Camera::clearAnimations()
{
    mAnimations.clear();
    mIdle = true;
    mAnimSpeed = 1.0f;
}

// Shakes do not count, so this can be false while the setters still refuse.
bool Camera::isAnimating() const
{
    for (const Animation& animation : mAnimations) {
        if (animation.movement != CM_SHAKE)
            return true;
    }
    return false;
}

float Camera::_shakeOffset(const Animation& shake, float t)
{
    const float magnitude = shake.start.x;
    // Whole cycles make the curve repeat exactly between t = 0 and t = 1. With 3 cycles, both ends
    // give magnitude * (1 - 1) = 0.
    const float cycles = std::trunc(shake.start.y);
    const float u = 2.0f * t + 0.5f;
    return magnitude * (std::cos(u * (cycles + 1.0f) * kPi) + std::sin(u * cycles * kPi));
}

void Camera::update(float seconds)
{
    if (mIdle)
        return;
    Vector2 frameOffset(0.0f, 0.0f);
    const float step = mAnimSpeed * seconds;
    for (auto it = mAnimations.begin(); it != mAnimations.end();) {
        Animation& animation = *it;
        const float before = progress(animation.elapsed, animation.duration);
        animation.elapsed += step;
        const float t = progress(animation.elapsed, animation.duration);
        switch (animation.movement) {
        case CM_DOLLY:
            mPosition = animation.start + (animation.end - animation.start) * eased(t);
            break;
        case CM_LINEAR_DOLLY:
            mPosition = animation.start + (animation.end - animation.start) * t;
            break;
        case CM_ZOOM:
            mSize = animation.start + (animation.end - animation.start) * eased(t);
            break;
        case CM_SHAKE:
            // Only the change since the last step is added, so the shake
            // composes with other moves and adds up to nothing over its run.
            frameOffset = Vector2(0.0f, _shakeOffset(animation, t) - _shakeOffset(animation, before));
            break;
        }
        // An animation without duration is applied once above and then removed. erase already
        // yields the next element.
        if (!(animation.elapsed < animation.duration))
            it = mAnimations.erase(it);
        else
            ++it;
    }
    if (mAnimations.empty()) {
        mAnimSpeed = 1.0f;
        mIdle = true;
    }
    // Added after the loop, so a dolly assigning mPosition in the same step cannot overwrite it.
    mPosition += frameOffset;
}

Vector2 Camera::screenSizeToWorldSize(const Vector2& size) const
{
    // Sizes convert by ratio alone: with a 480-wide view on a 960-wide screen, 96 becomes 48.
    return size / ScreenCoord::sScreenSize * mSize;
}

Vector2 Camera::worldSizeToScreenSize(const Vector2& size) const
{
    return size / mSize * ScreenCoord::sScreenSize;
}

// Position is the centre and y grows upwards: x 100 with width 480 spans -140 to 340. GL is left
// in projection matrix mode.
void Camera::updateViewport()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(mPosition.x - mSize.x / 2.0f, mPosition.x + mSize.x / 2.0f, mPosition.y - mSize.y / 2.0f,
             mPosition.y + mSize.y / 2.0f, kNear, kFar);
}

void Camera::restoreViewport()
{
    const Vector2& screen = ScreenCoord::sScreenSize;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom and top are swapped, which puts the origin at the top left with y growing downwards.
    glOrthof(0.0f, screen.x, screen.y, 0.0f, kNear, kFar);
}

} // namespace Torvane
