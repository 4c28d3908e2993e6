#pragma once

#include <string>

// Random values made once per install and kept in the user folder
// ("analytics_install.plist"), so they stay the same from run to run. With
// no user folder they last for the process.
class XKVInstallValues {
public:
    static constexpr const char* kFileName = "analytics_install.plist";

    // Hexadecimal text of byteCount random bytes, upper or lower case.
    static std::string value(const std::string& name, size_t byteCount, bool upperCase = false);
    static void reset();
};
