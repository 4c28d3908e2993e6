/*
 * Installs, replaces or upgrades the player's database file according to the DatabaseVersion row
 * in Settings, with -1 standing for a version that cannot be read. updateDatabase compares the
 * seed's version with the player's and hands over to _install, _replace or _runStep. A step runs
 * its script inside one transaction on the user key, and the script runner's callbacks report into
 * mErrorCount, which decides between commit and rollback. The seed is read through a key of its
 * own.
 */
#include "Host/PlayerDatabaseUpdater.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Logger.h"
#include "Utilities/Message.h"

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <system_error>

using Torvane::DatabaseIterator;
using Torvane::DatabaseManager;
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

bool exists(const std::string& path)
{
    std::error_code error;
    return fs::exists(path, error);
}

// The file and the journal files SQLite keeps beside it.
void removeDatabaseFiles(const std::string& path)
{
    std::error_code error;
    // A journal left behind could be taken by SQLite as belonging to the next database under the
    // same name. Files that do not exist are no error here.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        fs::remove(path + suffix, error);
}

int versionOnKey(int key)
{
    DatabaseIterator it(key, "Value", "Settings", "Name='DatabaseVersion'");
    // A missing row gives -1, the same value the two readers return for a file that does not open,
    // so callers treat both cases alike.
    return it.next() ? it.getIntAtIndex(0) : -1;
}

void runOnUserCopy(const char* sql)
{
    if (!DatabaseManager::queryDatabase(kUserKey, sql))
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Player database: %s failed\n", sql);
}

} // namespace

// Opens and closes the user key itself, so once the file has opened, no connection under that key
// is left when this returns.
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
    const int user = readVersion(userPath);
    const int seed = readSeedVersion(seedPath);
    // A copy at 8 and a seed at 10 give 2; a copy newer than the seed gives a negative number.
    return user == -1 || seed == -1 ? 1 : seed - user;
}

// Moves an existing copy by one script at most: with the copy at 7 and the seed at 10, this call
// runs the 7_8 script and returns, and further calls are needed for the rest. A copy as new as the
// seed, or newer, is left alone and counts as success.
bool PlayerDatabaseUpdater::updateDatabase(const std::string& userPath, const std::string& seedPath)
{
    if (!exists(userPath)) {
        // The version serves as a test that the seed is a readable database before it is copied.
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
    const int user = readVersion(userPath);
    if (user == -1)
        return _replace(userPath, seedPath);
    if (seed <= user)
        return true;
    return _runStep(userPath, seedPath, user);
}

bool PlayerDatabaseUpdater::resetDatabase(const std::string& userPath, const std::string& seedPath)
{
    // Closed first because the files under the connection are deleted below. If the seed turns out
    // unreadable, the untouched copy is opened again before returning.
    DatabaseManager::closeDatabase();
    if (readSeedVersion(seedPath) == -1) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                       "Seed player database %s missing or unreadable; the player's copy stays\n", seedPath.c_str());
        DatabaseManager::openDatabase(userPath);
        return false;
    }
    // Past this point the old copy is gone, which is why the seed was tested first. With no file
    // left, updateDatabase takes its install path.
    removeDatabaseFiles(userPath);
    const bool installed = updateDatabase(userPath, seedPath);
    if (!installed || !DatabaseManager::openDatabase(userPath))
        return false;
    // The switches are still held in memory after the old file is gone; they are set again once
    // the new copy is open, so that it takes them over.
    GameSettings::setMusicOn(GameSettings::musicOn);
    GameSettings::setSFXOn(GameSettings::soundOn);
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "Reward update script not re-applied: no reward content yet\n");
    return true;
}

bool PlayerDatabaseUpdater::_install(const std::string& userPath, const std::string& seedPath)
{
    // Through a temporary file, so that a failed copy never leaves a partial
    // database under the player's name.
    const std::string temporary = userPath + ".tmp";
    std::error_code error;
    fs::remove(temporary, error);
    fs::copy_file(seedPath, temporary, fs::copy_options::overwrite_existing, error);
    // The temporary file lies in the same folder as the target, so the rename stays within one
    // file system and needs no second copy.
    if (!error)
        fs::rename(temporary, userPath, error);
    if (error) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ERROR!  could not copy bundle database to user folder! {%s}\n",
                       error.message().c_str());
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return false;
    }
    return true;
}

