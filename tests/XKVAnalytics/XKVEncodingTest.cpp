/*
 * Compares text encoders, the JSON printer and the ciphers with literal results, patterns or a
 * block computed directly through OpenSSL. The encoders and the AES-256 functions are called on
 * their own, while the tests on the fixture first get an empty temporary folder, because the
 * install key and the device address are kept there between runs. Resetting the values in memory
 * while leaving that folder alone stands for a new run of the program, so an equal result
 * afterwards must come from disk.
 */
#include "DataChangeHelper.h"
#include "XKVDevice.h"
#include "XKVInstallValues.h"
#include "XKVJSON.h"
#include "XKVStringEncoding.h"

#include "Network/ServiceSettings.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using Torvane::ServiceSettings;

namespace {

TEST(XKVEncodingTest, PercentEncodingSets)
{
    struct Case {
        const char* text;
        const char* parameter;
        const char* url;
    };
    // The two encoders differ in the rows "@$," and "!*'();", which the URL form leaves alone and
    // the parameter form escapes. Both escape ":/=?&", so neither can be given a complete URL
    // without breaking its separators. Escaping works on bytes: the two UTF-8 bytes of é become
    // two escapes.
    const Case cases[] = {
        {" ", "%20", "%20"},
        {"+", "%2B", "%2B"},
        {"%", "%25", "%25"},
        {"\xc3\xa9", "%C3%A9", "%C3%A9"},
        {"@$,", "%40%24%2C", "@$,"},
        {":/=?&", "%3A%2F%3D%3F%26", "%3A%2F%3D%3F%26"},
        {"!*'();", "%21%2A%27%28%29%3B", "!*'();"},
        {"aZ09-_.~", "aZ09-_.~", "aZ09-_.~"},
        {"\"#<>[]\\^`{|}", "%22%23%3C%3E%5B%5D%5C%5E%60%7B%7C%7D", "%22%23%3C%3E%5B%5D%5C%5E%60%7B%7C%7D"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XKVStringEncoding::encodedURLParameterString(c.text), c.parameter) << c.text;
        EXPECT_EQ(XKVStringEncoding::encodedURLString(c.text), c.url) << c.text;
    }
}

TEST(XKVEncodingTest, QueryReaderKeepsWellFormedPiecesOnly)
{
    // Both & and ; separate pieces. The empty piece, "c=x=y" with its second equals sign, "d"
    // without one and "e=%zz" with a bad escape are dropped. The later a=2 replaces a=1, while an
    // empty name or an empty value is kept.
    const auto entries = XKVStringEncoding::queryDictionary("a=1&&b=%C3%A9;c=x=y;d;e=%zz&a=2&=empty&f=");
    const std::map<std::string, std::string> expected{{"a", "2"}, {"b", "\xc3\xa9"}, {"", "empty"}, {"f", ""}};
    EXPECT_EQ(entries, expected);
}

TEST(XKVEncodingTest, JsonKeepsTheLayoutAndEscapesTexts)
{
    using json = nlohmann::ordered_json;
    EXPECT_EQ(XKVJSON::JSONStringFromDictionary(json()), "");
    EXPECT_EQ(XKVJSON::JSONStringFromDictionary(json::object()), "{  }");
    EXPECT_EQ(XKVJSON::JSONStringFromArray(json::array()), "[  ]");
    EXPECT_EQ(XKVJSON::JSONStringFromDictionary(json{{"level", "1-2"}}), "{ \"level\" : \"1-2\"  }");

    // The ordered type keeps insertion order, which lets the whole output be compared with one
    // literal; the default nlohmann type would sort the keys.
    json context = json::object();
    context["say \"hi\""] = "a \"quote\"\n";
    context["n"] = 12;
    context["ok"] = true;
    context["none"] = nullptr;
    context["list"] = json::array({1, "two", json::object()});
    const std::string text = XKVJSON::JSONStringFromDictionary(context);
    // The boolean comes out as 1, so parsing the text gives back a number. That is why the check
    // below asks for a successful parse and not for equality with the context.
    EXPECT_EQ(text, "{ \"say \\\"hi\\\"\" : \"a \\\"quote\\\"\\n\", \"n\" : 12, \"ok\" : 1, \"none\" : null, "
                    "\"list\" : [ 1, \"two\", {  }  ]  }");
    EXPECT_NO_THROW(json::parse(text)) << "always valid JSON";
}

class XKVChangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/xkv-install-XXXXXX";
        mFolder = ::mkdtemp(pattern);
        ServiceSettings::reset();
        ServiceSettings::load(mFolder, "");
        XKVInstallValues::reset();
        XKVDevice::reset();
    }
    void TearDown() override
    {
        ServiceSettings::reset();
        XKVInstallValues::reset();
        XKVDevice::reset();
        std::system(("rm -rf " + mFolder).c_str());
    }
    std::string mFolder;
};

