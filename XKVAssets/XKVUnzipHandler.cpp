/*
 * Unpacks a zip archive in two passes and then moves the result into place. listEntries() checks
 * the entries before anything is written; extractInto() then reads the archive again, compares
 * each entry with the first pass and unpacks into a temporary folder. unzipTheFile() renames that
 * folder to the target, or merges it by the moves planMerge() lists, and then removes the
 * temporary folder and the archive whatever the outcome. The helpers report a failure by returning
 * false with a text in reason, which is passed up.
 */
#include "XKVUnzipHandler.h"

#include "Utilities/Logger.h"

#include <minizip/unzip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kChannel = "XKVUnzipHandler";
// The host system stands in the upper byte of an entry's "version made by"; 3 is Unix, whose file
// mode is then in the upper 16 bits of the external attributes.
constexpr int kMadeOnUnix = 3;
constexpr uint32_t kDosDirectoryAttribute = 0x10;

struct Entry {
    std::string name; // without a directory's trailing slash
    bool directory = false;
    uint64_t size = 0;
};

// Closes the minizip handle when it goes out of scope, so extractInto() can return from anywhere.
// A copy would close the same handle twice: pass the handle on, not the struct.
struct Archive {
    explicit Archive(const std::string& path) : file(unzOpen64(path.c_str())) {}
    ~Archive()
    {
        if (file)
            unzClose(file);
    }
    unzFile file;
};

bool fail(std::string& reason, const std::string& why)
{
    reason = why;
    return false;
}

std::string firstSegment(const std::string& name)
{
    return name.substr(0, name.find('/'));
}

