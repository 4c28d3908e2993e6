/*
 * Keeps running byte totals, one per kind and one over all kinds, plus the highest value the
 * overall total has reached. add and remove change a kind's count and sCurrent together, so
 * sCurrent stays the sum of sBytes, while sMaximum never falls.
 */
#include "AudioDeviceMemory.h"

#include "Utilities/Assert.h"

namespace Torvane {

size_t AudioDeviceMemory::sBytes[KIND_COUNT] = {};
size_t AudioDeviceMemory::sCurrent = 0;
size_t AudioDeviceMemory::sMaximum = 0;

void AudioDeviceMemory::add(Kind kind, size_t bytes)
{
    sBytes[kind] += bytes;
    sCurrent += bytes;
    if (sCurrent > sMaximum)
        sMaximum = sCurrent;
}

void AudioDeviceMemory::remove(Kind kind, size_t bytes)
{
    // The counts are unsigned, so removing more than was added for a kind would wrap to a huge
    // number.
    TORVANE_ASSERT("Torvane/src/Sound/AudioDeviceMemory", sBytes[kind] >= bytes);
    sBytes[kind] -= bytes;
    sCurrent -= bytes;
}

AudioDeviceMemoryUsage AudioDeviceMemory::usage()
{
    AudioDeviceMemoryUsage usage;
    usage.system = static_cast<unsigned int>(sBytes[SYSTEM]);
    usage.channel = static_cast<unsigned int>(sBytes[CHANNEL]);
    usage.channelGroup = static_cast<unsigned int>(sBytes[CHANNEL_GROUP]);
    usage.sound = static_cast<unsigned int>(sBytes[SOUND]);
    usage.streamBuffer = static_cast<unsigned int>(sBytes[STREAM_BUFFER]);
    usage.codec = static_cast<unsigned int>(sBytes[CODEC]);
    return usage;
}

} // namespace Torvane
