/*
 * Exercises the audio device through its public calls and judges the result by the samples it
 * mixes. Most tests use a loopback device, where sound time moves on only as far as render asks,
 * so levels, pitch and end times can be checked without a sound card. A typical test makes a sound
 * from a generated sine wave, plays it into a channel handle, renders a stretch and measures its
 * loudness or frequency. Output and format have to be set before init, and whoever creates a
 * sound, stream or group releases it. The last tests use a device of their own to cover call order
 * and the other outputs.
 */
#include "Sound/AudioDevice.h"
#include "Sound/AudioDeviceChannel.h"
#include "Sound/AudioDeviceChannelGroup.h"
#include "Sound/AudioDeviceSound.h"

#include "SoundTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>

using namespace Torvane;
using namespace SoundTestSupport;

namespace {

// Divides evenly into the slices used below: 1280 samples for 40 ms and 3200 for 100 ms.
const int kRate = 32000;

// A mono loopback device: what the tests render is exactly what was mixed.
class AudioDeviceLoopbackTest : public ::testing::Test {
protected:
    // Output and format come before init because an initialized device refuses both. A failed step
    // ends the setup, and the test body is then skipped.
    void SetUp() override
    {
        ASSERT_EQ(AUDIO_OK, AudioDevice::create(&mDevice));
        ASSERT_EQ(AUDIO_OK, mDevice->setOutput(AUDIO_OUTPUT_LOOPBACK));
        ASSERT_EQ(AUDIO_OK, mDevice->setSoftwareFormat(kRate, 1));
        ASSERT_EQ(AUDIO_OK, mDevice->init(8));
    }

    // Runs even after a failed setup, and one test releases the device itself and clears the
    // pointer, hence the check.
    void TearDown() override
    {
        if (mDevice)
            mDevice->release();
    }

    // Gives null when creation fails, with the failure already recorded. The caller releases the
    // sound.
    AudioDeviceSound* sound(const std::vector<char>& wav, uint32_t mode = AUDIO_MODE_LOOP_OFF)
    {
        AudioDeviceSound* created = nullptr;
        EXPECT_EQ(AUDIO_OK, mDevice->createSound(wav.data(), wav.size(), mode, &created));
        return created;
    }

    // Rendering is what makes time pass on this device: 0.1 s gives 3200 mono samples and moves
    // the playing channels on by as much.
    std::vector<int16_t> render(float seconds)
    {
        std::vector<int16_t> samples(static_cast<size_t>(seconds * kRate));
        EXPECT_EQ(AUDIO_OK, mDevice->renderLoopback(samples.data(), static_cast<int>(samples.size())));
        return samples;
    }

    AudioDevice* mDevice = nullptr;
};

} // namespace

TEST_F(AudioDeviceLoopbackTest, PlayedSoundIsMixedAtItsPitch)
{
    // The sound's rate differs from the mixer's on purpose. Played without conversion, 22050 Hz
    // data would come out at about 639 Hz instead of 440.
    AudioDeviceSound* tone = sound(sineWav(440.0f, 22050, 1.0f));
    AudioDeviceChannel channel;
    ASSERT_EQ(AUDIO_OK, mDevice->playSound(tone, false, &channel));

    const std::vector<int16_t> natural = render(0.25f);
    // Samples are 16 bit, so 3000 is roughly a tenth of full scale: clearly sound, with no exact
    // level demanded.
    EXPECT_GT(rms(natural), 3000.0);
    EXPECT_NEAR(440.0, toneFrequency(natural, kRate), 5.0);

    float base = 0.0f;
    ASSERT_EQ(AUDIO_OK, channel.getFrequency(&base));
    EXPECT_FLOAT_EQ(22050.0f, base);
    // Twice the rate doubles the pitch and also uses up the sound twice as fast. 0.25 s plus 2 x
    // 0.2 s is 0.65 s, so the one second tone is still playing while it is measured.
    ASSERT_EQ(AUDIO_OK, channel.setFrequency(base * 2.0f));
    EXPECT_NEAR(880.0, toneFrequency(render(0.2f), kRate), 8.0);

    EXPECT_EQ(AUDIO_ERR_INVALID_PARAM, channel.setFrequency(0.0f));
    EXPECT_EQ(AUDIO_ERR_INVALID_PARAM, channel.setFrequency(-100.0f));
    tone->release();
}

