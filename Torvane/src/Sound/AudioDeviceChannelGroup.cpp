/*
 * Holds the volume, pause and mute state of a group of voices. Each setter stores its field before
 * calling the device's _applyGroup, which receives the group but no value, so that order matters.
 * Setters, stop and release all go through mDevice, so the device must still exist when they are
 * called.
 */
#include "Sound/AudioDeviceChannelGroup.h"

#include "Sound/AudioDevice.h"

#include <cmath>

namespace Torvane {

AudioDeviceChannelGroup::AudioDeviceChannelGroup(AudioDevice* device, const std::string& name)
    : mDevice(device), mName(name)
{
}

AudioDeviceResult AudioDeviceChannelGroup::release()
{
    // No member is read after _releaseGroup returns, so the group need not survive that call.
    mDevice->_releaseGroup(this);
    return AUDIO_OK;
}

AudioDeviceResult AudioDeviceChannelGroup::setVolume(float volume)
{
    // As for a channel, NaN, infinity and negative values become 0.
    mVolume = std::isfinite(volume) && volume > 0.0f ? volume : 0.0f;
    mDevice->_applyGroup(this);
    return AUDIO_OK;
}

AudioDeviceResult AudioDeviceChannelGroup::getVolume(float* volume) const
{
    if (!volume)
        return AUDIO_ERR_INVALID_PARAM;
    *volume = mVolume;
    return AUDIO_OK;
}

AudioDeviceResult AudioDeviceChannelGroup::setPaused(bool paused)
{
    mPaused = paused;
    mDevice->_applyGroup(this);
    return AUDIO_OK;
}

AudioDeviceResult AudioDeviceChannelGroup::getPaused(bool* paused) const
{
    if (!paused)
        return AUDIO_ERR_INVALID_PARAM;
    *paused = mPaused;
    return AUDIO_OK;
}

AudioDeviceResult AudioDeviceChannelGroup::setMute(bool mute)
{
    mMute = mute;
    mDevice->_applyGroup(this);
    return AUDIO_OK;
}

AudioDeviceResult AudioDeviceChannelGroup::getMute(bool* mute) const
{
    if (!mute)
        return AUDIO_ERR_INVALID_PARAM;
    *mute = mMute;
    return AUDIO_OK;
}

AudioDeviceResult AudioDeviceChannelGroup::stop()
{
    mDevice->_stopGroup(this);
    return AUDIO_OK;
}

} // namespace Torvane
