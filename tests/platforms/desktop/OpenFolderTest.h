#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <system_error>

// A fresh folder under /tmp for each test, open to the ordinary user a
// read-only case runs as; removed afterwards whatever a test took away of
// its permissions.
class OpenFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/rururuvo-desktop-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
        std::filesystem::permissions(mFolder, std::filesystem::perms::all);
    }

    void TearDown() override
    {
        namespace fs = std::filesystem;
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(mFolder, ignored))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(mFolder, ignored);
    }

    std::filesystem::path mFolder;
};
