/*
 * Turns queued posts into property-list files in dated folders and reads them back as posts. A
 * save serialises the queue in chunks, checks them against the size limits, links each into place
 * and then deletes the oldest files over the cap. A restore walks the tree into a list, takes one
 * file per call through an index and walks again once the list is spent. A file handed out as held
 * stays on disk, and new walks pass over it, until it is released. The list, index, held set and
 * cap are shared by these calls without a lock, so calls must not overlap.
 */
#include "XKVBacklogManager.h"

#include "XKVBackendResponse.h"

#include "IO/FileHelper.h"
#include "IO/SaveTemporary.h"
#include "IO/XML/PropertyListReader.h"
#include "IO/XML/PropertyListWriter.h"
#include "Network/ServiceSettings.h"
#include "Utilities/Clock.h"
#include "Utilities/Logger.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <sys/stat.h>
#include <system_error>
#include <tuple>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char* const kChannel = "XKVAnalytics";
// Two saves in one second get "-2", "-3" ... before the extension; past this
// many the save fails rather than loop.
constexpr int kMaxClashes = 1000;

// A reference to the static pointer, so that reset() can clear it and the next
// sharedBacklogManager() builds a fresh instance.
XKVBacklogManager*& instance()
{
    static XKVBacklogManager* manager = nullptr;
    return manager;
}

// What the file name says of when it was written: (seconds, clash number,
// part number). Names of any other form sort last.
struct NameOrder {
    // These defaults stand for a name that does not parse: the largest seconds value sorts after
    // any parsed one. Clash 1 is a save without a suffix, which puts it before "-2".
    uint64_t seconds = std::numeric_limits<uint64_t>::max();
    uint64_t clash = 1;
    uint64_t part = 0;
};

// Takes at most 18 digits, which cannot overflow 64 bits. Leaves "at" on the first character not
// taken, so a 19th digit stays behind and makes nameOrder reject the name. False when no digit
// stands at "at".
bool readNumber(const std::string& text, size_t& at, uint64_t& value)
{
    const size_t start = at;
    value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 18)
        value = value * 10 + static_cast<uint64_t>(text[at++] - '0');
    return at > start;
}

// Accepts seconds, then an optional "_part", then an optional "-clash", in that order and with
// nothing after them. "1700000000_2-3" gives part 2, clash 3; "1700000000" gives part 0, clash 1;
// "1700000000-3_2" leaves "_2" unread and falls back to the defaults.
NameOrder nameOrder(const std::string& stem)
{
    NameOrder order;
    size_t at = 0;
    uint64_t seconds = 0;
    if (!readNumber(stem, at, seconds))
        return order;
    NameOrder parsed;
    parsed.seconds = seconds;
    if (at < stem.size() && stem[at] == '_') {
        ++at;
        if (!readNumber(stem, at, parsed.part))
            return order;
    }
    if (at < stem.size() && stem[at] == '-') {
        ++at;
        if (!readNumber(stem, at, parsed.clash))
            return order;
    }
    return at == stem.size() ? parsed : order;
}

// Integers and bytes keep their own property-list types so that parseBacklog can give them back as
// the same kind; text goes through printed().
Torvane::PropertyListValue plistValue(const XKVPostValue& value)
{
    switch (value.kind()) {
    case XKVPostValue::Kind::Integer: return Torvane::PropertyListValue(value.integer());
    case XKVPostValue::Kind::Bytes: return Torvane::PropertyListValue(value.bytes());
    case XKVPostValue::Kind::Text: break;
    }
    return Torvane::PropertyListValue(value.printed());
}

} // namespace

XKVBacklogManager& XKVBacklogManager::sharedBacklogManager()
{
    // Built on first use. A reference taken before reset() must not be used after it.
    if (!instance())
        instance() = new XKVBacklogManager();
    return *instance();
}

void XKVBacklogManager::reset()
{
    // The held set goes with the instance while the held files stay on disk, so the next
    // instance's walk finds them again.
    delete instance();
    instance() = nullptr;
}

std::string XKVBacklogManager::backlogRoot()
{
    const std::string& folder = Torvane::ServiceSettings::userFolder();
    if (folder.empty())
        return std::string();
    const std::string root = folder + "/" + kFolderName;
    if (_leavesUserFolder(root)) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                "%s is a link to a folder outside the user folder: no analytics backlog is kept\n",
                                root.c_str());
        return std::string();
    }
    return root;
}

