#pragma once

#include "Containers/SharedPtr.h"
#include "Math/Curve.h"
#include "Screens/Base/VLScreen.h"
#include "Utilities/Color.h"

#include <string>

namespace Torvane {
class Widget_Label;
}

namespace Rururuvo {

// A modal message over the current screen: a text panel (optionally over a
// picture) or a full-screen picture with a title, swung and faded in, and
// closed with the reverse animation by its close button or the back key.
class Screen_FullScreenAlert : public VLScreen {
public:
    static constexpr float FADE_SECONDS = 0.5f;

    Screen_FullScreenAlert();

    void enter() override;
    void exit() override {}
    void regainedTop() override {}
    void update(float elapsed, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Torvane::PropertyList& properties) override;
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget* widget) override;

    void _curveLoadCallback(void* data);
    void _buildUI();
    void _finishedLoadingWidgets(void* data);
    float _curve(float t) const;

    Torvane::Widget_Label* mBackground;
    Torvane::Widget_Label* mPanel;
    Torvane::Widget* mCloseButton;
    std::string mText;
    std::string mText1;
    std::string mText2;
    std::string mImage;
    std::string mBGImage;
    bool mImageFullScreen;
    float mImageAspectRatio;
    float mFadeTimer;
    bool mClosing;
    Torvane::Color mTextColor;
    float mPanelAngle;
    Torvane::SharedPtr<Torvane::Curve> mCurve;
    Torvane::Vector2 mCloseButtonPos;
    Torvane::Vector2 mTitlePos;
    float mPanelTextScale;
    bool mBackRequested;
};

} // namespace Rururuvo
