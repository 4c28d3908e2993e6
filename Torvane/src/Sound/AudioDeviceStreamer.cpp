/*
 * Keeps OpenAL streams filled from a background thread. The thread makes the given context current
 * for itself alone, then services its entries about every PERIOD_MS, or sooner when waitForPass
 * asks. One mutex guards the entry list, the flags and the pass count. A pass holds it from start
 * to end, so a call that adds, removes or changes an entry waits for the pass under way.
 */
#include "AudioDeviceStreamer.h"

#include "AudioDeviceStream.h"

#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <chrono>

namespace Torvane {

namespace {

using SetThreadContext = ALCboolean(ALC_APIENTRY*)(ALCcontext*);

SetThreadContext threadContextEntry(ALCdevice* device)
{
    if (!alcIsExtensionPresent(device, "ALC_EXT_thread_local_context"))
        return nullptr;
    return reinterpret_cast<SetThreadContext>(alcGetProcAddress(device, "alcSetThreadContext"));
}

} // namespace

AudioDeviceStreamer::~AudioDeviceStreamer()
{
    stop();
}

bool AudioDeviceStreamer::start(void* alcDevice, void* alcContext)
{
    // Assigning to a std::thread that is still joinable would end the program, so a second start
    // changes nothing.
    if (mThread.joinable())
        return true;
    // The extension is the library's own, not the device's.
    (void)alcDevice;
    if (!threadContextEntry(nullptr))
        return false;
    // stop leaves this true; a restarted thread would otherwise leave its loop at once.
    mStopping = false;
    mThread = std::thread(&AudioDeviceStreamer::_run, this, alcContext);
    return true;
}

void AudioDeviceStreamer::stop()
{
    {
        // The lock must be free again before the join, since the thread needs it to come out of
        // its wait.
        std::lock_guard<std::mutex> guard(mLock);
        mStopping = true;
        mEntries.clear();
    }
    mWake.notify_all();
    // Releases waitForPass callers before their time is up.
    mPassDone.notify_all();
    if (mThread.joinable())
        mThread.join();
}

bool AudioDeviceStreamer::waitForPass(double seconds)
{
    std::unique_lock<std::mutex> guard(mLock);
    if (!mThread.joinable() || mStopping)
        return false;
    // The thread holds the lock for a whole pass: the next count is a pass
    // begun after this call.
    const uint64_t wanted = mPasses + 1;
    // With mPasses at 7, wanted is 8. The wait below gives up the lock, the flag lets the thread
    // out of its sleep, and the finished pass counts to 8.
    mPassWanted = true;
    mWake.notify_all();
    return mPassDone.wait_for(guard, std::chrono::duration<double>(seconds),
                              [this, wanted] { return mStopping || mPasses >= wanted; }) &&
           mPasses >= wanted;
}

void AudioDeviceStreamer::_run(void* alcContext)
{
    SetThreadContext setContext = threadContextEntry(nullptr);
    if (!setContext || !setContext(static_cast<ALCcontext*>(alcContext)))
        return;
    std::unique_lock<std::mutex> guard(mLock);
    while (!mStopping) {
        mPassWanted = false;
        for (const Entry& entry : mEntries)
            entry.stream->service(entry.source, entry.shouldPlay);
        ++mPasses;
        mPassDone.notify_all();
        // The one place in the loop where the lock is released.
        mWake.wait_for(guard, std::chrono::milliseconds(PERIOD_MS), [this] { return mStopping || mPassWanted; });
    }
    guard.unlock();
    setContext(nullptr);
}

AudioDeviceStreamer::Entry* AudioDeviceStreamer::_find(AudioDeviceStream* stream)
{
    for (Entry& entry : mEntries)
        if (entry.stream == stream)
            return &entry;
    return nullptr;
}

void AudioDeviceStreamer::add(AudioDeviceStream* stream, unsigned int source)
{
    std::lock_guard<std::mutex> guard(mLock);
    // A known stream gets the new source but keeps its shouldPlay; a new one starts with it false.
    if (Entry* entry = _find(stream)) {
        entry->source = source;
        return;
    }
    mEntries.push_back(Entry{stream, source, false});
}

void AudioDeviceStreamer::remove(AudioDeviceStream* stream)
{
    std::lock_guard<std::mutex> guard(mLock);
    mEntries.erase(std::remove_if(mEntries.begin(), mEntries.end(),
                                  [stream](const Entry& entry) { return entry.stream == stream; }),
                   mEntries.end());
}

void AudioDeviceStreamer::setShouldPlay(AudioDeviceStream* stream, bool shouldPlay)
{
    std::lock_guard<std::mutex> guard(mLock);
    if (Entry* entry = _find(stream))
        entry->shouldPlay = shouldPlay;
}

} // namespace Torvane