bool PlayerDatabaseUpdater::_replace(const std::string& userPath, const std::string& seedPath)
{
    // The unreadable copy is kept aside (the latest one only) rather than lost.
    const std::string aside = userPath + ".unreadable";
    // Clears the copy kept from an earlier replacement together with its journals, so they cannot
    // mix with the files moved next.
    removeDatabaseFiles(aside);
    std::error_code error;
    fs::rename(userPath, aside, error);
    if (error) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Could not move unreadable player database aside: %s\n",
                       error.message().c_str());
        return false;
    }
    // The journals follow their database: the kept copy stays complete, and the fresh install does
    // not meet journals of another file. Errors are passed over, since these files often do not
    // exist.
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        fs::rename(userPath + suffix, aside + suffix, error);
    Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Player database had no readable version; kept as %s\n",
                   aside.c_str());
    return _install(userPath, seedPath);
}

bool PlayerDatabaseUpdater::_runStep(const std::string& userPath, const std::string& seedPath, int fromVersion)
{
    if (!DatabaseManager::openDatabase(userPath, kUserKey))
        return _replace(userPath, seedPath);
    // Version 9 gives "9_10", the script that leads from 9 to its successor.
    const std::string step = std::to_string(fromVersion) + "_" + std::to_string(fromVersion + 1);
    const std::string script = "/Data/UpdateScripts/db_update_" + step + "_lite.sql";
    const std::string description = "/Data/UpdateScripts/zolt_update_" + step + "_lite.xml";

    // Cleared so that the count of an earlier step cannot decide this one.
    mErrorCount = 0;
    Torvane::SharedPtr<Torvane::Callback> completed(
        new Torvane::MemberCallback<PlayerDatabaseUpdater>(this, &PlayerDatabaseUpdater::databaseCompletedCallback));
    Torvane::SharedPtr<Torvane::Callback> failed(
        new Torvane::MemberCallback<PlayerDatabaseUpdater>(this, &PlayerDatabaseUpdater::databaseErrorCallback));

    // SQLite also covers table changes by transactions, so everything the script does can be
    // undone together.
    runOnUserCopy("BEGIN");
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "attempting to run update script: %s\n", script.c_str());
    // The code below reads mErrorCount at once, so it depends on the callbacks having run by the
    // time this call returns.
    DatabaseManager::runSQL(kUserKey, script, completed, failed);
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "Content description %s not loaded: no content service yet\n",
                   description.c_str());

    sqlite3* db = DatabaseManager::getDatabase(kUserKey);
    // Autocommit is off while a transaction is open. The script may have ended ours itself, and
    // some SQLite errors roll back on their own; a COMMIT or ROLLBACK would then fail for want of
    // a transaction.
    const bool inTransaction = db && !sqlite3_get_autocommit(db);
    if (mErrorCount != 0) {
        if (inTransaction)
            runOnUserCopy("ROLLBACK");
    } else if (inTransaction) {
        runOnUserCopy("COMMIT");
    }

    // A COMMIT that fails can leave the transaction open, and autocommit stays off. The step then
    // counts as failed although no script statement did.
    const bool success = mErrorCount == 0 && db && sqlite3_get_autocommit(db);
    // The version is read back after the transaction has ended, so a step from 9 that was rolled
    // back still reads 9 and is not announced. The callback runs while the user key is still open.
    if (versionOnKey(kUserKey) == kGameCenterUpdatedVersion && mWasUpdated)
        mWasUpdated->invoke(nullptr);
    DatabaseManager::closeDatabase(kUserKey);
    return success;
}

void PlayerDatabaseUpdater::databaseCompletedCallback(void* data)
{
    mErrorCount = static_cast<DatabaseManager::SQLScriptCompletedParameters*>(data)->failedStatements;
}

void PlayerDatabaseUpdater::databaseErrorCallback(void* data)
{
    auto* error = static_cast<DatabaseManager::SQLScriptErrorParameters*>(data);
    const std::string& statement = error->statement;
    // SQLITE_ERROR is the general code that SQLite gives for a duplicate column or an existing
    // table, among others, so the statement text narrows it down. A full disk or a locked database
    // has a different code and is still reported. The search is case-sensitive and expects the
    // keywords in capitals.
    if (error->sqliteResult == SQLITE_ERROR &&
        (statement.find("ALTER") != std::string::npos || statement.find("CREATE") != std::string::npos))
        error->errorHandled = true;
    if (!error->errorHandled) {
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
    // The script goes on after a failure too, so one run logs all failing statements; whether the
    // result is kept is decided afterwards in _runStep.
    error->continueScript = true;
}

} // namespace Rururuvo
