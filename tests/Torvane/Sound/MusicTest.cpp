/*
 * Drives streamed music through a SoundManager whose list has five music groups, and checks track
 * choice, pausing, failed starts, retries and replacement of a track by name. Each test starts
 * from the manager built in SetUp and compares three views of the result: the manager's own flags,
 * the state of the music channel and its group, and the rendered samples. The tests move things
 * forward by hand: renderLeft() produces audio and update() gives the manager its elapsed seconds.
 * The files hold tones of different pitch, so the measured frequency tells which track is heard.
 */
#include "Sound/AudioDeviceChannel.h"
#include "Sound/AudioDeviceChannelGroup.h"

#include "SoundManagerFixture.h"

using namespace Torvane;
using namespace SoundTestSupport;

namespace {

class MusicTest : public SoundManagerFixture {
protected:
    void SetUp() override
    {
        SoundManagerFixture::SetUp();
        write("/Music/a.wav", tone(220.0f, 1.0f));
        write("/Music/b.wav", tone(330.0f, 1.0f));
        write("/Music/c.wav", tone(440.0f, 1.0f));
        // This file exists, so the track gets listed, but its bytes are no audio and opening it
        // fails. The retry tests depend on that, and one of them later writes a real tone over it.
        write("/Music/broken.ogg", std::string(400, 'x'));
        // Must exist while the list is read, so that group 5 has a track; a test deletes it
        // afterwards.
        write("/Music/vanishing.wav", tone(220.0f, 1.0f));
        // Group 3 names a file that is never written, which leaves it without a playable track.
        // Group 4 has one track, so a restart cannot be confused with a change of track.
        mManager = init(R"(<SoundList><Music>
          <Group id="1"><Track filename="/Music/a.wav"/><Track filename="/Music/b.wav"/>
                        <Track filename="/Music/c.wav"/></Group>
          <Group id="2"><Track filename="/Music/broken.ogg"/></Group>
          <Group id="3"><Track filename="/Music/absent.ogg"/></Group>
          <Group id="4"><Track filename="/Music/a.wav"/></Group>
          <Group id="5"><Track filename="/Music/vanishing.wav"/></Group>
        </Music></SoundList>)");
        mManager->setMusicVolume(1.0f);
    }

    // Index of the group's chosen track, or -1 before one has been chosen. The at() call throws
    // for a group that was not in the list.
    int32_t currentTrack(int32_t group) const
    {
        return mManager->getMusicGroups().at(static_cast<uint32_t>(group)).currentTrack;
    }

    // The position starts at 0, so a query that writes nothing reads as 0.
    unsigned int musicPositionMs() const
    {
        unsigned int position = 0;
        mManager->getMusicChannel().getPosition(&position, AUDIO_TIMEUNIT_MS);
        return position;
    }

    // Asks the device group itself. Its flag and the manager's isMusicMarkedPaused() are separate,
    // and the pause tests look at both.
    bool musicGroupPaused() const
    {
        bool paused = false;
        mManager->getMusicChannelGroup()->getPaused(&paused);
        return paused;
    }

    // How many stream opens failed during one update.
    int failedOpensDuring(float elapsed)
    {
        ::testing::internal::CaptureStderr();
        // Stderr is captured around this one call, so failures logged by earlier steps are not
        // counted.
        mManager->update(elapsed);
        const std::string log = ::testing::internal::GetCapturedStderr();
        int count = 0;
        for (size_t at = log.find("ERROR loading streamed audio file"); at != std::string::npos;
             at = log.find("ERROR loading streamed audio file", at + 1))
            ++count;
        return count;
    }

    SoundManager* mManager = nullptr;
};

} // namespace

