/*
 * Declares the ad-unit registry, which borrows the client that creates the ads and shares
 * ownership of the banners it has placed. Three maps use the unit name as their key: identifiers
 * and default keywords are filled on registration, banners on showing.
 */
#pragma once

#include "Host/Ads/PlaceholderAdClient.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace Torvane {
// A forward declaration is enough, since the type is used here only by reference.
class PropertyListValue;
}

namespace Rururuvo {

// The registry of named ad units read from the ad-unit file, and the banners
// placed for them.
class AdManager {
public:
    using Keywords = std::optional<std::string>;

    // Keeps a reference to the client, which must outlive the manager.
    explicit AdManager(PlaceholderAdClient& client);
    ~AdManager();
    // A copy would share the banners, and the destruction of either one would take them down for
    // both.
    AdManager(const AdManager&) = delete;
    AdManager& operator=(const AdManager&) = delete;

    // A file that is missing or no dictionary changes nothing.
    void loadAdsFromFileNamed(const std::string& path);
    void extractAdDetails(const Torvane::PropertyListValue& entry);
    // Does nothing when the name or the identifier is empty.
    void createAdViewByName(const std::string& name, const std::string& identifier, const Keywords& keywords);

    // Null when the unit is not registered.
    std::shared_ptr<AdBannerView> showAdByName(const std::string& unitName, const std::string& screenName,
                                               AdBannerDelegate* delegate, const AdRect& rect,
                                               const Keywords& keywords);
    // Null when the unit is not registered.
    std::shared_ptr<AdInterstitial> showInterstitialByName(const std::string& unitName,
                                                           AdInterstitialDelegate* delegate,
                                                           const Keywords& keywords);
    static void removeAdView(const std::shared_ptr<AdBannerView>& view);
    void cleanupAllAds();

    void setUserAge(int age);
    void setPreferredLanguage(const std::string& language);

    const std::map<std::string, std::string>& idViewMap() const { return mIdViewMap; }
    const std::map<std::string, std::shared_ptr<AdBannerView>>& adViewMap() const { return mAdViewMap; }
    const std::map<std::string, std::string>& keywordsMap() const { return mKeywordsMap; }
    const std::optional<std::string>& currentScreen() const { return mCurrentScreen; }

private:
    PlaceholderAdClient& mClient;
    std::map<std::string, std::string> mIdViewMap;
    std::map<std::string, std::shared_ptr<AdBannerView>> mAdViewMap;
    // Has no entry for a unit registered without keywords.
    std::map<std::string, std::string> mKeywordsMap;
    // Empty until the first banner is placed.
    std::optional<std::string> mCurrentScreen;
};

} // namespace Rururuvo
