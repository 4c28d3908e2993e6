// The alerts the game shows at start while the player's database is of no
// use, on the whole game as the desktop host wires it, with English as the
// system's language and another chosen in the player's folder: a copy that
// takes no writes and a copy another program holds are both told in the
// chosen language, drawn with that language's font.

#include "Torvane/Graphics/TextureTestSupport.h"
#include "src/Host/HeadlessHostDoubles.h"
#include "support/AsOrdinaryUser.h"
#include "support/GameProcessState.h"
#include "support/HeadlessGame.h"
#include "support/HeadlessGL.h"
#include "support/WordsOnScreen.h"

#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
#include "Host/HostAlertView.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Utilities/MainThreadQueue.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kPatience = 600;

struct Spoken {
    const char* name;
    Torvane::Language language;
    const char* unavailableTitle;
    const char* unavailableOpening;
    const char* inUseTitle;
    const char* inUseBody;
    const char* ok;
};

const Spoken kLanguages[] = {
    {"German", Torvane::LANGUAGE_GERMAN, "Spielstand nicht verfügbar", "Dein Spielstand konnte nicht geöffnet werden: ",
     "Spielstand belegt",
     "Ein anderes Programm benutzt deinen Spielstand. Das Spiel geht von selbst weiter, sobald er frei ist.", "OK"},
    {"Spanish", Torvane::LANGUAGE_SPANISH_NTSC, "Partida no disponible", "No se pudo abrir tu partida guardada: ",
     "Partida en uso",
     "Otro programa está usando tu progreso guardado. El juego seguirá solo en cuanto quede libre.", "Vale"},
    {"Japanese", Torvane::LANGUAGE_JAPANESE, "セーブデータを使えません", "セーブデータを開けませんでした：",
     "データ使用中", "ほかのアプリがデータを使っています。使えるようになると、ゲームは自動で続きます。", "OK"},
    {"Russian", Torvane::LANGUAGE_RUSSIAN, "Сохранение недоступно", "Не удалось открыть твоё сохранение: ",
     "Сохранение занято",
     "Другая программа использует твой прогресс. Игра продолжится сама, как только он освободится.", "ОК"},
};

void run(sqlite3* db, const std::string& sql)
{
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << sql;
    sqlite3_free(error);
}

class ChosenLanguageAlertGLTest : public TestSupport::GLTest {
protected:
    int targetWidth() const override { return 320; }
    int targetHeight() const override { return 480; }

    void SetUp() override
    {
        GLTest::SetUp();
        useScreenProjection();
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        char folder[] = "/tmp/rururuvo-chosen-language-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        mFolder = folder;
        // Open to the ordinary user a read-only case plays as.
        fs::permissions(mFolder, fs::perms::all);
    }

