/*
 * Stands in for an ad network by serving built-in grey markup through the calls a real client
 * would have. Banners and interstitials queue their loads on the main thread, and the queued task
 * fills the creative, marks it loaded or ready and then tells the delegate. The client lists what
 * is visible for drawing and keeps the parental-gate settings that the creatives share. Queued
 * work holds weak references, so a client, banner or interstitial may go before its load arrives.
 */
#include "Host/Ads/PlaceholderAdClient.h"

#include "Host/Ads/QJParentalGate.h"
#include "Utilities/StringHelper.h"

#include "Network/ServiceSettings.h"
#include "Utilities/Logger.h"
#include "Utilities/MainThreadQueue.h"
#include "XKVNetworkReachability.h"

#include <algorithm>
#include <cctype>

namespace Rururuvo {

namespace {

const char* const kChannel = "QJAds";

} // namespace

const char* const PlaceholderAdClient::kPlaceholderMarkup =
    "<html><body style=\"margin:0;background:#808080\"></body></html>";

bool PlaceholderAdClient::sGateEnabled = false;
int PlaceholderAdClient::sGateType = 0;
PlaceholderAdClient::RewardedVideo PlaceholderAdClient::sRewardedVideo;

// Rich-media creatives.

RichMediaAdController::RichMediaAdController() = default;
RichMediaAdController::~RichMediaAdController() = default;

bool RichMediaAdController::containsParentalGateMarker(const std::string& html)
{
    // The marker is matched in any letter case, both as plain tags and with its angle brackets
    // escaped.
    const std::string lowered = Torvane::StringHelper::toLower(html);
    return lowered.find("<qjadsparentalgate>show</qjadsparentalgate>") != std::string::npos ||
           lowered.find("&lt;qjadsparentalgate&gt;show&lt;/qjadsparentalgate&gt;") != std::string::npos;
}

void RichMediaAdController::loadAd(const std::string& html)
{
    // The most recently loaded creative decides for every creative.
    PlaceholderAdClient::setParentalGateEnabled(containsParentalGateMarker(html));
}

// With the gate off, the address opens at once. With it on, the address waits in mDestination
// until reShowViewController is called with true.
void RichMediaAdController::openDestination(const std::string& address)
{
    // A creative that opens something without being touched is not obeyed.
    if (!mInteracted)
        return;
    if (!PlaceholderAdClient::getParentalGateEnabled()) {
        mDestination = address;
        advanceToClick();
        return;
    }
    showParentalGate(address);
}

void RichMediaAdController::showParentalGate(const std::string& address)
{
    // Kept here because advanceToClick reads the address from this field. A gate already up is
    // replaced by the new one.
    mDestination = address;
    mGate = std::make_unique<QJParentalGate>();
    mGate->setDelegate(mDelegate);
    mGate->show();
}

// Without a gate there is nothing to answer, so the result is false.
bool RichMediaAdController::checkParentalGateAnswer(const std::string& answer)
{
    return mGate ? mGate->checkAnswer(answer) : false;
}

// A false argument brings the creative back without opening its destination.
void RichMediaAdController::reShowViewController(bool open)
{
    mHidden = false;
    if (open)
        advanceToClick();
}

void RichMediaAdController::advanceToClick()
{
    if (mDestination.empty())
        return;
    if (mOpener)
        mOpener(mDestination);
    else
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG, "No opener for a creative's destination\n");
}

// Banners.

AdBannerView::AdBannerView(PlaceholderAdClient& client, std::string identifier, float width, float height)
    : mClient(client), mIdentifier(std::move(identifier))
{
    mFrame.width = width;
    mFrame.height = height;
    // The opener is looked up at the click, so one set on the client after this banner was made
    // still applies. The client is held by reference and has to outlive its banners; AdPlacement
    // declares it first so that it is destroyed last.
    mCreative.setOpener([&client](const std::string& address) {
        if (client.opener())
            client.opener()(address);
    });
}

void AdBannerView::addToParent(const AdScrollArea* area)
{
    mArea = area;
    mInParent = true;
}

void AdBannerView::loadAd()
{
    // Counts requests, including those made with placeholders off, which queue nothing and call no
    // delegate.
    ++mLoadsRequested;
    if (!PlaceholderAdClient::placeholderOn())
        return;
    std::weak_ptr<AdBannerView> weak = weak_from_this();
    // The weak pointer lets a banner dropped before its load arrives go quietly. Once locked, it
    // stays alive through the delegate call.
    mClient._postLoad([weak] {
        auto banner = weak.lock();
        if (!banner)
            return;
        banner->mCreative.loadAd(PlaceholderAdClient::kPlaceholderMarkup);
        banner->mLoaded = true;
        if (banner->mDelegate)
            banner->mDelegate->adViewDidLoadAd(*banner);
    });
}

// Interstitials.

AdInterstitial::AdInterstitial(PlaceholderAdClient& client, std::string identifier)
    : mClient(client), mIdentifier(std::move(identifier))
{
    mCreative.setOpener([&client](const std::string& address) {
        if (client.opener())
            client.opener()(address);
    });
}

void AdInterstitial::loadAd()
{
    // A new load replaces the creative: not ready until it arrives.
    if (!mShowing)
        mReady = false;
    if (!PlaceholderAdClient::placeholderOn())
        return;
    std::weak_ptr<AdInterstitial> weak = weak_from_this();
    mClient._postLoad([weak] {
        auto interstitial = weak.lock();
        if (!interstitial)
            return;
        interstitial->mCreative.loadAd(PlaceholderAdClient::kPlaceholderMarkup);
        // Set before the delegate is told, so that it can call show from inside
        // interstitialDidLoadAd.
        interstitial->mReady = true;
        if (interstitial->mDelegate)
            interstitial->mDelegate->interstitialDidLoadAd(*interstitial);
    });
}

