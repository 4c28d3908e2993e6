// Unpacks arbitrary bytes as a downloaded archive, into a target that is
// missing or already holds files, and checks that nothing lands outside the
// target and nothing of the unpacking is left behind.
#include "XKVUnzipHandler.h"

#include "Utilities/Logger.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string sRoot;

bool onlyExpected(const fs::path& root)
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(root, error)) {
        const std::string name = entry.path().filename().string();
        if (name != "target" || entry.is_symlink())
            return false;
    }
    return !error;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    char pattern[] = "/tmp/asset_archive_fuzz_XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    sRoot = pattern;
    return 0;
}

// Archives past this size only repeat what smaller ones reach, and each
// entry may inflate to the free space: both bounds keep every input short.
constexpr size_t kMaxArchiveBytes = 64 * 1024;
constexpr uint64_t kFreeSpace = 128 * 1024;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxArchiveBytes)
        return 0;
    const fs::path root = fs::path(sRoot) / "home";
    std::error_code error;
    fs::remove_all(root, error);
    fs::create_directories(root / "target" / "kept", error);
    if (size % 2 == 0)
        fs::remove_all(root / "target", error);
    const std::string archive = (root / "target.zip").string();
    std::ofstream(archive, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    XKVUnzipHandler::Limits limits;
    limits.freeSpace = kFreeSpace;
    std::string reason;
    const bool unpacked = XKVUnzipHandler::unzipTheFile(archive, true, limits, reason);
    if (!unpacked && reason.empty())
        __builtin_trap();
    // The archive and the temporary folder are gone either way; nothing
    // but the target is beside them.
    if (!onlyExpected(root))
        __builtin_trap();
    fs::remove_all(root, error);
    return 0;
}
