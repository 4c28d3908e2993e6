/*
 * Guides the player through fetching the demo, from the press of the button to the screen that
 * follows. A press only starts a network check; the answer arrives in messageRx(), which either
 * tells the host to download or shows an error. Progress reports fill the bar until the ratio
 * reaches 1, and then the screen replaces the whole stack. mDownloadPressed blocks repeated
 * presses until a failure clears it, while mClosing lets just one of finishing and closing change
 * the stack.
 */
#include "Screens/Extras/Screen_DovelDemo.h"

#include "Game/GameSettings.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_ProgressBar.h"
#include "Host/HostMessageIds.h"
#include "IO/FileManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/HostMessage.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Menus/LocalisedImage.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"

namespace Rururuvo {

bool downloading = false;
// In radians. A full turn takes 180 frames, which is three seconds at 60 frames a second.
const float GEAR_ROTATION_SPEED = 0.034906585f;

Screen_DovelDemo::Screen_DovelDemo()
    : VLScreen(ST_DovelDemo), Torvane::MessageReceiver(Torvane::MC_APPLICATION), mDownloadPressed(false),
      mClosing(false), mEntered(false)
{
}

Screen_DovelDemo::~Screen_DovelDemo() = default;

// Clears only the flag; the host is not told to stop anything.
void Screen_DovelDemo::resetDownloading()
{
    downloading = false;
}

void Screen_DovelDemo::enter()
{
    // draw() leaves the widgets out until this is set.
    mEntered = true;
    _buildUI();
}

void Screen_DovelDemo::_buildUI()
{
    Torvane::WidgetHelper::loadWidgetsXML(
        "/Data/SN_DovelDemo.xml", mWidgetMgr,
        Torvane::SharedPtr<Torvane::Callback>(
            new Torvane::MemberCallback<Screen_DovelDemo>(this, &Screen_DovelDemo::_finishedLoadingWidgets)));
}

// For an ISO code of "de" the result is /Textures/zvt_ui_logo_de.png. The path is only built here;
// whether the file exists is checked by the caller.
std::string Screen_DovelDemo::logoPath()
{
    const std::string iso = Torvane::TextManager::getISOCodeForCurrentLanguage();
    if (iso == Torvane::TextManager::getISOCodeForLanguage(Torvane::LANGUAGE_ENGLISH_NTSC))
        return std::string();
    return "/Textures/zvt_ui_logo_" + iso + ".png";
}

void Screen_DovelDemo::_finishedLoadingWidgets(void* params)
{
    if (!static_cast<const Torvane::WidgetLoadResult*>(params)->ok) {
        Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_ERROR,
                                "Screen_DovelDemo: /Data/SN_DovelDemo.xml did not load\n");
        return;
    }
    auto* logo = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(LOGO));
    const std::string localised = logoPath();
    // The lookup is skipped without a logo label, without a background texture on it or with an
    // empty path, and the layout's picture stays.
    if (logo && logo->mBGTexture && !localised.empty()) {
        Torvane::PropertyList lookup;
        lookup.setValueForKey(kLocalisedTextureKey, Torvane::Property(1));
        // The answer comes through _localizedLogoExistsCallback(), which hands it on together with
        // the ID of the logo.
        Torvane::FileManager::getInstancePtr()->fileExists(
            localised,
            Torvane::SharedPtr<Torvane::Callback>(new Torvane::MemberCallback<Screen_DovelDemo>(
                this, &Screen_DovelDemo::_localizedLogoExistsCallback)),
            lookup, Torvane::FileManager::PP_PLATFORM_TAGS_FIRST);
    }
    GameSettings::wrapTextInLabel(dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(TEXT)));
    // The page opens with the button showing; _showDownloadButton() later swaps it with these two.
    for (int id : {PROGRESS_BAR, GEAR})
        if (Torvane::Widget* widget = mWidgetMgr->getWidget(id))
            widget->mVisible = false;
}

void Screen_DovelDemo::_localizedLogoExistsCallback(void* params)
{
    showFoundLocalisedImage(params, *mWidgetMgr, LOGO);
}

// While another screen, such as the error dialogue, is on top, neither the widgets nor the gear
// move.
void Screen_DovelDemo::update(float elapsed, bool isTop)
{
    if (!isTop)
        return;
    mWidgetMgr->update(elapsed);
    // A step per frame, whatever the frame's length.
    if (downloading)
        if (Torvane::Widget* gear = mWidgetMgr->getWidget(GEAR))
            gear->applyAngleOffset(GEAR_ROTATION_SPEED);
}

void Screen_DovelDemo::draw(int layer)
{
    if (layer == 0)
        return;
    setScreenProjection();
    if (mEntered)
        drawWidgetsInTwoBatches(*mWidgetMgr, mSpriteBatch, 5);
}

void Screen_DovelDemo::handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet&, Torvane::Widget*)
{
    if (widgetId == DOWNLOAD_BUTTON)
        _downloadButtonPressed();
    else if (widgetId == CLOSE_BUTTON)
        _closeButtonPressed();
}

