/*
 * Loads a tab-separated table of texts and answers lookups by key and language. loadScriptFromTSV
 * stores the language filter and asks for the file; loadedScriptFile receives it, and _parse
 * splits it into rows that _storeRow files under each wanted language. All state is static and
 * shared, so texts from several loads add up until reset. The remaining methods translate between
 * languages, their names and their device or ISO codes.
 */
#include "Text/TextManager.h"

#include "Containers/SharedPtr.h"
#include "IO/FileManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/PropertyList.h"
#include "Utilities/StringHelper.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace Torvane {

// Language, then key, then text. A key loaded twice for one language keeps the later text.
std::map<Language, std::map<std::string, std::string>> TextManager::mDictionary;
std::map<Language, std::map<std::string, TextManager::SubtitleInfo>> TextManager::mSubtitles;
Language TextManager::mCurrentLanguage = LANGUAGE_ENGLISH_NTSC;
std::vector<Language> TextManager::mLanguagesToLoad;

namespace {

const char* const kChannel = "Torvane";

struct LanguageInfo {
    const char* printed;
    // These must be lower case, because stringToLanguage lowers the given name before comparing.
    std::vector<const char*> names;
    const char* iso;
    const char* isoCountry;
};

// Indexed by Language.
const LanguageInfo kLanguages[] = {
    {"ENGLISH_NTSC", {"text_string", "dialogue", "english_ntsc", "english"}, "en", "en_US"},
    {"ENGLISH_PAL", {"english_pal"}, "en", "en_US"},
    {"FRENCH_NTSC", {"french_ntsc", "french"}, "fr", "fr_FR"},
    {"FRENCH_PAL", {"french_pal"}, "fr", "fr_FR"},
    {"ITALIAN", {"italian"}, "it", "it_IT"},
    {"GERMAN", {"german"}, "de", "de_DE"},
    {"SPANISH_NTSC", {"spanish_ntsc", "spanish"}, "es", "es_ES"},
    {"CASTILIANSPANISH", {"spanish_pal", "castilianspanish"}, "es-sp", "es_ES"},
    {"AMERICAN", {"american"}, "en", "en_US"},
    {"JAPANESE", {"japanese"}, "ja", "ja_JP"},
    {"KOREAN", {"korean"}, "ko", "ko_KR"},
    {"CHINESE - SIMPLIFIED", {"chinesesimple", "chinese - simplified"}, "zh-Hans", "zh_CN"},
    {"CHINESE - TRADITIONAL", {"chinesetraditional", "chinese - traditional"}, "zh-Hant", "zh_TW"},
    {"RUSSIAN", {"russian"}, "ru", "ru_RU"},
    {"DUTCH", {"dutch"}, "nl", "nl_NL"},
    {"CZECH", {"czech"}, "cs", "cs_CZ"},
    {"POLISH", {"polish"}, "pl", "pl_PL"},
    {"PORTUGUESE_BRAZILIAN", {"brazilianportuguese", "portuguese_brazilian"}, "pt", "pt_BR"},
};

// Null for values outside the table, LANGUAGE_UNKNOWN included, and callers supply a fallback. The
// table needs one entry per value below LANGUAGE_UNKNOWN, in enum order.
const LanguageInfo* info(Language language)
{
    const int index = static_cast<int>(language);
    if (index < 0 || index >= LANGUAGE_UNKNOWN)
        return nullptr;
    return &kLanguages[index];
}

// Device codes in the order they are tried, with the length compared.
struct DeviceCode {
    const char* prefix;
    Language language;
};

// English needs no entry, being the fallback. A bare zh matches neither Chinese prefix and so
// gives English too.
const DeviceCode kDeviceCodes[] = {
    {"es", LANGUAGE_SPANISH_NTSC},       {"fr", LANGUAGE_FRENCH_NTSC},
    {"de", LANGUAGE_GERMAN},             {"it", LANGUAGE_ITALIAN},
    {"ja", LANGUAGE_JAPANESE},           {"ko", LANGUAGE_KOREAN},
    {"zh-hans", LANGUAGE_CHINESE_SIMPLIFIED}, {"zh-hant", LANGUAGE_CHINESE_TRADITIONAL},
    {"ru", LANGUAGE_RUSSIAN},            {"nl", LANGUAGE_DUTCH},
    {"cs", LANGUAGE_CZECH},              {"pl", LANGUAGE_POLISH},
    {"pt", LANGUAGE_PORTUGUESE_BRAZILIAN},
};

bool isLineBreak(char c)
{
    return c == '\n' || c == '\r';
}

// The line feed that ends a row is read as the start of the next row's first cell, and is stripped
// here. Line feeds further inside a cell stay, so a text may span lines.
std::string withoutLeadingBreaks(const std::string& cell)
{
    const size_t first = cell.find_first_not_of("\r\n");
    return first == std::string::npos ? std::string() : cell.substr(first);
}

} // namespace

