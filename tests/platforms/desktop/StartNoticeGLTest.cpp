// The game started where it cannot run (a player folder another copy holds,
// one it cannot write) tells the player in a window drawn with its own fonts,
// in the player's language, not only on stderr. The real executable runs
// offscreen and draws that window once into a picture.

#include "HeadlessGameProcess.h"
#include "OpenFolderTest.h"
#include "UserFolderLock.h"

#include "support/AsOrdinaryUser.h"
#include "support/PictureCheck.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Rururuvo::Desktop::UserFolderLock;

struct GameRun {
    int exitCode = -1;
    std::string said;
};

// One start of the game with no display, its stdout and stderr together.
GameRun runGame(const std::vector<std::string>& arguments, const std::string& language, const fs::path& output)
{
    GameRun run;
    {
        DesktopTestSupport::GameProcess game(arguments, language, output);
        run.exitCode = game.wait();
    }
    std::ifstream in(output, std::ios::binary);
    run.said.assign(std::istreambuf_iterator<char>(in), {});
    return run;
}

// Dark text on the light panel in the middle of the picture.
size_t darkPixelsInTheMiddle(const TestSupport::Picture& picture)
{
    size_t dark = 0;
    for (int y = picture.height / 4; y < picture.height * 3 / 4; ++y)
        for (int x = picture.width / 8; x < picture.width * 7 / 8; ++x) {
            const uint8_t* p = &picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4];
            dark += p[0] + p[1] + p[2] < 200 ? 1 : 0;
        }
    return dark;
}

size_t differingPixels(const TestSupport::Picture& a, const TestSupport::Picture& b)
{
    if (a.width != b.width || a.height != b.height)
        return a.rgba.size() / 4;
    size_t differing = 0;
    for (size_t i = 0; i + 3 < a.rgba.size(); i += 4)
        differing += a.rgba[i] != b.rgba[i] || a.rgba[i + 1] != b.rgba[i + 1] || a.rgba[i + 2] != b.rgba[i + 2];
    return differing;
}

void saveLanguageChoice(const fs::path& database, const char* language)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    const std::string sql = std::string("CREATE TABLE PlayerData (EventName TEXT, EventValue INTEGER, "
                                        "EventStringValue TEXT); INSERT INTO PlayerData VALUES "
                                        "('PreferredLanguage', 1, '") +
                            language + "');";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

using StartNoticeGLTest = OpenFolderTest;

TEST_F(StartNoticeGLTest, APlayerFolderInUseOrNotWritableIsToldInAWindowInThePlayersLanguage)
{
    enum class Trouble { InUse, CacheIsAFile, ReadOnly };
    struct Case {
        const char* name;
        Trouble trouble;
        const char* locale;
        const char* saved; // the language chosen in the game, or none
        const char* title;
        const char* detail; // the detail, up to the folder it names
    };
    const Case cases[] = {
        {"in use, English", Trouble::InUse, "en_GB.UTF-8", nullptr, "Already running", "Player folder: "},
        {"in use, French", Trouble::InUse, "fr_FR.UTF-8", nullptr, "Déjà ouvert", "Dossier du joueur : "},
        {"in use, Japanese", Trouble::InUse, "ja_JP.UTF-8", nullptr, "起動中", "プレイヤーフォルダー： "},
        {"in use, German chosen in the game", Trouble::InUse, "fr_FR.UTF-8", "German", "Läuft bereits",
         "Spielerordner: "},
        {"cache not makeable, English", Trouble::CacheIsAFile, "en_US.UTF-8", nullptr, "Cannot save", ""},
        {"cache not makeable, Korean", Trouble::CacheIsAFile, "ko_KR.UTF-8", nullptr, "저장할 수 없어요", ""},
        {"read-only, Spanish", Trouble::ReadOnly, "es_ES.UTF-8", nullptr, "No se puede guardar",
         "La carpeta "},
        {"read-only, Russian", Trouble::ReadOnly, "ru_RU.UTF-8", nullptr, "Сохранение невозможно", "Папка "},
    };
    // What the detail says after the folder it names.
    const auto afterFolder = [](const Case& c) -> std::string {
        if (c.trouble == Trouble::CacheIsAFile)
            return std::string(c.locale).compare(0, 2, "ko") == 0 ? "/cache: 폴더가 아니라 파일이에요."
                                                                   : "/cache is a file, not a folder.";
        if (c.trouble == Trouble::ReadOnly)
            return std::string(c.locale).compare(0, 2, "es") == 0 ? " es de solo lectura."
                                                                   : " доступна только для чтения.";
        return ")";
    };
    std::map<std::string, TestSupport::Picture> pictures;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path user = mFolder / c.name;
        fs::create_directories(user);
        if (c.saved)
            saveLanguageChoice(user / "tillow-Lite.db", c.saved);
        UserFolderLock otherCopy;
        std::string reason;
        if (c.trouble == Trouble::InUse) {
            ASSERT_EQ(otherCopy.acquire(user.string(), reason), UserFolderLock::Result::Held) << reason;
        }
        if (c.trouble == Trouble::CacheIsAFile)
            std::ofstream(user / "cache") << "x";
        const fs::path picture = mFolder / (std::string(c.name) + ".png");
        const fs::path said = mFolder / (std::string(c.name) + ".txt");
        GameRun run;
        if (c.trouble == Trouble::ReadOnly) {
            fs::permissions(user, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
            AsOrdinaryUser player;
            run = runGame({"--user-dir", user.string(), "--mute", "--frames", "5", "--screenshot", picture.string()},
                          c.locale, said);
        } else {
            run = runGame({"--user-dir", user.string(), "--mute", "--frames", "5", "--screenshot", picture.string()},
                          c.locale, said);
        }
        EXPECT_EQ(run.exitCode, 1) << run.said;
        EXPECT_NE(run.said.find(std::string("rururuvo: ") + c.title + ": "), std::string::npos) << run.said;
        // The detail is in the language too, naming the folder in the way.
        EXPECT_NE(run.said.find("(" + std::string(c.detail) + user.string() + afterFolder(c)), std::string::npos)
            << run.said;

        TestSupport::Picture drawn;
        ASSERT_TRUE(TestSupport::readPicture(picture.string(), drawn)) << "no window was drawn\n" << run.said;
        EXPECT_GT(darkPixelsInTheMiddle(drawn), 500u) << "no words on the panel";
        // Each title draws its own picture: the text is the translated one.
        for (const auto& earlier : pictures)
            EXPECT_GT(differingPixels(earlier.second, drawn), 200u) << "same picture as " << earlier.first;
        pictures[c.title] = std::move(drawn);
        fs::permissions(user, fs::perms::owner_all, fs::perm_options::add);
    }
}

// Without a display and no picture asked for, nothing waits for a player:
// the words go to stderr and the game ends.
TEST_F(StartNoticeGLTest, WithNoDisplayTheNoticeStillReachesStderr)
{
    const fs::path user = mFolder / "user";
    fs::create_directories(user);
    UserFolderLock otherCopy;
    std::string reason;
    ASSERT_EQ(otherCopy.acquire(user.string(), reason), UserFolderLock::Result::Held) << reason;
    const GameRun run = runGame({"--user-dir", user.string(), "--mute", "--frames", "5"}, "it_IT.UTF-8",
                            mFolder / "said.txt");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.said.find("rururuvo: Già aperto: "), std::string::npos) << run.said;
    EXPECT_NE(run.said.find("(Cartella del giocatore: " + user.string() + ")"), std::string::npos) << run.said;
}

} // namespace
