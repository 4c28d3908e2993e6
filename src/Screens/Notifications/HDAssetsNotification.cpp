/*
 * Runs a notice that turns from a download offer into a progress display and then dismisses
 * itself. A tap on the download button sends a network check, and the answer leads to the download
 * alert or to an error dialogue. From there incoming messages move mDownloadState on, while update
 * runs the timed fades and the final hold on the one mDownloadTimer. This state is separate from
 * the slide state mState, which the base class steps at the end of update. goNotify puts the offer
 * back if an earlier download left another look behind.
 */
#include "Screens/Notifications/HDAssetsNotification.h"

#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_ProgressBar.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Host/HostMessageIds.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Notifications/NotificationSingleton.h"
#include "Screens/Base/ScreenTypes.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Message.h"
#include "Widgets/SiblingButtons.h"

#include <algorithm>
#include <cmath>

namespace Rururuvo {

namespace {

// update computes its fade fraction as 2 x timer, which is timer / kFadeSeconds; change the two
// together, or the fade and the state change drift apart.
const float kFadeSeconds = 0.5f;
const float kDoneHoldSeconds = 2.0f;
const int kNetworkErrorSoundGroup = 11;
const int kNetworkErrorDialogueId = 6;

// Gives null both for a missing id and for a widget of another type, so callers test the pointer.
template <typename W>
W* widget(Torvane::WidgetManager& widgets, int id)
{
    return dynamic_cast<W*>(widgets.getWidget(id));
}

void setVisible(Torvane::Widget* w, bool visible)
{
    if (w)
        w->mVisible = visible;
}

int scaledChannel(uint8_t channel, float fraction)
{
    return std::clamp(static_cast<int>(std::trunc(static_cast<float>(channel) * fraction)), 0, 255);
}

} // namespace

HDAssetsNotification::HDAssetsNotification() : Torvane::MessageReceiver(Torvane::MC_APPLICATION) {}

HDAssetsNotification::~HDAssetsNotification() = default;

Torvane::Color HDAssetsNotification::scaled(const Torvane::Color& color, float fraction)
{
    return Torvane::Color(static_cast<uint8_t>(scaledChannel(color.r, fraction)),
                          static_cast<uint8_t>(scaledChannel(color.g, fraction)),
                          static_cast<uint8_t>(scaledChannel(color.b, fraction)),
                          static_cast<uint8_t>(scaledChannel(color.a, fraction)));
}

// Needs a fraction within 0..1: a larger one could make part exceed the channel, and the
// difference would wrap in uint8_t. A channel of 255 at 0.5 gives 255 - 127 = 128.
Torvane::Color HDAssetsNotification::faded(const Torvane::Color& color, float fraction)
{
    const Torvane::Color part = scaled(color, fraction);
    return Torvane::Color(static_cast<uint8_t>(color.r - part.r), static_cast<uint8_t>(color.g - part.g),
                          static_cast<uint8_t>(color.b - part.b), static_cast<uint8_t>(color.a - part.a));
}

// The layout's own text colours are kept here because the fades overwrite them in the widgets.
// _fadeOffer and _restoreOffer work from these copies, so truncation does not build up from frame
// to frame.
void HDAssetsNotification::widgetsLoaded()
{
    if (auto* download = widget<Torvane::Widget_PushButton>(mWidgetMgr, W_DOWNLOAD))
        mButtonTextColor = download->mTextColor;
    if (auto* message = widget<Torvane::Widget_Label>(mWidgetMgr, W_MESSAGE))
        mLabelTextColor = message->mTextColor;
    SiblingButtons::shareTextScale({widget<Torvane::Widget_PushButton>(mWidgetMgr, W_DOWNLOAD),
                                    widget<Torvane::Widget_PushButton>(mWidgetMgr, W_CLOSE)});
    mWidgetsReady = true;
}

// Does nothing until widgetsLoaded has run. The root is put at the slide-in's position before
// NS_ENTERING hands the movement to the base class.
void HDAssetsNotification::goNotify(const std::string& text, float duration)
{
    if (!mWidgetsReady)
        return;
    if (mDownloadState != DS_OFFER)
        _restoreOffer();
    setFittedText(text);
    mDuration = duration;
    mBasePosition = mInBehavior.mPosition;
    mWidgetMgr.getRoot()->setLocalPosition(mBasePosition);
    mState = NS_ENTERING;
}

// Undoes _fadeOffer and _showProgress: whatever they change must be reset here too, or a second
// showing would start with faded or hidden widgets. The close button's text colour is absent
// because no fade touches it.
void HDAssetsNotification::_restoreOffer()
{
    const Torvane::Color clear(0, 0, 0, 0);
    if (auto* download = widget<Torvane::Widget_PushButton>(mWidgetMgr, W_DOWNLOAD)) {
        download->mColor = Torvane::Color::White;
        download->mTextColor = mButtonTextColor;
        download->mVisible = true;
    }
    if (auto* close = widget<Torvane::Widget_PushButton>(mWidgetMgr, W_CLOSE)) {
        close->mColor = Torvane::Color::White;
        close->mVisible = true;
    }
    if (auto* message = widget<Torvane::Widget_Label>(mWidgetMgr, W_MESSAGE)) {
        message->mTextColor = mLabelTextColor;
        message->mVisible = true;
    }
    if (auto* downloading = widget<Torvane::Widget_Label>(mWidgetMgr, W_DOWNLOADING_TEXT)) {
        downloading->mVisible = false;
        downloading->mTextColor = clear;
    }
    if (auto* progress = widget<Torvane::Widget_ProgressBar>(mWidgetMgr, W_PROGRESS)) {
        progress->mVisible = false;
        progress->mTintColor = clear;
        progress->updateValue(0.0f);
    }
    mDownloadState = DS_OFFER;
    mDownloadTimer = 0.0f;
}

void HDAssetsNotification::handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet&, Torvane::Widget*)
{
    if (widgetId == W_DOWNLOAD)
        _askForNetwork();
    else if (widgetId == W_CLOSE)
        goToNextState();
}

