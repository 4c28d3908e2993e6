/*
 * Converts between times and text by a pattern of letters, and writes MD5 digests as hexadecimal
 * text. A DateFormatter splits its pattern into fields once, in the constructor; parsing and
 * printing then walk the same fields in order. Printing is in UTC, and parsing assumes UTC unless
 * the text carries a zone. DateFormatterUtil keeps one formatter for each pattern under a lock, so
 * a pattern is split only on its first use.
 */
#include "DateFormatterUtil.h"

#include <openssl/evp.h>

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

bool isPatternLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Reads up to maxDigits digits (at least minDigits) at position.
bool readNumber(const std::string& text, size_t& position, size_t minDigits, size_t maxDigits, int& value)
{
    size_t digits = 0;
    long result = 0;
    // Stopping at maxDigits lets fields stand without a separator: with "yyyyMMdd", "20240229" is
    // read as 2024, 02 and 29. The callers ask for four digits at most, so the sum cannot
    // overflow.
    while (position < text.size() && digits < maxDigits && std::isdigit(static_cast<unsigned char>(text[position]))) {
        result = result * 10 + (text[position] - '0');
        ++position;
        ++digits;
    }
    // The digits read stay consumed on failure, but value is left alone; the caller gives up the
    // whole parse.
    if (digits < minDigits)
        return false;
    value = static_cast<int>(result);
    return true;
}

bool startsWithNoCase(const std::string& text, size_t position, const std::string& word)
{
    if (text.size() - position < word.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[position + i])) !=
            std::tolower(static_cast<unsigned char>(word[i])))
            return false;
    }
    return true;
}

// Full names for four letters or more, else the three-letter abbreviation.
int readName(const std::string& text, size_t& position, const char* const* names, int count, bool full)
{
    for (int i = 0; i < count; ++i) {
        // Three letters suffice to tell the names apart. With the short form, "September" matches
        // as "Sep" and leaves "tember" to the next field.
        const std::string name = full ? std::string(names[i]) : std::string(names[i], 3);
        if (startsWithNoCase(text, position, name)) {
            position += name.size();
            return i;
        }
    }
    return -1;
}

// "GMT", "UTC", "Z", "GMT+01:00", "+0100", "-01:00": the offset in seconds.
bool readZone(const std::string& text, size_t& position, long& offset)
{
    offset = 0;
    bool named = false;
    if (startsWithNoCase(text, position, "GMT") || startsWithNoCase(text, position, "UTC")) {
        position += 3;
        named = true;
    } else if (position < text.size() && text[position] == 'Z') {
        ++position;
        return true;
    }
    // Without a sign the zone is complete only if a name was read: "GMT" alone means offset 0,
    // while an empty rest is no zone.
    if (position >= text.size() || (text[position] != '+' && text[position] != '-'))
        return named;
    const int sign = text[position] == '-' ? -1 : 1;
    ++position;
    int hours = 0, minutes = 0;
    if (!readNumber(text, position, 1, 2, hours))
        return false;
    if (position < text.size() && text[position] == ':')
        ++position;
    // Minutes may be left out, but once a digit follows there must be two. "+1" gives 3600 and
    // "+5:30" gives 19800; "+530" fails, because the hours take "53" and a single "0" remains.
    if (position < text.size() && std::isdigit(static_cast<unsigned char>(text[position])) &&
        !readNumber(text, position, 2, 2, minutes))
        return false;
    if (hours > 23 || minutes > 59)
        return false;
    offset = sign * (hours * 3600L + minutes * 60L);
    return true;
}

std::string pad(int value, size_t width)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0*d", static_cast<int>(width), value);
    return buffer;
}

} // namespace

// Runs of one letter become a field with its count, and everything else becomes literal text under
// letter 0. "yyyy-MM'T'" gives y with 4, "-", M with 2 and "T".
DateFormatter::DateFormatter(std::string format) : mFormat(std::move(format))
{
    for (size_t i = 0; i < mFormat.size();) {
        const char c = mFormat[i];
        if (isPatternLetter(c)) {
            size_t count = 0;
            while (i < mFormat.size() && mFormat[i] == c) {
                ++count;
                ++i;
            }
            mFields.push_back({c, count, {}});
            continue;
        }
        Field literal;
        if (c == '\'') {
            const size_t end = mFormat.find('\'', i + 1);
            // A quote that is not closed takes the rest of the pattern as literal text. Two quotes
            // in a row stand for one quote character.
            literal.literal = end == std::string::npos ? mFormat.substr(i + 1) : mFormat.substr(i + 1, end - i - 1);
            if (end == i + 1)
                literal.literal = "'";
            i = end == std::string::npos ? mFormat.size() : end + 1;
        } else {
            literal.literal = std::string(1, c);
            ++i;
        }
        // Neighbouring literals are joined, so ", " is compared in one step when parsing.
        if (!mFields.empty() && mFields.back().letter == 0)
            mFields.back().literal += literal.literal;
        else
            mFields.push_back(literal);
    }
}

