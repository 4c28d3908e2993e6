/*
 * Tests two duties of the common screen base: letting go of captured fingers when another screen
 * covers it, and taking a network report only while it waits for one. The network test sends real
 * broadcasts: a recorder plays the host and answers message 31 with report 32, which reaches both
 * screens.
 */
#include "support/ScreensTestSupport.h"

#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Math/ScreenCoord.h"
#include "Utilities/BroadcastManager.h"

#include <gtest/gtest.h>

using ScreensTest::PlainScreen;
using Torvane::Vector2;

namespace {

// A screen that waits for the network the way every game screen does.
class NetworkScreen : public PlainScreen, public Torvane::MessageReceiver {
public:
    NetworkScreen() : PlainScreen(40), Torvane::MessageReceiver(Torvane::MC_APPLICATION) {}
    bool messageRx(const Torvane::Message& message) override
    {
        bool connected = false;
        // False means this screen was not waiting. The report is then left unhandled and the value
        // in connected is not used.
        if (!_networkStatusArrived(message, connected))
            return false;
        answers.push_back(connected);
        return true;
    }
    std::vector<bool> answers;
};

class VLScreenTest : public ::testing::Test {
protected:
    void SetUp() override { Torvane::ScreenCoord::sScreenSize = Vector2(320.0f, 480.0f); }
};

TEST_F(VLScreenTest, BeingCoveredReleasesAFingerCapturedByAWidget)
{
    PlainScreen screen(6);
    auto* button = new Torvane::Widget_PushButton(10, Vector2(100.0f, 100.0f), Vector2(80.0f, 40.0f));
    screen.mWidgetMgr->addWidget(button, 0);
    EXPECT_EQ(screen.mWidgetMgr->mEventHandler, &screen);

    screen.touchDown(0, Vector2(100.0f, 100.0f));
    screen.mWidgetMgr->update(0.0f);
    // The touch must really be captured first, or the release checked below would prove nothing.
    ASSERT_EQ(button->mHeldFinger, 0);

    screen.beingStacked();
    EXPECT_EQ(button->mHeldFinger, -1) << "the button heard that it lost the finger";
    EXPECT_TRUE(screen.mWidgetMgr->mFingers.empty());
}

TEST_F(VLScreenTest, ANetworkReportCountsOnlyForTheScreenThatAsked)
{
    ScreensTest::BusRecorder host;
    bool connected = true;
    // The host reads connected by reference, so changing the variable later changes its next
    // answer.
    host.answers[31] = [&connected](const Torvane::Message&) {
        Torvane::Message report(Torvane::MC_APPLICATION, 32);
        report.mProperties.setValueForKey("IsConnected", Torvane::Property(connected ? 1 : 0));
        Torvane::BroadcastManager::getInstancePtr()->messageTx(report);
    };
    NetworkScreen asking;
    NetworkScreen bystander;
    EXPECT_FALSE(asking.mWaitingForNetwork);

    asking._checkNetwork();
    EXPECT_EQ(asking.answers, std::vector<bool>{true});
    EXPECT_FALSE(asking.mWaitingForNetwork);
    // Both screens listen on the same channel, so the bystander received this report too and had
    // to turn it down by its own waiting flag.
    EXPECT_TRUE(bystander.answers.empty()) << "a report nobody asked for changes nothing";

    connected = false;
    bystander._checkNetwork();
    EXPECT_EQ(bystander.answers, std::vector<bool>{false});
    EXPECT_EQ(asking.answers.size(), 1u);
}

} // namespace
