#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct sqlite3_stmt;

namespace Torvane {

// One value bound to a "?" placeholder. Values that do not come from our own
// source (names, ids, dates, anything read from files or the network) travel
// this way so that they can never change what a statement does.
class DatabaseValue {
public:
    enum Type { TYPE_NULL, TYPE_INT, TYPE_INT64, TYPE_DOUBLE, TYPE_TEXT };

    // SQL NULL: a statement's "coalesce(?, Column)" then keeps the column.
    DatabaseValue(std::nullptr_t);
    DatabaseValue(int value);
    DatabaseValue(long value);
    DatabaseValue(long long value);
    DatabaseValue(double value);
    DatabaseValue(const char* value);
    DatabaseValue(std::string value);

    Type getType() const { return mType; }
    // What was given, by type: integers of either width, the double, the text.
    int64_t getInteger() const { return mInteger; }
    double getDouble() const { return mDouble; }
    const std::string& getText() const { return mText; }

    bool operator==(const DatabaseValue& other) const
    {
        return mType == other.mType && mInteger == other.mInteger && mDouble == other.mDouble &&
               mText == other.mText;
    }
    bool operator!=(const DatabaseValue& other) const { return !(*this == other); }

    // Binds the value at the 1-based placeholder index; returns the SQLite code.
    int bind(sqlite3_stmt* statement, int index) const;

private:
    Type mType;
    int64_t mInteger = 0;
    double mDouble = 0.0;
    std::string mText;
};

using DatabaseValues = std::vector<DatabaseValue>;

} // namespace Torvane
