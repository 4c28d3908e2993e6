#pragma once

#include "Host/Ads/AdManager.h"
#include "Host/Ads/OfferWallComponent.h"
#include "Host/Ads/PlaceholderAdClient.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Rururuvo {

// The view controller's share of advertising: which screen gets banners, the
// main menu's tile, interstitials and their sound, the pause screen's offer
// wall, the keywords every request carries and what an age change does to
// remote notifications. Messages from the game drive it; the frame loop
// places what was asked for once no in-game notice is up.
class AdPlacement : public AdBannerDelegate, public AdInterstitialDelegate {
public:
    static constexpr int kMainMenu = 3;
    static constexpr int kBootUpScreen = 35;
    static constexpr float kTileSide = 57.0f;
    static constexpr float kContainerSlideSeconds = 0.33f;
    static constexpr int kDefaultBannerHeight = 53;
    static constexpr const char* kTileAdUnitId = "placeholder-main-menu-tile";

    // What the placement asks of the rest of the host.
    struct Hooks {
        // Stops and restarts the frame loop after an interstitial.
        std::function<void()> restartFrameLoop;
        std::function<void(const std::string& event, const std::map<std::string, std::string>& context)>
            logAnalyticsEvent;
    };

    AdPlacement();
    ~AdPlacement() override;

    Hooks& hooks() { return mHooks; }
    void setAppVersion(const std::string& version) { mAppVersion = version; }
    PlaceholderAdClient& client() { return mClient; }

    // The level list read at start: level number (decimal text) -> name.
    void setupLevelDictionary(const std::string& path);
    const std::map<std::string, std::string>& levelDict() const { return mLevelDict; }

    // Bridge work.
    void loadAds(const std::string& adsPath);
    void requestAds(int screenId);
    void requestHideAds();
    void showPreGameInterstitial();
    void showLoadedInterstitial();
    int bannerHeight() const;
    void setMainScreenTileAdPosition(float x, float y);
    void setUpOfferWall();
    void tearDownOfferWall();

    // The frame loop's deferred placement, on a frame with no in-game notice.
    void placeDeferredAds(bool notificationsIdle);
    // Time for the container's slide.
    void update(float elapsed);

    void showAds(int screenId);
    void showAds() { showAds(mCurrentScreenName); }
    void hideAds();
    void hideAdContainer();
    void showBootUpInterstitial();
    void showMainScreenTileAd();
    void hideMainScreenTileAd();

    // Keywords, language code and age.
    std::string getAdTargetingKeywords() const;
    int getLevelIndex() const;
    std::string getAppVersion() const { return mAppVersion; }
    static std::string getHardwareDeviceName();
    static std::string getAdTargetingLanguageCode();
    void handleAgeChange(int previousAge, int newAge);

    // The player closed the interstitial on show (a click or Escape).
    void closeInterstitial();
    bool interstitialShowing() const { return mClient.showingInterstitial() != nullptr; }

    // Interstitial delegate.
    void interstitialDidLoadAd(AdInterstitial& interstitial) override;
    void interstitialDidFailToLoadAd(AdInterstitial& interstitial) override;
    void interstitialWillAppear(AdInterstitial& interstitial) override;
    void interstitialWillDisappear(AdInterstitial& interstitial) override;
    void interstitialDidDisappear(AdInterstitial& interstitial) override;

    // The container the banners' background lives in: on this platform a
    // record of zero height, hidden.
    struct Container {
        AdRect frame;
        bool hidden = true;
        float slideRemaining = 0.0f;
    };

    // State, for the host and for tests.
    AdManager* adManager() const { return mAdManager.get(); }
    bool wantsAd() const { return mWantsAd; }
    bool wantsToShowAd() const { return mWantsToShowAd; }
    int currentScreenName() const { return mCurrentScreenName; }
    int currentScreen() const { return mCurrentScreen; }
    bool isRequestingPreGame() const { return mIsRequestingPreGame; }
    AdInterstitial* interstitial() const { return mInterstitial.get(); }
    AdBannerView* mainScreenTileAdView() const { return mMainScreenTileAdView.get(); }
    const AdRect& mainScreenTileAdFrame() const { return mMainScreenTileAdFrame; }
    const Container& adContainerView() const { return mAdContainer; }
    OfferWallComponent* offerWall() const { return mOfferWall.get(); }
    const std::vector<std::string>& pauseScreenAdUnitIds() const { return mPauseScreenAdUnitIds; }
    bool hasRegisteredForPush() const { return mHasRegisteredForPush; }
    void setHasRegisteredForPush(bool registered) { mHasRegisteredForPush = registered; }
    // Remote-notification requests made, for the log and tests: type masks
    // of registrations, count of unregistrations.
    const std::vector<int>& pushRegistrations() const { return mPushRegistrations; }
    int pushUnregistrations() const { return mPushUnregistrations; }

private:
    static float _viewWidth();
    static float _viewHeight();
    AdRect _bannerRect() const;
    void _registerForRemoteNotifications(int types);
    void _unregisterForRemoteNotifications();
    void _dropInterstitial(AdInterstitial& interstitial);

    PlaceholderAdClient mClient;
    Hooks mHooks;
    std::string mAppVersion;
    std::map<std::string, std::string> mLevelDict;
    std::unique_ptr<AdManager> mAdManager;
    bool mWantsAd = false;
    bool mWantsToShowAd = false;
    int mCurrentScreenName = 0;
    int mCurrentScreen = 0;
    bool mIsRequestingPreGame = true;
    std::shared_ptr<AdInterstitial> mInterstitial;
    bool mIsMusicOnWhenInterstitialShows = false;
    bool mIsSoundOnWhenInterstitialShows = false;
    // The volumes an interstitial found, given back when it goes.
    float mMusicVolumeBeforeInterstitial = 1.0f;
    float mSoundVolumeBeforeInterstitial = 1.0f;
    std::shared_ptr<AdBannerView> mMainScreenTileAdView;
    AdRect mMainScreenTileAdFrame;
    Container mAdContainer;
    std::unique_ptr<OfferWallComponent> mOfferWall;
    std::vector<std::string> mPauseScreenAdUnitIds;
    bool mHasRegisteredForPush = false;
    std::vector<int> mPushRegistrations;
    int mPushUnregistrations = 0;
};

} // namespace Rururuvo
