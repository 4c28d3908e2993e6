#include "PlayerData/PlayerDatabaseOpener.h"

#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "Host/HostAlert.h"
#include "PlayerData/PlayerDatabaseCheck.h"
#include "PlayerData/PlayerDatabaseGuard.h"
#include "PlayerData/PlayerDatabaseSchema.h"
#include "Host/StorageFaultAlert.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Utilities/MainThreadQueue.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace Rururuvo {

namespace {

namespace fs = std::filesystem;

const char* const kChannel = "QLH";
// What SQLite's journal files need beside the copy to open it for writing.
const std::uintmax_t kJournalRoom = 1024 * 1024;

} // namespace

PlayerDatabaseOpener::~PlayerDatabaseOpener()
{
    *mAlive = nullptr;
    if (mWaiting)
        _stopWaiting();
}

bool PlayerDatabaseOpener::isLockedNow(const std::string& path)
{
    sqlite3* db = nullptr;
    bool locked = false;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        int result = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &statement, nullptr);
        if (result == SQLITE_OK)
            result = sqlite3_step(statement);
        sqlite3_finalize(statement);
        // A writer's lock lets the copy be read (WAL) but would make every
        // store of the player's progress fail after the busy timeout: the
        // write lock is asked for too, and given back unused.
        if (result == SQLITE_ROW)
            result = sqlite3_exec(db, "BEGIN IMMEDIATE; ROLLBACK", nullptr, nullptr, nullptr);
        const int primary = result & 0xFF;
        locked = primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
    }
    sqlite3_close(db);
    return locked;
}

bool PlayerDatabaseOpener::open(const std::string& userPath, const std::string& seedPath)
{
    if (mWaiting)
        return false;
    mUserPath = userPath;
    mSeedPath = seedPath;
    Torvane::DatabaseManager::closeDatabase();
    // Asked first without waiting: the open itself would sit out the busy
    // timeout before the player could be told.
    bool locked = isLockedNow(userPath);
    if (!locked) {
        if (_openNow())
            return true;
        locked = isLockedNow(userPath);
    }
    if (!locked) {
        const StorageFault fault = whyNotOpen(userPath, seedPath, mFreeSpace);
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                "Host: the player database %s could not be opened again (%s); left as it is\n",
                                userPath.c_str(), fault.reasonKey());
        _tellUnavailable(fault);
        return false;
    }
    // Without the copy the game would start with no levels and ask the age
    // question again: it waits for the copy instead, and says why.
    Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                            "Host: the player database %s is locked by another program; the game waits for it\n",
                            userPath.c_str());
    mWaiting = true;
    GameSettings::playerDatabaseAwaited = true;
    if (mAlerts) {
        HostAlertRequest request;
        request.title = Torvane::TextManager::getString("DATABASE_IN_USE_HEADER");
        request.message = Torvane::TextManager::getString("DATABASE_IN_USE_BODY");
        request.owner = this;
        mAlerts->showAlert(std::move(request));
    }
    _tryAgainNextFrame();
    return false;
}

bool PlayerDatabaseOpener::_openNow()
{
    if (!Torvane::DatabaseManager::openDatabase(mUserPath))
        return false;
    const int key = Torvane::DatabaseManager::firstEntryInMap();
    auto guard = std::make_shared<PlayerDatabaseGuard>(mSeedPath);
    Torvane::DatabaseManager::setScriptGuard(key, guard);
    // The seed is read once at start, for the guard and the repair alike.
    PlayerDatabaseSchema::repair(key, guard->tables(), mSeedPath);
    return true;
}

std::optional<std::uintmax_t> PlayerDatabaseOpener::availableSpace(const std::string& folder)
{
    std::error_code error;
    const fs::space_info space = fs::space(folder, error);
    if (error)
        return std::nullopt;
    return space.available;
}

StorageFault PlayerDatabaseOpener::whyNotOpen(const std::string& userPath, const std::string& seedPath,
                                              const FreeSpaceProbe& freeSpace)
{
    const PlayerDatabaseCheck check = PlayerDatabaseCheck::inspect(userPath);
    const std::string folder = fs::path(userPath).parent_path().string();
    switch (check.state) {
    case PlayerDatabaseCheck::PDC_READ_ONLY:
        return StorageFault::notWritable(userPath);
    case PlayerDatabaseCheck::PDC_BUSY:
        return StorageFault(StorageFault::SF_IN_USE);
    case PlayerDatabaseCheck::PDC_NOT_A_DATABASE:
        return StorageFault(StorageFault::SF_DAMAGED);
    case PlayerDatabaseCheck::PDC_MISSING:
        // The seed could not be copied in.
        if (euidaccess(folder.c_str(), W_OK | X_OK) != 0)
            return StorageFault(StorageFault::SF_READ_ONLY);
        break;
    default:
        break;
    }
    // Room for the seed's copy and its journal files.
    std::error_code error;
    const std::uintmax_t seedBytes = fs::file_size(seedPath, error);
    const std::uintmax_t needed = (error ? 0 : seedBytes) + kJournalRoom;
    const std::optional<std::uintmax_t> available = freeSpace ? freeSpace(folder) : std::nullopt;
    if (available && *available < needed)
        return StorageFault(StorageFault::SF_FULL);
    return StorageFault(StorageFault::SF_OTHER);
}

void PlayerDatabaseOpener::_tellUnavailable(StorageFault fault)
{
    // Once a run: the boot asks for the copy again on later frames.
    if (!mAlerts || mToldUnavailable)
        return;
    mToldUnavailable = true;
    HostAlertRequest request = StorageFaultAlert::progressUnavailable(fault);
    request.owner = this;
    mAlerts->showAlert(std::move(request));
}

void PlayerDatabaseOpener::_tryAgainNextFrame()
{
    std::weak_ptr<PlayerDatabaseOpener*> alive = mAlive;
    Torvane::MainThreadQueue::post([alive] {
        const auto opener = alive.lock();
        if (!opener || !*opener || !(*opener)->mWaiting)
            return;
        PlayerDatabaseOpener& self = **opener;
        // Asked without waiting, so the frames (and the alert) go on.
        if (isLockedNow(self.mUserPath)) {
            self._tryAgainNextFrame();
            return;
        }
        if (self._openNow())
            Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_INFO,
                                    "Host: the player database %s is free again and open\n", self.mUserPath.c_str());
        else
            Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                    "Host: the player database %s is free but could not be opened\n",
                                    self.mUserPath.c_str());
        self._stopWaiting();
    });
}

void PlayerDatabaseOpener::_stopWaiting()
{
    mWaiting = false;
    GameSettings::playerDatabaseAwaited = false;
    if (mAlerts)
        mAlerts->withdrawAlerts(this);
}

} // namespace Rururuvo