// Reads the current entry's header; the name as stored, bytes and all.
bool currentEntry(unzFile file, Entry& entry, std::string& reason)
{
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(file, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return fail(reason, "unreadable entry header");
    std::vector<char> name(info.size_filename + 1, '\0');
    if (unzGetCurrentFileInfo64(file, &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0, nullptr, 0) !=
        UNZ_OK)
        return fail(reason, "unreadable entry header");
    std::string raw(name.data(), info.size_filename);
    // C calls stop at a NUL: a name "a.txt\0.zip" would be checked as one name and created as
    // another.
    if (raw.find('\0') != std::string::npos)
        return fail(reason, "entry name holds a NUL");
    if (info.flag & 1)
        return fail(reason, "encrypted entry \"" + raw + "\"");
    bool directory = !raw.empty() && raw.back() == '/';
    if (static_cast<int>(info.version >> 8) == kMadeOnUnix) {
        const mode_t type = static_cast<mode_t>(info.external_fa >> 16) & S_IFMT;
        // Type 0 means the archiver recorded none, and is let through. A symbolic link or a device
        // has another type and is refused. For example 0x41ED0000 >> 16 is 0x41ED, octal 040755: a
        // folder.
        if (type != 0 && type != S_IFREG && type != S_IFDIR)
            return fail(reason, "entry \"" + raw + "\" is not a regular file or folder");
        directory = directory || type == S_IFDIR;
    } else if (info.external_fa & kDosDirectoryAttribute) {
        directory = true;
    }
    // Takes off one slash only: "dir/" becomes "dir", while "dir//" keeps an empty segment and "/"
    // becomes an empty name, both of which isSafeEntryName() refuses.
    if (!raw.empty() && raw.back() == '/')
        raw.pop_back();
    // Every folder of a name is checked and made one by one: a name thousands
    // of folders deep would cost time in the square of its depth.
    const size_t depth = static_cast<size_t>(std::count(raw.begin(), raw.end(), '/')) + 1;
    // "a/b/c.txt" counts 3 levels, and "a/b/" counts 2 because its last slash is gone by now. The
    // message cuts the name, which can be very long at such a depth.
    if (depth > XKVUnzipHandler::kMaxEntryDepth)
        return fail(reason, "entry \"" + raw.substr(0, 64) + "...\" is " + std::to_string(depth) +
                                " levels deep (at most " + std::to_string(XKVUnzipHandler::kMaxEntryDepth) + ")");
    if (!XKVUnzipHandler::isSafeEntryName(raw))
        return fail(reason, "unsafe entry name \"" + raw + "\"");
    // extractInto() makes a folder without reading any data for it, so content here would never be
    // unpacked or compared with its size.
    if (directory && info.uncompressed_size != 0)
        return fail(reason, "folder entry \"" + raw + "\" with content");
    entry.name = raw;
    entry.directory = directory;
    entry.size = info.uncompressed_size;
    return true;
}

// Every entry, checked as a whole: names, kinds, clashes, count and sizes.
bool listEntries(unzFile file, const XKVUnzipHandler::Limits& limits, const std::string& reserved,
                 const std::string& reservedToo, std::vector<Entry>& entries, std::string& reason)
{
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(file, &global) != UNZ_OK)
        return fail(reason, "unreadable central directory");
    if (global.number_entry > XKVUnzipHandler::kMaxEntries)
        return fail(reason, "too many entries");
    std::map<std::string, bool> kinds; // name -> is a folder
    uint64_t total = 0;
    int status = unzGoToFirstFile(file);
    while (status == UNZ_OK) {
        if (entries.size() >= XKVUnzipHandler::kMaxEntries)
            return fail(reason, "too many entries");
        Entry entry;
        if (!currentEntry(file, entry, reason))
            return false;
        const std::string top = firstSegment(entry.name);
        if ((!reserved.empty() && top == reserved) || (!reservedToo.empty() && top == reservedToo))
            return fail(reason, "entry \"" + entry.name + "\" names the archive's own files");
        // Each parent must be a folder, and a name is one thing only.
        for (size_t slash = entry.name.find('/'); slash != std::string::npos; slash = entry.name.find('/', slash + 1)) {
            const auto parent = kinds.find(entry.name.substr(0, slash));
            if (parent != kinds.end() && !parent->second)
                return fail(reason, "entry \"" + entry.name + "\" lies below a file");
            // Parents are recorded even if the archive has no entry for them. After "a/b/c.txt"
            // both "a" and "a/b" are folders, so a later file "a/b" is refused below;
            // "a/b/c.txt/d" is refused by the test above.
            kinds[entry.name.substr(0, slash)] = true;
        }
        const auto known = kinds.find(entry.name);
        // Only a folder may come up again, as when "a/b.txt" stands before "a/".
        if (known != kinds.end() && (!known->second || !entry.directory))
            return fail(reason, "entry \"" + entry.name + "\" appears twice");
        kinds[entry.name] = entry.directory;
        // Stops at the largest value instead of wrapping: 20 added to UINT64_MAX - 10 would
        // otherwise give 9 and pass the limits.
        total = entry.size > UINT64_MAX - total ? UINT64_MAX : total + entry.size;
        entries.push_back(entry);
        status = unzGoToNextFile(file);
    }
    if (status != UNZ_END_OF_LIST_OF_FILE)
        return fail(reason, "broken central directory");
    if (entries.empty())
        return fail(reason, "empty archive");
    // An expected size of 0 turns this limit off. Declared sizes are enough to judge by, because
    // inflateEntry() writes no more than an entry declares.
    if (limits.expectedUncompressedSize != 0 && total > limits.expectedUncompressedSize)
        return fail(reason, "declared sizes exceed the catalog's " + std::to_string(limits.expectedUncompressedSize));
    if (!limits.freeSpace)
        return fail(reason, "free space unknown");
    // The reserve is taken off first, without going below zero: 100 free with a reserve of 30
    // leaves 70, and 20 free leaves 0.
    const uint64_t room = *limits.freeSpace > limits.minFileSpace ? *limits.freeSpace - limits.minFileSpace : 0;
    if (total > room)
        return fail(reason, "declared sizes exceed the free space");
    return true;
}

