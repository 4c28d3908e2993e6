#include "Host/Ads/QJAdsFacade.h"

#include "Game/GameSettings.h"

#include <gtest/gtest.h>

#include <string>

using Rururuvo::GameSettings;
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

} // namespace
