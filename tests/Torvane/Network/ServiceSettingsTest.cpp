/*
 * Checks how service settings are merged from two property lists: services.plist in the user
 * folder and Data/services.plist in the content folder. User values win key by key and content
 * values fill the gaps, but a user file with anything wrong in it is dropped as a whole. Each test
 * gets fresh temporary folders holding a good content file, writes its own user file, calls load
 * and reads back with get, which gives an empty string for an unset key.
 */
#include "Network/ServiceSettings.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using Torvane::ServiceSettings;

namespace {

std::string plist(const std::string& entries)
{
    return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" + entries + "</dict></plist>";
}

class ServiceSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
        // X characters.
        char pattern[] = "/tmp/service-settings-XXXXXX";
        mRoot = ::mkdtemp(pattern);
        mUser = mRoot + "/user";
        mContent = mRoot + "/content";
        ::mkdir(mUser.c_str(), 0700);
        ::mkdir(mContent.c_str(), 0700);
        ::mkdir((mContent + "/Data").c_str(), 0700);
        // The fallback for the tests: its values must show whenever the user file is absent or
        // rejected.
        write(mContent + "/Data/services.plist",
              plist("<key>analytics_app_key</key><string>content key</string>"
                    "<key>analytics_auth_user</key><string>content user</string>"));
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
    }
    // Puts back the log level and the loaded settings, both of which are static and would carry
    // over into later tests.
    void TearDown() override
    {
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
        ServiceSettings::reset();
        std::system(("rm -rf " + mRoot).c_str());
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before load
    // reads it.
    static void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

    std::string mRoot, mUser, mContent;
    int mSavedSeverity = 0;
};

TEST_F(ServiceSettingsTest, AUserFileThatIsNoPlainFileOrTooLargeIsSkippedAtOnce)
{
    // The rejected files are expected to be logged; raising the limit keeps that out of the test
    // output.
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    const std::string path = mUser + "/services.plist";
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        // A FIFO without a writer would block the reader for ever.
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"link to an endless device", [&] { ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0); }},
        {"folder", [&] { ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); }},
        {"too large", [&] {
             // Well-formed apart from its size, 300 KiB of value, so only the size limit can
             // reject it.
             write(path, plist("<key>analytics_app_key</key><string>" + std::string(300 * 1024, 'k') + "</string>"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case leaves a different kind of entry at the same path, which would make the next
        // creation fail. For the link, rm removes the link and not the device.
        std::system(("rm -rf " + path).c_str());
        c.make();
        ServiceSettings::load(mUser, mContent);
        EXPECT_EQ(ServiceSettings::get("analytics_app_key"), "content key");
    }
}

TEST_F(ServiceSettingsTest, UserKeysWinAndContentKeysFillTheRest)
{
    ServiceSettings::load(mUser, mContent);
    EXPECT_EQ(ServiceSettings::get("analytics_app_key"), "content key") << "a missing user file is normal";
    EXPECT_EQ(ServiceSettings::get("analytics_url"), "");

    write(mUser + "/services.plist", plist("<key>analytics_app_key</key><string>user key</string>"
                                           "<key>analytics_url</key><string>https://example.test/x</string>"));
    // A second load takes up the new file; the user file lacks analytics_auth_user, so that key
    // still comes from the content folder.
    ServiceSettings::load(mUser, mContent);
    EXPECT_EQ(ServiceSettings::get("analytics_app_key"), "user key");
    EXPECT_EQ(ServiceSettings::get("analytics_auth_user"), "content user");
    EXPECT_EQ(ServiceSettings::get("analytics_url"), "https://example.test/x");
    EXPECT_EQ(ServiceSettings::userFolder(), mUser);
}

TEST_F(ServiceSettingsTest, ABadUserFileKeepsTheContentValues)
{
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    // In order: cut off in the middle, a value that is no string, a root that is no dictionary,
    // then addresses that are not accepted. The fourth entry also holds a valid app key, which
    // must be dropped together with its bad address.
    const std::string badFiles[] = {
        "<plist><dict><key>analytics_app_key</key>",
        plist("<key>analytics_app_key</key><integer>3</integer>"),
        "<plist><array/></plist>",
        // Plain http to anything but 127.0.0.1 (and schemes other than http/https) are refused.
        plist("<key>analytics_app_key</key><string>user key</string>"
              "<key>analytics_url</key><string>http://example.test/x</string>"),
        plist("<key>analytics_url</key><string>ftp://127.0.0.1/x</string>"),
        plist("<key>push_url</key><string>127.0.0.1/x</string>"),
    };
    for (const std::string& text : badFiles) {
        write(mUser + "/services.plist", text);
        ServiceSettings::load(mUser, mContent);
        EXPECT_EQ(ServiceSettings::get("analytics_app_key"), "content key") << text;
        EXPECT_EQ(ServiceSettings::get("analytics_url"), "") << text;
        EXPECT_EQ(ServiceSettings::get("push_url"), "") << text;
    }
    Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;

    write(mUser + "/services.plist", plist("<key>analytics_url</key><string>http://127.0.0.1:8080/x</string>"));
    ServiceSettings::load(mUser, mContent);
    EXPECT_EQ(ServiceSettings::get("analytics_url"), "http://127.0.0.1:8080/x");
}

} // namespace
