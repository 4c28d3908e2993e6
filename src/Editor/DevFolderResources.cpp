/*
 * Serves the file handler's queries from a local folder and copies uploads into it. Paths below
 * the folder go through _resolve, which turns a relative name into a real path inside mRoot or
 * refuses it, and the callers then work on that resolved path. Queries and loads are answered
 * through the handler's notify methods before they return, so the handler is re-entered from
 * within its own call. Uploads also need mUserStore. Calling update regularly pumps the handler's
 * queue and polls the tuning file.
 */
#include "Editor/DevFolderResources.h"
#include "Editor/EditorFileWriter.h"

#include "IO/FileHelper.h"
#include "Utilities/Logger.h"
#include "Utilities/ValueTweaker.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace fs = std::filesystem;

namespace Rururuvo {

namespace {

const char* const CHANNEL = "Editor";

// Plain relative components only: no "..", no backslash, no NUL, not absolute.
bool _plainRelative(const std::string& path)
{
    if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos ||
        path.find('\0') != std::string::npos)
        return false;
    // Whole components are compared, so "a..b/c" passes while "a/../b" is refused.
    for (const auto& component : fs::path(path))
        if (component == "..")
            return false;
    return true;
}

std::string _lower(const std::string& text)
{
    std::string lowered = text;
    // The lambda takes an unsigned char because std::tolower is undefined for negative values
    // other than EOF, which bytes above 127 become where char is signed.
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
}

} // namespace

DevFolderResources::DevFolderResources(const std::string& folder, const std::string& userStore,
                                       DropboxFileHandler& handler)
    : mHandler(handler)
{
    std::string resolved;
    std::error_code error;
    // A bad folder is only logged: mRoot stays empty, isUsable returns false and _resolve then
    // refuses every path.
    if (Torvane::FileHelper::realPath(folder, resolved) && fs::is_directory(resolved, error))
        mRoot = resolved;
    else
        Torvane::Logger::printf(CHANNEL, Torvane::Logger::SEVERITY_ERROR, "Developer folder %s is not a folder\n",
                                folder.c_str());
    // An empty mUserStore makes saveFile refuse every upload, while queries and loads go on
    // working.
    if (!Torvane::FileHelper::realPath(userStore, mUserStore))
        mUserStore.clear();
}

bool DevFolderResources::_resolve(const std::string& path, bool mayBeMissing, std::string& resolved) const
{
    // With an empty mRoot the join below would give a path relative to the working directory, so
    // that case is refused first.
    if (mRoot.empty() || !_plainRelative(path))
        return false;
    const fs::path full = fs::path(mRoot) / path;
    std::string real;
    if (Torvane::FileHelper::realPath(full.string(), real)) {
        if (!Torvane::FileHelper::isInsideFolder(real, mRoot))
            return false;
        // Callers get the real path rather than the joined one, so they open what was checked
        // here.
        resolved = real;
        return true;
    }
    if (!mayBeMissing)
        return false;
    // Not there yet: its nearest existing folder must lie inside, and what is
    // missing below it holds no links to follow.
    fs::path existing = full.parent_path();
    // Climbs one folder at a time; when the loop stops at an existing folder, real holds its
    // resolved form.
    while (!existing.empty() && !Torvane::FileHelper::realPath(existing.string(), real))
        existing = existing.parent_path();
    if (existing.empty() || !Torvane::FileHelper::isInsideFolder(real, mRoot))
        return false;
    // With root /copy, path "Content/New/a.xml" and only /copy/Content present, real is
    // "/copy/Content", the missing rest is "New/a.xml", and the result is
    // "/copy/Content/New/a.xml".
    resolved = (fs::path(real) / fs::relative(full, existing)).lexically_normal().string();
    return true;
}

void DevFolderResources::fileManagerQueryExists(const std::string& path)
{
    // Whatever lies there counts, as for the standard handler: a FIFO or a
    // folder in the place of a file is there, only not readable, and an
    // editor must not take it for a file still to be made.
    std::string resolved;
    const bool exists = _resolve(path, false, resolved);
    // The answer must repeat path unchanged, because the handler looks up its pending requests by
    // that exact string.
    mHandler.notifyFileExists(path, exists, exists ? resolved : std::string());
}

void DevFolderResources::fileManagerLoad(const std::string& path)
{
    std::string resolved;
    // A folder or FIFO fails here although fileManagerQueryExists reports it as there; the handler
    // then moves on to its next base path.
    if (_resolve(path, false, resolved) && Torvane::FileHelper::isRegularFile(resolved))
        mHandler.notifyFileReadSuccess(path, resolved);
    else
        mHandler.notifyFileReadFail(path);
}

