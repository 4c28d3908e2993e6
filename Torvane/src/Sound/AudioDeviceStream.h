#pragma once

#include <sndfile.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace Torvane {

// Decodes a file while it plays: a small ring of OpenAL buffers queued on one
// source, refilled by the device's streaming thread and by its update. Every
// call locks the stream, so the two never meet inside it. The OpenAL context
// of the owning device must be current on the calling thread.
class AudioDeviceStream {
public:
    // Two seconds queued: the streaming thread tops them up many times a
    // second, whatever the main thread is doing.
    static const int BUFFER_COUNT = 8;

    // Takes ownership of the open file.
    AudioDeviceStream(SNDFILE* file, const SF_INFO& info);
    ~AudioDeviceStream();

    AudioDeviceStream(const AudioDeviceStream&) = delete;
    AudioDeviceStream& operator=(const AudioDeviceStream&) = delete;

    // Deletes the OpenAL buffers (before the context goes away); the stream
    // plays no more afterwards.
    void releaseBuffers();

    void setLoop(bool loop);
    int sampleRate() const { return mSampleRate; }
    int channels() const { return mChannels; }
    uint64_t frames() const { return mFrames; }
    size_t bufferBytes() const;

    // Queues the stream from the given frame on a stopped, empty source.
    void start(unsigned int source, uint64_t frame);
    // Stops the source and takes every buffer back.
    void detach(unsigned int source);
    // detach and start in one step: nothing refills the source in between.
    void restart(unsigned int source, uint64_t frame);
    // Refills played buffers and restarts a source that ran dry while it
    // should play. Returns false once a stream that does not loop has played
    // to its end.
    bool service(unsigned int source, bool shouldPlay);
    uint64_t position(unsigned int source) const;

private:
    void _start(unsigned int source, uint64_t frame);
    void _detach(unsigned int source);
    size_t _fill(unsigned int buffer, uint64_t* startFrame);
    void _queueFreeBuffers(unsigned int source);

    mutable std::mutex mLock;
    SNDFILE* mFile;
    int mSampleRate;
    int mChannels;
    uint64_t mFrames;
    int mFramesPerBuffer;
    bool mLoop = false;
    bool mAtEnd = false;
    bool mBuffersValid = false;
    uint64_t mReadFrame = 0;
    unsigned int mBuffers[BUFFER_COUNT] = {};
    std::vector<unsigned int> mFreeBuffers;
    std::deque<std::pair<unsigned int, uint64_t>> mQueued;
    std::vector<int16_t> mScratch;
};

} // namespace Torvane
