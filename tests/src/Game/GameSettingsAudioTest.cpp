/*
 * Checks that the sound and music switches of GameSettings move three things together: the static
 * flag, the volume of the sound manager and the row in the Settings table. The tests run against a
 * real player database and a sound manager whose mix is rendered to memory, so silence and sound
 * are measured as the RMS of rendered samples. SetUp builds both and TearDown resets the statics
 * behind them. The suffix test at the end needs neither and looks at string results alone.
 */
#include "Game/GameSettings.h"

#include "Torvane/Sound/SoundManagerFixture.h"
#include "src/PlayerData/PlayerDatabaseTestSupport.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

using Rururuvo::GameSettings;
using SoundTestSupport::rms;

namespace {

// The filename has to match the path under which SetUp writes the tone.
const char* const kSoundList = R"(<?xml version="1.0"?>
<SoundList>
  <Group id="10">
    <Sound filename="/Sfx/confirm.wav"/>
  </Group>
</SoundList>)";

// The loopback mix of a sound manager whose group 10 holds a tone, over a
// player database with the audio rows.
class GameSettingsAudioTest : public SoundTestSupport::SoundManagerFixture {
protected:
    // The base class goes first because mRoot, write and init depend on it. The schema is run
    // through a raw sqlite3 handle, which is closed before DatabaseManager opens the same file.
    void SetUp() override
    {
        SoundManagerFixture::SetUp();
        GameSettings::resetState();
        write("/Sfx/confirm.wav", tone());
        mManager = init(kSoundList);
        const std::string path = mRoot + "/player.db";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, TestSupport::readFixtureText("db/player_schema.sql").c_str(), nullptr, nullptr,
                               nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        ASSERT_TRUE(Torvane::DatabaseManager::openDatabase(path));
    }

    // GameSettings and DatabaseManager keep static state, which would otherwise carry over into
    // the next test.
    void TearDown() override
    {
        Torvane::DatabaseManager::reset();
        GameSettings::resetState();
        SoundManagerFixture::TearDown();
    }

    // Asks the database rather than GameSettings, so a switch that forgot to save is noticed. "<no
    // row>" keeps a missing row apart from an empty value.
    static std::string row(const char* name)
    {
        Torvane::DatabaseIterator it("Value", "Settings", "Name=?", "", {std::string(name)});
        return it.next() ? it.getStringAtIndex(0) : "<no row>";
    }

    Torvane::SoundManager* mManager = nullptr;
};

TEST_F(GameSettingsAudioTest, SoundSwitchConfirmsOnlyWhenSwitchedOn)
{
    GameSettings::setSFXOn(false);
    EXPECT_FALSE(GameSettings::soundOn);
    EXPECT_EQ(mManager->getSoundVolume(), 0.0f);
    EXPECT_EQ(row("AudioOn"), "0");
    // This result is thrown away: the measured 0.1 s then begins 20 ms after the switch, past the
    // change of volume.
    renderLeft(0.02f);
    EXPECT_EQ(rms(renderLeft(0.1f)), 0.0);

    // The confirmation starts after the volume is back, so it is heard.
    GameSettings::setSFXOn(true);
    EXPECT_TRUE(GameSettings::soundOn);
    EXPECT_EQ(mManager->getSoundVolume(), 1.0f);
    EXPECT_EQ(row("AudioOn"), "1");
    renderLeft(0.02f);
    EXPECT_GT(rms(renderLeft(0.1f)), 1000.0);
}

TEST_F(GameSettingsAudioTest, MusicOffWithoutMusicChangesVolumeMemberAndRowOnly)
{
    ASSERT_FALSE(mManager->isMusicPlaying());
    GameSettings::setMusicOn(false);
    EXPECT_FALSE(GameSettings::musicOn);
    EXPECT_EQ(mManager->getMusicVolume(), 0.0f);
    EXPECT_EQ(row("MusicOn"), "0");
    EXPECT_FALSE(mManager->isMusicPlaying());
    renderLeft(0.02f);
    EXPECT_EQ(rms(renderLeft(0.1f)), 0.0);

    // A missing row changes nothing in the database; the switch still holds.
    Torvane::DatabaseManager::deleteEntry("Settings", "Name='MusicOn'");
    GameSettings::setMusicOn(true);
    EXPECT_TRUE(GameSettings::musicOn);
    EXPECT_EQ(mManager->getMusicVolume(), 1.0f);
    EXPECT_EQ(row("MusicOn"), "<no row>");
}

TEST_F(GameSettingsAudioTest, SuffixesAreAppendedOnlyWhenSet)
{
    // An empty suffix adds no underscore either. The theme is already set when the duck is first
    // asked for, which shows that the two suffixes do not mix.
    EXPECT_EQ(GameSettings::appendTheme("tile"), "tile");
    GameSettings::themeSuffix = "WINTER_2012";
    EXPECT_EQ(GameSettings::appendTheme("tile"), "tile_WINTER_2012");
    EXPECT_EQ(GameSettings::appendDuckSuffix("duck"), "duck");
    GameSettings::duckSuffix = "gold";
    EXPECT_EQ(GameSettings::appendDuckSuffix("duck"), "duck_gold");
}

} // namespace