TEST_F(MusicTest, NextCurrentAndSpecificTracks)
{
    // No track has been chosen yet, so there is no current one to play.
    EXPECT_FALSE(mManager->playCurrentTrackInGroup(1));
    EXPECT_FALSE(mManager->isMusicPlaying());

    // Four steps over three tracks: the index goes from -1 to 0, 1, 2 and then wraps to 0.
    for (int32_t expected : {0, 1, 2, 0}) {
        ASSERT_TRUE(mManager->playNextTrackInGroup(1));
        EXPECT_EQ(expected, currentTrack(1));
    }
    EXPECT_TRUE(mManager->isMusicPlaying());
    EXPECT_EQ(1, mManager->getCurrentMusicGroup());
    EXPECT_NEAR(220.0, toneFrequency(renderLeft(0.3f), mixRate()), 4.0);

    EXPECT_TRUE(mManager->playCurrentTrackInGroup(1));
    EXPECT_EQ(0, currentTrack(1));
    ASSERT_TRUE(mManager->playSpecificMusicFromGroup(1, 2));
    EXPECT_EQ(2, currentTrack(1));
    EXPECT_NEAR(440.0, toneFrequency(renderLeft(0.3f), mixRate()), 6.0);

    // The refusals below are told apart by their log text, so messages from info level up have to
    // get through.
    Logger::mMinimalSeverityToLog = Logger::SEVERITY_INFO;
    // Valid indices of group 1 are 0 to 2; -1 and 3 lie just outside at either end. The texts must
    // match the log letter for letter, spelling included.
    const struct {
        int32_t group;
        int32_t track;
        const char* logged;
    } refused[] = {
        {1, -1, "not in live music group: 1  track id: -1\n"},
        {1, 3, "not in live music group: 1  track id: 3\n"},
        {9, 0, "Muisc group does not exist group: 9\n"},
    };
    for (const auto& r : refused) {
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(mManager->playSpecificMusicFromGroup(r.group, r.track));
        EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStderr().find(r.logged)) << r.logged;
    }
    // Groups with nothing to play leave the music as it is.
    for (int32_t group : {3, 9}) {
        // Group 3 has only a missing track and group 9 does not exist. Even a forced start must
        // fail before it touches the running track.
        EXPECT_FALSE(mManager->playMusicFromGroup(group, true));
        EXPECT_FALSE(mManager->playNextTrackInGroup(group));
        EXPECT_FALSE(mManager->playCurrentTrackInGroup(group));
    }
    EXPECT_TRUE(mManager->isMusicPlaying());
    EXPECT_EQ(1, mManager->getCurrentMusicGroup());
    EXPECT_EQ(2, currentTrack(1));
}

TEST_F(MusicTest, PlayingGroupGoesOnUnlessForced)
{
    ASSERT_TRUE(mManager->playMusicFromGroup(4, false));
    renderLeft(0.5f);
    mManager->update(0.5f);
    EXPECT_TRUE(mManager->playMusicFromGroup(4, false));
    // About 500 ms after half a second of audio: the unforced call returned true but did not start
    // the track over.
    EXPECT_NEAR(500, static_cast<int>(musicPositionMs()), 20);
    // Forcing restarts the same track, which puts the position back near 0.
    EXPECT_TRUE(mManager->playMusicFromGroup(4, true));
    EXPECT_LT(musicPositionMs(), 20u);
    mManager->stopMusic();
    EXPECT_FALSE(mManager->isMusicPlaying());
    EXPECT_EQ(-1, mManager->getCurrentMusicGroup());
    EXPECT_EQ(0.0, rms(renderLeft(0.1f)));
}