TEST_F(AudioDeviceLoopbackTest, ChannelStartedPausedStaysSilentUntilUnpaused)
{
    AudioDeviceSound* tone = sound(sineWav(440.0f, kRate, 1.0f));
    AudioDeviceChannel channel;
    ASSERT_EQ(AUDIO_OK, mDevice->playSound(tone, true, &channel));
    // An exact zero is right here: a paused channel adds nothing to the mix.
    EXPECT_EQ(0.0, rms(render(0.1f)));
    bool playing = false, paused = false;
    EXPECT_EQ(AUDIO_OK, channel.isPlaying(&playing));
    EXPECT_EQ(AUDIO_OK, channel.getPaused(&paused));
    // Paused still counts as playing; the handle stays valid and the sound waits for
    // setPaused(false).
    EXPECT_TRUE(playing);
    EXPECT_TRUE(paused);
    ASSERT_EQ(AUDIO_OK, channel.setPaused(false));
    EXPECT_GT(rms(render(0.1f)), 3000.0);
    tone->release();
}

TEST_F(AudioDeviceLoopbackTest, GroupVolumeMutePauseAndStopActOnTheirChannelsOnly)
{
    AudioDeviceChannelGroup* group = nullptr;
    ASSERT_EQ(AUDIO_OK, mDevice->createChannelGroup("SFX", &group));
    EXPECT_EQ("SFX", group->getName());
    AudioDeviceSound* tone = sound(sineWav(500.0f, kRate, 2.0f, 1, 0.25f));
    AudioDeviceChannel inGroup, outside;
    ASSERT_EQ(AUDIO_OK, mDevice->playSound(tone, false, &inGroup));
    ASSERT_EQ(AUDIO_OK, inGroup.setChannelGroup(group));
    // The undisturbed level, against which the later measurements are compared.
    const double full = rms(render(0.1f));
    ASSERT_GT(full, 1000.0);

    // OpenAL ramps gain changes in: measure after a short settling time.
    auto settled = [this] {
        // This stretch is rendered only to be thrown away, so that the ramp does not blur the
        // measurement after it.
        render(0.05f);
        return rms(render(0.1f));
    };
    group->setVolume(0.5f);
    // RMS is proportional to gain, so half the volume gives half the level; the margin is five
    // percent of the full level.
    EXPECT_NEAR(full * 0.5, settled(), full * 0.05);
    group->setMute(true);
    EXPECT_EQ(0.0, settled());
    group->setMute(false);
    group->setPaused(true);
    EXPECT_EQ(0.0, settled());
    // A paused group does not pause what plays elsewhere.
    ASSERT_EQ(AUDIO_OK, mDevice->playSound(tone, false, &outside));
    // Only the channel outside the group can be heard now, so the mix is back at the level of one
    // tone. Had the group kept playing, the sum would differ.
    EXPECT_NEAR(full, settled(), full * 0.05);
    group->setPaused(false);
    group->stop();
    bool playing = true;
    // Stopping ends the handle, not just the sound. The call reports an error but still writes
    // false to playing.
    EXPECT_EQ(AUDIO_ERR_INVALID_HANDLE, inGroup.isPlaying(&playing));
    EXPECT_FALSE(playing);
    // The flag is false at this point, so the true checked next must come from this call.
    EXPECT_EQ(AUDIO_OK, outside.isPlaying(&playing));
    EXPECT_TRUE(playing);
    group->release();
    tone->release();
}

TEST_F(AudioDeviceLoopbackTest, EndedChannelHandleNeverControlsTheVoiceThatReplacesIt)
{
    // 0.05 s of sound against 0.2 s of rendering: the channel has certainly run out before its
    // handle is tried again.
    AudioDeviceSound* shortTone = sound(sineWav(440.0f, kRate, 0.05f));
    AudioDeviceChannel ended;
    ASSERT_EQ(AUDIO_OK, mDevice->playSound(shortTone, false, &ended));
    render(0.2f);
    mDevice->update();
    bool playing = true;
    EXPECT_EQ(AUDIO_ERR_INVALID_HANDLE, ended.isPlaying(&playing));
    EXPECT_FALSE(playing);

    AudioDeviceSound* longTone = sound(sineWav(440.0f, kRate, 2.0f));
    AudioDeviceChannel next;
    ASSERT_EQ(AUDIO_OK, mDevice->playSound(longTone, false, &next));
    // If the old handle still reached a voice, stop or a volume of zero could silence the new
    // tone. Both are refused, and the render after them has to be loud.
    EXPECT_EQ(AUDIO_ERR_INVALID_HANDLE, ended.stop());
    EXPECT_EQ(AUDIO_ERR_INVALID_HANDLE, ended.setVolume(0.0f));
    EXPECT_GT(rms(render(0.1f)), 3000.0);
    shortTone->release();
    longTone->release();
}

