#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/GUI/Widget.h"
#include "Graphics/Textures/Texture.h"

namespace Torvane {

// A drum that a finger spins along the widget's vertical axis. While held it
// reports its position (valFloat1) and velocity (valFloat2) every update; let
// go, it coasts with damping and reports nothing. Its texture scrolls with
// the position, optionally warped to look like a cylinder.
class Widget_SlideWheel : public Widget {
public:
    static constexpr int kWarpStrips = 16;

    Widget_SlideWheel(int id, Vector2 position, Vector2 size);
    ~Widget_SlideWheel() override;

    void setPadding(float left, float right, float top, float bottom);
    void setDamping(float damping);
    void setScrollFactor(float factor);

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

    // Adds the held finger's movement along the wheel's axis to the position.
    void _updateFinger();

    SharedPtr<Texture> mTexture;
    bool mWarp;
    // Points per second along the wheel's axis.
    float mVelocity;
    // Velocity factor per update while no finger holds the wheel.
    float mDamping;
    // Points of accumulated scroll.
    float mPosition;
    float mLastDelta;
    // Texture V units per point of position.
    float mScrollFactor;
    // How much of the texture the wheel shows.
    Vector2 mUVScale;
    // (left + right, top + bottom).
    Vector2 mPaddingSum;
    // ((left - right) / 2, (top - bottom) / 2).
    Vector2 mPaddingOffset;
    FingerInfo* mHeldFinger;
};

} // namespace Torvane
