#pragma once

#include "Screens/Base/VLScreen.h"
#include "Utilities/MessageReceiver.h"

#include <string>

namespace Rururuvo {

// A demo download runs (the host was told to download and has not finished,
// failed or been stopped). Lives for the whole run.
extern bool downloading;
// The gear's turn per frame: two degrees.
extern const float GEAR_ROTATION_SPEED;

// The Dovel demo's download page: logo, text, download and close buttons;
// while the host downloads, a progress bar fills and a gear turns. A finished
// download starts the demo through the game transition screen.
class Screen_DovelDemo : public VLScreen, public Torvane::MessageReceiver {
public:
    static constexpr int LOGO = 1;
    static constexpr int TEXT = 2;
    static constexpr int DOWNLOAD_BUTTON = 4;
    static constexpr int CLOSE_BUTTON = 5;
    static constexpr int PROGRESS_BAR = 6;
    static constexpr int GEAR = 7;
    static constexpr int ERROR_SOUND_GROUP = 11;

    Screen_DovelDemo();
    ~Screen_DovelDemo() override;

    void enter() override;
    void exit() override {}
    void update(float elapsed, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Torvane::PropertyList&) override {}
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget* widget) override;
    bool messageRx(const Torvane::Message& message) override;

    // The logo of the current language; empty in English, whose logo the
    // layout shows.
    static std::string logoPath();
    // Forgets a download of an earlier test.
    static void resetDownloading();

    void _buildUI();
    void _finishedLoadingWidgets(void* params);
    void _localizedLogoExistsCallback(void* params);
    void _downloadButtonPressed();
    void _closeButtonPressed();
    void _progressReported(float progress);
    void _downloadFailed();
    void _showDownloadButton(bool shown);

    bool mDownloadPressed;
    bool mClosing;
    bool mEntered;
};

} // namespace Rururuvo
