#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/GUI/Widget.h"
#include "Graphics/GUI/Widget_Group.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Rect.h"
#include "Utilities/Color.h"

#include <string>
#include <vector>

namespace Torvane {

class Widget_Label;

// The common button. A plain button reports valBool true once when a finger
// that went down on it is lifted on it; sliding off cancels. A react-on-down
// button reports true when the finger lands and false when it lifts or
// leaves. A disabled button swallows fingers without events.
class Widget_PushButton : public Widget {
public:
    Widget_PushButton(int id, Vector2 position, Vector2 size);
    Widget_PushButton(int id, Vector2 position, Vector2 size, SharedPtr<Texture> texture, bool reactOnDown);
    Widget_PushButton(int id, Vector2 position, Vector2 size, SharedPtr<Texture> texture, bool reactOnDown,
                      std::string text, const std::string& fontName);
    ~Widget_PushButton() override;

    void setTile(Vector2 tiles);
    void setTileOffset(Vector2 offset);
    void setTileAnimation(Vector2 step);
    // Attached labels follow the button's position, text offset and text
    // colours; they stay owned by the widget manager.
    void addLabel(Widget_Label* label);

    void setLocalPosition(const Vector2& position) override;
    void applyPositionOffset(const Vector2& offset) override;
    void setLocalScale(const Vector2& scale) override;
    void draw(SpriteBatch* batch) override;
    void reset() override;
    void reloadFont() override;
    bool update(float elapsed, WidgetActionRet& ret) override;
    bool acceptNewFingerDown(int fingerId, FingerInfo* finger) override;
    bool acceptNewFingerEntered(int fingerId, FingerInfo* finger) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* finger) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* finger) override;
    void releaseFingerUp(int fingerId, FingerInfo* finger) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* finger) override;
    void notifyFingerLost(int fingerId, FingerInfo* finger) override;

    void _applyTile();
    // Shrinks the text to fit inside the edge paddings; never enlarges it.
    void _resizeFont();

    // -1 when the button holds no finger.
    int mHeldFinger;
    SharedPtr<Texture> mNormalTexture;
    SharedPtr<Texture> mHighlightTexture;
    Rect mNormalUVRect;
    Rect mHighlightUVRect;
    Vector2 mTileFactors;
    // Added to both UV origins once per update.
    Vector2 mTileAnimation;
    bool mReactOnDown;
    // A press to report at the next update.
    bool mFireLatch;
    // A react-on-down release to report at the next update.
    bool mReleaseLatch;
    bool mHighlighted;
    bool mAcceptsSlidingFingers;
    Color mColor;
    Vector2 mTextOffset;
    Vector2 mTextHighlightOffset;
    float mEdgePaddingH;
    float mEdgePaddingV;
    float mTextScale;
    std::string mText;
    Color mTextColor;
    Color mTextHighlightColor;
    Color mDisabledColor;
    Color mDisabledTextColor;
    Color mHighlightColor;
    std::vector<Widget_Label*> mLabels;
    // Created by the first addLabel; copies of the button share it.
    SharedPtr<Widget_Group> mLabelGroup;

private:
    const Color& _textColor() const;
};

} // namespace Torvane
