// Feeds arbitrary bytes to the local achievement service as its progress
// file: every line it keeps is an identifier with a percent from 0 to 100,
// and what it writes back reads back the same.
#include "Host/GameCenterManager.h"
#include "Utilities/Logger.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::string storePath()
{
    static const std::string path = "/tmp/achievement_store_fuzz." + std::to_string(getpid()) + ".tsv";
    return path;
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
    std::ofstream(storePath(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    Rururuvo::GameCenterManager manager(storePath());
    const auto progress = manager.serviceProgress();
    for (const auto& [identifier, percent] : progress) {
        if (identifier.empty() || identifier.find('\t') != std::string::npos || !(percent >= 0.0f && percent <= 100.0f))
            std::abort();
    }
    manager.authenticateLocalPlayer();
    manager.resetAchievements();
    for (const auto& [identifier, percent] : progress)
        manager.reportAchievement(manager.getAchievementForIdentifier(identifier), percent);
    if (manager.serviceProgress() != progress)
        std::abort();
    std::remove(storePath().c_str());
    return 0;
}