bool XKVBacklogManager::_leavesUserFolder(const std::string& folder)
{
    // lstat looks at the name itself, so a link with a missing target still counts as present and
    // is refused below. When nothing has the name, the folder can still be made and the answer is
    // false.
    struct stat info;
    if (::lstat(folder.c_str(), &info) != 0)
        return false;
    std::string resolvedFolder, resolvedUserFolder;
    // A path that cannot be resolved cannot be shown to lie inside, so it counts as leaving.
    if (!Torvane::FileHelper::realPath(folder, resolvedFolder) ||
        !Torvane::FileHelper::realPath(Torvane::ServiceSettings::userFolder(), resolvedUserFolder))
        return true;
    return !Torvane::FileHelper::isInsideFolder(resolvedFolder, resolvedUserFolder);
}

Torvane::PropertyListValue XKVBacklogManager::backlogFromPosts(const std::vector<XKVPostMap>& posts)
{
    // One dictionary per post, in the order given, so the queue's order survives the round trip.
    Torvane::PropertyListValue root = Torvane::PropertyListValue::makeArray();
    for (const XKVPostMap& post : posts) {
        Torvane::PropertyListValue entry = Torvane::PropertyListValue::makeDictionary();
        for (const auto& field : post)
            entry.set(field.first, plistValue(field.second));
        root.array().push_back(std::move(entry));
    }
    return root;
}

std::optional<std::vector<XKVPostMap>> XKVBacklogManager::parseBacklog(const char* bytes, size_t length,
                                                                        const std::string& sourceName)
{
    auto parsed = Torvane::PropertyListReader::parse(bytes, length, sourceName, kMaxFileBytes);
    if (!parsed)
        return std::nullopt;
    // None marks a file as unreadable and leads to it being set aside; an empty array is a valid
    // backlog and gives an empty list instead.
    if (parsed->type() != Torvane::PropertyListValue::Type::Array) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR, "%s: the backlog is not a list\n",
                                sourceName.c_str());
        return std::nullopt;
    }
    std::vector<XKVPostMap> posts;
    for (const Torvane::PropertyListValue& element : parsed->array()) {
        if (!element.isDictionary())
            continue;
        XKVPostMap post;
        for (const auto& field : element.dictionary()) {
            const Torvane::PropertyListValue& value = field.second;
            switch (value.type()) {
            case Torvane::PropertyListValue::Type::String: post[field.first] = value.text(); break;
            case Torvane::PropertyListValue::Type::Integer: post[field.first] = value.integer(); break;
            // Post values have no boolean kind, so true comes back as the integer 1 and false as
            // 0.
            case Torvane::PropertyListValue::Type::Boolean: post[field.first] = value.boolean() ? 1 : 0; break;
            case Torvane::PropertyListValue::Type::Data: post[field.first] = value.bytes(); break;
            default: break;
            }
        }
        // Added even when none of its fields had a usable type, so each dictionary yields one
        // post.
        posts.push_back(std::move(post));
    }
    return posts;
}

