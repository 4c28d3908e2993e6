#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace Torvane {

class AudioDeviceStream;

// Keeps the playing streams of one device fed from a thread of its own, so a
// frame that stalls (a level loading) never lets the music run dry. The
// thread only ever touches the streams it has been handed and their sources;
// everything else of the device stays on the main thread, and nothing here
// calls back into the game.
class AudioDeviceStreamer {
public:
    // How often the thread tops the streams up: far shorter than the sound
    // a stream keeps queued.
    static constexpr int PERIOD_MS = 50;

    AudioDeviceStreamer() = default;
    ~AudioDeviceStreamer();

    AudioDeviceStreamer(const AudioDeviceStreamer&) = delete;
    AudioDeviceStreamer& operator=(const AudioDeviceStreamer&) = delete;

    // Starts the thread on the given OpenAL context (an ALCcontext). Returns
    // false when the library cannot give a thread its own context; streams
    // are then fed by the device's update alone.
    bool start(void* alcDevice, void* alcContext);
    // Joins the thread; call before the context goes away.
    void stop();
    bool running() const { return mThread.joinable(); }

    // Hands a stream playing on a source to the thread.
    void add(AudioDeviceStream* stream, unsigned int source);
    // Takes it back: once this returns the thread is done with it.
    void remove(AudioDeviceStream* stream);
    // Whether the thread may restart the source when it ran dry. Cleared
    // before the main thread pauses the source, so the thread never undoes
    // a pause.
    void setShouldPlay(AudioDeviceStream* stream, bool shouldPlay);
    // Wakes the thread and waits until it has topped every stream up once
    // more; false when that did not happen within the bound (or there is no
    // thread).
    bool waitForPass(double seconds);

private:
    struct Entry {
        AudioDeviceStream* stream;
        unsigned int source;
        bool shouldPlay;
    };

    void _run(void* alcContext);
    Entry* _find(AudioDeviceStream* stream);

    std::mutex mLock;
    std::condition_variable mWake;
    bool mStopping = false;
    bool mPassWanted = false;
    uint64_t mPasses = 0;
    std::condition_variable mPassDone;
    std::vector<Entry> mEntries;
    std::thread mThread;
};

} // namespace Torvane