void HDAssetsNotification::_askForNetwork()
{
    // Set before sending, so that the answer counts even if it arrives within the messageTx call.
    mAwaitingNetwork = true;
    Torvane::BroadcastManager::getInstancePtr()->messageTx(Torvane::Message(Torvane::MC_APPLICATION, MID_CheckNetwork));
}

// Only the start and the progress of the download are reported as consumed; the network status,
// the end of the download and unknown messages return false.
bool HDAssetsNotification::messageRx(const Torvane::Message& message)
{
    switch (message.mID) {
    case MID_ReportNetworkStatus:
        _networkStatus(message);
        return false;
    case MID_ReportContentDownloadStarted:
        mDownloadState = DS_OFFER_FADING_OUT;
        return true;
    case MID_ReportContentDownloadProgress:
        if (auto* progress = widget<Torvane::Widget_ProgressBar>(mWidgetMgr, W_PROGRESS)) {
            const Torvane::Property* value = message.mProperties.getValueForKey("downloadProgress");
            progress->updateValue(value ? value->asFloat() : 0.0f);
        }
        return true;
    case MID_ReportContentDownloadDone: {
        mDownloadState = DS_DONE;
        mDownloadTimer = 0.0f;
        // A failed or cancelled download brought nothing to show.
        const Torvane::Property* success = message.mProperties.getValueForKey("success");
        // A report without a success key counts as a success; only an explicit 0 prevents the
        // reload.
        if (!success || success->asInt() != 0)
            NotificationSingleton::getInstancePtr()->mReloadAfterDownload = true;
        return false;
    }
    default:
        return false;
    }
}

