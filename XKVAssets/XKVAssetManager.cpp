/*
 * Asks an asset service over HTTP which files it offers, keeps that list beside a local catalog
 * that can be saved as a property list, and queues downloads of the files into one home directory.
 * A query collects its reply in mServerData through transfer events, then parses it into the
 * server catalog and, when asked, into the local one. A download takes its record from either
 * catalog and goes to the operation queue as a self-contained item. File names pass through
 * _pathFor before the disk is touched. Members have no locks, so calls and query events belong on
 * the main thread.
 */
#include "XKVAssetManager.h"

#include "XKVAssetDownloadOperation.h"
#include "XKVCatalogReply.h"
#include "XKVOperationQueue.h"
#include "Utilities/StringHelper.h"

#include "IO/FileHelper.h"
#include "IO/XML/PropertyListReader.h"
#include "IO/XML/PropertyListWriter.h"
#include "Network/HttpTransfer.h"
#include "Network/ServiceAddress.h"
#include "Network/ServiceSettings.h"
#include "Utilities/Logger.h"
#include "Utilities/WorkerPool.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <limits>

using Torvane::Logger;
using Torvane::PropertyListValue;

namespace {

const char* const kChannel = "XKVAssetMgr";

// Every variable part of both service URLs goes through here, path segments as well as query
// values. Only the configured base address is used as it is.
std::string percentEncoded(const std::string& text)
{
    return Torvane::StringHelper::percentEncodeQueryValue(text);
}

std::string withTrailingSlash(std::string address)
{
    // An empty address stays empty, so the query can still recognise a service that is not
    // configured, and an empty directory does not turn into the root "/".
    if (!address.empty() && address.back() != '/')
        address += '/';
    return address;
}

std::string lowered(const std::string& text)
{
    std::string result = text;
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // plain char can give for bytes above 127.
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// Callers may pass null when they do not want the error, as the default arguments of save and
// restore do. Every error made here carries kErrorDomain; query errors are built elsewhere with
// their own domain.
void fail(XKVError* error, long code, const char* description)
{
    if (error)
        *error = XKVError{XKVAssetManager::kErrorDomain, code, description, {}};
}

} // namespace

// Derives the size string from the fixed desktop screen: 320.0 by 480.0 becomes "0320x0480", since
// each side is padded to four digits.
XKVAssetManager::XKVAssetManager(const std::string& homePath, const std::string& appName, const std::string& locale,
                                 const std::string& quality, const std::string& version)
    : mDocsDirectory(homePath), mAppName(appName), mLocale(locale), mQuality(quality), mAppVersion(version)
{
    _construct();
    // The desktop answers as a phone of the newer systems, at scale 1.
    mDeviceString = kDesktopDeviceModel;
    mScreenWidth = kDesktopScreenWidth;
    mScreenHeight = kDesktopScreenHeight;
    mSizeString = sizeStringFor(mScreenWidth, mScreenHeight);
}

// Takes device and size string as given, without checking that they match. The numeric screen
// width and height keep their default of 0.0 on this path, so only sizeString() is meaningful.
XKVAssetManager::XKVAssetManager(const std::string& homePath, const std::string& appName, const std::string& locale,
                                 const std::string& quality, const std::string& version, const std::string& device,
                                 const std::string& sizeString)
    : mDocsDirectory(homePath), mAppName(appName), mLocale(locale), mQuality(quality), mAppVersion(version),
      mDeviceString(device), mSizeString(sizeString)
{
    _construct();
}

// Shared by both constructors. It relies on the member initialisers having run, as the queue takes
// its first limit from mMaxParallelDownloads, which starts at 2.
void XKVAssetManager::_construct()
{
    // A shared cell holding this object's address. Query events keep only a weak reference to it,
    // so they can find out that the manager is gone without extending its life. The class cannot
    // be copied, so the address stays right.
    mAlive = std::make_shared<XKVAssetManager*>(this);
    mDownloadQueue = std::make_unique<XKVOperationQueue>(static_cast<unsigned int>(mMaxParallelDownloads));
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "[XKVAssetMgr] %s\n", mZoltVersionString.c_str());
    mServerURLPreamble = withTrailingSlash(Torvane::ServiceSettings::get("assets_url"));
}

XKVAssetManager::~XKVAssetManager()
{
    // Cancels every download and joins the queue's threads.
    mDownloadQueue.reset();
    // Dropped before the query is cancelled, so that an event caused by the cancelling already
    // fails to lock the cell and reaches neither the members nor the delegate.
    mAlive.reset();
    if (mQuery)
        mQuery->cancel();
    // Cancelling comes first so that the worker's job can end early instead of holding up the
    // shutdown for a slow reply.
    if (mQueryWorker)
        mQueryWorker->shutdown();
}

