/*
 * Keeps level packages and levels in two SQLite tables and answers lookups on them. JSON from the
 * social callbacks arrives through the sink, is flattened to text by the field helper, and is
 * written by _execute; reads of levels come back through _levels, which the lookup and existence
 * methods share. One lazily created instance owns the database handle. When the store can't be
 * opened the handle stays null, and from then on writes do nothing and lookups come back empty.
 * Values reach SQL as bound parameters, while the SQL text itself is put together from fixed
 * pieces.
 */
#include "Host/PackageLevelHandler.h"

#include "Game/GameSettings.h"
#include "IO/FileHelper.h"
#include "Utilities/Logger.h"

#include <sqlite3.h>

#include <memory>

namespace Rururuvo {

// Guards the creation and the reset of sInstance only. It is released before getInstance returns,
// so it does not cover the database work done through the returned reference.
std::mutex PackageLevelHandler::sLock;

namespace {

const char* const kChannel = "QLH";
const char* const kStoreFile = "Rururuvo.sqlite";

std::unique_ptr<PackageLevelHandler> sInstance;
std::string sDocumentsDirectory;
// Tells whether a folder was set at all, so that the choice does not depend on the content of
// sDocumentsDirectory.
bool sDocumentsDirectorySet = false;

// A value as the service's lists carry it, printed: a text as it stands, a
// number in decimal.
std::string text(const nlohmann::json& value)
{
    // Strings are taken out first because dump() would put quotes around them. The string "42" and
    // the number 42 both become 42, so an id compares equal whichever way the service sent it.
    if (value.is_string())
        return value.get<std::string>();
    // dump() would print a null as the word null, which would then be stored as if it were a
    // value.
    if (value.is_null())
        return std::string();
    return value.dump();
}

// Reads one member as text. A value that is not an object and a missing key both give an empty
// text, so callers can pass on partial answers without checking them first.
std::string field(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        return std::string();
    const auto found = object.find(key);
    return found == object.end() ? std::string() : text(*found);
}

// The order matters: _levels reads these columns by their index, 0 for levelId up to 5 for
// userLikes. A column added or moved here must be changed there too.
const char* const kLevelColumns = "levelId, levelName, packageId, packageName, numberOfLikes, userLikes";

std::string columnText(sqlite3_stmt* statement, int column)
{
    // SQLite returns null for a NULL column, as with the packageName of rows written by saveLevel,
    // which leaves that column out. The returned buffer lasts only until the statement moves on or
    // is finalized, hence the copy into a string.
    const unsigned char* value = sqlite3_column_text(statement, column);
    return value ? reinterpret_cast<const char*>(value) : std::string();
}

// Ids match whole, ignoring case; "12" is not "112".
const char* const kSameLevelId = "levelId = ?1 COLLATE NOCASE";
// Both conditions expect the id as parameter ?1, so it has to come first in the bound values;
// other parameters of the same statement start at ?2.
const char* const kSamePackageId = "packageId = ?1 COLLATE NOCASE";

} // namespace

namespace {

// Forwards the callbacks to the current instance. It holds no reference of its own and asks
// getInstance on each call, so the sink stays usable across resetInstance.
class StoreSink : public LevelPackageSink {
public:
    void saveLevelPackages(const nlohmann::json& albums) override
    {
        PackageLevelHandler::getInstance().saveLevelPackages(albums);
    }
    void saveLevel(const nlohmann::json& photo) override { PackageLevelHandler::getInstance().saveLevel(photo); }
    void updateLevelInfo(const nlohmann::json& likeInfo, const nlohmann::json& levelId) override
    {
        // The id comes as JSON here and may be a number, while the store compares ids as text.
        PackageLevelHandler::getInstance().updateLevelInfo(likeInfo, text(levelId));
    }
};

} // namespace

LevelPackageSink& PackageLevelHandler::sink()
{
    static StoreSink sink;
    return sink;
}

// Opens the store on first use. The reference is good only until resetInstance destroys the
// object, so callers should not keep it across a reset.
PackageLevelHandler& PackageLevelHandler::getInstance()
{
    std::lock_guard<std::mutex> guard(sLock);
    if (!sInstance)
        sInstance.reset(new PackageLevelHandler());
    return *sInstance;
}

void PackageLevelHandler::resetInstance()
{
    std::lock_guard<std::mutex> guard(sLock);
    sInstance.reset();
}

// Takes effect when the store is next opened. An instance that already exists goes on using the
// file in its old folder until resetInstance is called.
void PackageLevelHandler::setDocumentsDirectory(const std::string& folder)
{
    sDocumentsDirectory = folder;
    sDocumentsDirectorySet = true;
}

std::string PackageLevelHandler::applicationDocumentsDirectory()
{
    return sDocumentsDirectorySet ? sDocumentsDirectory : GameSettings::UserStoreBasePath;
}

PackageLevelHandler::PackageLevelHandler()
{
    const std::string folder = applicationDocumentsDirectory();
    // SQLite follows a link and creates a dangling one's target: the store is
    // opened only where it lies inside the documents folder.
    std::string path;
    if (!Torvane::FileHelper::fileInside(folder, folder + "/" + kStoreFile, path))
        return;
    if (sqlite3_open_v2(path.c_str(), &mDatabase, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR, "Unresolved error %s, %s\n",
                                mDatabase ? sqlite3_errmsg(mDatabase) : "no memory", path.c_str());
        // SQLite usually hands out a handle even when opening fails, and that handle must still be
        // closed. It is closed only after the message was read from it; closing a null handle does
        // nothing.
        sqlite3_close(mDatabase);
        mDatabase = nullptr;
        return;
    }
    // Later fields are added as columns, so an older store opens as it is.
    const bool made =
        _execute("CREATE TABLE IF NOT EXISTS LevelPackage (packageId TEXT, packageName TEXT)", {}) &&
        _execute("CREATE TABLE IF NOT EXISTS Level (levelId TEXT, levelName TEXT, packageId TEXT, packageName TEXT, "
                 "numberOfLikes TEXT, userLikes TEXT)",
                 {});
    if (!made) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR, "Unresolved error %s, %s\n",
                                sqlite3_errmsg(mDatabase), path.c_str());
        sqlite3_close(mDatabase);
        // Without its tables the store is of no use, so it counts as not open: the null handle
        // makes isOpen false and turns the other methods into no-ops.
        mDatabase = nullptr;
    }
}

