#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/GUI/Widget.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Rect.h"
#include "Utilities/Color.h"

#include <string>

namespace Torvane {

// A two-state switch with an "on" and an "off" picture and a caption for
// each state. Every finger that lands on an enabled toggle flips it; the next
// update reports the state in valBool, once however many flips came before.
class Widget_Toggle : public Widget {
public:
    enum CaptionLayout : int {
        // Text on right of the switch, text off left of it.
        CL_LEFT_RIGHT = 0,
        // Both right of the switch, on at its top, off ending at its bottom.
        CL_RIGHT_STACKED = 1,
    };

    Widget_Toggle(int id, Vector2 position, Vector2 size);
    ~Widget_Toggle() override;

    void setTextureOn(SharedPtr<Texture> texture);
    void setTextureOff(SharedPtr<Texture> texture);

    void draw(SpriteBatch* batch) override;
    bool update(float elapsed, WidgetActionRet& ret) override;
    bool acceptNewFingerDown(int fingerId, FingerInfo* finger) override;
    bool acceptNewFingerEntered(int fingerId, FingerInfo* finger) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* finger) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* finger) override;
    void releaseFingerUp(int fingerId, FingerInfo* finger) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* finger) override;
    void notifyFingerLost(int fingerId, FingerInfo* finger) override;

    SharedPtr<Texture> mTextureOn;
    SharedPtr<Texture> mTextureOff;
    Rect mUVRectOn;
    Rect mUVRectOff;
    std::string mTextOn;
    std::string mTextOff;
    float mTextScale;
    Color mTextColor;
    int mCaptionLayout;
    bool mOn;
    // A flip waiting to be reported.
    bool mChanged;
};

} // namespace Torvane