std::string XKVAssetManager::sizeStringFor(double pixelWidth, double pixelHeight)
{
    // The range test is written so that NaN fails it too and gives 0. It also bounds the text: the
    // longest result, two sides of -999999999, takes 21 characters and fits the buffer of 32.
    auto whole = [](double value) {
        // Past int's range the text would be meaningless; such a screen is none.
        if (!(value > -1e9 && value < 1e9))
            return 0;
        return static_cast<int>(value);
    };
    char text[32];
    std::snprintf(text, sizeof text, "%04ix%04i", whole(pixelWidth), whole(pixelHeight));
    return text;
}

// Affects requests built afterwards. A download already queued carries its full address and keeps
// going to the server chosen when it was queued.
void XKVAssetManager::useStagingServer(bool staging)
{
    mServerURLPreamble =
        withTrailingSlash(Torvane::ServiceSettings::get(staging ? "assets_staging_url" : "assets_url"));
    // The address itself is a setting, which stays out of logs.
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "[XKVAssetMgr] Server set to: %s\n",
                   staging ? "staging" : "production");
}

// Builds the request, retires any older query and hands the transfer to the worker, so the call
// returns without waiting for the network. The reply comes back through the four event handlers,
// which lead to _queryFinished or _queryFailed.
bool XKVAssetManager::downloadAssetCatalogFromServer(bool buildAssetCatalog, XKVAssetManagerDelegate* delegate,
                                                     XKVError*)
{
    mListDelegate = delegate;
    mBuildAssetCatalogAfterParsing = buildAssetCatalog;
    if (mServerURLPreamble.empty() || !Torvane::ServiceAddress::isAllowed(mServerURLPreamble))
        return false;

    Torvane::HttpTransfer::Request request;
    request.url = mServerURLPreamble + "listassets/" + percentEncoded(mAppName) +
                  "?deviceModel=" + percentEncoded(mDeviceString) + "&language=" + percentEncoded(mLocale) +
                  "&pageSize=1000&screenSize=" + percentEncoded(mSizeString) +
                  "&assetQuality=" + percentEncoded(mQuality) + "&api=2";
    request.caFile = Torvane::ServiceSettings::get("tls_ca_file");
    request.timeoutMilliseconds = 0;
    // Converts seconds to whole milliseconds, 60.0 giving 60000. The lower bound of 0.001 keeps
    // zero, negative or tiny settings at 1 millisecond, where truncation would otherwise give 0 or
    // less.
    request.idleTimeoutMilliseconds = static_cast<long>(std::max(0.001, mQueryIdleTimeoutSeconds) * 1000.0);
    // Limits how much a reply can add to mServerData, which is held in memory as a whole until it
    // is parsed.
    request.maxReplyBytes = XKVCatalogReply::kMaxReplyBytes;

    // Raised before the older query is cancelled, so that query's late events no longer match. If
    // query 1 is running and this makes the serial 2, handlers holding 1 get null from current()
    // and do nothing.
    const uint64_t serial = ++mQuerySerial;
    std::weak_ptr<XKVAssetManager*> alive = mAlive;
    // Gives the manager only while it lives and this query is still the newest. Each handler asks
    // again on every event, because either can change between two events.
    auto current = [alive, serial]() -> XKVAssetManager* {
        auto self = alive.lock();
        return self && (*self)->mQuerySerial == serial ? *self : nullptr;
    };
    Torvane::HttpTransfer::Events events;
    events.response = [current](long status, int64_t) {
        if (XKVAssetManager* self = current()) {
            // A redirect or a second answer starts the body again.
            self->mServerData.clear();
            self->mServerStatus = status;
        }
    };
    events.data = [current](const std::string& bytes) {
        if (XKVAssetManager* self = current())
            self->mServerData += bytes;
    };
    events.finished = [current, serial] {
        if (XKVAssetManager* self = current())
            self->_queryFinished(serial);
    };
    // A transfer that fails below HTTP has no status to report, so it gets the code -1. A wrong
    // status is reported with the status itself, and an unreadable reply with -2.
    events.failed = [current, serial](const std::string& reason) {
        if (XKVAssetManager* self = current())
            self->_queryFailed(serial, XKVError{kQueryErrorDomain, -1, reason, {}});
    };

    if (mQuery)
        mQuery->cancel();
    mQuery = std::make_shared<Torvane::HttpTransfer>(request, events);
    // Made on the first query and kept for later ones, so a manager that never queries has no
    // worker.
    if (!mQueryWorker)
        mQueryWorker = std::make_unique<Torvane::WorkerPool>(1);
    // Clears what the replaced query may have left, so its bytes cannot end up in front of the new
    // reply and its status cannot pass for the new one.
    mServerData.clear();
    mServerStatus = 0;
    // The job gets its own reference. mQuery is reset when the query ends and replaced when a new
    // one starts, and the transfer must outlive both while run() is still executing.
    std::shared_ptr<Torvane::HttpTransfer> transfer = mQuery;
    return mQueryWorker->submit([transfer] { transfer->run(); });
}