bool makeFolders(const fs::path& folder, const std::string& name, std::string& reason)
{
    fs::path path = folder;
    size_t start = 0;
    while (start <= name.size()) {
        const size_t slash = name.find('/', start);
        path /= name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        struct stat attributes {};
        // lstat() does not follow a link at the end of the path, so a link met here is refused
        // even if it leads to a folder.
        if (::lstat(path.c_str(), &attributes) == 0) {
            if (!S_ISDIR(attributes.st_mode))
                return fail(reason, "cannot make folder \"" + name + "\"");
        } else if (::mkdir(path.c_str(), 0755) != 0) {
            return fail(reason, "cannot make folder \"" + name + "\": " + std::strerror(errno));
        }
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return true;
}

// Unpacks the entry the archive handle stands on, so it must be called before the handle moves on.
// On failure a partial file may stay behind; it lies in the temporary folder, which unzipTheFile()
// removes.
bool inflateEntry(unzFile file, const fs::path& folder, const Entry& entry, std::string& reason)
{
    const size_t slash = entry.name.rfind('/');
    if (slash != std::string::npos && !makeFolders(folder, entry.name.substr(0, slash), reason))
        return false;
    const fs::path path = folder / entry.name;
    // With O_EXCL a file that is already there is an error and is not overwritten, and a link in
    // its place is not followed.
    const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0)
        return fail(reason, "cannot create \"" + entry.name + "\": " + std::strerror(errno));
    bool ok = unzOpenCurrentFile(file) == UNZ_OK;
    if (!ok)
        reason = "cannot read entry \"" + entry.name + "\"";
    uint64_t written = 0;
    std::vector<char> block(65536);
    while (ok) {
        const int count = unzReadCurrentFile(file, block.data(), static_cast<unsigned>(block.size()));
        if (count == 0)
            break;
        if (count < 0) {
            ok = fail(reason, "corrupt data in \"" + entry.name + "\"");
            break;
        }
        written += static_cast<uint64_t>(count);
        // Tested before the write, so no more than the declared size reaches the disk. An entry
        // declared with 10 bytes that yields 12 in its first block writes nothing.
        if (written > entry.size) {
            ok = fail(reason, "entry \"" + entry.name + "\" inflates past its declared size");
            break;
        }
        if (::write(out, block.data(), static_cast<size_t>(count)) != count)
            ok = fail(reason, "cannot write \"" + entry.name + "\": " + std::strerror(errno));
    }
    // minizip reports a wrong checksum only here, once all data was read, so the result of this
    // close must be looked at. When ok is already false the tests below are passed over and the
    // first reason stays.
    const int closed = unzCloseCurrentFile(file);
    if (ok && closed == UNZ_CRCERROR)
        ok = fail(reason, "CRC error in \"" + entry.name + "\"");
    else if (ok && closed != UNZ_OK)
        ok = fail(reason, "cannot finish entry \"" + entry.name + "\"");
    if (ok && written != entry.size)
        ok = fail(reason, "entry \"" + entry.name + "\" is shorter than declared");
    // The descriptor is closed even after a failure. A delayed write error may show up only now,
    // so it still counts against the entry.
    if (::close(out) != 0 && ok)
        ok = fail(reason, "cannot write \"" + entry.name + "\"");
    return ok;
}

struct Move {
    fs::path from;
    fs::path to;
};

// Plans the merge of the unpacked folder into the target without touching
// either: existing folders are merged, existing files replaced, anything
// new moves whole. A link or a clash of kinds in the target refuses it all.
bool planMerge(const fs::path& unpacked, const fs::path& target, std::vector<Move>& moves, std::string& reason)
{
    std::error_code error;
    fs::recursive_directory_iterator walk(unpacked, error);
    if (error)
        return fail(reason, "cannot walk the unpacked files");
    for (; walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        if (error)
            return fail(reason, "cannot walk the unpacked files");
        const fs::path relative = walk->path().lexically_relative(unpacked);
        const fs::path destination = target / relative;
        const bool folder = walk->is_directory(error) && !walk->is_symlink(error);
        struct stat attributes {};
        if (::lstat(destination.c_str(), &attributes) != 0) {
            if (errno != ENOENT)
                return fail(reason, "cannot look at " + destination.string());
            // With "new/a.txt" unpacked and no "new" in the target, one move takes the whole
            // folder; if "new" exists, the move is for "new/a.txt".
            moves.push_back({walk->path(), destination});
            // The content goes along with its folder. Walking into it would plan moves from paths
            // that are gone by the time they are made.
            if (folder)
                walk.disable_recursion_pending();
            continue;
        }
        if (S_ISLNK(attributes.st_mode))
            return fail(reason, "the target holds a link at " + relative.string());
        if (folder && S_ISDIR(attributes.st_mode))
            continue;
        if (!folder && S_ISREG(attributes.st_mode)) {
            moves.push_back({walk->path(), destination});
            continue;
        }
        return fail(reason, "the target holds another kind of file at " + relative.string());
    }
    return true;
}

} // namespace

bool XKVUnzipHandler::isSafeEntryName(const std::string& name)
{
    if (name.empty() || name.front() == '/')
        return false;
    if (name.find('\\') != std::string::npos || name.find('\0') != std::string::npos)
        return false;
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
        return false;
    // "../x" and "a/../b" fail on a ".." segment and "a//b" on an empty one; "a..b" passes, since
    // only a whole segment counts.
    size_t start = 0;
    for (;;) {
        const size_t slash = name.find('/', start);
        const std::string segment = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (segment.empty() || segment == "..")
            return false;
        if (slash == std::string::npos)
            return true;
        start = slash + 1;
    }
}

