#include "src/Screens/Level/WaterTestEndFixture.h"

#include "support/AsOrdinaryUser.h"
#include "support/StorageFaultFiles.h"

#include "PlayerData/ProgressBookings.h"
#include "PlayerData/ResultJournal.h"
#include "Host/FrameLoop.h"
#include "Host/HostLifecycle.h"
#include "Host/StorageFaultAlert.h"
#include "Screens/Results/Screen_MenuOverlay.h"
#include "Screens/Results/Screen_Popup.h"
#include "src/Host/HostTestSupport.h"

#include <deque>
#include <functional>
#include <map>

using LevelEndSupport::LevelEndTest;
using Rururuvo::GameSettings;
using Rururuvo::ProgressBookings;
using Rururuvo::Screen_Popup;

namespace {

namespace fs = std::filesystem;

// The desktop's modal: the first alert covers the game (the lifecycle stops
// the frames and puts the pause overlay over a level on top), the last one
// closed uncovers it.
class CoveringAlerts : public Rururuvo::HostAlertPresenter {
public:
    explicit CoveringAlerts(Rururuvo::HostLifecycle& lifecycle) : mLifecycle(lifecycle) {}

    void showAlert(Rururuvo::HostAlertRequest request) override
    {
        titles.push_back(request.title);
        const bool covers = mOpen.empty();
        mOpen.push_back(std::move(request));
        if (covers)
            mLifecycle.viewWillDisappear();
    }
    bool isAlertShowing() const override { return !mOpen.empty(); }
    void withdrawAlerts(const void*) override {}

    // The player presses OK.
    void answer()
    {
        if (mOpen.empty())
            return;
        mOpen.pop_front();
        if (mOpen.empty()) {
            mLifecycle.viewWillAppear(nullptr);
            mLifecycle.viewDidAppear();
        }
    }

    int shown(const std::string& title) const
    {
        int n = 0;
        for (const std::string& t : titles)
            n += t == title;
        return n;
    }

    std::vector<std::string> titles;

private:
    Rururuvo::HostLifecycle& mLifecycle;
    std::deque<Rururuvo::HostAlertRequest> mOpen;
};

using Dump = std::map<std::string, std::vector<std::string>>;

enum Fault { NoFault, FullDisk, OtherProgramsLock, MissingColumn, ReadOnlyFolder };
enum Freed { DuringPlay, AtTheNextStart };

// A level won with its keepsake through the real level screen and results
// pop-up, then Next, with the host's frame order: the screens' update, then
// the kept results' turn, and an alert covering the game until answered.
class PopupStorageFaultTest : public LevelEndTest {
protected:
    void SetUp() override
    {
        LevelEndTest::SetUp();
        for (const char* level : {"end_b", "end_c"}) {
            files->add(std::string("/Levels/") + level + ".png",
                       LevelEndSupport::readFixture("levels/level_end/wins_alone.png"));
            files->add(std::string("/Levels/") + level + ".xml", std::string("<Objects/>"));
        }
        ScreensTest::screenMakers()[Rururuvo::ST_Popup] = [] { return new Screen_Popup(); };
        ScreensTest::screenMakers()[Rururuvo::ST_MenuOverlay] = [] { return new Rururuvo::Screen_MenuOverlay(); };
        // Connections opened from here on go through the switchable faults.
        mFiles = std::make_unique<TestSupport::StorageFaultFiles>();
        playerDatabase("INSERT INTO CollectibleInfo (ID, Unlocked, Basename) VALUES (3, 0, 'keepsake_3');");
        sqlite3* db = Torvane::DatabaseManager::getDatabase(Torvane::DatabaseManager::firstEntryInMap());
        mDatabasePath = sqlite3_db_filename(db, "main");
        mFolder = fs::path(mDatabasePath).parent_path().string();
        mLoop = std::make_unique<Rururuvo::FrameLoop>(mSurface, [] { return 0.0; });
        mLifecycle = std::make_unique<Rururuvo::HostLifecycle>(*mLoop);
        mAlerts = std::make_unique<CoveringAlerts>(*mLifecycle);
        _wireAlerts();
        // What the host does once the player database is ready.
        ProgressBookings::start(journal());
    }

    void TearDown() override
    {
        TestSupport::StorageFaultFiles::setDiskFull(false);
        _releaseLock();
        ProgressBookings::reset();
        mAlerts.reset();
        mLifecycle.reset();
        mLoop.reset();
        LevelEndTest::TearDown();
        mFiles.reset();
    }

    std::string journal() const { return mFolder + "/" + Rururuvo::ResultJournal::kFileName; }

    static Screen_Popup* popup()
    {
        return dynamic_cast<Screen_Popup*>(Torvane::ScreenManager::getScreenWithName(Rururuvo::ST_Popup));
    }

