#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/GUI/Widget.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Rect.h"

#include <string>
#include <vector>

namespace Torvane {

// A vertically scrolling grid of icons, each a texture with an id. The
// finger drags the grid with a rubber band at both ends and flings it; a tap
// that does not move selects the icon under it and reports its id in valInt1
// (with valBool true). A thin scroll bar right of the grid shows the position.
class Widget_IconList : public Widget {
public:
    struct Icon {
        // Empty until first drawn when the icon was added by name.
        SharedPtr<Texture> texture;
        std::string name;
        int id;
    };

    Widget_IconList(int id, Vector2 position, Vector2 size);
    ~Widget_IconList() override;

    // Sets the base size to fit iconsPerRow icons across and listHeight down.
    void setIconListSizes(Vector2 iconSize, int iconsPerRow, int listHeight, int edgePadding, int iconPadding);
    void addIcon(SharedPtr<Texture> texture, int id);
    void addIcon(std::string textureName, int id);
    void setBGTexture(SharedPtr<Texture> texture);
    void setScrollBarTexture(SharedPtr<Texture> texture);
    void setIconHilightTexture(SharedPtr<Texture> texture);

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

    // Index of the icon at a local point (relative to the widget's centre,
    // y down), or -1.
    int _iconFromPos(Vector2 local);
    // Scrolls by the held finger's movement along the list.
    void _updateFinger();
    void _updateLowestOffset();
    // Local point (y down, about the widget's centre) to screen.
    Vector2 _toScreen(const Vector2& local, float angle);

    std::vector<Icon> mIcons;
    int mIconsPerRow;
    int mEdgePadding;
    int mIconPadding;
    Vector2 mIconSize;
    float mScrollVelocity;
    // Velocity factor per update while coasting.
    float mFriction;
    // 0 shows the first row at the top; negative scrolls toward later rows.
    float mScrollOffset;
    float mLastDelta;
    // The most negative scroll offset.
    float mLowestOffset;
    // The icon under a finger that has not moved since it landed; -1 for none.
    int mTouchedIcon;
    int mSelectedIcon;
    bool mFire;
    SharedPtr<Texture> mBGTexture;
    SharedPtr<Texture> mScrollBarTexture;
    SharedPtr<Texture> mIconHilightTexture;
    Rect mBGUVRect;
    Rect mScrollBarUVRect;
    Rect mIconHilightUVRect;
    FingerInfo* mHeldFinger;
};

} // namespace Torvane