// Common end of every unsuccessful query: a transfer error, a status other than 200 or a body that
// does not parse. Both catalogs keep what earlier queries gave them; only the downloaded flag and
// the reply buffer are reset. The delegate comes last, so it sees the settled state.
void XKVAssetManager::_queryFailed(uint64_t, const XKVError& error)
{
    Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                   "[XKVAssetMgr] Connection failed. Unable to get assetlist. Error=%s\n", error.description.c_str());
    mQuery.reset();
    mServerData.clear();
    mAssetCatalogDownloaded = false;
    if (mListDelegate)
        mListDelegate->assetManagerServerListDidFailWithError(error);
}

void XKVAssetManager::_queryFinished(uint64_t serial)
{
    mQuery.reset();
    // The status is that of the latest response event, or still 0 if none came. A 404, for
    // example, goes to the delegate as an error with code 404, and its body is never parsed.
    if (mServerStatus != 200) {
        // An error page is no catalog, however it is dressed.
        _queryFailed(serial, XKVError{kQueryErrorDomain, mServerStatus,
                                      "catalog query answered with status " + std::to_string(mServerStatus), {}});
        return;
    }
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG,
                   "[XKVAssetMgr] Connection finished. Received assetlist server data\n");
    _processReply();
}

// Adds the parsed records to the server catalog. The version map is written with each record, so
// every name in the list also has an entry in the map.
void XKVAssetManager::_processReply()
{
    std::vector<XKVAsset> records;
    if (!XKVCatalogReply::parse(mServerData, records)) {
        _queryFailed(mQuerySerial, XKVError{kQueryErrorDomain, -2, "catalog reply is not a JSON object", {}});
        return;
    }
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "[XKVAssetMgr] Received Server Asset List: count = %zu\n",
                   records.size());
    for (const XKVAsset& record : records) {
        // A record counts as known only if the listed one of that name has a version. After "a"
        // with version "1.0", a further "a" is skipped. After "a" without a version, an "a" with
        // "2.0" is added as a second entry and the map then says "2.0".
        const bool known = std::any_of(mServerAssetCatalog.begin(), mServerAssetCatalog.end(), [&](const XKVAsset& a) {
            return a.assetName == record.assetName && !a.assetVersion.empty();
        });
        if (known) {
            Logger::printf(kChannel, Logger::SEVERITY_DEBUG,
                           "[XKVAssetManager] There is already an asset called '%s' in the list\n",
                           record.assetName.c_str());
            continue;
        }
        mServerAssetCatalog.push_back(record);
        mServerAssetVersionCatalog[record.assetName] = record.assetVersion;
        if (mBuildAssetCatalogAfterParsing)
            _addServerAssetToAssetList(record);
    }
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "[XKVAssetMgr] ServerAssetList finished processing\n");
    // The catalogs are complete at this point, so the delegate may read them and queue downloads.
    // The downloaded flag is set only after the call, so during it assetCatalogDownloaded() still
    // gives its earlier value.
    if (mListDelegate)
        mListDelegate->assetManagerServerListDidFinishLoading();
    mAssetCatalogDownloaded = true;
    mServerData.clear();
}

// Replaces the whole local record of that name, including its installed and verified flags, with
// what the server sent.
void XKVAssetManager::_addServerAssetToAssetList(const XKVAsset& server)
{
    XKVAsset record = server;
    // A file that is not an archive is stored as it arrives, so both sizes are the same. The free
    // space check reads the uncompressed size and needs it filled in.
    if (!record.isArchive)
        record.fileSizeUncompressed = record.fileSizeCompressed;
    mLocalCatalog[record.assetName] = record;
    // Called for its side effect as well: on a match it sets isVerified in the stored record. The
    // record must therefore be in mLocalCatalog before this line, and the local copy does not show
    // the flag.
    if (!record.assetFileName.empty() && isAssetFileNamedCorrectSizeForAssetNamed(record.assetFileName, record.assetName))
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "[XKVAssetMgr]Asset %s (fileName: %s)size verified to be %llu bytes\n",
                       record.assetName.c_str(), record.assetFileName.c_str(),
                       static_cast<unsigned long long>(record.fileSizeCompressed));
}

// No value means the server never listed the name. A listed asset without a version gives an empty
// string instead, so callers can tell the two apart.
std::optional<std::string> XKVAssetManager::latestVersionForAssetNamed(const std::string& name) const
{
    const auto it = mServerAssetVersionCatalog.find(name);
    if (it == mServerAssetVersionCatalog.end())
        return std::nullopt;
    return it->second;
}

