/*
 * Puts the sound manager into a known state for each test and gives tests ways to feed it files
 * and listen to the result. SetUp tears down or resets the singletons, switches output to loopback
 * and mounts a new temporary folder as content. A test writes its sound files there, calls init
 * with a sound list, and then pulls mixed samples out through renderLeft. Answers gathers the
 * parameters that load callbacks deliver.
 */
#pragma once

#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Sound/AudioDevice.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"
#include "Utilities/Random.h"

#include "SoundTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace SoundTestSupport {

// Keeps every answer (and so every instance) a request gets.
template <typename Parameters>
class Answers {
public:
    // The callback holds a plain pointer to this object, so the Answers must outlive the requests
    // it was handed to.
    Torvane::SharedPtr<Torvane::Callback> callback()
    {
        Torvane::SharedPtr<Torvane::MemberCallback<Answers>> member(
            new Torvane::MemberCallback<Answers>(this, &Answers::_receive));
        return Torvane::static_pointer_cast<Torvane::Callback>(member);
    }

    std::vector<Parameters> got;

private:
    // The cast is unchecked, so Parameters must be the type the request passes. The entry is a
    // copy and stays readable after the callback returns.
    void _receive(void* data) { got.push_back(*static_cast<Parameters*>(data)); }
};

typedef Answers<Torvane::SoundManager::SoundInstanceLoadedParameters> GroupAnswers;
typedef Answers<Torvane::SoundManager::SoundFileInstanceLoadedParameters> FileAnswers;

// A fresh sound manager on a loopback device over a content folder of its own.
class SoundManagerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old manager goes first, and the output is chosen before init can ask for a new one.
        Torvane::SoundManager::teardown();
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_LOOPBACK;
        Torvane::FileManager::reset();
        Torvane::TextManager::reset();
        Torvane::PlatformManager::reset();
        Torvane::Random::seed(7);
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
        // mkdtemp overwrites the X characters in place, so this has to be a writable array and not
        // a pointer to a literal.
        char folder[] = "/tmp/soundmanager-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        mRoot = folder;
        Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(mRoot, 1);
    }

    void TearDown() override
    {
        Torvane::SoundManager::teardown();
        // These statics outlive the test, so they are set again for whichever test runs next.
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_AUTO;
        Torvane::FileManager::reset();
        Torvane::TextManager::reset();
        Torvane::Logger::mMinimalSeverityToLog = 0;
        std::filesystem::remove_all(mRoot);
    }

    // name is a content name such as "/Sfx/a.wav".
    void write(const std::string& name, const std::vector<char>& bytes)
    {
        // Joined as strings on purpose: name begins with a slash, and the path operator / would
        // take it as absolute and drop mRoot.
        const std::filesystem::path path = mRoot + name;
        std::filesystem::create_directories(path.parent_path());
        writeFile(path.string(), bytes);
    }

    void write(const std::string& name, const std::string& text)
    {
        write(name, std::vector<char>(text.begin(), text.end()));
    }

    std::string fullPath(const std::string& name) const { return mRoot + name; }

    Torvane::SoundManager* init(const std::string& soundList)
    {
        write("/Audio/sounds.xml", soundList);
        Torvane::SoundManager* manager = Torvane::SoundManager::getInstancePtr();
        manager->init("/Audio/sounds.xml", 16000);
        return manager;
    }

    // The left channel of the next seconds of the manager's mix.
    std::vector<int16_t> renderLeft(float seconds)
    {
        Torvane::AudioDevice* device = Torvane::SoundManager::getInstancePtr()->getAudioDevice();
        Torvane::AudioDeviceSoftwareFormat format;
        device->getSoftwareFormat(&format);
        // Half a second at 48000 Hz is 24000 frames. In stereo that makes 48000 interleaved
        // samples, of which the left channel is 0, 2, 4 and so on.
        const int frames = static_cast<int>(seconds * format.sampleRate);
        std::vector<int16_t> mixed(static_cast<size_t>(frames) * format.outputChannels);
        // EXPECT and not ASSERT, because ASSERT macros can't be used in a function that returns a
        // value.
        EXPECT_EQ(Torvane::AUDIO_OK, device->renderLoopback(mixed.data(), frames));
        std::vector<int16_t> left(static_cast<size_t>(frames));
        for (int i = 0; i < frames; ++i)
            left[i] = mixed[static_cast<size_t>(i) * format.outputChannels];
        return left;
    }

    // Rendered samples are spaced at this rate, so measure them with it and not with the 22050 Hz
    // of tone.
    int mixRate() const
    {
        Torvane::AudioDeviceSoftwareFormat format;
        Torvane::SoundManager::getInstancePtr()->getAudioDevice()->getSoftwareFormat(&format);
        return format.sampleRate;
    }

    static std::vector<char> tone(float hz = 440.0f, float seconds = 1.0f) { return sineWav(hz, 22050, seconds); }

    std::string mRoot;
};

} // namespace SoundTestSupport
