/*
 * Runs the property list writer and reader against each other: what is written must read back with
 * the same values, while malformed or oversized input must give no value at all. It also covers
 * texts that XML cannot hold and writing to disk with symbolic links in the way. There is no
 * fixture, so a test that provokes log output changes the logger's threshold itself and puts the
 * saved one back.
 */
#include "IO/XML/PropertyListReader.h"
#include "IO/XML/PropertyListWriter.h"
#include "Utilities/Logger.h"

#include "support/LogLines.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using Torvane::PropertyListReader;
using Torvane::PropertyListValue;
using Torvane::PropertyListWriter;

namespace {

// Passes pointer and size rather than a C string, so the text reaches the reader with its full
// length. An empty optional means the list was refused.
std::optional<PropertyListValue> parse(const std::string& text)
{
    return PropertyListReader::parse(text.data(), text.size(), "test");
}

std::string wrap(const std::string& value)
{
    return "<?xml version=\"1.0\"?><plist version=\"1.0\">" + value + "</plist>";
}

TEST(PropertyListCodecTest, EveryTypeSurvivesAWriteAndARead)
{
    PropertyListValue root = PropertyListValue::makeDictionary();
    // Holds the characters that markup must escape, a letter of two bytes and a Windows line end.
    // XML parsers turn a raw carriage return and line feed into a line feed alone, so the return
    // survives only when it is written as a character reference.
    root.set("zeta text", "a <b> & \"c\" é\r\n");
    // This is -(2^53 + 1), which a double cannot hold: a detour through floating point would come
    // back as -9007199254740992.
    root.set("alpha", int64_t(-9007199254740993));
    root.set("real", 0.1);
    root.set("yes", true);
    root.set("no", false);
    root.set("when", PropertyListValue::makeDate("2026-12-15T06:00:00Z"));
    // The bytes include 0 and 255, which would show a cut at a terminator or a mix-up of signs.
    root.set("bytes", std::vector<uint8_t>{0, 1, 2, 255});
    PropertyListValue list = PropertyListValue::makeArray();
    list.array().push_back("one");
    list.array().push_back(PropertyListValue::makeDictionary());
    root.set("list", list);

    const std::string text = PropertyListWriter::write(root);
    const auto back = parse(text);
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->dictionary().size(), root.dictionary().size());
    EXPECT_EQ(back->dictionary().front().first, "zeta text") << "document order is kept";
    EXPECT_EQ(back->find("zeta text")->text(), "a <b> & \"c\" é\r\n");
    EXPECT_EQ(back->find("alpha")->integer(), int64_t(-9007199254740993));
    EXPECT_DOUBLE_EQ(back->find("real")->real(), 0.1);
    EXPECT_TRUE(back->find("yes")->boolean());
    EXPECT_FALSE(back->find("no")->boolean());
    EXPECT_EQ(back->find("when")->type(), PropertyListValue::Type::Date);
    EXPECT_EQ(back->find("bytes")->bytes(), (std::vector<uint8_t>{0, 1, 2, 255}));
    ASSERT_EQ(back->find("list")->array().size(), 2u);
    EXPECT_TRUE(back->find("list")->array()[1].isDictionary());
    // Comparing the whole text also covers what the checks above leave out, such as the digits of
    // the date and the first element of the array.
    EXPECT_EQ(PropertyListWriter::write(*back), text) << "writing is stable";
}

