/*
 * Plays sounds through OpenAL on a fixed pool of voices, each owning one source. init opens a real
 * output or a loopback device and fills the pool; after that sounds and groups can be created, and
 * playSound claims a free voice and returns a handle to it. Whoever holds the handle reaches the
 * voice through _lookup, which rejects stale ones. update must be called regularly to service
 * streams, free ended voices and, without a sound card, let time pass. Streams are also fed by the
 * AudioDeviceStreamer, so voices are registered with it and removed again here.
 */
#include "Sound/AudioDevice.h"

#include "AudioDeviceDecoder.h"
#include "AudioDeviceMemory.h"
#include "AudioDeviceStream.h"
#include "AudioDeviceStreamer.h"
#include "Sound/AudioDeviceChannel.h"
#include "Sound/AudioDeviceChannelGroup.h"
#include "Sound/AudioDeviceSound.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>

namespace Torvane {

// Devices are found by serial number, so a channel handle that outlives its device finds nothing
// instead of following a dangling pointer. Serials start at 1.
std::map<uint32_t, AudioDevice*> AudioDevice::sDevices;
uint32_t AudioDevice::sNextSerial = 1;

namespace {

// Indexed by result code, so the order must match the enumeration. A new code needs its string at
// the same position, or the last entry would be null.
const char* const kErrorStrings[AUDIO_RESULT_COUNT] = {
    "No errors.",
    "An invalid parameter was passed to this function.",
    "An invalid object handle was used.",
    "The audio device has not been initialized.",
    "The audio device has already been initialized.",
    "Error initializing output device.",
    "Couldn't allocate a free channel.",
    "Not enough memory or resources.",
    "File not found.",
    "Error loading file.",
    "Unsupported file or audio format.",
    "The sound is too large to decode into memory.",
    "This call needs the loopback output.",
};

ALCdevice* alcDevice(void* device)
{
    return static_cast<ALCdevice*>(device);
}

ALCcontext* alcContext(void* context)
{
    return static_cast<ALCcontext*>(context);
}

} // namespace

const char* AudioDevice::errorString(int32_t result)
{
    if (result < 0 || result >= AUDIO_RESULT_COUNT)
        return "Unknown error.";
    return kErrorStrings[result];
}

AudioDevice::AudioDevice() : mSerial(sNextSerial++)
{
    sDevices[mSerial] = this;
    AudioDeviceMemory::add(AudioDeviceMemory::SYSTEM, sizeof(AudioDevice));
}

AudioDevice::~AudioDevice()
{
    // Works for a device that was never initialised too, since the steps inside check what exists.
    _closeOutput();
    sDevices.erase(mSerial);
    AudioDeviceMemory::remove(AudioDeviceMemory::SYSTEM, sizeof(AudioDevice));
}

AudioDeviceResult AudioDevice::create(AudioDevice** device)
{
    if (!device)
        return AUDIO_ERR_INVALID_PARAM;
    *device = new AudioDevice();
    return AUDIO_OK;
}

AudioDeviceResult AudioDevice::release()
{
    // The object is gone after this call, so the caller must drop its pointer.
    delete this;
    return AUDIO_OK;
}

AudioDeviceResult AudioDevice::getVersion(uint32_t* version) const
{
    if (!version)
        return AUDIO_ERR_INVALID_PARAM;
    *version = VERSION;
    return AUDIO_OK;
}

AudioDeviceResult AudioDevice::setOutput(AudioDeviceOutput output)
{
    // init reads mOutput once, so a later change would have no effect and is refused.
    if (mInitialised)
        return AUDIO_ERR_INITIALIZED;
    if (output != AUDIO_OUTPUT_AUTO && output != AUDIO_OUTPUT_NOSOUND && output != AUDIO_OUTPUT_LOOPBACK)
        return AUDIO_ERR_INVALID_PARAM;
    mOutput = output;
    return AUDIO_OK;
}

// Reports the requested output before init and the one in use afterwards. AUDIO_OUTPUT_AUTO can
// turn into AUDIO_OUTPUT_NOSOUND when no real output opens.
AudioDeviceResult AudioDevice::getOutput(AudioDeviceOutput* output) const
{
    if (!output)
        return AUDIO_ERR_INVALID_PARAM;
    *output = mInitialised ? mActiveOutput : mOutput;
    return AUDIO_OK;
}

// Accepts 8000 to 192000 Hz and one or two channels, before init. These are requests: a real
// output may replace both values.
AudioDeviceResult AudioDevice::setSoftwareFormat(int sampleRate, int outputChannels)
{
    if (mInitialised)
        return AUDIO_ERR_INITIALIZED;
    if (sampleRate < 8000 || sampleRate > 192000 || outputChannels < 1 || outputChannels > 2)
        return AUDIO_ERR_INVALID_PARAM;
    mSampleRate = sampleRate;
    mOutputChannels = outputChannels;
    return AUDIO_OK;
}

AudioDeviceResult AudioDevice::getSoftwareFormat(AudioDeviceSoftwareFormat* format) const
{
    if (!format)
        return AUDIO_ERR_INVALID_PARAM;
    *format = AudioDeviceSoftwareFormat();
    format->sampleRate = mSampleRate;
    format->outputChannels = mOutputChannels;
    return AUDIO_OK;
}

bool AudioDevice::_openOutput()
{
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device)
        return false;
    // The attribute list ends with a zero. The frequency is a hint that OpenAL may not follow, so
    // the actual rate is read back below.
    const ALCint attributes[] = {ALC_FREQUENCY, mSampleRate, 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context) {
        alcCloseDevice(device);
        return false;
    }
    mAlcDevice = device;
    mAlcContext = context;
    ALCint frequency = 0;
    alcGetIntegerv(device, ALC_FREQUENCY, 1, &frequency);
    if (frequency > 0)
        mSampleRate = frequency;
    mOutputChannels = 2;
    return true;
}