// Returns a pointer into the server catalog's vector. A later reply that adds records can move the
// elements, so the pointer must not be kept across queries.
const XKVAsset* XKVAssetManager::versionOfAssetNamed(const std::string& version, const std::string& name) const
{
    for (const XKVAsset& record : mServerAssetCatalog) {
        if (record.assetName == name && record.assetVersion == version)
            return &record;
    }
    return nullptr;
}

// Compares the numbers that versionValue makes of the two versions, with 0 for a name missing on
// either side. A server value of 1.5 is newer than no local record, while equal values answer
// false.
bool XKVAssetManager::serverHasNewerVersionForAssetNamed(const std::string& name) const
{
    const auto latest = latestVersionForAssetNamed(name);
    const float server = latest ? XKVAsset::versionValue(*latest) : 0.0f;
    const auto local = mLocalCatalog.find(name);
    const float mine = local == mLocalCatalog.end() ? 0.0f : XKVAsset::versionValue(local->second.assetVersion);
    return server > mine;
}

void XKVAssetManager::appendNewServerAssetsToLocalAssetCatalog()
{
    // A copy: the catalog is read while the local one grows.
    const std::vector<XKVAsset> server = mServerAssetCatalog;
    for (const XKVAsset& record : server) {
        // Names the local catalog already has are left alone, even when the server's version
        // differs. This also skips the second of two server records with the same name once the
        // first has been handled.
        if (mLocalCatalog.count(record.assetName))
            continue;
        const auto latest = latestVersionForAssetNamed(record.assetName);
        // A name can be listed twice, first without a version and then as "2.0". The map says
        // "2.0", so the first record does not match, the branch below finds the second one, and
        // the local catalog gets that.
        if (latest && record.assetVersion == *latest) {
            mLocalCatalog[record.assetName] = record;
        } else if (const XKVAsset* found = versionOfAssetNamed(latest.value_or(""), record.assetName)) {
            mLocalCatalog[record.assetName] = *found;
        }
    }
}

// Gives null for an unknown name. The pointer leads into the map, so it survives the adding of
// other assets but not the removal of this one, and writing through it changes the catalog.
XKVAsset* XKVAssetManager::assetNamed(const std::string& name)
{
    const auto it = mLocalCatalog.find(name);
    return it == mLocalCatalog.end() ? nullptr : &it->second;
}

bool XKVAssetManager::isAssetListedInCatalogNamed(const std::string& name) const
{
    return mLocalCatalog.count(name) != 0;
}

// Overwrites an existing record of the same name. Sizes, flags, version and digest start from the
// defaults of XKVAsset, while locale and quality are the manager's current ones and do not follow
// later changes.
void XKVAssetManager::addAssetNamed(const std::string& name, const std::string& fileName,
                                    XKVAssetDeploymentType type)
{
    XKVAsset record;
    record.assetName = name;
    record.assetFileName = fileName;
    record.deploymentType = type;
    record.assetLocale = mLocale;
    record.assetQuality = mQuality;
    record.userAssetType = XKVAsset::kUndefinedType;
    mLocalCatalog[name] = record;
}

// Changes the record's flag and nothing else; the disk is not consulted, so the caller answers for
// the flag being true.
void XKVAssetManager::markAssetNamedIsDownloaded(const std::string& name, bool downloaded)
{
    XKVAsset* record = assetNamed(name);
    if (!record) {
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "[XKVAssetMgr] markAssetNamed: %s Downloaded: Asset not found\n",
                       name.c_str());
        return;
    }
    record->isInstalled = downloaded;
}

void XKVAssetManager::removeCatalogAssetNamed(const std::string& name, bool removeFile)
{
    const auto it = mLocalCatalog.find(name);
    if (it == mLocalCatalog.end())
        return;
    // The file goes first because its name is known only from the record. A refused name or a
    // failed deletion is logged and does not stop the record from being removed.
    if (removeFile)
        removeDownloadedAssetFileNamed(it->second.assetFileName);
    mLocalCatalog.erase(it);
}

// The one place where a file name becomes a path. An empty result means the name was refused, and
// callers must test for it before any file call. With the home "/data/docs", the name "a.zip"
// gives "/data/docs/a.zip".
std::string XKVAssetManager::_pathFor(const std::string& fileName) const
{
    if (!XKVCatalogReply::isSafeFileName(fileName)) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "[XKVAssetMgr] refused the asset file name \"%s\"\n",
                       fileName.c_str());
        return std::string();
    }
    return withTrailingSlash(mDocsDirectory) + fileName;
}

