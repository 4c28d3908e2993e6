/*
 * Decides which ads go with which screen and carries them through their life: banners by way of
 * AdManager, the main menu's tile, interstitials and the pause screen's offer wall. A request is
 * only noted at first; placeDeferredAds() later hands it to showAds(), which looks the screen up
 * in a table. Interstitials report back through the delegate methods, which keep the loaded ad,
 * mute the sound while it shows and drop it afterwards. loadAds() has to run before banners or
 * interstitials can appear, as it creates the manager and applies the stored age to the feature
 * switches.
 */
#include "Host/Ads/AdPlacement.h"

#include "Host/Ads/QJAdsFacade.h"

#include "Game/GameSettings.h"
#include "Game/RururuvoConstants.h"
#include "Host/DeviceHelpers.h"
#include "IO/XML/PropertyListReader.h"
#include "Math/ScreenCoord.h"
#include "Screens/Menus/Screen_AgeGate.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace Rururuvo {

namespace {

const char* const kChannel = "AdPlacement";
constexpr float kBannerWidth = 320.0f;
constexpr float kBannerHeight = 50.0f;
// Remote notifications of the types sound and alert.
constexpr int kPushTypes = 6;

// The offer wall's geometry in points.
constexpr float kWallWidthLimit = 220.0f;
constexpr float kWallHeightLimit = 1195.0f;
constexpr float kWallWidthShare = 0.8f;
constexpr float kWallHeightShare = 0.88f;
constexpr float kWallCellWidth = 191.0f;
constexpr float kWallCellHeight = 189.0f;
constexpr float kWallFirstCellTop = 40.0f;

// Ties a screen number to its banner. With placedOncePerVisit, a repeated showAds() for the screen
// already current returns early; without it, each call replaces the banner and loads a new one.
struct ScreenAds {
    int id;
    bool placedOncePerVisit;
    const char* unit;
    const char* screen;
};
const ScreenAds kScreenAds[] = {
    {2, false, "Stage Selection Banner", "Stage Selection"},
    {3, true, "Main Menu Banner", "Main Menu"},
    {4, true, "Chapter Selection Banner", "Chapter Selection"},
    {7, true, "Results Banner", "Results"},
};

// A level number as the list's keys carry it; 0 for anything else.
int _levelNumber(const std::string& key)
{
    if (key.empty())
        return 0;
    // strtol() sets errno on overflow but does not clear it on success, so an old error would be
    // mistaken for a new one.
    errno = 0;
    char* end = nullptr;
    const long number = std::strtol(key.c_str(), &end, 10);
    // The whole key has to be a number that fits an int: "12" gives 12, "12a" gives 0. The range
    // check matters where long is wider than int.
    if (errno != 0 || *end != '\0' || number < INT_MIN || number > INT_MAX)
        return 0;
    return static_cast<int>(number);
}

} // namespace

AdPlacement::AdPlacement()
    // The ad service's identifiers of the pause screen's seven cells.
    : mPauseScreenAdUnitIds({"placeholder-pause-1", "placeholder-pause-2", "placeholder-pause-3",
                             "placeholder-pause-4", "placeholder-pause-5", "placeholder-pause-6",
                             "placeholder-pause-7"})
{
    // The container starts at y equal to the view height, where hideAdContainer() also puts it,
    // and with no height, which makes bannerHeight() use its default.
    mAdContainer.frame = {0.0f, _viewHeight(), _viewWidth(), 0.0f};
}

AdPlacement::~AdPlacement()
{
    // Ownership is shared, so the interstitial may live on after this object and must not keep a
    // pointer to it.
    if (mInterstitial)
        mInterstitial->setDelegate(nullptr);
    mOfferWall.reset();
    mMainScreenTileAdView.reset();
    mAdManager.reset();
}

float AdPlacement::_viewWidth()
{
    return Torvane::ScreenCoord::sScreenSize.x;
}

