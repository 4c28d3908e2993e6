#include "UserFolders.h"

#include "IO/FileHelper.h"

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
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec || !std::filesystem::is_directory(dataDir)) {
        error = "cannot create folder " + dataDir + ": " + ec.message();
        return false;
    }
    // A cache inside the data folder is made through the gate of every write
    // there; one of its own (the system's cache folder) is its own root.
    std::string resolved, why;
    const bool inside = cacheDir.compare(0, dataDir.size() + 1, dataDir + "/") == 0;
    if (!Torvane::FileHelper::makeFolderInside(inside ? dataDir : cacheDir, cacheDir, resolved, &why)) {
        // The reason names the step that failed, usually the folder itself.
        const std::string prefix = cacheDir + ": ";
        error = "cannot create folder " + cacheDir + ": " +
                (why.compare(0, prefix.size(), prefix) == 0 ? why.substr(prefix.size()) : why);
        return false;
    }
    return true;
}

} // namespace Rururuvo::Desktop