std::optional<std::time_t> DateFormatter::dateFromString(const std::string& text) const
{
    // Parts the pattern lacks keep these values: "01:30" read with "HH:mm" is 5400, half past one
    // on 1 January 1970.
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    long offset = 0;
    int weekday = -1;
    size_t position = 0;
    for (const Field& field : mFields) {
        bool ok = true;
        switch (field.letter) {
        case 0:
            // The readers move position only over characters that are there, so it stays within
            // the text as compare demands. A text that ends too early simply does not match.
            ok = text.compare(position, field.literal.size(), field.literal) == 0;
            position += ok ? field.literal.size() : 0;
            break;
        case 'y':
            // "yy" takes exactly two digits and counts from 2000, so "24" is 2024. Other counts
            // accept one to four digits.
            ok = readNumber(text, position, field.count == 2 ? 2 : 1, field.count == 2 ? 2 : 4, year);
            if (ok && field.count == 2)
                year += 2000;
            break;
        case 'M':
            if (field.count >= 3) {
                month = readName(text, position, kMonths, 12, field.count >= 4) + 1;
                ok = month > 0;
            } else {
                ok = readNumber(text, position, field.count, 2, month);
            }
            break;
        case 'd':
            // The letter count is the least number of digits: "d" takes "6" or "06", "dd" only
            // "06". Hours, minutes, seconds and numeric months follow the same rule.
            ok = readNumber(text, position, field.count, 2, day);
            break;
        case 'H':
            ok = readNumber(text, position, field.count, 2, hour);
            break;
        case 'm':
            ok = readNumber(text, position, field.count, 2, minute);
            break;
        case 's':
            ok = readNumber(text, position, field.count, 2, second);
            break;
        case 'E':
            // The name must be a valid weekday, but it is not compared with the date.
            weekday = readName(text, position, kDays, 7, field.count >= 4);
            ok = weekday >= 0;
            break;
        case 'z':
        case 'Z':
            ok = readZone(text, position, offset);
            break;
        // A letter without a case here makes the parse fail, whereas stringFromDate prints nothing
        // for it.
        default:
            ok = false;
        }
        if (!ok)
            return std::nullopt;
    }
    // Text left over after the last field is an error, not ignored.
    if (position != text.size())
        return std::nullopt;
    static const int kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The readers take no sign, so values cannot be negative; month and day still need a lower
    // bound, since "00" reads as 0. February allows 29 here, and common years are sorted out
    // below.
    if (month < 1 || month > 12 || day < 1 || day > kMonthDays[month - 1] || hour > 23 || minute > 59 ||
        second > 60)
        return std::nullopt;
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    // timegm puts parts into normal form: 29 February 2023 becomes 1 March, so the day no longer
    // equals the one read.
    const std::time_t utc = timegm(&parts);
    if (parts.tm_mday != day) // 29 February of a common year
        return std::nullopt;
    // A zone may push year 0 or 9999 out of what four digits can write.
    const std::time_t result = utc - offset;
    std::tm check{};
    // Midnight on 1 January of year 0 at "+01:00" falls in year -1 in UTC and is refused.
    if (!gmtime_r(&result, &check) || check.tm_year + 1900 < 0 || check.tm_year + 1900 > 9999)
        return std::nullopt;
    return result;
}

std::string DateFormatter::stringFromDate(std::time_t date) const
{
    std::tm parts{};
    gmtime_r(&date, &parts);
    std::string result;
    for (const Field& field : mFields) {
        switch (field.letter) {
        case 0:
            result += field.literal;
            break;
        case 'y':
            // The count is a least width, not a limit: year 5 prints as "0005" with "yyyy", and
            // 2024 keeps its four digits with "y".
            result += field.count == 2 ? pad((parts.tm_year + 1900) % 100, 2) : pad(parts.tm_year + 1900, field.count);
            break;
        case 'M':
            if (field.count >= 3)
                result += field.count >= 4 ? kMonths[parts.tm_mon] : std::string(kMonths[parts.tm_mon], 3);
            else
                result += pad(parts.tm_mon + 1, field.count);
            break;
        case 'd':
            result += pad(parts.tm_mday, field.count);
            break;
        case 'H':
            result += pad(parts.tm_hour, field.count);
            break;
        case 'm':
            result += pad(parts.tm_min, field.count);
            break;
        case 's':
            result += pad(parts.tm_sec, field.count);
            break;
        case 'E':
            result += field.count >= 4 ? kDays[parts.tm_wday] : std::string(kDays[parts.tm_wday], 3);
            break;
        case 'z':
            // The parts come from gmtime_r, so the zone is a fixed text whatever the local zone
            // is.
            result += "GMT";
            break;
        case 'Z':
            result += "+0000";
            break;
        default:
            break;
        }
    }
    return result;
}

DateFormatterUtil& DateFormatterUtil::sharedFormatter()
{
    static DateFormatterUtil shared;
    return shared;
}

const DateFormatter& DateFormatterUtil::formatterForFormat(const std::string& format)
{
    // The lock covers the lookup and the creation, so two threads cannot both fill the slot. Each
    // formatter is its own heap object, so the reference stays good when other patterns are added,
    // and its const methods run after the lock is released.
    std::lock_guard<std::mutex> lock(mMutex);
    auto& slot = mFormatters[format];
    if (!slot)
        slot = std::make_unique<DateFormatter>(format);
    return *slot;
}

std::optional<std::time_t> DateFormatterUtil::dateFromString(const std::string& text, const std::string& format)
{
    return formatterForFormat(format).dateFromString(text);
}

std::string DateFormatterUtil::stringFromDate(std::time_t date, const std::string& format)
{
    return formatterForFormat(format).stringFromDate(date);
}

std::string NSDataAsMD5(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first, with leading zeros kept: byte 10 becomes "0A", and the 16 bytes of an
        // MD5 give 32 characters.
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

std::string NSStringAsMD5(const std::string& text)
{
    // Hashes only up to the first NUL byte, as a C string would end there; NSDataAsMD5 takes all
    // bytes.
    return NSDataAsMD5(text.substr(0, std::strlen(text.c_str())));
}
