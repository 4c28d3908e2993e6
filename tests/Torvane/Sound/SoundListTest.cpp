/*
 * Checks how the XML sound list becomes the manager's tables of sound groups, music groups and
 * language folders, and how the manager looks after that state later on. The second part covers
 * volumes, the release of loaded data, a repeated init and a teardown. Slots and loaded data are
 * separate things throughout: a slot keeps its index when its file is missing or its data is
 * released, and the data can be loaded again on request. Instances hold their data by shared
 * pointer and may outlive both the slot's copy and the manager. The last test runs the shipped
 * content through the same steps.
 */
#include "Sound/AudioDeviceChannelGroup.h"

#include "SoundManagerFixture.h"

#include <cmath>

using namespace Torvane;
using namespace SoundTestSupport;

namespace {

// Fixture that only writes the files. Each test calls init with its own list, since what the list
// contains is the thing under test.
class SoundListTest : public SoundManagerFixture {
protected:
    void SetUp() override
    {
        SoundManagerFixture::SetUp();
        for (const char* name : {"/Sfx/a.wav", "/Sfx/c.wav", "/Sfx/d.wav", "/Sfx/e.wav", "/Sfx/loop.wav"})
            write(name, tone());
        write("/Music/one.wav", tone(220.0f));
    }
};

// A list full of irregular input: a group id used twice, a missing file, a volume and an id that
// are not numbers, an unknown element, an unknown language and one language mapped twice in
// different case.
const char* const kList = R"(<?xml version="1.0"?>
<SoundList>
  <Group id="5" loop="yes" alwaysInMemory="false">
    <Sound filename="/Sfx/a.wav"/>
    <Sound filename="/Sfx/b-missing.wav" volume="0.5"/>
    <Sound filename="/Sfx/c.wav" volume="loud"/>
  </Group>
  <Music>
    <Group id="2">
      <Track filename="/Music/one.wav"/>
      <Track filename="/Music/none.ogg"/>
    </Group>
  </Music>
  <Group id="5">
    <Sound filename="/Sfx/d.wav" volume="0.25"/>
  </Group>
  <Group id="7" isMusic="" isVO="">
    <Sound filename="/Sfx/e.wav"/>
  </Group>
  <Group id="x8">
    <Sound filename="/Sfx/loop.wav"/>
  </Group>
  <Unknown id="9"><Sound filename="/Sfx/a.wav"/></Unknown>
  <FolderMappings>
    <Mapping language="french" folder="fr"/>
    <Mapping language="klingon" folder="tlh"/>
    <Mapping language="FRENCH" folder="fr2"/>
    <Mapping language="german" folder="de"/>
  </FolderMappings>
</SoundList>
)";

} // namespace

