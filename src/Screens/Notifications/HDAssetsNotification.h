#pragma once

#include "Screens/Notifications/Notification.h"
#include "Utilities/Color.h"
#include "Utilities/MessageReceiver.h"

namespace Rururuvo {

// The "hd_assets" presenter: offers the downloadable content the host
// reported, asks the host to start the download once the network is up,
// and follows the download's progress until it is done. It hears every
// application message while it exists, shown or not.
class HDAssetsNotification : public Notification, public Torvane::MessageReceiver {
public:
    enum DownloadState : int {
        DS_OFFER = 0,
        DS_OFFER_FADING_OUT = 1,
        DS_PROGRESS_FADING_IN = 2,
        DS_DOWNLOADING = 3,
        DS_DONE = 4,
        DS_FINISHED = 5,
    };

    // Widget ids of the layout.
    enum WidgetIds : int {
        W_MESSAGE = 1,
        W_DOWNLOAD = 2,
        W_CLOSE = 3,
        W_PROGRESS = 4,
        W_DOWNLOADING_TEXT = 5,
    };

    HDAssetsNotification();
    ~HDAssetsNotification() override;

    void handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget* widget) override;
    int update(float dt) override;
    void goNotify(const std::string& text, float duration) override;
    using Notification::goNotify;
    void widgetsLoaded() override;
    bool messageRx(const Torvane::Message& message) override;

    // Channel by channel: c x fraction truncated, limited to 0..255.
    static Torvane::Color scaled(const Torvane::Color& color, float fraction);
    // Channel by channel: c minus the truncated c x fraction.
    static Torvane::Color faded(const Torvane::Color& color, float fraction);

    Torvane::Color mButtonTextColor = Torvane::Color(255, 255, 255, 255);
    Torvane::Color mLabelTextColor = Torvane::Color(0, 0, 0, 255);
    int mDownloadState = DS_OFFER;
    float mDownloadTimer = 0.0f;
    bool mAwaitingNetwork = false;
    bool mWidgetsReady = false;

private:
    void _restoreOffer();
    void _fadeOffer(float fraction);
    void _showProgress();
    void _fadeInProgress(float fraction);
    void _askForNetwork();
    void _networkStatus(const Torvane::Message& message);
};

} // namespace Rururuvo
