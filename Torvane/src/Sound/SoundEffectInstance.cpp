/*
 * Plays one sound resource on a device channel, opened on demand by play. The channel handle
 * carries the state: a null handle means stopped, and getState asks the device about the rest. A
 * new channel is started paused, given its group and asked for its base frequency, and then play
 * lets it run. Volumes set here are multiplied by mBaseVolume, pitches by the base frequency.
 */
#include "Sound/SoundEffectInstance.h"

#include "Sound/AudioDevice.h"
#include "Sound/AudioDeviceSound.h"
#include "Sound/SoundManager.h"
#include "Utilities/Logger.h"

namespace Torvane {

namespace {
const char* const kChannel = "Torvane";
} // namespace

SoundEffectInstance::SoundEffectInstance(const SharedPtr<SoundResource>& resource,
                                         AudioDeviceChannelGroup* channelGroup, float baseVolume,
                                         const std::string& subtitleName)
    : mResource(resource), mChannelGroup(channelGroup), mBaseVolume(baseVolume), mSubtitleName(subtitleName)
{
}

// Stops a looping channel, which would never end by itself. Other channels are not stopped here: a
// one-shot loses its instance right after play and still has to be heard.
SoundEffectInstance::~SoundEffectInstance()
{
    if (mChannel.isNull())
        return;
    uint32_t mode = 0;
    if (mChannel.getMode(&mode) == AUDIO_OK && (mode & AUDIO_MODE_LOOP_NORMAL)) {
        mChannel.setMode(AUDIO_MODE_LOOP_OFF);
        mChannel.stop();
        mChannel.reset();
    }
}

void SoundEffectInstance::_initChannel()
{
    AudioDevice* system = nullptr;
    AudioDeviceResult result = mResource->mSound ? mResource->mSound->getSystemObject(&system)
                                                 : AUDIO_ERR_INVALID_HANDLE;
    if (result != AUDIO_OK) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ERROR getting FMOD System object! [%s]\n",
                       AudioDevice::errorString(result));
        return;
    }
    // Started paused, so that nothing is heard before the channel group is set.
    result = system->playSound(mResource->mSound, true, &mChannel);
    if (result != AUDIO_OK) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ERROR playing sound! [%s]\n",
                       AudioDevice::errorString(result));
        // A null handle makes the next play try again.
        mChannel.reset();
        return;
    }
    mChannel.setChannelGroup(mChannelGroup);
    result = mChannel.getFrequency(&mBaseFrequency);
    if (result != AUDIO_OK)
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ERROR getting frequency for channel! [%s]\n",
                       AudioDevice::errorString(result));
}

// Volume 0 means stop. A sound already playing runs on with the volume it has, and its subtitle is
// reported again.
void SoundEffectInstance::play(float volume)
{
    if (volume == 0.0f) {
        stop();
        return;
    }
    const SoundState state = getState();
    if (state != SS_PLAYING) {
        // A channel whose sound has ended is gone: start the sound afresh.
        if (state == SS_STOPPED)
            mChannel.reset();
        if (mChannel.isNull())
            _initChannel();
        mChannel.setPaused(false);
        mChannel.setVolume(mBaseVolume * volume);
    }
    if (!mSubtitleName.empty())
        SoundManager::getInstancePtr()->subtitlePlayed(mSubtitleName, getDuration());
}

void SoundEffectInstance::pause()
{
    if (!mChannel.isNull())
        mChannel.setPaused(true);
}

void SoundEffectInstance::resume()
{
    // A sound that is not paused goes through play, which starts a stopped one at its base volume.
    if (getState() == SS_PAUSED && !mChannel.isNull())
        mChannel.setPaused(false);
    else
        play(1.0f);
}

void SoundEffectInstance::stop()
{
    if (mChannel.isNull())
        return;
    mChannel.stop();
    mChannel.reset();
}

SoundEffectInstance::SoundState SoundEffectInstance::getState() const
{
    if (mChannel.isNull())
        return SS_STOPPED;
    // Paused is asked first, so a channel that reports both counts as paused. A query that fails
    // counts as stopped.
    bool paused = false;
    if (mChannel.getPaused(&paused) == AUDIO_OK && paused)
        return SS_PAUSED;
    bool playing = false;
    if (mChannel.isPlaying(&playing) == AUDIO_OK && playing)
        return SS_PLAYING;
    return SS_STOPPED;
}

void SoundEffectInstance::setVolume(float volume)
{
    if (!mChannel.isNull())
        mChannel.setVolume(mBaseVolume * volume);
}

void SoundEffectInstance::setPitch(float pitch)
{
    // A factor of 0.5 on a base of 44100 sets 22050. Without a channel the pitch is not
    // remembered, so it has to be set after play.
    if (!mChannel.isNull())
        mChannel.setFrequency(mBaseFrequency * pitch);
}

float SoundEffectInstance::getDuration() const
{
    unsigned int milliseconds = 0;
    const AudioDeviceResult result = mResource->mSound
                                         ? mResource->mSound->getLength(&milliseconds, AUDIO_TIMEUNIT_MS)
                                         : AUDIO_ERR_INVALID_HANDLE;
    if (result != AUDIO_OK) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ERROR getting sound length! [%s]\n",
                       AudioDevice::errorString(result));
        return 0.0f;
    }
    // Seconds: 2500 ms gives 2.5.
    return static_cast<float>(milliseconds) * 0.001f;
}

} // namespace Torvane