// Opens a device that mixes only when asked to. On failure it closes what it opened and leaves the
// members untouched, so init can simply report the error.
bool AudioDevice::_openLoopback()
{
    // Extension and functions are looked up with a null device because none is open yet.
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"))
        return false;
    auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    auto supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
        alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    if (!openLoopback || !render || !supported)
        return false;
    ALCdevice* device = openLoopback(nullptr);
    if (!device)
        return false;
    // Mixed as floats and converted here: OpenAL dithers integer output,
    // which would make silence not quite silent.
    const ALCenum channels = mOutputChannels == 1 ? ALC_MONO_SOFT : ALC_STEREO_SOFT;
    // _renderFrames sizes its buffers from mOutputChannels and takes floats, so the device must
    // accept exactly this format.
    if (!supported(device, mSampleRate, channels, ALC_FLOAT_SOFT)) {
        alcCloseDevice(device);
        return false;
    }
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 channels,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY,
                                 mSampleRate,
                                 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context) {
        alcCloseDevice(device);
        return false;
    }
    mAlcDevice = device;
    mAlcContext = context;
    mRenderSamples = reinterpret_cast<void*>(render);
    return true;
}

// Tries the real output for AUDIO_OUTPUT_AUTO and falls back to loopback; the other two modes go
// straight to loopback. A failed call leaves no device open, so init can be tried again.
AudioDeviceResult AudioDevice::init(int maxChannels)
{
    if (mInitialised)
        return AUDIO_ERR_INITIALIZED;
    if (maxChannels < 1 || maxChannels > 256)
        return AUDIO_ERR_INVALID_PARAM;

    bool opened = false;
    if (mOutput == AUDIO_OUTPUT_AUTO && _openOutput()) {
        mActiveOutput = AUDIO_OUTPUT_AUTO;
        opened = true;
    }
    // No sound card is no reason to stop the game: mix into a loopback
    // device nobody listens to, so time still passes for every channel.
    if (!opened && _openLoopback()) {
        // Reports loopback only if the caller asked for it. The difference decides who advances
        // time: renderLoopback on request, or update by the clock.
        mActiveOutput = mOutput == AUDIO_OUTPUT_LOOPBACK ? AUDIO_OUTPUT_LOOPBACK : AUDIO_OUTPUT_NOSOUND;
        opened = true;
    }
    if (!opened)
        return AUDIO_ERR_OUTPUT_INIT;

    _makeCurrent();
    // Distance does not affect volume, and the sources sit at the listener's own position, so
    // loudness comes from the gain set in _applyVoice.
    alDistanceModel(AL_NONE);
    // Drops an error left by earlier calls, which would otherwise be taken for a failure of the
    // first source.
    alGetError();
    for (int i = 0; i < maxChannels; ++i) {
        ALuint source = 0;
        alGenSources(1, &source);
        // Running out of sources is not a failure: asking for 256 and getting 200 leaves a pool of
        // 200. Only an empty pool makes init fail.
        if (alGetError() != AL_NO_ERROR)
            break;
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        Voice voice;
        voice.source = source;
        // Handles and mStreamVoice store indices into this vector, so its order and size stay
        // fixed until _closeOutput.
        mVoices.push_back(voice);
    }
    if (mVoices.empty()) {
        _closeOutput();
        return AUDIO_ERR_OUTPUT_INIT;
    }
    AudioDeviceMemory::add(AudioDeviceMemory::CHANNEL, mVoices.size() * sizeof(Voice));
    mStreamer.reset(new AudioDeviceStreamer());
    mStreamer->start(mAlcDevice, mAlcContext);
    // Starts the silent clock here, so the first update does not count time from before init.
    mLastSilentRender = std::chrono::steady_clock::now();
    mInitialised = true;
    return AUDIO_OK;
}

