/*
 * Sets up the desktop platform once with a content folder that does not exist and once with an
 * empty one, and checks both the returned verdict and the text captured from stderr.
 */
#include "DesktopPlatform.h"

#include "IO/FileManager.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using Rururuvo::Desktop::configureEnginePlatform;

TEST(DesktopPlatformTest, AMissingOrEmptyContentFolderIsLoggedByName)
{
    char pattern[] = "/tmp/rururuvo-content-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string empty = pattern;
    // A child of the directory just created, so it cannot exist yet.
    const std::string missing = empty + "/missing";
    // The threshold is a static that outlives the test, hence the saved copy restored after the
    // loop.
    const int32_t savedSeverity = Torvane::Logger::mMinimalSeverityToLog;
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;

    const struct {
        std::string folder;
        bool usable;
        const char* logged;
    } cases[] = {{missing, false, "content folder not found"}, {empty, true, "content folder is empty"}};
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(configureEnginePlatform(c.folder), c.usable);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_NE(log.find(c.folder), std::string::npos) << log;
    }

    Torvane::Logger::mMinimalSeverityToLog = savedSeverity;
    Torvane::FileManager::reset();
    Torvane::PlatformManager::reset();
    std::filesystem::remove_all(empty);
}

} // namespace
