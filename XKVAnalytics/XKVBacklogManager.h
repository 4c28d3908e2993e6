#pragma once

#include "XKVPostValue.h"

#include "IO/XML/PropertyListValue.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class XKVBackendResponse;

// Keeps unacknowledged analytics posts across runs: each save writes the
// posts, exactly as they were signed, into property-list files under
// <user folder>/analytics/yyyy/MM/dd; each restore reads back one file, which
// is deleted at once or, for the queue, held until its posts are safe. Files
// are written whole under a fresh name and never overwrite an earlier save.
class XKVBacklogManager {
public:
    static constexpr size_t kPostsPerFile = 625;
    // Without an address nothing ever drains the backlog: past this size the
    // oldest files go.
    static constexpr uint64_t kDefaultMaxBytes = 16ull * 1024 * 1024;
    static constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;
    static constexpr const char* kFolderName = "analytics";
    static constexpr const char* kExtension = ".backlog";
    // A file the reader refuses is kept here, under the root, out of the walk,
    // so that what went wrong can still be seen; at most this many.
    static constexpr const char* kSetAsideFolder = "unreadable";
    static constexpr const char* kSetAsideExtension = ".unreadable";
    static constexpr size_t kMaxSetAside = 4;

    static XKVBacklogManager& sharedBacklogManager();
    // Forgets the instance and its walk (tests).
    static void reset();

    // Empty without a user folder, and (with an ERROR) when "analytics" there
    // is a link to a folder elsewhere.
    static std::string backlogRoot();

    // False, with nothing written, when the save alone is larger than the
    // cap: older files would all go and the new ones after them.
    bool saveQueueToBacklog(const std::vector<std::shared_ptr<XKVBackendResponse>>& queue);
    bool saveQueue(const std::vector<std::shared_ptr<XKVBackendResponse>>& queue, const std::string& path);
    // The posts of one file; none when no file is left or the file cannot be
    // read: such a file is set aside (logged, with its size) when it is no
    // list of posts, else deleted. Without heldPath the file is deleted at
    // once; with it the file stays, its path is given there and no later
    // restore reads it again, until releaseBacklogFile: a process killed before
    // its posts were acknowledged or saved again finds them at the next start.
    std::optional<std::vector<XKVPostMap>> restoreQueueFromBacklog(std::string* heldPath = nullptr);
    // Deletes a held file (its posts are acknowledged or saved anew).
    void releaseBacklogFile(const std::string& path);

    // The posts a file's bytes hold: an array of dictionaries; none for
    // anything else. Entries that are no dictionary, and values that are no
    // text, integer, boolean or data, are left out.
    static std::optional<std::vector<XKVPostMap>> parseBacklog(const char* bytes, size_t length,
                                                               const std::string& sourceName);
    static Torvane::PropertyListValue backlogFromPosts(const std::vector<XKVPostMap>& posts);

    const std::vector<std::string>& backlogFilePaths() const { return mBacklogFilePaths; }
    int32_t backlogFilePathsIdx() const { return mBacklogFilePathsIdx; }
    void setMaxBytes(uint64_t bytes) { mMaxBytes = bytes; }

private:
    XKVBacklogManager() = default;
    // Every backlog file below the root, oldest first.
    // The folder, once every link on its way is followed, lies outside the
    // user folder or nowhere: writing into it would touch a place the program
    // never chose. A folder not made yet stays inside.
    static bool _leavesUserFolder(const std::string& folder);
    static std::vector<std::string> _walk(const std::string& root);
    static std::string _serialised(const std::vector<std::shared_ptr<XKVBackendResponse>>& queue, size_t offset,
                                   size_t count);
    // The name the bytes were linked under (path, or path with a clash
    // number); empty on failure.
    static std::string _write(const std::string& bytes, const std::string& path);
    static void _prune(const std::string& folder, const std::string& root);
    static void _setAside(const std::string& path, uint64_t length, const std::string& root);
    void _trimToCap(const std::string& root, const std::set<std::string>& kept);

    std::vector<std::string> mBacklogFilePaths;
    int32_t mBacklogFilePathsIdx = 0;
    uint64_t mMaxBytes = kDefaultMaxBytes;
    // Restored files whose posts are still in the queue's hands.
    std::set<std::string> mHeld;
};
