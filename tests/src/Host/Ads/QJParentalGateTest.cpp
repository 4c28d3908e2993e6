#include "Host/Ads/PlaceholderAdClient.h"
#include "Host/Ads/QJAdsFacade.h"
#include "Host/Ads/QJParentalGate.h"

#include "Game/GameSettings.h"
#include "Utilities/Random.h"

#include "support/RecordingAlertPresenter.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace Rururuvo;

namespace {

// Delegate and video ad in one, writing one line per call.
struct Recorder : QJParentalGateDelegate, QJParentalGateVideoAd {
    void parentalGateShouldAppear(const std::string* question) override
    {
        calls.push_back(question ? "appear " + *question : "appear none");
    }
    void parentalGateWasCanceled() override { calls.push_back("canceled"); }
    void parentalGateWasSucceded() override { calls.push_back("succeeded"); }
    void parentalGateWasFailed() override { calls.push_back("failed"); }
    void pause() override { calls.push_back("pause"); }
    void trackEvent(const std::string& event) override { calls.push_back(event); }
    std::vector<std::string> calls;
};

class QJParentalGateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GameSettings::ContentBasePath = CONTENT_DIR;
        QJAdsFacade::reset();
        QJAdsFacade::sharedInstance().setGuestPreferredLanguage("en");
        PlaceholderAdClient::resetParentalGateSettings();
        QJParentalGate::setAlertPresenter(&mAlerts);
    }
    void TearDown() override
    {
        QJParentalGate::setAlertPresenter(nullptr);
        PlaceholderAdClient::resetParentalGateSettings();
        QJAdsFacade::reset();
        GameSettings::ContentBasePath.clear();
    }

    // Seeds the random source so that an addition gate asks 7 + 5.
    static void seedForSevenPlusFive()
    {
        for (uint32_t seed = 1; seed < 100000; ++seed) {
            Torvane::Random::seed(seed);
            const int a = QJParentalGate::randomNumberBetween(2, 9);
            const int b = QJParentalGate::randomNumberBetween(2, 9);
            if (a == 7 && b == 5) {
                Torvane::Random::seed(seed);
                return;
            }
        }
        FAIL() << "no seed asks 7 + 5";
    }

    HostTest::RecordingAlertPresenter mAlerts;
};

TEST_F(QJParentalGateTest, TypesDecideTheAlertAndTheQuestionText)
{
    struct Case {
        int type;
        bool alert;
        const char* appear;
    };
    const Case cases[] = {
        {0, true, "appear 7+5=?"}, {1, false, "appear 7+5=?"}, {2, true, nullptr}, {3, false, nullptr},
        {7, false, "appear none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        PlaceholderAdClient::setParentalGateType(c.type);
        seedForSevenPlusFive();
        Recorder recorder;
        QJParentalGate gate;
        gate.setDelegate(&recorder);
        gate.setVideoAd(&recorder);
        mAlerts.shown.clear();
        gate.show();
        ASSERT_EQ(mAlerts.shown.size(), c.alert ? 1u : 0u);
        ASSERT_EQ(recorder.calls.size(), 3u);
        const std::string appear = c.appear ? c.appear : "appear " + gate.numberWords();
        EXPECT_EQ(recorder.calls, (std::vector<std::string>{appear, "pause", "pg_open"}));
        if (c.alert) {
            const HostAlertRequest& alert = mAlerts.shown.front();
            EXPECT_EQ(alert.title, "Parental Gate");
            EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Cancel", "Continue"}));
            EXPECT_TRUE(alert.digitField);
            EXPECT_EQ(alert.message, c.type == 0 ? "Please solve the following problem to continue:\n7 + 5 = ?"
                                                 : "Enter the numbers below to visit this destination:\n" +
                                                       gate.numberWords());
        }
    }
}

TEST_F(QJParentalGateTest, AnswersReportInTheirOrder)
{
    struct Case {
        int button;
        const char* digits;
        std::vector<std::string> after;
    };
    const std::vector<Case> cases = {
        {1, "12", {"pg_success", "succeeded"}},
        {1, " 12", {"pg_success", "succeeded"}},
        {1, "13", {"failed", "pg_fail"}},
        {1, "", {"failed", "pg_fail"}},
        {1, "abc", {"failed", "pg_fail"}},
        {0, "12", {"canceled", "pg_close"}},
        {-1, "", {"canceled", "pg_close"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.button) + " " + c.digits);
        seedForSevenPlusFive();
        Recorder recorder;
        QJParentalGate gate;
        gate.setDelegate(&recorder);
        gate.setVideoAd(&recorder);
        gate.show();
        recorder.calls.clear();
        mAlerts.answer(c.button, c.digits);
        EXPECT_EQ(recorder.calls, c.after);
    }
    // The application's own gate (type 1) checks the typed answer itself.
    PlaceholderAdClient::setParentalGateType(1);
    seedForSevenPlusFive();
    Recorder recorder;
    QJParentalGate gate;
    gate.setDelegate(&recorder);
    gate.show();
    EXPECT_FALSE(gate.checkAnswer("13"));
    EXPECT_TRUE(gate.checkAnswer("12"));
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"appear 7+5=?", "failed", "succeeded"}));
}

