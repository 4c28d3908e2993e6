#pragma once

#include "Sound/AudioDeviceTypes.h"

#include <cstddef>

namespace Torvane {

// Bytes the audio device layer holds, by kind, for the memory statistics.
class AudioDeviceMemory {
public:
    enum Kind { SYSTEM, CHANNEL, CHANNEL_GROUP, SOUND, STREAM_BUFFER, CODEC, KIND_COUNT };

    static void add(Kind kind, size_t bytes);
    static void remove(Kind kind, size_t bytes);
    static AudioDeviceMemoryUsage usage();
    static size_t current() { return sCurrent; }
    static size_t maximum() { return sMaximum; }

private:
    static size_t sBytes[KIND_COUNT];
    static size_t sCurrent;
    static size_t sMaximum;
};

} // namespace Torvane
