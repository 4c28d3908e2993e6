#pragma once

#include "Containers/SharedPtr.h"
#include "ScreenManagement/CommandData.h"
#include "Utilities/Callback.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Torvane {

// Command addresses from outside the program (notifications, opened links,
// the command line) reach the parts of the game registered for their command
// name. Until the game has loaded, addresses are held, in memory or, once a
// database key is set, in that database (or the program's own keeping, see
// SetDatabaseWrites), and replayed when it has.
class PushCommand {
public:
    struct Registration {
        std::string command;
        std::string id;
        std::string fragment;
        SharedPtr<Callback> callback;
    };

    static PushCommand* Get();
    // Forgets every registration and held address and starts holding again.
    // For tests.
    static void Reset();

    // Empty id or fragment match any. The callback receives a CommandData*.
    static void Register(SharedPtr<Callback> callback, std::string command, std::string id, std::string fragment);
    static void SetDataBaseKey(int key);
    // Where held addresses are added and, once replayed, removed, in place of
    // the table's own insert and delete on the key's database: for a program
    // that runs every write through one place of its own, which also keeps
    // what the database refuses until it lands. The hold takes addresses with
    // or without a key (a run may end before its database opens); the clear
    // runs only with a key, after the table's rows were replayed. The hold is
    // true when the address is in that keeping (stored, or kept to be
    // stored); only when false is the address held in memory too, or it would
    // replay twice. The clear removes one row for each address replayed from
    // the table, so that one the keeping stores in the meantime stays for the
    // next replay. Null brings back the table's own.
    using HoldStore = std::function<bool(const std::string& address)>;
    using ClearStore = std::function<bool(const std::vector<std::string>& replayed)>;
    static void SetDatabaseWrites(HoldStore hold, ClearStore clear);

    // False while holding (the address is kept) and for a malformed address;
    // true once dispatched, also when nothing was registered for it.
    static bool Parse(std::string address);
    static void OnGameLoaded();
    // Stops holding for good and replays what was held.
    static void ResumeNotifications();

    static void LoadHeldCommands();
    static void SaveCommand(std::string address);
    static bool ParseURI(std::string address, CommandData& data);
    // Stops at the first pair without "="; the pairs before it stay.
    static void ParseKVpair(std::string text, std::map<std::string, std::string>& keyValues);
    static void DoCommand(CommandData& data);
    static bool ValueAsBool(std::string value);

    static const char* const sChannel;
    static const char* const sTable;
    static const char* const sColumn;

    std::vector<Registration> mRegistrations;
    std::vector<std::string> mHeldCommands;
    int mDatabaseKey;
    bool mHolding;
    HoldStore mHoldStore;
    ClearStore mClearStore;

private:
    PushCommand();
};

} // namespace Torvane
