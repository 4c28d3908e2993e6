/*
 * Pushes a level with a missing picture or an unusable level file and checks that the player lands
 * on the chooser with an error dialogue, that the log names the cause, and that the stored
 * progress is unchanged. Each case puts only its own files in place before the push, so one thing
 * is wrong at a time.
 */
#include "src/Screens/Level/WaterTestEndFixture.h"

#include "Database/DatabaseIterator.h"
#include "Screens/Base/ScreenTypes.h"

// A level whose file or picture cannot be read is no level to play, and
// above all no level to win: the player is taken back to the chooser.
namespace {

using LevelEndSupport::LevelEndTest;

struct BrokenLevel {
    // Also used as the suffix of the test's name, so it must be unique and hold only letters and
    // digits.
    const char* what;
    bool picture;
    const char* levelFile; // null: absent
    const char* error;
};

// GoogleTest finds this by argument type and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const BrokenLevel& level, std::ostream* out) { *out << level.what; }

class LevelLoadFailedTest : public LevelEndTest, public testing::WithParamInterface<BrokenLevel> {
protected:
    // -999 marks a missing row, which no real count or flag would equal.
    static int stored(const std::string& column, int id)
    {
        Torvane::DatabaseIterator row(column, "LevelInfo", "ID = " + std::to_string(id));
        return row.next() ? row.getIntAtIndex(0) : -999;
    }
};

TEST_P(LevelLoadFailedTest, ReturnsToTheChooserWithTheErrorDialogueAndStoresNothing)
{
    const BrokenLevel& c = GetParam();
    playerDatabase();
    if (c.picture)
        files->add("/Levels/broken.png", LevelEndSupport::readFixture("levels/level_end/wins_alone.png"));
    // An empty string still adds a file, one with no content; only null leaves it out.
    if (c.levelFile)
        files->add("/Levels/broken.xml", std::string(c.levelFile));
    // Taken before the push, so the later comparison does not depend on the fixture's starting
    // count.
    const int plays = stored("TimesPlayed", 10);

    Rururuvo::GameSettings::currentLevelPackName = "LP_END";
    Rururuvo::GameSettings::currentLevelPackIndex = 0;
    Rururuvo::GameSettings::currentLevelName = "LN_END_A";
    Rururuvo::GameSettings::currentLevelIndex = 0;
    Torvane::PropertyList properties;
    properties.setValueForKey("Level", Torvane::Property("/Levels/broken.png"));
    // Errors must be let through while stderr is captured, or the log would be empty; the level
    // goes back to fatal afterwards.
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
    testing::internal::CaptureStderr();
    Torvane::ScreenManager::pushScreen(1, properties);
    Torvane::ScreenManager::commitScreenChanges();
    // A second and a half for the screen to fail, leave and bring up the dialogue.
    frames(90);
    const std::string log = testing::internal::GetCapturedStderr();
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;

    EXPECT_NE(log.find(c.error), std::string::npos) << log;
    EXPECT_EQ(pushedCount(Rururuvo::ST_LevelSelect), 1u);
    EXPECT_EQ(pushedCount(Rururuvo::ST_Dialogue), 1u);
    EXPECT_EQ(pushedCount(7), 0u) << "no results pop-up";
    EXPECT_EQ(textOf(topProperties(), "Body"), Torvane::TextManager::getString("ERROR_OCCURED"));
    EXPECT_EQ(stored("TimesPlayed", 10), plays);
    EXPECT_EQ(stored("TimesFinished", 10), 0);
    EXPECT_EQ(stored("Stars", 10), 0);
    EXPECT_EQ(stored("Unlocked", 20), 0) << "the next level stays locked";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LevelLoadFailedTest,
    testing::Values(
        BrokenLevel{"NoLevelFile", true, nullptr, "/Levels/broken.xml: level file missing or not readable"},
        BrokenLevel{"EmptyLevelFile", true, "", "/Levels/broken.xml: level file empty"},
        BrokenLevel{"TruncatedLevelFile", true, "<?xml version=\"1.0\"?>\n<Objects><Object name=\"a\"><Prop",
                    "/Levels/broken.xml: level file not a level document"},
        BrokenLevel{"LevelFileOfAnotherKind", true, "<Layout/>", "/Levels/broken.xml: level file not a level document"},
        BrokenLevel{"NoTerrainPicture", false, "<Objects/>", "terrain image '/Levels/broken.png' could not be read"}),
    [](const testing::TestParamInfo<BrokenLevel>& info) { return std::string(info.param.what); });

} // namespace
