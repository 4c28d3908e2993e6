/*
 * Turns the platform's focus, visibility and background events into steps on the frame loop, the
 * sound, the screen stack and the optional helpers, which may be null and are tested before use.
 * Two flags link leaving and returning: mMusicWasPlaying holds whether the music switch must be
 * set again, and mHeadingToBG keeps viewDidAppear() from starting the loop while focus is away.
 * Focus changes and a covering modal can overlap, so _covered() decides whether the focus path may
 * touch the loop and the music. On leaving, the loop stops before the pause overlay is put up by
 * hand.
 */
#include "Host/HostLifecycle.h"

#include "Game/CloudSync.h"
#include "Host/Ads/AdPlacement.h"
#include "Host/ContentUpdateFlow.h"
#include "Host/DovelAssetManager.h"
#include "Game/GameSettings.h"
#include "PlayerData/HeldCommandJournal.h"
#include "PlayerData/ProgressBookings.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/TextureManager.h"
#include "Host/FrameLoop.h"
#include "Host/FrameSurface.h"
#include "Host/GameCenterManager.h"
#include "Host/HostAlert.h"
#include "Host/PhotoLibrarySave.h"
#include "Network/ServiceSettings.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/PushCommand.h"
#include "ScreenManagement/ScreenManager.h"
#include "Sound/SoundManager.h"
#include "Utilities/ApplicationNotifications.h"
#include "Utilities/Logger.h"
#include "Utilities/NotificationCenter.h"
#include "XKVAnalytics.h"
#include "XKVBackendConnection.h"

namespace Rururuvo {

namespace {

const char* const kChannel = "QLH";

// An empty screen stack matches no name, so callers need no null check of their own.
bool topScreenIs(unsigned int name)
{
    const Torvane::GameScreen* top = Torvane::ScreenManager::peekTop();
    return top && top->mName == name;
}

// The command parser takes ASCII: other bytes travel percent-escaped, so an
// address loses nothing on the way.
std::string asciiAddress(const std::string& address)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string ascii;
    for (const char ch : address) {
        // The unsigned cast matters where char is signed: a byte above 0x7F would be negative and
        // index outside kHex. Byte 0xC3 becomes "%C3", from 12 and 3. An existing '%' passes
        // unchanged, so an address already escaped is not escaped twice.
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7F) {
            ascii += ch;
        } else {
            ascii += '%';
            ascii += kHex[c >> 4];
            ascii += kHex[c & 15];
        }
    }
    return ascii;
}

// The host part of "scheme://host/...", lower case; empty when there is none.
std::string addressHost(const std::string& address)
{
    const size_t scheme = address.find("://");
    if (scheme == std::string::npos)
        return std::string();
    const size_t start = scheme + 3;
    const size_t end = address.find_first_of("/?#:", start);
    std::string host = address.substr(start, end == std::string::npos ? std::string::npos : end - start);
    for (char& c : host)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return host;
}

} // namespace

HostLifecycle::HostLifecycle(FrameLoop& loop) : mLoop(loop) {}

void HostLifecycle::didFinishLaunching(const std::string& appVersion, const std::string& bundleIdentifier)
{
    // The client is initialised before the shared manager is asked for, and network use is settled
    // before the first events are logged. The launch notice goes out even when there is no
    // manager.
    XKVAnalytics::initWithAppKey(Torvane::ServiceSettings::get("analytics_app_key"),
                                 Torvane::ServiceSettings::get("analytics_app_secret"));
    if (XKVAnalytics* analytics = XKVAnalytics::sharedAnalyticsManager()) {
        if (analytics->backend())
            analytics->backend()->setApplicationInfo(appVersion, bundleIdentifier);
        // No address, no sending: events wait in the queue and the backlog.
        analytics->setCanUseNetwork(!XKVAnalytics::endpoint().empty());
        analytics->setRestrictedTracking(false);
        analytics->logAnalyticsEvent("player_info", nlohmann::ordered_json{{"device_id", "NULL"}, {"player_id", "NULL"}});
        analytics->logAnalyticsEvent("user_info", nlohmann::ordered_json{{"device_id", "NULL"},
                                                                         {"user_id", "NULL"},
                                                                         {"user_id_domain", "NULL"},
                                                                         {"user_profile", "NULL"}});
    }
    Torvane::NotificationCenter::post(Torvane::kApplicationDidFinishLaunchingNotification);
}

