/*
 * Carries one item through its transfer, its checks and its unpacking. startDownload() prepares
 * the destination and hands the transfer to the copier, whose events update the status and, on
 * completion, check the size. A good size only raises mTransferCompleted; the worker then calls
 * finishCompletedTransfer() for the digest and the archive. Success, failure and cancellation
 * compete for mOutcome, and the first to claim it makes the announcement. Each step is told both
 * to the delegate directly and to observers through the main thread queue.
 */
#include "XKVAssetDownloader.h"

#include "Utilities/Logger.h"
#include "Utilities/MainThreadQueue.h"
#include "Utilities/NotificationCenter.h"

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

// A const at namespace scope is local to its file by default; the extern declarations in the
// header make these visible elsewhere.
const char* const DownloadStartedNotification = "DownloadStartedNotification";
const char* const DownloadProgressUpdateNotification = "DownloadProgressUpdateNotification";
const char* const DownloadSucceededNotification = "DownloadSucceededNotification";
const char* const DownloadFailedNotification = "DownloadFailedNotification";
const char* const DownloadCancelledNotification = "DownloadCancelledNotification";

using Torvane::Logger;

namespace {

const char* const kChannel = "libZolt";

} // namespace

XKVAssetDownloader::XKVAssetDownloader(std::shared_ptr<const XKVAssetDownloadItem> item,
                                       std::weak_ptr<XKVAssetDownloaderNotifyProtocol> delegate, SpaceRule space)
    : mDelegate(std::move(delegate)), mItem(std::move(item)), mSpace(std::move(space))
{
}

std::shared_ptr<XKVAssetDownloaderNotifyProtocol> XKVAssetDownloader::_delegate() const
{
    // Gives null once the delegate is gone, so callers test the result. The returned pointer keeps
    // the delegate alive during the call.
    return mDelegate.lock();
}

bool XKVAssetDownloader::_claimOutcome()
{
    // The exchange returns the old value, so the first caller gets true and later ones false, even
    // when two threads arrive together.
    return !mOutcome.exchange(true);
}

void XKVAssetDownloader::_post(const char* name, std::map<std::string, std::string> userInfo,
                               std::optional<XKVError> error)
{
    // The block owns copies of the item and the data, so it does not need the downloader to be
    // alive. The name is captured as a bare pointer and must outlive the block, as the constants
    // above do.
    Torvane::MainThreadQueue::post([name, item = mItem, userInfo = std::move(userInfo), error = std::move(error)] {
        const XKVAssetDownloadNotification notification{item, userInfo, error};
        Torvane::NotificationCenter::post(name, &notification);
    });
}

bool XKVAssetDownloader::startDownload(XKVError* error)
{
    // Held until the copier has the transfer. A cancellation therefore comes either before, and is
    // seen in mOutcome, or after, when there is a transfer to cancel.
    std::lock_guard<std::mutex> lock(mStartMutex);
    // True here means there is nothing to report: the outcome has already been claimed, and no
    // file is created.
    if (mOutcome)
        return true;
    const std::string& path = mItem->destinationURL();
    std::error_code removal;
    // remove() takes a link itself away, never what it points to.
    std::filesystem::remove(path, removal);
    // A missing file is not an error for remove(). A directory that is not empty is one, and ends
    // the start here.
    if (removal) {
        mCurrentStatus = Failed;
        if (error)
            *error = XKVError{"NSPOSIXErrorDomain", removal.value(), removal.message(), {}};
        return false;
    }
    // O_EXCL makes the open fail if anything, even a link, has appeared at the path since the
    // removal. A missing parent folder fails here too, before any transfer begins.
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (file < 0) {
        mCurrentStatus = Failed;
        if (error)
            *error = XKVError{kErrorDomain, kErrorCannotCreate, "Unable to create destination file for writing", {}};
        return false;
    }
    ::close(file);
    // Set before the copier is called; set afterwards, it could overwrite the status from an early
    // event.
    mCurrentStatus = Requested;
    // An endless or oversized body stops as soon as it passes its size.
    EasyURLCopy::sharedCopier().startDownloadingAtMost(mItem->sourceURL(), path, shared_from_this(), transferLimit(),
                                                       true, -1);
    return true;
}

uint64_t XKVAssetDownloader::transferLimit() const
{
    // An expected size of 5000 with the check on gives a limit of 5000. A size of 0 counts as not
    // given and leads to the 1 GiB cap, as does a check that is off.
    if (mItem->checkFileSize() && mItem->expectedFileSize() != 0)
        return mItem->expectedFileSize();
    return kMaxUnsizedDownloadBytes;
}

