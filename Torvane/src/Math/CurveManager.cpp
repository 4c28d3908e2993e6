/*
 * Keeps a cache of curves by name and fills it from single XML files or from binary collections,
 * both read through FileManager with a callback. A request for an uncached curve gets the default
 * curve at once and is queued; when the file arrives, all requests queued under that name are
 * answered together. Collections queue their callbacks in the same way. Each cache entry carries
 * the index of its collection, or -1 for a curve from its own file, and unloading goes by that
 * index.
 */
#include "Math/CurveManager.h"

#include "IO/FileManager.h"
#include "IO/XML/XML.h"
#include "Math/CurveCollectionReader.h"
#include "Math/LinearCurve.h"
#include "Utilities/Logger.h"

#include <libxml/parser.h>

#include <memory>

namespace Torvane {

namespace {

// The file manager reports the name under which it found the file, which can
// be a platform-tagged variant; the requested name travels in the user data
// so that the answer reaches the requests that wait for it.
const char* const kRequestedNameKey = "name";

std::string requestedName(const FileManager::ReadFileCallbackParameters& params)
{
    if (params.userData) {
        const Property* name = params.userData->getValueForKey(kRequestedNameKey);
        if (name)
            return name->asString();
    }
    return params.path;
}

} // namespace

CurveManager::CurveManager()
    : mDefaultCurve(new LinearCurve())
    , mFileManager(FileManager::getInstancePtr())
    , mNextCollectionIndex(0)
{
}

CurveManager* CurveManager::getManager()
{
    // Created on first use and not destroyed by reset, so the pointer to it held by load callbacks
    // stays valid.
    static CurveManager* sManager = new CurveManager();
    return sManager;
}

// Keeps the manager and its default curve. Queued requests are dropped without calling anyone
// back. The index can restart at 0 because no curve or collection with an old index remains.
void CurveManager::reset()
{
    CurveManager* manager = getManager();
    manager->mCurves.clear();
    manager->mCollections.clear();
    manager->mPendingCurveRequests.clear();
    manager->mPendingCollectionRequests.clear();
    manager->mNextCollectionIndex = 0;
}

// The destination must stay valid until the load has finished, because _initCurveFileLoaded writes
// through it. For a cached curve the callback runs before this method returns.
void CurveManager::getCurve(SharedPtr<Curve>* destination, const std::string& name, SharedPtr<Callback> callback)
{
    const auto cached = mCurves.find(name);
    if (cached != mCurves.end()) {
        *destination = cached->second.curve;
        if (callback) {
            CurveLoadedParameters params{name, cached->second.curve};
            callback->invoke(&params);
        }
        return;
    }

    // Has to be counted before this request is added, or it would count itself and no read would
    // ever start. Three requests for one missing name make three queue entries but a single read.
    const bool alreadyAwaited = mPendingCurveRequests.count(name) > 0;
    mPendingCurveRequests.emplace(name, PtrCurvePtrCallback{destination, callback});
    *destination = mDefaultCurve;
    if (alreadyAwaited)
        return;

    PropertyList userData;
    userData.setValueForKey(kRequestedNameKey, Property(name));
    FileManager::setMaxFileSize(userData, XML::MAX_DOCUMENT_SIZE);
    SharedPtr<Callback> loaded = static_pointer_cast<Callback>(SharedPtr<MemberCallback<CurveManager>>(
        new MemberCallback<CurveManager>(this, &CurveManager::_initCurveFileLoaded)));
    // Comes last so that the request is queued and the default is in place before a result can
    // arrive; otherwise the default could overwrite the loaded curve.
    mFileManager->readFile(name, loaded, userData, FileManager::PP_PLATFORM_TAGS_FIRST);
}

// Returns an empty pointer on failure, and the caller then logs that no curve could be read.
SharedPtr<Curve> CurveManager::_parseCurveFile(const std::string& name, char* buffer, unsigned long length)
{
    if (length > XML::MAX_DOCUMENT_SIZE) {
        Logger::printf("Torvane", Logger::SEVERITY_ERROR, "ERROR: curve file [%s] is too large\n", name.c_str());
        return SharedPtr<Curve>();
    }
    // Either of two roots is a curve file, so the root is checked by the reader.
    xmlDoc* doc = XML::readDocMemory(buffer, length, name);
    xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
    SharedPtr<Curve> curve;
    if (doc && !root)
        Logger::printf("Torvane", Logger::SEVERITY_ERROR, "ERROR! no root element in XML %s\n", name.c_str());
    else
        curve = SharedPtr<Curve>(Curve::loadFromXml(root));
    // The root node belongs to the document, so this must wait until loadFromXml is done with it.
    if (doc)
        xmlFreeDoc(doc);
    xmlCleanupMemory();
    return curve;
}

void CurveManager::_initCurveFileLoaded(void* data)
{
    FileManager::ReadFileCallbackParameters& params = *static_cast<FileManager::ReadFileCallbackParameters*>(data);
    // Takes ownership of the file data, which is freed however this method ends.
    const std::unique_ptr<char[]> buffer(params.buffer);
    const std::string name = requestedName(params);

    SharedPtr<Curve> curve;
    const auto cached = mCurves.find(name);
    // The name may have been filled while the read was under way, for example by a collection;
    // that curve is kept and the file is not parsed.
    if (cached != mCurves.end()) {
        curve = cached->second.curve;
    } else {
        if (buffer)
            curve = _parseCurveFile(name, buffer.get(), params.length);
        // Collection indices start at 0, so -1 never matches one and unloadCurveCollection leaves
        // this curve alone.
        if (curve)
            mCurves[name] = CurveMapEntry{curve, -1};
        else
            Logger::printf("Torvane", Logger::SEVERITY_ERROR, "ERROR: no curve could be read from [%s]\n",
                           name.c_str());
    }

    // Taken out before anyone is called back: a callback may ask again.
    std::vector<PtrCurvePtrCallback> requests;
    const auto range = mPendingCurveRequests.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
        requests.push_back(it->second);
    mPendingCurveRequests.erase(range.first, range.second);

    for (PtrCurvePtrCallback& request : requests) {
        // After a failed load the destination keeps what getCurve put there, and the callback
        // still runs, with an empty curve.
        if (curve)
            *request.destination = curve;
        if (request.callback) {
            CurveLoadedParameters result{name, curve};
            request.callback->invoke(&result);
        }
    }
}

// The callback may be null. It is queued all the same, so that later calls for this path see that
// a read is already under way.
void CurveManager::loadCurveCollection(const std::string& path, SharedPtr<Callback> callback)
{
    const bool alreadyAwaited = mPendingCollectionRequests.count(path) > 0;
    mPendingCollectionRequests.emplace(path, callback);
    if (alreadyAwaited)
        return;

    PropertyList userData;
    userData.setValueForKey(kRequestedNameKey, Property(path));
    SharedPtr<Callback> loaded = static_pointer_cast<Callback>(SharedPtr<MemberCallback<CurveManager>>(
        new MemberCallback<CurveManager>(this, &CurveManager::_initCurveCollectionLoaded)));
    mFileManager->readFile(path, loaded, userData, FileManager::PP_PLATFORM_TAGS_FIRST);
}

void CurveManager::_initCurveCollectionLoaded(void* data)
{
    FileManager::ReadFileCallbackParameters& params = *static_cast<FileManager::ReadFileCallbackParameters*>(data);
    const std::unique_ptr<char[]> buffer(params.buffer);
    const std::string path = requestedName(params);

    // Stays false if the read or the check fails; the waiting callbacks are told so rather than
    // left out.
    bool accepted = false;
    if (!buffer)
        Logger::printf("Torvane", Logger::SEVERITY_ERROR, "ERROR: curve collection [%s] could not be read\n",
                       path.c_str());
    else
        accepted = _loadCollection(path, buffer.get(), params.length);

    std::vector<SharedPtr<Callback>> callbacks;
    const auto range = mPendingCollectionRequests.equal_range(path);
    for (auto it = range.first; it != range.second; ++it)
        callbacks.push_back(it->second);
    // Removed before the callbacks run, so that one of them can ask for the same path again and
    // start a new read.
    mPendingCollectionRequests.erase(range.first, range.second);

    for (SharedPtr<Callback>& callback : callbacks) {
        if (callback) {
            CurveCollectionLoadedParameters result{path, accepted};
            callback->invoke(&result);
        }
    }
}

bool CurveManager::_loadCollection(const std::string& path, const char* buffer, size_t length)
{
    // The whole file is checked before any curve is registered.
    std::vector<CurveCollectionReader::NamedCurve> curves;
    if (!CurveCollectionReader::read(path, buffer, length, curves))
        return false;
    // An index is used up only by an accepted file.
    const int32_t index = mNextCollectionIndex++;
    for (CurveCollectionReader::NamedCurve& named : curves)
        mCurves[named.name] = CurveMapEntry{SharedPtr<Curve>(named.curve.release()), index};
    mCollections.push_back(CurveCollection{path, index});
    return true;
}

// Removes the first collection loaded from this path along with the cache entries that carry its
// index. An unknown path changes nothing.
void CurveManager::unloadCurveCollection(const std::string& path)
{
    for (auto collection = mCollections.begin(); collection != mCollections.end(); ++collection) {
        if (collection->name != path)
            continue;
        for (auto it = mCurves.begin(); it != mCurves.end();) {
            if (it->second.index == collection->index)
                it = mCurves.erase(it);
            else
                ++it;
        }
        mCollections.erase(collection);
        // The erase above invalidates the loop's iterator, so the search must end here.
        return;
    }
}

} // namespace Torvane
