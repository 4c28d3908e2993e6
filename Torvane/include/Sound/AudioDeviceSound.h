#pragma once

#include "Sound/AudioDeviceTypes.h"

#include <cstdint>
#include <memory>

namespace Torvane {

class AudioDevice;
class AudioDeviceStream;

// Sound data of an AudioDevice: either fully decoded PCM in an OpenAL buffer
// or a stream that decodes its file while it plays. Deleted only by release.
class AudioDeviceSound {
public:
    AudioDeviceResult release();

    // AUDIO_ERR_INVALID_HANDLE once the device that made it has been released.
    AudioDeviceResult getSystemObject(AudioDevice** device) const;
    AudioDeviceResult setMode(uint32_t mode);
    AudioDeviceResult getMode(uint32_t* mode) const;
    AudioDeviceResult getLength(unsigned int* length, AudioDeviceTimeUnit unit) const;
    // The natural playback rate in Hz.
    AudioDeviceResult getDefaults(float* frequency) const;
    bool isStream() const { return mStream != nullptr; }

private:
    friend class AudioDevice;
    friend class AudioDeviceChannel;

    AudioDeviceSound(AudioDevice* device, uint32_t mode, int sampleRate, int channels, uint64_t frames);
    ~AudioDeviceSound();

    void _releaseDeviceData();

    AudioDevice* mDevice;
    uint32_t mMode;
    int mSampleRate;
    int mChannels;
    uint64_t mFrames;
    unsigned int mBuffer = 0;
    unsigned int mBufferBytes = 0;
    std::unique_ptr<AudioDeviceStream> mStream;
    int mStreamVoice = -1;
};

} // namespace Torvane