void TextManager::loadScriptFromTSV(const std::string& path, const std::vector<Language>& languages)
{
    // Held in a static until loadedScriptFile runs, so one load has to finish before another
    // begins. An empty list stores every column.
    mLanguagesToLoad = languages;
    FileManager::getInstancePtr()->readFile(path, SharedPtr<Callback>(new Callback(&TextManager::loadedScriptFile)),
                                            PropertyList(), FileManager::PP_PLATFORM_TAGS_FIRST);
}

void TextManager::loadedScriptFile(void* data)
{
    const auto* result = static_cast<const FileManager::ReadFileCallbackParameters*>(data);
    // Takes ownership, so the buffer must come from new char[] and is freed on every return.
    const std::unique_ptr<char[]> buffer(result->buffer);
    if (!buffer) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Text table not found: %s\n", result->path.c_str());
        return;
    }
    _parse(result->path, buffer.get(), result->length);
    mLanguagesToLoad.clear();
}

void TextManager::_parse(const std::string& path, const char* data, size_t length)
{
    const char* const end = data + length;
    const char* headerEnd = data;
    while (headerEnd < end && *headerEnd != '\n' && *headerEnd != '\r')
        ++headerEnd;
    std::string header(data, headerEnd);
    // A UTF-8 byte order mark would become part of the first field and make the TEXT_ID test fail.
    if (header.compare(0, 3, "\xEF\xBB\xBF") == 0)
        header.erase(0, 3);
    const std::vector<std::string> fields = StringHelper::split(header, '\t');
    if (fields.empty() || fields[0] != "TEXT_ID") {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Text table %s: header does not begin with TEXT_ID\n",
                       path.c_str());
        return;
    }

    // Header field i maps to columns[i - 1]. An unrecognised name still takes a place, as
    // LANGUAGE_UNKNOWN, so the columns after it stay aligned.
    std::vector<Language> columns;
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "===PARSED COLUMNS===\n");
    for (size_t i = 1; i < fields.size(); ++i) {
        Language language;
        stringToLanguage(fields[i], language);
        columns.push_back(language);
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "column [%zu] is %s\n", i,
                       languageToString(language).c_str());
    }
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "====================\n");

    const char* const body = headerEnd < end ? headerEnd + 1 : end;
    std::vector<std::string> row;
    std::string cell;
    bool skippingRestOfLine = false;
    for (const char* p = body; p < end; ++p) {
        const char c = *p;
        if (skippingRestOfLine) {
            skippingRestOfLine = !isLineBreak(c);
            continue;
        }
        if (c == '\r')
            continue;
        if (c != '\t') {
            cell += c;
            continue;
        }
        row.push_back(withoutLeadingBreaks(cell));
        cell.clear();
        // Each cell ends with a tab, the last one included, so with 3 header fields a row is
        // complete at its third tab.
        if (row.size() < fields.size())
            continue;
        // A whole row is followed by a line break or the end: anything else
        // means a tab too many or too few somewhere in it, and storing it
        // would shift every later row into the wrong columns.
        // Tables saved with CR, LF or CR LF line ends must load the same rows.
        const char* next = p + 1;
        // With 3 fields, a row with only two tabs runs on into the next line: its third tab is the
        // one after the next key, text follows it, and both lines are skipped.
        if (next == end || isLineBreak(*next)) {
            _storeRow(row, columns);
        } else {
            Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Text table %s: malformed row at key [%s] skipped\n",
                           path.c_str(), row[0].c_str());
            skippingRestOfLine = true;
        }
        row.clear();
    }
    // Line breaks left after the last row are not an incomplete row, so they are stripped before
    // the test.
    if (!row.empty() || !withoutLeadingBreaks(cell).empty()) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Text table %s: incomplete last row skipped\n",
                       path.c_str());
    }

    // A load for exactly one language also makes it current, provided some data is left after the
    // header. This has to run before loadedScriptFile clears the filter.
    if (mLanguagesToLoad.size() == 1 && body < end)
        mCurrentLanguage = mLanguagesToLoad[0];
}

