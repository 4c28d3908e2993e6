/*
 * Streams one music track at a time, chosen from numbered groups of file paths. The play methods
 * pick a track and hand its path to _streamMusicAtPath, which closes the old stream, opens the new
 * one and records what is playing. A format error on opening schedules a retry there, and update
 * carries it out, so update has to be called regularly with the elapsed time. Pausing acts on two
 * levels, the channel and its channel group, and mMusicPaused remembers a requested pause.
 */
#include "Sound/SoundManager.h"

#include "IO/FH_StandardFileSystem.h"
#include "Sound/AudioDevice.h"
#include "Sound/AudioDeviceChannelGroup.h"
#include "Sound/AudioDeviceSound.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"
#include "Utilities/Random.h"
#include "Utilities/StringHelper.h"

namespace Torvane {

namespace {

const char* const kChannel = "Torvane";
const int32_t kMusicRetries = 10;
const float kMusicRetryInterval = 0.5f;

} // namespace

// A count of -1 means no retry is scheduled. mMusicRetryActive is left alone, so callers clear it
// themselves.
void SoundManager::_resetMusicRetry()
{
    mMusicRetryCount = -1;
    mMusicRetryGroup = -1;
    mMusicRetryTrack = -1;
    mMusicRetryTimer = 0.0f;
}

// Returns null for a group without tracks too, so callers may index or take a modulus by the track
// count.
const SoundManager::MusicGroup* SoundManager::_playableMusicGroup(int32_t group) const
{
    const auto found = mMusicGroups.find(static_cast<uint32_t>(group));
    if (found == mMusicGroups.end() || found->second.tracks.empty())
        return nullptr;
    return &found->second;
}

bool SoundManager::_streamMusicAtPath(const std::string& path, int32_t group, int32_t track)
{
    // Only one stream at a time, and none left behind by a failed start.
    if (!mMusicChannel.isNull() || mMusicStream)
        stopMusic();

    // This value stands when there is no device, so the error branch returns before mSystem is
    // used.
    AudioDeviceResult result = AUDIO_ERR_UNINITIALIZED;
    if (mSystem)
        result = mSystem->createStream(path, AUDIO_MODE_LOOP_NORMAL, &mMusicStream);
    if (result != AUDIO_OK) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ERROR loading streamed audio file {%s} - [%s]\n",
                       path.c_str(), AudioDevice::errorString(result));
        mMusicStream = nullptr;
        // A retry belongs to this track when group and track match, -1 matching anything. Without
        // this test each failed try from update would set the count back to 10 and the retries
        // would never end.
        const bool runningForTrack = (mMusicRetryCount != -1 || mMusicRetryActive) &&
                                     (mMusicRetryGroup == group || mMusicRetryGroup == -1) &&
                                     (mMusicRetryTrack == track || mMusicRetryTrack == -1);
        if (result == AUDIO_ERR_FORMAT && !runningForTrack) {
            mMusicRetryTimer = 0.0f;
            mMusicRetryCount = kMusicRetries;
            mMusicRetryGroup = group;
            mMusicRetryTrack = track;
            mMusicRetryActive = true;
        }
        return false;
    }

    // Started paused and then set, so a track meant to stay silent never
    // lets a few samples through.
    result = mSystem->playSound(mMusicStream, true, &mMusicChannel);
    if (result != AUDIO_OK) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ERROR playing sound! [%s]\n",
                       AudioDevice::errorString(result));
        // Releases the stream just opened and drops any retry schedule, so a playback failure is
        // not tried again.
        stopMusic();
        return false;
    }
    mCurrentMusicGroup = group;
    mMusicGroups[static_cast<uint32_t>(group)].currentTrack = track;
    mMusicChannel.setChannelGroup(mMusicChannelGroup);
    // A pause requested through pauseMusic carries over here, since the channel that held it is
    // gone.
    mMusicChannel.setPaused(mMusicPaused);
    _resetMusicRetry();
    mMusicRetryActive = false;
    return true;
}