TEST(PropertyListCodecTest, MalformedListsAreRefused)
{
    const int saved = Torvane::Logger::mMinimalSeverityToLog;
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    // A hundred nested arrays are properly closed and differ from a valid list only in their
    // depth, so the reader has to limit nesting.
    std::string deep;
    for (int i = 0; i < 100; ++i)
        deep += "<array>";
    for (int i = 0; i < 100; ++i)
        deep += "</array>";
    // Many of these are well-formed XML that breaks the rules of a property list: no value or two
    // values under plist, a key without a value, a value without a key, a key given twice. The
    // long integer is refused because it exceeds 64 bits, instead of being clamped or wrapped.
    const std::string cases[] = {
        "",
        "not xml",
        "<root><string>a</string></root>",
        wrap(""),
        wrap("<string>a</string><string>b</string>"),
        wrap("<dict><key>a</key></dict>"),
        wrap("<dict><string>a</string><string>b</string></dict>"),
        wrap("<dict><key>a</key><true/><key>a</key><false/></dict>"),
        wrap("<integer>12x</integer>"),
        wrap("<integer>99999999999999999999</integer>"),
        wrap("<real>one</real>"),
        wrap("<data>!!</data>"),
        wrap("<unknown/>"),
        wrap(deep),
        "<!DOCTYPE plist [<!ENTITY e \"x\">]><plist><string>&e;</string></plist>",
        std::string("bplist00\x01\x02", 10),
    };
    for (const std::string& text : cases)
        EXPECT_FALSE(parse(text).has_value()) << text.substr(0, 80);
    Torvane::Logger::mMinimalSeverityToLog = saved;
}

TEST(PropertyListCodecTest, SizeCapAppliesBeforeParsing)
{
    const std::string text = wrap("<string>" + std::string(100, 'a') + "</string>");
    // The cap is inclusive: a text of exactly that many bytes loads, and the same text with a cap
    // one byte lower is refused.
    EXPECT_TRUE(PropertyListReader::parse(text.data(), text.size(), "t", text.size()).has_value());
    const int saved = Torvane::Logger::mMinimalSeverityToLog;
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    EXPECT_FALSE(PropertyListReader::parse(text.data(), text.size(), "t", text.size() - 1).has_value());
    Torvane::Logger::mMinimalSeverityToLog = saved;
}

// What cannot be carried by XML is replaced, so every written list reads back:
// a bad byte used to make the whole file unreadable.
TEST(PropertyListCodecTest, TextsThatXMLCannotCarryAreWrittenWithReplacementCharacters)
{
    // The three bytes of U+FFFD in UTF-8.
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        std::string text;
        std::string expected;
    };
    std::vector<Case> cases;
    // XML 1.0 allows only tab, line feed and carriage return among these 32 characters, so the
    // other 29 must each become one replacement. The first round puts a null byte in the middle of
    // the text, which must not end it early.
    for (int c = 0; c < 0x20; ++c) {
        const std::string text = std::string("a") + static_cast<char>(c) + "b";
        const bool kept = c == '\t' || c == '\n' || c == '\r';
        cases.push_back({text, kept ? text : "a" + fffd + "b"});
    }
    // A broken sequence gives one replacement for each longest part that could still have become a
    // character. E2 82 is such a part and gives one, while E0 can never be followed by 80, so E0
    // 80 AF gives three. U+FFFF and U+FFFE are encoded correctly but barred from XML, hence one
    // replacement for three bytes.
    const std::vector<Case> encodings = {
        {"\x7f plain \xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E", "\x7f plain \xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E"},
        {"a\x80z", "a" + fffd + "z"},                              // lone continuation byte
        {"a\xff", "a" + fffd},                                     // never a UTF-8 byte
        {"\xC0\xAF", fffd + fffd},                                 // overlong "/", two bytes
        {"\xE0\x80\xAF", fffd + fffd + fffd},                      // overlong "/", three bytes
        {"\xED\xA0\x80", fffd + fffd + fffd},                      // a surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},           // above U+10FFFF
        {"x\xE2\x82", "x" + fffd},                                 // cut short at the end
        {"\xE2\x82x", fffd + "x"},                                 // cut short before ASCII
        {"\xEF\xBF\xBF\xEF\xBF\xBE", fffd + fffd},                 // no XML characters
    };
    cases.insert(cases.end(), encodings.begin(), encodings.end());

    const int saved = Torvane::Logger::mMinimalSeverityToLog;
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_VERBOSE;
    for (const Case& c : cases) {
        PropertyListValue root = PropertyListValue::makeDictionary();
        root.set("value", c.text);
        // The same text goes into a key, because keys are written as XML text too and would spoil
        // the file just as well.
        root.set("key " + c.text, "k");
        const std::string text = PropertyListWriter::write(root);
        const auto back = parse(text);
        ASSERT_TRUE(back.has_value()) << ::testing::PrintToString(c.text);
        ASSERT_NE(back->find("value"), nullptr);
        EXPECT_EQ(back->find("value")->text(), c.expected) << ::testing::PrintToString(c.text);
        EXPECT_NE(back->find("key " + c.expected), nullptr) << "keys too: " << ::testing::PrintToString(c.text);
    }

    PropertyListValue list = PropertyListValue::makeArray();
    list.array().push_back("clean");
    // Captured around a single write, so that a warning from the loop above cannot be mistaken for
    // one about this list.
    TestSupport::StderrCapture clean(::testing::TempDir() + "plist-clean.log");
    PropertyListWriter::write(list);
    EXPECT_EQ(clean.release().find("U+FFFD"), std::string::npos) << "nothing changed, nothing said";
    list.array().push_back("\x01");
    list.array().push_back("\xff");
    TestSupport::StderrCapture changed(::testing::TempDir() + "plist-changed.log");
    PropertyListWriter::write(list);
    const std::string log = changed.release();
    // Restored before the assertions below, since a failing ASSERT leaves the test at once.
    Torvane::Logger::mMinimalSeverityToLog = saved;
    // Two elements were changed, yet the mark may occur once: the second search starts one
    // character after the first hit and must find nothing.
    const size_t first = log.find("U+FFFD");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log.find("U+FFFD", first + 1), std::string::npos) << "one warning for the list: " << log;
    EXPECT_NE(log.find("WARN"), std::string::npos) << log;
}

} // namespace