    // One frame as the host runs it; under an alert the game is frozen and
    // the player answers it.
    void hostFrame()
    {
        if (mAlerts->isAlertShowing())
            mAlerts->answer();
        else
            Torvane::ScreenManager::update(1.0f / 60.0f);
        ProgressBookings::update(1.0f / 60.0f);
    }

    void hostFrames(int count)
    {
        for (int i = 0; i < count; ++i)
            hostFrame();
    }

    template <typename Condition>
    bool hostFramesUntil(Condition condition, int limit = 900)
    {
        for (int i = 0; i < limit && !condition(); ++i)
            hostFrame();
        return condition();
    }

    // Plays the first level with its keepsake found, wins, waits for the
    // results; the fault is taken once the level is in play.
    bool winWithKeepsake(Fault fault)
    {
        if (!play("end_a"))
            return false;
        hostFrames(60);
        take(fault);
        screen->mCurrentCollectible = 3;
        screen->mNewCollectible = true;
        screen->mCollectibleFound = true;
        screen->mTolvekCollectible = false;
        win(2);
        const bool idle = hostFramesUntil([] { return popup() && popup()->mState == 7; });
        if (!idle)
            ADD_FAILURE() << "the results' state " << (popup() ? popup()->mState : -1) << ", the stack "
                          << ::testing::PrintToString(ScreensTest::stackIds());
        return idle;
    }

    // Next on the results; true once the next level plays uncovered.
    bool next()
    {
        Screen_Popup* results = popup();
        if (!results)
            return false;
        const int loaded = bus->count(Rururuvo::MID_AnnounceLevelLoaded);
        results->handleEvent(1, Torvane::Widget::WidgetActionRet(), results->mWidgetMgr->getWidget(1));
        if (!hostFramesUntil([&] { return bus->count(Rururuvo::MID_AnnounceLevelLoaded) > loaded; }))
            return false;
        if (screen->mWorld && screen->mWorld->mGameState)
            holdVerdict();
        return hostFramesUntil([] { return !popup() && !Torvane::ScreenManager::isTransitioning(); });
    }