TEST_F(QJParentalGateTest, ClosingOrDroppingTheGateTakesItsAlertBack)
{
    // Closing the built-in alert's gate, or destroying it, leaves no question
    // up that nobody would hear the answer of; the application's own gate
    // (type 1) has no alert and its close changes nothing.
    for (int type : {0, 2}) {
        SCOPED_TRACE(type);
        PlaceholderAdClient::setParentalGateType(type);
        Recorder recorder;
        {
            QJParentalGate kept;
            kept.setDelegate(&recorder);
            kept.show();
            QJParentalGate closed;
            closed.setDelegate(&recorder);
            closed.show();
            ASSERT_EQ(mAlerts.shown.size(), 2u);
            recorder.calls.clear();
            closed.close();
            ASSERT_EQ(mAlerts.shown.size(), 1u);
            EXPECT_EQ(mAlerts.shown.front().owner, &kept);
        }
        EXPECT_TRUE(mAlerts.shown.empty());
        EXPECT_TRUE(recorder.calls.empty());
    }
}

TEST_F(QJParentalGateTest, TranscriptionsSpellFourDifferentDigits)
{
    PlaceholderAdClient::setParentalGateType(2);
    const std::vector<std::string> english = {"zero", "one", "two",   "three", "four",
                                              "five", "six", "seven", "eight", "nine"};
    Torvane::Random::seed(1234);
    std::set<int> solutions;
    for (int round = 0; round < 1000; ++round) {
        QJParentalGate gate;
        gate.newQuestion();
        std::istringstream words(gate.numberWords());
        std::string word;
        std::vector<int> digits;
        while (words >> word) {
            const auto found = std::find(english.begin(), english.end(), word);
            ASSERT_NE(found, english.end()) << gate.numberWords();
            digits.push_back(static_cast<int>(found - english.begin()));
        }
        ASSERT_EQ(digits.size(), 4u) << gate.numberWords();
        EXPECT_NE(digits[0], 0);
        EXPECT_EQ(std::set<int>(digits.begin(), digits.end()).size(), 4u);
        EXPECT_EQ(gate.solution(), digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3]);
        solutions.insert(gate.solution());
    }
    EXPECT_GT(solutions.size(), 900u) << "questions repeat too often";
}

TEST_F(QJParentalGateTest, WithoutAnAlertTheGateStaysShut)
{
    QJParentalGate::setAlertPresenter(nullptr);
    Recorder recorder;
    QJParentalGate gate;
    gate.setDelegate(&recorder);
    gate.show();
    ASSERT_FALSE(recorder.calls.empty());
    EXPECT_EQ(recorder.calls.front(), "failed");
    // An answer that comes after the gate is gone reaches nobody.
    QJParentalGate::setAlertPresenter(&mAlerts);
    {
        QJParentalGate shortLived;
        shortLived.setDelegate(&recorder);
        shortLived.show();
    }
    recorder.calls.clear();
    mAlerts.answer(1, "0");
    EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(QJParentalGateTest, TheLastLoadedCreativeSwitchesTheGate)
{
    struct Case {
        std::vector<const char*> loads;
        bool enabled;
    };
    const std::vector<Case> cases = {
        {{"<p><QJAdsParentalGate>show</QJAdsParentalGate></p>"}, true},
        {{"<QJADSPARENTALGATE>SHOW</QJADSPARENTALGATE>"}, true},
        {{"&lt;QJAdsParentalGate&gt;show&lt;/QJAdsParentalGate&gt;"}, true},
        {{"<QJAdsParentalGate>hide</QJAdsParentalGate>"}, false},
        {{"<QJAdsParentalGate>show</QJAdsParentalGate>", PlaceholderAdClient::kPlaceholderMarkup}, false},
    };
    for (const Case& c : cases) {
        RichMediaAdController first;
        RichMediaAdController second;
        first.loadAd(c.loads[0]);
        if (c.loads.size() > 1)
            second.loadAd(c.loads[1]);
        EXPECT_EQ(PlaceholderAdClient::getParentalGateEnabled(), c.enabled) << c.loads.back();
    }
}

TEST_F(QJParentalGateTest, DestinationsOpenOnlyAfterATouchAndTheGate)
{
    std::vector<std::string> opened;
    Recorder recorder;
    RichMediaAdController creative;
    creative.setDelegate(&recorder);
    creative.setOpener([&](const std::string& address) { opened.push_back(address); });

    // Untouched: nothing opens, no gate.
    creative.loadAd("<QJAdsParentalGate>show</QJAdsParentalGate>");
    creative.openDestination("https://example.test/a");
    creative.loadAd(PlaceholderAdClient::kPlaceholderMarkup);
    creative.openDestination("https://example.test/a");
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(mAlerts.shown.empty());

    creative.userInteracted();
    creative.openDestination("https://example.test/b");
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.test/b"});

    // Behind the gate the address waits for a success that someone acts on.
    creative.loadAd("<QJAdsParentalGate>show</QJAdsParentalGate>");
    creative.openDestination("https://example.test/c");
    ASSERT_EQ(mAlerts.shown.size(), 1u);
    mAlerts.answer(1, std::to_string(creative.gate()->solution()));
    EXPECT_EQ(recorder.calls.back(), "succeeded");
    EXPECT_EQ(opened.size(), 1u);
    creative.reShowViewController(true);
    EXPECT_EQ(opened.back(), "https://example.test/c");
    EXPECT_FALSE(PlaceholderAdClient::checkParentalGateAnswer("12")) << "no rewarded-video adapter asks";
}

} // namespace