// True when every chunk was written or there was nothing to save. False after a failed write means
// at least one chunk is not on disk, though others may be.
bool XKVBacklogManager::saveQueueToBacklog(const std::vector<std::shared_ptr<XKVBackendResponse>>& queue)
{
    if (queue.empty())
        return true;
    const std::string root = backlogRoot();
    const std::time_t now = Torvane::Clock::now();
    std::tm local {};
    localtime_r(&now, &local);
    char day[32];
    // Zero padding makes text order equal date order, which _walk relies on: "2024/09/30" sorts
    // before "2024/10/01".
    std::snprintf(day, sizeof(day), "%04d/%02d/%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    fs::path folder = fs::path(root) / day;
    const std::string& userFolder = Torvane::ServiceSettings::userFolder();
    std::string resolved;
    // The root has to exist inside the user folder before the dated folder can be checked against
    // the root.
    const bool rootMade = !root.empty() && Torvane::FileHelper::makeFolderInside(userFolder, root, resolved);
    // Only what lies inside the backlog's own folder is found by the walk:
    // a dated folder leading anywhere else would hide its posts for good.
    bool made = rootMade && Torvane::FileHelper::makeFolderInside(root, folder.string(), resolved);
    if (!made && rootMade) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                "%s cannot hold the analytics backlog: it is kept in %s instead\n", folder.c_str(),
                                root.c_str());
        // The walk covers the root too, so posts kept here are still found. They sort ahead of
        // dated files, whose longer folder paths begin with the root.
        folder = root;
        made = true;
    }
    if (!made) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                "Could not create backlog directories: %s; the posts stay in memory\n",
                                root.empty() ? "no usable analytics folder" : root.c_str());
        return false;
    }
    const std::string base = (folder / std::to_string(static_cast<long long>(now))).string();

    // Every file is made in memory first: a save that cannot be kept whole is
    // refused before anything is written, and the queue keeps its posts.
    std::vector<std::pair<std::string, std::string>> files;
    // 625 posts make one file without a part number; 626 make "_1" with 625 posts and "_2" with
    // one.
    if (queue.size() <= kPostsPerFile) {
        files.emplace_back(base + kExtension, _serialised(queue, 0, queue.size()));
    } else {
        int number = 1;
        for (size_t offset = 0; offset < queue.size(); offset += kPostsPerFile, ++number)
            files.emplace_back(base + "_" + std::to_string(number) + kExtension,
                               _serialised(queue, offset, std::min(kPostsPerFile, queue.size() - offset)));
    }
    uint64_t total = 0;
    bool fits = true;
    for (const auto& file : files) {
        total += file.second.size();
        // Restoring reads with the same kMaxFileBytes, so a larger file could be written but not
        // read back. The sum of all chunks is held against the settable mMaxBytes.
        fits = fits && file.second.size() <= kMaxFileBytes;
    }
    if (!fits || total > mMaxBytes) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                "The analytics backlog cannot keep %zu posts of %llu bytes (at most %llu bytes, %zu "
                                "a file): not saved\n",
                                queue.size(), static_cast<unsigned long long>(total),
                                static_cast<unsigned long long>(mMaxBytes), kMaxFileBytes);
        return false;
    }

    bool saved = true;
    std::set<std::string> written;
    for (const auto& file : files) {
        // A failed chunk does not stop the later ones. The returned name is recorded, not the
        // requested one, because a clash number may have been added and _trimToCap compares exact
        // paths.
        const std::string name = _write(file.second, file.first);
        if (name.empty())
            saved = false;
        else
            written.insert(name);
    }
    // Comes after the writes so that the new bytes count towards the cap.
    _trimToCap(root, written);
    return saved;
}

std::string XKVBacklogManager::_serialised(const std::vector<std::shared_ptr<XKVBackendResponse>>& queue,
                                           size_t offset, size_t count)
{
    std::vector<XKVPostMap> posts;
    posts.reserve(count);
    // Null entries are skipped, so a file can hold fewer posts than count; the second bound keeps
    // the index inside the queue.
    for (size_t i = offset; i < offset + count && i < queue.size(); ++i)
        if (queue[i])
            posts.push_back(queue[i]->params());
    return Torvane::PropertyListWriter::write(backlogFromPosts(posts));
}

bool XKVBacklogManager::saveQueue(const std::vector<std::shared_ptr<XKVBackendResponse>>& queue,
                                  const std::string& path)
{
    // Writes one file whatever the number of posts, without the size checks or the trim of
    // saveQueueToBacklog. The file may get a clash number, which the result does not tell.
    return !_write(_serialised(queue, 0, queue.size()), path).empty();
}

std::string XKVBacklogManager::_write(const std::string& bytes, const std::string& path)
{
    // Written in full under a name the walk ignores, then linked to the first
    // free name: an earlier save of the same second is never overwritten and
    // a reader never sees half a file.
    std::string reason;
    const std::string temporary = Torvane::SaveTemporary::writeBeside(path, bytes, reason);
    std::string linked;
    if (!temporary.empty()) {
        // The extension is cut off so that the clash number goes before it: a second
        // "1700000000.backlog" becomes "1700000000-2.backlog", which nameOrder can read and the
        // walk still accepts.
        const std::string stem = path.size() > std::strlen(kExtension) &&
                                         path.compare(path.size() - std::strlen(kExtension), std::string::npos,
                                                      kExtension) == 0
                                     ? path.substr(0, path.size() - std::strlen(kExtension))
                                     : path;
        for (int clash = 1; clash <= kMaxClashes && linked.empty(); ++clash) {
            const std::string name = clash == 1 ? path : stem + "-" + std::to_string(clash) + kExtension;
            // link fails with EEXIST when the name is taken, so testing and claiming a name are
            // one step. Any other error would not be cured by another number and ends the loop.
            if (::link(temporary.c_str(), name.c_str()) == 0)
                linked = name;
            else if (errno != EEXIST)
                break;
        }
        ::unlink(temporary.c_str());
    }
    if (linked.empty())
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR, "Could not create backlog file at path: %s\n",
                                path.c_str());
    return linked;
}

