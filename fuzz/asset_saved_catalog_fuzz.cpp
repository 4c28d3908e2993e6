// Reads arbitrary bytes as a saved local asset catalog and imports it into a
// manager, as a restore at start-up does.
#include "XKVAssetManager.h"
#include "XKVCatalogReply.h"

#include "IO/XML/PropertyListReader.h"
#include "Utilities/Logger.h"

#include <cstddef>
#include <cstdint>

// Input whose root is not an array is dropped; the rest is imported into a manager built anew for
// each input, so no record carries over from an earlier run.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto root = Torvane::PropertyListReader::parse(reinterpret_cast<const char*>(data), size, "fuzz");
    // The null test comes first, since a failed parse leaves no root to ask for its type.
    if (!root || root->type() != Torvane::PropertyListValue::Type::Array)
        return 0;
    XKVAssetManager manager("/nonexistent-home", "Fuzz", "en", "hd", "1.0", "iphone", "0320x0480");
    manager.importAssetsFromArray(root->array());
    // The catalog key must equal the record's own name; an empty file name passes, any other must
    // satisfy isSafeFileName.
    for (const auto& entry : manager.currentLocalAssetCatalog()) {
        const XKVAsset& record = entry.second;
        if (entry.first != record.assetName ||
            (!record.assetFileName.empty() && !XKVCatalogReply::isSafeFileName(record.assetFileName)))
            __builtin_trap();
        record.description();
        manager.serverHasNewerVersionForAssetNamed(entry.first);
    }
    return 0;
}
