#pragma once

#include "Graphics/Camera.h"
#include "Math/Vector2.h"

#include <list>

namespace Torvane {

// Drives a camera through a queue of scripted movements, one after another:
// each waits delayBefore seconds of camera rest, moves and zooms for its
// duration, then holds delayAfter seconds of rest before it is dropped. Can
// put the camera back where it was when attached.
class CameraController {
public:
    CameraController();

    // The camera is not owned; it must outlive the controller's use of it.
    void initCamera(Camera* camera);

    // Only the width of `size` is used; a delayBefore of -1 marks the
    // movement as already started (it only holds).
    void queueMovement(Vector2 position, Vector2 size, float duration, float delayBefore, float delayAfter,
                       bool linear);
    void update(float seconds);

    // Both refused while the camera animates; returns setSize's answer.
    bool setMovement(Vector2 position, Vector2 size);
    void clearQueue();
    // Clears everything and puts the camera back to its attached position and size.
    bool restoreOrig();
    void endMovement(bool jumpToEnd);
    bool isAnimating() const;

    bool isQueueIdle() const { return mQueueIdle; }
    const Vector2& getOrigPosition() const { return mOrigPosition; }
    const Vector2& getOrigSize() const { return mOrigSize; }

private:
    struct Movement {
        Vector2 position;
        Vector2 size;
        float duration;
        float delayBefore;
        float delayAfter;
        bool linear;
    };

    Camera* _camera() const;

    Camera* mCamera;
    Vector2 mOrigPosition;
    Vector2 mOrigSize;
    std::list<Movement> mQueue;
    bool mQueueIdle;
    float mTimer;
};

} // namespace Torvane
