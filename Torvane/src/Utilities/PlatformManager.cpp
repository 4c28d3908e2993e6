/*
 * Picks the filename tags that suit the device and strips such tags from names. The tags come from
 * mPlatformFlags, most specific first and ending with the empty tag of the plain file. Listing and
 * stripping both use PlatformStrings.
 */
#include "Utilities/PlatformManager.h"

#include "Utilities/StringHelper.h"

#include <algorithm>
#include <cstring>

namespace Torvane {

// Positions matter: tags are picked by index, and stripping starts at 1 to pass over the empty
// one.
const char* const PlatformManager::PlatformStrings[NUM_PLATFORM_STRINGS] = {"", "-HD", "-Tab", "-TabHD"};

namespace {

bool endsWith(const std::string& text, size_t end, const std::string& suffix)
{
    // The size test comes first because the unsigned subtraction would wrap for a suffix longer
    // than the text.
    return end >= suffix.size() && text.compare(end - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

PlatformManager::PlatformManager()
    : mIgnoredExtensions{".wav"}
    , mSimulator(0)
    , mDisplayClass(DISPLAY_STANDARD)
    , mDeviceFamily(FAMILY_PHONE)
    , mPerformanceClass(1)
    , mMemoryClass(64)
    , mContentScale(1.0f)
    , mPlatformFlags(0)
    , mLongestTagLength(0)
{
    for (const char* tag : PlatformStrings)
        mLongestTagLength = std::max(mLongestTagLength, static_cast<int32_t>(std::strlen(tag)));
}

PlatformManager* PlatformManager::getInstancePtr()
{
    static PlatformManager* sInstance = new PlatformManager();
    return sInstance;
}

// Assigns over the existing object, so pointers from getInstancePtr stay valid.
void PlatformManager::reset()
{
    *getInstancePtr() = PlatformManager();
}

std::vector<std::string> PlatformManager::getPrioritizedPlatformTags() const
{
    const bool tablet = (mPlatformFlags & FAMILY_TABLET) != 0;
    const bool highDensity = (mPlatformFlags & DISPLAY_HIGH_DENSITY) != 0;
    std::vector<std::string> tags;
    if (tablet) {
        if (highDensity)
            tags.push_back(PlatformStrings[3]);
        tags.push_back(PlatformStrings[2]);
    }
    // Tablets fall back to "-HD" even without high density. A high-density tablet gets "-TabHD",
    // "-Tab", "-HD", ""; a high-density phone gets "-HD", "".
    if (tablet || highDensity)
        tags.push_back(PlatformStrings[1]);
    tags.push_back(PlatformStrings[0]);
    return tags;
}

std::string PlatformManager::stripPlatformSpecificFilename(const std::string& name) const
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return name;
    // At most one tag is removed, just before the last dot: "icon-TabHD.png" becomes "icon.png".
    // "-HD" does not match there because of its hyphen, so the order of the tags does not matter.
    for (int i = 1; i < NUM_PLATFORM_STRINGS; ++i) {
        const std::string tag = PlatformStrings[i];
        if (endsWith(name, dot, tag))
            return name.substr(0, dot - tag.size()) + name.substr(dot);
    }
    return name;
}

bool PlatformManager::extensionShouldBeIgnored(const std::string& name) const
{
    return mIgnoredExtensions.count(StringHelper::getExtension(name)) != 0;
}

} // namespace Torvane