TEST_F(MusicTest, TrackStartedWhilePausedStaysSilentUntilResumed)
{
    ASSERT_TRUE(mManager->playMusicFromGroup(1, false));
    mManager->pauseMusic();
    EXPECT_TRUE(mManager->isMusicMarkedPaused());
    EXPECT_FALSE(mManager->isMusicPlaying());

    // A start while paused clears the manager's mark but does not lift the pause, so the new track
    // is neither reported as playing nor heard until resumeMusic().
    ASSERT_TRUE(mManager->playMusicFromGroup(1, false));
    EXPECT_FALSE(mManager->isMusicMarkedPaused());
    EXPECT_FALSE(mManager->isMusicPlaying());
    EXPECT_EQ(0.0, rms(renderLeft(0.1f)));
    mManager->resumeMusic();
    EXPECT_TRUE(mManager->isMusicPlaying());
    EXPECT_GT(rms(renderLeft(0.1f)), 1000.0);

    // Pausing everything sets the device group's flag and the manager's mark together; unpausing
    // brings the same track back.
    mManager->setAllPaused(true);
    EXPECT_TRUE(musicGroupPaused());
    EXPECT_TRUE(mManager->isMusicMarkedPaused());
    EXPECT_EQ(0.0, rms(renderLeft(0.1f)));
    mManager->setAllPaused(false);
    EXPECT_GT(rms(renderLeft(0.1f)), 1000.0);
}

TEST_F(MusicTest, FailedStartPausesTheMusicGroupUntilSomethingUnpausesIt)
{
    ASSERT_TRUE(mManager->playMusicFromGroup(1, false));
    EXPECT_FALSE(mManager->playMusicFromGroup(2, false));
    EXPECT_TRUE(musicGroupPaused());
    // The old track was stopped before the new one failed.
    EXPECT_FALSE(mManager->isMusicPlaying());
    EXPECT_EQ(-1, mManager->getCurrentMusicGroup());

    // A successful start does not lift the pause that the failed one left behind. The track counts
    // as playing although the output is silent, until setAllPaused(false).
    ASSERT_TRUE(mManager->playNextTrackInGroup(1));
    EXPECT_TRUE(mManager->isMusicPlaying());
    EXPECT_EQ(0.0, rms(renderLeft(0.1f)));
    mManager->setAllPaused(false);
    EXPECT_GT(rms(renderLeft(0.1f)), 1000.0);
}

TEST_F(MusicTest, UnsupportedTrackIsRetriedElevenTimesHalfASecondApart)
{
    EXPECT_FALSE(mManager->playMusicFromGroup(2, false));
    EXPECT_TRUE(mManager->isMusicRetryScheduled());
    std::vector<int> attemptsAt;
    // 28 frames of 0.25 s make 7 s. Retries are due every second frame, from frame 2 (0.5 s) to
    // frame 22 (5.5 s), and the last six frames show that no twelfth attempt follows.
    for (int frame = 1; frame <= 28; ++frame) {
        const int failed = failedOpensDuring(0.25f);
        EXPECT_LE(failed, 1);
        if (failed)
            attemptsAt.push_back(frame);
    }
    const std::vector<int> expected = {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22};
    EXPECT_EQ(expected, attemptsAt);
    // Giving up clears the schedule but leaves the music group paused.
    EXPECT_FALSE(mManager->isMusicRetryScheduled());
    EXPECT_TRUE(musicGroupPaused());
}

TEST_F(MusicTest, RetryStartsTheTrackOnceItCanBeRead)
{
    EXPECT_FALSE(mManager->playMusicFromGroup(2, false));
    // One update of 0.5 s covers the whole retry interval, so it makes exactly one attempt.
    EXPECT_EQ(1, failedOpensDuring(0.5f));
    // The file now holds WAV data under an .ogg name, so the retry can succeed only if the format
    // is taken from the content.
    write("/Music/broken.ogg", tone(330.0f, 1.0f));
    EXPECT_EQ(0, failedOpensDuring(0.5f));
    EXPECT_FALSE(mManager->isMusicRetryScheduled());
    EXPECT_TRUE(mManager->isMusicPlaying());
    EXPECT_EQ(2, mManager->getCurrentMusicGroup());
    // A retry that succeeds also lifts the pause set by the failed start, unlike a separate start
    // of another track.
    EXPECT_FALSE(musicGroupPaused());
    EXPECT_NEAR(330.0, toneFrequency(renderLeft(0.3f), mixRate()), 5.0);
}