bool SoundManager::playMusicFromGroup(int32_t group, bool force)
{
    // A paused track does not count as playing, so asking for its group again starts a track
    // afresh.
    if (isMusicPlaying() && mCurrentMusicGroup == group && !force)
        return true;
    if (!_playableMusicGroup(group))
        return false;
    MusicGroup& music = mMusicGroups[static_cast<uint32_t>(group)];
    music.currentTrack = Random::index(static_cast<int>(music.tracks.size()));
    // Lets this request schedule its own retry even after an earlier schedule has run out.
    mMusicRetryActive = false;
    const int32_t track = music.currentTrack;
    const bool ok = _streamMusicAtPath(music.tracks[track], group, track);
    // On failure only the channel group is paused, which keeps the retry just scheduled. On
    // success the group is opened and the pause mark cleared.
    setMusicPaused(!ok, !ok, false);
    return ok;
}

bool SoundManager::playNextTrackInGroup(int32_t group)
{
    if (!_playableMusicGroup(group))
        return false;
    MusicGroup& music = mMusicGroups[static_cast<uint32_t>(group)];
    mMusicRetryActive = false;
    const int32_t count = static_cast<int32_t>(music.tracks.size());
    // With 3 tracks, 2 is followed by (2 + 1) % 3 = 0. The index is stored before the stream
    // opens, so a failed start still moves the group on.
    const int32_t track = music.currentTrack < 0 ? 0 : (music.currentTrack + 1) % count;
    music.currentTrack = track;
    return _streamMusicAtPath(music.tracks[track], group, track);
}

bool SoundManager::playCurrentTrackInGroup(int32_t group)
{
    const MusicGroup* music = _playableMusicGroup(group);
    // A group that has not played yet has no current track to start again.
    if (!music || music->currentTrack < 0 || music->currentTrack >= static_cast<int32_t>(music->tracks.size()))
        return false;
    mMusicRetryActive = false;
    const int32_t track = music->currentTrack;
    return _streamMusicAtPath(music->tracks[track], group, track);
}

bool SoundManager::playSpecificMusicFromGroup(int32_t group, int32_t track)
{
    if (mMusicGroups.empty())
        return false;
    const auto found = mMusicGroups.find(static_cast<uint32_t>(group));
    if (found == mMusicGroups.end()) {
        Logger::printf(kChannel, Logger::SEVERITY_INFO, "Muisc group does not exist group: %i\n", group);
        return false;
    }
    const std::vector<std::string>& tracks = found->second.tracks;
    // The cast turns -1 into 4294967295, so negative tracks fail the same test as those past the
    // end.
    if (static_cast<uint32_t>(track) < tracks.size()) {
        const std::string path = tracks[track];
        Logger::printf(kChannel, Logger::SEVERITY_INFO, "music track: %s\n", path.c_str());
        mMusicRetryActive = false;
        return _streamMusicAtPath(path, group, track);
    }
    Logger::printf(kChannel, Logger::SEVERITY_INFO, "not in live music group: %i  track id: %i\n", group, track);
    return false;
}

void SoundManager::pauseMusic()
{
    if (!mMusicChannel.isNull())
        mMusicChannel.setPaused(true);
    // Set even without a channel, so _streamMusicAtPath starts the next one paused.
    mMusicPaused = true;
}

void SoundManager::resumeMusic()
{
    if (!mMusicChannel.isNull())
        mMusicChannel.setPaused(false);
    mMusicPaused = false;
}

void SoundManager::stopMusic()
{
    // The channel plays from the stream, so it is stopped before the stream is released.
    if (!mMusicChannel.isNull())
        mMusicChannel.stop();
    if (mMusicStream) {
        mMusicStream->release();
        mMusicStream = nullptr;
    }
    mMusicChannel.reset();
    mCurrentMusicGroup = -1;
    // Also cancels a pending retry, which would otherwise start music again after the stop.
    _resetMusicRetry();
}

bool SoundManager::isMusicPlaying()
{
    if (mMusicChannel.isNull())
        return false;
    bool playing = false;
    bool paused = false;
    mMusicChannel.isPlaying(&playing);
    mMusicChannel.getPaused(&paused);
    return playing && !paused;
}

