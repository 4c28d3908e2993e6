#pragma once

#include <cstdint>

namespace Torvane {

// Result codes of the audio device layer. Codes are stable: callers compare
// against them (AUDIO_ERR_FORMAT drives the music retry schedule).
enum AudioDeviceResult : int32_t {
    AUDIO_OK = 0,
    AUDIO_ERR_INVALID_PARAM = 1,
    AUDIO_ERR_INVALID_HANDLE = 2,
    AUDIO_ERR_UNINITIALIZED = 3,
    AUDIO_ERR_INITIALIZED = 4,
    AUDIO_ERR_OUTPUT_INIT = 5,
    AUDIO_ERR_CHANNEL_ALLOC = 6,
    AUDIO_ERR_MEMORY = 7,
    AUDIO_ERR_FILE_NOTFOUND = 8,
    AUDIO_ERR_FILE_BAD = 9,
    // The file or its audio format is not one the decoder supports.
    AUDIO_ERR_FORMAT = 10,
    AUDIO_ERR_TOO_LARGE = 11,
    AUDIO_ERR_NEEDS_LOOPBACK = 12,
    AUDIO_RESULT_COUNT = 13,
};

// Where the mix goes. AUTO opens the default output and falls back to a silent
// null output when there is none; NOSOUND is always silent; LOOPBACK hands the
// mix to the caller through AudioDevice::renderLoopback (tests).
enum AudioDeviceOutput : int32_t {
    AUDIO_OUTPUT_AUTO = 0,
    AUDIO_OUTPUT_NOSOUND = 1,
    AUDIO_OUTPUT_LOOPBACK = 2,
};

// Sound and channel modes.
enum AudioDeviceMode : uint32_t {
    AUDIO_MODE_LOOP_OFF = 0x1,
    AUDIO_MODE_LOOP_NORMAL = 0x2,
};

enum AudioDeviceTimeUnit : int32_t {
    AUDIO_TIMEUNIT_MS = 1,
    AUDIO_TIMEUNIT_PCM = 2,
};

enum AudioDeviceSampleFormat : int32_t {
    AUDIO_SAMPLE_FORMAT_PCM16 = 2,
};

enum AudioDeviceResampler : int32_t {
    AUDIO_RESAMPLER_LINEAR = 1,
};

struct AudioDeviceSoftwareFormat {
    int sampleRate = 0;
    int format = AUDIO_SAMPLE_FORMAT_PCM16;
    int outputChannels = 0;
    int inputChannels = 0;
    int resampleMethod = AUDIO_RESAMPLER_LINEAR;
    int bits = 16;
};

// Bytes held by the layer, by kind.
struct AudioDeviceMemoryUsage {
    unsigned int other = 0;
    unsigned int system = 0;
    unsigned int plugins = 0;
    unsigned int codec = 0;
    unsigned int channel = 0;
    unsigned int channelGroup = 0;
    unsigned int file = 0;
    unsigned int sound = 0;
    unsigned int streamBuffer = 0;
};

} // namespace Torvane
