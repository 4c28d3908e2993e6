/*
 * Checks how tab-separated text tables are parsed into one dictionary per language and how texts
 * are then looked up. Fixture tests load tables either from the fixtures folder with
 * loadScriptFromTSV or from inline bytes with feed, which calls the parser directly. TextManager
 * keeps its dictionary, current language and language filter in statics, so the fixture resets it
 * before and after each test. The language name and code tests run without the fixture and load no
 * table.
 */
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Text/TextManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Torvane;

namespace {

class TextManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TextManager::reset();
        FileManager::reset();
        FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(TEST_FIXTURES_DIR "/text", 0);
    }

    void TearDown() override
    {
        TextManager::reset();
        FileManager::reset();
    }

    // Hands the bytes to the parser as the file manager would.
    static void feed(const std::string& bytes, const std::vector<Language>& filter = {})
    {
        // The parser takes its filter from this static, so it has to be set before
        // loadedScriptFile runs. An empty filter keeps all columns.
        TextManager::mLanguagesToLoad = filter;
        // The copy is exactly as long as bytes and has no terminator, so parsing must go by the
        // size passed with it.
        char* buffer = new char[bytes.size()];
        std::memcpy(buffer, bytes.data(), bytes.size());
        const PropertyList userData;
        FileManager::ReadFileCallbackParameters result{"/t.txt", buffer, bytes.size(), "/t.txt", "TEST", &userData};
        TextManager::loadedScriptFile(&result);
    }
};

// Two markers tell the misses apart: *L* means the language has no table, *S* means its table
// lacks the key. Keys are case-sensitive, so "play" misses where "PLAY" is found. An empty key
// gives an empty string with or without a table.
TEST_F(TextManagerTest, MissingTextsShowTheirMarkers)
{
    EXPECT_EQ(TextManager::getString(""), "");
    EXPECT_EQ(TextManager::getString("PLAY"), "PLAY*L*");
    // Data rows close their last cell with a tab before the line end, while the header doesn't.
    // That tab is what lets a cell contain line breaks of its own.
    feed("TEXT_ID\tEnglish\nPLAY\tPlay\t\n");
    EXPECT_EQ(TextManager::getString(""), "");
    EXPECT_EQ(TextManager::getString("PLAY"), "Play");
    EXPECT_EQ(TextManager::getString("play"), "play*S*");
    EXPECT_EQ(TextManager::getString("PLAY", LANGUAGE_GERMAN), "PLAY*L*");
}

TEST_F(TextManagerTest, FilteredLoadKeepsOneColumnAndSelectsIt)
{
    TextManager::loadScriptFromTSV("/languages.txt", {LANGUAGE_FRENCH_NTSC});
    EXPECT_EQ(TextManager::mCurrentLanguage, LANGUAGE_FRENCH_NTSC);
    // The filter is used up by a successful load, so it doesn't limit the next one.
    EXPECT_TRUE(TextManager::mLanguagesToLoad.empty());
    EXPECT_EQ(TextManager::mDictionary.size(), 1u);
    EXPECT_EQ(TextManager::getString("HELLO"), "Bonjour");
    // A hex escape runs on for as long as hex digits follow. Here the r ends \xA8; a letter from a
    // to f would be swallowed into it.
    EXPECT_EQ(TextManager::getString("TWO_LINES"), "Premi\xC3\xA8re ligne\nseconde ligne");
    EXPECT_EQ(TextManager::getString("HELLO", LANGUAGE_ENGLISH_NTSC), "HELLO*L*");
}

// The second load merges key by key: PLAY takes the new text in both languages, while HELLO and
// TWO_LINES keep theirs. With no filter the current language stays as it was.
TEST_F(TextManagerTest, LaterTableOverridesKeysAndKeepsTheRest)
{
    TextManager::loadScriptFromTSV("/languages.txt", {});
    TextManager::loadScriptFromTSV("/update.txt", {});
    EXPECT_EQ(TextManager::mCurrentLanguage, LANGUAGE_ENGLISH_NTSC);
    EXPECT_EQ(TextManager::getString("PLAY"), "Play now");
    EXPECT_EQ(TextManager::getString("PLAY", LANGUAGE_FRENCH_NTSC), "Jouer maintenant");
    EXPECT_EQ(TextManager::getString("HELLO"), "Hello");
    EXPECT_EQ(TextManager::getString("TWO_LINES"), "First line\nsecond line");
    EXPECT_EQ(TextManager::getString("NEW", LANGUAGE_FRENCH_NTSC), "Nouveau");
}

