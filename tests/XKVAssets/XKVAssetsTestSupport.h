/*
 * Gives each test its own folder under /tmp and resets the shared services once it ends. Derived
 * fixtures call this SetUp first and this TearDown last, because their own steps use the folder
 * and services. Paths given to the write and read helpers are relative to that folder.
 */
#pragma once

#include "Network/ReachabilityService.h"
#include "Network/ServiceSettings.h"
#include "Utilities/Clock.h"
#include "Utilities/MainThreadQueue.h"
#include "Utilities/NotificationCenter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace XKVAssetsTest {

// A fresh folder per test and every process-wide service state put back.
class FolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Drops main-thread work left from before. Notification observers are not reset here, as a
        // recorder that is a fixture member has already registered.
        Torvane::MainThreadQueue::reset();
        char pattern[] = "/tmp/xkv_assets_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
    }
    void TearDown() override
    {
        Torvane::ReachabilityService::shutdown();
        Torvane::MainThreadQueue::reset();
        Torvane::ServiceSettings::reset();
        Torvane::NotificationCenter::reset();
        Torvane::Clock::reset();
        std::error_code ignored;
        // The error_code overload doesn't throw on a failed removal.
        std::filesystem::remove_all(mFolder, ignored);
    }

    void write(const std::string& name, const std::string& bytes) const
    {
        std::filesystem::create_directories(std::filesystem::path(mFolder + "/" + name).parent_path());
        std::ofstream(mFolder + "/" + name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const
    {
        std::ifstream in(mFolder + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string mFolder;
};

} // namespace XKVAssetsTest