void XKVAssetDownloader::cancelDownload()
{
    std::lock_guard<std::mutex> lock(mStartMutex);
    // Comes before the claim, so the copier is told to stop even when another outcome was first.
    EasyURLCopy::sharedCopier().cancelAllPendingDownloadsForDelegate(this);
    if (!_claimOutcome())
        return;
    mCurrentStatus = Cancelled;
    // Called with mStartMutex held, which is not recursive: a delegate that called startDownload()
    // or cancelDownload() on this downloader from here would deadlock. The operation removes the
    // file in this call, before the notification is posted.
    if (auto delegate = _delegate())
        delegate->downloadDidCancel(*mItem);
    _post(DownloadCancelledNotification);
}

void XKVAssetDownloader::fail(const XKVError& error)
{
    // Takes no lock and may lose to another outcome, in which case the error is dropped without a
    // log line or an announcement.
    if (!_claimOutcome())
        return;
    _failClaimed(error);
}

// For callers that already hold the claim. From finishCompletedTransfer(), fail() would find
// mOutcome set and announce nothing, and the operation would wait on.
void XKVAssetDownloader::_failClaimed(const XKVError& error)
{
    mCurrentStatus = Failed;
    _post(DownloadFailedNotification, {}, error);
    Logger::printf(kChannel, Logger::SEVERITY_ERROR, "[libZolt]%s [Line %d] downloadForURL:%s failedWithError:%s %ld %s\n",
                   __func__, __LINE__, mItem->sourceURL().c_str(), error.domain.c_str(), error.code,
                   error.description.c_str());
    if (auto delegate = _delegate())
        delegate->downloadDidFailWithError(*mItem, error);
}

void XKVAssetDownloader::downloadForURLToURLStartedWithResponse(const std::string&, const std::string&,
                                                                const EasyHTTPURLResponse& response, int64_t)
{
    // An event that arrives after the outcome is ignored, so it cannot replace a Cancelled or
    // Failed status.
    if (mOutcome)
        return;
    mCurrentStatus = Responded;
    // Locked once for both calls below, so that the same delegate gets the response and the start.
    auto delegate = _delegate();
    if (delegate)
        delegate->downloadDidReceiveResponse(*mItem, response);
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "[libZolt] download started: %s\n", mItem->sourceURL().c_str());
    _post(DownloadStartedNotification);
    if (delegate)
        delegate->downloadDidStart(*mItem);
}

void XKVAssetDownloader::downloadForURLToURLHasCompletedPercent(const std::string& src, const std::string& dst,
                                                                float fraction, int64_t tag)
{
    if (mOutcome)
        return;
    mPercentageDownloaded = fraction;
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "downloadForURL:%s toURL:%s hasCompletedPercent:%f tag:%d\n",
                   src.c_str(), dst.c_str(), static_cast<double>(fraction), static_cast<int>(tag));
    char text[64];
    // A fraction of 0.25 becomes "0.250000". The longest finite float needs 47 characters with its
    // sign, so the buffer is large enough.
    std::snprintf(text, sizeof text, "%f", static_cast<double>(fraction));
    if (auto delegate = _delegate())
        delegate->downloadDidCompletePercentage(*mItem, fraction);
    _post(DownloadProgressUpdateNotification, {{XKVAssetDownloadNotification::kPercentKey, text}});
}

void XKVAssetDownloader::downloadForURLToURLFailedWithError(const std::string&, const std::string&,
                                                            const XKVError* error, int64_t)
{
    // The copier may pass no error; a general transfer error then stands in, so that the failure
    // still has a domain and a code.
    fail(error ? *error : XKVError{EasyURLConnection::kErrorDomain, EasyURLConnection::kErrorTransfer, "transfer failed", {}});
}

void XKVAssetDownloader::downloadForURLToURLCompleteWithObject(const std::string&, const std::string&,
                                                               const std::string&, int64_t)
{
    if (mOutcome)
        return;
    // Completed describes the transfer only. The outcome is still open, and a failed check below
    // turns the status into Failed.
    mCurrentStatus = Completed;
    if (mItem->checkFileSize() && mItem->expectedFileSize() != 0) {
        // A file that cannot be examined counts as 0 bytes. The expected size is not 0 here, so
        // that case fails the comparison as well.
        struct stat attributes {};
        const uint64_t size = ::stat(mItem->destinationURL().c_str(), &attributes) == 0
                                  ? static_cast<uint64_t>(attributes.st_size)
                                  : 0;
        // Catches a body that ended early: 4800 bytes against an expected 5000 fail with
        // kErrorSizeMismatch.
        if (size != mItem->expectedFileSize()) {
            XKVError error{kZoltErrorDomain, kErrorSizeMismatch,
                           "Downloaded file size " + std::to_string(size) + " does not match the expected " +
                               std::to_string(mItem->expectedFileSize()),
                           {}};
            error.userInfo["ExpectedFileSize"] = std::to_string(mItem->expectedFileSize());
            error.userInfo["ActualFileSize"] = std::to_string(size);
            // Nothing has claimed the outcome on this path, so the claiming form is used. The
            // return keeps mTransferCompleted false, and the worker does not go on to unpack.
            fail(error);
            return;
        }
    }
    // The digest and the unpacking run on the download's own worker.
    mTransferCompleted = true;
}

