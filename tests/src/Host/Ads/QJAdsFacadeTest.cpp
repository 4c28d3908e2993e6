#include "Host/Ads/QJAdsFacade.h"

#include "support/LogLines.h"

#include "Game/GameSettings.h"
#include "Host/Ads/PlaceholderAdClient.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using Rururuvo::GameSettings;
using Rururuvo::PlaceholderAdClient;
using Rururuvo::QJAdsFacade;

namespace {

class QJAdsFacadeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GameSettings::ContentBasePath = CONTENT_DIR;
        QJAdsFacade::reset();
    }
    void TearDown() override
    {
        QJAdsFacade::reset();
        PlaceholderAdClient::terminateRewardedVideo();
        GameSettings::ContentBasePath.clear();
    }
};

TEST_F(QJAdsFacadeTest, AgesFallIntoTheGameSettingsGroups)
{
    QJAdsFacade& facade = QJAdsFacade::sharedInstance();
    const std::pair<int, int> cases[] = {{12, 4}, {13, 5}, {64, 11}, {65, 12}, {-1, 0}, {0, 1}, {3, 1}, {4, 2}};
    for (const auto& [age, group] : cases) {
        SCOPED_TRACE(age);
        facade.setGuestAge(age);
        EXPECT_EQ(facade.guestAgeGroup(), group);
        EXPECT_EQ(facade.automaticSegmentationKeywords().at("QRT_rp_age"), std::to_string(group));
    }
    // The settings' cached group plays no part.
    GameSettings::mAgeGroup = 9;
    facade.setGuestAge(20);
    EXPECT_EQ(facade.guestAgeGroup(), 7);
}

TEST_F(QJAdsFacadeTest, LanguageCodesAreNormalisedOrRefused)
{
    QJAdsFacade& facade = QJAdsFacade::sharedInstance();
    const std::pair<const char*, const char*> cases[] = {
        {"en", "en"},       {"pt-BR", "pt"},      {"zh-Hans-CN", "zh_Hans"}, {"zh-TW", "zh_Hant"},
        {"ZH_hk", "zh_Hant"}, {"zh-SG", "zh_Hans"}, {"x", ""},                 {"", ""},
    };
    for (const auto& [code, stored] : cases) {
        SCOPED_TRACE(code);
        facade.setGuestPreferredLanguage("de");
        facade.setGuestPreferredLanguage(code);
        EXPECT_EQ(facade.guestPreferredLanguage(), stored);
        EXPECT_EQ(facade.automaticSegmentationKeywords().at("QRT_rp_lang"), stored);
    }
}

TEST_F(QJAdsFacadeTest, KeywordsTheCallerGivesWinOverTheAutomaticOnes)
{
    QJAdsFacade& facade = QJAdsFacade::sharedInstance();
    facade.setGuestPreferredLanguage("en");
    facade.setGuestAge(30);
    EXPECT_EQ(facade.getAutomaticSegmentationKeywords(),
              "QRT_rp_age:8,QRT_rp_dev:Desktop,QRT_rp_lang:en,QRT_rp_mon:0,QRT_rp_rvs:1");

    EXPECT_EQ(facade.queryParameterForKeywords("  QRT_rp_age:3,foo:bar "),
              "&q=QRT_rp_age:3,foo:bar,QRT_rp_dev:Desktop,QRT_rp_lang:en,QRT_rp_mon:0,QRT_rp_rvs:1");
    EXPECT_EQ(facade.queryParameterForKeywords(""),
              "&q=QRT_rp_age:8,QRT_rp_dev:Desktop,QRT_rp_lang:en,QRT_rp_mon:0,QRT_rp_rvs:1");
    // The caller's text is escaped with the rest; the custom keywords follow as they are.
    facade.setCustomSegmentationKeywords("x y:1");
    EXPECT_EQ(facade.queryParameterForKeywords("a b:\"1\""),
              "&q=a%20b:%221%22,QRT_rp_age:8,QRT_rp_dev:Desktop,QRT_rp_lang:en,QRT_rp_mon:0,QRT_rp_rvs:1,x y:1");
    EXPECT_EQ(facade.getAutomaticSegmentationKeywords(),
              "QRT_rp_age:8,QRT_rp_dev:Desktop,QRT_rp_lang:en,QRT_rp_mon:0,QRT_rp_rvs:1,x y:1");
    EXPECT_EQ(QJAdsFacade::queryParameterForOmbrelSDK(), "&omb_nv=4.11.1");
}