// The switch to a single filtered language happens only once a table is parsed, so the current
// language stays English here. The filter also stays set, unlike after a successful load.
TEST_F(TextManagerTest, MissingTableChangesNothing)
{
    testing::internal::CaptureStderr();
    TextManager::loadScriptFromTSV("/absent.txt", {LANGUAGE_FRENCH_NTSC});
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Text table not found: /absent.txt"), std::string::npos);
    EXPECT_TRUE(TextManager::mDictionary.empty());
    EXPECT_EQ(TextManager::mCurrentLanguage, LANGUAGE_ENGLISH_NTSC);
    EXPECT_EQ(TextManager::mLanguagesToLoad, std::vector<Language>{LANGUAGE_FRENCH_NTSC});
}

// A row with a tab too many or too few would shift every later row into the
// wrong columns; it is dropped instead and the table goes on.
TEST_F(TextManagerTest, MalformedRowsAreSkippedAndLogged)
{
    testing::internal::CaptureStderr();
    TextManager::loadScriptFromTSV("/malformed.txt", {});
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("malformed row at key [NO_LAST_TAB]"), std::string::npos) << log;
    EXPECT_NE(log.find("malformed row at key [EXTRA_TAB]"), std::string::npos);
    EXPECT_NE(log.find("malformed row at key [TOO_SHORT]"), std::string::npos);
    EXPECT_NE(log.find("incomplete last row"), std::string::npos);

    EXPECT_EQ(TextManager::getString("GOOD_1"), "One");
    EXPECT_EQ(TextManager::getString("GOOD_3", LANGUAGE_FRENCH_NTSC), "Cinq");
    // Two entries per language show that no bad row got in. A row end swallowed by a neighbouring
    // cell would leave a line break in its text, which the inner loop looks for.
    for (const auto& table : TextManager::mDictionary) {
        EXPECT_EQ(table.second.size(), 2u) << table.first;
        for (const auto& entry : table.second)
            EXPECT_EQ(entry.second.find('\n'), std::string::npos) << entry.second;
    }
}

// Each case starts from a reset manager and looks up one key in one named language, so the cases
// don't depend on each other or on the current language.
TEST_F(TextManagerTest, CellsAndColumns)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<Language> filter;
        Language language;
        const char* key;
        const char* expected;
    };
    // In the first case the blank line before K is dropped and the cell "\r\nword\nsecond" loses
    // only its leading break. Column names with no known language share the LANGUAGE_UNKNOWN table
    // unless a filter is set. "dialogue" is another name for English, so its column overwrites the
    // one before it.
    const Case cases[] = {
        {"leading breaks removed, inner kept", "TEXT_ID\tEnglish\n\r\nK\t\r\nword\nsecond\t\n", {},
         LANGUAGE_ENGLISH_NTSC, "K", "word\nsecond"},
        {"byte-order mark", "\xEF\xBB\xBFTEXT_ID\tEnglish\nK\tv\t\n", {}, LANGUAGE_ENGLISH_NTSC, "K", "v"},
        {"column names in any case", "TEXT_ID\tcHiNeSeTrAdItIoNaL\nK\tv\t\n", {},
         LANGUAGE_CHINESE_TRADITIONAL, "K", "v"},
        {"unknown column kept without a filter", "TEXT_ID\tKlingon\nK\tv\t\n", {}, LANGUAGE_UNKNOWN, "K", "v"},
        {"unknown column dropped with a filter", "TEXT_ID\tKlingon\nK\tv\t\n", {LANGUAGE_ENGLISH_NTSC},
         LANGUAGE_UNKNOWN, "K", "K*L*"},
        {"same language twice: later column wins", "TEXT_ID\tEnglish\tdialogue\nK\tfirst\tsecond\t\n", {},
         LANGUAGE_ENGLISH_NTSC, "K", "second"},
        {"header is not TEXT_ID", "KEY\tEnglish\nK\tv\t\n", {}, LANGUAGE_ENGLISH_NTSC, "K", "K*L*"},
        {"only TEXT_ID loads no text", "TEXT_ID\nK\t\n", {}, LANGUAGE_ENGLISH_NTSC, "K", "K*L*"},
        {"empty cell", "TEXT_ID\tEnglish\nK\t\t\n", {}, LANGUAGE_ENGLISH_NTSC, "K", ""},
        {"carriage-return header", "TEXT_ID\tEnglish\rK\tv\t\r", {}, LANGUAGE_ENGLISH_NTSC, "K", "v"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextManager::reset();
        // The log is captured and thrown away; only the lookup is judged here.
        testing::internal::CaptureStderr();
        feed(c.bytes, c.filter);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(TextManager::getString(c.key, c.language), c.expected);
    }
}

