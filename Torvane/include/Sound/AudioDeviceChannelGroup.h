#pragma once

#include "Sound/AudioDeviceTypes.h"

#include <string>

namespace Torvane {

class AudioDevice;

// A named set of channels whose volume, pause, mute and stop act together.
// Made by AudioDevice::createChannelGroup; release moves its channels to the
// device's master output. Groups still alive when their device is released
// are deleted with it.
class AudioDeviceChannelGroup {
public:
    AudioDeviceResult release();

    AudioDeviceResult setVolume(float volume);
    AudioDeviceResult getVolume(float* volume) const;
    AudioDeviceResult setPaused(bool paused);
    AudioDeviceResult getPaused(bool* paused) const;
    AudioDeviceResult setMute(bool mute);
    AudioDeviceResult getMute(bool* mute) const;
    AudioDeviceResult stop();
    const std::string& getName() const { return mName; }

private:
    friend class AudioDevice;
    friend class AudioDeviceChannel;

    AudioDeviceChannelGroup(AudioDevice* device, const std::string& name);
    ~AudioDeviceChannelGroup() = default;

    float _gain() const { return mMute ? 0.0f : mVolume; }

    AudioDevice* mDevice;
    std::string mName;
    float mVolume = 1.0f;
    bool mPaused = false;
    bool mMute = false;
};

} // namespace Torvane