float AdPlacement::_viewHeight()
{
    return Torvane::ScreenCoord::sScreenSize.y;
}

void AdPlacement::setupLevelDictionary(const std::string& path)
{
    // Cleared before the file is checked: a missing or unreadable file leaves no names, and
    // getLevelIndex() then gives 0.
    mLevelDict.clear();
    std::error_code error;
    // The overload with an error code reports a bad path as false instead of throwing.
    if (!std::filesystem::is_regular_file(path, error))
        return;
    const auto list = Torvane::PropertyListReader::readFile(path);
    if (!list || !list->isDictionary())
        return;
    for (const auto& [key, value] : list->dictionary())
        if (value.isString())
            mLevelDict[key] = value.text();
}

// Loading the ad units.

void AdPlacement::loadAds(const std::string& adsPath)
{
    // Banners the old manager placed go with it.
    mAdManager.reset();
    // The new manager has no banners yet. Forgetting the screen lets showAds() place them again
    // even on a screen marked as placed once per visit.
    mCurrentScreen = 0;
    mAdManager = std::make_unique<AdManager>(mClient);

    const int age = Screen_AgeGate::readStoredAge();
    // An age equal to the limit does not count as above it.
    GameSettings::aboveMinAge = age > RururuvoConstants::LOWER_AGE_RANGE;
    // Taken before currentAge is overwritten, as handleAgeChange() compares the two.
    const int previousAge = GameSettings::currentAge;
    GameSettings::currentAge = age;
    // A negative age leaves the feature switches and the push registration as they were. Otherwise
    // feature 0, which showAds() and showPreGameInterstitial() test, is turned on whatever the
    // age, while 1, 2 and 4 follow the age limit.
    if (age >= 0) {
        GameSettings::enabledFeatures[1] = GameSettings::aboveMinAge;
        GameSettings::enabledFeatures[2] = GameSettings::aboveMinAge;
        GameSettings::enabledFeatures[4] = GameSettings::aboveMinAge;
        GameSettings::enabledFeatures[0] = true;
        handleAgeChange(previousAge, age);
    }
    mAdManager->setUserAge(GameSettings::currentAge);
    mAdManager->setPreferredLanguage(Torvane::TextManager::getISOCodeForCurrentLanguage());
    mAdManager->loadAdsFromFileNamed(adsPath);
}

// Placement by screen.

void AdPlacement::requestAds(int screenId)
{
    // Only notes the wish. mCurrentScreenName holds the number of the requested screen, whereas
    // mCurrentScreen is the one showAds() last acted on.
    mWantsAd = true;
    mWantsToShowAd = true;
    mCurrentScreenName = screenId;
}

void AdPlacement::requestHideAds()
{
    // The pending request is withdrawn first, so that placeDeferredAds() does not bring the ads
    // back.
    mWantsAd = false;
    mWantsToShowAd = false;
    hideAds();
}

// Serves a request once, and only while no notification is in the way; until then the request
// stays pending.
void AdPlacement::placeDeferredAds(bool notificationsIdle)
{
    if (!mWantsToShowAd || !notificationsIdle)
        return;
    showAds(mCurrentScreenName);
    mWantsToShowAd = false;
}

void AdPlacement::update(float elapsed)
{
    if (mAdContainer.slideRemaining <= 0.0f)
        return;
    mAdContainer.slideRemaining -= elapsed;
    // A step may overshoot: 0.1 left and 0.25 elapsed gives -0.15, which is set to 0 before the
    // container is hidden. The check at the top then skips further updates.
    if (mAdContainer.slideRemaining <= 0.0f) {
        mAdContainer.slideRemaining = 0.0f;
        mAdContainer.hidden = true;
    }
}