    void TearDown() override
    {
        stopGame();
        sqlite3_close(mHolder);
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(mFolder, ignored))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(mFolder, ignored);
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
        TestSupport::restoreDefaultGLState();
    }

    // A player folder whose database is the shipped one with `language`
    // chosen, as the game stores the choice.
    fs::path playerFolder(const std::string& name, Torvane::Language language)
    {
        const fs::path user = mFolder / name;
        fs::create_directories(user);
        fs::permissions(user, fs::perms::all);
        fs::copy_file(fs::path(CONTENT_DIR) / "Data" / "tillow-Lite.db", user / "tillow-Lite.db");
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open((user / "tillow-Lite.db").c_str(), &db), SQLITE_OK);
        run(db, "UPDATE PlayerData SET EventValue=0, EventStringValue='" +
                    Torvane::TextManager::languageToString(language) + "' WHERE EventName='PreferredLanguage'");
        sqlite3_close(db);
        return user;
    }

    // Another program takes the database's write lock and keeps it.
    void holdDatabase(const fs::path& user)
    {
        ASSERT_EQ(sqlite3_open((user / "tillow-Lite.db").c_str(), &mHolder), SQLITE_OK);
        run(mHolder, "BEGIN IMMEDIATE");
    }

    // A start as the desktop host makes it, the system's language English;
    // its frames run until the game shows an alert, as the host stops them
    // there.
    const Rururuvo::HostAlertRequest* startUntilAlert(const fs::path& user)
    {
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
        TestSupport::HeadlessGame::Options options;
        options.libraryDir = user.string();
        mGame = std::make_unique<TestSupport::HeadlessGame>(mServices, mSurface, options);
        mAlerts = std::make_unique<Rururuvo::HostAlertView>();
        mGame->dispatcher->setAlertPresenter(mAlerts.get());
        mGame->lifecycle->setAlertPresenter(mAlerts.get());
        mGame->lifecycle->didFinishLaunching("0.1.0", "org.rururuvo.desktop");
        mGame->lifecycle->viewWillAppear([this] { mGame->initialiser->initializeGame(); });
        mGame->lifecycle->viewDidAppear();
        for (int i = 0; i < kPatience && !mAlerts->current(); ++i)
            mGame->loop->drawFrame();
        return mAlerts->current();
    }

    void stopGame()
    {
        if (!mGame)
            return;
        mGame->dispatcher->setAlertPresenter(nullptr);
        mGame->lifecycle->terminate();
        mGame.reset();
        mAlerts.reset();
        TestSupport::resetGameProcessState();
        Torvane::MainThreadQueue::reset();
    }

    // The open alert drawn over a black frame into `picture`; every character
    // of its title has a glyph of its own in the font it is drawn with, and
    // the title's box holds ink.
    void expectDrawnWithItsOwnGlyphs(const std::string& picture)
    {
        useScreenProjection();
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        mAlerts->draw();
        EXPECT_TRUE(gl().savePNG(picture));

        const Torvane::BitmapFont* font = Torvane::FontManager::getInstancePtr()->getFont("normal");
        ASSERT_NE(font, nullptr);
        const std::string title = mAlerts->fittedTexts().title.text;
        const std::vector<unsigned int> codes = WordsOnScreen::codesOf(title);
        size_t at = 0;
        for (unsigned index = 0; index < title.size(); ++index, ++at) {
            const Torvane::BitmapFont::GlyphInfo* glyph = font->getGlyph(index, title);
            ASSERT_LT(at, codes.size());
            if (codes[at] == '\n')
                continue;
            ASSERT_NE(glyph, nullptr);
            EXPECT_EQ(glyph->code, codes[at]) << "character " << at << " of \"" << title << "\" has no glyph";
        }

        const Torvane::Rect box = mAlerts->layout().title;
        int ink = 0;
        for (int y = static_cast<int>(box.position.y); y < static_cast<int>(box.position.y + box.size.y); ++y)
            for (int x = static_cast<int>(box.position.x); x < static_cast<int>(box.position.x + box.size.x); ++x) {
                const TestSupport::Pixel p = gl().pixel(x, y);
                ink += p.r + p.g + p.b < 200 ? 1 : 0;
            }
        EXPECT_GT(ink, 40) << "the title is not drawn";
    }

    fs::path mFolder;
    HostTestSupport::NoServices mServices;
    HostTestSupport::OffscreenSurface mSurface;
    std::unique_ptr<Rururuvo::HostAlertView> mAlerts;
    std::unique_ptr<TestSupport::HeadlessGame> mGame;
    sqlite3* mHolder = nullptr;
    int32_t mSavedSeverity = 0;
};

TEST_F(ChosenLanguageAlertGLTest, ACopyThatTakesNoWritesIsToldInTheChosenLanguage)
{
    for (const Spoken& spoken : kLanguages) {
        SCOPED_TRACE(spoken.name);
        const fs::path user = playerFolder(std::string("read-only ") + spoken.name, spoken.language);
        fs::permissions(user / "tillow-Lite.db", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        const Rururuvo::HostAlertRequest* alert = nullptr;
        {
            AsOrdinaryUser player;
            alert = startUntilAlert(user);
        }
        ASSERT_NE(alert, nullptr) << "no alert";
        EXPECT_EQ(alert->title, spoken.unavailableTitle);
        EXPECT_EQ(alert->message.rfind(spoken.unavailableOpening, 0), 0u) << alert->message;
        EXPECT_EQ(alert->buttons, std::vector<std::string>{spoken.ok});
        expectDrawnWithItsOwnGlyphs(std::string("chosen_language_unavailable_") + spoken.name + ".png");
        stopGame();
    }
}

TEST_F(ChosenLanguageAlertGLTest, ACopyAnotherProgramHoldsIsToldInTheChosenLanguage)
{
    for (const Spoken& spoken : kLanguages) {
        SCOPED_TRACE(spoken.name);
        const fs::path user = playerFolder(std::string("held ") + spoken.name, spoken.language);
        holdDatabase(user);
        const Rururuvo::HostAlertRequest* alert = startUntilAlert(user);
        ASSERT_NE(alert, nullptr) << "no alert";
        EXPECT_EQ(alert->title, spoken.inUseTitle);
        EXPECT_EQ(alert->message, spoken.inUseBody);
        expectDrawnWithItsOwnGlyphs(std::string("chosen_language_in_use_") + spoken.name + ".png");
        stopGame();
        sqlite3_close(mHolder);
        mHolder = nullptr;
    }
}

} // namespace
