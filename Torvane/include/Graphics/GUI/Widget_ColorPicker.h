#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/GUI/Widget.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Rect.h"
#include "Utilities/Color.h"

#include <vector>

namespace Torvane {

// A grid of colour swatches: hue across the columns, faded toward white at
// the top and darkened at the bottom by the edge amount, and a grey column
// last. Reports the selected swatch's index (columns x row + column) in
// valInt1, valBool telling whether the choice fired.
class Widget_ColorPicker : public Widget {
public:
    Widget_ColorPicker(int id, Vector2 position, Vector2 size);
    ~Widget_ColorPicker() override;

    // Rebuild after changing rows, columns, edge padding or edge amount.
    void _setupColorSwatches();
    void setBGTexture(SharedPtr<Texture> texture);
    void setSwatchTexture(SharedPtr<Texture> texture);
    void setSwatchHilightTexture(SharedPtr<Texture> texture);

    void draw(SpriteBatch* batch) override;
    bool update(float elapsed, WidgetActionRet& ret) override;
    bool acceptNewFingerDown(int fingerId, FingerInfo* finger) override;
    bool acceptNewFingerEntered(int fingerId, FingerInfo* finger) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* finger) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* finger) override;
    void releaseFingerUp(int fingerId, FingerInfo* finger) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* finger) override;
    void notifyFingerLost(int fingerId, FingerInfo* finger) override;

    void _updateFinger(FingerInfo* finger);

    int mRows;
    int mColumns;
    // Row by row: index = columns x row + column.
    std::vector<Color> mSwatchColors;
    int mEdgePadding;
    float mEdgeAmount;
    Vector2 mSwatchSize;
    bool mChanged;
    int mSelectedColumn;
    int mSelectedRow;
    bool mFireOnUp;
    bool mFire;
    SharedPtr<Texture> mBGTexture;
    Rect mBGUVRect;
    SharedPtr<Texture> mSwatchTexture;
    Rect mSwatchUVRect;
    SharedPtr<Texture> mSwatchHilightTexture;
    Rect mSwatchHilightUVRect;

private:
    // Centre of a swatch relative to the widget's top-left corner, before rotation.
    Vector2 _swatchOffset(int row, int column) const;
    bool _hasGrid() const;
};

} // namespace Torvane
