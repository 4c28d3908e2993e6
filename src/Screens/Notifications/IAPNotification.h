#pragma once

#include "Containers/SharedPtr.h"
#include "Math/Curve.h"
#include "Screens/Notifications/Notification.h"
#include "Utilities/MessageReceiver.h"

#include <string>

namespace Torvane {
class Sprite;
class Widget_Label;
class Widget_PushButton;
} // namespace Torvane

namespace Rururuvo {

// The storyline promotion presenter: a short message and a try button that
// takes the player to the storyline hub. What it says and where the button
// sits follow GameSettings' current promotion storyline and flavour; while
// it shows, the button bounces and glints in turn.
class IAPNotification : public Notification, public Torvane::MessageReceiver {
public:
    enum WidgetIds : int {
        W_MESSAGE = 2,
        W_TRY = 3,
    };

    IAPNotification();
    ~IAPNotification() override;

    void handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget* widget) override;
    int update(float dt) override;
    void draw(Torvane::SpriteBatch& batch) override;
    // The text is not shown: the storyline and flavour choose the texts.
    void goNotify(const std::string& text, float duration) override;
    using Notification::goNotify;
    void widgetsLoaded() override;
    bool messageRx(const Torvane::Message& message) override;

    void _loadSprites();
    void _updateUI();
    void _wrapTextInLabel(Torvane::Widget_Label* label);
    void _wrapTextInButton(Torvane::Widget_PushButton* button);
    void _spriteAnimationEventCallback(void* event);

    float mShineDelay = 0.0f;
    bool mWidgetsReady = false;
    Torvane::Widget_PushButton* mTryButton = nullptr;
    Torvane::Sprite* mShine = nullptr;
    std::string mButtonText;
    Torvane::Vector2 mButtonSize;
    Torvane::Vector2 mButtonPosition;
    Torvane::Widget_Label* mMessageLabel = nullptr;
    std::string mLabelText;
    bool mShineFinished = false;
    bool mShineDue = false;
    float mPauseTimer = 0.0f;
    float mBounceTimer = 0.0f;
    Torvane::SharedPtr<Torvane::Curve> mBounceCurve;

private:
    // Places the glint over the button as it stands now.
    void _placeShine();
    // Chooses the texts and the button's place; false for a pair without one.
    bool _chooseTexts();
};

} // namespace Rururuvo