PackageLevelHandler::~PackageLevelHandler()
{
    sqlite3_close(mDatabase);
}

// Runs one statement to its first result and throws away any row. True means that SQLite accepted
// it, not that a row changed: an UPDATE for an unknown id also succeeds.
bool PackageLevelHandler::_execute(const std::string& sql, const std::vector<std::string>& values)
{
    if (!mDatabase)
        return false;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(mDatabase, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR, "Error deleting - error:%s\n",
                                sqlite3_errmsg(mDatabase));
        return false;
    }
    // SQLite numbers parameters from 1, so values[0] goes to ?1. SQLITE_TRANSIENT makes SQLite
    // take its own copy of the text.
    for (size_t i = 0; i < values.size(); ++i)
        sqlite3_bind_text(statement, static_cast<int>(i + 1), values[i].c_str(), -1, SQLITE_TRANSIENT);
    const int result = sqlite3_step(statement);
    // Finalized before the result is looked at, so that the failing path releases the statement
    // too.
    sqlite3_finalize(statement);
    if (result != SQLITE_DONE && result != SQLITE_ROW) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR, "Error deleting - error:%s\n",
                                sqlite3_errmsg(mDatabase));
        return false;
    }
    return true;
}

// Shared query behind the level lookups. The where text is pasted into the SQL, so it must be a
// fixed condition from this code; anything that varies belongs in values. The ids are text and
// sort as text, so "10" comes before "9".
std::vector<PackageLevelHandler::Level> PackageLevelHandler::_levels(const std::string& where,
                                                                    const std::vector<std::string>& values)
{
    std::vector<Level> levels;
    if (!mDatabase)
        return levels;
    const std::string sql = std::string("SELECT ") + kLevelColumns + " FROM Level WHERE " + where +
                            " ORDER BY levelId ASC";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(mDatabase, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        return levels;
    for (size_t i = 0; i < values.size(); ++i)
        sqlite3_bind_text(statement, static_cast<int>(i + 1), values[i].c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        Level level;
        level.levelId = columnText(statement, 0);
        level.levelName = columnText(statement, 1);
        level.packageId = columnText(statement, 2);
        level.packageName = columnText(statement, 3);
        level.numberOfLikes = columnText(statement, 4);
        level.userLikes = columnText(statement, 5);
        levels.push_back(level);
    }
    sqlite3_finalize(statement);
    Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG, "fetchedObjects: %zu levels\n", levels.size());
    return levels;
}