std::vector<std::string> XKVBacklogManager::_walk(const std::string& root)
{
    using Key = std::tuple<std::string, uint64_t, uint64_t, uint64_t, std::string>;
    std::vector<std::pair<Key, std::string>> found;
    std::error_code error;
    if (root.empty() || !fs::is_directory(root, error))
        return {};
    // Links to folders are not entered, and an error while advancing ends the walk with what was
    // found so far.
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        // The extension test also leaves out the set-aside files, which lie under the root but end
        // in ".unreadable".
        if (it->path().extension() != kExtension || !it->is_regular_file(error))
            continue;
        const NameOrder order = nameOrder(it->path().stem().string());
        // Clash comes before part so that the parts of one save stay together: "_1", "_2", then
        // "_1-2", "_2-2". Compared as numbers, part 10 follows part 9; as text it would come
        // before part 2.
        found.emplace_back(Key(it->path().parent_path().string(), order.seconds, order.clash, order.part,
                               it->path().filename().string()),
                           it->path().string());
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    paths.reserve(found.size());
    for (auto& entry : found)
        paths.push_back(std::move(entry.second));
    return paths;
}

void XKVBacklogManager::_prune(const std::string& folder, const std::string& root)
{
    fs::path current(folder);
    const fs::path top = fs::path(root).lexically_normal();
    std::error_code error;
    // Day, month and year folders at most; the root stays.
    for (int level = 0; level < 3; ++level) {
        // Stops at the first folder that still holds something. A file lying directly in the root
        // ends here at once.
        if (current.lexically_normal() == top || !fs::is_directory(current, error) || !fs::is_empty(current, error))
            return;
        if (!fs::remove(current, error))
            return;
        current = current.parent_path();
    }
}

void XKVBacklogManager::_trimToCap(const std::string& root, const std::set<std::string>& kept)
{
    const std::vector<std::string> files = _walk(root);
    std::vector<uint64_t> sizes;
    uint64_t total = 0;
    std::error_code error;
    for (const std::string& file : files) {
        const uint64_t size = fs::file_size(file, error);
        // An unreadable size counts as 0 but is still stored, because sizes[i] must belong to
        // files[i].
        sizes.push_back(error ? 0 : size);
        total += sizes.back();
    }
    // The files just written are what this save reported as kept.
    for (size_t i = 0; i < files.size() && total > mMaxBytes; ++i) {
        // A file that is kept or cannot be removed leaves the total as it is, so the next one in
        // line goes instead. With a cap of 100 and files of 60, 50 and 40, deleting the first
        // leaves 90 and the loop ends.
        if (kept.count(files[i]) || !fs::remove(files[i], error))
            continue;
        total -= sizes[i];
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_INFO,
                                "The analytics backlog is over its %llu bytes: %s deleted\n",
                                static_cast<unsigned long long>(mMaxBytes), files[i].c_str());
        _prune(fs::path(files[i]).parent_path().string(), root);
    }
}

