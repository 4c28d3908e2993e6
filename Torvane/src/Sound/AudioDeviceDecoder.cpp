/*
 * Turns WAV and Ogg data into 16-bit PCM through libsndfile, either whole from memory or as an
 * open handle for the caller to read from. Both paths check the signature first, then let
 * libsndfile open the data, then limit channels and sample rate with _checkInfo, closing the
 * handle on refusal. decodeMemory reads through callbacks over a MemoryFile, which must outlive
 * the handle.
 */
#include "AudioDeviceDecoder.h"

#include <AL/al.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace Torvane {

namespace {

// Cursor over the caller's bytes, which are borrowed, not copied. memorySeek and memoryRead keep
// position between 0 and length.
struct MemoryFile {
    const char* data;
    sf_count_t length;
    sf_count_t position;
};

sf_count_t memoryLength(void* user)
{
    return static_cast<MemoryFile*>(user)->length;
}

sf_count_t memorySeek(sf_count_t offset, int whence, void* user)
{
    MemoryFile* file = static_cast<MemoryFile*>(user);
    sf_count_t base = 0;
    if (whence == SEEK_CUR)
        base = file->position;
    else if (whence == SEEK_END)
        base = file->length;
    // Landing exactly on the end is allowed, and the next read then returns 0. With length 100,
    // SEEK_END with -10 gives 90, while SEEK_END with 1 returns -1 and leaves position alone.
    const sf_count_t target = base + offset;
    if (target < 0 || target > file->length)
        return -1;
    file->position = target;
    return target;
}

sf_count_t memoryRead(void* out, sf_count_t count, void* user)
{
    MemoryFile* file = static_cast<MemoryFile*>(user);
    const sf_count_t available = std::max<sf_count_t>(0, file->length - file->position);
    const sf_count_t taken = std::min(std::max<sf_count_t>(0, count), available);
    if (taken > 0)
        std::memcpy(out, file->data + file->position, static_cast<size_t>(taken));
    file->position += taken;
    return taken;
}

sf_count_t memoryWrite(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t memoryTell(void* user)
{
    return static_cast<MemoryFile*>(user)->position;
}

} // namespace

AudioDeviceResult AudioDeviceDecoder::_openResult(int sndfileError)
{
    switch (sndfileError) {
    case SF_ERR_UNRECOGNISED_FORMAT:
    case SF_ERR_MALFORMED_FILE:
    case SF_ERR_UNSUPPORTED_ENCODING:
        return AUDIO_ERR_FORMAT;
    default:
        return AUDIO_ERR_FILE_BAD;
    }
}

AudioDeviceResult AudioDeviceDecoder::_checkInfo(const SF_INFO& info)
{
    // alFormat can name only mono and stereo, and would treat any other channel count as mono.
    if (info.channels < 1 || info.channels > 2)
        return AUDIO_ERR_FORMAT;
    if (info.samplerate < 1000 || info.samplerate > 384000)
        return AUDIO_ERR_FORMAT;
    return AUDIO_OK;
}

// The WAV test reads bytes 0 to 3 and 8 to 11, hence the 12-byte minimum; bytes 4 to 7 hold a size
// and are skipped.
bool AudioDeviceDecoder::_hasSupportedSignature(const char* bytes, size_t length)
{
    // WAV and Ogg only: libsndfile would otherwise probe every format it
    // knows (MPEG among them) on whatever bytes a damaged file holds.
    const bool wav = length >= 12 && (std::memcmp(bytes, "RIFF", 4) == 0 || std::memcmp(bytes, "RIFX", 4) == 0) &&
                     std::memcmp(bytes + 8, "WAVE", 4) == 0;
    const bool ogg = length >= 4 && std::memcmp(bytes, "OggS", 4) == 0;
    return wav || ogg;
}

AudioDeviceResult AudioDeviceDecoder::decodeMemory(const char* data, unsigned long length, Pcm& pcm)
{
    if (!data || length == 0)
        return AUDIO_ERR_INVALID_PARAM;
    if (!_hasSupportedSignature(data, length))
        return AUDIO_ERR_FORMAT;
    SF_VIRTUAL_IO io = {memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    MemoryFile file = {data, static_cast<sf_count_t>(length), 0};
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    SNDFILE* sound = sf_open_virtual(&io, SFM_READ, &info, &file);
    // From memory nothing but the data itself can be at fault.
    if (!sound)
        return AUDIO_ERR_FORMAT;
    AudioDeviceResult result = _checkInfo(info);
    if (result != AUDIO_OK) {
        sf_close(sound);
        return result;
    }
    // Floating-point sources hold samples around -1.0 to 1.0, which would nearly all become 0 in a
    // 16-bit read without this scaling.
    sf_command(sound, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);

    // The header's frame count is not trusted: read in chunks up to the cap.
    const size_t chunkFrames = 4096;
    const size_t maxSamples = MAX_DECODED_BYTES / sizeof(int16_t);
    pcm.samples.clear();
    pcm.sampleRate = info.samplerate;
    pcm.channels = info.channels;
    for (;;) {
        const size_t used = pcm.samples.size();
        // Room for a whole chunk is required before reading, so samples never outgrows the cap of
        // 33554432 values. A stereo chunk takes 4096 * 2 = 8192 of them.
        if (used + chunkFrames * info.channels > maxSamples) {
            result = AUDIO_ERR_TOO_LARGE;
            break;
        }
        pcm.samples.resize(used + chunkFrames * info.channels);
        const sf_count_t got = sf_readf_short(sound, pcm.samples.data() + used, chunkFrames);
        // Cuts the vector back to what was really read: 1000 stereo frames out of 4096 leave used
        // + 2000 samples. A short or failed read also ends the loop.
        pcm.samples.resize(used + static_cast<size_t>(std::max<sf_count_t>(0, got)) * info.channels);
        if (got < static_cast<sf_count_t>(chunkFrames))
            break;
    }
    sf_close(sound);
    if (result == AUDIO_OK && pcm.samples.empty())
        result = AUDIO_ERR_FILE_BAD;
    if (result != AUDIO_OK)
        pcm.samples.clear();
    pcm.samples.shrink_to_fit();
    return result;
}

// On success the caller owns the handle in *file and must close it. On an error *file is null and
// no handle is left open.
AudioDeviceResult AudioDeviceDecoder::openFile(const std::string& path, SNDFILE** file, SF_INFO* info)
{
    *file = nullptr;
    struct stat status;
    // stat sees only the text before an embedded NUL, so such a path would test a different file
    // from the one named.
    if (path.empty() || path.find('\0') != std::string::npos || stat(path.c_str(), &status) != 0)
        return AUDIO_ERR_FILE_NOTFOUND;
    if (!S_ISREG(status.st_mode))
        return AUDIO_ERR_FILE_BAD;
    char head[12] = {};
    size_t headLength = 0;
    if (FILE* probe = std::fopen(path.c_str(), "rb")) {
        headLength = std::fread(head, 1, sizeof head, probe);
        std::fclose(probe);
    }
    if (!_hasSupportedSignature(head, headLength))
        return AUDIO_ERR_FORMAT;
    std::memset(info, 0, sizeof *info);
    SNDFILE* opened = sf_open(path.c_str(), SFM_READ, info);
    if (!opened)
        return _openResult(sf_error(nullptr));
    const AudioDeviceResult result = _checkInfo(*info);
    if (result != AUDIO_OK) {
        sf_close(opened);
        return result;
    }
    sf_command(opened, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
    *file = opened;
    return AUDIO_OK;
}

int AudioDeviceDecoder::alFormat(int channels)
{
    return channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
}

} // namespace Torvane
