#pragma once

#include "Math/Vector2.h"

#include <list>

namespace Torvane {

// The 2-D camera of a scene: a centre and a visible size in world units
// (y up), applied to GL as an orthographic projection. Runs timed moves,
// zooms and vertical shakes on itself, several at once; while any runs,
// direct changes of position and size are refused.
class Camera {
public:
    enum CameraMovement {
        CM_DOLLY = 0,
        CM_LINEAR_DOLLY = 1,
        CM_ZOOM = 2,
        // start = (magnitude, cycles), end = (0, 0).
        CM_SHAKE = 3,
    };

    Camera();
    Camera(Vector2 position, Vector2 size);

    bool setPosition(Vector2 position);
    bool setSize(Vector2 size);
    bool changePosition(Vector2 offset);

    void animate(CameraMovement movement, Vector2 start, Vector2 end, float duration);
    void animate(CameraMovement movement, Vector2 start, Vector2 end, float duration, float elapsed);

    void dollyToPosition(Vector2 target, float duration);
    void linearDollyToPosition(Vector2 target, float duration);
    // The height follows the screen's aspect ratio.
    void zoomToWidth(float width, float duration);
    void shake(float magnitude, float cycles, float duration);
    // The second half of a shake twice as long.
    void halfShake(float magnitude, float cycles, float duration);

    // jumpToEnd: every animation takes its end state now; otherwise they run
    // on four times as fast.
    void endAnimations(bool jumpToEnd);
    void clearAnimations();
    // True while an animation other than a shake runs.
    bool isAnimating() const;
    void update(float seconds);

    Vector2 screenSizeToWorldSize(const Vector2& size) const;
    Vector2 worldSizeToScreenSize(const Vector2& size) const;

    // Both leave the projection matrix selected.
    void updateViewport();
    void restoreViewport();

    const Vector2& getPosition() const { return mPosition; }
    const Vector2& getSize() const { return mSize; }
    bool isIdle() const { return mIdle; }
    float getAnimSpeed() const { return mAnimSpeed; }
    const Vector2& getShakeOrigin() const { return mShakeOrigin; }

private:
    struct Animation {
        CameraMovement movement;
        Vector2 start;
        Vector2 end;
        float duration;
        float elapsed;
    };

    // Vertical offset of a shake at its progress t (0..1).
    static float _shakeOffset(const Animation& shake, float t);

    Vector2 mPosition;
    Vector2 mSize;
    std::list<Animation> mAnimations;
    bool mIdle;
    float mAnimSpeed;
    Vector2 mShakeOrigin;
};

} // namespace Torvane