// While mHeadingToBG is set, a modal that closes without focus leaves the loop stopped in
// viewDidAppear(); becomeActive() then starts it and clears the flag.
void HostLifecycle::resignActive()
{
    suspended();
    mHeadingToBG = true;
}

void HostLifecycle::suspended()
{
    mLoop.stopAnimation();
    if (topScreenIs(kLevelScreen))
        _coverLevelWithPauseOverlay();

    Torvane::SoundManager* sound = Torvane::SoundManager::getInstancePtr();
    // Under a modal the music was already remembered when it covered the view.
    if (!_covered()) {
        // When no music plays, the switch is left alone here, and the return does not set it
        // either.
        mMusicWasPlaying = sound->isMusicPlaying();
        if (mMusicWasPlaying)
            GameSettings::musicOn = false;
        sound->setAllPaused(true);
    }

    Torvane::TextureManager::getManager()->memoryWarning(false);
    sound->optimize(true);

    // Invalidating and asking for a restore belong together: without the request the loop would
    // not be told to rebuild the textures.
    if (mLowMemoryDevice && mGameHasLoaded) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG, "====Invalidating textures====\n");
        Torvane::TextureManager::getManager()->invalidateTextures(true);
        mLoop.setNeedsGraphicsRestore();
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG, "====Invalidated textures====\n");
    }
    // The context may change while away: the next bind must reach GL.
    Torvane::GraphicsGL::getState().framebuffer = -1;
}

// One update and one draw normally bring the overlay up; when the stack is
// holding its changes (a graphics restore) it comes later. Checked once,
// never waited for.
void HostLifecycle::_coverLevelWithPauseOverlay()
{
    // Both callers have stopped the loop, so no regular frame would carry out the push; it is
    // committed, updated and drawn here, in that order. The zero time step adds no game time.
    Torvane::ScreenManager::pushScreen(kPauseOverlay);
    Torvane::ScreenManager::commitScreenChanges();
    Torvane::ScreenManager::update(0.0f);
    Torvane::ScreenManager::draw(15);
    Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG,
                            topScreenIs(kPauseOverlay) ? "Screen change complete\n"
                                                       : "Screen change not complete\n");
}

void HostLifecycle::viewWillAppear(const std::function<void()>& initializeGame)
{
    // Clearing the flag once it is used keeps a later regainedForeground() from setting the switch
    // a second time.
    if (mMusicWasPlaying) {
        mMusicWasPlaying = false;
        GameSettings::musicOn = true;
    }
    Torvane::SoundManager::getInstancePtr()->setAllPaused(false);
    if (mAds && !mLoop.initialized())
        mAds->hideAdContainer();
    // The boot flag drops before the game is initialised, so later appearances skip this block.
    // The picture is presented even when no initialiser was given.
    if (mLoop.bootingUp()) {
        mLoop.setBootingUp(false);
        if (initializeGame)
            initializeGame();
        mLoop.surface().presentFramebuffer();
    }
    GameSettings::CurrentDeviceOrientation = 0;
}

void HostLifecycle::viewDidAppear()
{
    if (!mHeadingToBG)
        mLoop.startAnimation();
    if (mAds) {
        // Ads are placed by the name of the top screen; with an empty stack none are asked for.
        if (const Torvane::GameScreen* top = Torvane::ScreenManager::peekTop())
            mAds->showAds(static_cast<int>(top->mName));
    }
}

void HostLifecycle::viewWillDisappear()
{
    mLoop.stopAnimation();
    if (topScreenIs(kLevelScreen))
        _coverLevelWithPauseOverlay();
    if (mAds)
        mAds->hideAds();
    Torvane::SoundManager* sound = Torvane::SoundManager::getInstancePtr();
    // Read without asking _covered(), unlike in suspended(): this is the reading that suspended()
    // leaves alone while the modal shows.
    mMusicWasPlaying = sound->isMusicPlaying();
    if (mMusicWasPlaying)
        GameSettings::musicOn = false;
    sound->setAllPaused(true);
}

bool HostLifecycle::_covered() const
{
    // Without a presenter the view counts as uncovered, and focus changes handle loop and sound
    // themselves.
    return mAlerts && mAlerts->isAlertShowing();
}

void HostLifecycle::becomeActive()
{
    startAnimationIfOnTop();
    regainedForeground();
    mHeadingToBG = false;
    if (mCloudSync) {
        mCloudSync->registeriCloudNotifications();
        // Another device may have written while the game was away.
        mCloudSync->synchronizeStore();
    }
}