void PackageLevelHandler::clearLevelPackages()
{
    _execute("DELETE FROM LevelPackage", {});
}

void PackageLevelHandler::clearLevels()
{
    _execute("DELETE FROM Level", {});
}

void PackageLevelHandler::saveLevelPackages(const nlohmann::json& albums)
{
    if (!albums.is_array())
        return;
    // New albums replace the stored list as a whole. An empty array clears nothing, so an answer
    // without albums does not wipe the packages.
    if (!albums.empty())
        clearLevelPackages();
    for (const nlohmann::json& album : albums) {
        const std::string id = field(album, "object_id");
        const std::string name = field(album, "name");
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG, "SAVE LevelPack ID: %s\n", id.c_str());
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG, "SAVE LevelPack NAME: %s\n", name.c_str());
        _execute("INSERT INTO LevelPackage (packageId, packageName) VALUES (?, ?)", {id, name});
    }
}

void PackageLevelHandler::saveLevel(const nlohmann::json& photo)
{
    const std::string id = field(photo, "object_id");
    // The photo is const, and operator[] on a const json object requires the key to exist, hence
    // the test before it. Without like_info an empty object is used, and its counts read as empty
    // texts.
    const nlohmann::json likeInfo =
        photo.is_object() && photo.contains("like_info") ? photo["like_info"] : nlohmann::json::object();
    // The table has no unique key, so this test is what keeps a level from being inserted twice.
    // The caption and the package of a known level stay as first stored.
    if (existLevelIDWithLevelId(id)) {
        updateLevelInfo(likeInfo, id);
        return;
    }
    const std::string name = field(photo, "caption");
    const std::string packageId = field(photo, "album_object_id");
    const std::string likes = field(likeInfo, "like_count");
    const std::string userLikes = field(likeInfo, "user_likes");
    Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG,
                            "SAVE Level ID: %s\nSAVE Level NAME: %s\nSAVE Pack ID: %s\nSAVE Number of Likes: %s\n"
                            "SAVE User Likes: %s\n",
                            id.c_str(), name.c_str(), packageId.c_str(), likes.c_str(), userLikes.c_str());
    _execute("INSERT INTO Level (levelId, levelName, packageId, numberOfLikes, userLikes) VALUES (?, ?, ?, ?, ?)",
             {id, name, packageId, likes, userLikes});
}

// Writes the like count and, if asked, the player's own like. A key missing from likeInfo is
// written as an empty text over the old value.
void PackageLevelHandler::_setLikes(const std::string& levelId, const nlohmann::json& likeInfo, bool userLikesToo)
{
    const std::string likes = field(likeInfo, "like_count");
    const std::string userLikes = field(likeInfo, "user_likes");
    Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG, "SAVE Level ID: %s\nSAVE Number of Likes: %s\n",
                            levelId.c_str(), likes.c_str());
    if (userLikesToo) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG, "SAVE User Likes: %s\n", userLikes.c_str());
        // The id is bound as ?1 because kSameLevelId at the end of the statement refers to it by
        // that number.
        _execute(std::string("UPDATE Level SET numberOfLikes = ?2, userLikes = ?3 WHERE ") + kSameLevelId,
                 {levelId, likes, userLikes});
    } else {
        _execute(std::string("UPDATE Level SET numberOfLikes = ?2 WHERE ") + kSameLevelId, {levelId, likes});
    }
}

void PackageLevelHandler::updateLevelInfo(const nlohmann::json& likeInfo, const std::string& levelId)
{
    _setLikes(levelId, likeInfo, true);
}

void PackageLevelHandler::updateLevelWithLevelID(const std::string& levelId, const nlohmann::json& likeInfo)
{
    _setLikes(levelId, likeInfo, false);
}

