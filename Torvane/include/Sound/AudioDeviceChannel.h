#pragma once

#include "Sound/AudioDeviceTypes.h"

#include <cstdint>

namespace Torvane {

class AudioDeviceChannelGroup;

// A handle to one playback on a voice of an AudioDevice. The voice belongs to
// the device: a handle may outlive its playback (a sound that ended, a
// stopped channel, a released device), and then every call answers
// AUDIO_ERR_INVALID_HANDLE instead of touching a voice reused by another
// sound.
class AudioDeviceChannel {
public:
    AudioDeviceChannel() = default;

    bool isNull() const { return mDevice == 0; }
    void reset() { *this = AudioDeviceChannel(); }

    AudioDeviceResult stop();
    AudioDeviceResult isPlaying(bool* playing) const;
    AudioDeviceResult setPaused(bool paused);
    AudioDeviceResult getPaused(bool* paused) const;
    AudioDeviceResult setVolume(float volume);
    AudioDeviceResult getVolume(float* volume) const;
    // Playback rate in Hz; the sound's own rate plays at its natural pitch.
    AudioDeviceResult setFrequency(float frequency);
    AudioDeviceResult getFrequency(float* frequency) const;
    AudioDeviceResult setChannelGroup(AudioDeviceChannelGroup* group);
    AudioDeviceResult setMode(uint32_t mode);
    AudioDeviceResult getMode(uint32_t* mode) const;
    AudioDeviceResult setPosition(unsigned int position, AudioDeviceTimeUnit unit);
    AudioDeviceResult getPosition(unsigned int* position, AudioDeviceTimeUnit unit) const;

private:
    friend class AudioDevice;

    uint32_t mDevice = 0;
    uint32_t mIndex = 0;
    uint32_t mGeneration = 0;
};

} // namespace Torvane