TEST_F(XKVChangeTest, ScramblesWholeBlocksWithTheInstallKeyFromRunToRun)
{
    EXPECT_FALSE(DataChangeHelper::XKVChange(std::nullopt).has_value());
    // Sixteen bytes fill one block and give 32 hex digits, so no extra padding block is added; the
    // seventeenth byte opens a second block and doubles the length.
    const auto sixteen = DataChangeHelper::XKVChange(std::string(16, 'a'));
    const auto seventeen = DataChangeHelper::XKVChange(std::string(17, 'a'));
    ASSERT_TRUE(sixteen && seventeen);
    EXPECT_TRUE(std::regex_match(*sixteen, std::regex("[0-9a-f]{32}")));
    EXPECT_TRUE(std::regex_match(*seventeen, std::regex("[0-9a-f]{64}")));
    EXPECT_EQ(seventeen->substr(0, 32), *sixteen) << "ECB: the first block does not depend on the second";

    const std::string address = XKVDevice::macAddress();
    EXPECT_TRUE(std::regex_match(address, std::regex("([0-9A-F]{2}:){5}[0-9A-F]{2}"))) << address;
    EXPECT_EQ(XKVDevice::macInfo().size(), 64u);

    // A new run: nothing in memory, the same install folder.
    XKVInstallValues::reset();
    XKVDevice::reset();
    EXPECT_EQ(DataChangeHelper::XKVChange(std::string(16, 'a')), sixteen);
    EXPECT_EQ(XKVDevice::macAddress(), address);
}

// A FIFO there blocked the start; a link to a device was read without end.
TEST_F(XKVChangeTest, AnInstallFileThatIsNoRegularFileWithinItsCapIsMadeAnew)
{
    const std::string path = mFolder + "/analytics_install.plist";
    struct Case {
        // The function returns void because ASSERT macros need that, and a failed one leaves just
        // the lambda, not the test.
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"link to /dev/zero", [&] { ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0); }},
        {"too large", [&] { std::ofstream(path) << std::string(200 * 1024, ' '); }},
    };
    const int saved = Torvane::Logger::mMinimalSeverityToLog;
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file made in the previous round has to go first, since mkfifo and symlink fail on an
        // existing name. remove deletes a link itself, not what it points to.
        std::filesystem::remove(path);
        XKVInstallValues::reset();
        c.make();
        const std::string made = XKVInstallValues::value("id_key", 16);
        EXPECT_TRUE(std::regex_match(made, std::regex("[0-9a-f]{32}"))) << made;
        // symlink_status does not follow links, so a link left in place would fail here even if
        // its target were a regular file.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path))) << "replaced";
        XKVInstallValues::reset();
        EXPECT_EQ(XKVInstallValues::value("id_key", 16), made) << "kept for the next run";
    }
    Torvane::Logger::mMinimalSeverityToLog = saved;
}

TEST_F(XKVChangeTest, TheConfiguredKeyIsPlainAes128)
{
    ServiceSettings::set("analytics_id_key", "000102030405060708090a0b0c0d0e0f");
    const unsigned char key[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    // The remaining 13 bytes are zero, so the comparison below also fixes how XKVChange fills up a
    // short block.
    unsigned char block[16] = {'a', 'b', 'c'};
    unsigned char out[32];
    int length = 0;
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(context, EVP_aes_128_ecb(), nullptr, key, nullptr);
    // With padding off and exactly one block of input, the update call yields all 16 bytes and no
    // final call is needed.
    EVP_CIPHER_CTX_set_padding(context, 0);
    EVP_EncryptUpdate(context, out, &length, block, 16);
    EVP_CIPHER_CTX_free(context);
    std::string hex;
    char digits[3];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(digits, sizeof(digits), "%02x", out[i]);
        hex += digits;
    }
    EXPECT_EQ(DataChangeHelper::XKVChange(std::string("abc")), hex);
}

TEST(XKVCipherTest, Aes256CbcRoundTripsAndRefusesBrokenInput)
{
    const DataChangeHelper::Bytes key{'k', 'e', 'y'};
    const DataChangeHelper::Bytes iv(16, 7);
    const DataChangeHelper::Bytes plain{'h', 'e', 'l', 'l', 'o'};
    const auto changed = DataChangeHelper::changeData(plain, key, iv);
    ASSERT_TRUE(changed.has_value());
    EXPECT_EQ(changed->size(), 16u) << "PKCS #7 pads to a whole block";
    EXPECT_EQ(DataChangeHelper::revertData(*changed, key, iv), plain);
    EXPECT_NE(DataChangeHelper::changeData(plain, key, std::nullopt), changed) << "the IV counts";
    // Five bytes are not a multiple of the 16-byte block, so decryption yields no value instead of
    // partial data.
    EXPECT_FALSE(DataChangeHelper::revertData(DataChangeHelper::Bytes(5, 1), key, iv).has_value());

    const auto text = DataChangeHelper::changeBase64String("a secret é", "pass");
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(DataChangeHelper::revertBase64String(*text, "pass"), std::string("a secret é"));
    // One base64 character carries six bits, less than a byte, so there is nothing to decode.
    EXPECT_FALSE(DataChangeHelper::revertBase64String("Y", "pass").has_value());
}

} // namespace
