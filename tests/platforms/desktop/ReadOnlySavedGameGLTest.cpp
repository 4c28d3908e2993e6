// The whole game on a player database whose file takes no writes while its
// folder still takes files, German chosen in it: the alerts say the file is
// what refuses, their OK is pressed through the window's input chain, and
// the player reaches the main menu. An age stored in the file is not asked
// again; with none stored the gate asks once and its answer holds for the run.

#include "InputChain.h"
#include "SdlTestEvents.h"

#include "Torvane/Graphics/TextureTestSupport.h"
#include "src/Host/HeadlessHostDoubles.h"
#include "support/AgeGateFinger.h"
#include "support/AsOrdinaryUser.h"
#include "support/GameProcessState.h"
#include "support/HeadlessGame.h"
#include "support/HeadlessGL.h"
#include "support/StoredSettings.h"

#include "Graphics/GUI/WidgetManager.h"
#include "Host/HostAlertView.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Base/VLScreen.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Utilities/MainThreadQueue.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace Rururuvo::Desktop::TestEvents;

constexpr int kPatience = 900;
constexpr int kAgeDrum = 21;
constexpr int kAgeConfirm = 23;
constexpr int kMostAlerts = 6;

void run(sqlite3* db, const std::string& sql)
{
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << sql;
    sqlite3_free(error);
}


class ReadOnlySavedGameGLTest : public TestSupport::GLTest {
protected:
    int targetWidth() const override { return 320; }
    int targetHeight() const override { return 480; }

    void SetUp() override
    {
        GLTest::SetUp();
        useScreenProjection();
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
        char folder[] = "/tmp/rururuvo-read-only-saved-game-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        mFolder = folder;
        // Open to the ordinary user the player plays as.
        fs::permissions(mFolder, fs::perms::all);
    }

    void TearDown() override
    {
        stopGame();
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(mFolder, ignored))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(mFolder, ignored);
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
        TestSupport::restoreDefaultGLState();
    }

    // The shipped database with German chosen and `age` stored (the seed's
    // value when below 1), made read-only; the folder takes files.
    fs::path playerFolder(const std::string& name, int age)
    {
        const fs::path user = mFolder / name;
        fs::create_directories(user);
        fs::permissions(user, fs::perms::all);
        const fs::path database = user / "tillow-Lite.db";
        fs::copy_file(fs::path(CONTENT_DIR) / "Data" / "tillow-Lite.db", database);
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
        run(db, "UPDATE PlayerData SET EventValue=0, EventStringValue='" +
                    Torvane::TextManager::languageToString(Torvane::LANGUAGE_GERMAN) +
                    "' WHERE EventName='PreferredLanguage'");
        if (age >= 1)
            run(db, "UPDATE PlayerData SET EventValue=" + std::to_string(age) + " WHERE EventName='EDOB'");
        // Played an hour ago: a start with the file writable changes only
        // the last play date.
        const std::string anHourAgo = std::to_string(std::time(nullptr) - 3600);
        run(db, "INSERT INTO Settings (Name, Value) VALUES ('NumDaysPlayed', '4'), ('RollingDateReset', '" +
                    anHourAgo + "'), ('LastPlayDate', '" + anHourAgo + "')");
        sqlite3_close(db);
        fs::permissions(database, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        return user;
    }

    void startGame(const fs::path& user)
    {
        TestSupport::HeadlessGame::Options options;
        options.libraryDir = user.string();
        mGame = std::make_unique<TestSupport::HeadlessGame>(mServices, mSurface, options);
        mGame->dispatcher->setAlertPresenter(&mAlerts);
        mGame->lifecycle->setAlertPresenter(&mAlerts);
        mChain = std::make_unique<Rururuvo::Desktop::InputChain>(mGame->dispatcher->adPlacement(),
                                                                 Rururuvo::Desktop::InputRouter::WindowActions());
        mChain->setModal(&mAlerts);
        mChain->setWindowSize(targetWidth(), targetHeight());
        mGame->lifecycle->didFinishLaunching("0.1.0", "org.rururuvo.desktop");
        mGame->lifecycle->viewWillAppear([this] { mGame->initialiser->initializeGame(); });
        mGame->lifecycle->viewDidAppear();
    }

    void stopGame()
    {
        if (!mGame)
            return;
        mGame->dispatcher->setAlertPresenter(nullptr);
        mGame->lifecycle->terminate();
        mChain.reset();
        mGame.reset();
        TestSupport::resetGameProcessState();
        Torvane::MainThreadQueue::reset();
    }

    // A frame as the desktop host draws it: under the modal the frozen game
    // and the modal over it.
    void frame()
    {
        if (mAlerts.isAlertShowing()) {
            Torvane::MainThreadQueue::drain();
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            Torvane::ScreenManager::draw(15);
            mAlerts.draw();
            mSurface.presentFramebuffer();
        } else {
            mGame->loop->drawFrame();
        }
    }
    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            frame();
    }
    template <typename Condition>
    bool framesUntil(Condition condition, int limit = kPatience)
    {
        for (int i = 0; i < limit; ++i) {
            if (condition())
                return true;
            frame();
        }
        return condition();
    }

    static Torvane::GameScreen* top() { return Torvane::ScreenManager::peekTop(); }
    static bool settledOn(unsigned int name)
    {
        return top() && top()->mName == name && !Torvane::ScreenManager::isTransitioning() &&
               Torvane::ScreenManager::mPrepList.empty();
    }

    // A click in the window, as SDL hands it to the host; the window is the
    // design size, so window units are design points.
    void click(const Torvane::Vector2& design)
    {
        const int x = static_cast<int>(design.x);
        const int y = static_cast<int>(design.y);
        mChain->handle(leftButton(SDL_MOUSEBUTTONDOWN, x, y));
        frames(2);
        mChain->handle(leftButton(SDL_MOUSEBUTTONUP, x, y));
        frames(2);
    }

    // Every alert the start shows answered with its OK, its words kept.
    std::string answerAlerts()
    {
        std::string told;
        for (int answered = 0; answered < kMostAlerts; ++answered) {
            if (!framesUntil([this] { return mAlerts.isAlertShowing(); }, 120))
                break;
            frames(2);
            told += mAlerts.current()->title + "\n" + mAlerts.current()->message + "\n";
            const Torvane::Rect ok = mAlerts.layout().buttons.at(0);
            click(ok.position + ok.size * 0.5f);
        }
        return told;
    }

    // A widget of the top screen, in design points.
    static bool widgetAt(int id, Torvane::Vector2& at)
    {
        auto* screen = dynamic_cast<Rururuvo::VLScreen*>(top());
        Torvane::Widget* widget = screen ? screen->mWidgetMgr->getWidget(id) : nullptr;
        if (!widget)
            return false;
        at = widget->getWorldPosition();
        return true;
    }

    fs::path mFolder;
    HostTestSupport::NoServices mServices;
    HostTestSupport::OffscreenSurface mSurface;
    Rururuvo::HostAlertView mAlerts;
    std::unique_ptr<TestSupport::HeadlessGame> mGame;
    std::unique_ptr<Rururuvo::Desktop::InputChain> mChain;
    int32_t mSavedSeverity = 0;
};

