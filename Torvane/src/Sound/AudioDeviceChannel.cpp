/*
 * Controls one voice of an AudioDevice through a handle. Methods pass the handle to
 * AudioDevice::_lookup, which yields the voice and its device, or null, which becomes
 * AUDIO_ERR_INVALID_HANDLE. Pause, volume, frequency and group are stored in the voice first and
 * then pushed with _applyVoice or _applyPitch. Loop mode and position go straight to the sound's
 * stream if it has one, otherwise to the OpenAL source.
 */
#include "Sound/AudioDeviceChannel.h"

#include "AudioDeviceStream.h"
#include "Sound/AudioDevice.h"
#include "Sound/AudioDeviceChannelGroup.h"
#include "Sound/AudioDeviceSound.h"

#include <AL/al.h>

#include <cmath>

namespace Torvane {

AudioDeviceResult AudioDeviceChannel::stop()
{
    AudioDevice* device = nullptr;
    AudioDevice::Voice* voice = AudioDevice::_lookup(*this, &device);
    if (!voice)
        return AUDIO_ERR_INVALID_HANDLE;
    device->_freeVoice(*voice);
    return AUDIO_OK;
}

// Playing means here that the handle still resolves to a voice, so a paused voice counts as
// playing. When it doesn't resolve, the caller gets both false and AUDIO_ERR_INVALID_HANDLE.
AudioDeviceResult AudioDeviceChannel::isPlaying(bool* playing) const
{
    if (!playing)
        return AUDIO_ERR_INVALID_PARAM;
    AudioDevice* device = nullptr;
    *playing = AudioDevice::_lookup(*this, &device) != nullptr;
    return *playing ? AUDIO_OK : AUDIO_ERR_INVALID_HANDLE;
}

AudioDeviceResult AudioDeviceChannel::setPaused(bool paused)
{
    AudioDevice* device = nullptr;
    AudioDevice::Voice* voice = AudioDevice::_lookup(*this, &device);
    if (!voice)
        return AUDIO_ERR_INVALID_HANDLE;
    voice->paused = paused;
    device->_applyVoice(*voice);
    return AUDIO_OK;
}

// The output becomes false before the lookup, so it is defined even when the handle no longer
// resolves. getVolume, getFrequency, getMode and getPosition leave theirs untouched in that case.
AudioDeviceResult AudioDeviceChannel::getPaused(bool* paused) const
{
    if (!paused)
        return AUDIO_ERR_INVALID_PARAM;
    *paused = false;
    AudioDevice* device = nullptr;
    const AudioDevice::Voice* voice = AudioDevice::_lookup(*this, &device);
    if (!voice)
        return AUDIO_ERR_INVALID_HANDLE;
    *paused = voice->paused;
    return AUDIO_OK;
}

AudioDeviceResult AudioDeviceChannel::setVolume(float volume)
{
    AudioDevice* device = nullptr;
    AudioDevice::Voice* voice = AudioDevice::_lookup(*this, &device);
    if (!voice)
        return AUDIO_ERR_INVALID_HANDLE;
    // NaN, infinity and negative values become silence rather than an error: -0.5 stores 0. There
    // is no upper limit here, so 1.5 is stored as given.
    voice->volume = std::isfinite(volume) && volume > 0.0f ? volume : 0.0f;
    device->_applyVoice(*voice);
    return AUDIO_OK;
}

AudioDeviceResult AudioDeviceChannel::getVolume(float* volume) const
{
    if (!volume)
        return AUDIO_ERR_INVALID_PARAM;
    AudioDevice* device = nullptr;
    const AudioDevice::Voice* voice = AudioDevice::_lookup(*this, &device);
    if (!voice)
        return AUDIO_ERR_INVALID_HANDLE;
    *volume = voice->volume;
    return AUDIO_OK;
}

AudioDeviceResult AudioDeviceChannel::setFrequency(float frequency)
{
    // Unlike a bad volume, a bad frequency is refused and the voice keeps its old one.
    if (!std::isfinite(frequency) || frequency <= 0.0f)
        return AUDIO_ERR_INVALID_PARAM;
    AudioDevice* device = nullptr;
    AudioDevice::Voice* voice = AudioDevice::_lookup(*this, &device);
    if (!voice)
        return AUDIO_ERR_INVALID_HANDLE;
    voice->frequency = frequency;
    device->_applyPitch(*voice);
    return AUDIO_OK;
}

AudioDeviceResult AudioDeviceChannel::getFrequency(float* frequency) const
{
    if (!frequency)
        return AUDIO_ERR_INVALID_PARAM;
    AudioDevice* device = nullptr;
    const AudioDevice::Voice* voice = AudioDevice::_lookup(*this, &device);
    if (!voice)
        return AUDIO_ERR_INVALID_HANDLE;
    *frequency = voice->frequency;
    return AUDIO_OK;
}

AudioDeviceResult AudioDeviceChannel::setChannelGroup(AudioDeviceChannelGroup* group)
{
    AudioDevice* device = nullptr;
    AudioDevice::Voice* voice = AudioDevice::_lookup(*this, &device);
    if (!voice)
        return AUDIO_ERR_INVALID_HANDLE;
    // A group of another device is refused before the voice changes, while null leaves the voice
    // with no group. The test needs the device from the lookup, so it can't come earlier.
    if (group && group->mDevice != device)
        return AUDIO_ERR_INVALID_PARAM;
    voice->group = group;
    device->_applyVoice(*voice);
    return AUDIO_OK;
}

AudioDeviceResult AudioDeviceChannel::setMode(uint32_t mode)
{
    AudioDevice* device = nullptr;
    AudioDevice::Voice* voice = AudioDevice::_lookup(*this, &device);
    if (!voice)
        return AUDIO_ERR_INVALID_HANDLE;
    const bool loop = (mode & AUDIO_MODE_LOOP_NORMAL) != 0;
    // Only the loop bit survives; other bits in the argument are dropped and won't come back from
    // getMode.
    voice->mode = loop ? AUDIO_MODE_LOOP_NORMAL : AUDIO_MODE_LOOP_OFF;
    // A stream loops by rewinding its file in _fill. AL_LOOPING on its source would repeat the
    // queued buffers instead, and they would never count as processed for refilling.
    if (voice->sound->mStream)
        voice->sound->mStream->setLoop(loop);
    else
        alSourcei(voice->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    return AUDIO_OK;
}

AudioDeviceResult AudioDeviceChannel::getMode(uint32_t* mode) const
{
    if (!mode)
        return AUDIO_ERR_INVALID_PARAM;
    AudioDevice* device = nullptr;
    const AudioDevice::Voice* voice = AudioDevice::_lookup(*this, &device);
    if (!voice)
        return AUDIO_ERR_INVALID_HANDLE;
    *mode = voice->mode;
    return AUDIO_OK;
}

AudioDeviceResult AudioDeviceChannel::setPosition(unsigned int position, AudioDeviceTimeUnit unit)
{
    if (unit != AUDIO_TIMEUNIT_MS && unit != AUDIO_TIMEUNIT_PCM)
        return AUDIO_ERR_INVALID_PARAM;
    AudioDevice* device = nullptr;
    AudioDevice::Voice* voice = AudioDevice::_lookup(*this, &device);
    if (!voice)
        return AUDIO_ERR_INVALID_HANDLE;
    AudioDeviceSound* sound = voice->sound;
    // The product needs 64 bits: 100000 ms at 44100 Hz is 4410000000 before the division, more
    // than 32 bits hold, and gives frame 4410000.
    const uint64_t frame = unit == AUDIO_TIMEUNIT_PCM
                               ? position
                               : static_cast<uint64_t>(position) * static_cast<uint64_t>(sound->mSampleRate) / 1000;
    // With mFrames at 0 there is no length to test against, so any frame passes. Otherwise the
    // last valid frame is mFrames - 1.
    if (sound->mFrames > 0 && frame >= sound->mFrames)
        return AUDIO_ERR_INVALID_PARAM;
    if (sound->mStream) {
        // restart leaves the source stopped with fresh buffers queued, so started is cleared
        // before _applyVoice handles the voice again.
        sound->mStream->restart(voice->source, frame);
        voice->started = false;
        device->_applyVoice(*voice);
    } else {
        alSourcei(voice->source, AL_SAMPLE_OFFSET, static_cast<ALint>(frame));
    }
    return AUDIO_OK;
}

AudioDeviceResult AudioDeviceChannel::getPosition(unsigned int* position, AudioDeviceTimeUnit unit) const
{
    if (!position || (unit != AUDIO_TIMEUNIT_MS && unit != AUDIO_TIMEUNIT_PCM))
        return AUDIO_ERR_INVALID_PARAM;
    AudioDevice* device = nullptr;
    const AudioDevice::Voice* voice = AudioDevice::_lookup(*this, &device);
    if (!voice)
        return AUDIO_ERR_INVALID_HANDLE;
    const AudioDeviceSound* sound = voice->sound;
    uint64_t frame = 0;
    if (sound->mStream) {
        frame = sound->mStream->position(voice->source);
    } else {
        ALint offset = 0;
        alGetSourcei(voice->source, AL_SAMPLE_OFFSET, &offset);
        frame = static_cast<uint64_t>(offset > 0 ? offset : 0);
    }
    *position = static_cast<unsigned int>(unit == AUDIO_TIMEUNIT_PCM
                                              ? frame
                                              : frame * 1000 / static_cast<uint64_t>(sound->mSampleRate));
    return AUDIO_OK;
}

} // namespace Torvane
