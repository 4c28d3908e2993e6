#pragma once

#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// A date pattern of the usual letters ("EEE, dd MMM yyyy HH:mm:ss zzz"):
// runs of letters are fields, anything else is matched literally, text in
// single quotes is literal. Names are always the English ones, whatever the
// machine's locale, since the texts it reads are HTTP headers. Times are UTC.
class DateFormatter {
public:
    explicit DateFormatter(std::string format);

    const std::string& format() const { return mFormat; }
    // None when the text does not match the pattern exactly, a field is out
    // of range, or the pattern uses a letter this formatter does not know.
    std::optional<std::time_t> dateFromString(const std::string& text) const;
    std::string stringFromDate(std::time_t date) const;

private:
    struct Field {
        char letter = 0; // 0: literal text
        size_t count = 0;
        std::string literal;
    };

    std::string mFormat;
    std::vector<Field> mFields;
};

// The shared formatters, one per pattern text.
class DateFormatterUtil {
public:
    static DateFormatterUtil& sharedFormatter();

    // The same formatter for the same text for the life of the process.
    const DateFormatter& formatterForFormat(const std::string& format);
    std::optional<std::time_t> dateFromString(const std::string& text, const std::string& format);
    std::string stringFromDate(std::time_t date, const std::string& format);

private:
    DateFormatterUtil() = default;

    std::mutex mMutex;
    std::map<std::string, std::unique_ptr<DateFormatter>> mFormatters;
};

// MD5 of the text up to its first zero byte, as 32 upper-case hex digits.
std::string NSStringAsMD5(const std::string& text);
// MD5 of all the bytes, as 32 upper-case hex digits.
std::string NSDataAsMD5(const std::string& bytes);
