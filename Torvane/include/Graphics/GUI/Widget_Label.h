#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/GUI/Widget.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Rect.h"
#include "Utilities/Color.h"

#include <string>

namespace Torvane {

// One line of text in a box, shrunk to fit inside its paddings, over an
// optional background: a texture (tiled and scrolling if wanted) or a plain
// colour. Takes no fingers and reports nothing.
class Widget_Label : public Widget {
public:
    enum VAlign : int {
        VA_TOP = 0,
        VA_CENTER = 1,
        VA_BOTTOM = 2,
    };

    enum HAlign : int {
        HA_LEFT = 0,
        HA_CENTER = 1,
        HA_RIGHT = 2,
    };

    Widget_Label(int id, const Vector2& position, const Vector2& size);
    Widget_Label(int id, const Vector2& position, const Vector2& size, SharedPtr<Texture> background);
    // Paddings are edgePaddingPercent of the widget's width (left, right) and height (top, bottom).
    Widget_Label(int id, const Vector2& position, const Vector2& size, SharedPtr<Texture> background,
                 const std::string& text, const std::string& fontName, float edgePaddingPercent, VAlign vAlign,
                 HAlign hAlign);
    ~Widget_Label() override;

    // An empty text keeps the previous measurement and draws nothing.
    void setText(const std::string& text);
    void setBGTexture(SharedPtr<Texture> texture);
    void setTile(const Vector2& tiles);
    // The vertical count follows the horizontal one so that tiles keep the aspect ratio.
    void setTile(const Vector2& tiles, float aspect);
    void setTileOffset(const Vector2& offset);
    void setTileAnimation(const Vector2& step);
    // Fractions of the widget's size; re-lays out the text.
    void setPadding(float left, float right, float top, float bottom);
    // Fractions of the base size times the world scale; the caller sets the text afterwards.
    void setTextEdgePaddingPercentSize(float percent);
    void setTextEdgePaddingPercentSize(float left, float right, float top, float bottom);

    void setBaseSize(Vector2 size) override;
    void reloadFont() override;
    bool update(float elapsed, WidgetActionRet& ret) override;
    void draw(SpriteBatch* batch) override;

    void _applyTile();
    void _setTextScale();
    void _setTextTopLeft();

    // The text is drawn at the label centre minus this offset.
    Vector2 mTextTopLeft;
    // Measured at scale 1.
    Vector2 mTextSize;
    SharedPtr<Texture> mBGTexture;
    Rect mBGUVRect;
    Vector2 mTileFactors;
    // Added to the UV origin once per update.
    Vector2 mTileAnimation;
    // Tints the texture; without one, anything but opaque white draws a box.
    Color mBGColor;
    Color mTextColor;
    float mPaddingLeft;
    float mPaddingRight;
    float mPaddingTop;
    float mPaddingBottom;
    float mBaseTextScale;
    float mTextScale;
    VAlign mVAlign;
    HAlign mHAlign;
    std::string mText;

private:
    void _measureText();
};

} // namespace Torvane
