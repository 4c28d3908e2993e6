/*
 * Builds sine tones as in-memory WAV files and measures samples, so that sound tests need no
 * recorded audio. A tone from sineWav can be stored with writeFile and played. The samples that
 * come back are then checked for loudness with rms and for pitch with toneFrequency.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace SoundTestSupport {

const double kPi = 3.14159265358979323846;

// A 16-bit PCM WAV file image holding a sine tone.
inline std::vector<char> sineWav(float frequency, int sampleRate, float seconds, int channels = 1,
                                 float amplitude = 0.5f)
{
    // One second of mono at 22050 Hz gives 22050 frames, 44100 data bytes and a 44144-byte file.
    const uint32_t frames = static_cast<uint32_t>(seconds * sampleRate);
    const uint32_t dataBytes = frames * channels * 2;
    std::vector<char> out(44 + dataBytes);
    // Values are copied in host byte order, which matches the little-endian WAV fields on a
    // little-endian machine.
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&out[at], &v, 4); };
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&out[at], &v, 2); };
    std::memcpy(&out[0], "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the data.
    put32(4, 36 + dataBytes);
    std::memcpy(&out[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, static_cast<uint16_t>(channels));
    put32(24, static_cast<uint32_t>(sampleRate));
    put32(28, static_cast<uint32_t>(sampleRate * channels * 2));
    put16(32, static_cast<uint16_t>(channels * 2));
    put16(34, 16);
    std::memcpy(&out[36], "data", 4);
    put32(40, dataBytes);
    for (uint32_t i = 0; i < frames; ++i) {
        const double phase = 2.0 * kPi * frequency * i / sampleRate;
        const int16_t sample = static_cast<int16_t>(amplitude * 32767.0 * std::sin(phase));
        for (int c = 0; c < channels; ++c)
            put16(44 + (i * channels + c) * 2, static_cast<uint16_t>(sample));
    }
    return out;
}

inline void writeFile(const std::string& path, const std::vector<char>& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline double rms(const std::vector<int16_t>& samples)
{
    if (samples.empty())
        return 0.0;
    double sum = 0.0;
    for (int16_t s : samples)
        sum += static_cast<double>(s) * s;
    return std::sqrt(sum / samples.size());
}

// Dominant frequency of a mono signal from its rising zero crossings.
inline double toneFrequency(const std::vector<int16_t>& samples, int sampleRate)
{
    int first = -1, last = -1, crossings = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        // Zero counts as non-negative, so a rise that lands exactly on zero is counted once.
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            if (first < 0)
                first = static_cast<int>(i);
            last = static_cast<int>(i);
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0.0;
    // Crossings enclose one period fewer than their number. Rises at samples 50, 100 and 150 at
    // 22050 Hz give 2 * 22050 / 100 = 441 Hz.
    return (crossings - 1) * static_cast<double>(sampleRate) / (last - first);
}

} // namespace SoundTestSupport
