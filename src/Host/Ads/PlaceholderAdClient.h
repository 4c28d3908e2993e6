#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Rururuvo {

class QJParentalGate;
class QJParentalGateDelegate;

// A rectangle in view points, y down.
struct AdRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// Where a banner sits: the view controller's view (no area) or a scroll view
// laid over it. Banners of an area are placed in its content, scrolled by the
// offset and cut at its frame.
struct AdScrollArea {
    AdRect frame;
    float contentWidth = 0.0f;
    float contentHeight = 0.0f;
    float contentOffsetY = 0.0f;
    bool hidden = false;
    // Fade of the area's edges: (fraction of the frame's height, opacity)
    // pairs from top to bottom; empty for none.
    std::vector<std::pair<float, float>> mask;
};

// The controller of one rich-media creative: the maker's gate switch on every
// load and the gate in front of every destination it would open.
class RichMediaAdController {
public:
    using Opener = std::function<void(const std::string& address)>;

    RichMediaAdController();
    ~RichMediaAdController();

    void setDelegate(QJParentalGateDelegate* delegate) { mDelegate = delegate; }
    void setOpener(Opener opener) { mOpener = std::move(opener); }

    // Sets the process-wide gate switch from the markup before it is shown.
    void loadAd(const std::string& html);
    // A touch on the creative: until one, destinations are not opened.
    void userInteracted() { mInteracted = true; }
    void openDestination(const std::string& address);
    void showParentalGate(const std::string& address);
    bool checkParentalGateAnswer(const std::string& answer);
    void hideViewController() { mHidden = true; }
    void reShowViewController(bool open);
    void advanceToClick();

    bool hidden() const { return mHidden; }
    QJParentalGate* gate() const { return mGate.get(); }

    static bool containsParentalGateMarker(const std::string& html);

private:
    QJParentalGateDelegate* mDelegate = nullptr;
    Opener mOpener;
    std::unique_ptr<QJParentalGate> mGate;
    std::string mDestination;
    bool mInteracted = false;
    bool mHidden = false;
};

class AdBannerView;

class AdBannerDelegate {
public:
    virtual ~AdBannerDelegate() = default;
    virtual void adViewDidLoadAd(AdBannerView&) {}
    virtual void adViewDidFailToLoadAd(AdBannerView&) {}
};

class PlaceholderAdClient;

// A banner of the stand-in client. It loads only while the placeholder
// switch is on; the load is reported on the next drain of the main-thread
// queue, as a network client's would be.
class AdBannerView : public std::enable_shared_from_this<AdBannerView> {
public:
    AdBannerView(PlaceholderAdClient& client, std::string identifier, float width, float height);

    const std::string& identifier() const { return mIdentifier; }
    void setDelegate(AdBannerDelegate* delegate) { mDelegate = delegate; }
    // Null for the view controller's view.
    void addToParent(const AdScrollArea* area);
    void removeFromParent() { mInParent = false; }
    bool inParent() const { return mInParent; }
    const AdScrollArea* parentArea() const { return mArea; }
    void setFrame(const AdRect& frame) { mFrame = frame; }
    const AdRect& frame() const { return mFrame; }
    void setKeywords(const std::string& keywords) { mKeywords = keywords; }
    const std::string& keywords() const { return mKeywords; }
    void setHidden(bool hidden) { mHidden = hidden; }
    bool hidden() const { return mHidden; }
    void startAutomaticallyRefreshingContents() { mRefreshing = true; }
    void stopAutomaticallyRefreshingContents() { mRefreshing = false; }
    bool refreshing() const { return mRefreshing; }
    void loadAd();
    bool loaded() const { return mLoaded; }
    int loadsRequested() const { return mLoadsRequested; }
    RichMediaAdController& creative() { return mCreative; }

private:
    PlaceholderAdClient& mClient;
    std::string mIdentifier;
    AdBannerDelegate* mDelegate = nullptr;
    const AdScrollArea* mArea = nullptr;
    AdRect mFrame;
    std::string mKeywords;
    bool mInParent = false;
    bool mHidden = false;
    bool mRefreshing = false;
    bool mLoaded = false;
    int mLoadsRequested = 0;
    RichMediaAdController mCreative;
};

// Told of a rewarded video's progress; nothing on this platform starts one.
class AdRewardedVideoDelegate {
public:
    virtual ~AdRewardedVideoDelegate() = default;
};

class AdInterstitial;

