/*
 * Plays queued camera movements one after another on a camera supplied through initCamera. Calls
 * to update advance a shared timer, start the front entry once its first delay has passed, wait
 * out the camera's animation and then the second delay, and drop the entry. initCamera has to come
 * before the calls that use the camera, since they assert on its pointer.
 */
#include "Graphics/CameraController.h"

#include "Utilities/Assert.h"

namespace Torvane {

namespace {

// delayBefore of a movement that has started.
const float kStarted = -1.0f;

} // namespace

CameraController::CameraController()
    : mCamera(nullptr), mOrigPosition(0.0f, 0.0f), mOrigSize(1.0f, 1.0f), mQueueIdle(true), mTimer(0.0f)
{
}

void CameraController::initCamera(Camera* camera)
{
    mCamera = camera;
    mOrigPosition = _camera()->getPosition();
    mOrigSize = _camera()->getSize();
}

Camera* CameraController::_camera() const
{
    TORVANE_ASSERT("Torvane/src/Graphics/CameraController", mCamera != nullptr);
    return mCamera;
}

void CameraController::queueMovement(Vector2 position, Vector2 size, float duration, float delayBefore,
                                     float delayAfter, bool linear)
{
    mQueue.push_back(Movement{position, size, duration, delayBefore, delayAfter, linear});
    mQueueIdle = false;
}

void CameraController::update(float seconds)
{
    // While the camera animates the timer stands still, so delayAfter counts from the end of the
    // animation, not its start.
    if (mQueueIdle || _camera()->isAnimating())
        return;
    Movement& movement = mQueue.front();
    // Each call starts, drops or waits, never two of these. With delayBefore 0.5 and steps of
    // 0.25, two calls add time and the third starts the movement.
    if (mTimer >= movement.delayBefore && movement.delayBefore != kStarted) {
        if (movement.linear)
            mCamera->linearDollyToPosition(movement.position, movement.duration);
        else
            mCamera->dollyToPosition(movement.position, movement.duration);
        mCamera->zoomToWidth(movement.size.x, movement.duration);
        mTimer = 0.0f;
        movement.delayBefore = kStarted;
    } else if (movement.delayBefore == kStarted && mTimer >= movement.delayAfter) {
        mQueue.pop_front();
        mTimer = 0.0f;
        mQueueIdle = mQueue.empty();
    } else {
        mTimer += seconds;
    }
}

bool CameraController::setMovement(Vector2 position, Vector2 size)
{
    _camera()->setPosition(position);
    return mCamera->setSize(size);
}

void CameraController::clearQueue()
{
    mQueue.clear();
    _camera()->clearAnimations();
    mQueueIdle = true;
    // A wait cut short must not shorten the first wait of the next queue.
    mTimer = 0.0f;
}

bool CameraController::restoreOrig()
{
    // Queue and animations go first, or they could move the camera away again.
    clearQueue();
    mCamera->setPosition(mOrigPosition);
    return mCamera->setSize(mOrigSize);
}

void CameraController::endMovement(bool jumpToEnd)
{
    _camera()->endAnimations(jumpToEnd);
}

bool CameraController::isAnimating() const
{
    // Stays true during the delays between movements, when the camera itself is still.
    return !mQueueIdle || (mCamera && mCamera->isAnimating());
}

} // namespace Torvane
