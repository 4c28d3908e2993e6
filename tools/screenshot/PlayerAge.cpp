/*
 * Prepares the player database before a shot: makes the folder, installs the seed if there is no
 * copy yet, then opens the database, stores the age and closes it again.
 */
#include "PlayerAge.h"

#include "Database/DatabaseManager.h"
#include "PlayerData/PlayerDatabaseUpdater.h"
#include "Screens/Menus/Screen_AgeGate.h"

#include <filesystem>
#include <system_error>

namespace Rururuvo::Screenshot {

namespace {
// Where the host keeps the player's copy and where the seed ships.
constexpr const char* kDatabaseFile = "tillow-Lite.db";
} // namespace

bool storePlayerAge(const std::string& dataDir, const std::string& contentDir, int age, std::string& error)
{
    std::error_code folderError;
    std::filesystem::create_directories(dataDir, folderError);
    const std::string userPath = dataDir + "/" + kDatabaseFile;
    const std::string seedPath = contentDir + "/Data/" + kDatabaseFile;
    PlayerDatabaseUpdater updater;
    // The seed is installed only when no copy exists, so an existing player's data is kept.
    if (!std::filesystem::exists(userPath) && !updater.updateDatabase(userPath, seedPath)) {
        error = "cannot install the player database in " + dataDir;
        return false;
    }
    if (!Torvane::DatabaseManager::openDatabase(userPath)) {
        error = "cannot open the player database " + userPath;
        return false;
    }
    // The result is held so that the database is closed whether or not the age was stored.
    const bool stored = Screen_AgeGate::storeAge(age);
    Torvane::DatabaseManager::closeDatabase();
    if (!stored)
        error = "cannot store the player's age in " + userPath;
    return stored;
}

} // namespace Rururuvo::Screenshot
