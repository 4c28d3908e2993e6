#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/GUI/Widget.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Rect.h"
#include "Utilities/Color.h"

namespace Torvane {

// A disc that a finger turns. While held it reports its angle (valFloat1,
// degrees) and angular speed (valFloat2, degrees per second) every update;
// let go, it coasts with damping and reports nothing.
class Widget_Spinner : public Widget {
public:
    Widget_Spinner(int id, Vector2 position, Vector2 size);
    ~Widget_Spinner() override;

    void setTexture(SharedPtr<Texture> texture);

    void draw(SpriteBatch* batch) override;
    void reset() override;
    bool update(float elapsed, WidgetActionRet& ret) override;
    bool acceptNewFingerDown(int fingerId, FingerInfo* finger) override;
    bool acceptNewFingerEntered(int fingerId, FingerInfo* finger) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* finger) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* finger) override;
    void releaseFingerUp(int fingerId, FingerInfo* finger) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* finger) override;
    void notifyFingerLost(int fingerId, FingerInfo* finger) override;

    // Takes the finger when it lies on the disc and none is held.
    bool _takeFinger(FingerInfo* finger);
    // Turns by the angle the held finger swept about the centre, at most a
    // quarter turn per report.
    void _updateFinger();

    Color mHighlightColor;
    SharedPtr<Texture> mTexture;
    Rect mUVRect;
    // Degrees per second.
    float mSpeed;
    // Speed factor per update while coasting.
    float mDamping;
    // Degrees.
    float mAngle;
    float mLastTurn;
    FingerInfo* mHeldFinger;
};

} // namespace Torvane
