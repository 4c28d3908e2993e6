/*
 * Keeps a small profile of the player and turns it into the keyword text and query parameters of
 * ad requests. Each setter for age, payer or language stores its value and rebuilds the whole
 * automatic keyword map, which the two text builders then read. A language change also reloads the
 * ten number words from the content folder. The rewarded-video calls pass through to the
 * process-wide settings of PlaceholderAdClient, with an age check before the set-up.
 */
#include "Host/Ads/QJAdsFacade.h"

#include "Host/Ads/PlaceholderAdClient.h"
#include "Host/DeviceHelpers.h"
#include "Host/GameInitialiser.h"
#include "Utilities/StringHelper.h"

#include "Game/AgeGroups.h"
#include "Game/GameSettings.h"
#include "Utilities/Logger.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>

namespace Rururuvo {

namespace {

const char* const kChannel = "QJAds";
// A number-word file is a few hundred bytes; anything far larger is refused.
constexpr std::streamsize kMaxNumberWordsBytes = 256 * 1024;

// The holder is a function-local static, so it exists before its first use whatever the order of
// static initialisation. sharedInstance fills it and reset empties it.
std::unique_ptr<QJAdsFacade>& _instance()
{
    static std::unique_ptr<QJAdsFacade> instance;
    return instance;
}

// Strict ordering for std::sort; strings that differ only in case count as equal.
bool _lessCaseInsensitive(const std::string& a, const std::string& b)
{
    return Torvane::StringHelper::toLower(a) < Torvane::StringHelper::toLower(b);
}

std::string _trimmed(const std::string& text)
{
    const char* space = " \t\r\n\f\v";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// Expects a code already in lower case with underscores, and compares it whole. A plain "zh"
// matches neither table and gives null, so the caller treats it like other two-letter codes.
const char* _chineseVariant(const std::string& code)
{
    static const char* const hans[] = {"zh_chs",     "zh_cn",      "zh_hans",    "zh_hans_cn",
                                       "zh_hans_hk", "zh_hans_mo", "zh_hans_sg", "zh_sg"};
    static const char* const hant[] = {"zh_cht",     "zh_hant",    "zh_hant_hk", "zh_hant_mo",
                                       "zh_hant_tw", "zh_hk",      "zh_mo",      "zh_tw"};
    for (const char* entry : hans)
        if (code == entry)
            return "zh_Hans";
    for (const char* entry : hant)
        if (code == entry)
            return "zh_Hant";
    return nullptr;
}

} // namespace

QJAdsFacade& QJAdsFacade::sharedInstance()
{
    auto& instance = _instance();
    if (!instance)
        instance.reset(new QJAdsFacade());
    return *instance;
}

// References taken from sharedInstance before this call dangle afterwards, so they must be fetched
// again.
void QJAdsFacade::reset()
{
    _instance().reset();
}

QJAdsFacade::QJAdsFacade()
{
    mDeviceModel = DeviceHelpers::kDesktopModel;
    // A comma separates pairs in the keyword text, so one inside the model name would split its
    // value in two.
    std::replace(mDeviceModel.begin(), mDeviceModel.end(), ',', '_');
    Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG, "Device model: %s\n", mDeviceModel.c_str());
    // This comes after the model is set because it builds the keyword map, which copies
    // mDeviceModel.
    setGuestPreferredLanguage(
        GameInitialiser::preferredLanguageCode([](const char* name) -> const char* { return std::getenv(name); }));
}

void QJAdsFacade::setGuestAge(int age)
{
    mGuestAgeGroup = ageGroupForAge(age);
    Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG, "Guest's age group has been set to %d\n",
                            mGuestAgeGroup);
    _generateAutomaticSegmentationKeywords();
}

void QJAdsFacade::setGuestIsPayer(int payer)
{
    mGuestIsPayer = payer;
    Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG,
                            "Guest 'is payer' value has been set to %d\n", payer);
    _generateAutomaticSegmentationKeywords();
}