TEST_F(AudioDeviceLoopbackTest, LoopModeDecidesWhetherASoundOutlivesItsLength)
{
    AudioDeviceSound* tone = sound(sineWav(440.0f, kRate, 0.1f), AUDIO_MODE_LOOP_NORMAL);
    AudioDeviceChannel channel;
    ASSERT_EQ(AUDIO_OK, mDevice->playSound(tone, false, &channel));
    // Three and a half times the length of the 0.1 s sound, so anything heard afterwards comes
    // from looping.
    render(0.35f);
    EXPECT_GT(rms(render(0.05f)), 3000.0);
    uint32_t mode = 0;
    EXPECT_EQ(AUDIO_OK, channel.getMode(&mode));
    EXPECT_EQ(AUDIO_MODE_LOOP_NORMAL, mode);

    // Changes the mode on the running channel. The current pass may still finish, which takes at
    // most 0.1 s, so the 0.2 s rendered next cover it.
    ASSERT_EQ(AUDIO_OK, channel.setMode(AUDIO_MODE_LOOP_OFF));
    render(0.2f);
    EXPECT_EQ(0.0, rms(render(0.05f)));
    bool playing = true;
    channel.isPlaying(&playing);
    EXPECT_FALSE(playing);
    tone->release();
}

TEST_F(AudioDeviceLoopbackTest, PositionAndLength)
{
    AudioDeviceSound* tone = sound(sineWav(440.0f, kRate, 1.0f));
    unsigned int length = 0;
    EXPECT_EQ(AUDIO_OK, tone->getLength(&length, AUDIO_TIMEUNIT_MS));
    EXPECT_EQ(1000u, length);
    EXPECT_EQ(AUDIO_OK, tone->getLength(&length, AUDIO_TIMEUNIT_PCM));
    // PCM counts samples at the sound's own rate: one second of mono is 32000.
    EXPECT_EQ(static_cast<unsigned int>(kRate), length);

    AudioDeviceChannel channel;
    ASSERT_EQ(AUDIO_OK, mDevice->playSound(tone, false, &channel));
    render(0.25f);
    unsigned int position = 0;
    EXPECT_EQ(AUDIO_OK, channel.getPosition(&position, AUDIO_TIMEUNIT_MS));
    // 0.25 s were rendered; 5 ms of slack allows for the steps in which the mixer works.
    EXPECT_NEAR(250, static_cast<int>(position), 5);
    // Leaves 100 ms of the sound, so rendering 200 ms runs past its end, and the handle then
    // refuses to give a position.
    EXPECT_EQ(AUDIO_OK, channel.setPosition(900, AUDIO_TIMEUNIT_MS));
    render(0.2f);
    mDevice->update();
    bool playing = true;
    channel.isPlaying(&playing);
    EXPECT_FALSE(playing);
    EXPECT_EQ(AUDIO_ERR_INVALID_HANDLE, channel.getPosition(&position, AUDIO_TIMEUNIT_MS));
    tone->release();
}

TEST_F(AudioDeviceLoopbackTest, BadSoundDataIsRefusedWithAReason)
{
    // The header itself is sound here; it is the number of channels that has to be refused.
    std::vector<char> sixChannels = sineWav(440.0f, kRate, 0.1f, 6);
    std::vector<char> truncated = sineWav(440.0f, kRate, 0.1f);
    // A plain PCM WAV header takes 44 bytes, so 20 bytes end before any sample data.
    truncated.resize(20);
    const std::string garbage = "definitely not a sound file at all, just text";
    // Formats the decoder library knows but the game does not ship are refused
    // before any probing: an MPEG frame header and an AIFF header.
    const std::string mpeg("\xFF\xFB\x90\x64\x00\x00\x00\x00\x00\x00\x00\x00", 12);
    // Both strings need an explicit length, since the constructor would otherwise stop at the
    // first zero byte. The literal is split after \x20 because the A that follows is a hex digit
    // and would be read as part of the escape.
    const std::string aiff("FORM\x00\x00\x00\x20" "AIFFCOMM", 16);
    struct Case {
        const char* name;
        const char* data;
        unsigned long length;
        AudioDeviceResult expected;
    } cases[] = {
        {"garbage", garbage.data(), garbage.size(), AUDIO_ERR_FORMAT},
        {"truncated header", truncated.data(), truncated.size(), AUDIO_ERR_FORMAT},
        {"six channels", sixChannels.data(), sixChannels.size(), AUDIO_ERR_FORMAT},
        {"mpeg", mpeg.data(), mpeg.size(), AUDIO_ERR_FORMAT},
        {"aiff", aiff.data(), aiff.size(), AUDIO_ERR_FORMAT},
        {"no data", nullptr, 0, AUDIO_ERR_INVALID_PARAM},
    };
    for (const Case& c : cases) {
        // A non-null dummy that is only compared: finding null afterwards proves that createSound
        // cleared the pointer itself when it failed.
        AudioDeviceSound* created = reinterpret_cast<AudioDeviceSound*>(1);
        EXPECT_EQ(c.expected, mDevice->createSound(c.data, c.length, AUDIO_MODE_LOOP_OFF, &created)) << c.name;
        EXPECT_EQ(nullptr, created) << c.name;
    }
}