void HDAssetsNotification::_networkStatus(const Torvane::Message& message)
{
    // Another screen's check is none of this presenter's business.
    if (!mAwaitingNetwork)
        return;
    // Cleared on the first answer, so one tap leads to at most one alert or error dialogue.
    mAwaitingNetwork = false;
    const Torvane::Property* connected = message.mProperties.getValueForKey("IsConnected");
    // A missing key is treated as no connection. When connected, the offer stays as it is for now:
    // it fades only once the start of the download is reported.
    if (connected && connected->asInt() == 1) {
        Torvane::BroadcastManager::getInstancePtr()->messageTx(
            Torvane::Message(Torvane::MC_APPLICATION, MID_ShowDownloadAlert));
        return;
    }
    Torvane::SoundManager::getInstancePtr()->playSoundFromGroup(kNetworkErrorSoundGroup, 1.0f, 1.0f);
    Torvane::PropertyList dialogue;
    dialogue.setValueForKey("DialogueType", Torvane::Property(0));
    dialogue.setValueForKey("Header", Torvane::Property(Torvane::TextManager::getString("WHOOPS")));
    dialogue.setValueForKey("Body", Torvane::Property(Torvane::TextManager::getString("ERROR_NETWORK")));
    dialogue.setValueForKey("ID", Torvane::Property(kNetworkErrorDialogueId));
    Torvane::ScreenManager::pushScreen(ST_Dialogue, dialogue);
    Torvane::ScreenManager::commitScreenChanges();
}

void HDAssetsNotification::_fadeOffer(float fraction)
{
    for (int id : {W_DOWNLOAD, W_CLOSE})
        if (auto* button = widget<Torvane::Widget_PushButton>(mWidgetMgr, id))
            button->mColor = faded(Torvane::Color::White, fraction);
    if (auto* download = widget<Torvane::Widget_PushButton>(mWidgetMgr, W_DOWNLOAD))
        download->mTextColor = faded(mButtonTextColor, fraction);
    if (auto* message = widget<Torvane::Widget_Label>(mWidgetMgr, W_MESSAGE))
        message->mTextColor = faded(mLabelTextColor, fraction);
}

// Runs when the offer's fade is over. The progress widgets become visible in a fully transparent
// colour, so nothing flashes up before _fadeInProgress raises it on the following updates.
void HDAssetsNotification::_showProgress()
{
    const Torvane::Color clear(0, 0, 0, 0);
    for (int id : {W_DOWNLOAD, W_CLOSE, W_MESSAGE})
        setVisible(mWidgetMgr.getWidget(id), false);
    if (auto* downloading = widget<Torvane::Widget_Label>(mWidgetMgr, W_DOWNLOADING_TEXT)) {
        downloading->mVisible = true;
        downloading->mTextColor = clear;
    }
    if (auto* progress = widget<Torvane::Widget_ProgressBar>(mWidgetMgr, W_PROGRESS)) {
        progress->mVisible = true;
        progress->mTintColor = clear;
    }
}

void HDAssetsNotification::_fadeInProgress(float fraction)
{
    if (auto* progress = widget<Torvane::Widget_ProgressBar>(mWidgetMgr, W_PROGRESS))
        progress->mTintColor = scaled(Torvane::Color::White, fraction);
    if (auto* downloading = widget<Torvane::Widget_Label>(mWidgetMgr, W_DOWNLOADING_TEXT))
        downloading->mTextColor = scaled(mLabelTextColor, fraction);
}

int HDAssetsNotification::update(float dt)
{
    // Taken before the timer advances, so a fade that starts at 0 s first draws fraction 0. At
    // 0.125 s t is 0.25, and the offer's white buttons are down to 255 - 63 = 192.
    const float t = std::clamp(2.0f * mDownloadTimer, 0.0f, 1.0f);
    switch (mDownloadState) {
    case DS_DONE:
        mDownloadTimer += dt;
        // Moving to DS_FINISHED makes the dismissal a single call, because that state falls to the
        // default case on later updates.
        if (mDownloadTimer > kDoneHoldSeconds) {
            mDownloadState = DS_FINISHED;
            goToNextState();
        }
        break;
    case DS_OFFER_FADING_OUT:
        _fadeOffer(t);
        mDownloadTimer += dt;
        if (mDownloadTimer >= kFadeSeconds) {
            mDownloadState = DS_PROGRESS_FADING_IN;
            mDownloadTimer = 0.0f;
            _showProgress();
        }
        break;
    case DS_PROGRESS_FADING_IN:
        _fadeInProgress(t);
        mDownloadTimer += dt;
        if (mDownloadTimer >= kFadeSeconds) {
            mDownloadState = DS_DOWNLOADING;
            mDownloadTimer = 0.0f;
        }
        break;
    default:
        break;
    }
    return Notification::update(dt);
}

} // namespace Rururuvo
