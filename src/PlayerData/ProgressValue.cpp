#include "PlayerData/ProgressValue.h"

#include "Game/RururuvoConstants.h"

#include "Database/DatabaseIterator.h"
#include "Utilities/Clock.h"
#include "Utilities/DateTime.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace Rururuvo {

namespace {

constexpr int64_t kLargest = 2147483647;
constexpr int64_t kSecondsPerDay = 86400;

struct Range {
    int64_t lowest;
    int64_t highest;
};

Range rangeOf(ProgressValue::Kind kind)
{
    switch (kind) {
    case ProgressValue::PV_STARS: return {0, 3};
    case ProgressValue::PV_FLAG: return {0, 1};
    case ProgressValue::PV_COLLECTIBLE: return {-1, kLargest};
    case ProgressValue::PV_PERCENT: return {0, 100};
    case ProgressValue::PV_REFRESH_INTERVAL:
        return {RururuvoConstants::IAP_AD_SERVER_UPDATE_MIN, RururuvoConstants::IAP_AD_SERVER_UPDATE_MAX};
    // The game writes only today, so no stored day is later: a day moved
    // ahead would hold the day streak still until that day came.
    case ProgressValue::PV_DAY:
        return {0, std::max<int64_t>(0, Torvane::DateTime::getCurrentUnixLocalTime() / kSecondsPerDay)};
    // Likewise for a time written as now: one moved ahead would hold back
    // whatever waits for a span to pass since it.
    case ProgressValue::PV_TIME: return {0, std::max<int64_t>(0, Torvane::Clock::now())};
    case ProgressValue::PV_LOCAL_TIME:
        return {0, std::max<int64_t>(0, Torvane::DateTime::getCurrentUnixLocalTime())};
    case ProgressValue::PV_COUNT:
    case ProgressValue::PV_SECONDS: break;
    }
    return {0, kLargest};
}

} // namespace

int64_t ProgressValue::counted(Kind kind, int64_t stored)
{
    if (kind == PV_FLAG)
        return stored != 0 ? 1 : 0;
    const Range range = rangeOf(kind);
    return std::clamp(stored, range.lowest, range.highest);
}

int64_t ProgressValue::read(Kind kind, const Torvane::DatabaseIterator& row, int index)
{
    return counted(kind, row.getLongAtIndex(index));
}

double ProgressValue::read(Kind kind, sqlite3_stmt* statement, int column)
{
    if (kind == PV_PERCENT) {
        // NaN is stored as NULL, so the float is a number.
        return std::clamp(sqlite3_column_double(statement, column), 0.0, 100.0);
    }
    // Below 2^53, so the double holds it exactly.
    return static_cast<double>(counted(kind, sqlite3_column_int64(statement, column)));
}

double ProgressValue::readPercent(const Torvane::DatabaseIterator& row, int index)
{
    const double stored = row.getFloatAtIndex(index);
    return stored > 0.0 ? std::min(stored, 100.0) : 0.0;
}

bool ProgressValue::written(Kind kind, sqlite3_stmt* statement, int column)
{
    const Range range = rangeOf(kind);
    const int type = sqlite3_column_type(statement, column);
    if (type == SQLITE_INTEGER) {
        const sqlite3_int64 value = sqlite3_column_int64(statement, column);
        return value >= range.lowest && value <= range.highest;
    }
    if (type == SQLITE_TEXT) {
        const char* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        if (!bytes)
            return false;
        const std::optional<int64_t> value =
            wholeNumber(std::string(bytes, static_cast<size_t>(sqlite3_column_bytes(statement, column))));
        return value && *value >= range.lowest && *value <= range.highest;
    }
    if (type != SQLITE_FLOAT || (kind != PV_SECONDS && kind != PV_PERCENT))
        return false;
    const double value = sqlite3_column_double(statement, column);
    const bool whole = kind != PV_SECONDS || std::trunc(value) == value;
    return whole && value >= static_cast<double>(range.lowest) && value <= static_cast<double>(range.highest);
}

std::optional<int64_t> ProgressValue::wholeNumber(const std::string& text)
{
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The decimal back must be the text itself: no sign or zero in front.
    if (error != std::errc() || stop != end || std::to_string(value) != text)
        return std::nullopt;
    return value;
}

} // namespace Rururuvo
