#pragma once

#include "Sound/AudioDeviceTypes.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Torvane {

class AudioDeviceChannel;
class AudioDeviceChannelGroup;
class AudioDeviceSound;
class AudioDeviceStreamer;

// The system object of the audio device layer: an OpenAL-soft context with a
// fixed set of voices (channels), named channel groups, sounds decoded from
// memory and streams read from files. Everything here runs on the main
// thread, except that playing streams are also fed by a streaming thread of
// the device's own (which never calls back); OpenAL's mixer thread only ever
// sees OpenAL objects.
//
// Lifecycle: create, optionally setOutput and setSoftwareFormat, init, then
// update once a frame; release closes the output and deletes the object.
// Sounds that outlive their device stay valid objects that no longer play.
class AudioDevice {
public:
    static const uint32_t VERSION = 0x00010000;

    static AudioDeviceResult create(AudioDevice** device);
    AudioDeviceResult release();

    AudioDeviceResult getVersion(uint32_t* version) const;

    // Before init only.
    AudioDeviceResult setOutput(AudioDeviceOutput output);
    AudioDeviceResult setSoftwareFormat(int sampleRate, int outputChannels);

    // After init: the output actually in use (AUTO that found no device
    // reports NOSOUND).
    AudioDeviceResult getOutput(AudioDeviceOutput* output) const;
    AudioDeviceResult getSoftwareFormat(AudioDeviceSoftwareFormat* format) const;

    AudioDeviceResult init(int maxChannels);
    AudioDeviceResult update();

    AudioDeviceResult createChannelGroup(const char* name, AudioDeviceChannelGroup** group);
    // Decodes the whole file image at once; the caller keeps its buffer.
    AudioDeviceResult createSound(const char* data, unsigned long length, uint32_t mode,
                                  AudioDeviceSound** sound);
    AudioDeviceResult createStream(const std::string& path, uint32_t mode, AudioDeviceSound** sound);
    AudioDeviceResult playSound(AudioDeviceSound* sound, bool paused, AudioDeviceChannel* channel);

    AudioDeviceResult getMemoryInfo(AudioDeviceMemoryUsage* usage, unsigned int* total) const;
    static void getMemoryStats(int* currentAllocated, int* maxAllocated);

    // Whether another program's audio owns the output. The desktop shares its
    // output freely, so this is always false.
    AudioDeviceResult otherAudioIsPlaying(bool* playing) const;

    // LOOPBACK output only: mixes the next frames into samples (interleaved,
    // outputChannels per frame), as a sound card's mixer would: streams are
    // fed by the streaming thread and update, not by this call. May be called
    // from another thread than the main one.
    AudioDeviceResult renderLoopback(int16_t* samples, int frames);
    // LOOPBACK output only: wakes the streaming thread and waits until it has
    // topped every playing stream up once more, so a card played from another
    // thread can keep pace with the feeding rather than with a clock. False
    // without a streaming thread, or when the pass did not come within the
    // bound. May be called from another thread than the main one.
    bool waitForStreamingPass(double seconds);

    static const char* errorString(int32_t result);

private:
    friend class AudioDeviceChannel;
    friend class AudioDeviceChannelGroup;
    friend class AudioDeviceSound;

    struct Voice {
        unsigned int source = 0;
        uint32_t generation = 1;
        AudioDeviceSound* sound = nullptr;
        AudioDeviceChannelGroup* group = nullptr;
        float volume = 1.0f;
        float frequency = 0.0f;
        uint32_t mode = AUDIO_MODE_LOOP_OFF;
        bool paused = false;
        bool started = false;
    };

    AudioDevice();
    ~AudioDevice();

    bool _openOutput();
    bool _openLoopback();
    void _closeOutput();
    void _makeCurrent() const;
    void _renderFrames(int16_t* samples, int frames);
    void _renderSilently();
    void _serviceVoice(Voice& voice);
    void _setStreamPlaying(Voice& voice, bool playing);
    bool _voiceEnded(Voice& voice);
    void _freeVoice(Voice& voice);
    void _applyVoice(Voice& voice);
    void _applyPitch(Voice& voice);
    void _applyGroup(AudioDeviceChannelGroup* group);
    void _stopGroup(AudioDeviceChannelGroup* group);
    void _releaseGroup(AudioDeviceChannelGroup* group);
    void _releaseSound(AudioDeviceSound* sound);
    static Voice* _lookup(const AudioDeviceChannel& channel, AudioDevice** device);

    static std::map<uint32_t, AudioDevice*> sDevices;
    static uint32_t sNextSerial;

    uint32_t mSerial;
    AudioDeviceOutput mOutput = AUDIO_OUTPUT_AUTO;
    AudioDeviceOutput mActiveOutput = AUDIO_OUTPUT_NOSOUND;
    int mSampleRate = 44100;
    int mOutputChannels = 2;
    bool mInitialised = false;
    void* mAlcDevice = nullptr;
    void* mAlcContext = nullptr;
    void* mRenderSamples = nullptr;
    std::vector<Voice> mVoices;
    std::unique_ptr<AudioDeviceStreamer> mStreamer;
    std::set<AudioDeviceChannelGroup*> mGroups;
    std::set<AudioDeviceSound*> mSounds;
    std::vector<int16_t> mSilentScratch;
    std::vector<float> mMixScratch;
    std::chrono::steady_clock::time_point mLastSilentRender;
};

} // namespace Torvane