TEST_F(TextManagerTest, EveryLineEndStyleLoadsTheSameRows)
{
    // {EOL} stands for the line end under test; the third row is malformed, so
    // skipping it must also stop at that line end.
    const std::string table = "TEXT_ID\tEnglish\tFrench{EOL}"
                              "PLAY\tPlay\tJouer\t{EOL}"
                              "QUIT\tQuit\tQuitter\t{EOL}"
                              "BAD\tx\ty\tz\t{EOL}"
                              "HELLO\tHello\tBonjour\t{EOL}";
    // Replaces the marks in turn, cycling through ends. For the mixed style the five marks become
    // CR, CR LF, LF, CR and CR LF, so the malformed row ends in a lone CR. The loop returns when
    // no mark is left.
    const auto withEnds = [&table](const std::vector<std::string>& ends) {
        std::string bytes;
        size_t at = 0;
        for (size_t i = 0;; ++i) {
            const size_t mark = table.find("{EOL}", at);
            if (mark == std::string::npos)
                return bytes + table.substr(at);
            bytes += table.substr(at, mark - at) + ends[i % ends.size()];
            // 5 is the length of "{EOL}".
            at = mark + 5;
        }
    };
    const std::pair<const char*, std::vector<std::string>> styles[] = {
        {"LF", {"\n"}}, {"CR", {"\r"}}, {"CR LF", {"\r\n"}}, {"mixed", {"\r", "\r\n", "\n"}}};
    for (const auto& style : styles) {
        SCOPED_TRACE(style.first);
        TextManager::reset();
        testing::internal::CaptureStderr();
        feed(withEnds(style.second));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("malformed row at key [BAD]"), std::string::npos) << log;
        EXPECT_EQ(TextManager::getString("PLAY"), "Play");
        EXPECT_EQ(TextManager::getString("QUIT", LANGUAGE_FRENCH_NTSC), "Quitter");
        EXPECT_EQ(TextManager::getString("HELLO"), "Hello");
        EXPECT_EQ(TextManager::getString("HELLO", LANGUAGE_FRENCH_NTSC), "Bonjour");
        // PLAY, QUIT and HELLO remain; BAD has three cells for two languages and is left out.
        EXPECT_EQ(TextManager::mDictionary[LANGUAGE_ENGLISH_NTSC].size(), 3u);
    }
}

// The three feeds share one state, with no reset between them. A header without rows doesn't
// switch the language, and the second feed does. The third has two languages in its filter, so
// German simply stays selected from before, although Polish is listed first.
TEST_F(TextManagerTest, SingleLanguageFilterSelectsItOnlyForANonEmptyBody)
{
    feed("TEXT_ID\tGerman\n", {LANGUAGE_GERMAN});
    EXPECT_EQ(TextManager::mCurrentLanguage, LANGUAGE_ENGLISH_NTSC);
    feed("TEXT_ID\tGerman\nK\tv\t\n", {LANGUAGE_GERMAN});
    EXPECT_EQ(TextManager::mCurrentLanguage, LANGUAGE_GERMAN);
    feed("TEXT_ID\tGerman\tPolish\nK\tv\tw\t\n", {LANGUAGE_POLISH, LANGUAGE_GERMAN});
    EXPECT_EQ(TextManager::mCurrentLanguage, LANGUAGE_GERMAN);
    EXPECT_EQ(TextManager::getString("K", LANGUAGE_POLISH), "w");
}