TEST_F(ReadOnlySavedGameGLTest, ThePlayerReachesTheMainMenuAndIsNotAskedTheAgeAgain)
{
    struct Case {
        const char* name;
        int storedAge;
    };
    for (const Case c : {Case{"age stored", 30}, Case{"no age stored", 0}}) {
        SCOPED_TRACE(c.name);
        const fs::path user = playerFolder(c.name, c.storedAge);
        const std::map<std::string, std::string> before = TestSupport::storedSettings(user / "tillow-Lite.db");
        std::optional<AsOrdinaryUser> player;
        player.emplace();
        startGame(user);

        const std::string told = answerAlerts();
        EXPECT_NE(told.find("Spielstand nicht verfügbar"), std::string::npos) << told;
        EXPECT_NE(told.find("Die Spielstanddatei ist schreibgeschützt."), std::string::npos) << told;
        EXPECT_EQ(told.find("Ordner"), std::string::npos) << "the folder takes files: " << told;

        if (c.storedAge < 1) {
            ASSERT_TRUE(framesUntil([] { return settledOn(Rururuvo::ST_AgeGate); })) << "the age is not asked";
            frames(60);
            Torvane::Vector2 drum, confirm;
            ASSERT_TRUE(widgetAt(kAgeDrum, drum));
            const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
            TestSupport::spinAgeDrum(Torvane::Vector2(drum.x / screen.x, drum.y / screen.y),
                                     [this](int n) { frames(n); });
            frames(120);
            ASSERT_TRUE(widgetAt(kAgeConfirm, confirm));
            click(confirm);
            answerAlerts();
        }

        ASSERT_TRUE(framesUntil([] { return settledOn(Rururuvo::ST_MainMenu); }))
            << "screen " << (top() ? static_cast<int>(top()->mName) : -1) << " is on top";
        frames(300);
        answerAlerts();
        EXPECT_TRUE(settledOn(Rururuvo::ST_MainMenu))
            << "screen " << (top() ? static_cast<int>(top()->mName) : -1) << " came back over the main menu";
        // Written where the tests run, which the player cannot write.
        player.reset();
        EXPECT_TRUE(gl().savePNG(std::string("read_only_saved_game_") + (c.storedAge < 1 ? "asked" : "stored") +
                                 ".png"));
        stopGame();

        // Once the file takes writes again nothing of that run comes back:
        // no alert, nothing kept, the file's settings as they were.
        fs::permissions(user / "tillow-Lite.db", fs::perms::all);
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE("writable start " + std::to_string(start));
            player.emplace();
            startGame(user);
            ASSERT_TRUE(framesUntil([] { return settledOn(Rururuvo::ST_MainMenu); }))
                << "screen " << (top() ? static_cast<int>(top()->mName) : -1) << " is on top";
            frames(300);
            EXPECT_EQ(answerAlerts(), "");
            stopGame();
            player.reset();
            EXPECT_FALSE(fs::exists(user / "kept-results.json"));
            std::map<std::string, std::string> after = TestSupport::storedSettings(user / "tillow-Lite.db");
            EXPECT_GT(after["LastPlayDate"], before.at("LastPlayDate"));
            after["LastPlayDate"] = before.at("LastPlayDate");
            EXPECT_EQ(after, before);
        }
    }
}

} // namespace