// "zh-Hant-TW" becomes "zh_hant_tw" and is accepted as "zh_Hant"; "en-US" matches no Chinese
// variant and is cut to "en". A code shorter than two characters is rejected, which leaves the
// language empty rather than at its former value.
void QJAdsFacade::setGuestPreferredLanguage(const std::string& code)
{
    mGuestPreferredLanguage.clear();
    const std::string lowered = Torvane::StringHelper::toLower(code);
    std::string underscored = lowered;
    std::replace(underscored.begin(), underscored.end(), '-', '_');
    std::string accepted;
    if (const char* variant = _chineseVariant(underscored))
        accepted = variant;
    else if (lowered.size() >= 3)
        accepted = lowered.substr(0, 2);
    else if (lowered.size() == 2)
        accepted = lowered;
    if (accepted.empty()) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                "setGuestPreferredLanguage error: argument must be an ISO 639-1 language code "
                                "(e.g. 'en', 'de', 'zh_Hans', etc.)\n");
    } else {
        mGuestPreferredLanguage = accepted;
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG, "Guest's preferred language: %s\n",
                                accepted.c_str());
    }
    // Both run after a rejected code too: the number words then fall back to English and the
    // language keyword carries an empty value.
    _updateLocalizedNumberWords();
    _generateAutomaticSegmentationKeywords();
}

// Replaces the whole map from the current members, so a setter must store its value before calling
// this.
void QJAdsFacade::_generateAutomaticSegmentationKeywords()
{
    mAutomaticSegmentationKeywords = {
        {"QRT_rp_age", std::to_string(mGuestAgeGroup)},
        {"QRT_rp_dev", mDeviceModel},
        {"QRT_rp_lang", mGuestPreferredLanguage},
        {"QRT_rp_mon", std::to_string(mGuestIsPayer)},
        {"QRT_rp_rvs", "1"},
    };
}

// Gives pairs such as "QRT_rp_age:2,QRT_rp_dev:..." sorted without regard to case, with the custom
// keywords behind them in the form they were set.
std::string QJAdsFacade::getAutomaticSegmentationKeywords() const
{
    if (mAutomaticSegmentationKeywords.empty())
        return "";
    std::vector<std::string> pairs;
    for (const auto& [key, value] : mAutomaticSegmentationKeywords)
        pairs.push_back(key + ":" + value);
    std::sort(pairs.begin(), pairs.end(), _lessCaseInsensitive);
    std::string text;
    for (const std::string& pair : pairs)
        text += (text.empty() ? "" : ",") + pair;
    if (!mCustomSegmentationKeywords.empty())
        text += "," + mCustomSegmentationKeywords;
    return text;
}

// Leaves either all ten words, indexed by digit, or none once the file has parsed to an object. A
// language that is not in the file is replaced by "en".
void QJAdsFacade::_updateLocalizedNumberWords()
{
    const std::string path = GameSettings::ContentBasePath + "/" + kNumberWordsFile;
    std::ifstream file(path, std::ios::binary);
    const bool opened = file.is_open();
    std::string bytes;
    if (opened) {
        // Room for one byte more than the limit lets the size check below tell a file of exactly
        // the limit from a longer one without reading the rest.
        bytes.resize(static_cast<size_t>(kMaxNumberWordsBytes) + 1);
        file.read(&bytes[0], kMaxNumberWordsBytes + 1);
        // A short file ends the read early with the stream in a failed state, so gcount, not the
        // stream's state, tells how much arrived.
        bytes.resize(static_cast<size_t>(file.gcount()));
    }
    nlohmann::json words(nlohmann::json::value_t::discarded);
    if (opened && static_cast<std::streamsize>(bytes.size()) <= kMaxNumberWordsBytes)
        words = nlohmann::json::parse(bytes, nullptr, false);
    // A file that did not open, was too long or did not parse leaves words discarded, which is no
    // object. The words loaded earlier then stay in place.
    if (!words.is_object()) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR, "Number words not read from %s\n",
                                path.c_str());
    } else {
        auto language = words.find(mGuestPreferredLanguage);
        if (language == words.end() || !language->is_object())
            language = words.find("en");
        mLocalizedNumberWords.clear();
        for (int digit = 0; digit < 10 && language != words.end() && language->is_object(); ++digit) {
            auto word = language->find(std::to_string(digit));
            if (word == language->end() || !word->is_string()) {
                // One missing or non-text digit drops the words gathered so far, so a half-filled
                // list is never kept.
                mLocalizedNumberWords.clear();
                break;
            }
            mLocalizedNumberWords.push_back(word->get<std::string>());
        }
    }
    if (mLocalizedNumberWords.empty())
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG,
                                "The number words could not be updated for the selected language\n");
}

