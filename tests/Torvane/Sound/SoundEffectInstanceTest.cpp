/*
 * Follows sound effects from request to playback: a request by group, index or path is answered
 * through a callback carrying a SoundEffectInstance, which the tests then play, pitch, pause, stop
 * and render. GroupAnswers and FileAnswers collect those answers, and SubtitleNotices collects the
 * notices sent when voices play. With the standard file handler the answer arrives before the
 * request returns, and the instance() helper relies on this. DeferredHandler breaks that order on
 * purpose by holding reads until flush(), which shows what happens to requests made while a file
 * is still on its way.
 */
#include "Sound/AudioDeviceChannel.h"
#include "Sound/AudioDeviceSound.h"

#include "SoundManagerFixture.h"

using namespace Torvane;
using namespace SoundTestSupport;

namespace {

// Answers reads only when told to, as a handler that fetches files later does.
class DeferredHandler : public FileManager::FileHandler {
public:
    // All that is needed to answer a read later. The shared pointer keeps the callback alive until
    // then.
    struct Read {
        std::string name;
        SharedPtr<Callback> callback;
        PropertyList userData;
        FileManager::RequestId request;
    };

    // Answers at once that the file is not here, so only reads are held back.
    void fileExists(const std::string&, SharedPtr<Callback> callback, const PropertyList& userData,
                    FileManager::RequestId request, FileManager::PlatformPolicy) override
    {
        FileManager::getInstancePtr()->_existFail(request, this, callback, userData);
    }

    // Notes the read and returns without an answer; the request stays open until flush().
    void readFile(const std::string& name, SharedPtr<Callback> callback, const PropertyList& userData,
                  FileManager::RequestId request, FileManager::PlatformPolicy) override
    {
        reads.push_back(Read{name, callback, userData, request});
    }

    std::string getName() const override { return "DEFERRED"; }

    // Passes every held read on to the standard handler, which answers it.
    void flush()
    {
        std::vector<Read> held;
        // The list is emptied before any answer goes out. A callback that asks for another file
        // then adds to the fresh list, not to the one being walked.
        held.swap(reads);
        for (const Read& read : held)
            FileManager::getInstancePtr()->_readFail(read.request, this, read.callback, read.userData);
    }

    std::vector<Read> reads;
};

class SubtitleNotices {
public:
    // The callback is bound to this object, so the object must live as long as notices can still
    // arrive.
    SharedPtr<Callback> callback()
    {
        SharedPtr<MemberCallback<SubtitleNotices>> member(
            new MemberCallback<SubtitleNotices>(this, &SubtitleNotices::_receive));
        return static_pointer_cast<Callback>(member);
    }

    std::vector<SoundManager::SubtitlePlayedParameters> got;

private:
    // The cast is unchecked: this callback may only be registered for subtitle notices. The
    // parameters are copied, so nothing here depends on the pointer after the call.
    void _receive(void* data) { got.push_back(*static_cast<SoundManager::SubtitlePlayedParameters*>(data)); }
};

// Fixture with a manager over five sound groups. Files that could be mistaken for each other
// differ in length, so getDuration() tells which one was loaded: hello.wav lasts 1 s, its French
// version 0.5 s and bye.wav 0.3 s.
class SoundEffectTest : public SoundManagerFixture {
protected:
    void SetUp() override
    {
        SoundManagerFixture::SetUp();
        write("/Sfx/tone.wav", tone(440.0f, 1.0f));
        write("/Sfx/short.wav", tone(440.0f, 0.05f));
        write("/Sfx/loop.wav", tone(440.0f, 0.2f));
        write("/Sfx/hello.wav", tone(440.0f, 1.0f));
        write("/Sfx/fr/hello.wav", tone(440.0f, 0.5f));
        write("/Sfx/bye.wav", tone(440.0f, 0.3f));
        write("/Sfx/garbage.wav", std::string("RIFF not a wave at all"));
        // Group 5 is always in memory and is loaded during init, where its missing and undecodable
        // files would be logged. The output is captured and dropped to keep the test log readable.
        testing::internal::CaptureStderr();
        mManager = init(R"(<SoundList>
          <Group id="1"><Sound filename="/Sfx/tone.wav" volume="0.8"/><Sound filename="/Sfx/short.wav"/></Group>
          <Group id="2" loop="true"><Sound filename="/Sfx/loop.wav"/></Group>
          <Group id="3"><Sound filename="/Sfx/gone.wav"/></Group>
          <Group id="4" isVO=""><Sound filename="/Sfx/hello.wav"/><Sound filename="/Sfx/bye.wav"/></Group>
          <Group id="5" alwaysInMemory=""><Sound filename="/Sfx/gone.wav"/><Sound filename="/Sfx/garbage.wav"/>
            <Sound filename="/Sfx/short.wav"/></Group>
          <FolderMappings><Mapping language="french" folder="fr"/></FolderMappings>
        </SoundList>)");
        testing::internal::GetCapturedStderr();
    }

