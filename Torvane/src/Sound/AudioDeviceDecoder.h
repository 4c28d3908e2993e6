#pragma once

#include "Sound/AudioDeviceTypes.h"

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Torvane {

// libsndfile front end: WAV and Ogg Vorbis (and whatever else libsndfile
// reads) as 16-bit PCM, mono or stereo.
class AudioDeviceDecoder {
public:
    struct Pcm {
        std::vector<int16_t> samples;
        int sampleRate = 0;
        int channels = 0;
    };

    // A decoded sound larger than this is refused rather than exhausting memory.
    static const size_t MAX_DECODED_BYTES = 64u * 1024u * 1024u;

    static AudioDeviceResult decodeMemory(const char* data, unsigned long length, Pcm& pcm);
    static AudioDeviceResult openFile(const std::string& path, SNDFILE** file, SF_INFO* info);
    // The OpenAL buffer format for 16-bit samples of that many channels.
    static int alFormat(int channels);

private:
    static AudioDeviceResult _openResult(int sndfileError);
    static bool _hasSupportedSignature(const char* bytes, size_t length);
    static AudioDeviceResult _checkInfo(const SF_INFO& info);
};

} // namespace Torvane