TEST_F(MusicTest, OnlyAnUnsupportedFormatSchedulesRetriesAndStopMusicEndsThem)
{
    // Removed after the list was read: the group still has its track, but opening it now fails
    // because the file is gone, not because of its format.
    std::filesystem::remove(fullPath("/Music/vanishing.wav"));
    EXPECT_FALSE(mManager->playMusicFromGroup(5, false));
    EXPECT_FALSE(mManager->isMusicRetryScheduled());

    EXPECT_FALSE(mManager->playMusicFromGroup(2, false));
    EXPECT_TRUE(mManager->isMusicRetryScheduled());
    mManager->stopMusic();
    EXPECT_FALSE(mManager->isMusicRetryScheduled());
    // Eight frames of 0.25 s are 2 s, long enough for four retries if the schedule were still
    // alive.
    for (int frame = 0; frame < 8; ++frame)
        EXPECT_EQ(0, failedOpensDuring(0.25f));
}

TEST_F(MusicTest, MusicIsNeverMutedForOtherAudioOnTheDesktop)
{
    // Muted first, so that the unmuting done by updateMusicMuteStatus() can be seen.
    mManager->getMusicChannelGroup()->setMute(true);
    EXPECT_FALSE(mManager->systemMusicIsPlaying());
    mManager->updateMusicMuteStatus();
    bool muted = true;
    mManager->getMusicChannelGroup()->getMute(&muted);
    EXPECT_FALSE(muted);
}

TEST_F(MusicTest, RefreshStreamedTrackReplacesTheTrackOfTheSameName)
{
    write("/dl/b.wav", tone(550.0f, 1.0f));
    write("/dl/absent.ogg", tone(660.0f, 1.0f));
    const std::vector<std::string> groupOne = {fullPath("/Music/a.wav"), fullPath("/Music/b.wav"),
                                               fullPath("/Music/c.wav")};
    // Paths that must change nothing: one with a parent step, one outside the content root, a
    // relative one, one in a directory whose name merely begins like the root, and a name that no
    // group lists. The entries with group 9 or 3 have a good path, but that group is unknown or
    // does not list the name.
    const struct {
        std::string path;
        int32_t group;
    } ignored[] = {
        {fullPath("/dl/../Music/b.wav"), -1},
        {"/tmp/b.wav", -1},
        {"dl/b.wav", -1},
        {mRoot + "-elsewhere/b.wav", -1},
        {fullPath("/dl/unknown.wav"), -1},
        {fullPath("/dl/b.wav"), 9},
        {fullPath("/dl/b.wav"), 3},
        {"", -1},
    };
    for (const auto& c : ignored) {
        SCOPED_TRACE(c.path);
        mManager->refreshStreamedTrack(c.path, c.group);
        EXPECT_EQ(groupOne, mManager->getMusicGroups().at(1).tracks);
        EXPECT_TRUE(mManager->getMusicGroups().at(3).tracks.empty());
    }

    // Group -1 searches the groups for a track with the same file name, here b.wav. The new path
    // takes over slot 1, so the indices of the other tracks stay valid.
    mManager->refreshStreamedTrack(fullPath("/dl/b.wav"), -1);
    const std::vector<std::string> replaced = {fullPath("/Music/a.wav"), fullPath("/dl/b.wav"),
                                               fullPath("/Music/c.wav")};
    EXPECT_EQ(replaced, mManager->getMusicGroups().at(1).tracks);
    ASSERT_TRUE(mManager->playSpecificMusicFromGroup(1, 1));
    EXPECT_NEAR(550.0, toneFrequency(renderLeft(0.3f), mixRate()), 6.0);

    // For a track listed as missing, the arrival moves it from missingTracks to tracks, which
    // makes group 3 playable.
    mManager->refreshStreamedTrack(fullPath("/dl/absent.ogg"), 3);
    EXPECT_TRUE(mManager->getMusicGroups().at(3).missingTracks.empty());
    EXPECT_EQ(std::vector<std::string>{fullPath("/dl/absent.ogg")}, mManager->getMusicGroups().at(3).tracks);
    EXPECT_TRUE(mManager->playMusicFromGroup(3, false));
}
