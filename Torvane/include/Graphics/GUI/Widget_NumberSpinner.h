#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/GUI/Widget.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Rect.h"
#include "Utilities/Color.h"

#include <vector>

namespace Torvane {

// A vertical drum of numbered rows, like a date picker: the finger rolls
// it, it coasts and settles on a row, and a change of the middle row is
// reported with that row's value in valInt1 (-1 for the blank entry).
// Rolling past either end wraps to the other. Created from code only.
class Widget_NumberSpinner : public Widget {
public:
    static constexpr int kDigits = 10;
    static constexpr int kBlankEntry = -1;

    Widget_NumberSpinner(int id, Vector2 position, Vector2 size);
    ~Widget_NumberSpinner() override;

    // Entries min..max, preceded by the blank entry when asked.
    void setRange(int minimum, int maximum, bool blankEntry);
    // Fractions of the widget's width and height.
    void setPadding(float x, float y);
    // widthRatio: the digit's width relative to its height. Digits outside
    // 0..9 are ignored.
    void setNumberRect(int digit, Rect uv, float widthRatio);
    // Selects the first entry of that value; unchanged when there is none.
    void setSelection(int value);
    Vector2 _getCellSize();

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

    // Rolls the drum by the held finger's movement along its axis.
    void _updateFinger();
    // Draws a quad given about the widget's centre, cut to the window between
    // the vertical paddings; a quad wholly outside is skipped.
    void _drawLocalQuad(SpriteBatch* batch, int layer, const SharedPtr<Texture>& texture, const Vector2& centre,
                        Vector2 size, Rect uv, const Color& color);
    // The entry `steps` rows from the selected one, wrapping around.
    int _entryAt(int steps) const;

    // Set directly by the owner.
    SharedPtr<Texture> mBGTexture;
    SharedPtr<Texture> mCellTexture;
    SharedPtr<Texture> mDigitTexture;
    Rect mDigitUVRects[kDigits];
    float mDigitWidths[kDigits];
    float mVisibleRows;
    int mMinimum;
    int mMaximum;
    bool mBlankEntry;
    std::vector<int> mEntries;
    int mSelectedIndex;
    // Digit height as a fraction of the cell height.
    float mDigitScale;
    // Extra advance after each digit, as a fraction of the digit height.
    float mDigitSpacing;
    // Points per second.
    float mSpeed;
    float mFriction;
    // Below this speed the drum stops and settles on its row.
    float mStopSpeed;
    float mMaxSpeed;
    // The drum's displacement within the selected row.
    float mOffset;
    float mLastDelta;
    // Points.
    Vector2 mPadding;
    FingerInfo* mHeldFinger;
};

} // namespace Torvane
