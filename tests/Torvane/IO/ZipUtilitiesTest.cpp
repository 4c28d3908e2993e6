/*
 * Applies archive descriptions to a temporary directory tree and checks which files are deleted,
 * which SQL scripts reach a SQLite database and what is logged. Tests write content, hand the XML
 * to install and look at what is left on disk or in the tables; the parser is also called directly
 * on text in memory. The file manager, the log threshold and the open database are shared by the
 * whole process, so SetUp and TearDown reset them around each test.
 */
#include "IO/ZipUtilities.h"

#include "Database/DatabaseManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Torvane::DatabaseManager;
using Torvane::FileManager;
using Torvane::ZipUtilities;

// The descriptions spell this key out as databaseKey="7", so changing it means changing those
// strings too.
constexpr int kDatabaseKey = 7;

// A user store with its downloaded content folder (a search folder, as the
// host makes it) and, beside the store, a file no archive may touch.
class ZipUtilitiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the XXXXXX in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/rururuvo-zip-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mRoot = pattern;
        // Content sits three folders below mRoot, so "/../../../canary" taken from here lands
        // exactly on the canary file, and "/../localZoltCatalog.plist" on the catalog next to
        // Content.
        mContent = mRoot / "store" / "Zolt" / "Content";
        fs::create_directories(mContent);
        FileManager::reset();
        // Paths such as "/Scripts/clean.sql" in a description are found through this base path.
        FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(mContent.string(), 0);
        write(mRoot / "canary", "alive");
        write(mRoot / "store" / "Zolt" / "localZoltCatalog.plist", "catalog");
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        // A threshold one above FATAL silences even fatal messages, since the refusals provoked
        // here are expected; a test that reads the log lowers it for a while.
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL + 1;
    }
    void TearDown() override
    {
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
        // Closed before remove_all deletes the database file.
        DatabaseManager::closeDatabase(kDatabaseKey);
        FileManager::reset();
        fs::remove_all(mRoot);
    }

    // Creates missing parent folders. The stream is a temporary that closes at the end of its
    // statement, so the text can be read back once write returns.
    static void write(const fs::path& path, const std::string& text)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    // Writes the description beside the content and installs it.
    void install(const std::string& description, bool deleteDescription = true)
    {
        mDescription = mRoot / "store" / "Zolt" / "archive_desc-main.xml";
        write(mDescription, description);
        ZipUtilities::LoadArchiveDescription(mDescription.string(), mContent.string(), deleteDescription);
    }

    fs::path mRoot;
    fs::path mContent;
    fs::path mDescription;
    int32_t mSavedSeverity = 0;
};

TEST_F(ZipUtilitiesTest, VersionGatedAndPlainDeletionsStayInsideTheArchivesFolder)
{
    struct Case {
        const char* file;
        const char* versionFile;  // null: none
        bool deleted;
    };
    // Each entry below asks for version 3. A file goes when its .ver number is lower (2 < 3) and
    // stays when it is equal or higher (3, 4). A missing .ver, a number that does not parse or
    // another root element gives no version to compare, and the file goes.
    const Case cases[] = {
        {"same.png", "<Version number=\"3\"/>", false},
        {"older.png", "<Version number=\"2\"/>", true},
        {"newer.png", "<Version number=\"4\"/>", false},
        {"unversioned.png", nullptr, true},
        {"broken.png", "<Version number=\"two\"/>", true},
        {"wrongroot.png", "<Edition number=\"9\"/>", true},
    };
    std::string deletions;
    for (const Case& c : cases) {
        write(mContent / "Textures" / c.file, "old");
        if (c.versionFile)
            write(mContent / "Textures" / fs::path(c.file).replace_extension(".ver"), c.versionFile);
        deletions += std::string("<DeleteFile path=\"/Textures/") + c.file + "\" relative=\"false\" version=\"3\"/>";
    }
    write(mContent / "plain.txt", "x");
    write(mContent / "notanumber.txt", "x");
    // DeleteFiles is nested under an extra element to show that it need not be a direct child of
    // the root. After the plain deletion come a bad version, two climbing paths, an absolute path,
    // a bare name and a missing path, none of which may delete anything.
    install("<ArchiveDescription><Deep><DeleteFiles>" + deletions +
            "<DeleteFile path=\"/plain.txt\" relative=\"1\"/>"
            "<DeleteFile path=\"/notanumber.txt\" relative=\"1\" version=\"3a\"/>"
            "<DeleteFile path=\"/../../../canary\" relative=\"1\"/>"
            "<DeleteFile path=\"/../localZoltCatalog.plist\" relative=\"1\"/>"
            "<DeleteFile path=\"" + (mRoot / "canary").string() + "\"/>"
            "<DeleteFile path=\"canary\"/>"
            "<DeleteFile relative=\"1\"/>"
            "</DeleteFiles></Deep></ArchiveDescription>");

    for (const Case& c : cases)
        EXPECT_EQ(!fs::exists(mContent / "Textures" / c.file), c.deleted) << c.file;
    EXPECT_TRUE(fs::exists(mContent / "Textures" / "same.ver")) << "version files are only read";
    EXPECT_FALSE(fs::exists(mContent / "plain.txt"));
    // Unlike an unreadable .ver file, an unreadable version in the entry itself ("3a") blocks the
    // deletion.
    EXPECT_TRUE(fs::exists(mContent / "notanumber.txt"));
    EXPECT_TRUE(fs::exists(mRoot / "canary"));
    EXPECT_TRUE(fs::exists(mRoot / "store" / "Zolt" / "localZoltCatalog.plist"));
    EXPECT_FALSE(fs::exists(mDescription)) << "applied once, then gone";
}

