#include "PlayerData/PlayerDatabaseUpdater.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "PlayerData/PlayerDatabaseCheck.h"
#include "PlayerData/PlayerDatabaseGuard.h"
#include "PlayerData/StorageFault.h"
#include "Host/RewardAssetManager.h"
#include "IO/FileHelper.h"
#include "IO/FileManager.h"
#include "IO/ZipUtilities.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Clock.h"
#include "Utilities/Logger.h"
#include "Utilities/Message.h"

#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

using Torvane::DatabaseIterator;
using Torvane::DatabaseManager;
using Torvane::FileHelper;
using Torvane::Logger;

namespace Rururuvo {

namespace {

namespace fs = std::filesystem;

const char* const kChannel = "QLH";
const int kUserKey = 0;
// Kept apart from the game's connections so that reading the seed never
// closes one of them.
const int kSeedKey = 0x7FFF;
const int kLogAnalyticsEventMessage = 11;
const int kGameCenterUpdatedVersion = 10;
// The version the first shipped database carried. A copy that lost its
// version row is taken as that old, so every step runs again over it: the
// steps tolerate re-adding their tables and columns.
const int kFirstVersion = 1;

bool exists(const std::string& path)
{
    std::error_code error;
    return fs::exists(path, error);
}

const char* const kCompanions[] = {"-wal", "-shm", "-journal"};

// Anything at the path, a dangling link included.
bool taken(const std::string& path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// The player database's own path with its folder resolved, when that lies
// inside the user folder: every file written beside it lands there too.
bool databaseInside(const std::string& userPath, std::string& resolved)
{
    const size_t slash = userPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : userPath.substr(0, slash);
    const std::string& root = GameSettings::UserStoreBasePath.empty() ? folder : GameSettings::UserStoreBasePath;
    std::string realFolder;
    if (!FileHelper::makeFolderInside(root, folder, realFolder))
        return false;
    resolved = (realFolder == "/" ? realFolder : realFolder + "/") + userPath.substr(slash + 1);
    return true;
}

// The file and the journal files SQLite keeps beside it.
void removeDatabaseFiles(const std::string& path)
{
    std::error_code error;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        fs::remove(path + suffix, error);
}

int versionOnKey(int key)
{
    DatabaseIterator it(key, "Value", "Settings", "Name='DatabaseVersion'");
    return it.next() ? it.getIntAtIndex(0) : -1;
}

} // namespace

int PlayerDatabaseUpdater::readVersion(const std::string& path)
{
    if (!exists(path) || !DatabaseManager::openDatabase(path, kUserKey))
        return -1;
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "select %s, where %s\n", "Value", "Name='DatabaseVersion'");
    const int version = versionOnKey(kUserKey);
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "new val %i\n", version);
    DatabaseManager::closeDatabase(kUserKey);
    return version;
}

int PlayerDatabaseUpdater::readSeedVersion(const std::string& path)
{
    if (!exists(path) || !DatabaseManager::openDatabaseReadOnly(path, kSeedKey))
        return -1;
    const int version = versionOnKey(kSeedKey);
    DatabaseManager::closeDatabase(kSeedKey);
    return version;
}

int PlayerDatabaseUpdater::getDatabaseUpdateSteps(const std::string& userPath, const std::string& seedPath)
{
    const PlayerDatabaseCheck user = PlayerDatabaseCheck::inspect(userPath);
    const int seed = readSeedVersion(seedPath);
    if (seed == -1)
        return 1;
    if (user.state == PlayerDatabaseCheck::PDC_USABLE)
        return seed - user.version;
    if (user.state == PlayerDatabaseCheck::PDC_NO_VERSION)
        return std::max(1, seed - kFirstVersion);
    return 1;
}