// Takes everything down in reverse order of use. It also serves init's failure path, where the
// streamer does not exist yet.
void AudioDevice::_closeOutput()
{
    // The streaming thread goes first: it uses the context torn down below.
    if (mStreamer)
        mStreamer->stop();
    if (mAlcContext)
        _makeCurrent();
    // Voices let go of their buffers before the sounds release them, because OpenAL refuses to
    // delete a buffer still attached to a source.
    for (Voice& voice : mVoices)
        _freeVoice(voice);
    // The sound objects are not deleted here and just lose their device data. Groups are deleted,
    // so pointers to them become invalid.
    for (AudioDeviceSound* sound : mSounds)
        sound->_releaseDeviceData();
    mSounds.clear();
    for (AudioDeviceChannelGroup* group : mGroups) {
        AudioDeviceMemory::remove(AudioDeviceMemory::CHANNEL_GROUP, sizeof(AudioDeviceChannelGroup));
        delete group;
    }
    mGroups.clear();
    for (Voice& voice : mVoices)
        alDeleteSources(1, &voice.source);
    if (!mVoices.empty())
        AudioDeviceMemory::remove(AudioDeviceMemory::CHANNEL, mVoices.size() * sizeof(Voice));
    mVoices.clear();
    if (mAlcContext) {
        // A context must not be current when it is destroyed, and the device can be closed only
        // after its context is gone.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(alcContext(mAlcContext));
        mAlcContext = nullptr;
    }
    if (mAlcDevice) {
        alcCloseDevice(alcDevice(mAlcDevice));
        mAlcDevice = nullptr;
    }
    // Kept until now because _freeVoice removes streams from it.
    mStreamer.reset();
    mSilentScratch.clear();
    mMixScratch.clear();
    mInitialised = false;
}

void AudioDevice::_makeCurrent() const
{
    // Several devices may exist (a test beside the game's); OpenAL has one
    // current context per process.
    if (alcGetCurrentContext() != alcContext(mAlcContext))
        alcMakeContextCurrent(alcContext(mAlcContext));
}

// Streams are serviced before the check for the end, so one that ran dry can be refilled instead
// of being freed.
AudioDeviceResult AudioDevice::update()
{
    if (!mInitialised)
        return AUDIO_ERR_UNINITIALIZED;
    _makeCurrent();
    for (Voice& voice : mVoices) {
        if (!voice.sound)
            continue;
        _serviceVoice(voice);
        if (_voiceEnded(voice))
            _freeVoice(voice);
    }
    if (mActiveOutput == AUDIO_OUTPUT_NOSOUND)
        _renderSilently();
    return AUDIO_OK;
}