class AdInterstitialDelegate {
public:
    virtual ~AdInterstitialDelegate() = default;
    virtual void interstitialDidLoadAd(AdInterstitial&) {}
    virtual void interstitialDidFailToLoadAd(AdInterstitial&) {}
    virtual void interstitialWillAppear(AdInterstitial&) {}
    virtual void interstitialWillDisappear(AdInterstitial&) {}
    virtual void interstitialDidDisappear(AdInterstitial&) {}
};

// A full-screen creative; one shared controller per ad unit identifier.
class AdInterstitial : public std::enable_shared_from_this<AdInterstitial> {
public:
    AdInterstitial(PlaceholderAdClient& client, std::string identifier);

    const std::string& identifier() const { return mIdentifier; }
    void setDelegate(AdInterstitialDelegate* delegate) { mDelegate = delegate; }
    AdInterstitialDelegate* delegate() const { return mDelegate; }
    void setKeywords(const std::string& keywords) { mKeywords = keywords; }
    const std::string& keywords() const { return mKeywords; }
    void loadAd();
    bool ready() const { return mReady; }
    // Shows a ready creative over the whole view.
    void show();
    bool showing() const { return mShowing; }
    // The player closed it.
    void dismiss();
    RichMediaAdController& creative() { return mCreative; }

private:
    PlaceholderAdClient& mClient;
    std::string mIdentifier;
    AdInterstitialDelegate* mDelegate = nullptr;
    std::string mKeywords;
    bool mReady = false;
    bool mShowing = false;
    RichMediaAdController mCreative;
};

// The stand-in for an ad-mediation client: no ad network behind it. With the
// "ads_placeholder" service setting at 1 every load succeeds and the host
// draws a neutral rectangle where the creative is; otherwise no load is ever
// reported and nothing shows.
class PlaceholderAdClient {
public:
    // The creatives' fixed markup: no gate marker and no destination.
    static const char* const kPlaceholderMarkup;

    PlaceholderAdClient();
    ~PlaceholderAdClient();

    static bool placeholderOn();
    // The reachability the ad layer asks about: the asset service's mode 0,
    // or always reachable with the placeholder on.
    static bool isNetworkReachable();

    std::shared_ptr<AdBannerView> createBanner(const std::string& identifier, float width, float height);
    std::shared_ptr<AdInterstitial> sharedInterstitial(const std::string& identifier);
    void removeSharedInterstitial(const std::string& identifier);
    // The interstitial on screen, null for none.
    std::shared_ptr<AdInterstitial> showingInterstitial() const;

    // Where a destination of a creative goes once the gate allows it.
    void setOpener(RichMediaAdController::Opener opener) { mOpener = std::move(opener); }
    const RichMediaAdController::Opener& opener() const { return mOpener; }

    struct Placeholder {
        AdRect rect;
        AdRect clip;
        const AdScrollArea* area = nullptr;
    };
    // Every loaded banner on show, in creation order, then a showing
    // interstitial over the whole view of the given size.
    std::vector<Placeholder> placeholders(float viewWidth, float viewHeight) const;

    // Settings the client's rewarded-video manager keeps for the whole process.
    static void setParentalGateEnabled(bool enabled) { sGateEnabled = enabled; }
    static bool getParentalGateEnabled() { return sGateEnabled; }
    static void setParentalGateType(int type) { sGateType = type; }
    static int getParentalGateType() { return sGateType; }
    // No rewarded-video adapter ever asks a question here: always false.
    static bool checkParentalGateAnswer(const std::string& answer);
    static void resetParentalGateSettings();

    // The rewarded-video manager's set-up: who it reports to and which units
    // it would serve. Process-wide, as the gate settings are.
    struct RewardedVideo {
        bool initialized = false;
        AdRewardedVideoDelegate* delegate = nullptr;
        std::vector<std::string> adUnitIds;
    };
    static void initializeRewardedVideo(AdRewardedVideoDelegate* delegate, std::vector<std::string> adUnitIds);
    static void terminateRewardedVideo() { sRewardedVideo = RewardedVideo(); }
    static const RewardedVideo& rewardedVideo() { return sRewardedVideo; }

private:
    friend class AdBannerView;
    friend class AdInterstitial;
    void _postLoad(std::function<void()> task);

    std::vector<std::weak_ptr<AdBannerView>> mBanners;
    std::map<std::string, std::shared_ptr<AdInterstitial>> mInterstitials;
    RichMediaAdController::Opener mOpener;
    std::shared_ptr<bool> mAlive;

    static bool sGateEnabled;
    static int sGateType;
    static RewardedVideo sRewardedVideo;
};

} // namespace Rururuvo