bool PlayerDatabaseUpdater::updateDatabase(const std::string& userPath, const std::string& seedPath)
{
    if (!exists(userPath)) {
        if (readSeedVersion(seedPath) == -1) {
            Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Seed player database %s missing or unreadable\n",
                           seedPath.c_str());
            return false;
        }
        return _install(userPath, seedPath);
    }
    // The seed first: when it cannot be read, the player's copy is not even opened.
    const int seed = readSeedVersion(seedPath);
    if (seed == -1) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                       "Seed player database %s missing or unreadable; the player's copy stays\n", seedPath.c_str());
        return false;
    }
    const PlayerDatabaseCheck user = PlayerDatabaseCheck::inspect(userPath);
    switch (user.state) {
    case PlayerDatabaseCheck::PDC_MISSING:
        return _install(userPath, seedPath);
    case PlayerDatabaseCheck::PDC_NOT_A_DATABASE:
        return _setAside(userPath, user.reason) && _install(userPath, seedPath);
    case PlayerDatabaseCheck::PDC_NO_VERSION:
        if (!_restoreVersion(userPath))
            return false;
        return seed <= kFirstVersion || _runStep(userPath, seedPath, kFirstVersion);
    case PlayerDatabaseCheck::PDC_USABLE:
        return seed <= user.version || _runStep(userPath, seedPath, user.version);
    case PlayerDatabaseCheck::PDC_READ_ONLY:
        // Reported once, by the open that follows.
        return false;
    case PlayerDatabaseCheck::PDC_BUSY:
    case PlayerDatabaseCheck::PDC_REFUSED:
        break;
    }
    Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Player database %s %s (%s); left as it is\n",
                   userPath.c_str(), PlayerDatabaseCheck::describe(user.state), user.reason.c_str());
    return false;
}

bool PlayerDatabaseUpdater::resetDatabase(const std::string& userPath, const std::string& seedPath)
{
    DatabaseManager::closeDatabase();
    if (readSeedVersion(seedPath) == -1) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                       "Seed player database %s missing or unreadable; the player's copy stays\n", seedPath.c_str());
        DatabaseManager::openDatabase(userPath);
        return false;
    }
    RewardAssetManager::noteLandingDue(userPath);
    removeDatabaseFiles(userPath);
    const bool installed = updateDatabase(userPath, seedPath);
    if (!installed || !DatabaseManager::openDatabase(userPath))
        return false;
    GameSettings::setMusicOn(GameSettings::musicOn);
    GameSettings::setSFXOn(GameSettings::soundOn);
    // The reward rows come back with the reward content already on disk.
    RewardAssetManager::runRewardUpdateScript();
    return true;
}

bool PlayerDatabaseUpdater::_install(const std::string& givenPath, const std::string& seedPath)
{
    std::string userPath;
    if (!databaseInside(givenPath, userPath)) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                       "ERROR!  could not copy bundle database to user folder! {%s leads outside it}\n",
                       givenPath.c_str());
        return false;
    }
    // Through a temporary file of its own, so that a failed copy never leaves
    // a partial database under the player's name; put in place only where
    // none is yet, so a second game starting at the same moment never
    // replaces the copy the first one already opened.
    char* bytes = nullptr;
    unsigned long length = 0;
    const FileHelper::ReadResult read =
        FileHelper::readRegularFile(seedPath, Torvane::FileManager::DEFAULT_MAX_FILE_SIZE, bytes, length);
    std::string reason = FileHelper::describe(read);
    if (read == FileHelper::RR_OK) {
        const std::unique_ptr<char[]> owned(bytes);
        bool existed = false;
        if (FileHelper::createFileContents(userPath, std::string(bytes, length), existed, reason))
            return true;
        if (existed) {
            Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "Player database %s was installed meanwhile\n",
                           userPath.c_str());
            return true;
        }
    }
    Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ERROR!  could not copy bundle database to user folder! {%s}\n",
                   reason.c_str());
    return false;
}

