/*
 * Follows store-page requests from a broadcast message to what the player gets: a processing
 * screen, a store sheet over it, or an opened web address. A message passes from the forwarder to
 * the dispatcher and on to StorePages, and frame() then delivers what the sheet has handed over.
 * Each test starts with only the main menu on the stack and both links loaded. ScriptedSheet takes
 * the place of the local sheet where a test must choose the moment a load ends.
 */
#include "support/ScreensTestSupport.h"

#include "Host/HostLinks.h"
#include "Screens/Base/ScreenTypes.h"
#include "Host/HostMessageDispatcher.h"
#include "Host/HostMessageIds.h"
#include "Host/HostServices.h"
#include "Host/LocalStoreSheet.h"
#include "Host/RururuvoMessageForwarder.h"
#include "Host/StorePages.h"
#include "Host/StoreSheet.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/MainThreadQueue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Rururuvo;
using ScreensTest::stackIds;
using Ids = std::vector<unsigned int>;

namespace {

const char* const kDovel = "https://store.example/dovel";
const char* const kKorrin = "https://redirect.example/itunes/jqxiphone";

// Records addresses instead of opening them, so an empty list means that no page was opened.
struct RecordingServices : HostServices {
    void openAddress(const std::string& address) override { opened.push_back(address); }
    void setIdleTimerDisabled(bool) override {}
    void quitMainLoop() override {}
    std::vector<std::string> opened;
};

// A sheet whose load the test ends by hand.
struct ScriptedSheet : StoreSheet {
    bool isAvailable() const override { return available; }
    void load(const std::string& title, std::function<void(bool)> completion) override
    {
        titles.push_back(title);
        // Only stored, so the load stays open until the test calls pending with its result. A
        // further load replaces it.
        pending = std::move(completion);
    }
    void present(std::function<void()> closed) override
    {
        ++presented;
        close = std::move(closed);
    }
    // Cleared by a test to reach the path that does without a sheet.
    bool available = true;
    std::vector<std::string> titles;
    std::function<void(bool)> pending;
    std::function<void()> close;
    int presented = 0;
};

class StorePagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The queue and the screen manager are static, so anything left by an earlier test would
        // otherwise take part in this one.
        Torvane::MainThreadQueue::reset();
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
        Torvane::ScreenManager::pushScreen(ST_MainMenu);
        Torvane::ScreenManager::commitScreenChanges();
        Torvane::ScreenManager::update(0.0f);
        // mkdtemp writes the generated name over the X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/store-pages-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
        links("Dovel," + std::string(kDovel) + "\nKorrin," + kKorrin + "\n");
        // The pages are built from the dispatcher's links and so cannot be passed to its
        // constructor; they are attached here.
        mDispatcher.setStorePages(&mPages);
    }

    void TearDown() override
    {
        Torvane::ScreenManager::reset();
        Torvane::MainThreadQueue::reset();
        std::filesystem::remove_all(mFolder);
    }

    void links(const std::string& text)
    {
        // The temporary stream is destroyed at the end of this statement, which writes out and
        // closes the file before loadLinks reads it.
        std::ofstream(mFolder + "/links.csv") << text;
        mDispatcher.loadLinks(mFolder + "/links.csv");
    }

    // True when the host took the message.
    bool send(int id, int skip = -1)
    {
        // The recorder sees only what the host lets through, so after this clearing a count of 0
        // means that the host kept the message. Later counts in a test therefore start from the
        // latest send.
        game.messages.clear();
        Torvane::Message message(Torvane::MC_APPLICATION, id);
        // A negative skip leaves the key out altogether, which is not the same message as one with
        // the value 0.
        if (skip >= 0)
            message.mProperties.setValueForKey("skipSKStore", Torvane::Property(skip));
        Torvane::BroadcastManager::getInstancePtr()->messageTx(message);
        return game.count(id) == 0;
    }

    // As the host's frame: what the workers and sheets handed over, then the screens.
    static void frame()
    {
        Torvane::MainThreadQueue::drain();
        Torvane::ScreenManager::update(1.0f / 60.0f);
    }

    // The player backs out: the screen pops itself during the screens' update.
    static void leaveProcessingScreen()
    {
        Torvane::ScreenManager::popScreen(false, false);
        Torvane::ScreenManager::commitScreenChanges();
        Torvane::ScreenManager::update(1.0f / 60.0f);
    }

    std::string mFolder;
    RecordingServices mServices;
    // Members are built in the order of declaration, and those below take this one or its links,
    // so it must stay above them. The sheet and the pages get the links before SetUp has loaded
    // any and have to see later loads as well.
    HostMessageDispatcher mDispatcher{mServices, {"org.rururuvo.desktop", "0.1.0", "abc", "2026", "d"}};
    RururuvoMessageForwarder mForwarder{&mDispatcher};
    LocalStoreSheet mSheet{mServices, mDispatcher.links()};
    StorePages mPages{mServices, mSheet, mDispatcher.links()};
    ScreensTest::BusRecorder game;
};

