// Decodes arbitrary bytes as a sound file image, as a downloaded or damaged
// sound would reach the audio device, and plays the result once.
#include "Sound/AudioDevice.h"
#include "Sound/AudioDeviceChannel.h"
#include "Sound/AudioDeviceSound.h"
#include "Utilities/Logger.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {
Torvane::AudioDevice* sDevice = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    Torvane::AudioDevice::create(&sDevice);
    sDevice->setOutput(Torvane::AUDIO_OUTPUT_NOSOUND);
    sDevice->init(8);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<char> buffer(data, data + size);
    Torvane::AudioDeviceSound* sound = nullptr;
    if (sDevice->createSound(buffer.data(), buffer.size(), Torvane::AUDIO_MODE_LOOP_OFF, &sound) ==
            Torvane::AUDIO_OK &&
        sound) {
        Torvane::AudioDeviceChannel channel;
        sDevice->playSound(sound, false, &channel);
        sDevice->update();
        channel.stop();
        sound->release();
    }
    return 0;
}