TEST(TextManagerLanguageTest, DeviceCodes)
{
    struct Case {
        const char* code;
        Language language;
    };
    // English is the fallback. "zh-Hant-TW" is matched by its script with the region ignored, but
    // "zh-HK" names no script and "zh-han" only part of one, so both fall back. So do codes too
    // short to name a language, such as "c" and the empty string. "PT-br" shows that letter case
    // doesn't matter.
    const Case cases[] = {
        {"EN-gb", LANGUAGE_ENGLISH_NTSC}, {"PT-br", LANGUAGE_PORTUGUESE_BRAZILIAN},
        {"zh-Hant-TW", LANGUAGE_CHINESE_TRADITIONAL}, {"zh-Hans", LANGUAGE_CHINESE_SIMPLIFIED},
        {"es-MX", LANGUAGE_SPANISH_NTSC}, {"zh-HK", LANGUAGE_ENGLISH_NTSC},
        {"ja", LANGUAGE_JAPANESE}, {"c", LANGUAGE_ENGLISH_NTSC},
        {"", LANGUAGE_ENGLISH_NTSC}, {"zh-han", LANGUAGE_ENGLISH_NTSC},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextManager::CountryInfoToLanguage(c.code), c.language) << c.code;
}

TEST(TextManagerLanguageTest, NamesAndCodes)
{
    Language language = LANGUAGE_GERMAN;
    EXPECT_TRUE(TextManager::stringToLanguage("Spanish_PAL", language));
    EXPECT_EQ(language, LANGUAGE_CASTILIAN_SPANISH);
    EXPECT_TRUE(TextManager::stringToLanguage("Chinese - Simplified", language));
    EXPECT_EQ(language, LANGUAGE_CHINESE_SIMPLIFIED);
    // A failed match overwrites the output with LANGUAGE_UNKNOWN, so callers can't count on their
    // earlier value surviving.
    EXPECT_FALSE(TextManager::stringToLanguage("englis", language));
    EXPECT_EQ(language, LANGUAGE_UNKNOWN);

    EXPECT_EQ(TextManager::languageToString(LANGUAGE_CHINESE_TRADITIONAL), "CHINESE - TRADITIONAL");
    // Values beyond either end of the enum must give a text and not index outside a name table.
    EXPECT_EQ(TextManager::languageToString(static_cast<Language>(42)), "UNKNOWN LANGUAGE");
    EXPECT_EQ(TextManager::languageToString(static_cast<Language>(-1)), "UNKNOWN LANGUAGE");
    // The separator differs between languages: "en-US" here but "en_US" for American, so code that
    // splits these strings has to accept both.
    EXPECT_EQ(TextManager::getISOLanguageCountryCodeForLanguage(LANGUAGE_UNKNOWN), "en-US");
    EXPECT_EQ(TextManager::getISOLanguageCountryCodeForLanguage(LANGUAGE_AMERICAN), "en_US");
    EXPECT_EQ(TextManager::getISOCodeForLanguage(LANGUAGE_CASTILIAN_SPANISH), "es-sp");
    EXPECT_EQ(TextManager::getISOCodeForLanguage(LANGUAGE_CHINESE_SIMPLIFIED), "zh-Hans");

    // Every printed name reads back as its own language.
    for (int i = 0; i < LANGUAGE_UNKNOWN; ++i) {
        // The loop relies on languages being numbered from 0 without gaps up to LANGUAGE_UNKNOWN.
        // One numbered after it would not be checked.
        const Language original = static_cast<Language>(i);
        EXPECT_TRUE(TextManager::stringToLanguage(TextManager::languageToString(original), language)) << i;
        EXPECT_EQ(language, original);
    }
}

// No subtitles are loaded here, so the answer is false for an empty key, a named key and a named
// key with a language.
TEST(TextManagerLanguageTest, SubtitlesAreNeverFilled)
{
    EXPECT_FALSE(TextManager::subtitleExists(""));
    EXPECT_FALSE(TextManager::subtitleExists("INTRO"));
    EXPECT_FALSE(TextManager::subtitleExists("INTRO", LANGUAGE_FRENCH_NTSC));
}

} // namespace
