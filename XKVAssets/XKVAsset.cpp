/*
 * Turns asset records into readable text and version texts into numbers. The text form puts one
 * field on a line and gets the deployment type's name from the static lookup, which needs no
 * asset. The version reader works on its argument alone, so nothing here changes an asset or
 * depends on call order.
 */
#include "XKVAsset.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cstdio>

std::string XKVAsset::deploymentTypeName(int32_t type)
{
    switch (type) {
    case AssetTypeEmbedded:
        return "AssetTypeEmbedded";
    case AssetTypeRequired:
        return "AssetTypeRequired";
    case AssetTypeOptional:
        return "AssetTypeOptional";
    case AssetTypePremium:
        return "AssetTypePremium";
    default:
        // The parameter is a plain integer so that a value outside the enum still gives a text: 7
        // ends in ": 7".
        return "Invalid XKVAssetDeploymentType: " + std::to_string(type);
    }
}

std::string XKVAsset::description() const
{
    auto yesNo = [](bool flag) { return flag ? "YES" : "NO"; };
    std::string text;
    text += "\n assetName: " + assetName;
    text += "\n assetFileName: " + assetFileName;
    text += "\n deploymentType: " + deploymentTypeName(deploymentType);
    text += "\n userAssetType: " + userAssetType;
    text += "\n assetVersion: " + assetVersion;
    text += "\n assetLocale: " + assetLocale;
    text += "\n assetQuality: " + assetQuality;
    // The std::string wrapper is needed because two C strings cannot be joined with +.
    text += std::string("\n isArchive: ") + yesNo(isArchive);
    text += std::string("\n doExtractToSubdirectory: ") + yesNo(doExtractToSubdirectory);
    text += std::string("\n isInstalled: ") + yesNo(isInstalled);
    text += std::string("\n isVerified: ") + yesNo(isVerified);
    text += "\n fileSizeCompressed: " + std::to_string(fileSizeCompressed);
    text += "\n fileSizeUncompressed: " + std::to_string(fileSizeUncompressed);
    return text;
}

float XKVAsset::versionValue(const std::string& version)
{
    // Read by hand: the "C" reading of "1.10" whatever the process locale.
    size_t i = 0;
    // The cast matters: isspace and isdigit are undefined for a negative char.
    while (i < version.size() && std::isspace(static_cast<unsigned char>(version[i])))
        ++i;
    double sign = 1.0;
    if (i < version.size() && (version[i] == '+' || version[i] == '-')) {
        sign = version[i] == '-' ? -1.0 : 1.0;
        ++i;
    }
    double value = 0.0;
    bool digits = false;
    for (; i < version.size() && std::isdigit(static_cast<unsigned char>(version[i])); ++i) {
        value = value * 10.0 + (version[i] - '0');
        digits = true;
    }
    // Reading stops at the first character that does not fit, so "2.5.3" gives 2.5. "1.10" adds 1
    // * 0.1 and 0 * 0.01, which makes it equal to "1.1".
    if (i < version.size() && version[i] == '.') {
        double scale = 0.1;
        for (++i; i < version.size() && std::isdigit(static_cast<unsigned char>(version[i])); ++i) {
            value += (version[i] - '0') * scale;
            scale /= 10.0;
            digits = true;
        }
    }
    // Past the float range the value is the largest float, not undefined.
    return digits ? static_cast<float>(sign * std::min(value, static_cast<double>(FLT_MAX))) : 0.0f;
}