void AudioDevice::_renderSilently()
{
    const auto now = std::chrono::steady_clock::now();
    const double elapsed = std::chrono::duration<double>(now - mLastSilentRender).count();
    mLastSilentRender = now;
    // A long stall (loading, a debugger) is not caught up on.
    const int frames = static_cast<int>(std::min(elapsed, 0.25) * mSampleRate);
    if (frames <= 0)
        return;
    // The mixed samples are never played; rendering them is what moves the sources forward.
    mSilentScratch.resize(static_cast<size_t>(frames) * mOutputChannels);
    _renderFrames(mSilentScratch.data(), frames);
}

// samples must have room for frames times the number of output channels. Zero frames is allowed
// and writes nothing.
AudioDeviceResult AudioDevice::renderLoopback(int16_t* samples, int frames)
{
    if (!mInitialised)
        return AUDIO_ERR_UNINITIALIZED;
    if (mActiveOutput != AUDIO_OUTPUT_LOOPBACK)
        return AUDIO_ERR_NEEDS_LOOPBACK;
    if (!samples || frames < 0)
        return AUDIO_ERR_INVALID_PARAM;
    _makeCurrent();
    _renderFrames(samples, frames);
    return AUDIO_OK;
}

bool AudioDevice::waitForStreamingPass(double seconds)
{
    return mInitialised && mActiveOutput == AUDIO_OUTPUT_LOOPBACK && mStreamer && mStreamer->waitForPass(seconds);
}

// Mixes in slices of an eighth of a second and converts to 16 bits. At 44100 Hz a slice is 5512
// frames, so 11025 frames take slices of 5512, 5512 and 1.
void AudioDevice::_renderFrames(int16_t* samples, int frames)
{
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(mRenderSamples);
    // Short slices keep the float scratch small.
    const int slice = std::max(1, mSampleRate / 8);
    while (frames > 0) {
        const int count = std::min(frames, slice);
        const size_t values = static_cast<size_t>(count) * mOutputChannels;
        mMixScratch.resize(values);
        render(alcDevice(mAlcDevice), mMixScratch.data(), count);
        // The mix of several voices can exceed 1, and without the clamp the cast would overflow:
        // 1.5 becomes 32767. The lowest result is -32767.
        for (size_t i = 0; i < values; ++i)
            samples[i] = static_cast<int16_t>(std::lround(std::clamp(mMixScratch[i], -1.0f, 1.0f) * 32767.0f));
        samples += values;
        frames -= count;
    }
}

// Passes the stream whether it should be playing: started, and paused neither by itself nor by its
// group. Sounds held in memory need no service.
void AudioDevice::_serviceVoice(Voice& voice)
{
    if (!voice.sound->mStream)
        return;
    const bool groupPaused = voice.group && voice.group->mPaused;
    voice.sound->mStream->service(voice.source, voice.started && !voice.paused && !groupPaused);
}

// Tells the streaming thread whether it may keep this stream's source running. It does nothing for
// sounds held in memory.
void AudioDevice::_setStreamPlaying(Voice& voice, bool playing)
{
    if (voice.sound && voice.sound->mStream && mStreamer)
        mStreamer->setShouldPlay(voice.sound->mStream.get(), playing);
}

// A voice that was created paused has not started and so has not ended. For a sound in memory a
// stopped source means the end, but a stream may merely have run dry, so its service decides.
bool AudioDevice::_voiceEnded(Voice& voice)
{
    if (!voice.sound)
        return true;
    if (!voice.started)
        return false;
    ALint state = AL_STOPPED;
    alGetSourcei(voice.source, AL_SOURCE_STATE, &state);
    if (state != AL_STOPPED)
        return false;
    if (voice.sound->mStream) {
        const bool groupPaused = voice.group && voice.group->mPaused;
        return !voice.sound->mStream->service(voice.source, !voice.paused && !groupPaused);
    }
    return true;
}

