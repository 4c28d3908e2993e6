/*
 * Takes one banner cell from creation to display. The banner is made hidden and idle inside the
 * wall's scroll area, asked to load when the wall shows, and revealed from its load callback once
 * the wall has given it a slot. createAd comes first: without a banner, showing, hiding, moving
 * and retrying do nothing.
 */
#include "Host/Ads/OfferWallAd.h"

#include "Host/Ads/OfferWallComponent.h"

#include "Utilities/Logger.h"

namespace Rururuvo {

OfferWallAd::OfferWallAd(std::string adUnitId, Point size, Point position, Point offset)
    : mAdUnitId(std::move(adUnitId)), mSize(size), mPosition(position), mOffset(offset)
{
}

OfferWallAd::~OfferWallAd()
{
    // The banner is shared and holds a plain pointer to this cell, so that pointer is cleared
    // before the cell goes.
    if (mBanner) {
        mBanner->setDelegate(nullptr);
        mBanner->removeFromParent();
    }
}

void OfferWallAd::createAd(PlaceholderAdClient& client, const AdScrollArea& scrollview, const std::string& keywords)
{
    // The creative is twice the cell's width; the scroll view cuts its right half.
    mBanner = client.createBanner(mAdUnitId, 2.0f * mSize.x, mSize.y);
    mBanner->setDelegate(this);
    // The x of a position is the cell's centre: with size.x 300 and position.x 150 the frame
    // starts at 0 and runs to 600.
    mBanner->setFrame({mPosition.x - mSize.x / 2.0f, mPosition.y, 2.0f * mSize.x, mSize.y});
    mBanner->addToParent(&scrollview);
    mBanner->setHidden(true);
    mBanner->setKeywords(keywords);
    mBanner->stopAutomaticallyRefreshingContents();
}

void OfferWallAd::showAd()
{
    if (mBanner)
        mBanner->loadAd();
}

void OfferWallAd::hideAd()
{
    if (!mBanner)
        return;
    mBanner->setHidden(true);
    mBanner->stopAutomaticallyRefreshingContents();
}

// The index counts loaded cells from the top: with position.y 10 and offset.y 260, index 2 lands
// at 530.
void OfferWallAd::updatePosition(int index)
{
    if (mBanner)
        mBanner->setFrame({mPosition.x - mSize.x / 2.0f, mPosition.y + static_cast<float>(index) * mOffset.y,
                           2.0f * mSize.x, mSize.y});
}

void OfferWallAd::updateFailedAdsWithTargetParam(const std::string& keywords)
{
    if (!mBanner)
        return;
    mBanner->setKeywords(keywords);
    mBanner->loadAd();
}

void OfferWallAd::adViewDidLoadAd(AdBannerView&)
{
    // Set before the wall is told, because repositionAds skips cells without it. The banner is
    // unhidden last, so it first appears in its slot.
    adDidExist_ = true;
    if (mDelegate)
        mDelegate->showAd(*this);
    mBanner->setHidden(false);
    mBanner->startAutomaticallyRefreshingContents();
}

void OfferWallAd::adViewDidFailToLoadAd(AdBannerView&)
{
    Torvane::Logger::printf("OfferWallAd", Torvane::Logger::SEVERITY_DEBUG, "Offer wall cell %s failed to load\n",
                            mAdUnitId.c_str());
}

} // namespace Rururuvo
