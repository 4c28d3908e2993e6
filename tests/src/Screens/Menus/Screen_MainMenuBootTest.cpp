/*
 * Follows the boot of the main menu frame by frame, from the question how many database update
 * steps are due to the open curtain. The FirstLoad property starts it, and its stages take
 * successive frames: the update steps, the closing messages, the atlases, six further loads and
 * the fade of the logo. Tests tell the stages apart by the message ids that frame returns and by
 * the files read so far. That the handshake is done is remembered in statics, so a second menu in
 * the same process skips it until resetStatics is called.
 */
#include "src/Screens/Menus/MainMenuTestSupport.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "Graphics/GUI/WidgetManager.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>

namespace {

using namespace Rururuvo;
using ScreensTest::MainMenuTest;

// Other ids may stand between the wanted ones: {1, 2} is found in {1, 5, 2}, while {2, 1} is not.
bool containsInOrder(const std::vector<int>& ids, const std::vector<int>& wanted)
{
    auto at = ids.begin();
    for (int id : wanted) {
        at = std::find(at, ids.end(), id);
        if (at == ids.end())
            return false;
        // Steps past the match, so an id wanted twice must also occur twice.
        ++at;
    }
    return true;
}

int count(const std::vector<int>& ids, int id)
{
    return static_cast<int>(std::count(ids.begin(), ids.end(), id));
}

int imageListReads(const TestSupport::MemoryFiles& files)
{
    int n = 0;
    for (const std::string& read : files.reads())
        n += read.size() > 10 && read.compare(read.size() - 10, 10, ".imagelist") == 0;
    return n;
}

std::string storedGUID()
{
    // Read as text because the column holds the number -1 before the boot and a text identifier
    // after it. With the database closed the result is "(no row)", which the test of the locked
    // database relies on.
    Torvane::DatabaseIterator row("EventValue", "PlayerData", "EventName='GUID'");
    return row.next() ? row.getStringAtIndex(0) : "(no row)";
}

class MainMenuBootTest : public MainMenuTest {
protected:
    void bootDatabase() { playerDatabase("INSERT INTO PlayerData(EventName, EventValue) VALUES ('EDOB', 20000101);"); }
};

TEST_F(MainMenuBootTest, OneStepPerFrameFromTheHandshakeToTheEnteredMenu)
{
    // Three reported steps take three frames of their own; a negative report counts as none.
    const struct {
        int reported;
        int steps;
    } cases[] = {{0, 0}, {3, 3}, {-2, 0}};
    bootDatabase();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reported);
        // Every case needs a fresh boot: without resetStatics the second one would skip the
        // handshake. The file store is kept, though, so the counts below are taken as a starting
        // point.
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
        Screen_MainMenu::resetStatics();
        const int atlasesBefore = imageListReads(*files);
        const int curtainSoundBefore = files->readsOf(sfx(120));
        updateSteps = c.reported;
        openMenu(withKey("FirstLoad", Torvane::Property(1)));

        std::vector<int> ids = frame();
        EXPECT_EQ(count(ids, MID_RequestDatabaseUpdateSteps), 1);
        Screen_MainMenu* screen = menu();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->mLoadProgressTotal, 19 + c.steps) << "19 atlases and the update steps";
        ASSERT_NE(screen->mWidgetMgr->getWidget(Screen_MainMenu::PROGRESS_BAR_ID), nullptr);

        // These are the frames 2 to 1 + steps, one update step in each; with no steps the closing
        // messages already come in frame 2.
        for (int step = 0; step < c.steps; ++step) {
            ids = frame();
            EXPECT_EQ(count(ids, MID_RunDatabaseUpdateStep), 1) << "frame " << step + 2;
            EXPECT_EQ(count(ids, MID_ReopenDatabase), 0);
        }
        ids = frame();
        EXPECT_EQ(count(ids, MID_RunDatabaseUpdateStep), 0);
        EXPECT_TRUE(containsInOrder(ids, {MID_ReopenDatabase, MID_PrepareContentFolder, MID_StartRewardContent,
                                          MID_LoadAds, MID_AnnounceDatabaseReady}));
        EXPECT_EQ(imageListReads(*files), atlasesBefore) << "the atlases come from the next frame on";

        for (int atlas = 1; atlas <= 19; ++atlas) {
            frame();
            EXPECT_EQ(imageListReads(*files) - atlasesBefore, atlas);
        }
        EXPECT_EQ(screen->mLoadProgress, screen->mLoadProgressTotal) << "the bar is full";

        // Character, achievements, notices, fonts, fluids, sounds.
        for (int step = 0; step < 6; ++step)
            frame();
        // The outro fades the logo over nine frames and ends the boot on the ninth.
        std::vector<int> alphas;
        // Each frame takes 32 off the alpha, starting from 255: 223, 191 and so on down to 31,
        // where the next step stops at 0 instead of going negative.
        for (int step = 0; step < 8; ++step) {
            frame();
            alphas.push_back(Screen_MainMenu::mLoadingAlpha);
        }
        EXPECT_EQ(alphas, (std::vector<int>{223, 191, 159, 127, 95, 63, 31, 0}));
        EXPECT_FALSE(screen->mLoadingDone);
        EXPECT_EQ(files->readsOf(sfx(120)), curtainSoundBefore);

        ids = frame();
        // The frame number adds up as 1 for the handshake, the update steps, 1 for the closing
        // messages, 19 atlases, 6 loads and 9 frames of fading, which is 36 plus the steps.
        EXPECT_TRUE(screen->mLoadingDone) << "entered on frame " << 36 + c.steps;
        EXPECT_EQ(screen->mWidgetMgr->getWidget(Screen_MainMenu::PROGRESS_BAR_ID), nullptr);
        EXPECT_EQ(count(ids, MID_InitPlayerData), 1);
        EXPECT_GT(files->readsOf(sfx(120)), curtainSoundBefore);
        EXPECT_EQ(screen->mCurtainDirection, -1);

        int opening = 0;
        // The limit of 30 lets a curtain that never opens fail the test instead of hanging it.
        while (screen->mCurtainDirection != 0 && opening < 30) {
            ids = frame();
            ++opening;
        }
        EXPECT_EQ(opening, 15) << "open in the fifteen frames after the entering one";
        EXPECT_EQ(screen->mCurtainAmount, 0.0f);
        // These are the ids of the last frame of the loop, the one in which the curtain came to
        // rest.
        EXPECT_EQ(count(ids, MID_ShowAdZone), 1) << "the open curtain shows the tile zone";
    }
}

