#pragma once

#include "Containers/SharedPtr.h"
#include "Utilities/Callback.h"

#include <string>

namespace Rururuvo {

// Keeps the player's copy of the player database current: installs the
// shipped seed on first start, upgrades one version per call with the update
// scripts of the content tree, replaces a copy whose version cannot be read
// and reinstalls on request. A seed that cannot be read never touches the
// player's copy, and a step that fails leaves the previous version intact.
class PlayerDatabaseUpdater {
public:
    PlayerDatabaseUpdater() = default;

    // Steps due: seed version minus user version, or 1 when either is unreadable.
    int getDatabaseUpdateSteps(const std::string& userPath, const std::string& seedPath);
    // Installs, replaces or upgrades by one step; false when it failed. Leaves
    // the database closed.
    bool updateDatabase(const std::string& userPath, const std::string& seedPath);
    // Deletes and reinstalls, keeping the music and sound switches; leaves the
    // new copy open.
    bool resetDatabase(const std::string& userPath, const std::string& seedPath);

    // Invoked (with no data) when an upgrade step reaches version 10.
    void setWasUpdatedCallback(Torvane::SharedPtr<Torvane::Callback> callback) { mWasUpdated = callback; }

    // The script runner's callbacks: the completion stores the count of
    // errors not tolerated, the error callback tolerates re-adding a column or
    // table and reports every other failure.
    void databaseCompletedCallback(void* data);
    void databaseErrorCallback(void* data);

    // Errors of the last script that were not tolerated.
    int mErrorCount = 0;

    // The version row's value, -1 when the file does not open or has none.
    static int readVersion(const std::string& path);
    static int readSeedVersion(const std::string& path);

private:
    bool _install(const std::string& userPath, const std::string& seedPath);
    bool _replace(const std::string& userPath, const std::string& seedPath);
    bool _runStep(const std::string& userPath, const std::string& seedPath, int fromVersion);

    Torvane::SharedPtr<Torvane::Callback> mWasUpdated;
};

} // namespace Rururuvo