void Screen_DovelDemo::backKeyPressed()
{
    _closeButtonPressed();
}

// Starts no download itself. The flag is set before the check is sent, so impatient taps cause
// neither a second event nor a second check.
void Screen_DovelDemo::_downloadButtonPressed()
{
    if (mDownloadPressed)
        return;
    mDownloadPressed = true;
    Torvane::PropertyList event;
    event.setValueForKey("Event", Torvane::Property("game_action"));
    event.setValueForKey("device_id", Torvane::Property("NULL"));
    event.setValueForKey("player_id", Torvane::Property("NULL"));
    event.setValueForKey("context", Torvane::Property("dovel_demo"));
    event.setValueForKey("action", Torvane::Property("download_assets"));
    sendToHost(MID_LogAnalyticsEvent, event);
    _checkNetwork();
}

bool Screen_DovelDemo::messageRx(const Torvane::Message& message)
{
    switch (message.mID) {
    case MID_ReportNetworkStatus: {
        // Only the answer to this screen's own check starts a download; other
        // screens' answers stay theirs.
        bool connected = false;
        // The call also fills in connected, which is meaningful only when it returns true.
        if (!_networkStatusArrived(message, connected))
            return false;
        if (connected) {
            // The button gives way to the bar and gear before the host is told, so they are in
            // place for the first progress report.
            _showDownloadButton(false);
            downloading = true;
            sendToHost(MID_DownloadDovelDemo);
            return true;
        }
        // Cleared so that the button, still visible, can be pressed again once the dialogue is
        // gone.
        mDownloadPressed = false;
        Torvane::SoundManager::getInstancePtr()->playSoundFromGroup(ERROR_SOUND_GROUP, 1.0f, 1.0f);
        Torvane::PropertyList dialogue;
        dialogue.setValueForKey("DialogueType", Torvane::Property(0));
        dialogue.setValueForKey("Header", Torvane::Property(Torvane::TextManager::getString("WHOOPS")));
        dialogue.setValueForKey("Body", Torvane::Property(Torvane::TextManager::getString("ERROR_NETWORK")));
        Torvane::ScreenManager::pushScreen(ST_Dialogue, dialogue);
        Torvane::ScreenManager::commitScreenChanges();
        return true;
    }
    case MID_ReportDovelDemoProgress: {
        const Torvane::Property* progress = message.mProperties.getValueForKey("downloadProgress");
        if (progress)
            _progressReported(progress->asFloat());
        // Counts as handled even without a progress value; the bar then keeps its last state.
        return true;
    }
    case MID_ReportDovelDemoFailed:
        _downloadFailed();
        return true;
    default:
        return false;
    }
}

// A report of 0.99 only moves the bar, while 1.0 or 1.02 also leaves the screen. mClosing stops
// further reports from rebuilding the stack, and reports arriving after the close button was
// pressed no longer start the transition.
void Screen_DovelDemo::_progressReported(float progress)
{
    if (auto* bar = dynamic_cast<Torvane::Widget_ProgressBar*>(mWidgetMgr->getWidget(PROGRESS_BAR)))
        bar->updateValue(progress);
    // A byte ratio: the last report may land on or past 1.
    if (progress < 1.0f || mClosing)
        return;
    mClosing = true;
    downloading = false;
    Torvane::ScreenManager::popAllScreens();
    Torvane::PropertyList transition;
    transition.setValueForKey("UnloadCharacters", Torvane::Property(1));
    Torvane::ScreenManager::pushScreen(ST_GameTransition, transition);
    Torvane::ScreenManager::commitScreenChanges();
}

// Puts the page back to its state before the press: button visible, bar at 0 and both flags
// cleared, so the player can try again.
void Screen_DovelDemo::_downloadFailed()
{
    _showDownloadButton(true);
    if (auto* bar = dynamic_cast<Torvane::Widget_ProgressBar*>(mWidgetMgr->getWidget(PROGRESS_BAR)))
        bar->updateValue(0.0f);
    downloading = false;
    mDownloadPressed = false;
}

// The button and the pair of bar and gear are opposites: exactly one side is made visible, as far
// as the widgets exist.
void Screen_DovelDemo::_showDownloadButton(bool shown)
{
    if (Torvane::Widget* button = mWidgetMgr->getWidget(DOWNLOAD_BUTTON))
        button->mVisible = shown;
    for (int id : {PROGRESS_BAR, GEAR})
        if (Torvane::Widget* widget = mWidgetMgr->getWidget(id))
            widget->mVisible = !shown;
}

void Screen_DovelDemo::_closeButtonPressed()
{
    if (mClosing)
        return;
    // Set before the host is told to stop, so a progress report sent in response cannot start the
    // transition as well.
    mClosing = true;
    // Sent whether or not a download is running, as the back key and the close button both lead
    // here at any stage.
    sendToHost(MID_StopDovelDemoDownload);
    downloading = false;
    Torvane::ScreenManager::popAllScreens();
    Torvane::ScreenManager::pushScreen(ST_WorldSelect);
    commitWithStandardFade();
}

} // namespace Rururuvo
