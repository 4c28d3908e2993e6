/*
 * Plays a file by cycling a fixed set of OpenAL buffers through one source. start or restart
 * queues decoded buffers, then service must be called repeatedly to take back played ones, refill
 * them and keep the source playing. mQueued mirrors the source's queue in order, with the file
 * frame each buffer begins at, and the other buffers wait in mFreeBuffers. The underscored helpers
 * expect mLock to be held already, because locking it again on the same thread would not work.
 */
#include "AudioDeviceStream.h"

#include "AudioDeviceDecoder.h"
#include "AudioDeviceMemory.h"

#include <AL/al.h>

#include <algorithm>

namespace Torvane {

// The 256-frame floor matters at very low rates: 1000 / 4 is 250, so 256 is used. At 44100 Hz a
// buffer holds 11025 frames.
AudioDeviceStream::AudioDeviceStream(SNDFILE* file, const SF_INFO& info)
    : mFile(file),
      mSampleRate(info.samplerate),
      mChannels(info.channels),
      mFrames(info.frames > 0 ? static_cast<uint64_t>(info.frames) : 0),
      // A quarter of a second per buffer.
      mFramesPerBuffer(std::max(256, info.samplerate / 4))
{
    mScratch.resize(static_cast<size_t>(mFramesPerBuffer) * mChannels);
    // Clears any older error, so the check after alGenBuffers reports on that call alone.
    alGetError();
    alGenBuffers(BUFFER_COUNT, mBuffers);
    mBuffersValid = alGetError() == AL_NO_ERROR;
    if (mBuffersValid)
        mFreeBuffers.assign(mBuffers, mBuffers + BUFFER_COUNT);
    AudioDeviceMemory::add(AudioDeviceMemory::STREAM_BUFFER, bufferBytes());
}

AudioDeviceStream::~AudioDeviceStream()
{
    releaseBuffers();
    AudioDeviceMemory::remove(AudioDeviceMemory::STREAM_BUFFER, bufferBytes());
    sf_close(mFile);
}

size_t AudioDeviceStream::bufferBytes() const
{
    // The scratch block plus what OpenAL keeps for the queued buffers.
    return mScratch.size() * sizeof(int16_t) * (BUFFER_COUNT + 1);
}

void AudioDeviceStream::setLoop(bool loop)
{
    std::lock_guard<std::mutex> guard(mLock);
    mLoop = loop;
}

void AudioDeviceStream::releaseBuffers()
{
    std::lock_guard<std::mutex> guard(mLock);
    if (!mBuffersValid)
        return;
    alDeleteBuffers(BUFFER_COUNT, mBuffers);
    mBuffersValid = false;
    mFreeBuffers.clear();
    mQueued.clear();
}

// Fills one buffer from the file, rewinding as often as needed when looping. With 11025 frames per
// buffer and a 5000-frame file, it reads 5000, rewinds, reads 5000, rewinds and reads 1025,
// leaving mReadFrame at 1025. Without looping, a short last part is still uploaded and mAtEnd is
// set.
size_t AudioDeviceStream::_fill(unsigned int buffer, uint64_t* startFrame)
{
    *startFrame = mReadFrame;
    size_t filled = 0;
    bool rewound = false;
    while (filled < static_cast<size_t>(mFramesPerBuffer)) {
        const sf_count_t got = sf_readf_short(mFile, mScratch.data() + filled * mChannels,
                                              mFramesPerBuffer - static_cast<sf_count_t>(filled));
        if (got > 0) {
            filled += static_cast<size_t>(got);
            mReadFrame += static_cast<uint64_t>(got);
            rewound = false;
            continue;
        }
        // A file that yields nothing right after a rewind would spin forever.
        if (!mLoop || rewound || sf_seek(mFile, 0, SEEK_SET) != 0) {
            mAtEnd = true;
            break;
        }
        mReadFrame = 0;
        rewound = true;
    }
    if (filled > 0)
        alBufferData(buffer, AudioDeviceDecoder::alFormat(mChannels), mScratch.data(),
                     static_cast<ALsizei>(filled * mChannels * sizeof(int16_t)), mSampleRate);
    return filled;
}

void AudioDeviceStream::_queueFreeBuffers(unsigned int source)
{
    while (!mAtEnd && !mFreeBuffers.empty()) {
        const unsigned int buffer = mFreeBuffers.back();
        uint64_t startFrame = 0;
        // The buffer leaves the free list only once it holds data, so an empty fill doesn't lose
        // it.
        if (_fill(buffer, &startFrame) == 0)
            break;
        mFreeBuffers.pop_back();
        ALuint queued = buffer;
        alSourceQueueBuffers(source, 1, &queued);
        mQueued.emplace_back(buffer, startFrame);
    }
}

void AudioDeviceStream::start(unsigned int source, uint64_t frame)
{
    std::lock_guard<std::mutex> guard(mLock);
    _start(source, frame);
}

void AudioDeviceStream::detach(unsigned int source)
{
    std::lock_guard<std::mutex> guard(mLock);
    _detach(source);
}

void AudioDeviceStream::restart(unsigned int source, uint64_t frame)
{
    std::lock_guard<std::mutex> guard(mLock);
    _detach(source);
    _start(source, frame);
}

void AudioDeviceStream::_start(unsigned int source, uint64_t frame)
{
    if (!mBuffersValid)
        return;
    // Wraps a start past the end: frame 7000 of a 5000-frame file becomes 2000. An unknown length,
    // 0, skips this.
    if (mFrames > 0)
        frame %= mFrames;
    mAtEnd = sf_seek(mFile, static_cast<sf_count_t>(frame), SEEK_SET) < 0;
    mReadFrame = frame;
    _queueFreeBuffers(source);
}

void AudioDeviceStream::_detach(unsigned int source)
{
    // OpenAL refuses to change AL_BUFFER on a playing source, so the stop comes first. Clearing it
    // empties the queue, and only then can the buffers be filled again.
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
    for (const auto& entry : mQueued)
        mFreeBuffers.push_back(entry.first);
    mQueued.clear();
}

bool AudioDeviceStream::service(unsigned int source, bool shouldPlay)
{
    std::lock_guard<std::mutex> guard(mLock);
    if (!mBuffersValid)
        return false;
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    // OpenAL hands buffers back in queue order, so each one matches the front of mQueued.
    for (; processed > 0 && !mQueued.empty(); --processed) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
        mQueued.pop_front();
        mFreeBuffers.push_back(buffer);
    }
    _queueFreeBuffers(source);
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (mQueued.empty())
        return !mAtEnd;
    if (shouldPlay && state != AL_PLAYING)
        alSourcePlay(source);
    return true;
}

uint64_t AudioDeviceStream::position(unsigned int source) const
{
    std::lock_guard<std::mutex> guard(mLock);
    uint64_t frame = mReadFrame;
    if (!mQueued.empty()) {
        ALint offset = 0;
        alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
        // The source counts its offset from the front of its queue, so the front buffer's start
        // frame is added. In a looping 5000-frame file, start 0 and offset 7000 give 7000, which
        // the modulo turns into 2000.
        frame = mQueued.front().second + static_cast<uint64_t>(std::max(0, offset));
    }
    return mFrames > 0 ? frame % mFrames : frame;
}

} // namespace Torvane