TEST_F(QJAdsFacadeTest, EscapingLeavesOnlyWhatAQueryMayCarry)
{
    const std::pair<const char*, const char*> cases[] = {
        {"1.0 b", "1.0%20b"},
        {"a#b%c", "a%23b%25c"},
        {"\xC3\xA9<>", "%C3%A9%3C%3E"},
        {"k:v,w", "k:v,w"},
    };
    for (const auto& [text, escaped] : cases)
        EXPECT_EQ(QJAdsFacade::percentEscaped(text), escaped) << text;
    EXPECT_EQ(QJAdsFacade::percentEscaped("a:b,c/d~e", "!$&'()*+,/:;=?@~"), "a%3Ab%2Cc%2Fd%7Ee");
}

TEST_F(QJAdsFacadeTest, NumberWordsFollowTheLanguageAndFallBackToEnglish)
{
    QJAdsFacade& facade = QJAdsFacade::sharedInstance();
    struct Case {
        const char* language;
        int digit;
        const char* word;
    };
    const Case cases[] = {
        {"en", 3, "three"}, {"fr", 3, "trois"}, {"zh-Hant", 9, "\xE4\xB9\x9D"},
        // No words of its own: the English ones.
        {"pl", 7, "seven"}, {"en", 10, ""},     {"en", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        facade.setGuestPreferredLanguage(c.language);
        EXPECT_EQ(facade.getLocalizedNumberWord(c.digit), c.word);
    }
    // A missing file keeps the words it had.
    GameSettings::ContentBasePath = "/nonexistent";
    facade.setGuestPreferredLanguage("fr");
    EXPECT_EQ(facade.getLocalizedNumberWord(3), "three");
    QJAdsFacade::reset();
    EXPECT_EQ(QJAdsFacade::sharedInstance().getLocalizedNumberWord(3), "");
}

// The rewarded-video set-up is kept only once the guest's age is known;
// before that it is refused with an error and keeps nothing.
TEST_F(QJAdsFacadeTest, RewardedVideoIsSetUpOnlyWithAnAgeGroup)
{
    struct Delegate : Rururuvo::AdRewardedVideoDelegate {
    } delegate;
    const std::vector<std::string> units{"reward-a", "reward-b"};
    QJAdsFacade& facade = QJAdsFacade::sharedInstance();
    const int32_t severity = Torvane::Logger::mMinimalSeverityToLog;
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_DEBUG;
    const std::filesystem::path logFile =
        std::filesystem::temp_directory_path() / ("rururuvo-rewarded-" + std::to_string(getpid()) + ".txt");

    for (int age : {-1, -5}) {
        SCOPED_TRACE(age);
        facade.setGuestAge(age);
        std::string log;
        {
            TestSupport::StderrCapture capture(logFile);
            facade.initializeRewardedVideo(&delegate, units);
            log = capture.release();
        }
        EXPECT_NE(log.find("ERROR"), std::string::npos) << log;
        EXPECT_NE(log.find("SetGuestAge must be called before rewarded video can be initialized"), std::string::npos)
            << log;
        EXPECT_FALSE(PlaceholderAdClient::rewardedVideo().initialized);
        EXPECT_EQ(PlaceholderAdClient::rewardedVideo().delegate, nullptr);
        EXPECT_TRUE(PlaceholderAdClient::rewardedVideo().adUnitIds.empty());
    }

    // Age 0 is group 1, the youngest group that may be served.
    facade.setGuestAge(0);
    {
        TestSupport::StderrCapture capture(logFile);
        facade.initializeRewardedVideo(&delegate, units);
        EXPECT_EQ(capture.release().find("ERROR"), std::string::npos);
    }
    EXPECT_TRUE(PlaceholderAdClient::rewardedVideo().initialized);
    EXPECT_EQ(PlaceholderAdClient::rewardedVideo().delegate, &delegate);
    EXPECT_EQ(PlaceholderAdClient::rewardedVideo().adUnitIds, units);

    facade.terminateRewardedVideo();
    EXPECT_FALSE(PlaceholderAdClient::rewardedVideo().initialized);
    EXPECT_EQ(PlaceholderAdClient::rewardedVideo().delegate, nullptr);
    EXPECT_TRUE(PlaceholderAdClient::rewardedVideo().adUnitIds.empty());

    // A later refusal leaves an earlier set-up alone.
    facade.initializeRewardedVideo(&delegate, units);
    facade.setGuestAge(-1);
    {
        TestSupport::StderrCapture capture(logFile);
        facade.initializeRewardedVideo(nullptr, {});
    }
    EXPECT_EQ(PlaceholderAdClient::rewardedVideo().delegate, &delegate);
    EXPECT_EQ(PlaceholderAdClient::rewardedVideo().adUnitIds, units);

    std::filesystem::remove(logFile);
    Torvane::Logger::mMinimalSeverityToLog = severity;
}

} // namespace
