#include "UserFolders.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace Rururuvo::Desktop {

namespace {

std::string baseFolder(const char* xdgVariable, const char* homeRelative)
{
    const char* xdg = std::getenv(xdgVariable);
    // The XDG rules ignore relative values.
    if (xdg && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/" + homeRelative;
    return std::string("/tmp/") + homeRelative;
}

} // namespace

UserFolders UserFolders::resolve(const std::string& explicitDataDir)
{
    UserFolders folders;
    if (!explicitDataDir.empty()) {
        folders.dataDir = explicitDataDir;
        folders.cacheDir = explicitDataDir + "/cache";
        return folders;
    }
    folders.dataDir = baseFolder("XDG_DATA_HOME", ".local/share") + "/rururuvo";
    folders.cacheDir = baseFolder("XDG_CACHE_HOME", ".cache") + "/rururuvo";
    return folders;
}

bool UserFolders::create(std::string& error) const
{
    for (const std::string& dir : {dataDir, cacheDir}) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec || !std::filesystem::is_directory(dir)) {
            error = "cannot create folder " + dir + ": " + ec.message();
            return false;
        }
    }
    return true;
}

} // namespace Rururuvo::Desktop
