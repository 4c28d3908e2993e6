/*
 * Looks up the saved language row and accepts it only if its text parses to a language the game
 * supports. The path overload opens the file read-only and hands its connection to the other,
 * which applies the rule.
 */
#include "PlayerData/ChosenLanguage.h"

#include "Game/GameSettings.h"
#include "PlayerData/ReadOnlyDatabase.h"
#include "Text/TextManager.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

namespace Rururuvo {

bool ChosenLanguage::read(const std::string& databasePath, Torvane::Language& language)
{
    // With an error code the check reports failure as false instead of throwing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(databasePath, error))
        return false;
    const ReadOnlyDatabase database(databasePath);
    return read(database.connection(), language);
}

bool ChosenLanguage::read(sqlite3* connection, Torvane::Language& language)
{
    if (!connection)
        return false;
    sqlite3_stmt* statement = nullptr;
    Torvane::Language saved = Torvane::LANGUAGE_UNKNOWN;
    bool found = false;
    // EventValue -1 is the seed's "none chosen".
    if (sqlite3_prepare_v2(connection,
                           "SELECT EventValue, EventStringValue FROM PlayerData WHERE EventName = "
                           "'PreferredLanguage'",
                           -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_int64(statement, 0) != -1) {
        // SQLite owns this text and frees it at finalize, so it is parsed before that; a NULL
        // column gives a null pointer.
        const unsigned char* text = sqlite3_column_text(statement, 1);
        found = text && Torvane::TextManager::stringToLanguage(reinterpret_cast<const char*>(text), saved) &&
                GameSettings::languageIsSupported(saved);
    }
    sqlite3_finalize(statement);
    // The caller's value stays untouched unless a choice was found.
    if (found)
        language = saved;
    return found;
}

} // namespace Rururuvo