    // Requests one sound and returns its instance. It expects the answer before the request
    // returns, so it cannot be used while a handler holds reads back. An answer without a sound
    // gives an empty pointer.
    SharedPtr<SoundEffectInstance> instance(int32_t group, int32_t index)
    {
        GroupAnswers answers;
        mManager->newSoundSpecific(group, index, answers.callback(), PropertyList());
        EXPECT_EQ(1u, answers.got.size());
        return answers.got.empty() ? SharedPtr<SoundEffectInstance>() : answers.got[0].sound;
    }

    float channelVolume(const SoundEffectInstance& sound)
    {
        // -1 is no possible volume, so it shows when the query wrote nothing.
        float volume = -1.0f;
        sound.getChannel().getVolume(&volume);
        return volume;
    }

    SoundManager* mManager = nullptr;
};

} // namespace

TEST_F(SoundEffectTest, InstancePlayPauseResumeStopRules)
{
    SharedPtr<SoundEffectInstance> sound = instance(1, 0);
    ASSERT_TRUE(sound);
    EXPECT_EQ(SoundEffectInstance::SS_STOPPED, sound->getState());
    EXPECT_FLOAT_EQ(1.0f, sound->getDuration());
    // An instance has no channel before its first play; setting the pitch must cope with that and
    // not create one.
    sound->setPitch(2.0f);
    EXPECT_TRUE(sound->getChannel().isNull());

    sound->play(0.5f);
    EXPECT_EQ(SoundEffectInstance::SS_PLAYING, sound->getState());
    // The channel volume is the requested volume times the volume from the list: 0.5 * 0.8 = 0.4.
    EXPECT_FLOAT_EQ(0.4f, channelVolume(*sound));
    // A playing instance keeps its channel and volume.
    sound->play(1.0f);
    EXPECT_FLOAT_EQ(0.4f, channelVolume(*sound));
    // Unlike play(), setVolume() reaches a playing channel: 1.0 * 0.8 = 0.8.
    sound->setVolume(1.0f);
    EXPECT_FLOAT_EQ(0.8f, channelVolume(*sound));

    sound->setPitch(2.0f);
    float frequency = 0.0f;
    sound->getChannel().getFrequency(&frequency);
    EXPECT_FLOAT_EQ(44100.0f, frequency);
    // Pitch is relative to the sound's own rate, not to the current one: 22050 * 0.5 = 11025,
    // whereas half of the 44100 set before would be 22050.
    sound->setPitch(0.5f);
    sound->getChannel().getFrequency(&frequency);
    EXPECT_FLOAT_EQ(11025.0f, frequency);

    sound->pause();
    EXPECT_EQ(SoundEffectInstance::SS_PAUSED, sound->getState());
    sound->resume();
    EXPECT_EQ(SoundEffectInstance::SS_PLAYING, sound->getState());

    // Playing at volume 0 stops the sound and gives up its channel.
    sound->play(0.0f);
    EXPECT_EQ(SoundEffectInstance::SS_STOPPED, sound->getState());
    EXPECT_TRUE(sound->getChannel().isNull());
    // With no channel left, resume() starts the sound anew, at 1.0 * 0.8 and not at the 0 passed
    // to play() before.
    sound->resume();
    EXPECT_EQ(SoundEffectInstance::SS_PLAYING, sound->getState());
    EXPECT_FLOAT_EQ(0.8f, channelVolume(*sound));
    sound->stop();
    EXPECT_EQ(SoundEffectInstance::SS_STOPPED, sound->getState());
}

