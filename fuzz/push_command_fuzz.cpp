// Feeds arbitrary bytes to the command-address parser, then dispatches the
// address to registrations of every kind, held and replayed as at start-up.
#include "ScreenManagement/CommandData.h"
#include "ScreenManagement/PushCommand.h"
#include "Utilities/Logger.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void checkCommand(void* data)
{
    const Torvane::CommandData& command = *static_cast<Torvane::CommandData*>(data);
    // Every piece is cut from the address, so none can outgrow it.
    if (command.command.size() + command.id.size() + command.fragment.size() > 4096)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const std::string address(reinterpret_cast<const char*>(data), size);

    Torvane::CommandData parsed;
    if (Torvane::PushCommand::ParseURI(address, parsed)) {
        for (const auto& keyValue : parsed.keyValues)
            if (keyValue.first.size() + keyValue.second.size() > size)
                std::abort();
    }

    Torvane::PushCommand::Reset();
    Torvane::SharedPtr<Torvane::Callback> check(new Torvane::Callback(&checkCommand));
    Torvane::PushCommand::Register(check, "screen", "", "");
    Torvane::PushCommand::Register(check, parsed.command, parsed.id, parsed.fragment);
    Torvane::PushCommand::Parse(address);
    Torvane::PushCommand::OnGameLoaded();
    Torvane::PushCommand::Parse(address);
    return 0;
}
