/*
 * Holds the fixed description of one download, which the downloader and the operation share
 * read-only. The shorter constructors forward to the fullest one, so the members are set in a
 * single place. What a shorter form leaves out becomes an empty or zero value, which the
 * downloader reads as not given.
 */
#include "XKVAssetDownloadItem.h"

#include <utility>

XKVAssetDownloadItem::XKVAssetDownloadItem(std::string sourceURL, std::string destinationURL, bool isArchive,
                                           bool doExtractToSubdirectory, bool checkFileSize, uint64_t expectedFileSize,
                                           Torvane::PropertyListValue userInfo, Checks checks)
    : mSourceURL(std::move(sourceURL)), mDestinationURL(std::move(destinationURL)), mIsArchive(isArchive),
      mCheckFileSize(checkFileSize), mExpectedFileSize(expectedFileSize), mUserInfo(std::move(userInfo)),
      mDoExtractToSubdirectory(doExtractToSubdirectory), mChecks(std::move(checks))
{
}

// Passes empty checks. XKVAssetDownloader refuses an archive without a digest, so an archive item
// built this way fails after its transfer.
XKVAssetDownloadItem::XKVAssetDownloadItem(std::string sourceURL, std::string destinationURL, bool isArchive,
                                           bool doExtractToSubdirectory, bool checkFileSize, uint64_t expectedFileSize,
                                           Torvane::PropertyListValue userInfo)
    : XKVAssetDownloadItem(std::move(sourceURL), std::move(destinationURL), isArchive, doExtractToSubdirectory,
                           checkFileSize, expectedFileSize, std::move(userInfo), Checks())
{
}

// With no size to check, transferLimit() falls back to kMaxUnsizedDownloadBytes.
XKVAssetDownloadItem::XKVAssetDownloadItem(std::string sourceURL, std::string destinationURL, bool isArchive,
                                           bool doExtractToSubdirectory, Torvane::PropertyListValue userInfo)
    : XKVAssetDownloadItem(std::move(sourceURL), std::move(destinationURL), isArchive, doExtractToSubdirectory, false,
                           0, std::move(userInfo))
{
}

std::string XKVAssetDownloadItem::description() const
{
    auto yes = [](bool flag) { return std::string(flag ? "YES" : "NO"); };
    // A dictionary is shown only as "{...}", and its contents stay out of the text. The digest and
    // the unpacked size are not listed either.
    return "\n sourceURL: " + mSourceURL + " \n destinationURL: " + mDestinationURL + " \n isArchive: " +
           yes(mIsArchive) + " \n doExtractToSubdirectory: " + yes(mDoExtractToSubdirectory) +
           " \n checkFileSize: " + yes(mCheckFileSize) + "\n expectedFileSize: " + std::to_string(mExpectedFileSize) +
           "i\n userinfo: " + (mUserInfo.isDictionary() ? "{...}" : mUserInfo.text());
}