TEST_F(ZipUtilitiesTest, ScriptsRunOnAnOpenDatabaseAndOnlyCleanOnesAreDeleted)
{
    const fs::path database = mRoot / "player.db";
    {
        // SQLite accepts an empty file as an empty database; the inner scope closes the stream
        // before the database is opened.
        std::ofstream touch(database);
    }
    ASSERT_TRUE(DatabaseManager::openDatabase(database.string(), kDatabaseKey));
    write(mContent / "Scripts" / "clean.sql", "CREATE TABLE Added (Id INTEGER);\nINSERT INTO Added VALUES (1);");
    // The failing statement comes first, so the table Later shows whether the script went on past
    // it.
    write(mContent / "Scripts" / "failing.sql", "INSERT INTO Missing VALUES (1);\nCREATE TABLE Later (Id INTEGER);");
    write(mContent / "Scripts" / "elsewhere.sql", "CREATE TABLE Elsewhere (Id INTEGER);");
    write(mRoot / "outside.sql", "CREATE TABLE Outside (Id INTEGER);");

    // elsewhere.sql is listed once with key 99, which no database is open under, and once with no
    // key, so it must neither run nor be deleted. outside.sql is reached once by climbing and once
    // by absolute path.
    install("<ArchiveDescription><Files><SQLScripts>"
            "<Script databaseKey=\"7\" path=\"/Scripts/clean.sql\"/>"
            "<Script databaseKey=\"7\" path=\"/Scripts/failing.sql\"/>"
            "<Script databaseKey=\"99\" path=\"/Scripts/elsewhere.sql\"/>"
            "<Script databaseKey=\"7\" path=\"/../../../outside.sql\"/>"
            "<Script databaseKey=\"7\" path=\"" + (mRoot / "outside.sql").string() + "\"/>"
            "<Script path=\"/Scripts/elsewhere.sql\"/>"
            "</SQLScripts></Files></ArchiveDescription>",
            false);

    // sqlite_master holds one row for each table, so the count is 1 if the table exists and 0 if
    // not.
    const auto tableExists = [](const char* name) {
        return DatabaseManager::sumColAsInt(kDatabaseKey, "SELECT COUNT(*) FROM sqlite_master WHERE name = ?",
                                            {std::string(name)}) == 1;
    };
    EXPECT_TRUE(tableExists("Added"));
    EXPECT_FALSE(fs::exists(mContent / "Scripts" / "clean.sql"));
    EXPECT_FALSE(tableExists("Later")) << "with no error handler the script stops at its failure";
    EXPECT_TRUE(fs::exists(mContent / "Scripts" / "failing.sql"));
    EXPECT_FALSE(tableExists("Elsewhere"));
    EXPECT_TRUE(fs::exists(mContent / "Scripts" / "elsewhere.sql"));
    EXPECT_FALSE(tableExists("Outside"));
    EXPECT_TRUE(fs::exists(mRoot / "outside.sql"));
    EXPECT_TRUE(fs::exists(mDescription)) << "kept when not asked to delete";
}

