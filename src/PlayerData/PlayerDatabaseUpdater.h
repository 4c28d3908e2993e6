#pragma once

#include "Containers/SharedPtr.h"
#include "Utilities/Callback.h"
#include "Utilities/FaultsTold.h"

#include <functional>
#include <string>

namespace Rururuvo {

// Keeps the player's copy of the player database current: installs the
// shipped seed on first start, upgrades one version per call with the update
// scripts of the content tree, and reinstalls on request. Only a copy that is
// no player database is replaced, and it is kept under a dated name; a locked,
// read-only or refused copy stays where it is. A seed that cannot be read
// never touches the player's copy, and a step that fails leaves the previous
// version intact.
class PlayerDatabaseUpdater {
public:
    PlayerDatabaseUpdater() = default;

    // Steps due: seed version minus user version (a copy without its version
    // counts from the first one), or 1 when either cannot be read.
    int getDatabaseUpdateSteps(const std::string& userPath, const std::string& seedPath);
    // Installs, replaces or upgrades by one step; false when it failed. Leaves
    // the database closed.
    bool updateDatabase(const std::string& userPath, const std::string& seedPath);
    // Deletes and reinstalls, keeping the music and sound switches; leaves the
    // new copy open.
    bool resetDatabase(const std::string& userPath, const std::string& seedPath);

    // Invoked (with no data) when an upgrade step reaches version 10.
    void setWasUpdatedCallback(Torvane::SharedPtr<Torvane::Callback> callback) { mWasUpdated = callback; }

    // What became of a script run whole or not at all.
    enum ScriptOutcome {
        SO_KEPT,
        // Not kept for a passing fault of the storage (the database busy or
        // locked, a full disk, an I/O error, no memory, the transaction not
        // begun, ...): the same script may be kept when run again.
        SO_NOT_KEPT,
        // Not kept for a failure of its own statements, or the guard's
        // refusal: running it again would fail the same way.
        SO_REFUSED,
    };

    // Runs a downloaded script on the database under the key by the update
    // steps' rules, whole or not at all: inside a transaction of its own,
    // shared by `alsoInside` (what else the same download brings, and the
    // record that it landed; false when that could not be written, which
    // keeps the script from landing), rolled back when a failure of the
    // script counts. Nothing runs when the transaction cannot begin. A
    // script rolled back leaves no journal grown by it behind.
    ScriptOutcome runScriptWhole(int key, const std::string& path, const std::function<bool()>& alsoInside = {});

    // The script runner's callbacks: the completion stores the count of
    // errors not tolerated, the error callback tolerates re-adding a column or
    // table and reports every other failure.
    void databaseCompletedCallback(void* data);
    void databaseErrorCallback(void* data);

    // Errors of the last script that were not tolerated; -1 while it has not
    // completed.
    int mErrorCount = 0;
    // Of those, whether one was a passing fault, and whether one was not.
    bool mPassingFault = false;
    bool mOwnFault = false;
    // Faults of the file the last script met, told once each.
    Torvane::FaultsTold mStorageFaultsTold;

    // The version row's value, -1 when the file does not open or has none.
    static int readVersion(const std::string& path);
    static int readSeedVersion(const std::string& path);

private:
    bool _install(const std::string& userPath, const std::string& seedPath);
    // Moves a copy that is no player database to a dated name beside it.
    bool _setAside(const std::string& userPath, const std::string& reason);
    // Gives a copy that kept its progress but lost its version row the first
    // version again, so the steps bring it up.
    bool _restoreVersion(const std::string& userPath);
    bool _runStep(const std::string& userPath, const std::string& seedPath, int fromVersion);

    Torvane::SharedPtr<Torvane::Callback> mWasUpdated;
};

} // namespace Rururuvo
