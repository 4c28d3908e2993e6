#include "PlayerData/HeldCommandJournal.h"

#include "PlayerData/ResultJournal.h"

#include "ScreenManagement/PushCommand.h"
#include "Utilities/Logger.h"

namespace Rururuvo {

namespace {

const char* const kChannel = "QLH";

} // namespace

void HeldCommandJournal::route(const std::string& journalPath)
{
    // The clear runs only once a database key is set, by then the bookings'.
    Torvane::PushCommand::SetDatabaseWrites(
        [journalPath](const std::string& address) { return keep(journalPath, address); }, nullptr);
}

bool HeldCommandJournal::keep(const std::string& journalPath, const std::string& address)
{
    KeptResult held;
    held.token = ResultJournal::newToken();
    held.writes.push_back({PlayerDatabaseWrites::PW_HELD_COMMAND, {address}});
    std::string reason;
    // A refusal is the parser's to log, once, as it holds the address in
    // memory instead; a damaged journal is the start's to set aside and tell.
    return ResultJournal::append(journalPath, held, reason);
}

void HeldCommandJournal::logLostAtExit()
{
    const Torvane::PushCommand* parser = Torvane::PushCommand::Get();
    // Once the game has loaded, what stays held is malformed and never runs.
    if (!parser->mHolding)
        return;
    for (const std::string& address : parser->mHeldCommands)
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                "The held command %s is lost: the game ends before it could run or be kept\n",
                                address.c_str());
}

} // namespace Rururuvo