AdRect AdPlacement::_bannerRect() const
{
    const float width = kBannerWidth;
    const float height = kBannerHeight;
    // Centred, with its lower edge at the view height: a view of 1024 by 768 gives x = 352 and y =
    // 718. The cast drops any fraction of y.
    return {(_viewWidth() - width) / 2.0f, static_cast<float>(static_cast<int>(_viewHeight() - height)), width,
            height};
}

void AdPlacement::showAds(int screenId)
{
    // Returns before mCurrentScreen changes, so a later call for the same screen can still place
    // its banner.
    if (!GameSettings::enabledFeatures[0] || !PlaceholderAdClient::isNetworkReachable())
        return;
    const ScreenAds* ads = nullptr;
    for (const ScreenAds& entry : kScreenAds)
        if (entry.id == screenId)
            ads = &entry;
    // A screen without a banner of its own still becomes the current one, and the ads of the
    // screen before it are taken down.
    if (!ads) {
        mCurrentScreen = screenId;
        if (mAdManager)
            mAdManager->cleanupAllAds();
        hideMainScreenTileAd();
        return;
    }
    if (ads->placedOncePerVisit && mCurrentScreen == screenId)
        return;
    mCurrentScreen = screenId;
    // An existing tile is kept, but the event is logged either way. The tile belongs to the main
    // menu alone, so the other branch removes it.
    if (screenId == kMainMenu) {
        if (!mMainScreenTileAdView)
            showMainScreenTileAd();
        if (mHooks.logAnalyticsEvent)
            mHooks.logAnalyticsEvent("ad_action", {{"placement", "More_Ombrel"}, {"type", "Button_Loaded"}});
    } else {
        // Cleared so that an interstitial that finishes loading from now on waits for
        // showLoadedInterstitial() instead of opening at once.
        mIsRequestingPreGame = false;
        if (screenId == 7 && mAdManager)
            mAdManager->showInterstitialByName("PostGame Interstitial", this, getAdTargetingKeywords());
        hideMainScreenTileAd();
    }
    // The manager gets a new screen name when the screen changes and removes the former screen's
    // banners by itself.
    if (mAdManager)
        mAdManager->showAdByName(ads->unit, ads->screen, this, _bannerRect(), getAdTargetingKeywords());
}

void AdPlacement::hideAds()
{
    // The main menu keeps its tile and banner; only the container slides away there.
    if (mCurrentScreen != kMainMenu) {
        hideMainScreenTileAd();
        if (mAdManager)
            mAdManager->cleanupAllAds();
    }
    hideAdContainer();
}

void AdPlacement::hideAdContainer()
{
    mAdContainer.frame.y = _viewHeight();
    // Starts the countdown in update(), which marks the container hidden when the time has run
    // out.
    mAdContainer.slideRemaining = kContainerSlideSeconds;
}

void AdPlacement::showBootUpInterstitial()
{
    mWantsAd = true;
    mWantsToShowAd = true;
    mCurrentScreenName = kBootUpScreen;
}

// The height to reserve for a banner: 0 when the container is hidden and no request is pending, or
// when it is hidden and the network is out of reach. A pending request with a frame height of 0
// gives kDefaultBannerHeight, so room is kept before the banner is there.
int AdPlacement::bannerHeight() const
{
    int height = 0;
    if (!mAdContainer.hidden || (mWantsToShowAd && PlaceholderAdClient::isNetworkReachable())) {
        height = static_cast<int>(mAdContainer.frame.height);
        if (height == 0)
            height = mWantsToShowAd ? kDefaultBannerHeight : 0;
    }
    return height;
}

// The main menu's tile.

void AdPlacement::setMainScreenTileAdPosition(float, float y)
{
    // The tile's right edge ends half a side before the view's: with a side of 100 and a view 1024
    // wide, x is 874 and the edge 974. The x argument is ignored. The frame is stored so that a
    // tile created later takes it too.
    mMainScreenTileAdFrame = {_viewWidth() - 1.5f * kTileSide, y - 0.6f * kTileSide, kTileSide, kTileSide};
    if (mMainScreenTileAdView)
        mMainScreenTileAdView->setFrame(mMainScreenTileAdFrame);
}