bool PlayerDatabaseUpdater::_setAside(const std::string& givenPath, const std::string& reason)
{
    std::string userPath;
    if (!databaseInside(givenPath, userPath)) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                       "Player database %s (%s) could not be set aside: its folder leads outside the user folder\n",
                       givenPath.c_str(), reason.c_str());
        return false;
    }
    // Every set-aside copy is kept under its own dated name: a later event
    // must never delete the progress an earlier one kept. The name is free
    // only when its journal companions are free too, so they always follow it.
    char stamp[32];
    const std::time_t now = Torvane::Clock::now();
    std::tm parts{};
    gmtime_r(&now, &parts);
    std::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &parts);
    const auto free = [](const std::string& name) {
        if (taken(name))
            return false;
        for (const char* suffix : kCompanions)
            if (taken(name + suffix))
                return false;
        return true;
    };
    std::string aside = userPath + ".unreadable-" + stamp;
    for (int n = 2; !free(aside); ++n)
        aside = userPath + ".unreadable-" + stamp + "-" + std::to_string(n);
    std::error_code error;
    fs::rename(userPath, aside, error);
    if (error) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                       "Player database %s (%s) could not be set aside: %s; left as it is\n", userPath.c_str(),
                       reason.c_str(), error.message().c_str());
        return false;
    }
    // A journal left behind would be read with the new database: when one
    // cannot follow, everything moved goes back and nothing is replaced.
    std::vector<const char*> moved;
    for (const char* suffix : kCompanions) {
        if (!taken(userPath + suffix))
            continue;
        fs::rename(userPath + suffix, aside + suffix, error);
        if (error) {
            Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                           "Player database %s (%s) could not be set aside: %s%s cannot be moved: %s; left as it is\n",
                           userPath.c_str(), reason.c_str(), userPath.c_str(), suffix, error.message().c_str());
            std::error_code ignored;
            for (const char* back : moved)
                fs::rename(aside + back, userPath + back, ignored);
            fs::rename(aside, userPath, ignored);
            return false;
        }
        moved.push_back(suffix);
    }
    Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Player database %s was %s (%s); kept as %s\n",
                   userPath.c_str(), PlayerDatabaseCheck::describe(PlayerDatabaseCheck::PDC_NOT_A_DATABASE),
                   reason.c_str(), aside.c_str());
    return true;
}

bool PlayerDatabaseUpdater::_restoreVersion(const std::string& userPath)
{
    if (!DatabaseManager::openDatabase(userPath, kUserKey))
        return false;
    const bool restored =
        DatabaseManager::queryDatabase(kUserKey, "CREATE TABLE IF NOT EXISTS Settings (Name TEXT PRIMARY KEY, Value TEXT)") &&
        DatabaseManager::queryDatabase(kUserKey, "INSERT OR REPLACE INTO Settings (Name, Value) VALUES ('DatabaseVersion', ?)",
                                       {std::to_string(kFirstVersion)});
    DatabaseManager::closeDatabase(kUserKey);
    Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Player database %s had no version; %s as version %d\n",
                   userPath.c_str(), restored ? "repaired" : "could not be repaired", kFirstVersion);
    return restored;
}

bool PlayerDatabaseUpdater::_runStep(const std::string& userPath, const std::string& seedPath, int fromVersion)
{
    // The copy was just found to be a database; a failed open here is a
    // passing fault (a lock), never a reason to replace it.
    if (!DatabaseManager::openDatabase(userPath, kUserKey))
        return false;
    const std::string step = std::to_string(fromVersion) + "_" + std::to_string(fromVersion + 1);
    const std::string script = "/Data/UpdateScripts/db_update_" + step + "_lite.sql";
    const std::string description = "/Data/UpdateScripts/zolt_update_" + step + "_lite.xml";

    DatabaseManager::setScriptGuard(kUserKey, std::make_shared<PlayerDatabaseGuard>(seedPath));
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "attempting to run update script: %s\n", script.c_str());
    // The step's content goes with its script: a step that is not kept runs
    // again, content and all, at the next start.
    const bool success = runScriptWhole(kUserKey, script, [&] {
        Torvane::ZipUtilities::LoadArchiveDescription(description, GameSettings::UserStoreBasePath + "/Zolt/Content",
                                                      false);
        return true;
    }) == SO_KEPT;
    if (versionOnKey(kUserKey) == kGameCenterUpdatedVersion && mWasUpdated)
        mWasUpdated->invoke(nullptr);
    DatabaseManager::closeDatabase(kUserKey);
    return success;
}

