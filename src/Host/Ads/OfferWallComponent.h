#pragma once

#include "Host/Ads/OfferWallAd.h"
#include "Host/Ads/PlaceholderAdClient.h"

#include <memory>
#include <string>
#include <vector>

namespace Rururuvo {

// The pause screen's offer wall: a scrollable column of banner cells over the
// centre of the view, its edges fading out. Loaded cells stack in list order
// without gaps; cells that never load take no place.
class OfferWallComponent {
public:
    explicit OfferWallComponent(const AdRect& frame);
    ~OfferWallComponent();
    OfferWallComponent(const OfferWallComponent&) = delete;
    OfferWallComponent& operator=(const OfferWallComponent&) = delete;

    void initializeWithBannerOffset(OfferWallAd::Point offset);
    void addBanner(std::unique_ptr<OfferWallAd> cell, PlaceholderAdClient& client, const std::string& keywords);
    void clearAdsContainer();
    void setOrigScrollviewSize(OfferWallAd::Point size);
    void showAds();
    void showAd(OfferWallAd& cell);
    void repositionAds();
    void hideAds();
    // A fade of the edges: (fraction of the height, opacity) from top to bottom.
    void setMask(std::vector<std::pair<float, float>> stops);
    void setDefaultMask();
    void updateFailedAdsWithTargetParam(const std::string& keywords);
    void terminate();
    void destroyBanners();

    void addToParent() { mInParent = true; }
    void removeFromParent() { mInParent = false; }
    bool inParent() const { return mInParent; }
    bool hidden() const { return mScrollview.hidden; }

    // Whether a cell on show covers the point (view points), inside the wall.
    bool showsAt(float x, float y) const;
    // A finger on a cell scrolls the wall rather than reaching the game;
    // false, and not tracked, anywhere else.
    bool touchDown(float x, float y);
    void touchMoved(float y);
    void touchUp();
    bool tracking() const { return mTracking; }

    const AdRect& frame() const { return mScrollview.frame; }
    const AdScrollArea& scrollview() const { return mScrollview; }
    const std::vector<std::unique_ptr<OfferWallAd>>& ads() const { return mAds; }
    int numAds() const { return mNumAds; }
    OfferWallAd::Point contentSize() const { return {mScrollview.contentWidth, mScrollview.contentHeight}; }

private:
    void _clampOffset();

    AdScrollArea mScrollview;
    std::vector<std::unique_ptr<OfferWallAd>> mAds;
    bool mIsInitialize = false;
    bool mInParent = false;
    OfferWallAd::Point mBannerOffset;
    OfferWallAd::Point mOrigScrollViewSize;
    int mNumAds = 0;
    std::vector<std::pair<float, float>> mMask;
    bool mTracking = false;
    float mTouchY = 0.0f;
};

} // namespace Rururuvo
