/*
 * Checks the device facts reported on the desktop (screen size in millimetres, scale, platform
 * name) and the lookup from hardware codes to model names.
 */
#include "Host/DeviceHelpers.h"

#include <gtest/gtest.h>

using Rururuvo::DeviceHelpers;

TEST(DeviceHelpers, TheDesktopIsAPhoneSizedDeviceNamedDesktop)
{
    EXPECT_FALSE(DeviceHelpers::isIpad());
    // The floats are widened before comparing, since double(50.8f) is not equal to the double
    // 50.8.
    EXPECT_EQ(DeviceHelpers::screenDimensionsInMMPortrait(), std::make_pair(double(50.8f), double(76.2f)));
    EXPECT_EQ(DeviceHelpers::screenDimensionsInMMLandscape(), std::make_pair(double(76.2f), double(50.8f)));
    EXPECT_EQ(DeviceHelpers::screenScale(), 1.0);
    EXPECT_EQ(DeviceHelpers::platformString(), std::optional<std::string>("Desktop"));
}

TEST(DeviceHelpers, ModelCodesMapExactlyAndUnknownCodesHaveNoName)
{
    const std::pair<const char*, const char*> known[] = {
        {"iPhone3,2", "iPhone 4G"}, {"iPod4,1", "iPod touch 4G"}, {"iPad2,3", "iPad 2G"},
        {"i386", "Simulator"},      {"x86_64", "Simulator"},      {"iPod2,1", "iPod touch 2G"},
    };
    for (const auto& [code, name] : known)
        EXPECT_EQ(DeviceHelpers::modelNameForCode(code), std::optional<std::string>(name)) << code;
    // Wrong case, a trailing space and the empty string get no name, so nothing is folded or
    // trimmed.
    for (const char* unknown : {"iPhone9,1", "iphone3,1", "iPod4,1 ", ""})
        EXPECT_EQ(DeviceHelpers::modelNameForCode(unknown), std::nullopt) << unknown;
}