PlayerDatabaseUpdater::ScriptOutcome PlayerDatabaseUpdater::runScriptWhole(int key, const std::string& path,
                                                                          const std::function<bool()>& alsoInside)
{
    // Outside a transaction of ours, a failure the error callback lets the
    // script go on past would leave the statements around it stored.
    if (!DatabaseManager::queryDatabase(key, "BEGIN")) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Script %s not run: its transaction could not begin\n",
                       path.c_str());
        return SO_NOT_KEPT;
    }
    // Until the completion counts, the script has not run.
    mErrorCount = -1;
    mPassingFault = false;
    mOwnFault = false;
    mStorageFaultsTold.clearAll();
    DatabaseManager::runSQL(
        key, path,
        Torvane::SharedPtr<Torvane::Callback>(
            new Torvane::MemberCallback<PlayerDatabaseUpdater>(this, &PlayerDatabaseUpdater::databaseCompletedCallback)),
        Torvane::SharedPtr<Torvane::Callback>(
            new Torvane::MemberCallback<PlayerDatabaseUpdater>(this, &PlayerDatabaseUpdater::databaseErrorCallback)));
    sqlite3* db = DatabaseManager::getDatabase(key);
    if (alsoInside && !alsoInside() && mErrorCount == 0) {
        const int code = db ? sqlite3_extended_errcode(db) : SQLITE_CANTOPEN;
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Script %s: what goes with it could not be stored: %s\n",
                       path.c_str(), sqlite3_errstr(code));
        (StorageFault::ofTheWholeFile(code) ? mPassingFault : mOwnFault) = true;
        mErrorCount = 1;
    }
    // A transaction SQLite ended under the script leaves a new one open in
    // its place, with nothing of the script in it.
    if (mErrorCount == 0 && db && !sqlite3_get_autocommit(db)) {
        if (DatabaseManager::queryDatabase(key, "COMMIT"))
            return SO_KEPT;
        (StorageFault::ofTheWholeFile(sqlite3_extended_errcode(db)) ? mPassingFault : mOwnFault) = true;
    }
    if (db && !sqlite3_get_autocommit(db) && !DatabaseManager::queryDatabase(key, "ROLLBACK"))
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Script %s: its transaction could not be rolled back\n",
                       path.c_str());
    // What the script wrote out before it was undone stays in the journal,
    // which keeps its size: megabytes of the player's disk for nothing.
    if (db && sqlite3_get_autocommit(db))
        sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    // Only a script seen failing for itself alone is refused: one that met
    // the storage failing, or ended for no reason told, may yet be kept.
    return mOwnFault && !mPassingFault ? SO_REFUSED : SO_NOT_KEPT;
}

void PlayerDatabaseUpdater::databaseCompletedCallback(void* data)
{
    mErrorCount = static_cast<DatabaseManager::SQLScriptCompletedParameters*>(data)->failedStatements;
}

void PlayerDatabaseUpdater::databaseErrorCallback(void* data)
{
    auto* error = static_cast<DatabaseManager::SQLScriptErrorParameters*>(data);
    const std::string& statement = error->statement;
    if (error->sqliteResult == SQLITE_ERROR &&
        (statement.find("ALTER") != std::string::npos || statement.find("CREATE") != std::string::npos))
        error->errorHandled = true;
    error->continueScript = true;
    if (error->errorHandled)
        return;
    const bool ofTheFile = StorageFault::ofTheWholeFile(error->sqliteResult);
    (ofTheFile ? mPassingFault : mOwnFault) = true;
    // A held or full file refuses every statement after the first alike:
    // told once a run, not once a statement.
    if (!ofTheFile || mStorageFaultsTold.tell("storage", std::to_string(error->sqliteResult))) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                       "Update Script Error -> code: [%i] -> query: [%s] -> desc: [%s] \n", error->sqliteResult,
                       statement.c_str(), error->errorMessage.c_str());
        Torvane::Message message(Torvane::MC_APPLICATION, kLogAnalyticsEventMessage);
        message.mProperties.setValueForKey("Event", Torvane::Property("MiscEvent"));
        message.mProperties.setValueForKey("Error", Torvane::Property("UpdateScript"));
        message.mProperties.setValueForKey("ErrorCode", Torvane::Property(error->sqliteResult));
        message.mProperties.setValueForKey("Query", Torvane::Property(statement));
        message.mProperties.setValueForKey("ErrorDescription", Torvane::Property(error->errorMessage));
        Torvane::BroadcastManager::getInstancePtr()->messageTx(message);
    }
}

} // namespace Rururuvo