TEST_F(MainMenuBootTest, WithoutAnAnswerTheRequestRepeatsAndTheBootWaits)
{
    bootDatabase();
    answerUpdateSteps = false;
    openMenu(withKey("FirstLoad", Torvane::Property(1)));
    EXPECT_EQ(count(frame(), MID_RequestDatabaseUpdateSteps), 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(frame(), std::vector<int>{MID_RequestDatabaseUpdateSteps}) << i;
    EXPECT_EQ(menu()->mCurrentLoadStep, 0);
    EXPECT_EQ(imageListReads(*files), 0);
}

// The host found the player database locked by another program: it tells
// the player and opens the copy once free. Until then nothing of the boot
// reads the copy (the age question, the levels): only the reopen is asked.
TEST_F(MainMenuBootTest, WhileTheHostWaitsForTheLockedDatabaseTheBootGoesNoFurther)
{
    bootDatabase();
    // Taken while the database is still open, since the path is needed below to open it again.
    const std::string path = sqlite3_db_filename(Torvane::DatabaseManager::getDatabase(0), "main");
    openMenu(withKey("FirstLoad", Torvane::Property(1)));
    EXPECT_EQ(count(frame(), MID_RequestDatabaseUpdateSteps), 1);
    // Closed after the handshake was answered with 0 steps, so the boot stands right before its
    // closing messages.
    Torvane::DatabaseManager::closeDatabase();
    GameSettings::playerDatabaseAwaited = true;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(frame(), std::vector<int>{MID_ReopenDatabase}) << i;
    EXPECT_EQ(imageListReads(*files), 0);
    EXPECT_EQ(storedGUID(), "(no row)");

    // Here the test acts as the host: it opens the copy and lowers the flag before the next frame,
    // which then sends the reopen request together with the messages held back so far.
    ASSERT_TRUE(Torvane::DatabaseManager::openDatabase(path));
    GameSettings::playerDatabaseAwaited = false;
    EXPECT_TRUE(containsInOrder(frame(), {MID_ReopenDatabase, MID_PrepareContentFolder, MID_StartRewardContent,
                                          MID_LoadAds, MID_AnnounceDatabaseReady}));
    EXPECT_NE(storedGUID(), "-1") << "the install got its identifier from the copy";
}

TEST_F(MainMenuBootTest, TheInstallGetsItsIdentifierOnceAndALaterMenuSkipsTheHandshake)
{
    bootDatabase();
    openMenu(withKey("FirstLoad", Torvane::Property(1)));
    // With no update steps, the first frame is the handshake and the second sends the closing
    // messages, by which time the identifier is stored.
    frame();
    frame();
    const std::string first = storedGUID();
    EXPECT_NE(first, "-1");
    EXPECT_EQ(first.size(), 36u) << first;
    EXPECT_GT(GameSettings::getGUID(), 0) << "the rules read it back";

    // Only the screens are reset and the statics are kept, which is what lets the next menu skip
    // the handshake.
    Torvane::ScreenManager::reset();
    ScreensTest::installScreenLoader();
    openMenu(withKey("FirstLoad", Torvane::Property(1)));
    const std::vector<int> ids = frame();
    EXPECT_EQ(count(ids, MID_RequestDatabaseUpdateSteps), 0);
    EXPECT_EQ(count(ids, MID_ReopenDatabase), 1) << "straight to the closing messages";
    // The second boot finds an identifier in place of -1 and must leave it as it is.
    EXPECT_EQ(storedGUID(), first);
}

} // namespace
