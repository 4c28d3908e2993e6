#include "Database/DatabaseValue.h"

#include <sqlite3.h>

#include <utility>

namespace Torvane {

DatabaseValue::DatabaseValue(std::nullptr_t) : mType(TYPE_NULL) {}

DatabaseValue::DatabaseValue(int value) : mType(TYPE_INT), mInteger(value) {}

DatabaseValue::DatabaseValue(long value) : mType(TYPE_INT64), mInteger(value) {}

DatabaseValue::DatabaseValue(long long value) : mType(TYPE_INT64), mInteger(value) {}

DatabaseValue::DatabaseValue(double value) : mType(TYPE_DOUBLE), mDouble(value) {}

DatabaseValue::DatabaseValue(const char* value) : mType(TYPE_TEXT), mText(value ? value : "") {}

DatabaseValue::DatabaseValue(std::string value) : mType(TYPE_TEXT), mText(std::move(value)) {}

int DatabaseValue::bind(sqlite3_stmt* statement, int index) const
{
    switch (mType) {
    case TYPE_NULL:
        return sqlite3_bind_null(statement, index);
    case TYPE_INT:
        return sqlite3_bind_int(statement, index, static_cast<int>(mInteger));
    case TYPE_INT64:
        return sqlite3_bind_int64(statement, index, static_cast<sqlite3_int64>(mInteger));
    case TYPE_DOUBLE:
        return sqlite3_bind_double(statement, index, mDouble);
    case TYPE_TEXT:
        break;
    }
    // The text is copied by SQLite, so the value may go away before the step.
    return sqlite3_bind_text64(statement, index, mText.data(), mText.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
}

} // namespace Torvane
