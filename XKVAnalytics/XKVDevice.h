#pragma once

#include <string>

// The device values an analytics post carries. The hardware address is never
// read: a random address made once per install stands in for it.
class XKVDevice {
public:
    // The kernel's machine name ("x86_64"), read once.
    static const std::string& machineIdentifier();
    static bool isFirstGeneration();
    static std::string model() { return "Desktop"; }
    // The kernel release, read once.
    static const std::string& osVersion();
    // "XX:XX:XX:XX:XX:XX", upper-case hexadecimal.
    static const std::string& macAddress();
    // XKVChange of macAddress, computed once per process.
    static const std::string& macInfo();
    static void reset();
};
