/*
 * Represents one loaded sound: its format, length and loop mode, with its samples in an OpenAL
 * buffer or a stream. The device-bound part can go before the object does: _releaseDeviceData
 * drops the OpenAL buffers and clears mDevice. After that getLength, getMode and getDefaults still
 * answer, while getSystemObject reports an invalid handle.
 */
#include "Sound/AudioDeviceSound.h"

#include "AudioDeviceMemory.h"
#include "AudioDeviceStream.h"
#include "Sound/AudioDevice.h"

#include <AL/al.h>

namespace Torvane {

namespace {

uint32_t loopMode(uint32_t mode)
{
    return (mode & AUDIO_MODE_LOOP_NORMAL) ? AUDIO_MODE_LOOP_NORMAL : AUDIO_MODE_LOOP_OFF;
}

} // namespace

AudioDeviceSound::AudioDeviceSound(AudioDevice* device, uint32_t mode, int sampleRate, int channels,
                                   uint64_t frames)
    : mDevice(device), mMode(loopMode(mode)), mSampleRate(sampleRate), mChannels(channels), mFrames(frames)
{
}

AudioDeviceSound::~AudioDeviceSound() = default;

void AudioDeviceSound::_releaseDeviceData()
{
    // Zeroing the buffer name and byte count keeps a second call from deleting the buffer or
    // reducing the memory count twice.
    if (mBuffer) {
        alDeleteBuffers(1, &mBuffer);
        mBuffer = 0;
        AudioDeviceMemory::remove(AudioDeviceMemory::SOUND, mBufferBytes);
        mBufferBytes = 0;
    }
    if (mStream)
        mStream->releaseBuffers();
    mStreamVoice = -1;
    mDevice = nullptr;
}

AudioDeviceResult AudioDeviceSound::release()
{
    // The device is told first, while the object is still whole. A null mDevice means there is no
    // device left to tell, and only the delete remains. The caller's pointer is dead afterwards.
    if (mDevice)
        mDevice->_releaseSound(this);
    delete this;
    return AUDIO_OK;
}

AudioDeviceResult AudioDeviceSound::getSystemObject(AudioDevice** device) const
{
    if (!device)
        return AUDIO_ERR_INVALID_PARAM;
    *device = mDevice;
    return mDevice ? AUDIO_OK : AUDIO_ERR_INVALID_HANDLE;
}

AudioDeviceResult AudioDeviceSound::setMode(uint32_t mode)
{
    mMode = loopMode(mode);
    return AUDIO_OK;
}

AudioDeviceResult AudioDeviceSound::getMode(uint32_t* mode) const
{
    if (!mode)
        return AUDIO_ERR_INVALID_PARAM;
    *mode = mMode;
    return AUDIO_OK;
}

AudioDeviceResult AudioDeviceSound::getLength(unsigned int* length, AudioDeviceTimeUnit unit) const
{
    if (!length)
        return AUDIO_ERR_INVALID_PARAM;
    // At 44100 Hz, 66150 frames give 1500 ms; the division drops any fraction of a millisecond.
    if (unit == AUDIO_TIMEUNIT_PCM)
        *length = static_cast<unsigned int>(mFrames);
    else if (unit == AUDIO_TIMEUNIT_MS)
        *length = static_cast<unsigned int>(mFrames * 1000 / static_cast<uint64_t>(mSampleRate));
    else
        return AUDIO_ERR_INVALID_PARAM;
    return AUDIO_OK;
}

AudioDeviceResult AudioDeviceSound::getDefaults(float* frequency) const
{
    if (!frequency)
        return AUDIO_ERR_INVALID_PARAM;
    *frequency = static_cast<float>(mSampleRate);
    return AUDIO_OK;
}

} // namespace Torvane
