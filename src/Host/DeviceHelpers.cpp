/*
 * Answers device questions with constants for one fixed desktop. platformString feeds platform
 * into modelNameForCode, which searches a constant table; nothing is stored between calls, so
 * their order does not matter.
 */
#include "Host/DeviceHelpers.h"

namespace Rururuvo {

namespace {

struct ModelName {
    const char* code;
    const char* name;
};

// Several codes share a name: "iPad2,1" and "iPad2,3" both give "iPad 2G", so a name does not lead
// back to one code. Without the last entry platformString would return none on the desktop.
const ModelName kModels[] = {
    {"iPhone1,1", "iPhone 1G"},      {"iPhone1,2", "iPhone 3G"},      {"iPhone2,1", "iPhone 3GS"},
    {"iPhone3,1", "iPhone 4G"},      {"iPhone3,2", "iPhone 4G"},      {"iPod1,1", "iPod touch 1G"},
    {"iPod2,1", "iPod touch 2G"},    {"iPod3,1", "iPod touch 3G"},    {"iPod4,1", "iPod touch 4G"},
    {"iPad1,1", "iPad 1G"},          {"iPad2,1", "iPad 2G"},          {"iPad2,2", "iPad 2G"},
    {"iPad2,3", "iPad 2G"},          {"iPad3,1", "iPad 3G"},          {"iPad3,2", "iPad 3G"},
    {"iPad3,3", "iPad 3G"},          {"i386", "Simulator"},           {"x86_64", "Simulator"},
    {DeviceHelpers::kDesktopModel, DeviceHelpers::kDesktopModel},
};

// Single-precision millimetres, as the layouts were measured.
constexpr float kScreenWidthMM = 50.8f;
constexpr float kScreenHeightMM = 76.2f;

} // namespace

bool DeviceHelpers::isIpad()
{
    return false;
}

// The float constants widen to double, so the width arrives as about 50.7999992 rather than 50.8;
// compare with a tolerance.
std::pair<double, double> DeviceHelpers::screenDimensionsInMMPortrait()
{
    return {kScreenWidthMM, kScreenHeightMM};
}

std::pair<double, double> DeviceHelpers::screenDimensionsInMMLandscape()
{
    return {kScreenHeightMM, kScreenWidthMM};
}

double DeviceHelpers::screenScale()
{
    return 1.0;
}

// Not the machine's architecture: "x86_64" would classify the desktop as a
// simulator, which it is not.
std::string DeviceHelpers::platform()
{
    return kDesktopModel;
}

std::optional<std::string> DeviceHelpers::platformString()
{
    return modelNameForCode(platform());
}

std::optional<std::string> DeviceHelpers::modelNameForCode(const std::string& code)
{
    // The whole code must match, case included.
    for (const ModelName& model : kModels) {
        if (code == model.code)
            return std::string(model.name);
    }
    return std::nullopt;
}

} // namespace Rururuvo
