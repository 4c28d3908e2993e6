#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Text/TextManager.h"

#include <gtest/gtest.h>

#include <string>

using namespace Torvane;

namespace {

// The shipped text table read by the engine's text manager, as the host
// loads it at start: trailing blanks and placeholders survive the reader.
class ShippedTextTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TextManager::reset();
        FileManager::reset();
        FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(CONTENT_DIR, 1);
        TextManager::loadScriptFromTSV("/Script/VL.txt", {LANGUAGE_ENGLISH_NTSC});
    }

    void TearDown() override
    {
        TextManager::reset();
        FileManager::reset();
    }
};

TEST_F(ShippedTextTableTest, EnglishTextsReadAsWritten)
{
    struct Case {
        const char* key;
        const char* text;
    };
    const Case cases[] = {
        {"LOADING", "Loading..."},
        {"TOLVEK_LEVEL_ABR", "T "},
        {"BONUS_LEVEL_ABR", "B "},
        {"FOUND", "You found %s!"},
        {"LN_FIRST_DIG", "First Dig"},
        {"URL_MERCH", ""},
        {"POBBLE_DUCK_CHARACTER", "\xE2\x98\x86"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextManager::getString(c.key), c.text) << c.key;
    EXPECT_EQ(TextManager::getString("NOT_A_KEY"), "NOT_A_KEY*S*");
}

} // namespace
