#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/GUI/Widget.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Rect.h"
#include "Utilities/Color.h"

#include <string>
#include <vector>

namespace Torvane {

// One text of a moving text box, with its size measured at scale 1.
struct TextLineInfo {
    std::string text;
    Vector2 size;
};

// A ticker: one-line texts cross the box one after the other in one direction
// at a constant speed, each entering beyond one edge and leaving past the
// opposite one before the next starts; after the last the first comes again.
// A tap on the box is reported with valBool true.
class Widget_MovingTextBox : public Widget {
public:
    enum TextMoveDirection : int {
        TMD_LEFT = 0,
        TMD_RIGHT = 1,
        TMD_UP = 2,
        TMD_DOWN = 3,
    };

    Widget_MovingTextBox(int id, const Vector2& position, const Vector2& size);
    ~Widget_MovingTextBox() override;

    void setBGTexture(SharedPtr<Texture> texture);
    // Points; the text is clipped to the box less these margins.
    void setPadding(float left, float right, float top, float bottom);
    // Measures the text with the current font at scale 1, so set the font
    // first; without a font the entry has size zero. The first entry becomes
    // current at once.
    void appendString(const std::string& text);
    // The next entry (after the last, the first) enters from its start edge.
    void advanceToNextString();

    void setBaseSize(Vector2 size) override;
    void reset() override;
    bool update(float elapsed, WidgetActionRet& ret) override;
    void draw(SpriteBatch* batch) override;
    bool acceptNewFingerDown(int fingerId, FingerInfo* finger) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* finger) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* finger) override;
    void releaseFingerUp(int fingerId, FingerInfo* finger) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* finger) override;
    void notifyFingerLost(int fingerId, FingerInfo* finger) override;

    // World-space rectangle the text is clipped to.
    void _updateBorders();
    // Puts the current entry just beyond the edge it enters from.
    void _setTextStartingPos();

    SharedPtr<Texture> mBGTexture;
    Rect mBGUVRect;
    Color mBGColor;
    Rect mTextArea;
    // Relative to the widget's world position.
    Vector2 mTextPosition;
    std::vector<TextLineInfo> mEntries;
    size_t mCurrentEntry;
    Color mTextColor;
    float mPaddingLeft;
    float mPaddingRight;
    float mPaddingTop;
    float mPaddingBottom;
    float mTextScale;
    int mDirection;
    // Points per second.
    float mSpeed;
    int mHeldFinger;
    // A tap waiting to be reported.
    bool mTouched;
};

} // namespace Torvane
