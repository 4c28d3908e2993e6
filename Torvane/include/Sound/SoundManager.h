#pragma once

#include "Containers/SharedPtr.h"
#include "IO/FileManager.h"
#include "Sound/AudioDeviceChannel.h"
#include "Sound/AudioDeviceTypes.h"
#include "Sound/SoundEffectInstance.h"
#include "Sound/SoundResource.h"
#include "Text/Language.h"
#include "Utilities/Callback.h"
#include "Utilities/PropertyList.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Torvane {

class AudioDevice;
class AudioDeviceChannelGroup;
class AudioDeviceSound;

// The engine's audio service: the audio device with its "SFX", "VOICE" and
// "MUSIC" channel groups, the sound and music groups of the sound list, the
// localised voice folders, volumes, loading on demand and music streaming.
// Sounds are addressed by group id and index, or by content path; music by
// music group and track index. Main thread only.
class SoundManager {
public:
    // Bytes of a sound list: far above any list of groups and file names.
    static constexpr unsigned long MAX_SOUND_LIST_BYTES = 1024ul * 1024ul;

    struct SoundInfo {
        std::string filename;
        SharedPtr<SoundResource> resource;
        float baseVolume = 1.0f;
        bool loop = false;
        bool isMusic = false;
        bool isVO = false;
        std::string subtitleName;
        // Listed but not found: the entry keeps its index and does not play.
        bool missing = false;
    };

    struct SoundGroup {
        std::vector<SoundInfo> sounds;
        std::vector<SoundInfo> missingSounds;
        // A group without a playable sound is logged on its first request only.
        bool reportedUnplayable = false;
    };

    struct MusicGroup {
        std::vector<std::string> tracks;
        std::vector<std::string> missingTracks;
        int32_t currentTrack = -1;
    };

    struct GotSoundCallbackData {
        PropertyList userData;
        SharedPtr<Callback> callback;
    };

    // The answer to a group request; sound is empty when the request failed
    // (unknown group, index out of range, a listed sound that is missing).
    struct SoundInstanceLoadedParameters {
        int32_t groupID;
        int32_t soundIndex;
        SharedPtr<SoundEffectInstance> sound;
        PropertyList userData;
    };

    struct SoundFileInstanceLoadedParameters {
        std::string path;
        SharedPtr<SoundEffectInstance> sound;
        PropertyList userData;
    };

    struct SubtitlePlayedParameters {
        std::string subtitleName;
        float duration;
    };

    // Where init sends the mix: AUTO plays on the default output (silently
    // when there is none), NOSOUND never makes a sound (the host's --mute),
    // LOOPBACK hands the mix to getAudioDevice()->renderLoopback (tests).
    static AudioDeviceOutput sOutput;

    static SoundManager* getInstancePtr();
    static void teardown();

    void init(const std::string& path, uint32_t sampleRate);

    void setSoundVolume(float volume);
    void setMusicVolume(float volume);
    float getSoundVolume() const { return mSoundVolume; }
    float getMusicVolume() const { return mMusicVolume; }
    int soundCountForGroup(int group) const;
    void optimize(bool force);
    void freeGroup(int group, bool force);
    void setAllPaused(bool paused);
    void stopSounds();
    void debugLogMemory();

    // Sound instances and one-shot playback.
    void newSoundFromGroup(int32_t group, SharedPtr<Callback> callback, const PropertyList& userData);
    void newSoundSpecific(int32_t group, int32_t index, SharedPtr<Callback> callback,
                          const PropertyList& userData);
    void getSoundFile(const std::string& path, SharedPtr<Callback> callback, const PropertyList& userData,
                      bool isVO);
    void playSoundFromGroup(int32_t group, float volume, float pitch);
    void playSoundSpecific(int32_t group, int32_t index, float volume);
    void playSoundSpecific(int32_t group, int32_t index, float volume, float pitch);
    void playSoundFile(const std::string& path, float volume, float pitch, bool isVO);
    void refreshSound(const std::string& path, bool load, int32_t group);
    void subtitlePlayed(const std::string& subtitleName, float duration);
    void setSubtitleCallback(SharedPtr<Callback> callback) { mSubtitleCallback = callback; }

    // Music.
    bool playMusicFromGroup(int32_t group, bool force);
    bool playNextTrackInGroup(int32_t group);
    bool playCurrentTrackInGroup(int32_t group);
    bool playSpecificMusicFromGroup(int32_t group, int32_t track);
    void pauseMusic();
    void resumeMusic();
    void stopMusic();
    bool isMusicPlaying();
    void setMusicPaused(bool paused, bool groupOnly, bool keepMarkedPause);
    void update(float elapsed);
    bool systemMusicIsPlaying();
    void updateMusicMuteStatus();
    void refreshStreamedTrack(const std::string& path, int32_t group);

