#pragma once

namespace Torvane {

// The languages a text table column can hold. The numbers are stored in
// settings and databases, so they never change.
enum Language {
    LANGUAGE_ENGLISH_NTSC = 0,
    LANGUAGE_ENGLISH_PAL = 1,
    LANGUAGE_FRENCH_NTSC = 2,
    LANGUAGE_FRENCH_PAL = 3,
    LANGUAGE_ITALIAN = 4,
    LANGUAGE_GERMAN = 5,
    LANGUAGE_SPANISH_NTSC = 6,
    LANGUAGE_CASTILIAN_SPANISH = 7,
    LANGUAGE_AMERICAN = 8,
    LANGUAGE_JAPANESE = 9,
    LANGUAGE_KOREAN = 10,
    LANGUAGE_CHINESE_SIMPLIFIED = 11,
    LANGUAGE_CHINESE_TRADITIONAL = 12,
    LANGUAGE_RUSSIAN = 13,
    LANGUAGE_DUTCH = 14,
    LANGUAGE_CZECH = 15,
    LANGUAGE_POLISH = 16,
    LANGUAGE_PORTUGUESE_BRAZILIAN = 17,
    // An unrecognised name.
    LANGUAGE_UNKNOWN = 18,
};

} // namespace Torvane