void AdPlacement::showMainScreenTileAd()
{
    // A tile that is already there is reused, with its frame and keywords brought up to date
    // before the new load.
    if (!mMainScreenTileAdView) {
        mMainScreenTileAdView = mClient.createBanner(kTileAdUnitId, 0.0f, 0.0f);
        mMainScreenTileAdView->setDelegate(this);
        mMainScreenTileAdView->addToParent(nullptr);
    }
    mMainScreenTileAdView->setFrame(mMainScreenTileAdFrame);
    mMainScreenTileAdView->setKeywords(getAdTargetingKeywords());
    mMainScreenTileAdView->startAutomaticallyRefreshingContents();
    mMainScreenTileAdView->loadAd();
}

void AdPlacement::hideMainScreenTileAd()
{
    if (!mMainScreenTileAdView)
        return;
    // The tile is not in the manager's map, so cleanupAllAds() does not reach it and it has to be
    // removed here.
    AdManager::removeAdView(mMainScreenTileAdView);
    mMainScreenTileAdView->setDelegate(nullptr);
    mMainScreenTileAdView.reset();
}

// Interstitials.

void AdPlacement::showPreGameInterstitial()
{
    if (!GameSettings::enabledFeatures[0] || !mAdManager)
        return;
    // Only starts the load; the result arrives in interstitialDidLoadAd() or
    // interstitialDidFailToLoadAd().
    mAdManager->showInterstitialByName("PreGame Interstitial", this, getAdTargetingKeywords());
}

void AdPlacement::showLoadedInterstitial()
{
    if (!mInterstitial)
        return;
    if (mInterstitial->ready()) {
        mInterstitial->show();
        return;
    }
    // Not ready when asked: dropped, never shown later.
    _dropInterstitial(*mInterstitial);
}

void AdPlacement::closeInterstitial()
{
    // Asks the client for the ad on screen, which need not be the one held in mInterstitial.
    if (auto showing = mClient.showingInterstitial())
        showing->dismiss();
}

void AdPlacement::interstitialDidLoadAd(AdInterstitial& interstitial)
{
    Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG, "Interstitial loaded\n");
    // Takes a share in the ownership, so that the ad stays alive until it is shown or dropped.
    mInterstitial = interstitial.shared_from_this();
    if (mIsRequestingPreGame) {
        mIsRequestingPreGame = false;
        mInterstitial->show();
    }
}

void AdPlacement::interstitialDidFailToLoadAd(AdInterstitial&)
{
    Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG, "Interstitial failed to load\n");
    mIsRequestingPreGame = false;
}

void AdPlacement::interstitialWillAppear(AdInterstitial&)
{
    Torvane::SoundManager* sound = Torvane::SoundManager::getInstancePtr();
    // A volume is saved and muted only when it is above 0. With music at 0.4 and sound at 0, only
    // the music is noted and later restored. Should this run twice in a row, the second call finds
    // 0 and leaves the saved volumes intact.
    if (sound->getMusicVolume() > 0.0f) {
        mIsMusicOnWhenInterstitialShows = true;
        mMusicVolumeBeforeInterstitial = sound->getMusicVolume();
        sound->setMusicVolume(0.0f);
    }
    if (sound->getSoundVolume() > 0.0f) {
        mIsSoundOnWhenInterstitialShows = true;
        mSoundVolumeBeforeInterstitial = sound->getSoundVolume();
        sound->setSoundVolume(0.0f);
    }
}

