#pragma once

#include <cstdint>
#include <string>

enum XKVAssetDeploymentType : int32_t {
    AssetTypeEmbedded = 0,
    AssetTypeRequired = 1,
    AssetTypeOptional = 2,
    AssetTypePremium = 3,
};

// One asset of a catalog. An empty text is an absent one.
struct XKVAsset {
    static constexpr const char* kUndefinedType = "XKV_undefined";

    std::string assetName;
    std::string assetFileName;
    XKVAssetDeploymentType deploymentType = AssetTypeRequired;
    std::string userAssetType;
    std::string assetVersion;
    std::string assetLocale;
    std::string assetQuality;
    bool isArchive = false;
    bool doExtractToSubdirectory = false;
    bool isInstalled = false;
    bool isVerified = false;
    uint64_t fileSizeCompressed = 0;
    uint64_t fileSizeUncompressed = 0;
    // SHA-256 of the downloaded file, 64 lower-case hex digits; empty when
    // the service gave none.
    std::string sha256;

    std::string description() const;
    static std::string deploymentTypeName(int32_t type);
    // The leading decimal number of a version text; 0 when there is none.
    static float versionValue(const std::string& version);
};
