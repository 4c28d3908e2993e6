#include "Game/DateText.h"

#include "Text/TextManager.h"

#include <gtest/gtest.h>

namespace {

// 2025-02-01 09:05:00 UTC, a Saturday.
const long long kFirstOfFebruary = 1738400700;

// What holds the parts of a date together on one line.
#define NBSP "\xC2\xA0"

TEST(DateTextTest, OnlyPlainDateFieldsReachTheLibrary)
{
    const struct {
        const char* format;
        const char* shown;
    } cases[] = {
        {"Opens %d/%m/%Y", "Opens 01/02/2025"},
        {"%a %A %b %B %e %y", "Sat" NBSP "Saturday" NBSP "Feb" NBSP "February" NBSP " 1" NBSP "25"},
        {"%H:%M %I %p, 100%%", "09:05" NBSP "09" NBSP "AM, 100%"},
        {"No date", "No date"},
        {"", ""},
        // Anything else comes back as written.
        {"Opens %s", "Opens %s"},
        {"%d %n %Y", "%d %n %Y"},
        {"50%", "50%"},
        {"%Ec", "%Ec"},
        {"%5d", "%5d"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Rururuvo::DateText::format(c.format, kFirstOfFebruary), c.shown) << c.format;
}

// Only the spaces inside the date are held: the sentence around it still
// breaks where it may.
TEST(DateTextTest, ADateStaysOnOneLine)
{
    const struct {
        const char* format;
        const char* shown;
    } cases[] = {
        {"Do not open until %B %d!", "Do not open until February" NBSP "01!"},
        {"\xc2\xa1No abrir hasta el %d de %B!", "\xc2\xa1No abrir hasta el 01" NBSP "de" NBSP "February!"},
        {"%d %B %Y and %%d %d", "01" NBSP "February" NBSP "2025" NBSP "and" NBSP "%d" NBSP "01"},
        {"100%% sure", "100% sure"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Rururuvo::DateText::format(c.format, kFirstOfFebruary), c.shown) << c.format;
}

TEST(DateTextTest, AResultTooLongForItsBufferShowsTheTextUndated)
{
    std::string format;
    for (int i = 0; i < 200; ++i)
        format += "%B";
    EXPECT_TRUE(Rururuvo::DateText::isSafeFormat(format));
    EXPECT_EQ(Rururuvo::DateText::format(format, kFirstOfFebruary), format);
}

// The month comes from the text table of the current language: the library's
// names are English whatever the player reads.
TEST(DateTextTest, MonthNamesComeFromTheTextTable)
{
    Torvane::TextManager::reset();
    Torvane::TextManager::mCurrentLanguage = Torvane::LANGUAGE_GERMAN;
    Torvane::TextManager::mDictionary[Torvane::LANGUAGE_GERMAN]["MONTH_2"] = "Februar";
    Torvane::TextManager::mDictionary[Torvane::LANGUAGE_FRENCH_NTSC]["MONTH_2"] = "f\xc3\xa9vrier";
    EXPECT_EQ(Rururuvo::DateText::format("Nicht vor dem %d. %B %b %m!", kFirstOfFebruary),
              "Nicht vor dem 01." NBSP "Februar" NBSP "Februar" NBSP "02!");
    Torvane::TextManager::mDictionary[Torvane::LANGUAGE_GERMAN]["MONTH_2"] = "100% Feb";
    EXPECT_EQ(Rururuvo::DateText::format("%B", kFirstOfFebruary), "100% Feb") << "a name is printed as written";
    Torvane::TextManager::mCurrentLanguage = Torvane::LANGUAGE_FRENCH_NTSC;
    EXPECT_EQ(Rururuvo::DateText::format("le %d %B", kFirstOfFebruary), "le 01" NBSP "f\xc3\xa9vrier");
    Torvane::TextManager::reset();
}

} // namespace
