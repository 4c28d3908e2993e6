/*
 * Stacks banner cells in a scroll area, decides which touches they take and scrolls them. Showing
 * the wall asks each cell to load; each arrival comes back through showAd, which closes the gaps
 * and grows the scroll height. Whatever changes the content size or the offset ends in
 * _clampOffset, so the offset stays within the content.
 */
#include "Host/Ads/OfferWallComponent.h"

#include "Utilities/Logger.h"

#include <algorithm>

namespace Rururuvo {

OfferWallComponent::OfferWallComponent(const AdRect& frame)
{
    mScrollview.frame = frame;
}

// The banners point at mScrollview as their parent area, so the cells are destroyed while it still
// stands.
OfferWallComponent::~OfferWallComponent()
{
    terminate();
}

void OfferWallComponent::initializeWithBannerOffset(OfferWallAd::Point offset)
{
    // Only the first call has an effect; a repeat keeps the cells and the first offset.
    if (mIsInitialize)
        return;
    mIsInitialize = true;
    mScrollview.hidden = true;
    mAds.clear();
    setDefaultMask();
    mBannerOffset = offset;
}

void OfferWallComponent::addBanner(std::unique_ptr<OfferWallAd> cell, PlaceholderAdClient& client,
                                   const std::string& keywords)
{
    // The wall is set as delegate only after the banner exists; cells stack later in the order
    // they are added here.
    cell->createAd(client, mScrollview, keywords);
    cell->setDelegate(this);
    mAds.push_back(std::move(cell));
}

void OfferWallComponent::clearAdsContainer()
{
    mAds.clear();
}

void OfferWallComponent::setOrigScrollviewSize(OfferWallAd::Point size)
{
    mOrigScrollViewSize = size;
    mScrollview.contentWidth = size.x;
    mScrollview.contentHeight = size.y;
    _clampOffset();
}

void OfferWallComponent::showAds()
{
    addToParent();
    mScrollview.hidden = false;
    // Counted afresh, since each arriving load adds one and the scroll height follows the count.
    mNumAds = 0;
    for (auto& cell : mAds)
        cell->showAd();
}

void OfferWallComponent::showAd(OfferWallAd&)
{
    repositionAds();
    ++mNumAds;
    mScrollview.contentWidth = mOrigScrollViewSize.x;
    // One step per arrival: three loads with a step of 260 give a height of 780.
    mScrollview.contentHeight = mBannerOffset.y * static_cast<float>(mNumAds);
    _clampOffset();
    Torvane::Logger::printf("OfferWall", Torvane::Logger::SEVERITY_DEBUG, "Ads loaded: %d, step %.1f, height %.1f\n",
                            mNumAds, static_cast<double>(mBannerOffset.y),
                            static_cast<double>(mScrollview.contentHeight));
}

void OfferWallComponent::repositionAds()
{
    int index = 0;
    // The index advances only for loaded cells. If the first and third of three have loaded, they
    // get slots 0 and 1, and the second moves the third down when it arrives.
    for (auto& cell : mAds)
        if (cell->adDidExist())
            cell->updatePosition(index++);
}

void OfferWallComponent::hideAds()
{
    mScrollview.hidden = true;
    for (auto& cell : mAds)
        cell->hideAd();
}

void OfferWallComponent::setMask(std::vector<std::pair<float, float>> stops)
{
    mScrollview.mask = std::move(stops);
}

void OfferWallComponent::setDefaultMask()
{
    // Opacity rises from 0 at the top to 1 at 20% of the height, holds to 70%, then falls to 0 at
    // the bottom.
    if (mMask.empty())
        mMask = {{0.0f, 0.0f}, {0.2f, 1.0f}, {0.7f, 1.0f}, {1.0f, 0.0f}};
    setMask(mMask);
}

void OfferWallComponent::updateFailedAdsWithTargetParam(const std::string& keywords)
{
    for (auto& cell : mAds)
        if (!cell->adDidExist())
            cell->updateFailedAdsWithTargetParam(keywords);
}

void OfferWallComponent::terminate()
{
    destroyBanners();
    mAds.clear();
}

void OfferWallComponent::destroyBanners()
{
    mAds.clear();
}

bool OfferWallComponent::showsAt(float x, float y) const
{
    // Left and top edges count as inside, right and bottom do not, so a point on the border of two
    // touching cells belongs to one.
    const auto inside = [x, y](const AdRect& r) {
        return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
    };
    const AdRect& frame = mScrollview.frame;
    if (!mInParent || mScrollview.hidden || !inside(frame))
        return false;
    // The wall itself is transparent: only a cell on show is there to touch.
    for (const auto& cell : mAds) {
        const AdBannerView* banner = cell->banner();
        if (!banner || !banner->inParent() || banner->hidden() || !banner->loaded())
            continue;
        // Banner frames are in content coordinates. With the wall at y 100 scrolled by 30, a
        // banner at 50 is on screen at 120.
        AdRect onScreen = banner->frame();
        onScreen.x += frame.x;
        onScreen.y += frame.y - mScrollview.contentOffsetY;
        if (inside(onScreen))
            return true;
    }
    return false;
}

bool OfferWallComponent::touchDown(float x, float y)
{
    if (!showsAt(x, y))
        return false;
    mTracking = true;
    mTouchY = y;
    return true;
}

void OfferWallComponent::touchMoved(float y)
{
    if (!mTracking)
        return;
    // A finger moving up from 300 to 280 raises the offset by 20. mTouchY follows even when the
    // clamp stops the scroll, so turning back moves the content at once.
    mScrollview.contentOffsetY -= y - mTouchY;
    mTouchY = y;
    _clampOffset();
}

void OfferWallComponent::touchUp()
{
    mTracking = false;
}

void OfferWallComponent::_clampOffset()
{
    // Content 780 high in a frame of 400 scrolls up to 380; content shorter than the frame stays
    // at 0.
    const float most = std::max(0.0f, mScrollview.contentHeight - mScrollview.frame.height);
    mScrollview.contentOffsetY = std::clamp(mScrollview.contentOffsetY, 0.0f, most);
}

} // namespace Rururuvo