namespace {

// Binary mode keeps each byte as it is. A file that cannot be opened reads as an empty string,
// which then fails the comparison or the parse.
std::string fileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

// A link planted beside or at the list's name never carries the write to the
// file it leads to: one at the name is replaced by the list.
TEST(PropertyListCodecTest, AWrittenListNeverGoesThroughALinkToAnotherFolder)
{
    namespace fs = std::filesystem;
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array, and
    // the paths may be built only after the call.
    char pattern[] = "/tmp/plist-write-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path top = pattern, user = top / "user", outside = top / "outside";
    const fs::path list = user / "catalog.plist", victim = outside / "victim";
    struct Case {
        const char* name;
        fs::path link; // made to lead to the victim outside
        bool written;
    };
    // An empty path means that no link is made, which shows that the plain write works in the same
    // folders.
    const Case cases[] = {
        {"a link at the old fixed temporary name", fs::path(list.string() + ".tmp"), true},
        {"a link at the name itself", list, true},
        {"nothing in the way", fs::path(), true},
    };
    const int savedSeverity = Torvane::Logger::mMinimalSeverityToLog;
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    PropertyListValue value = PropertyListValue::makeDictionary();
    value.set("key", std::string("value"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both folders are built anew for each case, so a list left by one case cannot pass for
        // the result of the next. remove_all deletes a link itself and does not follow it.
        fs::remove_all(user);
        fs::remove_all(outside);
        fs::create_directories(user);
        fs::create_directories(outside);
        std::ofstream(victim) << "untouched";
        if (!c.link.empty())
            fs::create_symlink(victim, c.link);
        EXPECT_EQ(PropertyListWriter::writeFile(list.string(), value), c.written);
        EXPECT_EQ(fileText(victim), "untouched");
        if (c.written) {
            // symlink_status looks at the name itself. A plain status would follow a link and
            // report a regular file even if the link were still there.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(list)));
            const std::string text = fileText(list);
            EXPECT_TRUE(parse(text).has_value()) << text;
        }
    }
    Torvane::Logger::mMinimalSeverityToLog = savedSeverity;
    fs::remove_all(top);
}
