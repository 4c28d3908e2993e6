#pragma once

#include "Containers/SharedPtr.h"
#include "Sound/AudioDeviceChannel.h"
#include "Sound/SoundResource.h"

#include <string>

namespace Torvane {

class AudioDeviceChannelGroup;

// One playable use of a sound resource, with its own channel, pause, volume
// and pitch. Made only by the sound manager and handed out as a
// SharedPtr<SoundEffectInstance>.
class SoundEffectInstance {
public:
    enum SoundState {
        SS_PLAYING = 0,
        SS_PAUSED = 1,
        SS_STOPPED = 2,
    };

    // A looping channel stops with its instance; any other plays to its end.
    virtual ~SoundEffectInstance();

    SoundEffectInstance(const SoundEffectInstance&) = delete;
    SoundEffectInstance& operator=(const SoundEffectInstance&) = delete;

    // Factor 0 stops; otherwise starts (or resumes) at the base volume times
    // the factor. An instance already playing keeps its channel and volume.
    void play(float volume);
    void pause();
    // Unpauses a paused instance; plays any other at factor 1.
    void resume();
    void stop();
    SoundState getState() const;
    void setVolume(float volume);
    void setPitch(float pitch);
    // Seconds; 0 when the length is unknown.
    float getDuration() const;

    const SharedPtr<SoundResource>& getResource() const { return mResource; }
    AudioDeviceChannelGroup* getChannelGroup() const { return mChannelGroup; }
    const AudioDeviceChannel& getChannel() const { return mChannel; }
    const std::string& getSubtitleName() const { return mSubtitleName; }

private:
    friend class SoundManager;

    SoundEffectInstance(const SharedPtr<SoundResource>& resource, AudioDeviceChannelGroup* channelGroup,
                        float baseVolume, const std::string& subtitleName);

    void _initChannel();

    SharedPtr<SoundResource> mResource;
    AudioDeviceChannel mChannel;
    AudioDeviceChannelGroup* mChannelGroup;
    float mBaseFrequency = 0.0f;
    float mBaseVolume;
    std::string mSubtitleName;
};

} // namespace Torvane
