#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/Textures/Texture.h"
#include "Screens/Base/VLScreen.h"
#include "Text/Language.h"
#include "Utilities/MessageReceiver.h"
#include "Utilities/PropertyList.h"

#include <string>

namespace Rururuvo {

// The language picker: one button with a name image per offered language,
// the current one marked. A confirmed change is applied over three frames
// (show the "applying" widget, switch texts and fonts, leave), so that the
// notice is on screen while the fonts reload.
class Screen_Languages : public VLScreen, public Torvane::MessageReceiver {
public:
    static constexpr int FIRST_BUTTON = 101;
    static constexpr int FIRST_LABEL = 201;

    Screen_Languages();
    ~Screen_Languages() override;

    void enter() override;
    void exit() override {}
    void regainedTop() override {}
    void update(float elapsed, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Torvane::PropertyList&) override {}
    void backKeyPressed() override;
    bool consumesInput() override { return false; }
    void handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget* widget) override;
    bool messageRx(const Torvane::Message&) override { return false; }

    void _buildUI();
    void _finishedLoadingWidgets(void* data);
    void _setUpLanguages();
    void _handleLanguageButtonTap(int widgetId);
    static std::string _getTextureNameForLanguage(Torvane::Language language);

    Torvane::SharedPtr<Torvane::Texture> mLightingTexture;
    int mLanguageCount;
    Torvane::Language mSelectedLanguage;
    Torvane::Language mStartingLanguage;
    // 0: none marked.
    int mSelectedButton;
    bool mApplying;
    int mApplyStep;
};

} // namespace Rururuvo
