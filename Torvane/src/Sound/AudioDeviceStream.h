#pragma once

#include <sndfile.h>

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

namespace Torvane {

// Decodes a file while it plays: a small ring of OpenAL buffers queued on one
// source and refilled from the main thread's update. The OpenAL context of the
// owning device must be current for every call.
class AudioDeviceStream {
public:
    // Three seconds queued: a frame that stalls (a level loading) for up to
    // about that long does not let the music run dry before the next refill.
    static const int BUFFER_COUNT = 12;

    // Takes ownership of the open file.
    AudioDeviceStream(SNDFILE* file, const SF_INFO& info);
    ~AudioDeviceStream();

    AudioDeviceStream(const AudioDeviceStream&) = delete;
    AudioDeviceStream& operator=(const AudioDeviceStream&) = delete;

    // Deletes the OpenAL buffers (before the context goes away); the stream
    // plays no more afterwards.
    void releaseBuffers();

    void setLoop(bool loop) { mLoop = loop; }
    int sampleRate() const { return mSampleRate; }
    int channels() const { return mChannels; }
    uint64_t frames() const { return mFrames; }
    size_t bufferBytes() const;

    // Queues the stream from the given frame on a stopped, empty source.
    void start(unsigned int source, uint64_t frame);
    // Stops the source and takes every buffer back.
    void detach(unsigned int source);
    // Refills played buffers and restarts a source that ran dry while it
    // should play. Returns false once a stream that does not loop has played
    // to its end.
    bool service(unsigned int source, bool shouldPlay);
    uint64_t position(unsigned int source) const;

private:
    size_t _fill(unsigned int buffer, uint64_t* startFrame);
    void _queueFreeBuffers(unsigned int source);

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
