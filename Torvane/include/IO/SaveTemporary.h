#pragma once

#include <cstddef>
#include <string>

namespace Torvane {

// The one way every save names the file it writes before putting it in
// place: ".<name>.torvane-save-XXXXXX" beside <name>, the six characters
// mkstemp's. The fixed marker with a suffix of that exact length and
// alphabet is what lets a start tell a leftover of a save that was cut short
// from a file of anyone else, in any folder it holds.
class SaveTemporary {
public:
    static constexpr const char* kMarker = ".torvane-save-";
    static constexpr size_t kRandomLength = 6;

    // A new file beside path, created exclusively (never an existing file or
    // a link's target, never shared with another process), holding bytes and
    // flushed to disk; its name, or empty with reason set (and error, when
    // given, to the errno behind it) and nothing left.
    static std::string writeBeside(const std::string& path, const std::string& bytes, std::string& reason,
                                   int* error = nullptr);
    // Whether a folder entry is named as writeBeside names its files.
    static bool isTemporaryName(const std::string& entry);
    // Whether entry is what mkstemp made of prefix + "XXXXXX": prefix and
    // six of its characters, nothing more.
    static bool isMadeFrom(const std::string& entry, const std::string& prefix);
};

} // namespace Torvane
