#pragma once

#include "PlayerData/StorageFault.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Rururuvo {

class HostAlertPresenter;

// Opens the player's copy for the game, guards it against downloaded scripts
// and mends what the game needs in it. When another program holds the copy's
// lock, the player is told (the host's alert, which has no button: it goes
// when the lock does) and the game's boot waits (GameSettings::
// playerDatabaseAwaited) while the copy is tried again once a frame, without
// waiting on the lock, until it opens.
class PlayerDatabaseOpener {
public:
    // Bytes free to this program in a folder; nothing when it cannot be told.
    using FreeSpaceProbe = std::function<std::optional<std::uintmax_t>(const std::string& folder)>;
    static std::optional<std::uintmax_t> availableSpace(const std::string& folder);

    PlayerDatabaseOpener() = default;
    ~PlayerDatabaseOpener();
    PlayerDatabaseOpener(const PlayerDatabaseOpener&) = delete;
    PlayerDatabaseOpener& operator=(const PlayerDatabaseOpener&) = delete;

    // Not owned; without one the wait is only logged.
    void setAlertPresenter(HostAlertPresenter* alerts) { mAlerts = alerts; }
    // Where a failed open learns how much room the folder has left.
    void setFreeSpaceProbe(FreeSpaceProbe probe) { mFreeSpace = std::move(probe); }

    // Closes and opens the copy under the default key. False when it is not
    // open now; while a lock is being waited for, nothing is tried here.
    bool open(const std::string& userPath, const std::string& seedPath);
    bool isWaiting() const { return mWaiting; }

    // Whether another connection holds the file's lock right now, for reading
    // or for writing; never waits.
    static bool isLockedNow(const std::string& path);
    // Why the copy at `userPath` cannot be opened for writing, found without
    // changing it.
    static StorageFault whyNotOpen(const std::string& userPath, const std::string& seedPath,
                                   const FreeSpaceProbe& freeSpace = availableSpace);

private:
    bool _openNow();
    void _tryAgainNextFrame();
    void _stopWaiting();
    void _tellUnavailable(StorageFault fault);

    HostAlertPresenter* mAlerts = nullptr;
    FreeSpaceProbe mFreeSpace = availableSpace;
    std::string mUserPath;
    std::string mSeedPath;
    bool mWaiting = false;
    bool mToldUnavailable = false;
    // Tasks left on the main-thread queue find the opener gone through it.
    std::shared_ptr<PlayerDatabaseOpener*> mAlive = std::make_shared<PlayerDatabaseOpener*>(this);
};

} // namespace Rururuvo
