#include "support/ScreenContentFixture.h"

#include "Graphics/GUI/WidgetManager.h"
#include "Host/HostMessageIds.h"
#include "Utilities/BroadcastManager.h"
#include "Math/ScreenCoord.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Extras/Screen_Processing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Rururuvo::Screen_Processing;
using Torvane::Property;
using Torvane::PropertyList;
using Torvane::Vector2;

namespace {

class ProcessingTest : public ScreensTest::ScreenContentTest {
protected:
    void SetUp() override
    {
        ScreenContentTest::SetUp();
        files->add("/Data/SN_Processing.xml",
                   ScreensTest::readFile(std::string(CONTENT_DIR) + "/Data/SN_Processing.xml"));
        bus->answers[Rururuvo::MID_CheckNetwork] = [this](const Torvane::Message&) {
            Torvane::Message reply(Torvane::MC_APPLICATION, Rururuvo::MID_ReportNetworkStatus);
            reply.mProperties.setValueForKey("IsConnected", Property(mConnected ? 1 : 0));
            Torvane::BroadcastManager::getInstancePtr()->messageTx(reply);
        };
    }

    Screen_Processing* wait(const std::string& product)
    {
        PropertyList keys;
        if (!product.empty())
            keys.setValueForKey("product", Property(product));
        return open<Screen_Processing>(Rururuvo::ST_Processing, keys);
    }

    static bool onTop() { return Torvane::ScreenManager::peekTop()->mName == Rururuvo::ST_Processing; }

    // The ids of the store messages sent, in order.
    std::vector<int> storeMessages() const
    {
        std::vector<int> ids;
        for (const Torvane::Message& m : bus->messages)
            if (m.mID == Rururuvo::MID_CancelStoreSheet || m.mID == Rururuvo::MID_OpenKorrinStorePage ||
                m.mID == Rururuvo::MID_OpenDovelStorePage)
                ids.push_back(m.mID);
        return ids;
    }

    bool mConnected = true;
};

TEST_F(ProcessingTest, WithoutTheSheetAfterFiveSecondsTheStorePageOpensByAddressAndTheScreenGoes)
{
    const struct {
        const char* product;
        int storeMessage;
    } cases[] = {{"Korrin", Rururuvo::MID_OpenKorrinStorePage}, {"Dovel", Rururuvo::MID_OpenDovelStorePage}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product);
        bus->messages.clear();
        ASSERT_NE(wait(c.product), nullptr);
        frames(299);
        EXPECT_TRUE(storeMessages().empty()) << "4.98 s waited";
        frames(2);
        EXPECT_EQ(storeMessages(), (std::vector<int>{Rururuvo::MID_CancelStoreSheet, c.storeMessage}));
        const Torvane::Message* open = bus->last(c.storeMessage);
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->mProperties.getValueForKey("skipSKStore")->asInt(), 1);
        frames(1);
        EXPECT_FALSE(onTop()) << "gone by the next frame";
        EXPECT_EQ(storeMessages().size(), 2u);
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
    }
}

TEST_F(ProcessingTest, NoNetworkAtTheCheckFallsBackAtTheFirstUpdate)
{
    mConnected = false;
    ASSERT_NE(wait("Korrin"), nullptr);
    EXPECT_EQ(bus->count(Rururuvo::MID_CheckNetwork), 1);
    frames(1);
    EXPECT_EQ(storeMessages(), (std::vector<int>{Rururuvo::MID_CancelStoreSheet, Rururuvo::MID_OpenKorrinStorePage}));
    frames(1);
    EXPECT_FALSE(onTop());
}

TEST_F(ProcessingTest, TheShownSheetFreezesTheScreenUntilTheHostTakesItAway)
{
    Screen_Processing* screen = wait("Korrin");
    ASSERT_NE(screen, nullptr);
    frames(6);
    Torvane::Message paused(Torvane::MC_APPLICATION, Rururuvo::MID_PauseProcessing);
    paused.mProperties.setValueForKey("Paused", Property(1));
    Torvane::BroadcastManager::getInstancePtr()->messageTx(paused);
    const Vector2 cancel = screen->mWidgetMgr->getWidget(Screen_Processing::CANCEL_BUTTON)->getLocalPosition();
    frames(600);
    EXPECT_TRUE(storeMessages().empty()) << "paused time does not count";
    EXPECT_EQ(screen->mWidgetMgr->getWidget(Screen_Processing::CANCEL_BUTTON)->getLocalPosition().y, cancel.y)
        << "the fade-in stopped where it was";
    EXPECT_TRUE(onTop());
}

TEST_F(ProcessingTest, TheBackKeyCancelsOnceFadesOutAndNeverOpensThePage)
{
    Screen_Processing* screen = wait("Korrin");
    ASSERT_NE(screen, nullptr);
    frames(294); // 4.9 s
    screen->backKeyPressed();
    screen->handleEvent(Screen_Processing::CANCEL_BUTTON, {}, nullptr);
    EXPECT_EQ(storeMessages(), (std::vector<int>{Rururuvo::MID_CancelStoreSheet}));
    frames(28);
    EXPECT_TRUE(onTop()) << "still fading out";
    frames(4);
    EXPECT_FALSE(onTop());
    EXPECT_EQ(storeMessages(), (std::vector<int>{Rururuvo::MID_CancelStoreSheet}));
}

TEST_F(ProcessingTest, AnUnknownProductCancelsTheSheetOnceAndTheScreenStays)
{
    ASSERT_NE(wait(""), nullptr);
    frames(600);
    EXPECT_EQ(storeMessages(), (std::vector<int>{Rururuvo::MID_CancelStoreSheet}));
    EXPECT_TRUE(onTop());
}

TEST_F(ProcessingTest, CancelButtonsWaitBesideTheirSideOrBelowTheScreen)
{
    const Vector2 screen(320.0f, 480.0f);
    EXPECT_EQ(Screen_Processing::startPositionFor(Vector2(96.0f, 300.0f), screen), Vector2(-160.0f, 300.0f));
    EXPECT_EQ(Screen_Processing::startPositionFor(Vector2(224.0f, 300.0f), screen), Vector2(480.0f, 300.0f));
    EXPECT_EQ(Screen_Processing::startPositionFor(Vector2(160.0f, 300.0f), screen), Vector2(160.0f, 600.0f));

    Screen_Processing* waiting = wait("Korrin");
    ASSERT_NE(waiting, nullptr);
    Torvane::Widget* cancel = waiting->mWidgetMgr->getWidget(Screen_Processing::CANCEL_BUTTON);
    const Vector2 layout = waiting->mLayoutPositions[Screen_Processing::CANCEL_BUTTON];
    frames(1);
    EXPECT_GT(cancel->getLocalPosition().y, layout.y + 100.0f) << "rising from below";
    frames(40);
    EXPECT_NEAR(cancel->getLocalPosition().y, layout.y, 0.5f);
}

} // namespace
