#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Torvane {

// What device the program runs on, and from that the platform tags ("-HD",
// "-Tab", "-TabHD") that pick content variants. The host fills the public
// fields once at start-up, then calls FileManager::updatePlatformTags().
class PlatformManager {
public:
    enum DisplayClass : uint32_t {
        DISPLAY_STANDARD = 2048,
        DISPLAY_HIGH_DENSITY = 4096,
    };
    enum DeviceFamily : uint32_t {
        FAMILY_PHONE = 8192,
        FAMILY_TABLET = 16384,
    };

    static constexpr int NUM_PLATFORM_STRINGS = 4;
    // Index 0 is the plain name; the others in the order tags are stripped.
    static const char* const PlatformStrings[NUM_PLATFORM_STRINGS];

    static PlatformManager* getInstancePtr();
    // Back to the values of a new instance; for tests.
    static void reset();

    // Most specific first; the plain name (empty tag) is always last.
    std::vector<std::string> getPrioritizedPlatformTags() const;
    // "icon-TabHD.png" -> "icon.png"; only a tag directly before the extension
    // is removed, so "x-Tabs.png" stays as it is.
    std::string stripPlatformSpecificFilename(const std::string& name) const;
    bool extensionShouldBeIgnored(const std::string& name) const;

    std::set<std::string> mIgnoredExtensions;
    uint32_t mSimulator;
    uint32_t mDisplayClass;
    uint32_t mDeviceFamily;
    uint32_t mPerformanceClass;
    uint32_t mMemoryClass;
    float mContentScale;
    // The OR of the four class fields; 0 until the host fills it.
    uint32_t mPlatformFlags;
    int32_t mLongestTagLength;

private:
    PlatformManager();
};

} // namespace Torvane