bool DevFolderResources::getFilesInDirectory(const std::string& dir, const std::string& extension,
                                             std::vector<std::string>& names) const
{
    // Cleared first, so a false return leaves names empty. An empty dir and a bare "/" both end up
    // as the empty path, which _resolve refuses.
    names.clear();
    // Listings name their folder from the copy's root ("/Content/Levels").
    const std::string relative = (!dir.empty() && dir[0] == '/') ? dir.substr(1) : dir;
    std::string folder;
    std::error_code error;
    // A folder the developer simply has not made is normal; a refused one is not.
    const bool resolved = _resolve(relative, false, folder);
    if (!resolved || !fs::is_directory(folder, error)) {
        Torvane::Logger::printf(CHANNEL, resolved ? Torvane::Logger::SEVERITY_INFO : Torvane::Logger::SEVERITY_ERROR,
                                "Developer folder: listing of %s refused or missing\n", dir.c_str());
        return false;
    }
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        std::error_code typeError;
        // The extension is compared with its case, so "png" lists a.png but not a.PNG. Folders are
        // listed whatever they are called.
        if (entry->is_directory(typeError) || entry->path().extension().string() == "." + extension)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string la = _lower(a);
        const std::string lb = _lower(b);
        // Names equal but for case fall back to the plain comparison, which keeps the order fixed:
        // a.png, B.png, b.png.
        return la != lb ? la < lb : a < b;
    });
    return true;
}

bool DevFolderResources::saveFile(const std::string& src, const std::string& dest)
{
    std::string source;
    // The checks run on the resolved source, and that same path is read below, so a link in src
    // counts by where it leads.
    if (mUserStore.empty() || !Torvane::FileHelper::realPath(src, source) ||
        !Torvane::FileHelper::isInsideFolder(source, mUserStore) || !Torvane::FileHelper::isRegularFile(source)) {
        Torvane::Logger::printf(CHANNEL, Torvane::Logger::SEVERITY_ERROR,
                                "Developer folder: upload of %s refused, not a file of the user store\n", src.c_str());
        return false;
    }
    std::string target;
    if (!_resolve(dest, true, target)) {
        Torvane::Logger::printf(CHANNEL, Torvane::Logger::SEVERITY_ERROR,
                                "Developer folder: upload to %s refused, outside the folder\n", dest.c_str());
        return false;
    }
    std::error_code error;
    // The target's folder has to exist before the write, since the new contents are first put
    // beside the target.
    fs::create_directories(fs::path(target).parent_path(), error);
    // The folders just made must still lie inside (a link raced in would not).
    std::string parent;
    if (error || !Torvane::FileHelper::realPath(fs::path(target).parent_path().string(), parent) ||
        !Torvane::FileHelper::isInsideFolder(parent, mRoot)) {
        Torvane::Logger::printf(CHANNEL, Torvane::Logger::SEVERITY_ERROR, "Developer folder: upload to %s failed\n",
                                dest.c_str());
        return false;
    }
    char* buffer = nullptr;
    unsigned long length = 0;
    const Torvane::FileHelper::ReadResult read = Torvane::FileHelper::readRegularFile(
        source, Torvane::FileManager::DEFAULT_MAX_FILE_SIZE, buffer, length);
    if (read != Torvane::FileHelper::RR_OK) {
        Torvane::Logger::printf(CHANNEL, Torvane::Logger::SEVERITY_ERROR, "Developer folder: %s not read: %s\n",
                                src.c_str(), Torvane::FileHelper::describe(read));
        return false;
    }
    // Built from pointer and length, so NUL bytes in binary files survive; the read buffer can go
    // once copied.
    const std::string bytes(buffer, length);
    delete[] buffer;
    std::string reason;
    if (!EditorFileWriter::replaceReadable(target, bytes, reason)) {
        Torvane::Logger::printf(CHANNEL, Torvane::Logger::SEVERITY_ERROR, "Developer folder: upload to %s failed: %s\n",
                                dest.c_str(), reason.c_str());
        return false;
    }
    Torvane::Logger::printf(CHANNEL, Torvane::Logger::SEVERITY_DEBUG, "Developer folder: uploaded %s from %s\n",
                            dest.c_str(), src.c_str());
    return true;
}

void DevFolderResources::update(float elapsed)
{
    // Frame times do not add up to the intervals exactly; a poll due within
    // a millisecond is due now.
    constexpr float SLACK = 0.001f;
    mPumpTime += elapsed;
    if (mPumpTime + SLACK >= PUMP_INTERVAL) {
        // The counter restarts at zero instead of keeping the excess, so a single frame of 1 s
        // pumps once, not ten times.
        mPumpTime = 0.0f;
        mHandler._pumpQueue();
    }
    mPollTime += elapsed;
    if (mPollTime + SLACK >= TWEAKER_POLL_INTERVAL) {
        mPollTime = 0.0f;
        pollTweakerFile();
    }
}

bool DevFolderResources::pollTweakerFile()
{
    std::string path;
    if (!_resolve(TWEAKER_FILE, false, path) || !Torvane::FileHelper::isRegularFile(path))
        return false;
    std::error_code error;
    const fs::file_time_type modified = fs::last_write_time(path, error);
    // The first successful look always loads, as there is no earlier time to compare with; after
    // that only a strictly later modification time does.
    if (error || (mTweakerSeen && modified <= mTweakerModified))
        return false;
    mTweakerSeen = true;
    mTweakerModified = modified;
    Torvane::Logger::printf(CHANNEL, Torvane::Logger::SEVERITY_DEBUG, "tweakerFileUpdated!\n");
    Torvane::ValueTweaker::loadFromFile(path);
    return true;
}

} // namespace Rururuvo