void AdPlacement::interstitialWillDisappear(AdInterstitial&)
{
    // The volumes the player had, not full volume.
    Torvane::SoundManager* sound = Torvane::SoundManager::getInstancePtr();
    if (mIsMusicOnWhenInterstitialShows)
        sound->setMusicVolume(mMusicVolumeBeforeInterstitial);
    if (mIsSoundOnWhenInterstitialShows)
        sound->setSoundVolume(mSoundVolumeBeforeInterstitial);
    // Cleared so that the next interstitial does not bring back volumes saved for this one.
    mIsMusicOnWhenInterstitialShows = false;
    mIsSoundOnWhenInterstitialShows = false;
    if (mHooks.restartFrameLoop)
        mHooks.restartFrameLoop();
}

void AdPlacement::interstitialDidDisappear(AdInterstitial& interstitial)
{
    _dropInterstitial(interstitial);
}

void AdPlacement::_dropInterstitial(AdInterstitial& interstitial)
{
    // Keeps the ad alive to the end of the method: the client and mInterstitial may hold the last
    // references, and both are let go here.
    auto self = interstitial.shared_from_this();
    interstitial.setDelegate(nullptr);
    mClient.removeSharedInterstitial(interstitial.identifier());
    // Another ad that has loaded in the meantime stays held.
    if (mInterstitial.get() == &interstitial)
        mInterstitial.reset();
}

// The offer wall.

void AdPlacement::setUpOfferWall()
{
    // A wall still up from an earlier request goes first, or it would stay
    // on screen with nobody holding it.
    if (mOfferWall)
        tearDownOfferWall();
    // A client with no offers would leave an empty frame over the pause
    // overlay's buttons: no wall at all then.
    if (!PlaceholderAdClient::placeholderOn())
        return;

    const float viewWidth = _viewWidth();
    const float viewHeight = _viewHeight();
    // The limits cap the shares of the view. For 1024 by 768 the width is 220, as 0.8 * 1024 is
    // more, and the height 0.88 * 768 = 675.84. The wall is centred at 42.5 per cent of the width
    // and 46 per cent of the height, which puts its corner at 325.2, 15.36.
    const float width = std::min(kWallWidthLimit, viewWidth * kWallWidthShare);
    const float height = std::min(kWallHeightLimit, viewHeight * kWallHeightShare);
    mOfferWall = std::make_unique<OfferWallComponent>(
        AdRect{0.425f * viewWidth - width / 2.0f, 0.46f * viewHeight - height / 2.0f, width, height});
    const OfferWallAd::Point step{0.0f, kWallCellHeight};
    mOfferWall->initializeWithBannerOffset(step);
    mOfferWall->setMask({{0.0f, 0.0f}, {0.05f, 1.0f}, {0.95f, 1.0f}, {1.0f, 0.0f}});
    mOfferWall->addToParent();

    const OfferWallAd::Point size{kWallCellWidth, kWallCellHeight};
    const OfferWallAd::Point position{kWallCellWidth / 2.0f, kWallFirstCellTop};
    const auto count = static_cast<float>(mPauseScreenAdUnitIds.size());
    const std::string keywords = getAdTargetingKeywords();
    mOfferWall->clearAdsContainer();
    // The cells are built with the same size, start position and step, and differ only in their
    // identifier; the keywords are worked out once for all of them.
    for (const std::string& identifier : mPauseScreenAdUnitIds)
        mOfferWall->addBanner(std::make_unique<OfferWallAd>(identifier, size, position, step), mClient, keywords);
    // Seven cells make 7 * 189 + 40 = 1363 in height, more than the wall's limit of 1195, so the
    // content is always taller than the wall.
    mOfferWall->setOrigScrollviewSize({kWallCellWidth, count * kWallCellHeight + kWallFirstCellTop});
    mOfferWall->showAds();
}

void AdPlacement::tearDownOfferWall()
{
    if (!mOfferWall)
        return;
    // The wall is hidden and detached before it is terminated, and freed last.
    mOfferWall->hideAds();
    mOfferWall->removeFromParent();
    mOfferWall->terminate();
    mOfferWall.reset();
}

// Keywords, language code and age.

