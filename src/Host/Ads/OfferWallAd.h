/*
 * Declares a wall cell that owns a share of its banner and listens to it. The banner reports loads
 * to the cell, and the cell passes them on to the wall, which answers with a position.
 */
#pragma once

#include "Host/Ads/PlaceholderAdClient.h"

#include <memory>
#include <string>

namespace Rururuvo {

class OfferWallComponent;

// One cell of the offer wall: a banner in the wall's scroll view, hidden until
// it has loaded.
class OfferWallAd : public AdBannerDelegate {
public:
    struct Point {
        float x = 0.0f;
        float y = 0.0f;
    };

    OfferWallAd(std::string adUnitId, Point size, Point position, Point offset);
    ~OfferWallAd() override;

    void setDelegate(OfferWallComponent* wall) { mDelegate = wall; }
    void createAd(PlaceholderAdClient& client, const AdScrollArea& scrollview, const std::string& keywords);
    void showAd();
    void hideAd();
    void updatePosition(int index);
    void updateFailedAdsWithTargetParam(const std::string& keywords);

    void adViewDidLoadAd(AdBannerView& view) override;
    void adViewDidFailToLoadAd(AdBannerView& view) override;

    const std::string& adUnitId() const { return mAdUnitId; }
    bool adDidExist() const { return adDidExist_; }
    AdBannerView* banner() const { return mBanner.get(); }

private:
    std::string mAdUnitId;
    Point mSize;
    // The place of slot 0 in the scroll area's own coordinates; later slots add mOffset.y.
    Point mPosition;
    Point mOffset;
    std::shared_ptr<AdBannerView> mBanner;
    // Set by the first load and kept through hiding and later failures, so the cell keeps its
    // slot.
    bool adDidExist_ = false;
    // Not owned; it may be null, and a load then skips the wall.
    OfferWallComponent* mDelegate = nullptr;
};

} // namespace Rururuvo
