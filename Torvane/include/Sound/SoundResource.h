#pragma once

namespace Torvane {

class AudioDeviceSound;

// One sound's decoded data, shared through SharedPtr by the sound manager's
// entry and by every instance made from it. mSound is null when the data
// could not be decoded; such a resource never plays.
class SoundResource {
public:
    explicit SoundResource(AudioDeviceSound* sound) : mSound(sound) {}
    ~SoundResource();

    SoundResource(const SoundResource&) = delete;
    SoundResource& operator=(const SoundResource&) = delete;

    AudioDeviceSound* mSound;
};

} // namespace Torvane