std::string AdPlacement::getAdTargetingKeywords() const
{
    // A key of "-1" in the level list comes back as -1 and is treated like no level.
    int level = getLevelIndex();
    if (level == -1)
        level = 0;
    const bool played = level >= 1;
    // Gives "1" without a level, "2" when the level is a multiple of n and "3" otherwise. Level 10
    // gives "2" for 5 and 10 but "3" for 15.
    const auto every = [&](int n) { return !played ? "1" : level % n == 0 ? "2" : "3"; };
    const std::pair<const char*, std::string> pairs[] = {
        {"QRT_rp_clev", std::to_string(level)},
        {"QRT_rp_elev", played && level % 2 == 0 ? "1" : "0"},
        {"QRT_rp_ilev5", every(5)},
        {"QRT_rp_ilev10", every(10)},
        {"QRT_rp_ilev15", every(15)},
        {"QRT_rp_ver", getAppVersion()},
    };
    std::string text;
    for (const auto& [key, value] : pairs)
        text += std::string(text.empty() ? "" : ",") + key + ":" +
                QJAdsFacade::percentEscaped(value, "!$&'()*+,/:;=?@~");
    return text;
}

// Searches the list backwards, from level name to number. The first match wins, and 0 stands both
// for a name not found and for a key that is no number.
int AdPlacement::getLevelIndex() const
{
    const std::string& name = GameSettings::currentLevelName;
    for (const auto& [key, value] : mLevelDict)
        if (value == name)
            return _levelNumber(key);
    return 0;
}

std::string AdPlacement::getHardwareDeviceName()
{
    return DeviceHelpers::kDesktopModel;
}

std::string AdPlacement::getAdTargetingLanguageCode()
{
    static const std::pair<const char*, const char*> codes[] = {
        {"en", "1"}, {"fr", "2"},      {"de", "3"},      {"es", "4"},  {"es-sp", "4"}, {"ja", "5"},  {"zh-Hans", "6"},
        {"zh-Hant", "6"}, {"cs", "7"}, {"it", "8"},      {"ko", "9"},  {"nl", "10"},   {"pl", "11"}, {"pt", "12"},
        {"ru", "13"},
    };
    const std::string iso = Torvane::TextManager::getISOCodeForCurrentLanguage();
    // The whole code has to match, so a regional form that is not listed gives an empty string.
    // Both Chinese scripts share "6", and "es" and "es-sp" share "4".
    for (const auto& [code, number] : codes)
        if (iso == code)
            return number;
    return "";
}

// Registers or unregisters for push when the age crosses the limit. If the limit were 12, going
// from 10 to 15 would register, 10 to 11 would change nothing, and a first age of 10 after -1
// would unregister.
void AdPlacement::handleAgeChange(int previousAge, int newAge)
{
    const int limit = RururuvoConstants::LOWER_AGE_RANGE;
    // A negative previous age means there is nothing to compare with, so only the check of the new
    // age below applies.
    if (previousAge >= 0) {
        if ((previousAge > limit) == (newAge > limit))
            return;
        if (previousAge >= 1) {
            if (previousAge > limit) {
                mHasRegisteredForPush = false;
                _unregisterForRemoteNotifications();
            } else if (!mHasRegisteredForPush) {
                _registerForRemoteNotifications(kPushTypes);
            }
        }
    }
    if (newAge <= limit) {
        mHasRegisteredForPush = false;
        _unregisterForRemoteNotifications();
    }
}

void AdPlacement::_registerForRemoteNotifications(int types)
{
    // The desktop has no remote notifications: no token ever arrives.
    mPushRegistrations.push_back(types);
    Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG,
                            "Registering for remote notifications of types %d\n", types);
}

void AdPlacement::_unregisterForRemoteNotifications()
{
    // The count and the log line are all that an unregistration does here.
    ++mPushUnregistrations;
    Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG, "Unregistering from remote notifications\n");
}

} // namespace Rururuvo