std::optional<std::vector<XKVPostMap>> XKVBacklogManager::restoreQueueFromBacklog(std::string* heldPath)
{
    // The list outlives the call, so files saved in the meantime are not seen until it is used up
    // and the tree is walked again.
    if (mBacklogFilePaths.empty() || mBacklogFilePathsIdx < 0 ||
        static_cast<size_t>(mBacklogFilePathsIdx) >= mBacklogFilePaths.size()) {
        mBacklogFilePathsIdx = 0;
        mBacklogFilePaths.clear();
        // Held files are in the queue's hands already.
        for (std::string& path : _walk(backlogRoot()))
            if (!mHeld.count(path))
                mBacklogFilePaths.push_back(std::move(path));
        if (mBacklogFilePaths.empty())
            return std::nullopt;
    }
    const std::string path = mBacklogFilePaths[static_cast<size_t>(mBacklogFilePathsIdx)];
    // Moved on before reading, so a file that is missing or unreadable does not block the ones
    // after it.
    ++mBacklogFilePathsIdx;

    char* buffer = nullptr;
    unsigned long length = 0;
    const Torvane::FileHelper::ReadResult read = Torvane::FileHelper::readRegularFile(path, kMaxFileBytes, buffer, length);
    // The list may be older than the disk: _trimToCap, for one, can have deleted the file since
    // the walk.
    if (read == Torvane::FileHelper::RR_MISSING) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_INFO, "The backlog file %s is gone\n", path.c_str());
        return std::nullopt;
    }
    std::optional<std::vector<XKVPostMap>> posts;
    if (read == Torvane::FileHelper::RR_OK)
        posts = parseBacklog(buffer, length, path);
    else
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR, "The backlog file %s is %s: deleted\n",
                                path.c_str(), Torvane::FileHelper::describe(read));
    delete[] buffer;
    // Only a file that parsed can be held, one with an empty list included, and the caller then
    // has to release it. An unreadable file is dealt with below and leaves heldPath untouched.
    if (posts && heldPath) {
        mHeld.insert(path);
        *heldPath = path;
        return posts;
    }
    const std::string root = backlogRoot();
    // Must come before the removal: _setAside gives the file a second name, and the removal then
    // takes away just the first.
    if (!posts && read == Torvane::FileHelper::RR_OK)
        _setAside(path, length, root);
    std::error_code error;
    fs::remove(path, error);
    _prune(fs::path(path).parent_path().string(), root);
    return posts;
}

void XKVBacklogManager::releaseBacklogFile(const std::string& path)
{
    // A path that is not held, or was released already, is ignored, so this deletes nothing but
    // files a restore handed out.
    if (!mHeld.erase(path))
        return;
    std::error_code error;
    fs::remove(path, error);
    _prune(fs::path(path).parent_path().string(), backlogRoot());
}

void XKVBacklogManager::_setAside(const std::string& path, uint64_t length, const std::string& root)
{
    const fs::path folder = fs::path(root) / kSetAsideFolder;
    std::string resolved;
    if (root.empty() ||
        !Torvane::FileHelper::makeFolderInside(Torvane::ServiceSettings::userFolder(), folder.string(), resolved)) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                "The backlog file %s (%llu bytes) cannot be read and is deleted: %s cannot be made "
                                "inside the user folder, nothing is kept there\n",
                                path.c_str(), static_cast<unsigned long long>(length), folder.c_str());
        return;
    }
    std::error_code error;
    size_t kept = 0;
    // Counted on disk each time, so the limit also covers files set aside in earlier runs.
    if (fs::is_directory(folder, error))
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            kept += it->path().extension() == kSetAsideExtension;
    std::string aside;
    if (kept < kMaxSetAside) {
        // The path below the root becomes one flat name that still tells the day:
        // "2024/01/02/1704200000.backlog" is kept as "2024-01-02-1704200000.backlog.unreadable".
        std::string name = fs::path(path).lexically_relative(root).string();
        std::replace(name.begin(), name.end(), '/', '-');
        // Linked, not renamed: a file set aside earlier is never replaced.
        for (int clash = 1; clash <= kMaxClashes && aside.empty(); ++clash) {
            const std::string candidate =
                (folder / (name + (clash == 1 ? std::string() : "-" + std::to_string(clash)) + kSetAsideExtension))
                    .string();
            if (::link(path.c_str(), candidate.c_str()) == 0)
                aside = candidate;
            else if (errno != EEXIST)
                break;
        }
    }
    if (aside.empty())
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                "The backlog file %s (%llu bytes) cannot be read and is deleted: %zu unreadable files "
                                "are kept already in %s\n",
                                path.c_str(), static_cast<unsigned long long>(length), kept, folder.c_str());
    else
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                "The backlog file %s (%llu bytes) cannot be read: its posts are not sent; kept as %s\n",
                                path.c_str(), static_cast<unsigned long long>(length), aside.c_str());
}