void XKVAssetManager::removeDownloadedAssetFileNamed(const std::string& fileName)
{
    const std::string path = _pathFor(fileName);
    if (path.empty())
        return;
    // Passing an error_code keeps remove_all from throwing. A file that is already gone is no
    // error and logs nothing.
    std::error_code error;
    // remove_all deletes a link itself, never what it points to.
    std::filesystem::remove_all(path, error);
    if (error)
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "[XKVAssetMgr] Error removing file %s  err=%s\n", path.c_str(),
                       error.message().c_str());
}

bool XKVAssetManager::assetFileIsNonZero(const std::string& fileName) const
{
    const std::string path = _pathFor(fileName);
    struct stat attributes {};
    return !path.empty() && ::stat(path.c_str(), &attributes) == 0 && attributes.st_size > 0;
}

bool XKVAssetManager::isAssetFileDownloadedNamed(const std::string& fileName) const
{
    return assetFileIsNonZero(fileName);
}

// Compares the size on disk with the record's compressed size, which is the size of the file as
// downloaded. It is not const because a match sets isVerified in the record; the other outcomes
// leave that flag as it was.
bool XKVAssetManager::isAssetFileNamedCorrectSizeForAssetNamed(const std::string& fileName,
                                                               const std::string& assetName)
{
    XKVAsset* record = assetNamed(assetName);
    // An expected size of 0 means the catalog gave none, so nothing can be confirmed and the
    // answer is false, whatever is on disk.
    if (!record || record->fileSizeCompressed == 0) {
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG,
                       "[XKVAssetMgr] Asset %s has expected size of zero in XKVAsset named %s, comparison not possible\n",
                       fileName.c_str(), assetName.c_str());
        return false;
    }
    const std::string path = _pathFor(fileName);
    struct stat attributes {};
    if (path.empty() || ::stat(path.c_str(), &attributes) != 0) {
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "[XKVAssetMgr] File Size Check: File %s doesn't yet exist\n",
                       fileName.c_str());
        return false;
    }
    const uint64_t size = static_cast<uint64_t>(attributes.st_size);
    if (size != 0 && size == record->fileSizeCompressed) {
        record->isVerified = true;
        return true;
    }
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG,
                   "[XKVAssetMgr] Asset Size Mismatch for asset file %s. File %s was %llu bytes, %llu expected\n",
                   assetName.c_str(), fileName.c_str(), static_cast<unsigned long long>(size),
                   static_cast<unsigned long long>(record->fileSizeCompressed));
    return false;
}

bool XKVAssetManager::isAssetValidNamed(const std::string& assetName)
{
    const XKVAsset* record = assetNamed(assetName);
    if (!record)
        return false;
    // The size check needs both names: the asset name finds the expected size, the file name finds
    // the file.
    const std::string fileName = record->assetFileName;
    return isAssetFileNamedCorrectSizeForAssetNamed(fileName, assetName) && assetFileIsNonZero(fileName);
}

// Answers false when the asset is unknown or the free space cannot be found out, so true means
// that space was really measured.
bool XKVAssetManager::isSufficientFileSpaceForAssetNamed(const std::string& assetName) const
{
    const auto it = mLocalCatalog.find(assetName);
    if (it == mLocalCatalog.end())
        return false;
    std::optional<uint64_t> free;
    if (mFreeSpaceProbe) {
        free = mFreeSpaceProbe(mDocsDirectory);
    } else {
        struct statvfs attributes {};
        // f_bavail counts the blocks open to ordinary users, in units of f_frsize. Widening before
        // the multiplication keeps large disks from overflowing where the block count is a 32-bit
        // type.
        if (::statvfs(mDocsDirectory.c_str(), &attributes) == 0)
            free = static_cast<uint64_t>(attributes.f_bavail) * attributes.f_frsize;
    }
    if (!free) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "[XKVAssetMgr] Error checking for file space: %s\n",
                       mDocsDirectory.c_str());
        return false;
    }
    const uint64_t need = it->second.fileSizeUncompressed;
    const uint64_t limit = std::numeric_limits<uint64_t>::max();
    // Adds the reserve without wrapping round. With the default reserve, 5000000 bytes need
    // 15485760, and free space must be strictly more. If the sum would overflow, the total becomes
    // the largest value, which no free space can exceed.
    const uint64_t total = need > limit - mMinFileSpace ? limit : need + mMinFileSpace;
    return *free > total;
}