TEST_F(AudioDeviceLoopbackTest, StreamLoopsFromItsFileWithoutGaps)
{
    // Must be a writable array, because mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/audiodevice-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string path = std::string(folder) + "/loop.wav";
    writeFile(path, sineWav(300.0f, kRate, 0.7f));

    AudioDeviceSound* stream = nullptr;
    ASSERT_EQ(AUDIO_OK, mDevice->createStream(path, AUDIO_MODE_LOOP_NORMAL, &stream));
    EXPECT_TRUE(stream->isStream());
    AudioDeviceChannel channel;
    ASSERT_EQ(AUDIO_OK, mDevice->playSound(stream, false, &channel));
    // Three times the file's length, in slices, as frames would come.
    for (int slice = 0; slice < 21; ++slice) {
        const std::vector<int16_t> mixed = render(0.1f);
        ASSERT_GT(rms(mixed), 3000.0) << "slice " << slice;
        // Called once per slice, as a game loop would do once per frame.
        mDevice->update();
    }
    unsigned int position = 0;
    EXPECT_EQ(AUDIO_OK, channel.getPosition(&position, AUDIO_TIMEUNIT_MS));
    // The position is counted within the file and not over the whole playback: after 2.1 s it has
    // to lie below the file's 700 ms.
    EXPECT_LT(position, 700u);
    // The stream is released before its file is deleted, and the file goes before the folder,
    // since rmdir only removes an empty one.
    stream->release();
    std::remove(path.c_str());
    rmdir(folder);
}

// The music must not run dry while the main thread is busy (a level loading):
// a sound card keeps mixing, and only the device's own thread refills the
// stream. Here a second thread plays the card for more sound than a stream
// keeps queued, each slice as soon as the streaming thread has come round
// once more, while this thread never calls update.
TEST_F(AudioDeviceLoopbackTest, AStalledMainThreadLeavesNoGapInStreamedMusic)
{
    char folder[] = "/tmp/audiodevice-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string path = std::string(folder) + "/music.wav";
    // One second of music against 3.4 s of playback, so the refills must also carry the stream
    // over its loop point several times.
    writeFile(path, sineWav(300.0f, kRate, 1.0f));
    AudioDeviceSound* stream = nullptr;
    ASSERT_EQ(AUDIO_OK, mDevice->createStream(path, AUDIO_MODE_LOOP_NORMAL, &stream));
    AudioDeviceChannel channel;
    ASSERT_EQ(AUDIO_OK, mDevice->playSound(stream, false, &channel));

    // 1280 samples, or 40 ms. With 85 such slices the run lasts 3.4 s and fills 108800 samples.
    const int chunk = kRate / 25;
    const int chunks = 3 * 25 + 10;
    std::vector<int16_t> mixed(static_cast<size_t>(chunk) * chunks);
    int fedSlices = 0;
    // Stands in for the sound card. Each pass writes its own part of the buffer and then waits for
    // the streaming thread, so the test depends on refills happening and not on how fast the
    // machine is.
    std::thread card([&] {
        for (int i = 0; i < chunks; ++i) {
            mDevice->renderLoopback(mixed.data() + static_cast<size_t>(i) * chunk, chunk);
            // The bound only ends a failing run.
            if (!mDevice->waitForStreamingPass(30.0))
                return;
            ++fedSlices;
        }
    });
    // After the join, the count and the samples can be read without a lock, as the other thread
    // has ended.
    card.join();
    ASSERT_EQ(fedSlices, chunks) << "the streaming thread stopped coming round";

    // Windows of 100 ms, 34 of them, cover the buffer exactly. Each holds 30 periods of the 300 Hz
    // tone, so the level hardly depends on where a window starts.
    const size_t window = kRate / 10;
    for (size_t start = 0; start + window <= mixed.size(); start += window) {
        const std::vector<int16_t> part(mixed.begin() + start, mixed.begin() + start + window);
        ASSERT_GT(rms(part), 3000.0) << "silent from " << start * 1000 / kRate << " ms";
    }
    stream->release();
    std::remove(path.c_str());
    rmdir(folder);
}

