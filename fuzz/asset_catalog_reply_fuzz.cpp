// Feeds arbitrary bytes to the asset catalog reply parser as the service's
// answer; every record it keeps must have passed the entry checks.
#include "XKVCatalogReply.h"

#include "Utilities/Logger.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<XKVAsset> records;
    XKVCatalogReply::parse(std::string(reinterpret_cast<const char*>(data), size), records);
    for (const XKVAsset& record : records) {
        if (record.assetName.empty() || record.assetVersion.empty() ||
            (!record.assetFileName.empty() && !XKVCatalogReply::isSafeFileName(record.assetFileName)) ||
            (!record.sha256.empty() && !XKVCatalogReply::isDigest(record.sha256)) ||
            record.fileSizeCompressed > XKVCatalogReply::kMaxSize || record.userAssetType.empty())
            __builtin_trap();
        XKVAsset::versionValue(record.assetVersion);
        record.description();
    }
    return 0;
}
