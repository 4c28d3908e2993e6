#pragma once

#include "Graphics/GUI/Widget.h"

namespace Torvane {

// What the scrollable widgets share: a finger that lands on one still goes to
// the widgets inside; the scrollable takes it over once it enters or moves
// and follows it until it lifts, leaves or is lost. Draws nothing.
class Widget_Scrollable : public Widget {
public:
    void draw(SpriteBatch* batch) override;
    bool acceptNewFingerEntered(int fingerId, FingerInfo* finger) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* finger) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* finger) override;
    void releaseFingerUp(int fingerId, FingerInfo* finger) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* finger) override;
    void notifyFingerLost(int fingerId, FingerInfo* finger) override;

    // Follows the held finger; start is set when it has just been taken.
    virtual void _updateFinger(bool start) = 0;
    void _dropFinger();
    // Restarts what the scrollable measures from the moment a finger lets go.
    virtual void _fingerReleased() = 0;

    FingerInfo* mHeldFinger;
    int mHeldFingerId;

protected:
    Widget_Scrollable(int id, unsigned int widgetType, Vector2 position, Vector2 size);
};

} // namespace Torvane