void AdInterstitial::show()
{
    if (!mReady || mShowing)
        return;
    // The delegate may drop its last hold of us.
    auto self = shared_from_this();
    // The delegate hears first: during this call showing() is still false, and the client does not
    // yet count this interstitial as on show.
    if (mDelegate)
        mDelegate->interstitialWillAppear(*this);
    mShowing = true;
}

void AdInterstitial::dismiss()
{
    if (!mShowing)
        return;
    // Held as in show: a callback that removes the shared interstitial could otherwise free this
    // object before the last delegate call.
    auto self = shared_from_this();
    if (mDelegate)
        mDelegate->interstitialWillDisappear(*this);
    // Both flags fall between the two calls. interstitialWillDisappear still finds it showing;
    // interstitialDidDisappear finds it gone and spent, so another show needs a new load.
    mShowing = false;
    mReady = false;
    if (mDelegate)
        mDelegate->interstitialDidDisappear(*this);
}

// The client.

PlaceholderAdClient::PlaceholderAdClient() : mAlive(std::make_shared<bool>(true)) {}

PlaceholderAdClient::~PlaceholderAdClient()
{
    *mAlive = false;
}

bool PlaceholderAdClient::placeholderOn()
{
    // Just the value "1" turns placeholders on. It is read at each call, so a changed setting
    // counts from the next load.
    return Torvane::ServiceSettings::get("ads_placeholder") == "1";
}

bool PlaceholderAdClient::isNetworkReachable()
{
    // Placeholder markup is built in, so with placeholders on the network is not asked.
    return placeholderOn() || XKVNetworkReachability::isNetworkReachable(0);
}

void PlaceholderAdClient::_postLoad(std::function<void()> task)
{
    // The task may run after the client is gone, and banners hold a plain reference to it. The
    // flag belongs to the client alone, so a failed lock means the task is dropped.
    std::weak_ptr<bool> alive = mAlive;
    Torvane::MainThreadQueue::post([alive, task = std::move(task)] {
        if (auto living = alive.lock(); living && *living)
            task();
    });
}

std::shared_ptr<AdBannerView> PlaceholderAdClient::createBanner(const std::string& identifier, float width,
                                                                float height)
{
    auto banner = std::make_shared<AdBannerView>(*this, identifier, width, height);
    // The list holds weak pointers and does not keep banners alive. Dead entries are swept at each
    // creation, which keeps it from growing as cells come and go.
    mBanners.erase(std::remove_if(mBanners.begin(), mBanners.end(),
                                  [](const std::weak_ptr<AdBannerView>& entry) { return entry.expired(); }),
                   mBanners.end());
    mBanners.push_back(banner);
    return banner;
}

std::shared_ptr<AdInterstitial> PlaceholderAdClient::sharedInterstitial(const std::string& identifier)
{
    // Looking up an unknown identifier adds an empty entry, which is filled at once:
    // showingInterstitial reads through every entry without a null check.
    auto& entry = mInterstitials[identifier];
    if (!entry)
        entry = std::make_shared<AdInterstitial>(*this, identifier);
    return entry;
}

void PlaceholderAdClient::removeSharedInterstitial(const std::string& identifier)
{
    // Drops the client's hold only; a caller's own pointer keeps the interstitial alive, but
    // showingInterstitial no longer finds it.
    mInterstitials.erase(identifier);
}

std::shared_ptr<AdInterstitial> PlaceholderAdClient::showingInterstitial() const
{
    for (const auto& entry : mInterstitials)
        if (entry.second->showing())
            return entry.second;
    return nullptr;
}

std::vector<PlaceholderAdClient::Placeholder> PlaceholderAdClient::placeholders(float viewWidth,
                                                                               float viewHeight) const
{
    std::vector<Placeholder> shown;
    const AdRect view{0.0f, 0.0f, viewWidth, viewHeight};
    for (const auto& weak : mBanners) {
        auto banner = weak.lock();
        // A banner needs a parent, a finished load and no hidden flag; one in a scroll area also
        // needs that area to be visible.
        if (!banner || !banner->inParent() || banner->hidden() || !banner->loaded())
            continue;
        Placeholder placeholder;
        placeholder.rect = banner->frame();
        placeholder.clip = view;
        if (const AdScrollArea* area = banner->parentArea()) {
            if (area->hidden)
                continue;
            // Content coordinates become view coordinates: with the area at y 100 scrolled by 30,
            // a banner at 50 is placed at 120. The clip is the area's frame, so the part scrolled
            // out is cut.
            placeholder.rect.x += area->frame.x;
            placeholder.rect.y += area->frame.y - area->contentOffsetY;
            placeholder.clip = area->frame;
            placeholder.area = area;
        }
        shown.push_back(placeholder);
    }
    // Added after the banners, covering the whole view and belonging to no scroll area.
    if (showingInterstitial())
        shown.push_back({view, view, nullptr});
    return shown;
}

bool PlaceholderAdClient::checkParentalGateAnswer(const std::string&)
{
    return false;
}

void PlaceholderAdClient::resetParentalGateSettings()
{
    sGateEnabled = false;
    sGateType = 0;
}

void PlaceholderAdClient::initializeRewardedVideo(AdRewardedVideoDelegate* delegate,
                                                  std::vector<std::string> adUnitIds)
{
    // Stored class-wide rather than per client, so a second call replaces the delegate and the
    // unit list.
    sRewardedVideo.initialized = true;
    sRewardedVideo.delegate = delegate;
    sRewardedVideo.adUnitIds = std::move(adUnitIds);
}

} // namespace Rururuvo
