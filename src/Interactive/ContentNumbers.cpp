#include "Interactive/ContentNumbers.h"

#include "Utilities/Logger.h"
#include "Utilities/NumberText.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <vector>

namespace Rururuvo {

namespace {

using Torvane::Logger;

const char* const kChannel = "Objects";
constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 2.0f * kPi;

// Counts that size a loop or a polygon each time they are used, with what
// the shipped objects use well below their limit.
struct CountLimit {
    const char* key;
    int limit;
};
constexpr CountLimit kCountLimits[] = {
    {"VacuumNumRaycasts", 360}, {"SprinklerSteps", 1000}, {"AlgaeCount", 10000},
    {"NumParticlesToHatch", 100000}, {"ParticlesPerSecond", 10000}, {"NumberParticles", 100000},
};

// The numbers a reader of the value would see: the leading whitespace-
// separated tokens that read as numbers, up to a rectangle's four. A token
// that runs on into letters ("info", "nancy") is text, not a number.
std::vector<float> leadingNumbers(const std::string& text)
{
    std::vector<float> numbers;
    const char* cursor = text.c_str();
    while (numbers.size() < 4) {
        while (std::isspace(static_cast<unsigned char>(*cursor)))
            ++cursor;
        if (*cursor == '\0')
            break;
        const char* end = cursor;
        while (*end != '\0' && !std::isspace(static_cast<unsigned char>(*end)))
            ++end;
        const std::string token(cursor, static_cast<size_t>(end - cursor));
        float value = 0.0f;
        if (Torvane::NumberText::scanFloats(token.c_str(), &value, 1) != 1)
            break;
        // scanFloats read some prefix; the token is a number only when what
        // follows that prefix is no letter. from_chars finds the prefix in
        // any locale (it takes no sign of +).
        const char* digits = token.c_str() + (token[0] == '+' ? 1 : 0);
        float ignored = 0.0f;
        const std::from_chars_result prefix = std::from_chars(digits, token.c_str() + token.size(), ignored);
        if (prefix.ec != std::errc::invalid_argument && std::isalpha(static_cast<unsigned char>(*prefix.ptr)))
            break;
        numbers.push_back(value);
        cursor = end;
    }
    return numbers;
}

int countLimitOf(const std::string& key)
{
    for (const CountLimit& count : kCountLimits)
        if (key == count.key)
            return count.limit;
    return -1;
}

} // namespace

bool ContentNumbers::isUsable(float value) { return std::isfinite(value) && std::fabs(value) <= LIMIT; }

bool ContentNumbers::isUsable(const Torvane::Vector2& value) { return isUsable(value.x) && isUsable(value.y); }

Torvane::PropertyList ContentNumbers::dropUnusable(Torvane::PropertyList& properties, const std::string& file)
{
    Torvane::PropertyList dropped;
    for (auto it = properties.mPropertyMap.begin(); it != properties.mPropertyMap.end();) {
        const std::string& key = it->first;
        const std::string& text = it->second.asString();
        bool usable = true;
        for (float number : leadingNumbers(text))
            usable = usable && isUsable(number);
        const int countLimit = countLimitOf(key);
        if (usable && countLimit >= 0) {
            const int count = it->second.asInt();
            usable = count >= 0 && count <= countLimit;
        }
        if (usable) {
            ++it;
            continue;
        }
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "%s: property %s value \"%s\" is out of range; default kept\n",
                       file.c_str(), key.c_str(), text.c_str());
        dropped.setValueForKey(key, it->second);
        it = properties.mPropertyMap.erase(it);
    }
    return dropped;
}

float ContentNumbers::usable(float value, float fallback, const std::string& file, const char* what)
{
    if (isUsable(value))
        return value;
    Logger::printf(kChannel, Logger::SEVERITY_ERROR, "%s: %s %g is out of range; %g used\n", file.c_str(), what,
                   static_cast<double>(value), static_cast<double>(fallback));
    return fallback;
}

Torvane::Vector2 ContentNumbers::usable(const Torvane::Vector2& value, const Torvane::Vector2& fallback,
                                        const std::string& file, const char* what)
{
    if (isUsable(value))
        return value;
    Logger::printf(kChannel, Logger::SEVERITY_ERROR, "%s: %s (%g, %g) is out of range; (%g, %g) used\n",
                   file.c_str(), what, static_cast<double>(value.x), static_cast<double>(value.y),
                   static_cast<double>(fallback.x), static_cast<double>(fallback.y));
    return fallback;
}

float ContentNumbers::wrapAngle(float radians)
{
    if (!std::isfinite(radians))
        return 0.0f;
    float wrapped = std::fmod(radians, kTwoPi);
    if (wrapped > kPi)
        wrapped -= kTwoPi;
    else if (wrapped <= -kPi)
        wrapped += kTwoPi;
    return wrapped;
}

} // namespace Rururuvo