// Returns the voice to the pool but keeps its source for the next sound. Calling it on a free
// voice does nothing.
void AudioDevice::_freeVoice(Voice& voice)
{
    if (!voice.sound)
        return;
    if (voice.sound->mStream) {
        // The streamer must let go of the stream before it is detached from the source.
        if (mStreamer)
            mStreamer->remove(voice.sound->mStream.get());
        voice.sound->mStream->detach(voice.source);
        voice.sound->mStreamVoice = -1;
    } else {
        alSourceStop(voice.source);
        // Detaches the buffer, which could not be deleted while the source still holds it.
        alSourcei(voice.source, AL_BUFFER, 0);
    }
    voice.sound = nullptr;
    voice.group = nullptr;
    voice.started = false;
    // Makes handles to the sound that just ended stale, even when the same voice is reused at
    // once.
    ++voice.generation;
}

// Brings the source in line with the voice and its group. Volumes multiply, so 0.5 in a group at
// 0.5 plays at 0.25, and a pause on either side is enough to silence the voice.
void AudioDevice::_applyVoice(Voice& voice)
{
    const AudioDeviceChannelGroup* group = voice.group;
    const float gain = voice.volume * (group ? group->_gain() : 1.0f);
    alSourcef(voice.source, AL_GAIN, gain);
    const bool paused = voice.paused || (group && group->mPaused);
    ALint state = AL_INITIAL;
    alGetSourcei(voice.source, AL_SOURCE_STATE, &state);
    if (paused) {
        // Before the pause, so the streaming thread does not resume it.
        _setStreamPlaying(voice, false);
        // A source that has not played yet stays as it is, and started stays false, so the first
        // unpaused call plays it from the beginning.
        if (state == AL_PLAYING)
            alSourcePause(voice.source);
        return;
    }
    // A started source that stopped has ended (or a stream ran dry, which
    // its service restarts): playing it here would start it over.
    if (state == AL_PAUSED || state == AL_INITIAL || !voice.started) {
        // The started flag is needed besides the state because a reused source is still stopped
        // from its previous sound.
        alSourcePlay(voice.source);
        voice.started = true;
    }
    _setStreamPlaying(voice, true);
}

// OpenAL takes a ratio, not a rate: 22050 on a 44100 Hz sound gives 0.5, half speed. The voice
// must have a sound.
void AudioDevice::_applyPitch(Voice& voice)
{
    alSourcef(voice.source, AL_PITCH, voice.frequency / static_cast<float>(voice.sound->mSampleRate));
}

void AudioDevice::_applyGroup(AudioDeviceChannelGroup* group)
{
    _makeCurrent();
    for (Voice& voice : mVoices) {
        if (!voice.sound || voice.group != group)
            continue;
        // Ended voices are freed before settings are applied, so their handles do not stay valid
        // until the next update.
        if (_voiceEnded(voice))
            _freeVoice(voice);
        else
            _applyVoice(voice);
    }
}

void AudioDevice::_stopGroup(AudioDeviceChannelGroup* group)
{
    _makeCurrent();
    for (Voice& voice : mVoices)
        if (voice.sound && voice.group == group)
            _freeVoice(voice);
}

// Voices of the group play on without it and lose its volume and pause, so one paused only by the
// group starts to sound. The group is deleted, and the caller's pointer with it.
void AudioDevice::_releaseGroup(AudioDeviceChannelGroup* group)
{
    _makeCurrent();
    for (Voice& voice : mVoices) {
        if (!voice.sound || voice.group != group)
            continue;
        // Cleared before the check for the end, so that a stream is no longer judged by the
        // group's pause.
        voice.group = nullptr;
        if (_voiceEnded(voice))
            _freeVoice(voice);
        else
            _applyVoice(voice);
    }
    mGroups.erase(group);
    AudioDeviceMemory::remove(AudioDeviceMemory::CHANNEL_GROUP, sizeof(AudioDeviceChannelGroup));
    delete group;
}

void AudioDevice::_releaseSound(AudioDeviceSound* sound)
{
    _makeCurrent();
    // Goes through the whole pool because a sound held in memory can play on several voices at
    // once. They must be freed before the buffer is released.
    for (Voice& voice : mVoices)
        if (voice.sound == sound)
            _freeVoice(voice);
    sound->_releaseDeviceData();
    mSounds.erase(sound);
}