TEST_F(AudioDeviceLoopbackTest, StreamOpenFailuresTellMissingFromUnsupported)
{
    char folder[] = "/tmp/audiodevice-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string garbage = std::string(folder) + "/garbage.ogg";
    // The file exists and can be read, but its content matches no known format, which has to give
    // a different error from a missing file.
    writeFile(garbage, std::vector<char>(300, 'x'));
    AudioDeviceSound* stream = nullptr;
    EXPECT_EQ(AUDIO_ERR_FILE_NOTFOUND, mDevice->createStream(std::string(folder) + "/none.ogg", 0, &stream));
    EXPECT_EQ(AUDIO_ERR_FORMAT, mDevice->createStream(garbage, 0, &stream));
    // A folder exists but cannot be read as a file, so the answer is neither "not found" nor
    // "wrong format".
    EXPECT_EQ(AUDIO_ERR_FILE_BAD, mDevice->createStream(folder, 0, &stream));
    // Checked once for the three failures: none of them may leave a pointer behind.
    EXPECT_EQ(nullptr, stream);
    std::remove(garbage.c_str());
    rmdir(folder);
}

TEST_F(AudioDeviceLoopbackTest, SoundsAndHandlesOutliveTheirDeviceHarmlessly)
{
    // Looping, so the sound cannot simply have run out; the handle becomes invalid because the
    // device is gone.
    AudioDeviceSound* tone = sound(sineWav(440.0f, kRate, 1.0f), AUDIO_MODE_LOOP_NORMAL);
    AudioDeviceChannel channel;
    ASSERT_EQ(AUDIO_OK, mDevice->playSound(tone, false, &channel));
    mDevice->release();
    // Keeps TearDown from releasing the device a second time.
    mDevice = nullptr;

    // Again a dummy value, so the null below shows that the call wrote to it.
    AudioDevice* owner = reinterpret_cast<AudioDevice*>(1);
    EXPECT_EQ(AUDIO_ERR_INVALID_HANDLE, tone->getSystemObject(&owner));
    EXPECT_EQ(nullptr, owner);
    bool playing = true;
    EXPECT_EQ(AUDIO_ERR_INVALID_HANDLE, channel.isPlaying(&playing));
    EXPECT_EQ(AUDIO_ERR_INVALID_HANDLE, channel.stop());
    // The device does not take its sounds with it: the holder still has to release this one, and
    // that must succeed.
    EXPECT_EQ(AUDIO_OK, tone->release());
}

TEST_F(AudioDeviceLoopbackTest, MemoryStatisticsFollowDecodedSounds)
{
    int before = 0, peak = 0;
    // The figures are static, not tied to one device, so the test compares with a starting value
    // instead of expecting zero.
    AudioDevice::getMemoryStats(&before, &peak);
    AudioDeviceSound* tone = sound(sineWav(440.0f, kRate, 1.0f));
    int during = 0;
    AudioDevice::getMemoryStats(&during, &peak);
    // One second of mono at 16 bits is 32000 x 2 = 64000 bytes.
    EXPECT_EQ(before + kRate * 2, during);
    EXPECT_GE(peak, during);
    AudioDeviceMemoryUsage usage;
    unsigned int total = 0;
    ASSERT_EQ(AUDIO_OK, mDevice->getMemoryInfo(&usage, &total));
    EXPECT_GE(usage.sound, static_cast<unsigned int>(kRate * 2));
    EXPECT_EQ(static_cast<unsigned int>(during), total);
    tone->release();
    int after = 0;
    AudioDevice::getMemoryStats(&after, &peak);
    // Releasing the sound gives back exactly what it added.
    EXPECT_EQ(before, after);
}

