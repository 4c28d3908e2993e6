#pragma once

#include "Graphics/GUI/Widget.h"

#include <list>
#include <map>

namespace Torvane {

// Takes every finger that lands on it and keeps it even outside its box.
// Fingers it has lost stay listed, with their last positions, until the
// owner calls lostFingerHandled. Reports every frame: valInt1 = fingers
// held, valInt2 = fingers lost and not yet handled.
class Widget_FingerCatcher : public Widget {
public:
    struct CaughtFingerInfo {
        int reportCount;
        FingerInfo* finger;
    };

    Widget_FingerCatcher(int id, Vector2 position, Vector2 size);
    ~Widget_FingerCatcher() override;

    // (0, 0) for a finger never caught.
    Vector2 getLostFingerPosition(int fingerId);
    // Removes the first occurrence of the id from the lost fingers.
    void lostFingerHandled(int fingerId);

    void reset() override;
    bool update(float elapsed, WidgetActionRet& ret) override;
    bool acceptNewFingerDown(int fingerId, FingerInfo* finger) override;
    bool acceptNewFingerEntered(int fingerId, FingerInfo* finger) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* finger) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* finger) override;
    void releaseFingerUp(int fingerId, FingerInfo* finger) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* finger) override;
    void notifyFingerLost(int fingerId, FingerInfo* finger) override;

    std::map<int, CaughtFingerInfo> mCaughtFingers;
    // Position at the latest report of every finger ever caught.
    std::map<int, Vector2> mLastPositions;
    // In the order the fingers were released.
    std::list<int> mLostFingers;
    bool mAcceptsSlidingFingers;

private:
    void _catch(int fingerId, FingerInfo* finger);
    void _report(int fingerId, FingerInfo* finger);
    void _lose(int fingerId, FingerInfo* finger);
};

} // namespace Torvane