TEST_F(SoundListTest, ReadsGroupsMergesDefaultsAndKeepsTheSlotOfAMissingSound)
{
    SoundManager* manager = init(kList);
    const auto& groups = manager->getSoundGroups();
    // Groups 5, 7 and 0. The element named Unknown creates no group 9.
    ASSERT_EQ(3u, groups.size());

    // Two elements with id 5 make one group, indices in document order; the
    // missing second sound keeps index 1, so index 2 is still c.wav.
    const SoundManager::SoundGroup& five = groups.at(5);
    ASSERT_EQ(4, manager->soundCountForGroup(5));
    // A sound without a volume gets 1.0, while one whose volume is not a number gets 0 and is
    // silent.
    const struct {
        const char* filename;
        float baseVolume;
        bool missing;
    } expected[] = {
        {"/Sfx/a.wav", 1.0f, false},
        {"/Sfx/b-missing.wav", 0.5f, true},
        {"/Sfx/c.wav", 0.0f, false},
        {"/Sfx/d.wav", 0.25f, false},
    };
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].filename, five.sounds[i].filename);
        EXPECT_FLOAT_EQ(expected[i].baseVolume, five.sounds[i].baseVolume);
        EXPECT_EQ(expected[i].missing, five.sounds[i].missing);
    }
    ASSERT_EQ(1u, five.missingSounds.size());
    EXPECT_EQ("/Sfx/b-missing.wav", five.missingSounds[0].filename);
    // loop applies to the first element's sounds only.
    EXPECT_TRUE(five.sounds[0].loop);
    // Attributes belong to the element they stand on, even where two elements share one group.
    EXPECT_FALSE(five.sounds[3].loop);

    // "false" still marks the group always in memory, and the found sounds
    // of that element load at once; those of the later element wait.
    EXPECT_TRUE(manager->isAlwaysInMemory(5));
    EXPECT_TRUE(five.sounds[0].resource);
    EXPECT_TRUE(five.sounds[2].resource);
    EXPECT_FALSE(five.sounds[3].resource);

    // An attribute with no value still counts as set.
    EXPECT_TRUE(groups.at(7).sounds[0].isMusic);
    EXPECT_TRUE(groups.at(7).sounds[0].isVO);
    EXPECT_FALSE(groups.at(7).sounds[0].resource);
    // An id that is not a number is group 0.
    EXPECT_EQ(1, manager->soundCountForGroup(0));
    EXPECT_EQ(0, manager->soundCountForGroup(9));

    const SoundManager::MusicGroup& music = manager->getMusicGroups().at(2);
    // Found tracks are stored with their full path, missing ones as they were listed.
    EXPECT_EQ(std::vector<std::string>{fullPath("/Music/one.wav")}, music.tracks);
    EXPECT_EQ(std::vector<std::string>{"/Music/none.ogg"}, music.missingTracks);
    EXPECT_EQ(-1, music.currentTrack);

    const auto& mappings = manager->getFolderMappings();
    // The unknown language is dropped. Names are matched without regard to case, so "FRENCH"
    // replaces the earlier "french" entry and its folder fr2 wins.
    ASSERT_EQ(2u, mappings.size());
    EXPECT_EQ("fr2", mappings.at(LANGUAGE_FRENCH_NTSC));
    EXPECT_EQ("de", mappings.at(LANGUAGE_GERMAN));
}

TEST_F(SoundListTest, MusicAndVoiceFlagsChooseTheChannelGroup)
{
    SoundManager* manager = init(kList);
    GroupAnswers answers;
    manager->newSoundSpecific(7, 0, answers.callback(), PropertyList());
    manager->newSoundSpecific(5, 0, answers.callback(), PropertyList());
    ASSERT_EQ(2u, answers.got.size());
    // Group 7 is marked both as music and as voice; music takes precedence.
    EXPECT_EQ(manager->getMusicChannelGroup(), answers.got[0].sound->getChannelGroup());
    EXPECT_EQ(manager->getSfxChannelGroup(), answers.got[1].sound->getChannelGroup());
}

TEST_F(SoundListTest, UnreadableListLeavesEveryTableEmpty)
{
    const struct {
        const char* name;
        const char* content;
    } cases[] = {
        {"not XML", "this is no xml <<<"},
        {"other root", "<Sounds><Group id=\"1\"><Sound filename=\"/Sfx/a.wav\"/></Group></Sounds>"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new manager, or groups left by the one before could hide a failure.
        SoundManager::teardown();
        SoundManager* manager = init(c.content);
        EXPECT_TRUE(manager->getSoundGroups().empty());
        EXPECT_TRUE(manager->getMusicGroups().empty());
        // With empty tables, play calls have to do nothing and report failure where they return a
        // result.
        manager->playSoundFromGroup(1, 1.0f, 1.0f);
        EXPECT_FALSE(manager->playMusicFromGroup(0, false));
    }
    SoundManager::teardown();
    SoundManager* manager = SoundManager::getInstancePtr();
    // A list file that does not exist must leave init in the same state as one that cannot be
    // read.
    manager->init("/Audio/absent.xml", 16000);
    EXPECT_TRUE(manager->getSoundGroups().empty());
}

TEST_F(SoundListTest, VolumesAreClampedStoredAndApplied)
{
    SoundManager* manager = init(kList);
    float applied = -1.0f;
    // Not applied by init: the groups play at the device's initial volume.
    EXPECT_FLOAT_EQ(0.3f, manager->getMusicVolume());
    manager->getMusicChannelGroup()->getVolume(&applied);
    EXPECT_FLOAT_EQ(1.0f, applied);

    // Values outside 0 to 1 go to the nearer end. NaN fails every ordered comparison, so its
    // result depends on how the clamp is written; it has to end up as 0.
    const struct {
        float given;
        float stored;
    } cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.4f, 0.4f}, {NAN, 0.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        manager->setSoundVolume(c.given);
        manager->setMusicVolume(c.given);
        EXPECT_FLOAT_EQ(c.stored, manager->getSoundVolume());
        EXPECT_FLOAT_EQ(c.stored, manager->getMusicVolume());
        manager->getSfxChannelGroup()->getVolume(&applied);
        EXPECT_FLOAT_EQ(c.stored, applied);
        manager->getMusicChannelGroup()->getVolume(&applied);
        EXPECT_FLOAT_EQ(c.stored, applied);
        // Voices have their own group, which neither setter touches.
        manager->getVoiceChannelGroup()->getVolume(&applied);
        EXPECT_FLOAT_EQ(1.0f, applied);
    }
}