bool XKVUnzipHandler::extractInto(const std::string& archivePath, const std::string& folder, const Limits& limits,
                                  std::string& reason, const std::string& reserved, const std::string& reservedToo)
{
    Archive archive(archivePath);
    if (!archive.file)
        return fail(reason, "not a zip archive");
    std::vector<Entry> entries;
    // Goes through the whole archive before the first folder is made, so one refused here leaves
    // nothing on disk.
    if (!listEntries(archive.file, limits, reserved, reservedToo, entries, reason))
        return false;
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
        return fail(reason, "cannot make the temporary folder");
    struct stat attributes {};
    if (::lstat(folder.c_str(), &attributes) != 0 || !S_ISDIR(attributes.st_mode))
        return fail(reason, "the temporary folder is not a folder");
    size_t index = 0;
    for (int status = unzGoToFirstFile(archive.file); status == UNZ_OK; status = unzGoToNextFile(archive.file)) {
        Entry entry;
        // The entries read the same as when checked, or the archive changed.
        if (index >= entries.size() || !currentEntry(archive.file, entry, reason) || entry.name != entries[index].name ||
            entry.size != entries[index].size || entry.directory != entries[index].directory)
            return fail(reason, reason.empty() ? "the archive changed while unpacking" : reason);
        ++index;
        if (entry.directory ? !makeFolders(folder, entry.name, reason) : !inflateEntry(archive.file, folder, entry, reason))
            return false;
    }
    if (index != entries.size())
        return fail(reason, "the archive changed while unpacking");
    return true;
}

bool XKVUnzipHandler::unzipTheFile(const std::string& archivePath, bool doExtractToSubdirectory, const Limits& limits,
                                   std::string& reason)
{
    const fs::path archive(archivePath);
    std::error_code ignored;
    bool ok = true;
    const std::string extension = archive.extension().string();
    // For "/x/pack.zip" the base is "/x/pack"; the target is that folder when extracting to a
    // subdirectory, otherwise "/x". The temporary folder lies beside the archive because rename()
    // cannot cross file systems.
    const fs::path base = fs::path(archivePath).replace_extension();
    const fs::path temporary = base.string() + kTemporarySuffix;
    const fs::path target = doExtractToSubdirectory ? base : archive.parent_path();
    // The comparison is exact: "pack.ZIP" is refused, and still removed at the end.
    if (extension != ".zip") {
        ok = fail(reason, "Attempted to unzip file of type \"" + extension + "\".");
    } else {
        // Whatever lies there (a leftover, a link) is not ours to trust.
        fs::remove_all(temporary, ignored);
        // Beside the archive, no entry may land on the archive or on the
        // temporary folder.
        const std::string reserved = doExtractToSubdirectory ? std::string() : archive.filename().string();
        const std::string reservedToo = doExtractToSubdirectory ? std::string() : temporary.filename().string();
        ok = extractInto(archivePath, temporary.string(), limits, reason, reserved, reservedToo);
    }
    if (ok) {
        struct stat attributes {};
        if (::lstat(target.c_str(), &attributes) != 0) {
            // A missing target is accepted only for the archive's own subdirectory, where the
            // temporary folder simply takes its name.
            if (errno != ENOENT || !doExtractToSubdirectory) {
                ok = fail(reason, "cannot look at the target folder");
            } else if (::rename(temporary.c_str(), target.c_str()) != 0) {
                ok = fail(reason, std::string("Error moving file to the target: ") + std::strerror(errno));
                Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                        "[XKV Unzip Handler] Error moving file %s to %s, err=%s\n", temporary.c_str(),
                                        target.c_str(), std::strerror(errno));
            }
        } else if (!S_ISDIR(attributes.st_mode)) {
            ok = fail(reason, "the target is not a folder");
        } else {
            std::vector<Move> moves;
            // The plan is made before the first rename, so a clash it finds leaves the target as
            // it was.
            ok = planMerge(temporary, target, moves, reason);
            for (size_t i = 0; ok && i < moves.size(); ++i) {
                // The loop ends at the first failed move; those already made stay in the target.
                if (::rename(moves[i].from.c_str(), moves[i].to.c_str()) != 0) {
                    Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                            "[XKV Unzip Handler] error moving file: %s\n to %s\n Error: %s\n",
                                            moves[i].from.c_str(), moves[i].to.c_str(), std::strerror(errno));
                    ok = fail(reason, "moving " + moves[i].to.string() + " failed");
                }
            }
        }
    }
    // After a rename of the whole folder nothing is left here; after a merge the folders that
    // already existed in the target are. The archive goes on failure as well, so another try needs
    // a new copy of it.
    fs::remove_all(temporary, ignored);
    fs::remove(archive, ignored);
    if (ok)
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG,
                                "[libZolt]%s [Line %d] Unzip %s successful, removing zip file\n", __func__, __LINE__,
                                archivePath.c_str());
    else
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR, "[XKV Unzip Handler] %s refused: %s\n",
                                archivePath.c_str(), reason.c_str());
    return ok;
}