// Writes the local catalog as an array of dictionaries whose keys are those recordFromDictionary
// reads. The server catalog is not saved.
bool XKVAssetManager::saveLocalAssetCatalogStateToFileAtPath(const std::string& path, XKVError* error)
{
    std::vector<std::string> names;
    for (const auto& entry : mLocalCatalog)
        names.push_back(entry.first);
    // Sorts without regard to case, so "alpha" comes before "Beta". Names that differ only in case
    // fall back to byte order, which keeps the order the same from one save to the next.
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string la = lowered(a), lb = lowered(b);
        return la != lb ? la < lb : a < b;
    });
    PropertyListValue root = PropertyListValue::makeArray();
    for (const std::string& name : names) {
        // A reference into the live catalog, so the default type filled in below stays in memory
        // as well as going to the file.
        XKVAsset& record = mLocalCatalog[name];
        if (record.userAssetType.empty())
            record.userAssetType = XKVAsset::kUndefinedType;
        PropertyListValue dictionary = PropertyListValue::makeDictionary();
        // Empty strings are left out of the file. On reading, a missing key keeps the default of a
        // new record.
        auto text = [&dictionary](const char* key, const std::string& value) {
            if (!value.empty())
                dictionary.set(key, value);
        };
        text("assetName", record.assetName);
        text("fileName", record.assetFileName);
        dictionary.set("deploymentType", static_cast<int64_t>(record.deploymentType));
        text("userAssetType", record.userAssetType);
        text("assetVersion", record.assetVersion);
        text("assetLocale", record.assetLocale);
        text("assetQuality", record.assetQuality);
        dictionary.set("isArchive", record.isArchive);
        dictionary.set("doExtractToSubdirectory", record.doExtractToSubdirectory);
        dictionary.set("isInstalled", record.isInstalled);
        dictionary.set("isVerified", record.isVerified);
        // The property list holds signed 64-bit integers, hence the cast. Reading accepts sizes
        // from 0 to XKVCatalogReply::kMaxSize only.
        dictionary.set("fileSizeCompressed", static_cast<int64_t>(record.fileSizeCompressed));
        dictionary.set("fileSizeUncompressed", static_cast<int64_t>(record.fileSizeUncompressed));
        text("sha256", record.sha256);
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "[XKVAssetMgr] Saving %s\n", record.description().c_str());
        root.array().push_back(std::move(dictionary));
    }
    if (!Torvane::PropertyListWriter::writeFile(path, root)) {
        fail(error, kErrorSaveFailed, "Unable to write save file");
        return false;
    }
    return true;
}

// Merges the saved records into the local catalog: same names are replaced, others stay. Every
// failure gives code 702 and happens before the import, so the catalog is then unchanged.
bool XKVAssetManager::restoreLocalAssetCatalogStateFromFileAtPath(const std::string& path, XKVError* error)
{
    // Never opened unless it is a plain file of sane size: a FIFO would
    // hang the start and a device would never end.
    char* bytes = nullptr;
    unsigned long length = 0;
    const Torvane::FileHelper::ReadResult read =
        Torvane::FileHelper::readRegularFile(path, kMaxSavedCatalogBytes, bytes, length);
    // Takes ownership of the buffer at once, so that each return below frees it.
    std::unique_ptr<char[]> owned(bytes);
    // A missing file is logged at debug level only, other read failures as errors. The caller gets
    // the same error for both.
    if (read != Torvane::FileHelper::RR_OK) {
        Logger::printf(kChannel, read == Torvane::FileHelper::RR_MISSING ? Logger::SEVERITY_DEBUG : Logger::SEVERITY_ERROR,
                       "[XKVAssetMgr] saved catalog %s not read: %s\n", path.c_str(),
                       Torvane::FileHelper::describe(read));
        fail(error, kErrorRestoreFailed, "Asset restore from file failed: nil array");
        return false;
    }
    const auto root = Torvane::PropertyListReader::parse(owned.get(), length, path, kMaxSavedCatalogBytes);
    if (!root || root->type() != PropertyListValue::Type::Array) {
        fail(error, kErrorRestoreFailed, "Asset restore from file failed: nil array");
        return false;
    }
    // An empty array is a failure with its own message, so callers can tell it from an unreadable
    // file. Records that are skipped one by one during the import do not make the restore fail.
    if (root->array().empty()) {
        fail(error, kErrorRestoreFailed, kNoAssetsInRestoreFile);
        return false;
    }
    importAssetsFromArray(root->array());
    return true;
}