TEST_F(SoundListTest, OptimizeKeepsWhatIsHeldOrAlwaysInMemoryUnlessForced)
{
    write("/Sfx/f.wav", tone());
    SoundManager* manager = init(R"(<SoundList>
      <Group id="1" alwaysInMemory="true"><Sound filename="/Sfx/a.wav"/></Group>
      <Group id="2"><Sound filename="/Sfx/c.wav"/><Sound filename="/Sfx/d.wav"/></Group>
      <Group id="3"><Sound filename="/Sfx/e.wav"/></Group>
    </SoundList>)");
    // True while the slot itself holds the data; an instance may keep the same data alive after
    // the slot has let go.
    auto loaded = [manager](uint32_t group, size_t index) {
        return static_cast<bool>(manager->getSoundGroups().at(group).sounds[index].resource);
    };
    GroupAnswers held;
    manager->newSoundSpecific(2, 1, held.callback(), PropertyList());
    // Without a callback nobody receives the instance, so the sound is loaded but not held. Group
    // 3 is thereby free to be released, while group 2 is kept by the instance requested above.
    manager->newSoundSpecific(3, 0, SharedPtr<Callback>(), PropertyList());
    manager->newSoundSpecific(2, 0, SharedPtr<Callback>(), PropertyList());
    FileAnswers direct;
    manager->getSoundFile("/Sfx/f.wav", direct.callback(), PropertyList(), false);
    ASSERT_TRUE(loaded(1, 0) && loaded(2, 0) && loaded(2, 1) && loaded(3, 0));

    manager->optimize(false);
    EXPECT_TRUE(loaded(1, 0));
    // An instance of one sound keeps its whole group.
    EXPECT_TRUE(loaded(2, 0));
    EXPECT_TRUE(loaded(2, 1));
    EXPECT_FALSE(loaded(3, 0));
    // The answer in direct still holds an instance of this sound.
    EXPECT_TRUE(manager->getDirectSounds()[0].resource);

    // Drops the last instance, so the next optimize can release the data. The entry itself stays
    // in the table.
    direct.got.clear();
    manager->optimize(false);
    EXPECT_FALSE(manager->getDirectSounds()[0].resource);
    EXPECT_EQ(1u, manager->getDirectSounds().size());

    // Forced release ignores both the always-in-memory mark and living instances.
    manager->optimize(true);
    EXPECT_FALSE(loaded(1, 0));
    EXPECT_FALSE(loaded(2, 1));
    // One slot in group 1 and two in group 2 remain: release empties slots but does not remove
    // them.
    EXPECT_EQ(3, manager->soundCountForGroup(1) + manager->soundCountForGroup(2));
    // The held instance keeps its data alive and still plays.
    held.got[0].sound->play(1.0f);
    EXPECT_EQ(SoundEffectInstance::SS_PLAYING, held.got[0].sound->getState());

    // An unknown group id is ignored and no group is created for it.
    manager->freeGroup(42, true);
    EXPECT_EQ(3u, manager->getSoundGroups().size());
    // A released sound loads again on the next request.
    GroupAnswers again;
    manager->newSoundSpecific(3, 0, again.callback(), PropertyList());
    ASSERT_EQ(1u, again.got.size());
    EXPECT_TRUE(loaded(3, 0));
}

