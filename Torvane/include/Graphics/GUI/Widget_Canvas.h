#pragma once

#include "Graphics/GUI/Widget.h"

namespace Torvane {

// A touch surface. Its events carry valInt1 = the event, valInt2 = the first
// finger's id, and valFloat1/valFloat2 = a position, a movement or, for a
// pinch, the change of the two fingers' distance in valFloat1.
class Widget_Canvas : public Widget {
public:
    enum CanvasEvent : int {
        CE_NONE = 0,
        CE_DOWN = 1,
        CE_DRAG = 2,
        CE_TAP = 3,
        CE_RELEASE = 4,
        CE_PINCH = 5,
    };

    Widget_Canvas(int id, Vector2 position, Vector2 size);
    ~Widget_Canvas() override;

    void reset() override;
    bool update(float elapsed, WidgetActionRet& ret) override;
    bool acceptNewFingerDown(int fingerId, FingerInfo* finger) override;
    bool acceptNewFingerEntered(int fingerId, FingerInfo* finger) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* finger) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* finger) override;
    void releaseFingerUp(int fingerId, FingerInfo* finger) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* finger) override;
    void notifyFingerLost(int fingerId, FingerInfo* finger) override;

    FingerInfo* mFirstFinger;
    FingerInfo* mSecondFinger;
    // Seconds since the finger landed; negative for a finger that slid in,
    // which never counts as a tap.
    float mTapTimer;
    // Where the first finger landed, later where it was lifted.
    Vector2 mEventPosition;
    int mFirstFingerId;
    int mSecondFingerId;
    int mPendingEvent;
    bool mAcceptsSlidingFingers;
    float mTapDuration;
    float mTapDistance;

private:
    bool _takeFinger(int fingerId, FingerInfo* finger);
    // Handles the end of a held finger; false when the canvas does not hold it.
    bool _fingerGone(FingerInfo* finger);
};

} // namespace Torvane
