/*
 * Checks which of an InteractiveObject's sounds are paused, kept or resumed, and that an object
 * lacking them still runs. The fixture puts a generated tone and a sound list into in-memory files
 * and sets the sound manager to produce no output. initSounds() has to come before an object is
 * made, because the constructor already asks for the motor sound. Bomb sounds are requested by
 * group and reach the object through a callback that ends in the base's _gotSE().
 */
#include "Interactive/InteractiveObject.h"

#include "Sound/SoundManager.h"
#include "Torvane/Sound/SoundTestSupport.h"
#include "Utilities/Logger.h"
#include "support/MemoryFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Rururuvo::InteractiveObject;
using State = Torvane::SoundEffectInstance;
using Torvane::SoundManager;
using Torvane::Vector2;

// Asks for the bomb's sounds the way the bomb does, through the base's answer.
class SoundObject : public InteractiveObject {
public:
    SoundObject() : InteractiveObject(Vector2(0, 0), 0.0f, Vector2(1, 1), true, false) {}

    // The callback is given this object's address, so the object has to be alive when the sound
    // arrives.
    void request(int group)
    {
        SoundManager::getInstancePtr()->newSoundFromGroup(
            group,
            Torvane::static_pointer_cast<Torvane::Callback>(Torvane::SharedPtr<Torvane::MemberCallback<SoundObject>>(
                new Torvane::MemberCallback<SoundObject>(this, &SoundObject::_answer))),
            Torvane::PropertyList());
    }

private:
    // The callback type is bound to SoundObject, so it needs a member of this class to pass the
    // answer on to the base.
    void _answer(void* parameters) { _gotSE(parameters); }
};

class InteractiveObjectSounds : public ::testing::Test {
protected:
    void SetUp() override
    {
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
        files.reset(new TestSupport::FreshMemoryFiles());
        const std::vector<char> tone = SoundTestSupport::sineWav(440.0f, 8000, 0.5f);
        files->add("/Sfx/tone.wav", std::string(tone.begin(), tone.end()));
        // Drops any manager left by an earlier test, so that the next one is created with the
        // output mode set below.
        SoundManager::teardown();
        SoundManager::sOutput = Torvane::AUDIO_OUTPUT_NOSOUND;
    }

    void TearDown() override
    {
        // The manager goes first, while the in-memory files its sounds came from still exist; the
        // output mode and files are put back after it.
        SoundManager::teardown();
        SoundManager::sOutput = Torvane::AUDIO_OUTPUT_AUTO;
        files.reset();
        Torvane::FileManager::reset();
        Torvane::Logger::mMinimalSeverityToLog = 0;
    }

    // Groups 60 and 61 supply the bomb's fuse and blast, and 110 the motor sound. Leaving 110 out
    // makes the motor's request come back with nothing.
    void initSounds(bool withMotor)
    {
        const std::string sound = "<Sound filename=\"/Sfx/tone.wav\"/>";
        files->add("/Audio/sounds.xml", "<SoundList><Group id=\"60\">" + sound + "</Group><Group id=\"61\">" + sound +
                                            "</Group>" +
                                            (withMotor ? "<Group id=\"110\" loop=\"yes\">" + sound + "</Group>" : "") +
                                            "</SoundList>");
        SoundManager::getInstancePtr()->init("/Audio/sounds.xml", 8000);
    }

    std::unique_ptr<TestSupport::FreshMemoryFiles> files;
};

TEST_F(InteractiveObjectSounds, StopSoundsPausesTheMotorUnlessMutedAndABombsSoundsToo)
{
    initSounds(true);
    struct Case {
        const char* name;
        bool mute;
        bool bomb;
    };
    // A muted object is left alone by stopSounds(), so its motor sound must still be playing
    // afterwards; the other two cases expect it to be paused.
    for (const Case& c : {Case{"plain", false, false}, Case{"muted", true, false}, Case{"bomb", false, true}}) {
        SoundObject o;
        ASSERT_TRUE(o.mMotorSound) << c.name << ": asked for at construction";
        EXPECT_NE(o.mMotorSound->getState(), State::SS_PLAYING) << c.name << ": and not played";
        o.mMute = c.mute;
        if (c.bomb) {
            o.mObjectType = InteractiveObject::OT_BOMB;
            o.request(60);
            o.request(61);
            ASSERT_TRUE(o.mFuseSound && o.mExplodeSound);
            EXPECT_EQ(o.mFuseSound->getState(), State::SS_PLAYING) << "fuse and blast play when they arrive";
        }
        // Started by hand, because the sound is not playing after construction and a pause could
        // not be told from that.
        o.mMotorSound->play(1.0f);
        o.stopSounds();
        EXPECT_EQ(o.mMotorSound->getState(), c.mute ? State::SS_PLAYING : State::SS_PAUSED) << c.name;
        if (c.bomb) {
            EXPECT_EQ(o.mFuseSound->getState(), State::SS_PAUSED);
            EXPECT_EQ(o.mExplodeSound->getState(), State::SS_PAUSED);
        }
        // Called for the plain and muted objects as well: it must not give an object that is no
        // bomb a fuse sound.
        o.resumeBombAnimations();
        if (!c.bomb) {
            EXPECT_FALSE(o.mFuseSound) << c.name;
            continue;
        }
        EXPECT_EQ(o.mFuseSound->getState(), State::SS_PLAYING) << "a bomb's sounds go on from where they stopped";
        EXPECT_EQ(o.mExplodeSound->getState(), State::SS_PLAYING);
        EXPECT_EQ(o.mMotorSound->getState(), State::SS_PAUSED) << "the motor is no bomb sound";
    }
}

TEST_F(InteractiveObjectSounds, AnObjectWithoutItsSoundsStillRuns)
{
    initSounds(false);
    SoundObject o;
    EXPECT_FALSE(o.mMotorSound);
    // A bomb with no motor, fuse or blast sound: the calls below have to cope with all three
    // pointers being empty.
    o.mObjectType = InteractiveObject::OT_BOMB;
    o.setLocalPosition(Vector2(3, 0));
    o.update(1.0f / 60.0f);
    o.stopSounds();
    o.resumeBombAnimations();
    EXPECT_FALSE(o.mFuseSound);
}

} // namespace