// Reads each known key with a type check. A missing key keeps its default, but a present key of
// the wrong type rejects the whole record. On false the record may be partly filled and must not
// be used.
bool XKVAssetManager::recordFromDictionary(const PropertyListValue& dictionary, XKVAsset& record, std::string& reason)
{
    if (!dictionary.isDictionary()) {
        reason = "not a dictionary";
        return false;
    }
    // The helpers clear this flag instead of returning, so reading goes on after a bad value. If
    // several keys are bad, the reason names the last one read.
    bool ok = true;
    auto text = [&](const char* key, std::string& out) {
        if (const PropertyListValue* value = dictionary.find(key)) {
            if (value->isString())
                out = value->text();
            else
                ok = false, reason = std::string("\"") + key + "\" is not a string";
        }
    };
    // Integers are accepted as flags too, with any value other than 0 meaning true.
    auto flag = [&](const char* key, bool& out) {
        if (const PropertyListValue* value = dictionary.find(key)) {
            if (value->type() == PropertyListValue::Type::Boolean)
                out = value->boolean();
            else if (value->type() == PropertyListValue::Type::Integer)
                out = value->integer() != 0;
            else
                ok = false, reason = std::string("\"") + key + "\" is not a boolean";
        }
    };
    // The sign is tested before the cast, since -1 as an unsigned number would be huge. The upper
    // limit is the one XKVCatalogReply defines.
    auto size = [&](const char* key, uint64_t& out) {
        if (const PropertyListValue* value = dictionary.find(key)) {
            if (value->type() == PropertyListValue::Type::Integer && value->integer() >= 0 &&
                static_cast<uint64_t>(value->integer()) <= XKVCatalogReply::kMaxSize)
                out = static_cast<uint64_t>(value->integer());
            else
                ok = false, reason = std::string("\"") + key + "\" is not a size";
        }
    };
    // Clears whatever the caller's record held, so that a missing key cannot leave an old value
    // behind.
    record = XKVAsset();
    record.deploymentType = AssetTypeEmbedded;
    text("assetName", record.assetName);
    text("fileName", record.assetFileName);
    text("userAssetType", record.userAssetType);
    text("assetVersion", record.assetVersion);
    text("assetLocale", record.assetLocale);
    text("assetQuality", record.assetQuality);
    text("sha256", record.sha256);
    flag("isArchive", record.isArchive);
    flag("doExtractToSubdirectory", record.doExtractToSubdirectory);
    flag("isInstalled", record.isInstalled);
    flag("isVerified", record.isVerified);
    size("fileSizeCompressed", record.fileSizeCompressed);
    size("fileSizeUncompressed", record.fileSizeUncompressed);
    // The range is checked before the cast to the enum. 3000000000, for example, is above
    // INT32_MAX, 2147483647, and rejects the record.
    if (const PropertyListValue* type = dictionary.find("deploymentType")) {
        if (type->type() == PropertyListValue::Type::Integer && type->integer() >= INT32_MIN &&
            type->integer() <= INT32_MAX)
            record.deploymentType = static_cast<XKVAssetDeploymentType>(type->integer());
        else
            ok = false, reason = "\"deploymentType\" is not a 32-bit integer";
    }
    if (!ok)
        return false;
    if (record.assetName.empty()) {
        reason = "no \"assetName\"";
        return false;
    }
    // A record without a file name is allowed in the catalog; downloadAssetNamed refuses it later.
    // A name that is present has to pass the same check as in _pathFor.
    if (!record.assetFileName.empty() && !XKVCatalogReply::isSafeFileName(record.assetFileName)) {
        reason = "unsafe \"fileName\"";
        return false;
    }
    if (!record.sha256.empty() && !XKVCatalogReply::isDigest(record.sha256)) {
        reason = "\"sha256\" is not 64 hex digits";
        return false;
    }
    // Digests are accepted in either case but kept in lower case, so equal digests have equal
    // text.
    record.sha256 = lowered(record.sha256);
    return true;
}

// A bad record is logged and skipped without affecting the rest. If a name occurs twice in the
// array, the later record wins.
void XKVAssetManager::importAssetsFromArray(const PropertyListValue::Array& records)
{
    for (const PropertyListValue& dictionary : records) {
        XKVAsset record;
        std::string reason;
        if (!recordFromDictionary(dictionary, record, reason)) {
            Logger::printf(kChannel, Logger::SEVERITY_ERROR, "[XKVAssetMgr] saved asset skipped: %s\n", reason.c_str());
            continue;
        }
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "[XKVAssetMgr] Importing Asset %s (filename %s)\n",
                       record.assetName.c_str(), record.assetFileName.c_str());
        mLocalCatalog[record.assetName] = record;
    }
}

// Defaults replace local records of the same name. Saved state therefore has to be restored after
// this call if it is to win over the defaults.
void XKVAssetManager::loadAssetCatalogDefaultPlist(const std::string& resourceFolder)
{
    const std::string path = withTrailingSlash(resourceFolder) + "asset_defaults.plist";
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return;
    const auto root = Torvane::PropertyListReader::readFile(path);
    if (root && root->type() == PropertyListValue::Type::Array)
        importAssetsFromArray(root->array());
}

