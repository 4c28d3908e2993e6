#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Unpacks a downloaded zip archive without trusting it: every entry is
// checked before anything is written, everything is inflated into a
// temporary folder beside the archive and checked again, and only then is it
// moved into place. Whatever happens, the archive and the temporary folder
// are gone afterwards; on failure nothing was moved.
class XKVUnzipHandler {
public:
    static constexpr uint64_t kMaxEntries = 10000;
    // Names of more levels (folders and the file itself) are refused.
    static constexpr size_t kMaxEntryDepth = 32;
    static constexpr const char* kTemporarySuffix = "_TMP";

    struct Limits {
        // The unpacked size the catalog announces; 0: not given.
        uint64_t expectedUncompressedSize = 0;
        // Free bytes where it unpacks, and what must stay free; no value:
        // unknown, which refuses every archive.
        std::optional<uint64_t> freeSpace;
        uint64_t minFileSpace = 0;
    };

    // Into the folder named after the archive (without ".zip") when
    // doExtractToSubdirectory is set, else into the folder holding it. False
    // with the reason on any failure.
    static bool unzipTheFile(const std::string& archivePath, bool doExtractToSubdirectory, const Limits& limits,
                             std::string& reason);

    // Checks every entry, then inflates them all into an empty or missing
    // folder (which stays, whole or partial, for the caller to remove).
    // `reserved` names a top-level name no entry may use.
    static bool extractInto(const std::string& archivePath, const std::string& folder, const Limits& limits,
                            std::string& reason, const std::string& reserved = std::string(),
                            const std::string& reservedToo = std::string());

    // A relative name of plain segments: not absolute, no "..", no
    // backslash, no drive prefix, no NUL, no empty segment.
    static bool isSafeEntryName(const std::string& name);
};