// The row is as long as the header, so each text has its column. An empty cell is stored as an
// empty text and counts as present in lookups.
void TextManager::_storeRow(const std::vector<std::string>& row, const std::vector<Language>& columns)
{
    const std::string& key = row[0];
    for (size_t column = 1; column < row.size(); ++column) {
        const Language language = columns[column - 1];
        if (!mLanguagesToLoad.empty() &&
            std::find(mLanguagesToLoad.begin(), mLanguagesToLoad.end(), language) == mLanguagesToLoad.end())
            continue;
        mDictionary[language][key] = row[column];
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "Inserted \"%s\" into %s at key %s\n",
                       row[column].c_str(), languageToString(language).c_str(), key.c_str());
    }
}

std::string TextManager::getString(const std::string& key)
{
    return getString(key, mCurrentLanguage);
}

// A failed lookup returns the key with a marker: MENU gives MENU*L* when the language has no table
// and MENU*S* when only the key is absent. Using operator[] instead of find would add an empty
// table and turn the first case into the second.
std::string TextManager::getString(const std::string& key, Language language)
{
    if (key.empty())
        return std::string();
    auto table = mDictionary.find(language);
    if (table == mDictionary.end())
        return key + "*L*";
    auto text = table->second.find(key);
    if (text == table->second.end())
        return key + "*S*";
    return text->second;
}

bool TextManager::stringExists(const std::string& key)
{
    auto table = mDictionary.find(mCurrentLanguage);
    return table != mDictionary.end() && table->second.count(key) != 0;
}

bool TextManager::subtitleExists(const std::string& key)
{
    return subtitleExists(key, mCurrentLanguage);
}

bool TextManager::subtitleExists(const std::string& key, Language language)
{
    if (key.empty())
        return false;
    auto table = mSubtitles.find(language);
    return table != mSubtitles.end() && table->second.count(key) != 0;
}

// Writes language on failure too, as LANGUAGE_UNKNOWN, so _parse can ignore the result. French is
// lowered to french and gives LANGUAGE_FRENCH_NTSC.
bool TextManager::stringToLanguage(const std::string& name, Language& language)
{
    const std::string lower = StringHelper::toLower(name);
    for (int i = 0; i < LANGUAGE_UNKNOWN; ++i) {
        for (const char* accepted : kLanguages[i].names) {
            if (lower == accepted) {
                language = static_cast<Language>(i);
                return true;
            }
        }
    }
    language = LANGUAGE_UNKNOWN;
    return false;
}

// Each printed name, once lowered, is among that language's accepted names, so stringToLanguage
// can read it back.
std::string TextManager::languageToString(Language language)
{
    const LanguageInfo* known = info(language);
    return known ? known->printed : "UNKNOWN LANGUAGE";
}

Language TextManager::CountryInfoToLanguage(const std::string& code)
{
    const std::string lower = StringHelper::toLower(code);
    for (const DeviceCode& device : kDeviceCodes) {
        // Only the prefix counts, so fr-CA gives French, and zh-Hant-TW matches on its first seven
        // characters. A code shorter than the prefix does not match.
        if (lower.compare(0, std::strlen(device.prefix), device.prefix) == 0)
            return device.language;
    }
    return LANGUAGE_ENGLISH_NTSC;
}

// Several languages share a code, such as en for both ENGLISH entries and AMERICAN, so a code does
// not lead back to one language.
std::string TextManager::getISOCodeForLanguage(Language language)
{
    const LanguageInfo* known = info(language);
    return known ? known->iso : "en";
}

std::string TextManager::getISOCodeForCurrentLanguage()
{
    return getISOCodeForLanguage(mCurrentLanguage);
}

std::string TextManager::getISOLanguageCountryCodeForLanguage(Language language)
{
    const LanguageInfo* known = info(language);
    return known ? known->isoCountry : "en-US";
}

std::string TextManager::getISOLanguageCountryCodeForCurrentLanguage()
{
    return getISOLanguageCountryCodeForLanguage(mCurrentLanguage);
}

// Puts the shared state back to its starting values, so texts must be loaded again before lookups
// find them.
void TextManager::reset()
{
    mDictionary.clear();
    mSubtitles.clear();
    mCurrentLanguage = LANGUAGE_ENGLISH_NTSC;
    mLanguagesToLoad.clear();
}

} // namespace Torvane
