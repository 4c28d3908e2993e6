#pragma once

#include "IO/XML/PropertyListValue.h"

#include <cstdint>
#include <string>

// One download: where from, where to, and how the arrived file is checked
// and unpacked. It does not change after construction; the caller's user
// information comes back untouched in every download notification.
class XKVAssetDownloadItem {
public:
    // The checks a catalog record asks of the arrived file.
    struct Checks {
        // SHA-256 of the file, 64 lower-case hex digits; empty: none given.
        std::string sha256;
        // The unpacked size the record announces; 0: not given.
        uint64_t expectedUncompressedSize = 0;
    };

    XKVAssetDownloadItem(std::string sourceURL, std::string destinationURL, bool isArchive,
                         bool doExtractToSubdirectory, bool checkFileSize, uint64_t expectedFileSize,
                         Torvane::PropertyListValue userInfo, Checks checks);
    XKVAssetDownloadItem(std::string sourceURL, std::string destinationURL, bool isArchive,
                         bool doExtractToSubdirectory, bool checkFileSize, uint64_t expectedFileSize,
                         Torvane::PropertyListValue userInfo);
    XKVAssetDownloadItem(std::string sourceURL, std::string destinationURL, bool isArchive,
                         bool doExtractToSubdirectory, Torvane::PropertyListValue userInfo);

    const std::string& sourceURL() const { return mSourceURL; }
    // The path of the file to write.
    const std::string& destinationURL() const { return mDestinationURL; }
    bool isArchive() const { return mIsArchive; }
    bool checkFileSize() const { return mCheckFileSize; }
    uint64_t expectedFileSize() const { return mExpectedFileSize; }
    const Torvane::PropertyListValue& userInfo() const { return mUserInfo; }
    bool doExtractToSubdirectory() const { return mDoExtractToSubdirectory; }
    const std::string& sha256() const { return mChecks.sha256; }
    uint64_t expectedUncompressedSize() const { return mChecks.expectedUncompressedSize; }

    std::string description() const;

private:
    std::string mSourceURL;
    std::string mDestinationURL;
    bool mIsArchive;
    bool mCheckFileSize;
    uint64_t mExpectedFileSize;
    Torvane::PropertyListValue mUserInfo;
    bool mDoExtractToSubdirectory;
    Checks mChecks;
};
