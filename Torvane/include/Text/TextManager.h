#pragma once

#include "Text/Language.h"

#include <map>
#include <string>
#include <vector>

namespace Torvane {

// The localised texts: tab-separated tables read through the file manager,
// one text per key and language. Texts are the table's bytes (UTF-8), keys
// compare byte for byte.
//
// Table format: a header line "TEXT_ID<tab>language<tab>..." (an optional
// UTF-8 byte-order mark before it), then rows of cells, every cell ended by a
// tab: the key, then one text per language column. A row's last tab is
// followed by a line break; line feeds inside a text belong to it, line
// breaks at the start of a cell do not. A row that does not fit this is
// skipped and logged.
class TextManager {
public:
    struct SubtitleInfo {
        std::string text;
        std::string soundName;
    };

    static std::map<Language, std::map<std::string, std::string>> mDictionary;
    static std::map<Language, std::map<std::string, SubtitleInfo>> mSubtitles;
    static Language mCurrentLanguage;
    // Columns to keep from the table being read; empty keeps every column.
    static std::vector<Language> mLanguagesToLoad;

    // Adds the table's texts to those already loaded (a key already present
    // takes the new text).
    static void loadScriptFromTSV(const std::string& path, const std::vector<Language>& languages);
    // The file manager's read callback; takes a ReadFileCallbackParameters.
    static void loadedScriptFile(void* data);

    // A missing language gives the key followed by "*L*", a missing key in a
    // loaded language the key followed by "*S*"; the empty key gives "".
    static std::string getString(const std::string& key);
    static std::string getString(const std::string& key, Language language);
    // Whether the current language's table holds the key.
    static bool stringExists(const std::string& key);

    static bool subtitleExists(const std::string& key);
    static bool subtitleExists(const std::string& key, Language language);

    // Column and setting names, any letter case; false and LANGUAGE_UNKNOWN
    // for a name that is no language.
    static bool stringToLanguage(const std::string& name, Language& language);
    static std::string languageToString(Language language);
    // A device language code ("pt-BR", "zh-Hant-TW"); English for the rest.
    static Language CountryInfoToLanguage(const std::string& code);
    static std::string getISOCodeForLanguage(Language language);
    static std::string getISOCodeForCurrentLanguage();
    static std::string getISOLanguageCountryCodeForLanguage(Language language);
    static std::string getISOLanguageCountryCodeForCurrentLanguage();

    // Back to the state at start: nothing loaded, English (tests only).
    static void reset();

private:
    static void _parse(const std::string& path, const char* data, size_t length);
    static void _storeRow(const std::vector<std::string>& row, const std::vector<Language>& columns);
};

} // namespace Torvane
