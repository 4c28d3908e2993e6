/*
 * Checks how the platform manager turns device flags into file name tags, strips such tags from
 * names again and recognises extensions to ignore. Each test works on a singleton that is reset
 * before and after it, and the tables of cases print the failing input.
 */
#include "Utilities/PlatformManager.h"

#include <gtest/gtest.h>

using Torvane::PlatformManager;

namespace {

class PlatformManagerTest : public ::testing::Test {
protected:
    void SetUp() override { PlatformManager::reset(); }
    void TearDown() override { PlatformManager::reset(); }
    PlatformManager* platform() { return PlatformManager::getInstancePtr(); }
};

TEST_F(PlatformManagerTest, TagsFollowTheDevice)
{
    struct Case {
        uint32_t flags;
        std::vector<std::string> tags;
    };
    // Tags run from the most specific to the empty one, which stands for the plain name: 2048 |
    // 16384 gives -Tab, then -HD, then no tag.
    const Case cases[] = {
        // Not filled in yet: the class fields hold defaults but the flags are 0.
        {0, {""}},
        {2048 | 8192 | 32 | 1024, {""}},
        {4096 | 8192, {"-HD", ""}},
        {2048 | 16384, {"-Tab", "-HD", ""}},
        {4096 | 16384, {"-TabHD", "-Tab", "-HD", ""}},
    };
    for (const Case& c : cases) {
        // Only the combined flags are set, so the tags have to be worked out from them on each
        // call.
        platform()->mPlatformFlags = c.flags;
        EXPECT_EQ(platform()->getPrioritizedPlatformTags(), c.tags) << c.flags;
    }
}

TEST_F(PlatformManagerTest, StripsOnlyATagDirectlyBeforeTheExtension)
{
    // A tag counts only right before the last extension: a-HD.b-Tab.png loses -Tab but keeps -HD,
    // and button-HD has no extension and stays whole.
    const std::pair<const char*, const char*> cases[] = {
        {"a-HD.png", "a.png"},
        {"/Textures/icon-TabHD.png", "/Textures/icon.png"},
        {"/Textures/icon-Tab.png", "/Textures/icon.png"},
        {"x-Tabs.png", "x-Tabs.png"},
        {"x-HDR.png", "x-HDR.png"},
        {"a-HD-x.png", "a-HD-x.png"},
        {"/dir-HD/file.png", "/dir-HD/file.png"},
        {"button-HD", "button-HD"},
        {"plain.png", "plain.png"},
        {"-HD.png", ".png"},
        {"a-HD.b-Tab.png", "a-HD.b.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform()->stripPlatformSpecificFilename(c.first), c.second) << c.first;
}

TEST_F(PlatformManagerTest, IgnoredExtensionsMatchExactly)
{
    // Case matters and only the last extension is compared; a name without a dot has none.
    const std::pair<const char*, bool> cases[] = {
        {"/Audio/click.wav", true},
        {"/Audio/click.WAV", false},
        {"/Audio/click.wav.png", false},
        {"/Audio/wav", false},
        {".wav", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform()->extensionShouldBeIgnored(c.first), c.second) << c.first;
}

TEST_F(PlatformManagerTest, StartsWithTheDocumentedDefaults)
{
    EXPECT_EQ(platform()->mDisplayClass, 2048u);
    EXPECT_EQ(platform()->mDeviceFamily, 8192u);
    EXPECT_EQ(platform()->mPerformanceClass, 1u);
    EXPECT_EQ(platform()->mMemoryClass, 64u);
    EXPECT_EQ(platform()->mPlatformFlags, 0u);
    // Six is the length of -TabHD, the longest tag expected above.
    EXPECT_EQ(platform()->mLongestTagLength, 6);
    EXPECT_FLOAT_EQ(platform()->mContentScale, 1.0f);
}

} // namespace