// A modal over the view keeps the game frozen until it closes.
void HostLifecycle::startAnimationIfOnTop()
{
    if (!_covered())
        mLoop.startAnimation();
}

// Under a modal the remembered music state is kept for viewWillAppear() to use. Otherwise the top
// screen decides: a level or its overlay keeps sound paused, another screen resumes it, and an
// empty stack leaves the pause state as it was.
void HostLifecycle::regainedForeground()
{
    Torvane::SoundManager* sound = Torvane::SoundManager::getInstancePtr();
    if (!_covered()) {
        if (mMusicWasPlaying) {
            mMusicWasPlaying = false;
            GameSettings::musicOn = true;
        }
        // A level waits on its pause overlay, silent.
        if (Torvane::ScreenManager::peekTop())
            sound->setAllPaused(topScreenIs(kLevelScreen) || topScreenIs(kPauseOverlay));
    }
    sound->updateMusicMuteStatus();
    GameSettings::CurrentDeviceOrientation = 0;
}

void HostLifecycle::enterBackground()
{
    if (mContentUpdate)
        mContentUpdate->applicationDidEnterBackground();
    if (mDovelDemo)
        mDovelDemo->suspendDownloadQueue();
    // Progress goes out before the cloud notifications are unregistered; becomeActive() registers
    // them again.
    if (mCloudSync) {
        mCloudSync->updateLocalPlayerDataAndSendToCloud();
        mCloudSync->unregisteriCloudNotifications();
    }
    Torvane::NotificationCenter::post(Torvane::kApplicationDidEnterBackgroundNotification);
}

// Neither the loop nor the music switch is restored here; both wait for becomeActive().
void HostLifecycle::enterForeground()
{
    backFromSuspension();
    if (mContentUpdate)
        mContentUpdate->applicationWillEnterForeground();
    if (mDovelDemo)
        mDovelDemo->resumeDownloadQueue();
    if (mCloudSync)
        mCloudSync->getRemotePlayerData();
    Torvane::NotificationCenter::post(Torvane::kApplicationWillEnterForegroundNotification);
}

void HostLifecycle::backFromSuspension()
{
    if (mGameCenter)
        mGameCenter->authenticateLocalPlayer();
    Torvane::SoundManager::getInstancePtr()->updateMusicMuteStatus();
    GameSettings::CurrentDeviceOrientation = 0;
    mLoop.surface().clearFramebuffer();
}

void HostLifecycle::terminate()
{
    // Stopping the loop comes first so that its frames do not run between the shutdown steps; the
    // termination notice goes last, after downloads, bookings and cloud copy are dealt with.
    mLoop.stopAnimation();
    if (mContentUpdate)
        mContentUpdate->applicationWillTerminate();
    if (mDovelDemo)
        mDovelDemo->stopAllDownloads();
    // Results the database refused so far get a last try, before the
    // progress goes to the cloud folder.
    ProgressBookings::flush();
    HeldCommandJournal::logLostAtExit();
    // Quitting without minimising first must not keep the session's progress
    // from the cloud folder.
    if (mCloudSync)
        mCloudSync->updateLocalPlayerDataAndSendToCloud();
    Torvane::NotificationCenter::post(Torvane::kApplicationWillTerminateNotification);
}

void HostLifecycle::memoryWarning()
{
    Torvane::TextureManager::getManager()->memoryWarning(true);
    Torvane::SoundManager::getInstancePtr()->optimize(true);
}

bool HostLifecycle::handleURL(const std::string& address)
{
    const std::string ascii = asciiAddress(address);
    if (addressHost(ascii) == "saveimage") {
        const size_t queryStart = ascii.find('?');
        const std::string query = queryStart == std::string::npos ? std::string() : ascii.substr(queryStart + 1);
        const size_t equals = query.find('=');
        // The npos test must come first, or the subtraction would work on a meaningless position.
        // At least two characters must follow the '=': "u=ab" gives 4 - 1 - 1 = 2 and passes,
        // "u=a" gives 1 and is skipped. Cutting at the first '=' keeps later ones in the image
        // address.
        if (equals != std::string::npos && query.size() - equals - 1 >= 2) {
            const std::string image = query.substr(equals + 1);
            Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG, "image URL: %s\n", image.c_str());
            if (mPhotoSave)
                mPhotoSave->downloadImageToPhotoRoll(image);
        }
    }
    // A "saveimage" address is parsed as a command as well, whether or not an image was taken from
    // it.
    Torvane::PushCommand::Parse(ascii);
    return true;
}

} // namespace Rururuvo