TEST(AudioDeviceTest, CallsOutOfOrderAreRefused)
{
    AudioDevice* device = nullptr;
    ASSERT_EQ(AUDIO_OK, AudioDevice::create(&device));
    AudioDeviceSound* sound = nullptr;
    AudioDeviceChannelGroup* group = nullptr;
    // Before init these calls report that the device is not initialized; they neither crash nor
    // start it on demand.
    EXPECT_EQ(AUDIO_ERR_UNINITIALIZED, device->update());
    EXPECT_EQ(AUDIO_ERR_UNINITIALIZED, device->createChannelGroup("SFX", &group));
    EXPECT_EQ(AUDIO_ERR_UNINITIALIZED, device->createStream("/nothing.ogg", 0, &sound));
    ASSERT_EQ(AUDIO_OK, device->setOutput(AUDIO_OUTPUT_NOSOUND));
    ASSERT_EQ(AUDIO_OK, device->init(4));
    // After init the order is fixed: a second init, another format or another output is refused
    // instead of restarting the device.
    EXPECT_EQ(AUDIO_ERR_INITIALIZED, device->init(4));
    EXPECT_EQ(AUDIO_ERR_INITIALIZED, device->setSoftwareFormat(16000, 2));
    EXPECT_EQ(AUDIO_ERR_INITIALIZED, device->setOutput(AUDIO_OUTPUT_LOOPBACK));
    int16_t sample = 0;
    // Rendering by hand belongs to the loopback output alone; on any other output it is an error.
    EXPECT_EQ(AUDIO_ERR_NEEDS_LOOPBACK, device->renderLoopback(&sample, 1));
    // Starts as true so that the false below must have been written by the call.
    bool other = true;
    EXPECT_EQ(AUDIO_OK, device->otherAudioIsPlaying(&other));
    EXPECT_FALSE(other);
    device->release();

    EXPECT_STREQ("Unsupported file or audio format.", AudioDevice::errorString(AUDIO_ERR_FORMAT));
    // The first value past the valid results and a negative one: both ends of the range fall back
    // to the same text.
    EXPECT_STREQ("Unknown error.", AudioDevice::errorString(AUDIO_RESULT_COUNT));
    EXPECT_STREQ("Unknown error.", AudioDevice::errorString(-1));
}

TEST(AudioDeviceTest, SilentOutputStillLetsTimePassForItsChannels)
{
    AudioDevice* device = nullptr;
    ASSERT_EQ(AUDIO_OK, AudioDevice::create(&device));
    ASSERT_EQ(AUDIO_OK, device->setOutput(AUDIO_OUTPUT_NOSOUND));
    ASSERT_EQ(AUDIO_OK, device->init(4));
    // Starts with a different value, so the comparison cannot pass unless getOutput fills it in.
    AudioDeviceOutput output = AUDIO_OUTPUT_AUTO;
    device->getOutput(&output);
    EXPECT_EQ(AUDIO_OUTPUT_NOSOUND, output);

    const std::vector<char> wav = sineWav(440.0f, 22050, 0.05f);
    AudioDeviceSound* tone = nullptr;
    ASSERT_EQ(AUDIO_OK, device->createSound(wav.data(), wav.size(), AUDIO_MODE_LOOP_OFF, &tone));
    AudioDeviceChannel channel;
    ASSERT_EQ(AUDIO_OK, device->playSound(tone, false, &channel));
    device->update();
    // A twentieth of a second of sound; the bound only ends a failing test.
    bool playing = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Nobody renders here, so real time has to move the channel on. The loop ends once the channel
    // reports false or its handle turns invalid; for 0.05 s of sound that takes about three sleeps
    // of 20 ms.
    while (channel.isPlaying(&playing) == AUDIO_OK && playing && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        device->update();
    }
    EXPECT_FALSE(playing);
    tone->release();
    device->release();
}

TEST(AudioDeviceTest, AutoOutputStartsWithOrWithoutASoundCard)
{
    AudioDevice* device = nullptr;
    ASSERT_EQ(AUDIO_OK, AudioDevice::create(&device));
    // No output is chosen beforehand, so init has to find one by itself and succeed even on a
    // machine without a sound card.
    ASSERT_EQ(AUDIO_OK, device->init(64));
    // Preset to the one value that must not come back, so the check also notices if getOutput
    // writes nothing.
    AudioDeviceOutput output = AUDIO_OUTPUT_LOOPBACK;
    device->getOutput(&output);
    EXPECT_NE(AUDIO_OUTPUT_LOOPBACK, output);
    EXPECT_EQ(AUDIO_OK, device->update());
    device->release();
}
