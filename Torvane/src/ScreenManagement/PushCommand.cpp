/*
 * Takes command addresses, splits them into command, id, key values and fragment, and calls the
 * handlers registered for them. Until OnGameLoaded is called, Parse holds addresses back, in a
 * store, in the database or in memory; the call then releases them through the same Parse. All
 * state lives in the single instance behind Get, and handlers receive a pointer to a CommandData
 * that is valid during the call.
 */
#include "ScreenManagement/PushCommand.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Utilities/Assert.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

namespace Torvane {

const char* const PushCommand::sChannel = "PushCommand";
const char* const PushCommand::sTable = "CommandURI";
const char* const PushCommand::sColumn = "HeldPushCommand";

// Key -1 stands for no database; holding starts on so that early commands wait for the game.
PushCommand::PushCommand() : mDatabaseKey(-1), mHolding(true) {}

PushCommand* PushCommand::Get()
{
    static PushCommand instance;
    return &instance;
}

void PushCommand::Reset()
{
    PushCommand* self = Get();
    self->mRegistrations.clear();
    self->mHeldCommands.clear();
    self->mDatabaseKey = -1;
    self->mHolding = true;
    self->mHoldStore = nullptr;
    self->mClearStore = nullptr;
}

void PushCommand::Register(SharedPtr<Callback> callback, std::string command, std::string id, std::string fragment)
{
    TORVANE_ASSERT("Torvane/src/ScreenManagement/PushCommand", callback.get() != nullptr);
    Get()->mRegistrations.push_back(Registration{command, id, fragment, callback});
}

void PushCommand::SetDataBaseKey(int key)
{
    Get()->mDatabaseKey = key;
}

// Given functions take the place of the database insert and table clear; an empty one brings back
// the default.
void PushCommand::SetDatabaseWrites(HoldStore hold, ClearStore clear)
{
    Get()->mHoldStore = std::move(hold);
    Get()->mClearStore = std::move(clear);
}

// False means the address was held or is malformed. A well-formed address gives true even if no
// handler matches it.
bool PushCommand::Parse(std::string address)
{
    if (Get()->mHolding) {
        SaveCommand(address);
        return false;
    }
    CommandData data;
    if (!ParseURI(address, data))
        return false;
    DoCommand(data);
    return true;
}

void PushCommand::OnGameLoaded()
{
    ResumeNotifications();
}

void PushCommand::ResumeNotifications()
{
    PushCommand* self = Get();
    // Must come before the load: while holding is on, Parse would save each address again instead
    // of dispatching it.
    self->mHolding = false;
    LoadHeldCommands();

    // Parse may dispatch to handlers that hold nothing new (holding is off),
    // but work on a copy so they may still touch the list.
    std::vector<std::string> held;
    // The swap leaves the member list empty, so just the addresses that fail, or are held
    // meanwhile, end up in it again.
    held.swap(self->mHeldCommands);
    for (const std::string& address : held)
        if (!Parse(address))
            self->mHeldCommands.push_back(address);
}

void PushCommand::LoadHeldCommands()
{
    // Without a key nothing is read, and addresses held in memory are left to ResumeNotifications.
    const int key = Get()->mDatabaseKey;
    if (key == -1)
        return;
    // Read every row before dispatching so no handler runs inside the query.
    std::vector<std::string> rows;
    {
        DatabaseIterator iterator(key, sColumn, sTable);
        while (iterator.next())
            rows.push_back(iterator.getStringAtIndex(0));
    }
    for (const std::string& address : rows)
        Parse(address);
    // An empty table is left alone: there is nothing to remove.
    if (rows.empty())
        return;
    // The stored rows go after they have been dispatched; a clear function is told which addresses
    // were read.
    PushCommand* self = Get();
    if (self->mClearStore)
        self->mClearStore(rows);
    else
        DatabaseManager::clearTable(key, sTable);
}

void PushCommand::SaveCommand(std::string address)
{
    PushCommand* self = Get();
    // The program's keeping takes addresses before a key is set too: a run
    // may end before its database ever opens.
    if (self->mHoldStore || self->mDatabaseKey != -1) {
        const bool stored = self->mHoldStore
                                ? self->mHoldStore(address)
                                : DatabaseManager::insertBoundEntry(self->mDatabaseKey, sTable, sColumn,
                                                                    DatabaseValues{address});
        // Stored addresses are not kept in memory as well, or they would be dispatched twice on
        // resume.
        if (stored)
            return;
        // Kept for this run at least rather than lost.
        Logger::printf(sChannel, Logger::SEVERITY_ERROR, "Could not store held command, keeping it in memory: %s\n",
                       address.c_str());
    }
    self->mHeldCommands.push_back(address);
}

bool PushCommand::ParseURI(std::string address, CommandData& data)
{
    const size_t schemeEnd = address.find("://");
    if (schemeEnd == std::string::npos) {
        Logger::printf(sChannel, Logger::SEVERITY_WARN, "Malformed URI: %s\n", address.c_str());
        return false;
    }
    const size_t start = schemeEnd + 3;
    // The search starts after "://", so the scheme's own colon is not taken for the id separator.
    // With no id, a ':' inside a value lies after the '?' and gets the address refused below.
    const size_t idSeparator = address.find(':', start);
    const size_t kvSeparator = address.find('?', start);
    const size_t fragmentSeparator = address.find('#', start);
    const size_t npos = std::string::npos;

    if (idSeparator == npos)
        Logger::printf(sChannel, Logger::SEVERITY_INFO, "No ID Seperator found, Assuming No ID, URI: %s\n",
                       address.c_str());
    if (kvSeparator == npos)
        Logger::printf(sChannel, Logger::SEVERITY_INFO,
                       "No Key Value pair sperator found, Assuming No Key Values, URI: %s\n", address.c_str());
    if (fragmentSeparator == npos)
        Logger::printf(sChannel, Logger::SEVERITY_INFO,
                       "No fragment seperator found, Assuming no fragment, URI: %s\n", address.c_str());

    // Out of order the pieces would overlap: such an address is not one of ours.
    if ((idSeparator != npos && kvSeparator != npos && idSeparator > kvSeparator) ||
        (idSeparator != npos && fragmentSeparator != npos && idSeparator > fragmentSeparator) ||
        (kvSeparator != npos && fragmentSeparator != npos && kvSeparator > fragmentSeparator)) {
        Logger::printf(sChannel, Logger::SEVERITY_ERROR, "Separators out of order, URI refused: %s\n",
                       address.c_str());
        return false;
    }

    const size_t end = address.size();
    // The id, or the command when there is no id, runs up to the first later part that exists, or
    // to the end of the address.
    const size_t afterId = kvSeparator != npos ? kvSeparator : (fragmentSeparator != npos ? fragmentSeparator : end);
    const size_t commandEnd = idSeparator != npos ? idSeparator : afterId;
    const size_t kvEnd = fragmentSeparator != npos ? fragmentSeparator : end;

    data.command = address.substr(start, commandEnd - start);
    if (idSeparator != npos)
        data.id = address.substr(idSeparator + 1, afterId - idSeparator - 1);
    if (kvSeparator != npos)
        ParseKVpair(address.substr(kvSeparator + 1, kvEnd - kvSeparator - 1), data.keyValues);
    if (fragmentSeparator != npos)
        data.fragment = address.substr(fragmentSeparator + 1);
    return true;
}

// In "tab=2;sale=yes" the first round finds '=' at 3 and ';' at 5, stores tab = "2" and goes on
// from 6. A piece without '=' ends the parsing, also the empty one after a closing ';', but pairs
// already read are kept.
void PushCommand::ParseKVpair(std::string text, std::map<std::string, std::string>& keyValues)
{
    size_t position = 0;
    for (;;) {
        const size_t pairEnd = text.find(';', position);
        const size_t equals = text.find('=', position);
        // The "=" must belong to this pair, not to a later one.
        if (equals == std::string::npos || (pairEnd != std::string::npos && equals > pairEnd)) {
            Logger::printf(sChannel, Logger::SEVERITY_ERROR, "Could not find value for key value pair: %s\n",
                           text.c_str());
            return;
        }
        const size_t valueEnd = pairEnd != std::string::npos ? pairEnd : text.size();
        // A repeated key takes the last value, and a further '=' stays in the value: "a=b=c" gives
        // a = "b=c".
        keyValues[text.substr(position, equals - position)] = text.substr(equals + 1, valueEnd - equals - 1);
        if (pairEnd == std::string::npos)
            return;
        position = pairEnd + 1;
    }
}

// Calls every matching handler in the order of registration, ignoring case. They share one
// CommandData, so a change made by one is seen by the next.
void PushCommand::DoCommand(CommandData& data)
{
    const std::string command = StringHelper::toLower(data.command);
    const std::string id = StringHelper::toLower(data.id);
    const std::string fragment = StringHelper::toLower(data.fragment);

    // A handler may register more; only those present now take this command.
    const std::vector<Registration> registrations = Get()->mRegistrations;
    for (const Registration& registration : registrations) {
        if (StringHelper::toLower(registration.command) != command)
            continue;
        // An empty id or fragment in a registration accepts whatever the address has; the command
        // itself must match.
        if (!registration.id.empty() && StringHelper::toLower(registration.id) != id)
            continue;
        if (!registration.fragment.empty() && StringHelper::toLower(registration.fragment) != fragment)
            continue;
        registration.callback->invoke(&data);
    }
}

// Matches these spellings exactly, so "TRUE", "1" and an empty text are false.
bool PushCommand::ValueAsBool(std::string value)
{
    static const char* const truths[] = {"True", "true", "t", "T", "y", "Y", "yes", "Yes"};
    for (const char* truth : truths)
        if (value == truth)
            return true;
    return false;
}

} // namespace Torvane
