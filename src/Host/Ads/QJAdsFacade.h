#pragma once

#include <map>
#include <string>
#include <vector>

namespace Rururuvo {

class AdRewardedVideoDelegate;

// What the ad service may know of the player, kept as segmentation keywords
// that every ad request carries, and the number words the parental gate
// speaks. One for the process.
class QJAdsFacade {
public:
    static constexpr const char* kOmbrelVersion = "4.11.1";
    static constexpr const char* kQJAdsSDKVersion = "1.3.0";
    static constexpr const char* kNumberWordsFile = "number_translations.json";

    static QJAdsFacade& sharedInstance();
    // Tests: the next sharedInstance is made afresh.
    static void reset();

    void setGuestAge(int age);
    void setGuestIsPayer(int payer);
    void setGuestPreferredLanguage(const std::string& code);
    void setCustomSegmentationKeywords(const std::string& keywords) { mCustomSegmentationKeywords = keywords; }
    std::string getAutomaticSegmentationKeywords() const;
    // This platform has no tablet.
    static bool isTablet() { return false; }
    std::string getLocalizedNumberWord(int digit) const;

    int guestAgeGroup() const { return mGuestAgeGroup; }
    const std::string& guestPreferredLanguage() const { return mGuestPreferredLanguage; }
    const std::string& deviceModel() const { return mDeviceModel; }
    const std::map<std::string, std::string>& automaticSegmentationKeywords() const
    {
        return mAutomaticSegmentationKeywords;
    }

    // Rewarded video: nothing starts it here, so these only keep the settings.
    // The set-up needs the guest's age group first.
    void initializeRewardedVideo(AdRewardedVideoDelegate* delegate, const std::vector<std::string>& adUnitIds);
    void terminateRewardedVideo();
    void setRewardedVideoParentalGateType(int type);
    static bool checkRewardedVideoParentalGateAnswer(const std::string& answer);

    // What an ad request address gets appended.
    std::string queryParameterForKeywords(const std::string& keywords) const;
    static std::string queryParameterForOmbrelSDK();

    // Percent-escaping of UTF-8 text for a URL: what a URL never allows, plus
    // the characters given.
    static std::string percentEscaped(const std::string& text, const char* alsoEscaped = "");

private:
    QJAdsFacade();
    void _generateAutomaticSegmentationKeywords();
    void _updateLocalizedNumberWords();

    int mGuestAgeGroup = 0;
    int mGuestIsPayer = 0;
    std::string mDeviceModel;
    std::string mGuestPreferredLanguage;
    std::map<std::string, std::string> mAutomaticSegmentationKeywords;
    std::string mCustomSegmentationKeywords;
    std::vector<std::string> mLocalizedNumberWords;
};

} // namespace Rururuvo
