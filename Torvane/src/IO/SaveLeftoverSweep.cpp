/*
 * Removes the temporary files that interrupted saves left behind in a folder tree. run turns the
 * folders to be left alone into device and inode pairs, opens the top and hands its descriptor to
 * Walk, whose folder and _entry call each other to go down the tree. A folder that cannot be
 * listed or a file that cannot be removed is logged and clears one shared flag, but the walk goes
 * on to the remaining entries and run returns the flag at the end.
 */
#include "IO/SaveLeftoverSweep.h"

#include "IO/SaveTemporary.h"
#include "Utilities/Logger.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace Torvane {

namespace {

using Identity = std::pair<dev_t, ino_t>;

// Lives only for one call of run: earlier is a reference to the caller's function, and clean only
// ever goes from true to false.
struct Walk {
    std::vector<Identity> leftAlone;
    const SaveLeftoverSweep::EarlierName& earlier;
    bool clean = true;

    // Takes fd; path and relative only name the folder.
    void folder(int fd, const std::string& path, const std::string& relative)
    {
        // Device and inode identify a folder however its path is spelled. The top passes through
        // this check too, so naming it in leftAlone skips the whole sweep.
        struct stat self;
        if (::fstat(fd, &self) == 0) {
            for (const Identity& skipped : leftAlone)
                if (skipped.first == self.st_dev && skipped.second == self.st_ino) {
                    ::close(fd);
                    return;
                }
        }
        DIR* entries = ::fdopendir(fd);
        if (!entries) {
            _unlisted(path);
            ::close(fd);
            return;
        }
        // Listed first, acted on after: removing while reading may skip names.
        std::vector<std::string> names;
        // readdir returns null both at the end and on an error; only errno, cleared beforehand,
        // tells them apart. Names read before an error are still handled.
        errno = 0;
        while (const dirent* entry = ::readdir(entries)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        if (errno != 0)
            _unlisted(path);
        // entries now owns fd, so closedir must wait until each entry has used it.
        for (const std::string& name : names)
            _entry(fd, path, relative, name);
        ::closedir(entries);
    }

    // relative is the path below the top without a leading slash: "" for the top, then "a", then
    // "a/b".
    void _entry(int fd, const std::string& path, const std::string& relative, const std::string& name)
    {
        struct stat info;
        // The entry itself: a link is never one of ours, and never followed.
        if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return;
        if (S_ISDIR(info.st_mode)) {
            // O_NOFOLLOW makes the open fail if the folder was swapped for a link after fstatat
            // looked at it.
            const int below = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (below < 0)
                _unlisted(path + "/" + name);
            else
                folder(below, path + "/" + name, relative.empty() ? name : relative + "/" + name);
            return;
        }
        if (!S_ISREG(info.st_mode) || !(SaveTemporary::isTemporaryName(name) || (earlier && earlier(relative, name))))
            return;
        // ENOENT means the file is already gone, which is the result wanted.
        if (::unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT) {
            Logger::printf("FileHelper", Logger::SEVERITY_ERROR,
                           "%s/%s, left by a save that was cut short, could not be removed: %s\n", path.c_str(),
                           name.c_str(), std::strerror(errno));
            clean = false;
        }
    }

    // Reads errno, so it must be called before anything else can change it.
    void _unlisted(const std::string& path)
    {
        Logger::printf("FileHelper", Logger::SEVERITY_ERROR,
                       "%s cannot be looked through for what a save cut short left: %s\n", path.c_str(),
                       std::strerror(errno));
        clean = false;
    }
};

} // namespace

bool SaveLeftoverSweep::run(const std::string& top, const std::vector<std::string>& leftAlone,
                            const EarlierName& earlier)
{
    Walk walk{{}, earlier, true};
    for (const std::string& folder : leftAlone) {
        struct stat info;
        // stat follows links, so a link listed here protects the folder it leads to.
        if (!folder.empty() && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            walk.leftAlone.emplace_back(info.st_dev, info.st_ino);
    }
    const int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        // A top that does not exist holds no leftovers and counts as success.
        if (errno == ENOENT)
            return true;
        walk._unlisted(top);
        return false;
    }
    walk.folder(fd, top, "");
    return walk.clean;
}

} // namespace Torvane
