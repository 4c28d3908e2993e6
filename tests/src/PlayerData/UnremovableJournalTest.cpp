/*
 * Checks what happens when a journal of kept results can be read but not deleted. SetUp, as root,
 * writes a journal holding one setting into a sticky folder. The test then plays as an ordinary
 * user on a copy of the shipped database: start reads the journal, 200 frames store and update,
 * and flush ends the run. The captured error output must hold a single complaint, and the
 * journal's setting must be in the database.
 */
#include "PlayerData/ProgressBookings.h"
#include "support/LogLines.h"
#include "PlayerData/ResultJournal.h"

#include "support/AsOrdinaryUser.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

using Rururuvo::KeptResult;
using Rururuvo::PlayerDatabaseWrites;
using Rururuvo::ProgressBookings;
using Rururuvo::ResultJournal;
using Torvane::DatabaseManager;

namespace {

using TestSupport::fileText;
using TestSupport::linesWith;

// A journal the game may read but not remove: another user's file in a
// shared folder that keeps each user's files to their owner.
class UnremovableJournalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only root can make a file of another user here.
        if (geteuid() != 0)
            GTEST_SKIP() << "needs a file of another user";
        char pattern[] = "/tmp/rururuvo-unremovable-XXXXXX";
        // mkdtemp writes the real name over the X characters, so the pattern must be a writable
        // array and is copied to mFolder only afterwards.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
        // The sticky bit in 01777 lets anyone create files here, but only root or an owner delete
        // them. With plain 0777 the player could remove root's journal.
        ASSERT_EQ(chmod(mFolder.c_str(), 01777), 0);
        mJournal = mFolder + "/" + ResultJournal::kFileName;
        KeptResult music{std::string(ResultJournal::kTokenLength, 'b'),
                         {{PlayerDatabaseWrites::PW_SETTING, {0, "MusicOn"}}}};
        ASSERT_TRUE(ResultJournal::save(mJournal, ResultJournal::format({music})));
        ASSERT_EQ(chmod(mJournal.c_str(), 0644), 0);
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
        ProgressBookings::reset();
    }

    void TearDown() override
    {
        // TearDown also runs after a skip, when no folder was made and no severity was saved.
        if (mFolder.empty())
            return;
        ProgressBookings::reset();
        DatabaseManager::closeDatabase();
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
        std::filesystem::remove_all(mFolder);
    }

    std::string mFolder;
    std::string mJournal;
    int32_t mSavedSeverity = 0;
};

// Its results land at start; that it stays is told once, not at every write
// of every frame after.
TEST_F(UnremovableJournalTest, AJournalThatCannotBeRemovedIsToldOnce)
{
    // Lives until the test body ends, so TearDown runs after it is gone.
    AsOrdinaryUser player;
    const std::string user = mFolder + "/tillow-Lite.db";
    std::filesystem::copy_file(std::string(CONTENT_DIR) + "/Data/tillow-Lite.db", user);
    ASSERT_TRUE(DatabaseManager::openDatabase(user));

    ::testing::internal::CaptureStderr();
    ProgressBookings::start(mJournal);
    for (int frame = 0; frame < 200; ++frame) {
        // The value alternates 0, 1, 0, 1, so each frame stores something other than the frame
        // before.
        PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_SETTING, {frame % 2, "AudioOn"});
        ProgressBookings::update(1.0f / 60.0f);
    }
    ProgressBookings::flush();
    const std::string said = ::testing::internal::GetCapturedStderr();

    ASSERT_TRUE(std::filesystem::exists(mJournal)) << "the folder let the journal go";
    EXPECT_EQ(linesWith(said, "could not be removed"), 1u) << said;
    EXPECT_EQ(linesWith(said, "ERROR"), 1u) << said;
    Torvane::DatabaseIterator music("Value", "Settings", "Name = 'MusicOn'");
    EXPECT_TRUE(music.next() && music.getIntAtIndex(0) == 0) << "the journal's result landed";
}

} // namespace