AudioDeviceResult AudioDevice::createChannelGroup(const char* name, AudioDeviceChannelGroup** group)
{
    if (!group)
        return AUDIO_ERR_INVALID_PARAM;
    *group = nullptr;
    if (!mInitialised)
        return AUDIO_ERR_UNINITIALIZED;
    *group = new AudioDeviceChannelGroup(this, name ? name : "");
    mGroups.insert(*group);
    AudioDeviceMemory::add(AudioDeviceMemory::CHANNEL_GROUP, sizeof(AudioDeviceChannelGroup));
    return AUDIO_OK;
}

// Decodes the whole sound to 16-bit samples and hands them to one OpenAL buffer. On failure the
// result is null and no buffer is left behind.
AudioDeviceResult AudioDevice::createSound(const char* data, unsigned long length, uint32_t mode,
                                           AudioDeviceSound** sound)
{
    if (!sound)
        return AUDIO_ERR_INVALID_PARAM;
    *sound = nullptr;
    if (!mInitialised)
        return AUDIO_ERR_UNINITIALIZED;
    AudioDeviceDecoder::Pcm pcm;
    const AudioDeviceResult decoded = AudioDeviceDecoder::decodeMemory(data, length, pcm);
    if (decoded != AUDIO_OK)
        return decoded;

    _makeCurrent();
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR)
        return AUDIO_ERR_MEMORY;
    const size_t bytes = pcm.samples.size() * sizeof(int16_t);
    // OpenAL copies the samples, so the decoded data can go when this function returns.
    alBufferData(buffer, AudioDeviceDecoder::alFormat(pcm.channels), pcm.samples.data(),
                 static_cast<ALsizei>(bytes), pcm.sampleRate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return AUDIO_ERR_MEMORY;
    }
    // The length counts frames, not samples: 88200 stereo samples make 44100 frames.
    AudioDeviceSound* created = new AudioDeviceSound(this, mode, pcm.sampleRate, pcm.channels,
                                                     pcm.samples.size() / pcm.channels);
    created->mBuffer = buffer;
    created->mBufferBytes = static_cast<unsigned int>(bytes);
    AudioDeviceMemory::add(AudioDeviceMemory::SOUND, bytes);
    mSounds.insert(created);
    *sound = created;
    return AUDIO_OK;
}

// Opens the file and prepares the stream, but claims no voice until playSound. A file that does
// not report its length gets a length of 0.
AudioDeviceResult AudioDevice::createStream(const std::string& path, uint32_t mode, AudioDeviceSound** sound)
{
    if (!sound)
        return AUDIO_ERR_INVALID_PARAM;
    *sound = nullptr;
    if (!mInitialised)
        return AUDIO_ERR_UNINITIALIZED;
    SNDFILE* file = nullptr;
    SF_INFO info;
    const AudioDeviceResult opened = AudioDeviceDecoder::openFile(path, &file, &info);
    if (opened != AUDIO_OK)
        return opened;
    _makeCurrent();
    AudioDeviceSound* created = new AudioDeviceSound(this, mode, info.samplerate, info.channels,
                                                     info.frames > 0 ? static_cast<uint64_t>(info.frames) : 0);
    created->mStream.reset(new AudioDeviceStream(file, info));
    created->mStream->setLoop((created->mMode & AUDIO_MODE_LOOP_NORMAL) != 0);
    mSounds.insert(created);
    *sound = created;
    return AUDIO_OK;
}

