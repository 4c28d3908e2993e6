#pragma once

#include "Database/DatabaseValue.h"
#include "Utilities/Color.h"

#include <cstdint>
#include <string>

struct sqlite3_stmt;

namespace Torvane {

// Row cursor over one SELECT: construct, call next() until it returns false,
// reading columns after each true. Without a statement (the key was not open
// or preparation failed) next() is false and the getters give their defaults.
class DatabaseIterator {
public:
    explicit DatabaseIterator(const std::string& sql);
    DatabaseIterator(const std::string& columns, const std::string& table);
    DatabaseIterator(const std::string& columns, const std::string& table, const std::string& where);
    DatabaseIterator(const std::string& columns, const std::string& table, const std::string& where,
                     const std::string& orderBy);
    DatabaseIterator(int key, const std::string& columns, const std::string& table);
    DatabaseIterator(int key, const std::string& columns, const std::string& table,
                     const std::string& where);
    DatabaseIterator(int key, const std::string& columns, const std::string& table,
                     const std::string& where, const std::string& orderBy);

    // Bound forms: the where clause's "?" placeholders take the values in order.
    DatabaseIterator(const std::string& columns, const std::string& table, const std::string& where,
                     const std::string& orderBy, const DatabaseValues& values);
    DatabaseIterator(int key, const std::string& columns, const std::string& table,
                     const std::string& where, const std::string& orderBy,
                     const DatabaseValues& values);

    ~DatabaseIterator();

    DatabaseIterator(const DatabaseIterator&) = delete;
    DatabaseIterator& operator=(const DatabaseIterator&) = delete;

    bool hasStatement() const { return mStatement != nullptr; }

    bool next();
    // Whether the query went unanswered: no statement, or a step that failed.
    // A false next() then says nothing of the rows the file holds.
    bool failed() const { return mFailed; }

    int getIntAtIndex(int index) const;
    int64_t getLongAtIndex(int index) const;
    float getFloatAtIndex(int index) const;
    bool getBoolAtIndex(int index) const;
    // Empty for NULL.
    std::string getStringAtIndex(int index) const;
    // "r g b" text; white for NULL.
    Color getColorAtIndex(int index) const;

private:
    sqlite3_stmt* mStatement;
    bool mFailed = false;
};

} // namespace Torvane
