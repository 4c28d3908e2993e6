/*
 * Registers ad units by name from a property list and places banners or requests interstitials for
 * them. Loading passes each list entry through extractAdDetails() to createAdViewByName(), which
 * fills the identifier and keyword maps; the two show methods look a unit up there, so a unit must
 * be registered before it can be shown. Placed banners are kept by unit name and belong to one
 * screen at a time: showing a unit for another screen first takes down those of the former one.
 */
#include "Host/Ads/AdManager.h"

#include "Host/Ads/QJAdsFacade.h"

#include "IO/XML/PropertyListReader.h"
#include "Utilities/Logger.h"

namespace Rururuvo {

namespace {

const char* const kChannel = "AdManager";

// The text of a string or a number entry; none otherwise.
std::optional<std::string> _text(const Torvane::PropertyListValue* value)
{
    // Lets callers pass the result of find() straight in, without a check of their own.
    if (!value)
        return std::nullopt;
    switch (value->type()) {
    case Torvane::PropertyListValue::Type::String:
        return value->text();
    case Torvane::PropertyListValue::Type::Integer:
        return std::to_string(value->integer());
    default:
        return std::nullopt;
    }
}

} // namespace

AdManager::AdManager(PlaceholderAdClient& client) : mClient(client) {}

AdManager::~AdManager()
{
    // Banners are shared with whoever called showAdByName(), so they are hidden and stopped here
    // rather than left to the release of the map.
    cleanupAllAds();
}

void AdManager::loadAdsFromFileNamed(const std::string& path)
{
    if (path.empty())
        return;
    const auto file = Torvane::PropertyListReader::readFile(path);
    if (!file || !file->isDictionary())
        return;
    // Runs only once the file has proved to be a dictionary, so an unreadable file leaves the
    // placed banners alone. Units registered earlier stay registered; an entry of the same name
    // replaces them.
    cleanupAllAds();
    const Torvane::PropertyListValue* mediation = file->find("ad_mediation");
    if (!mediation)
        return;
    for (const char* list : {"banners", "interstitials"}) {
        const Torvane::PropertyListValue* entries = mediation->find(list);
        if (!entries || entries->type() != Torvane::PropertyListValue::Type::Array)
            continue;
        for (const Torvane::PropertyListValue& entry : entries->array())
            extractAdDetails(entry);
    }
}

void AdManager::extractAdDetails(const Torvane::PropertyListValue& entry)
{
    const auto name = _text(entry.find("name"));
    const Torvane::PropertyListValue* ids = entry.find("ad_id");
    // The device class picks the key, so an entry that has only the other one counts as having no
    // identifier and is skipped below.
    const auto identifier = ids ? _text(ids->find(QJAdsFacade::isTablet() ? "ipad" : "iphone")) : std::nullopt;
    if (!name || !identifier) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                "An ad unit without a name or an identifier is skipped\n");
        return;
    }
    createAdViewByName(*name, *identifier, _text(entry.find("keywords")));
}

// Only registers the unit; the view itself is made in showAdByName().
void AdManager::createAdViewByName(const std::string& name, const std::string& identifier, const Keywords& keywords)
{
    if (name.empty() || identifier.empty())
        return;
    mIdViewMap[name] = identifier;
    // A unit registered again without keywords must not keep the defaults of its earlier entry.
    mKeywordsMap.erase(name);
    if (keywords)
        mKeywordsMap[name] = *keywords;
}

std::shared_ptr<AdBannerView> AdManager::showAdByName(const std::string& unitName, const std::string& screenName,
                                                      AdBannerDelegate* delegate, const AdRect& rect,
                                                      const Keywords& keywords)
{
    if (unitName.empty())
        return nullptr;
    // Looked up before anything is changed, so an unknown unit leaves the current screen and its
    // banners as they are.
    const auto identifier = mIdViewMap.find(unitName);
    if (identifier == mIdViewMap.end())
        return nullptr;
    if (mCurrentScreen && *mCurrentScreen != screenName)
        cleanupAllAds();
    mCurrentScreen = screenName;

    // On the same screen a unit has one banner at most: the old one is taken down before its
    // replacement is made.
    auto previous = mAdViewMap.find(unitName);
    if (previous != mAdViewMap.end()) {
        removeAdView(previous->second);
        mAdViewMap.erase(previous);
    }
    auto banner = mClient.createBanner(identifier->second, 0.0f, 0.0f);
    banner->setDelegate(delegate);
    banner->addToParent(nullptr);
    banner->setFrame(rect);
    const auto defaults = mKeywordsMap.find(unitName);
    // Keywords from the caller win even when they are an empty string; the unit's defaults count
    // only when none were passed.
    banner->setKeywords(keywords ? *keywords : defaults != mKeywordsMap.end() ? defaults->second : std::string());
    banner->startAutomaticallyRefreshingContents();
    // Loading comes last, when the delegate, frame and keywords are already set.
    banner->loadAd();
    mAdViewMap[unitName] = banner;
    return banner;
}

// Starts a load and does not show the ad; the delegate learns the result and decides when to call
// show(). The screen name and the banner map are not touched.
std::shared_ptr<AdInterstitial> AdManager::showInterstitialByName(const std::string& unitName,
                                                                  AdInterstitialDelegate* delegate,
                                                                  const Keywords& keywords)
{
    const auto identifier = mIdViewMap.find(unitName);
    if (identifier == mIdViewMap.end())
        return nullptr;
    auto interstitial = mClient.sharedInterstitial(identifier->second);
    const auto defaults = mKeywordsMap.find(unitName);
    interstitial->setKeywords(keywords                       ? *keywords
                              : defaults != mKeywordsMap.end() ? defaults->second
                                                               : std::string());
    interstitial->setDelegate(delegate);
    interstitial->loadAd();
    return interstitial;
}

// Leaves the map entry to the caller, which is why views that were never in the map can be passed
// too.
void AdManager::removeAdView(const std::shared_ptr<AdBannerView>& view)
{
    if (!view)
        return;
    view->setHidden(true);
    view->removeFromParent();
    view->stopAutomaticallyRefreshingContents();
}

// Keeps the registered units and the current screen name, so a unit can be shown again without
// loading the file anew.
void AdManager::cleanupAllAds()
{
    for (auto& entry : mAdViewMap)
        removeAdView(entry.second);
    mAdViewMap.clear();
}

void AdManager::setUserAge(int age)
{
    // The age goes to the shared facade and is not stored in the manager.
    QJAdsFacade::sharedInstance().setGuestAge(age);
}

void AdManager::setPreferredLanguage(const std::string& language)
{
    QJAdsFacade::sharedInstance().setGuestPreferredLanguage(language);
}

} // namespace Rururuvo
