#pragma once

#include "XKVAsset.h"

#include <cstddef>
#include <string>
#include <vector>

// The asset service's catalog reply: {"result": {"data": [entry, ...]}}.
// The reply is outside data: every entry is checked before it becomes a
// record, and one that fails is skipped with an ERROR.
class XKVCatalogReply {
public:
    static constexpr size_t kMaxReplyBytes = 8 * 1024 * 1024;
    static constexpr size_t kMaxFileNameLength = 200;
    static constexpr uint64_t kMaxSize = uint64_t(1) << 53;

    // False when the body is not a JSON object (an error page, a cut
    // reply): that is a failed query. An object without "result" or
    // "data" is an empty catalog.
    static bool parse(const std::string& body, std::vector<XKVAsset>& records);

    // A file name relative to the manager's home path: segments of
    // [A-Za-z0-9._-], none empty, "." or "..", at most 200 characters.
    static bool isSafeFileName(const std::string& name);
    // 64 hex digits.
    static bool isDigest(const std::string& text);
};