// With groupOnly nothing but the channel group changes, and a scheduled retry survives. With
// keepMarkedPause, a pause already marked in mMusicPaused leaves the group as it is.
void SoundManager::setMusicPaused(bool paused, bool groupOnly, bool keepMarkedPause)
{
    if (!(keepMarkedPause && mMusicPaused) && mMusicChannelGroup)
        mMusicChannelGroup->setPaused(paused);
    if (groupOnly)
        return;
    mMusicPaused = paused && !keepMarkedPause;
    if (mCurrentMusicGroup != -1) {
        mMusicRetryCount = -1;
        mMusicRetryGroup = -1;
        mMusicRetryTrack = -1;
        mMusicRetryTimer = 0.0f;
    }
}

void SoundManager::update(float elapsed)
{
    if (mSystem)
        mSystem->update();
    if (mMusicRetryCount < 0 || mMusicRetryCount > kMusicRetries) {
        _resetMusicRetry();
        return;
    }
    mMusicRetryTimer += elapsed;
    // The timer runs on between tries, so the threshold grows: count 10 waits for (11 - 10) * 0.5
    // = 0.5, count 9 for 1.0 and count 0 for 5.5, at most 11 tries in all. One call makes at most
    // one try.
    if (mMusicRetryTimer < static_cast<float>(kMusicRetries + 1 - mMusicRetryCount) * kMusicRetryInterval)
        return;
    const MusicGroup* music = _playableMusicGroup(mMusicRetryGroup);
    // A track that cannot be found uses up a try as well, so the schedule still ends.
    if (!music || mMusicRetryTrack < 0 || mMusicRetryTrack >= static_cast<int32_t>(music->tracks.size())) {
        --mMusicRetryCount;
        return;
    }
    const bool ok = _streamMusicAtPath(music->tracks[mMusicRetryTrack], mMusicRetryGroup, mMusicRetryTrack);
    setMusicPaused(!ok, !ok, true);
    if (ok)
        _resetMusicRetry();
    else
        --mMusicRetryCount;
}

bool SoundManager::systemMusicIsPlaying()
{
    bool playing = false;
    if (mSystem) {
        const AudioDeviceResult result = mSystem->otherAudioIsPlaying(&playing);
        if (result != AUDIO_OK)
            Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ERROR checking for system music: [%s]\n",
                           AudioDevice::errorString(result));
    }
    if (PlatformManager::getInstancePtr()->mSimulator == 1)
        return false;
    return playing;
}

void SoundManager::updateMusicMuteStatus()
{
    if (mMusicChannelGroup)
        mMusicChannelGroup->setMute(systemMusicIsPlaying());
}

// Tracks are matched by file name without folders. A group of -1 searches all groups, and the
// first match ends the search. A track already streaming keeps its old file until it is started
// again.
void SoundManager::refreshStreamedTrack(const std::string& path, int32_t group)
{
    // Streams open their file directly, so the file manager's rule applies
    // here: nothing outside its base folders (bundle and downloaded content).
    if (!FileManager::getInstancePtr()->getDefaultHandler()->isInsideBaseFolder(path)) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "SoundManager::refreshStreamedTrack - refused path [%s]\n",
                       path.c_str());
        return;
    }
    const std::string name = StringHelper::removePath(path);
    for (auto& entry : mMusicGroups) {
        if (group != -1 && entry.first != static_cast<uint32_t>(group))
            continue;
        MusicGroup& music = entry.second;
        // A missing track goes to the end of the playable list, so existing indices hold and an
        // empty group becomes playable.
        for (size_t i = 0; i < music.missingTracks.size(); ++i) {
            if (StringHelper::removePath(music.missingTracks[i]) == name) {
                music.missingTracks.erase(music.missingTracks.begin() + static_cast<std::ptrdiff_t>(i));
                music.tracks.push_back(path);
                return;
            }
        }
        // In place: the indices of the other tracks (the current one, a
        // scheduled retry) stay right.
        for (std::string& track : music.tracks) {
            if (StringHelper::removePath(track) == name) {
                track = path;
                return;
            }
        }
    }
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "SoundManager::refreshStreamedTrack - no group lists [%s]\n",
                   name.c_str());
}

} // namespace Torvane