    // Read access for the host, tools and tests.
    AudioDevice* getAudioDevice() const { return mSystem; }
    AudioDeviceChannelGroup* getSfxChannelGroup() const { return mSfxChannelGroup; }
    AudioDeviceChannelGroup* getVoiceChannelGroup() const { return mVoiceChannelGroup; }
    AudioDeviceChannelGroup* getMusicChannelGroup() const { return mMusicChannelGroup; }
    const std::map<uint32_t, SoundGroup>& getSoundGroups() const { return mSoundGroups; }
    const std::map<uint32_t, MusicGroup>& getMusicGroups() const { return mMusicGroups; }
    const std::vector<SoundInfo>& getDirectSounds() const { return mDirectSounds; }
    const std::map<Language, std::string>& getFolderMappings() const { return mFolderMappings; }
    bool isAlwaysInMemory(uint32_t group) const { return mAlwaysInMemoryGroups.count(group) != 0; }
    const AudioDeviceChannel& getMusicChannel() const { return mMusicChannel; }
    int32_t getCurrentMusicGroup() const { return mCurrentMusicGroup; }
    bool isMusicMarkedPaused() const { return mMusicPaused; }
    bool isMusicRetryScheduled() const { return mMusicRetryCount != -1; }

    // Set by callers before init; kept, never read.
    std::string mContentBasePath;

private:
    SoundManager();
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // Sound list.
    void _soundListRead(void* data);
    void _fileExistsAnswer(void* data);
    void _addSound(uint32_t group, std::string filename, bool loop, float volume, bool loadNow, bool isMusic,
                   bool isVO);
    void _releaseAudio();
    std::string _localisedPath(const std::string& path, PropertyList& readData) const;

    // Loading and instances.
    void _loadSound(int32_t group, int32_t index, SharedPtr<Callback> callback, const PropertyList& userData);
    void _loadSoundFileRead(void* data);
    void _loadSoundFileDirectRead(void* data);
    bool _retryUnlocalised(const FileManager::ReadFileCallbackParameters& params,
                           void (SoundManager::*reader)(void*));
    SharedPtr<SoundResource> _loadSoundResource(const FileManager::ReadFileCallbackParameters& params, bool loop);
    SharedPtr<SoundEffectInstance> _newInstance(const SoundInfo& info, AudioDeviceChannelGroup* channelGroup) const;
    AudioDeviceChannelGroup* _channelGroupFor(const SoundInfo& info) const;
    void _answerGroupRequests(int32_t group, int32_t index, bool withInstances);
    static void _answerFailed(int32_t group, int32_t index, SharedPtr<Callback> callback,
                              const PropertyList& userData);
    static void _oneShotCallback(void* data);
    static void _oneShotCallbackDirectFile(void* data);
    static void _playOneShot(const SharedPtr<SoundEffectInstance>& sound, const PropertyList& userData);

    // Music.
    bool _streamMusicAtPath(const std::string& path, int32_t group, int32_t track);
    void _resetMusicRetry();
    const MusicGroup* _playableMusicGroup(int32_t group) const;

    static SoundManager* mInstancePtr;

    std::map<Language, std::string> mFolderMappings;
    std::map<uint32_t, SoundGroup> mSoundGroups;
    std::set<uint32_t> mAlwaysInMemoryGroups;
    std::vector<SoundInfo> mDirectSounds;
    std::map<uint32_t, MusicGroup> mMusicGroups;
    float mSoundVolume = 1.0f;
    float mMusicVolume = 0.3f;
    AudioDevice* mSystem = nullptr;
    AudioDeviceChannelGroup* mSfxChannelGroup = nullptr;
    AudioDeviceChannelGroup* mVoiceChannelGroup = nullptr;
    AudioDeviceChannelGroup* mMusicChannelGroup = nullptr;
    AudioDeviceSound* mMusicStream = nullptr;
    AudioDeviceChannel mMusicChannel;
    int32_t mCurrentMusicGroup = -1;
    std::multimap<std::pair<int32_t, int32_t>, GotSoundCallbackData> mPendingSoundLoads;
    std::multimap<std::string, GotSoundCallbackData> mPendingFileLoads;
    SharedPtr<Callback> mSubtitleCallback;
    int32_t mMusicRetryCount = -1;
    int32_t mMusicRetryGroup = -1;
    int32_t mMusicRetryTrack = -1;
    bool mMusicPaused = false;
    float mMusicRetryTimer = 0.0f;
    bool mMusicRetryActive = false;
};

} // namespace Torvane