// Each frame is one stage: the first shows the processing screen, the second ends the load and
// shows the sheet, the third closes the sheet and removes the screen. For the local sheet, showing
// means opening the web address.
TEST_F(StorePagesTest, TheSheetShowsOverTheProcessingScreenWhichGoesWhenItCloses)
{
    EXPECT_TRUE(send(MID_OpenKorrinStorePage));
    frame();
    EXPECT_EQ(stackIds(), (Ids{ST_MainMenu, ST_Processing}));
    auto* processing = dynamic_cast<ScreensTest::PlainScreen*>(Torvane::ScreenManager::peekTop());
    ASSERT_NE(processing, nullptr);
    EXPECT_EQ(processing->properties["product"].asString(), "Korrin");
    EXPECT_TRUE(mServices.opened.empty()) << "nothing before the load ends";

    frame();
    EXPECT_TRUE(mPages.showingSKStore());
    EXPECT_EQ(mServices.opened, std::vector<std::string>{kKorrin});
    ASSERT_EQ(game.count(MID_PauseProcessing), 1);
    EXPECT_EQ(game.last(MID_PauseProcessing)->mProperties["Paused"].asInt(), 1);

    frame();
    EXPECT_FALSE(mPages.showingSKStore());
    EXPECT_EQ(stackIds(), Ids{ST_MainMenu});
    // A second pop would take the main menu away, so one more frame is run before the stack is
    // checked again.
    frame();
    EXPECT_EQ(stackIds(), Ids{ST_MainMenu}) << "popped once";
}

// With the skip flag at 1 the address opens without a load, and no processing screen is left on
// the stack.
TEST_F(StorePagesTest, SkippingTheSheetOpensTheWebAddressAndOnlyWebAddressesOpen)
{
    struct Case {
        int id;
        int skip;
        std::vector<std::string> opened;
        bool handled;
    };
    const Case cases[] = {
        {MID_OpenFullVersionStorePage, 1, {kDovel}, true},
        {MID_OpenKorrinStorePage, 1, {kKorrin}, true},
        // Only a paid-edition page of another kind: passed on, nothing opened.
        {MID_OpenDovelStorePage, 1, {}, false},
        {MID_OpenDovelStorePage, -1, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        mServices.opened.clear();
        EXPECT_EQ(send(c.id, c.skip), c.handled);
        frame();
        EXPECT_EQ(mServices.opened, c.opened);
        EXPECT_EQ(stackIds(), Ids{ST_MainMenu});
    }

    // Replaces both links, one with a file address and one with none. Neither may open, whether
    // the sheet is skipped or not.
    links("Dovel,file:///etc/passwd\nKorrin,\n");
    mServices.opened.clear();
    send(MID_OpenFullVersionStorePage, 1);
    send(MID_OpenKorrinStorePage, 1);
    EXPECT_TRUE(mServices.opened.empty());
    // Through the sheet: the load fails, the processing screen goes.
    send(MID_OpenFullVersionStorePage);
    // The processing screen appears even though this load will fail; the failure arrives in the
    // next frame and takes the screen away.
    frame();
    EXPECT_EQ(stackIds(), (Ids{ST_MainMenu, ST_Processing}));
    frame();
    EXPECT_EQ(stackIds(), Ids{ST_MainMenu});
    EXPECT_TRUE(mServices.opened.empty());
}

TEST_F(StorePagesTest, ALateSheetIsNotShownOnceThePlayerLeftOrBackedOut)
{
    // Backed out: the processing screen tells the host and goes by itself.
    send(MID_OpenFullVersionStorePage);
    frame();
    EXPECT_FALSE(send(MID_CancelStoreSheet)) << "passed on";
    EXPECT_TRUE(mPages.cancelledSKStore());
    // The cancel was noted before the load ended, so the result delivered in this frame must
    // neither show the sheet nor pause the processing screen.
    frame();
    EXPECT_FALSE(mPages.showingSKStore());
    EXPECT_TRUE(mServices.opened.empty());
    EXPECT_EQ(game.count(MID_PauseProcessing), 0);
    leaveProcessingScreen();

    // Left before the load ended.
    send(MID_OpenKorrinStorePage);
    EXPECT_FALSE(mPages.cancelledSKStore()) << "a new request starts afresh";
    frame();
    // No cancel message is sent this time. That the processing screen has gone when the load ends
    // must be enough to hold the sheet back.
    leaveProcessingScreen();
    frame();
    EXPECT_TRUE(mServices.opened.empty());
    EXPECT_EQ(stackIds(), Ids{ST_MainMenu});
}

TEST_F(StorePagesTest, AFailedLoadRemovesTheProcessingScreenOnceOrElseOpensTheWebAddress)
{
    ScriptedSheet sheet;
    // These pages are called directly, because the dispatcher still points to mPages.
    StorePages pages(mServices, sheet, mDispatcher.links());

    pages.buyFullVersion(false);
    frame();
    ASSERT_EQ(sheet.titles, std::vector<std::string>{"Dovel"});
    // Called outside frame(), and the stack is checked with no update in between, so the removal
    // has to take effect within this call.
    sheet.pending(false);
    EXPECT_EQ(stackIds(), Ids{ST_MainMenu});
    EXPECT_TRUE(mServices.opened.empty());

    // The player left first: the web page stands in for the sheet.
    pages.buyFullVersionKorrin(false);
    frame();
    leaveProcessingScreen();
    // The same failure as before, but with the processing screen already gone. That difference
    // decides whether the web address opens.
    sheet.pending(false);
    EXPECT_EQ(mServices.opened, std::vector<std::string>{kKorrin});
    EXPECT_EQ(stackIds(), Ids{ST_MainMenu});

    // Without store sheets the web page opens at once.
    sheet.available = false;
    mServices.opened.clear();
    pages.buyFullVersion(false);
    frame();
    EXPECT_EQ(mServices.opened, std::vector<std::string>{kDovel});
    // Still the two loads from above: a sheet that is not available is not asked to load.
    EXPECT_EQ(sheet.titles.size(), 2u);
    EXPECT_EQ(stackIds(), Ids{ST_MainMenu});
}

} // namespace