TEST_F(SoundListTest, SecondInitStartsAfreshAndTeardownAllowsANewManager)
{
    SoundManager* manager = init(kList);
    manager->setSoundVolume(0.5f);
    GroupAnswers kept;
    manager->newSoundSpecific(5, 0, kept.callback(), PropertyList());
    ASSERT_EQ(1u, kept.got.size());
    kept.got[0].sound->play(1.0f);

    // A second init on the same manager reads the same list again. The tables have to be cleared
    // first, or group 5 would hold 8 sounds instead of 4.
    manager->init("/Audio/sounds.xml", 16000);
    EXPECT_EQ(4, manager->soundCountForGroup(5));
    EXPECT_EQ(1u, manager->getMusicGroups().at(2).tracks.size());
    float applied = 0.0f;
    manager->getSfxChannelGroup()->getVolume(&applied);
    // The volume set before the second init is kept and, this time, applied to the new device's
    // group.
    EXPECT_FLOAT_EQ(0.5f, applied);
    // An instance from the first device is harmless on the second.
    kept.got[0].sound->play(1.0f);
    EXPECT_EQ(SoundEffectInstance::SS_STOPPED, kept.got[0].sound->getState());

    SoundManager::teardown();
    // The instance now outlives its manager as well; stopping and releasing it must still work.
    kept.got[0].sound->stop();
    kept.got.clear();
    // Asking for the instance after a teardown creates a new manager, which stays empty until its
    // own init.
    manager = SoundManager::getInstancePtr();
    EXPECT_EQ(0, manager->soundCountForGroup(5));
    manager->init("/Audio/sounds.xml", 16000);
    EXPECT_EQ(4, manager->soundCountForGroup(5));
    // Index 3 is d.wav from the second element with id 5. Hearing it shows that the new manager
    // plays as well as loads.
    manager->playSoundSpecific(5, 3, 1.0f);
    EXPECT_GT(rms(renderLeft(0.1f)), 1000.0);
}

// As the game starts: on whatever output there is (none here), and muted.
TEST_F(SoundListTest, ShippedContentStartsWithoutASoundCardAndMuted)
{
    for (AudioDeviceOutput output : {AUDIO_OUTPUT_AUTO, AUDIO_OUTPUT_NOSOUND}) {
        SCOPED_TRACE(output);
        SoundManager::teardown();
        // Has to be set between teardown and init, so that the new manager opens its device with
        // this output.
        SoundManager::sOutput = output;
        // Drops the paths set up by the fixture, so that the files can come only from the shipped
        // content.
        FileManager::reset();
        FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(CONTENT_DIR, 1);
        SoundManager* manager = SoundManager::getInstancePtr();
        manager->init("/Audio/sounds.xml", 16000);
        ASSERT_NE(nullptr, manager->getAudioDevice());
        ASSERT_FALSE(manager->getSoundGroups().empty());
        for (const auto& group : manager->getSoundGroups()) {
            SCOPED_TRACE(group.first);
            EXPECT_TRUE(group.second.missingSounds.empty());
            for (int i = 0; i < manager->soundCountForGroup(static_cast<int>(group.first)); ++i) {
                GroupAnswers answers;
                manager->newSoundSpecific(static_cast<int32_t>(group.first), i, answers.callback(),
                                          PropertyList());
                // Each listed sound must be answered at once and decode to a length above zero, so
                // a damaged or missing shipped file fails here under its group's id.
                ASSERT_EQ(1u, answers.got.size());
                ASSERT_TRUE(answers.got[0].sound);
                EXPECT_GT(answers.got[0].sound->getDuration(), 0.0f);
                // Stopped at once, so a long list never runs out of channels.
                answers.got[0].sound->play(1.0f);
                answers.got[0].sound->stop();
            }
        }
        ASSERT_FALSE(manager->getMusicGroups().empty());
        const auto& music = *manager->getMusicGroups().begin();
        EXPECT_TRUE(music.second.missingTracks.empty());
        EXPECT_TRUE(manager->playMusicFromGroup(static_cast<int32_t>(music.first), false));
        manager->updateMusicMuteStatus();
        manager->update(0.016f);
        // Music must count as playing even though no sound card is there to play it.
        EXPECT_TRUE(manager->isMusicPlaying());
    }
}
