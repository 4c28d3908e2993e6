#pragma once

#include <optional>
#include <string>
#include <utility>

namespace Rururuvo {

// What device the game runs on. The desktop is one fixed device: a phone-sized
// portrait screen at scale 1 whose hardware model code is "Desktop".
class DeviceHelpers {
public:
    static constexpr const char* kDesktopModel = "Desktop";

    // Every device is laid out as a phone, tablets included.
    static bool isIpad();
    static std::pair<double, double> screenDimensionsInMMPortrait();
    static std::pair<double, double> screenDimensionsInMMLandscape();
    static double screenScale();

    // The hardware model code of this machine.
    static std::string platform();
    // The model name for platform(), none for a code the table does not know.
    static std::optional<std::string> platformString();
    static std::optional<std::string> modelNameForCode(const std::string& code);
};

} // namespace Rururuvo
