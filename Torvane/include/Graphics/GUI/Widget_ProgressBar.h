#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/GUI/Widget.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Rect.h"
#include "Utilities/Color.h"

namespace Torvane {

// Shows a fraction 0..1 as a fill texture over a background texture, the
// fill anchored at the left end. Each updateValue is reported once, with the
// clamped value in valFloat1.
class Widget_ProgressBar : public Widget {
public:
    enum FillMode : int {
        // The whole fill texture squeezed into the filled part.
        FM_STRETCH = 0,
        // The filled part shows the left part of the texture.
        FM_CROP = 1,
        // The texture repeats once per repeat step of value.
        FM_REPEAT = 2,
    };

    Widget_ProgressBar(int id, Vector2 position, Vector2 size);
    // padding: the fraction of the size the fill leaves free on each axis.
    Widget_ProgressBar(int id, Vector2 position, Vector2 size, SharedPtr<Texture> background, SharedPtr<Texture> fill,
                       float padding, FillMode mode);
    ~Widget_ProgressBar() override;

    // Fractions of the widget's size.
    void setPadding(float left, float right, float top, float bottom);
    // Clamped to 0..1.
    void updateValue(float value);
    void setBGTexture(SharedPtr<Texture> texture);
    void setFillTexture(SharedPtr<Texture> texture);

    void draw(SpriteBatch* batch) override;
    bool update(float elapsed, WidgetActionRet& ret) override;

    SharedPtr<Texture> mBGTexture;
    SharedPtr<Texture> mFillTexture;
    Rect mBGUVRect;
    Rect mFillUVRect;
    Vector2 mPaddingOffset;
    // Keeps the fill's left end in place as the value changes.
    Vector2 mFillOffset;
    Vector2 mFillScale;
    float mValue;
    float mRepeatStep;
    int mFillMode;
    bool mChanged;
    Color mTintColor;
};

} // namespace Torvane
