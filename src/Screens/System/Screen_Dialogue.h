#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Curve.h"
#include "Screens/Base/VLScreen.h"
#include "Utilities/Color.h"

#include <string>
#include <vector>

namespace Torvane {
class Widget_Label;
class Widget_PushButton;
} // namespace Torvane

namespace Rururuvo {

// The game's one modal question box. It fades and slides in, waits for a
// button or the back key, fades out, leaves and broadcasts the answer as a
// message whose id is the answer and whose "ID" names the question.
class Screen_Dialogue : public VLScreen {
public:
    enum DialogueType : int {
        DT_MESSAGE = 0,
        DT_YES_NO = 1,
        DT_YES_NO_LATER = 2,
        DT_SHARE = 3,
        DT_GO_TO_SETTINGS = 4,
    };

    static constexpr int NO_RESULT = -1;
    static constexpr float FADE_SECONDS = 0.5f;

    Screen_Dialogue();
    ~Screen_Dialogue() override;

    void enter() override;
    void exit() override;
    void update(float elapsed, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Torvane::PropertyList& properties) override;
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget* widget) override;

    void _curveLoadCallback(void* data);
    void _buildUI();
    void _finishedLoadingWidgets(void* data);

    Torvane::Color mHeaderColor;
    int mDialogueType;
    int mResult;
    std::vector<std::string> mTexts;
    int mID;
    float mFadeTimer;
    bool mClosing;
    bool mHasImage;
    int mImageLeftWidget;
    int mImageWidget;
    int mImageRightWidget;
    int mImageAccentWidget;
    Torvane::Vector2 mPanelSize;
    Torvane::SharedPtr<Torvane::Curve> mCurve;
    bool mAllowTwitter;
    Torvane::Vector2 mLeftButtonPos;
    Torvane::Vector2 mRightButtonPos;
    Torvane::Vector2 mMiddleButtonPos;
    Torvane::SharedPtr<Torvane::Texture> mImageTex;
    Torvane::SharedPtr<Torvane::Texture> mImageLeftTex;
    Torvane::SharedPtr<Torvane::Texture> mImageRightTex;
    std::string mYesText;
    std::string mNoText;
    std::string mLaterText;
    bool mTolvekUI;
    bool mMysteryUI;
    float mTextScale;
    int mNumberOfLevels;

private:
    void _readPicture(const std::string& value, int& templateWidget, int* accentWidget,
                      Torvane::SharedPtr<Torvane::Texture>& texture);
    void _showPicture(int widgetId, int templateWidget, Torvane::SharedPtr<Torvane::Texture>& texture);
    void _showTypeButtons();
    void _layOutBody();
    void _startClosing();
    void _broadcastAnswer();
    void _applyFade();
    Torvane::Widget_PushButton* _button(int id);
    Torvane::Widget_Label* _label(int id);
    // Shows a button with a text and shrinks its font to fit.
    void _showButton(int id, const std::string& text);
    float _fadeValue(float t) const;
};

} // namespace Rururuvo
