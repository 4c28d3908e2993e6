#pragma once

#include "XKVPostValue.h"

#include "IO/XML/PropertyListValue.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class XKVBackendResponse;

// Keeps unacknowledged analytics posts across runs: each save writes the
// posts, exactly as they were signed, into property-list files under
// <user folder>/analytics/yyyy/MM/dd; each restore reads back and deletes one
// file. Files are written whole under a fresh name and never overwrite an
// earlier save.
class XKVBacklogManager {
public:
    static constexpr size_t kPostsPerFile = 625;
    // Without an address nothing ever drains the backlog: past this size the
    // oldest files go.
    static constexpr uint64_t kDefaultMaxBytes = 16ull * 1024 * 1024;
    static constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;
    static constexpr const char* kExtension = ".backlog";

    static XKVBacklogManager& sharedBacklogManager();
    // Forgets the instance and its walk (tests).
    static void reset();

    // Empty without a user folder.
    static std::string backlogRoot();

    bool saveQueueToBacklog(const std::vector<std::shared_ptr<XKVBackendResponse>>& queue);
    bool saveQueue(const std::vector<std::shared_ptr<XKVBackendResponse>>& queue, const std::string& path);
    // The posts of one file, which is deleted; none when no file is left or
    // the file cannot be read.
    std::optional<std::vector<XKVPostMap>> restoreQueueFromBacklog();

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
    static std::vector<std::string> _walk(const std::string& root);
    static void _prune(const std::string& folder, const std::string& root);
    void _trimToCap(const std::string& root);

    std::vector<std::string> mBacklogFilePaths;
    int32_t mBacklogFilePathsIdx = 0;
    uint64_t mMaxBytes = kDefaultMaxBytes;
};
