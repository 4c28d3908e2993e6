#pragma once

#include "Containers/SharedPtr.h"
#include "Math/Curve.h"
#include "Utilities/Callback.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Torvane {

class FileManager;

// The process-wide cache of curves by name. A name is the content path of a
// curve XML file, loaded on first request, or the name of a curve inside a
// binary curve collection, registered when the collection is loaded.
//
// Every request is answered exactly once: a curve file that is missing or
// holds no curve reports a null curve to every waiting request, leaves their
// destinations on the default curve and is not cached, so it may be asked
// for again.
class CurveManager {
public:
    struct CurveMapEntry {
        SharedPtr<Curve> curve;
        // The registering collection's index; -1 for a curve from an XML file.
        int32_t index;
    };

    // Only collections that were read whole are listed.
    struct CurveCollection {
        std::string name;
        // Stays with the collection for its whole life, so unloading one
        // collection never changes which curves belong to another.
        int32_t index;
    };

    struct PtrCurvePtrCallback {
        SharedPtr<Curve>* destination;
        SharedPtr<Callback> callback;
    };

    struct CurveLoadedParameters {
        std::string path;
        SharedPtr<Curve> curve;
    };

    struct CurveCollectionLoadedParameters {
        std::string path;
        bool loaded;
    };

    static CurveManager* getManager();
    // Back to a new manager's state (empty cache, no collections, nothing
    // pending); for tests.
    static void reset();

    // Fills the destination (kept alive by the caller until the curve has
    // arrived) and reports through the callback, which may be empty.
    void getCurve(SharedPtr<Curve>* destination, const std::string& name, SharedPtr<Callback> callback);
    void loadCurveCollection(const std::string& path, SharedPtr<Callback> callback);
    void unloadCurveCollection(const std::string& path);

private:
    CurveManager();
    CurveManager(const CurveManager&) = delete;
    CurveManager& operator=(const CurveManager&) = delete;

    void _initCurveFileLoaded(void* data);
    void _initCurveCollectionLoaded(void* data);
    bool _loadCollection(const std::string& path, const char* buffer, size_t length);
    static SharedPtr<Curve> _parseCurveFile(const std::string& name, char* buffer, unsigned long length);

    SharedPtr<Curve> mDefaultCurve;
    std::map<std::string, CurveMapEntry> mCurves;
    std::vector<CurveCollection> mCollections;
    FileManager* mFileManager;
    std::multimap<std::string, PtrCurvePtrCallback> mPendingCurveRequests;
    std::multimap<std::string, SharedPtr<Callback>> mPendingCollectionRequests;
    int32_t mNextCollectionIndex;
};

} // namespace Torvane