TEST_F(SoundEffectTest, EndedInstancePlaysAgainFromTheStart)
{
    SharedPtr<SoundEffectInstance> sound = instance(1, 1);
    sound->play(1.0f);
    // 0.2 s is well past the end of the 0.05 s sound.
    renderLeft(0.2f);
    mManager->update(0.2f);
    EXPECT_EQ(SoundEffectInstance::SS_STOPPED, sound->getState());
    // The ended instance still holds its channel, so the stopped state does not come from a
    // missing channel, and play() must start again in spite of it.
    EXPECT_FALSE(sound->getChannel().isNull());
    sound->play(1.0f);
    EXPECT_EQ(SoundEffectInstance::SS_PLAYING, sound->getState());
    // 0.03 s is shorter than the sound, so the measurement contains no silence from after its end.
    EXPECT_GT(rms(renderLeft(0.03f)), 3000.0);
}

TEST_F(SoundEffectTest, OneShotEffectIsMixedAtTheRequestedPitch)
{
    mManager->playSoundSpecific(1, 0, 1.0f, 1.5f);
    const std::vector<int16_t> mixed = renderLeft(0.3f);
    const double level = rms(mixed);
    EXPECT_GT(level, 2000.0);
    // 440 Hz at pitch 1.5 is 660 Hz.
    EXPECT_NEAR(660.0, toneFrequency(mixed, mixRate()), 8.0);

    // Effects stop with stopSounds; the sound effect volume scales them.
    mManager->stopSounds();
    EXPECT_EQ(0.0, rms(renderLeft(0.1f)));
    mManager->setSoundVolume(0.5f);
    mManager->playSoundSpecific(1, 0, 1.0f);
    // Leaves the first 10 ms out of the measurement. The level of a steady tone depends on its
    // amplitude and not on its frequency, so it can be compared with the pitched one above.
    renderLeft(0.01f);
    EXPECT_NEAR(0.5, rms(renderLeft(0.1f)) / level, 0.03);
}

TEST_F(SoundEffectTest, OneShotOfALoopingSoundStopsWithItsInstance)
{
    // Nobody keeps the instance of a one-shot, and a looping sound ends with its last reference.
    // Without this rule the loop would go on with nothing left to stop it.
    mManager->playSoundFromGroup(2, 1.0f, 1.0f);
    EXPECT_EQ(0.0, rms(renderLeft(0.1f)));

    SharedPtr<SoundEffectInstance> kept = instance(2, 0);
    kept->play(1.0f);
    // The file lasts 0.2 s, so sound after 0.5 s proves that it loops.
    renderLeft(0.5f);
    EXPECT_GT(rms(renderLeft(0.1f)), 3000.0);
    kept.reset();
    // Gives the mixer 20 ms to run out before silence is measured.
    renderLeft(0.02f);
    EXPECT_EQ(0.0, rms(renderLeft(0.1f)));
}