AudioDeviceResult AudioDevice::playSound(AudioDeviceSound* sound, bool paused, AudioDeviceChannel* channel)
{
    // Reset before the checks, so a failed call cannot leave the handle pointing at an earlier
    // sound.
    if (channel)
        channel->reset();
    if (!mInitialised)
        return AUDIO_ERR_UNINITIALIZED;
    if (!sound || sound->mDevice != this || !channel)
        return AUDIO_ERR_INVALID_PARAM;
    _makeCurrent();
    // A stream has one read position, so it plays on one channel at a time.
    if (sound->mStream && sound->mStreamVoice >= 0)
        _freeVoice(mVoices[sound->mStreamVoice]);

    // Takes the first free voice and reclaims ended ones on the way, without waiting for update.
    // Voices still in use are not taken over: a full pool fails with AUDIO_ERR_CHANNEL_ALLOC.
    Voice* free = nullptr;
    for (Voice& voice : mVoices) {
        if (voice.sound && _voiceEnded(voice))
            _freeVoice(voice);
        if (!voice.sound) {
            free = &voice;
            break;
        }
    }
    if (!free)
        return AUDIO_ERR_CHANNEL_ALLOC;

    Voice& voice = *free;
    voice.sound = sound;
    voice.group = nullptr;
    voice.volume = 1.0f;
    voice.frequency = static_cast<float>(sound->mSampleRate);
    voice.mode = sound->mMode;
    voice.paused = paused;
    voice.started = false;
    // The source may still carry the pitch of the sound it played before.
    alSourcef(voice.source, AL_PITCH, 1.0f);
    if (sound->mStream) {
        // Looping on the source would repeat just the buffers queued at the moment, so the stream
        // does its own looping.
        alSourcei(voice.source, AL_LOOPING, AL_FALSE);
        sound->mStream->setLoop((voice.mode & AUDIO_MODE_LOOP_NORMAL) != 0);
        sound->mStream->start(voice.source, 0);
        sound->mStreamVoice = static_cast<int>(&voice - mVoices.data());
        mStreamer->add(sound->mStream.get(), voice.source);
    } else {
        alSourcei(voice.source, AL_BUFFER, static_cast<ALint>(sound->mBuffer));
        alSourcei(voice.source, AL_LOOPING, (voice.mode & AUDIO_MODE_LOOP_NORMAL) ? AL_TRUE : AL_FALSE);
    }
    // Comes after the stream is registered, because this call also tells the streamer whether to
    // play it. A paused voice is left unstarted.
    _applyVoice(voice);

    channel->mDevice = mSerial;
    channel->mIndex = static_cast<uint32_t>(&voice - mVoices.data());
    channel->mGeneration = voice.generation;
    return AUDIO_OK;
}

// Turns a handle into its voice, or null if the device, index or generation no longer fits. A
// handle with generation 5 fails once the voice is freed and counts 6. On success the owner's
// context is current, so the caller can go on to use the source.
AudioDevice::Voice* AudioDevice::_lookup(const AudioDeviceChannel& channel, AudioDevice** device)
{
    const auto found = sDevices.find(channel.mDevice);
    if (found == sDevices.end())
        return nullptr;
    AudioDevice* owner = found->second;
    if (channel.mIndex >= owner->mVoices.size())
        return nullptr;
    Voice& voice = owner->mVoices[channel.mIndex];
    if (voice.generation != channel.mGeneration || !voice.sound)
        return nullptr;
    owner->_makeCurrent();
    // The sound may have ended since the last update; its voice is freed here so that the caller
    // does not change a finished one.
    if (owner->_voiceEnded(voice)) {
        owner->_freeVoice(voice);
        return nullptr;
    }
    *device = owner;
    return &voice;
}

// The figures come from counters shared by the devices of the process, not from this one alone.
// The total is the sum of the listed categories.
AudioDeviceResult AudioDevice::getMemoryInfo(AudioDeviceMemoryUsage* usage, unsigned int* total) const
{
    if (!usage || !total)
        return AUDIO_ERR_INVALID_PARAM;
    *usage = AudioDeviceMemory::usage();
    *total = usage->other + usage->system + usage->plugins + usage->codec + usage->channel +
             usage->channelGroup + usage->file + usage->sound + usage->streamBuffer;
    return AUDIO_OK;
}

// Either pointer may be null if that figure is not wanted.
void AudioDevice::getMemoryStats(int* currentAllocated, int* maxAllocated)
{
    if (currentAllocated)
        *currentAllocated = static_cast<int>(AudioDeviceMemory::current());
    if (maxAllocated)
        *maxAllocated = static_cast<int>(AudioDeviceMemory::maximum());
}

AudioDeviceResult AudioDevice::otherAudioIsPlaying(bool* playing) const
{
    if (!playing)
        return AUDIO_ERR_INVALID_PARAM;
    *playing = false;
    return AUDIO_OK;
}

} // namespace Torvane