// Reads the file in blocks of 64 KiB, so memory use does not grow with its size. An empty file has
// a digest of its own; an empty result means failure.
std::string XKVAssetDownloader::sha256OfFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::string();
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    if (!context || EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1) {
        // EVP_MD_CTX_free() accepts null, so one exit serves both a failed allocation and a failed
        // setup.
        EVP_MD_CTX_free(context);
        return std::string();
    }
    char block[65536];
    while (in) {
        in.read(block, sizeof block);
        // The last read usually falls short and puts the stream in a failed state, yet its bytes
        // count. gcount() tells how many there are.
        if (in.gcount() > 0)
            EVP_DigestUpdate(context, block, static_cast<size_t>(in.gcount()));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Reaching the end also sets the fail state, so bad() is tested to tell a real read error from
    // a normal end.
    const bool ok = !in.bad() && EVP_DigestFinal_ex(context, digest, &length) == 1;
    EVP_MD_CTX_free(context);
    if (!ok)
        return std::string();
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // The high half of the byte comes first: 0xA7 gives index 10, "a", then index 7, "7". The
        // 32 bytes of a SHA-256 become 64 digits.
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

void XKVAssetDownloader::finishCompletedTransfer()
{
    // The order of the tests matters: claiming first would use up the outcome before the transfer
    // was complete. Once claimed, a later cancelDownload() returns without calling the delegate,
    // so the file is not removed while it is being unpacked.
    if (!mTransferCompleted || !_claimOutcome())
        return;
    const std::string& path = mItem->destinationURL();
    // Only what was checked is ever unpacked: an archive needs a digest.
    if (!mItem->sha256().empty() || mItem->isArchive()) {
        const std::string actual = sha256OfFile(path);
        // The comparison is exact, so the expected digest must be in lower case. A file that could
        // not be read gives an empty digest and fails against a given one.
        if (mItem->sha256().empty() || actual != mItem->sha256()) {
            std::error_code ignored;
            // The rejected file is taken away before the failure is announced; an error in the
            // removal does not replace the digest error.
            std::filesystem::remove(path, ignored);
            XKVError error{kZoltErrorDomain, kErrorDigestMismatch,
                           mItem->sha256().empty() ? "The archive has no digest to check"
                                                   : "The downloaded file's digest does not match",
                           {}};
            error.userInfo["ExpectedDigest"] = mItem->sha256();
            error.userInfo["ActualDigest"] = actual;
            _failClaimed(error);
            return;
        }
    }
    if (mItem->isArchive()) {
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "[libZolt]%s [Line %d] Unzipping archive: downloadForURL:%s toURL:%s \n",
                       __func__, __LINE__, mItem->sourceURL().c_str(), path.c_str());
        std::string reason;
        if (!unzipTheFile(path, reason)) {
            _failClaimed(XKVError{kZoltErrorDomain, kErrorUnpackFailed, reason, {}});
            return;
        }
    }
    // The delegate hears of the success only after the checks and the unpacking, and before
    // observers are notified.
    if (auto delegate = _delegate())
        delegate->downloadDidFinishLoading(*mItem);
    notifyDownloadComplete();
}

bool XKVAssetDownloader::unzipTheFile(const std::string& path, std::string& reason)
{
    XKVUnzipHandler::Limits limits;
    limits.expectedUncompressedSize = mItem->expectedUncompressedSize();
    // Free space is asked for now, at unpacking time, since the download itself has used some.
    // Without a function in the rule the limit stays unset.
    limits.freeSpace = mSpace.freeSpace ? mSpace.freeSpace() : std::nullopt;
    limits.minFileSpace = mSpace.minFileSpace;
    return XKVUnzipHandler::unzipTheFile(path, mItem->doExtractToSubdirectory(), limits, reason);
}

// Does not test or claim mOutcome; finishCompletedTransfer() has claimed it before it calls this.
void XKVAssetDownloader::notifyDownloadComplete()
{
    _post(DownloadSucceededNotification);
}

void XKVAssetDownloader::notifyZipComplete()
{
    _post(DownloadSucceededNotification);
}