std::string QJAdsFacade::getLocalizedNumberWord(int digit) const
{
    if (digit < 0 || digit > 9 || static_cast<size_t>(digit) >= mLocalizedNumberWords.size())
        return "";
    return mLocalizedNumberWords[static_cast<size_t>(digit)];
}

void QJAdsFacade::initializeRewardedVideo(AdRewardedVideoDelegate* delegate,
                                          const std::vector<std::string>& adUnitIds)
{
    // The group is 0 until setGuestAge has run, and the delegate and units are not recorded while
    // it is below 1.
    if (mGuestAgeGroup < 1) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                "SetGuestAge must be called before rewarded video can be initialized\n");
        return;
    }
    PlaceholderAdClient::initializeRewardedVideo(delegate, adUnitIds);
}

void QJAdsFacade::terminateRewardedVideo()
{
    PlaceholderAdClient::terminateRewardedVideo();
}

void QJAdsFacade::setRewardedVideoParentalGateType(int type)
{
    static const char* const names[] = {"Default Addition", "Custom Addition", "Default Transcription",
                                        "Custom Transcription"};
    // The range check guards only the lookup in names; a type outside 0 to 3 is still stored.
    if (type >= 0 && type <= 3)
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG, "Parental gate type: %s\n",
                                names[type]);
    PlaceholderAdClient::setParentalGateType(type);
}

bool QJAdsFacade::checkRewardedVideoParentalGateAnswer(const std::string& answer)
{
    return PlaceholderAdClient::checkParentalGateAnswer(answer);
}

// Works byte by byte, so each byte of a multi-byte UTF-8 character gets its own escape: "a b#"
// becomes "a%20b%23". The percent sign is escaped too, so text must not pass through twice.
// Characters such as "&" and "," stay as they are unless alsoEscaped names them; it must not be
// null.
std::string QJAdsFacade::percentEscaped(const std::string& text, const char* alsoEscaped)
{
    // What may stand in a query as it is; "#" would end the query, so it goes escaped.
    static const char* const allowed = "-._~!*'();:@&=+$,/?[]";
    static const char* const hex = "0123456789ABCDEF";
    std::string escaped;
    for (unsigned char c : text) {
        const bool plain = std::isalnum(c) && c < 0x80;
        // strchr also finds the terminating zero of a string, so a zero byte has to be ruled out
        // by hand; it comes out as "%00".
        const bool urlCharacter = c != '\0' && std::strchr(allowed, c);
        if ((plain || urlCharacter) && (c == '\0' || !std::strchr(alsoEscaped, c))) {
            escaped += static_cast<char>(c);
        } else {
            escaped += '%';
            escaped += hex[c >> 4];
            escaped += hex[c & 0x0F];
        }
    }
    return escaped;
}

// Keywords given by the caller win over automatic ones of the same name. Given "QRT_rp_age:5,foo",
// the names taken are QRT_rp_age and foo, so the age from the map is left out and the other four
// automatic pairs follow.
std::string QJAdsFacade::queryParameterForKeywords(const std::string& keywords) const
{
    std::vector<std::string> items;
    const std::string given = _trimmed(keywords);
    if (!given.empty())
        items.push_back(given);
    std::set<std::string> taken;
    for (const std::string& item : items) {
        size_t start = 0;
        while (start <= item.size()) {
            size_t end = item.find(',', start);
            if (end == std::string::npos)
                end = item.size();
            const std::string part = item.substr(start, end - start);
            // The name is the part before the first colon, or the whole part without one. It is
            // compared exactly, including case and inner spaces.
            taken.insert(part.substr(0, part.find(':')));
            // When no comma is left, end is the item's size, so start moves past it and the loop
            // stops.
            start = end + 1;
        }
    }
    for (const auto& [key, value] : mAutomaticSegmentationKeywords)
        if (!taken.count(key))
            items.push_back(key + ":" + value);
    std::string result;
    if (!items.empty()) {
        std::string joined;
        for (const std::string& item : items)
            joined += (joined.empty() ? "" : ",") + item;
        result = "&q=" + percentEscaped(joined);
    }
    if (!mCustomSegmentationKeywords.empty())
        result += "," + mCustomSegmentationKeywords;
    return result;
}

std::string QJAdsFacade::queryParameterForOmbrelSDK()
{
    return std::string("&omb_nv=") + percentEscaped(kOmbrelVersion);
}

} // namespace Rururuvo