TEST_F(ZipUtilitiesTest, TheDescriptionReaderTakesTheNearestGroupsAndLeavesOutWhatIsMalformed)
{
    ZipUtilities::ArchiveDescription description;
    // The deeper Files comes first in the text, so a plain depth-first search would pick the wrong
    // one.
    const std::string text =
        "<ArchiveDescription>"
        "<Deeper><Files><Sounds><Sound path=\"/deep.wav\"/></Sounds></Files></Deeper>"
        "<Files>"
        "<SQLScripts><Script databaseKey=\"1\" path=\"/a.sql\"/><Script path=\"/nokey.sql\"/>"
        "<Script databaseKey=\"x\" path=\"/badkey.sql\"/></SQLScripts>"
        "<Unknown><Sound path=\"/ignored.wav\"/></Unknown>"
        "<Sounds><Sound path=\"/a.wav\" reload=\"1\"/><Sound reload=\"1\"/><Track path=\"/wrongkind.ogg\"/></Sounds>"
        "<Atlases><Atlas path=\"/a.xml\" reload=\"0\"/><Atlas path=\"/b.xml\" reload=\"yes\"/></Atlases>"
        "</Files>"
        "</ArchiveDescription>";
    ASSERT_TRUE(ZipUtilities::parseArchiveDescription(text.data(), text.size(), description));
    ASSERT_EQ(description.groups.size(), 3u) << "the shallower Files wins; unknown groups are ignored";
    EXPECT_EQ(description.groups[0].kind, ZipUtilities::GK_SCRIPTS);
    // Of three scripts one is left: a missing databaseKey and the non-numeric "x" each drop their
    // entry.
    ASSERT_EQ(description.groups[0].entries.size(), 1u);
    EXPECT_EQ(description.groups[0].entries[0].databaseKey, 1);
    EXPECT_EQ(description.groups[1].kind, ZipUtilities::GK_SOUNDS);
    ASSERT_EQ(description.groups[1].entries.size(), 1u);
    EXPECT_EQ(description.groups[1].entries[0].path, "/a.wav");
    EXPECT_TRUE(description.groups[1].entries[0].hasReload);
    // A reload value that is not a number ("yes") drops the whole entry instead of falling back to
    // the default, so "/a.xml" alone remains.
    ASSERT_EQ(description.groups[2].entries.size(), 1u);
    EXPECT_EQ(description.groups[2].entries[0].reload, 0);

    // A wrong root, an unclosed element and empty input each make the parse fail as a whole.
    for (const std::string& bad : {std::string("<Other><Files/></Other>"), std::string("<ArchiveDescription>"),
                                  std::string()}) {
        EXPECT_FALSE(ZipUtilities::parseArchiveDescription(bad.data(), bad.size(), description)) << bad;
    }

    // Not a description: nothing applied, the file still goes when asked.
    write(mContent / "keep.txt", "x");
    install("<Other><DeleteFiles><DeleteFile path=\"/keep.txt\" relative=\"1\"/></DeleteFiles></Other>");
    EXPECT_TRUE(fs::exists(mContent / "keep.txt"));
    EXPECT_FALSE(fs::exists(mDescription));
}

} // namespace

namespace {

// A downloaded script that fails, or reaches beyond the player's tables, is
// reported at ERROR with its reason and its file is kept; the statements
// before the failure stay applied and none after it runs.
TEST_F(ZipUtilitiesTest, FailingAndRefusedScriptsAreReportedAndKept)
{
    const fs::path database = mRoot / "player.db";
    {
        std::ofstream touch(database);
    }
    ASSERT_TRUE(DatabaseManager::openDatabase(database.string(), kDatabaseKey));
    // VACUUM INTO and ATTACH can both create a database file, so the absence of this one shows
    // that neither statement wrote outside player.db.
    const std::string copy = (mRoot / "copy.db").string();
    const struct {
        const char* name;
        std::string statement;
        std::vector<std::string> logged;
    } cases[] = {
        {"missing", "INSERT INTO Missing VALUES (1)",
         {"ZipUtilities: script statement failed (no such table: Missing)", "script /Scripts/missing.sql failed"}},
        {"vacuum", "VACUUM INTO '" + copy + "'",
         {"ZipUtilities: script statement failed (cannot VACUUM from within a transaction)",
          "script /Scripts/vacuum.sql failed"}},
        {"attach", "ATTACH '" + copy + "' AS c",
         {"SQL script /Scripts/attach.sql: refused attaching a database file", "script /Scripts/attach.sql failed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // This table is created before the failing statement, and the After_ table behind it. The
        // count of 0 for both means that a failure rolls back the earlier work as well as stopping
        // the later.
        const std::string table = std::string("Before_") + c.name;
        const fs::path script = mContent / "Scripts" / (std::string(c.name) + ".sql");
        write(script, "CREATE TABLE " + table + " (Id INTEGER);\n" + c.statement + ";\nCREATE TABLE After_" + c.name +
                          " (Id INTEGER);\n");
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
        testing::internal::CaptureStderr();
        install(std::string("<ArchiveDescription><Files><SQLScripts><Script databaseKey=\"7\" path=\"/Scripts/") +
                c.name + ".sql\"/></SQLScripts></Files></ArchiveDescription>");
        const std::string log = testing::internal::GetCapturedStderr();
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL + 1;
        for (const std::string& line : c.logged)
            EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
        EXPECT_TRUE(fs::exists(script));
        EXPECT_FALSE(fs::exists(copy));
        // Kept for another try, the script keeps nothing of this one.
        EXPECT_EQ(DatabaseManager::numResults(kDatabaseKey, "name", "sqlite_master", "name = '" + table + "'"), 0);
        EXPECT_EQ(DatabaseManager::numResults(kDatabaseKey, "name", "sqlite_master",
                                              std::string("name = 'After_") + c.name + "'"),
                  0);
    }
}

} // namespace