TEST_F(SoundEffectTest, RequestsThatCannotBeServedAreAnsweredOnceWithoutASound)
{
    // Group 1 has two sounds, so -1 and 2 are the nearest bad indices. Group 3 exists, but its
    // only file does not.
    const struct {
        const char* name;
        int32_t group;
        int32_t index;
    } cases[] = {
        {"unknown group", 99, 0},
        {"negative index", 1, -1},
        {"index past the end", 1, 2},
        {"listed but missing", 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GroupAnswers answers;
        PropertyList userData;
        userData.setValueForKey("who", Property("me"));
        mManager->newSoundSpecific(c.group, c.index, answers.callback(), userData);
        // A refusal is still an answer: it carries an empty sound together with the group and user
        // data of the request, so a caller waiting for it is not left hanging.
        ASSERT_EQ(1u, answers.got.size());
        EXPECT_FALSE(answers.got[0].sound);
        EXPECT_EQ(c.group, answers.got[0].groupID);
        EXPECT_EQ("me", answers.got[0].userData["who"].asString());
        mManager->playSoundSpecific(c.group, c.index, 1.0f, 2.0f);
    }
    GroupAnswers fromGroup;
    mManager->newSoundFromGroup(99, fromGroup.callback(), PropertyList());
    mManager->newSoundFromGroup(3, fromGroup.callback(), PropertyList());
    ASSERT_EQ(2u, fromGroup.got.size());
    EXPECT_FALSE(fromGroup.got[0].sound);
    EXPECT_FALSE(fromGroup.got[1].sound);
    mManager->playSoundFromGroup(3, 1.0f, 1.0f);
    // Silence here shows that none of the refused play calls above started anything.
    EXPECT_EQ(0.0, rms(renderLeft(0.05f)));
}

TEST_F(SoundEffectTest, GroupPicksOnlyPlayableSounds)
{
    // Group 5 lists a missing file and one that does not decode before its
    // only playable sound: every pick must land on that one.
    GroupAnswers answers;
    // Forty requests make it very unlikely that a pick among all three entries would pass by luck.
    for (int i = 0; i < 40; ++i)
        mManager->newSoundFromGroup(5, answers.callback(), PropertyList());
    ASSERT_EQ(40u, answers.got.size());
    for (const auto& answer : answers.got) {
        // The index counts listed slots, including unplayable ones, so the only playable sound is
        // 2 and not 0.
        EXPECT_EQ(2, answer.soundIndex);
        EXPECT_TRUE(answer.sound);
    }

    testing::internal::CaptureStderr();
    GroupAnswers silent;
    for (int i = 0; i < 3; ++i)
        mManager->newSoundFromGroup(3, silent.callback(), PropertyList());
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_EQ(3u, silent.got.size());
    for (const auto& answer : silent.got)
        EXPECT_FALSE(answer.sound);
    const std::string line = "group 3 has no playable sound";
    // The message must appear once for three requests; the second search starts just behind the
    // first hit.
    const size_t first = log.find(line);
    EXPECT_NE(std::string::npos, first) << log;
    EXPECT_EQ(std::string::npos, log.find(line, first + 1)) << log;
}

TEST_F(SoundEffectTest, ConcurrentRequestsShareOneReadAndEachGetsItsOwnInstance)
{
    DeferredHandler deferred;
    // Placed so that it is asked before the standard handler. It lives on the stack and has to be
    // removed before the test ends.
    FileManager::getInstancePtr()->addFileHandler(25, &deferred);
    GroupAnswers answers;
    for (const char* who : {"first", "second"}) {
        PropertyList userData;
        userData.setValueForKey("who", Property(who));
        mManager->newSoundSpecific(1, 0, answers.callback(), userData);
    }
    // The second request joins the read already under way instead of starting its own.
    EXPECT_EQ(1u, deferred.reads.size());
    EXPECT_TRUE(answers.got.empty());

    deferred.flush();
    FileManager::getInstancePtr()->removeFileHandler(&deferred);
    ASSERT_EQ(2u, answers.got.size());
    EXPECT_EQ("first", answers.got[0].userData["who"].asString());
    EXPECT_EQ("second", answers.got[1].userData["who"].asString());
    ASSERT_TRUE(answers.got[0].sound && answers.got[1].sound);
    // Each request gets an instance of its own, so one caller's play or stop does not affect the
    // other, while both share one loaded resource.
    EXPECT_NE(answers.got[0].sound.get(), answers.got[1].sound.get());
    EXPECT_EQ(answers.got[0].sound->getResource().get(), answers.got[1].sound->getResource().get());
    // Loaded now: the next request is answered at once, without a read.
    GroupAnswers later;
    mManager->newSoundSpecific(1, 0, later.callback(), PropertyList());
    EXPECT_EQ(1u, later.got.size());
}

TEST_F(SoundEffectTest, LocalisedVoiceFallsBackToTheListedFile)
{
    TextManager::mCurrentLanguage = LANGUAGE_FRENCH_NTSC;
    // hello has a French version (half a second), bye has none.
    EXPECT_FLOAT_EQ(0.5f, instance(4, 0)->getDuration());
    EXPECT_FLOAT_EQ(0.3f, instance(4, 1)->getDuration());
    EXPECT_EQ(mManager->getVoiceChannelGroup(), instance(4, 1)->getChannelGroup());

    // The French data is already loaded and would be used again. Forcing it out makes the next
    // request choose the file for the new language.
    mManager->optimize(true);
    TextManager::mCurrentLanguage = LANGUAGE_GERMAN;
    // German has no folder mapping, so the listed file of 1 s is loaded.
    EXPECT_FLOAT_EQ(1.0f, instance(4, 0)->getDuration());

    // Neither version exists: the answer comes, with a sound that never plays.
    TextManager::mCurrentLanguage = LANGUAGE_FRENCH_NTSC;
    FileAnswers answers;
    mManager->getSoundFile("/Sfx/none.wav", answers.callback(), PropertyList(), true);
    ASSERT_EQ(1u, answers.got.size());
    ASSERT_TRUE(answers.got[0].sound);
    EXPECT_EQ("/Sfx/none.wav", answers.got[0].path);
    answers.got[0].sound->play(1.0f);
    EXPECT_EQ(SoundEffectInstance::SS_STOPPED, answers.got[0].sound->getState());
}

TEST_F(SoundEffectTest, RefreshSoundMakesAnArrivedSoundPlayableInItsListedSlot)
{
    // The file arrives after the list was read, when group 3 has already recorded it as missing.
    write("/Sfx/gone.wav", tone(440.0f, 0.25f));
    // Neither call may change anything: group 1 does not list gone.wav, and no group lists
    // unlisted.wav.
    mManager->refreshSound("/Sfx/gone.wav", false, 1);
    mManager->refreshSound("/Sfx/unlisted.wav", true, -1);
    EXPECT_EQ(1u, mManager->getSoundGroups().at(3).missingSounds.size());

    // Group -1 looks through all groups.
    mManager->refreshSound("/Sfx/gone.wav", false, -1);
    const SoundManager::SoundGroup& three = mManager->getSoundGroups().at(3);
    EXPECT_TRUE(three.missingSounds.empty());
    ASSERT_EQ(1, mManager->soundCountForGroup(3));
    // The slot is now marked as present but holds no data yet; the sound is loaded by the request
    // below.
    EXPECT_FALSE(three.sounds[0].missing);
    EXPECT_FALSE(three.sounds[0].resource);
    EXPECT_NEAR(0.25f, instance(3, 0)->getDuration(), 0.002f);

    // A listed, loaded sound is read again and its data replaced; instances
    // made before keep the old data.
    SharedPtr<SoundEffectInstance> before = instance(1, 1);
    write("/Sfx/short.wav", tone(440.0f, 0.1f));
    mManager->refreshSound("/Sfx/short.wav", false, -1);
    EXPECT_NEAR(0.05f, before->getDuration(), 0.002f);
    EXPECT_NEAR(0.1f, instance(1, 1)->getDuration(), 0.002f);
}

TEST_F(SoundEffectTest, PathRequestsKeepOneEntryPerFileAndNoticeKnownSubtitles)
{
    SubtitleNotices notices;
    mManager->setSubtitleCallback(notices.callback());
    // The key is the file name without folder and extension, so /Sfx/bye.wav finds it.
    TextManager::mSubtitles[TextManager::mCurrentLanguage]["bye"] = TextManager::SubtitleInfo{"Bye!", "bye"};

    for (int i = 0; i < 3; ++i) {
        mManager->playSoundFile("/Sfx/bye.wav", 1.0f, 1.0f, true);
        mManager->playSoundFile("/Sfx/tone.wav", 1.0f, 1.0f, false);
    }
    // Six plays of two paths leave two entries, and only the three voice plays give a notice.
    EXPECT_EQ(2u, mManager->getDirectSounds().size());
    ASSERT_EQ(3u, notices.got.size());
    EXPECT_EQ("bye", notices.got[0].subtitleName);
    EXPECT_FLOAT_EQ(0.3f, notices.got[0].duration);

    // A voice without a subtitle key, and an effect, give no notice.
    FileAnswers answers;
    mManager->getSoundFile("/Sfx/hello.wav", answers.callback(), PropertyList(), true);
    // The same file as before, now requested as an effect: it goes to the effects group and gives
    // no notice although a subtitle for it exists.
    mManager->getSoundFile("/Sfx/bye.wav", answers.callback(), PropertyList(), false);
    ASSERT_EQ(2u, answers.got.size());
    EXPECT_EQ("", answers.got[0].sound->getSubtitleName());
    EXPECT_EQ(mManager->getVoiceChannelGroup(), answers.got[0].sound->getChannelGroup());
    EXPECT_EQ(mManager->getSfxChannelGroup(), answers.got[1].sound->getChannelGroup());
    answers.got[0].sound->play(1.0f);
    answers.got[1].sound->play(1.0f);
    EXPECT_EQ(3u, notices.got.size());
}