// Every refusal is logged and returns without queueing anything, so the caller gets no direct
// answer. All the download needs is copied into the item here, and later catalog changes do not
// reach it.
void XKVAssetManager::downloadAssetNamed(const std::string& name, const std::string& version,
                                         const PropertyListValue& userInfo)
{
    XKVAsset* local = assetNamed(name);
    XKVAsset chosen;
    // The local record is preferred when its version matches, so its sizes, digest and archive
    // flags are the ones that apply, even if the server lists the same version.
    if (local && local->assetVersion == version) {
        chosen = *local;
    } else if (const XKVAsset* server = versionOfAssetNamed(version, name)) {
        chosen = *server;
        // Makes the server's record the local one before the download has run, so the local
        // catalog already names the new version even if the download fails later.
        mLocalCatalog[name] = chosen;
    } else {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                       "[XKVAssetMgr]  Asset \"%s\" version %s not found in local or server catalogs.\n", name.c_str(),
                       version.c_str());
        return;
    }
    if (chosen.assetFileName.empty()) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                       "[XKVAssetMgr] Attempting to download file for asset \"%s\" with nil assetFileName. (Probable "
                       "case: incomplete XKVAsset object in catalog.)\n",
                       name.c_str());
        return;
    }
    const std::string destination = _pathFor(chosen.assetFileName);
    if (destination.empty())
        return;
    // The base address ends in "/", so the path holds two slashes here.
    const std::string source = mServerURLPreamble + "/downloadasset/" + percentEncoded(mAppName) + "/" +
                               percentEncoded(name) + "?language=" + percentEncoded(mLocale) +
                               "&deviceModel=" + percentEncoded(mDeviceString) +
                               "&assetQuality=" + percentEncoded(mQuality) + "&assetVersion=" + percentEncoded(version) +
                               "&screenSize=" + percentEncoded(mSizeString) + "&api=2";
    // These expectations travel with the item and come from the same record as the file name, so
    // they belong to the version being fetched.
    XKVAssetDownloadItem::Checks checks;
    checks.sha256 = chosen.sha256;
    checks.expectedUncompressedSize = chosen.fileSizeUncompressed;
    auto item = std::make_shared<const XKVAssetDownloadItem>(source, destination, chosen.isArchive,
                                                             chosen.doExtractToSubdirectory, true,
                                                             chosen.fileSizeCompressed, userInfo, checks);
    XKVAssetDownloader::SpaceRule space;
    space.minFileSpace = mMinFileSpace;
    // Captures copies of the probe and the path rather than the manager, because the operation
    // runs on the queue's threads while the manager's members belong to the main thread. No value
    // means the free space is unknown.
    space.freeSpace = [probe = mFreeSpaceProbe, home = mDocsDirectory]() -> std::optional<uint64_t> {
        if (probe)
            return probe(home);
        struct statvfs attributes {};
        if (::statvfs(home.c_str(), &attributes) != 0)
            return std::nullopt;
        return static_cast<uint64_t>(attributes.f_bavail) * attributes.f_frsize;
    };
    mDownloadQueue->addOperation(
        std::make_shared<XKVAssetDownloadOperation>(item, mNetworkReachabilityMode, std::move(space)));
}

void XKVAssetManager::downloadAssetNamed(const std::string& name, const PropertyListValue& userInfo)
{
    const XKVAsset* local = assetNamed(name);
    if (!local) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                       "[XKVAssetMgr]  Asset \"%s\" version %s not found in local or server catalogs.\n", name.c_str(),
                       "(none)");
        return;
    }
    // Copied so that the other overload does not work with a reference into the catalog it may
    // change. As the version comes from the local record, that overload always finds its match
    // there.
    const std::string version = local->assetVersion;
    downloadAssetNamed(name, version, userInfo);
}

void XKVAssetManager::setMaxConcurrentDownloads(int64_t count)
{
    mMaxParallelDownloads = count < 1 ? 1 : count;
    // The queue gets at most 64, while the field keeps the number asked for: 100 is reported as
    // 100 but runs with 64, and 0 or -3 becomes 1. The limit also makes the narrowing cast
    // lossless.
    mDownloadQueue->setMaxConcurrentOperationCount(static_cast<unsigned int>(std::min<int64_t>(mMaxParallelDownloads, 64)));
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "[XKVAssetMgr] Max concurrent downloads set to %lld\n",
                   static_cast<long long>(mMaxParallelDownloads));
}

void XKVAssetManager::suspendDownloadQueue()
{
    if (!mDownloadQueue->isSuspended())
        mDownloadQueue->setSuspended(true);
}

void XKVAssetManager::resumeDownloadQueue()
{
    if (mDownloadQueue->isSuspended())
        mDownloadQueue->setSuspended(false);
}

void XKVAssetManager::stopAllDownloads()
{
    // Reaches the download queue only; a catalog query under way carries on and still reports to
    // its delegate.
    mDownloadQueue->cancelAllOperations();
}

int64_t XKVAssetManager::pendingDownloads() const
{
    return static_cast<int64_t>(mDownloadQueue->operationCount());
}
