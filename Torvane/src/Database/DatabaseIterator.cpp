/*
 * Steps through the rows of one SQL query and reads the columns of the current row. The
 * constructors all end in DatabaseManager::_prepare, with firstEntryInMap choosing the connection
 * when no key is given, and the iterator owns the resulting statement until it is destroyed. Call
 * next before reading each row, and read only while it returns true. When preparing fails the
 * statement is null: next records a failure and the getters return fixed fallback values.
 */
#include "Database/DatabaseIterator.h"

#include "Database/DatabaseManager.h"

#include <sqlite3.h>

namespace Torvane {

// Binds no values, so _prepare refuses SQL that contains placeholders.
DatabaseIterator::DatabaseIterator(const std::string& sql)
    : mStatement(DatabaseManager::_prepare(DatabaseManager::firstEntryInMap(), sql, {}))
{
}

DatabaseIterator::DatabaseIterator(const std::string& columns, const std::string& table)
    : DatabaseIterator(DatabaseManager::firstEntryInMap(), columns, table, "", "", {})
{
}

DatabaseIterator::DatabaseIterator(const std::string& columns, const std::string& table,
                                   const std::string& where)
    : DatabaseIterator(DatabaseManager::firstEntryInMap(), columns, table, where, "", {})
{
}

DatabaseIterator::DatabaseIterator(const std::string& columns, const std::string& table,
                                   const std::string& where, const std::string& orderBy)
    : DatabaseIterator(DatabaseManager::firstEntryInMap(), columns, table, where, orderBy, {})
{
}

DatabaseIterator::DatabaseIterator(int key, const std::string& columns, const std::string& table)
    : DatabaseIterator(key, columns, table, "", "", {})
{
}

DatabaseIterator::DatabaseIterator(int key, const std::string& columns, const std::string& table,
                                   const std::string& where)
    : DatabaseIterator(key, columns, table, where, "", {})
{
}

DatabaseIterator::DatabaseIterator(int key, const std::string& columns, const std::string& table,
                                   const std::string& where, const std::string& orderBy)
    : DatabaseIterator(key, columns, table, where, orderBy, {})
{
}

DatabaseIterator::DatabaseIterator(const std::string& columns, const std::string& table,
                                   const std::string& where, const std::string& orderBy,
                                   const DatabaseValues& values)
    : DatabaseIterator(DatabaseManager::firstEntryInMap(), columns, table, where, orderBy, values)
{
}

// The number of values must equal the number of placeholders in the query, or _prepare gives no
// statement.
DatabaseIterator::DatabaseIterator(int key, const std::string& columns, const std::string& table,
                                   const std::string& where, const std::string& orderBy,
                                   const DatabaseValues& values)
    : mStatement(DatabaseManager::_prepare(
          key, DatabaseManager::constructQuery(columns, table, where, orderBy), values))
{
}

DatabaseIterator::~DatabaseIterator()
{
    if (mStatement)
        sqlite3_finalize(mStatement);
}

// False means either the end of the rows or a failure; mFailed tells them apart. Stop at the first
// false, since SQLite runs a finished statement again from its start on a further step.
bool DatabaseIterator::next()
{
    if (!mStatement) {
        mFailed = true;
        return false;
    }
    const int result = sqlite3_step(mStatement);
    if (result != SQLITE_ROW && result != SQLITE_DONE) {
        mFailed = true;
        sqlite3* db = sqlite3_db_handle(mStatement);
        DatabaseManager::_tellError(db, sqlite3_errmsg(db));
    }
    return result == SQLITE_ROW;
}

// Here -1 is the fallback for a missing statement; an SQL NULL comes back from SQLite as 0.
int DatabaseIterator::getIntAtIndex(int index) const
{
    return mStatement ? sqlite3_column_int(mStatement, index) : -1;
}

int64_t DatabaseIterator::getLongAtIndex(int index) const
{
    return mStatement ? sqlite3_column_int64(mStatement, index) : -1;
}

float DatabaseIterator::getFloatAtIndex(int index) const
{
    return mStatement ? static_cast<float>(sqlite3_column_double(mStatement, index)) : -1.0f;
}

bool DatabaseIterator::getBoolAtIndex(int index) const
{
    return mStatement && sqlite3_column_int(mStatement, index) != 0;
}

std::string DatabaseIterator::getStringAtIndex(int index) const
{
    if (!mStatement)
        return std::string();
    const unsigned char* text = sqlite3_column_text(mStatement, index);
    if (!text)
        return std::string();
    // The length comes from SQLite and not from a terminator, so text with embedded zero bytes is
    // kept whole. It is asked for after the text, so that it counts the bytes of the UTF-8 form.
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<size_t>(sqlite3_column_bytes(mStatement, index)));
}

Color DatabaseIterator::getColorAtIndex(int index) const
{
    // The type is checked before the text is read, because reading may convert the column. NULL
    // gives white instead of parsing an empty string.
    if (!mStatement || sqlite3_column_type(mStatement, index) == SQLITE_NULL)
        return Color::White;
    return Color::parseColorFromString(getStringAtIndex(index));
}

} // namespace Torvane
