#pragma once

#include "Screens/Base/VLScreen.h"
#include "Utilities/MessageReceiver.h"

#include <string>

namespace Rururuvo {

// The Korrin game's advert page: its logo in the player's language where
// one ships, and a store button that opens the store page as a sheet when
// the network is up and by its address otherwise.
class Screen_KorrinUpsell : public VLScreen, public Torvane::MessageReceiver {
public:
    static constexpr int LOGO = 20;
    static constexpr int KOREAN_STRETCH = 21;
    static constexpr int CLOSE_BUTTON = 30;
    static constexpr int STORE_BUTTON = 31;
    static constexpr int SHINE = 10001;

    Screen_KorrinUpsell();
    ~Screen_KorrinUpsell() override;

    void enter() override;
    void exit() override {}
    void regainedTop() override;
    void update(float elapsed, bool isTop) override;
    void draw(int layer) override;
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget* widget) override;
    bool messageRx(const Torvane::Message& message) override;

    // The logo of the current language, English's for some languages.
    static std::string logoPath();

    void _buildUI();
    void _finishedLoadingWidgets(void* result);
    void _setGameLogoForLanguage();
    void _localizedLogoExists(void* result);

    bool mStorePending;
};

} // namespace Rururuvo