void PackageLevelHandler::resetUserLikes()
{
    // Any userLikes text containing a 1 becomes "0"; rows holding "0", an empty text or NULL are
    // left alone.
    _execute("UPDATE Level SET userLikes = '0' WHERE instr(userLikes, '1') > 0", {});
}

std::vector<PackageLevelHandler::LevelPackage> PackageLevelHandler::fetchLevelPackages()
{
    std::vector<LevelPackage> packages;
    if (!mDatabase)
        return packages;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(mDatabase, "SELECT packageId, packageName FROM LevelPackage ORDER BY packageId ASC", -1,
                           &statement, nullptr) != SQLITE_OK)
        return packages;
    while (sqlite3_step(statement) == SQLITE_ROW)
        packages.push_back({columnText(statement, 0), columnText(statement, 1)});
    sqlite3_finalize(statement);
    Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG, "fetchedObjects: %zu packages\n",
                            packages.size());
    return packages;
}

// Finds a package whose id equals the text or whose name contains it, ignoring case. If several
// match, the one with the lowest id in text order is returned, whichever of the two tests it met.
std::optional<std::string> PackageLevelHandler::getLevelPackageIDWithIdOrName(const std::string& idOrName)
{
    if (!mDatabase)
        return std::nullopt;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(mDatabase,
                           "SELECT packageId FROM LevelPackage WHERE packageId = ?1 COLLATE NOCASE "
                           "OR instr(lower(packageName), lower(?1)) > 0 ORDER BY packageId ASC LIMIT 1",
                           -1, &statement, nullptr) != SQLITE_OK)
        return std::nullopt;
    sqlite3_bind_text(statement, 1, idOrName.c_str(), -1, SQLITE_TRANSIENT);
    std::optional<std::string> id;
    if (sqlite3_step(statement) == SQLITE_ROW)
        id = columnText(statement, 0);
    sqlite3_finalize(statement);
    Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG, "packageID: %s\n", id ? id->c_str() : "(null)");
    return id;
}

// In spite of the name, only the package id is compared, never the package name.
std::vector<PackageLevelHandler::Level> PackageLevelHandler::fetchLevelsWithPackageIdOrName(
    const std::string& packageId)
{
    return _levels(kSamePackageId, {packageId});
}

// Compares the level id only. The existence test in saveLevel and the lookup by id both rest on
// this query.
std::vector<PackageLevelHandler::Level> PackageLevelHandler::fetchLevelsWithLevelIdOrName(const std::string& levelId)
{
    return _levels(kSameLevelId, {levelId});
}

bool PackageLevelHandler::existLevelsWithLevelPackageId(const std::string& packageId)
{
    return !fetchLevelsWithPackageIdOrName(packageId).empty();
}

bool PackageLevelHandler::existLevelIDWithLevelId(const std::string& levelId)
{
    return !fetchLevelsWithLevelIdOrName(levelId).empty();
}

// Names keep their containment test: the social callback looks a level up
// by " 05 " within its caption.
std::optional<PackageLevelHandler::Level> PackageLevelHandler::getLevelObjectWithLevelName(
    const std::string& name, const std::string& packageId)
{
    // The package must match whole, the name only in part. With " 05 ", a level named "World 05
    // gate" is found but "World 105 gate" is not, because the blanks belong to the search text.
    const std::vector<Level> levels =
        _levels("packageId = ?1 COLLATE NOCASE AND instr(lower(levelName), lower(?2)) > 0", {packageId, name});
    if (levels.empty())
        return std::nullopt;
    // Of several matches, the first in the text order of levelId wins, since _levels sorts by it.
    return levels.front();
}

std::optional<std::string> PackageLevelHandler::getLevelIDWithLevelName(const std::string& name,
                                                                        const std::string& packageId)
{
    const std::optional<Level> level = getLevelObjectWithLevelName(name, packageId);
    Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG, "levelID: %s\n",
                            level ? level->levelId.c_str() : "(null)");
    if (!level)
        return std::nullopt;
    return level->levelId;
}

std::optional<PackageLevelHandler::Level> PackageLevelHandler::getLevelObjectWithLevelId(const std::string& levelId)
{
    const std::vector<Level> levels = fetchLevelsWithLevelIdOrName(levelId);
    if (levels.empty())
        return std::nullopt;
    return levels.front();
}

} // namespace Rururuvo