    void take(Fault fault)
    {
        switch (fault) {
        case NoFault: break;
        case FullDisk: TestSupport::StorageFaultFiles::setDiskFull(true); break;
        case OtherProgramsLock:
            ASSERT_EQ(sqlite3_open(mDatabasePath.c_str(), &mHolder), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(mHolder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
            break;
        case MissingColumn: _alter("ALTER TABLE LevelInfo RENAME COLUMN Stars TO StarsGone"); break;
        case ReadOnlyFolder:
            fs::permissions(mFolder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                         fs::perms::others_exec);
            fs::permissions(mDatabasePath, fs::perms::owner_read | fs::perms::others_read);
            mPlayer = std::make_unique<AsOrdinaryUser>();
            break;
        }
    }

    void free(Fault fault)
    {
        switch (fault) {
        case NoFault: break;
        case FullDisk: TestSupport::StorageFaultFiles::setDiskFull(false); break;
        case OtherProgramsLock: _releaseLock(); break;
        case MissingColumn: _alter("ALTER TABLE LevelInfo RENAME COLUMN StarsGone TO Stars"); break;
        case ReadOnlyFolder:
            mPlayer.reset();
            fs::permissions(mFolder, fs::perms::owner_all);
            fs::permissions(mDatabasePath, fs::perms::owner_read | fs::perms::owner_write);
            break;
        }
    }

    // The exit and a start without the fault: what the run kept in memory is
    // gone; the database is opened again and the journal stored.
    void exitAndStartWithout(Fault fault)
    {
        ProgressBookings::flush();
        Torvane::ScreenManager::reset();
        screen = nullptr;
        ProgressBookings::reset();
        Torvane::DatabaseManager::closeDatabase();
        free(fault);
        ASSERT_TRUE(Torvane::DatabaseManager::openDatabase(mDatabasePath));
        _wireAlerts();
        ProgressBookings::start(journal());
    }

    // Every row of every table, as the next start would read it.
    Dump dump() const
    {
        Dump tables;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(mDatabasePath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            return tables;
        std::vector<std::string> names;
        sqlite3_stmt* list = nullptr;
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &list,
                           nullptr);
        while (list && sqlite3_step(list) == SQLITE_ROW)
            names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
        sqlite3_finalize(list);
        for (const std::string& name : names) {
            sqlite3_stmt* rows = nullptr;
            sqlite3_prepare_v2(db, ("SELECT * FROM \"" + name + "\" ORDER BY rowid").c_str(), -1, &rows, nullptr);
            std::vector<std::string>& dumped = tables[name];
            while (rows && sqlite3_step(rows) == SQLITE_ROW) {
                std::string row;
                for (int c = 0; c < sqlite3_column_count(rows); ++c) {
                    const unsigned char* text = sqlite3_column_text(rows, c);
                    row += std::string(sqlite3_column_name(rows, c)) + "=" +
                           (text ? reinterpret_cast<const char*>(text) : "NULL") + " ";
                }
                dumped.push_back(row);
            }
            sqlite3_finalize(rows);
        }
        sqlite3_close(db);
        return tables;
    }

    std::unique_ptr<CoveringAlerts> mAlerts;
    std::string mDatabasePath;
    std::string mFolder;

private:
    void _wireAlerts()
    {
        CoveringAlerts* alerts = mAlerts.get();
        ProgressBookings::setRefusalListener([alerts](Rururuvo::StorageFault fault) {
            alerts->showAlert(Rururuvo::StorageFaultAlert::progressNotSaved(fault));
        });
        ProgressBookings::setLossListener(
            [alerts](Rururuvo::StorageFault fault) { alerts->showAlert(Rururuvo::StorageFaultAlert::progressLost(fault)); });
    }

    void _alter(const char* sql)
    {
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(mDatabasePath.c_str(), &other), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(other);
        sqlite3_close(other);
    }

    void _releaseLock()
    {
        if (mHolder)
            sqlite3_close(mHolder);
        mHolder = nullptr;
    }

    HostTestSupport::CountingSurface mSurface;
    std::unique_ptr<Rururuvo::FrameLoop> mLoop;
    std::unique_ptr<Rururuvo::HostLifecycle> mLifecycle;
    std::unique_ptr<AsOrdinaryUser> mPlayer;
    std::unique_ptr<TestSupport::StorageFaultFiles> mFiles;
    sqlite3* mHolder = nullptr;
};

// Whatever the database did with a won level's result (refused it for a
// moment, or until the game exits), every row the win touches ends as in the
// run without a fault, the player is told once, and Next starts the next
// level.
TEST_F(PopupStorageFaultTest, AWonLevelsResultLandsWholeAndOnceAndNextStartsTheNextLevel)
{
    ASSERT_TRUE(winWithKeepsake(NoFault));
    ASSERT_TRUE(next());
    ASSERT_EQ(GameSettings::currentLevelName, "LN_END_B");
    const Dump reference = dump();
    ASSERT_FALSE(reference.empty());
    ASSERT_TRUE(mAlerts->titles.empty());

    const struct {
        const char* name;
        Fault fault;
    } faults[] = {
        {"a full disk", FullDisk},
        {"another program's write lock", OtherProgramsLock},
        {"a missing column", MissingColumn},
        {"a read-only folder", ReadOnlyFolder},
    };
    const std::string refused = Torvane::TextManager::getString("PROGRESS_NOT_SAVED_HEADER");
    for (const auto& f : faults) {
        for (const Freed freed : {DuringPlay, AtTheNextStart}) {
            SCOPED_TRACE(std::string(f.name) + (freed == DuringPlay ? ", freed 0.5 s later" : ", kept until exit"));
            TearDown();
            SetUp();
            ASSERT_TRUE(winWithKeepsake(f.fault));
            if (freed == DuringPlay) {
                hostFrames(30);
                free(f.fault);
                EXPECT_TRUE(hostFramesUntil([] { return ProgressBookings::pendingCount() == 0; }))
                    << "stored during play, without another win";
            }
            EXPECT_TRUE(next());
            EXPECT_EQ(GameSettings::currentLevelName, "LN_END_B");
            EXPECT_EQ(screen->mLevelName, "/Levels/end_b.png");
            EXPECT_EQ(ScreensTest::stackIds(), (std::vector<unsigned int>{Rururuvo::ST_WaterTest}))
                << "no pause overlay left over the next level";
            EXPECT_LE(mAlerts->shown(refused), 1) << "told once a run";
            if (freed == AtTheNextStart) {
                // A folder made read-only in play refuses nothing: the open
                // connection writes to its open WAL file. Every other fault
                // keeps the result until the exit.
                if (f.fault != ReadOnlyFolder) {
                    EXPECT_GT(ProgressBookings::pendingCount(), 0u);
                }
                exitAndStartWithout(f.fault);
                EXPECT_FALSE(fs::exists(journal())) << "the journal is removed once stored";
            }
            EXPECT_EQ(ProgressBookings::pendingCount(), 0u);
            Dump after = dump();
            EXPECT_EQ(after.erase("KeptResultsLanded"), 0u);
            EXPECT_EQ(after, reference);
        }
    }
}

} // namespace
