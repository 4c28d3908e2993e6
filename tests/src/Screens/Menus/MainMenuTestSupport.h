/*
 * Sets up a main menu that a test can step frame by frame. SetUp clears the process-wide state,
 * fills the file store with the menu's layout, a curve and generated tones, and registers the
 * host's reply. A test then creates its player database, queues the menu with openMenu and steps
 * it with frame, which returns the ids of the messages that step put on the bus. TearDown clears
 * the same state again, so tests can run in one process in whatever order.
 */
#pragma once

#include "support/ScreenContentFixture.h"

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Game/GameSettings.h"
#include "Host/HostMessageIds.h"
#include "ScreenManagement/DeepLink.h"
#include "ScreenManagement/PushCommand.h"
#include "Screens/Notifications/NotificationSingleton.h"
#include "Screens/Menus/Screen_MainMenu.h"
#include "Sound/AudioDevice.h"
#include "Sound/SoundManager.h"
#include "Utilities/BroadcastManager.h"
#include "Torvane/Sound/SoundTestSupport.h"
#include "Utilities/Random.h"

#include <string>
#include <vector>

namespace ScreensTest {

// The main menu over a player database made per test and a scripted host on
// the bus that answers the update-step request as the desktop host does.
// Every sound group of the menu has files of its own, so the files read tell
// which sounds were played (a sound is read when it first plays).
class MainMenuTest : public ScreenContentTest {
protected:
    void SetUp() override
    {
        // The base goes first because everything below uses its file store and bus.
        ScreenContentTest::SetUp();
        _resetProcessState();
        // A fixed seed makes random choices repeat from run to run.
        Torvane::Random::seed(7);
        for (const char* name : {"/Data/SN_MainMenu-Lite.xml", "/Curves/one_to_one_bounce_fade.xml"})
            files->add(name, readFile(std::string(CONTENT_DIR) + name));

        // One short tone serves for every sound, since only the path of a file that is read
        // matters, not what it holds.
        const std::vector<char> tone = SoundTestSupport::sineWav(440.0f, 16000, 0.05f);
        std::string list = "<SoundList>";
        for (int group : {11, 21, 120, 140, 141, 190, 191, 192, 193, 194, 220}) {
            list += "<Group id=\"" + std::to_string(group) + "\">";
            // Group 11 gets two files, index 0 and 1; the other groups get index 0 alone.
            for (int index = 0; index < (group == 11 ? 2 : 1); ++index) {
                const std::string file = sfx(group, index);
                files->add(file, std::string(tone.begin(), tone.end()));
                list += "<Sound filename=\"" + file + "\"/>";
            }
            list += "</Group>";
        }
        files->add("/Audio/sounds.xml", list + "</SoundList>");
        // Any manager left over is dropped and the loopback output chosen before the new instance
        // is initialised with the list written above.
        Torvane::SoundManager::teardown();
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_LOOPBACK;
        Torvane::SoundManager::getInstancePtr()->init("/Audio/sounds.xml", 16000);

        // The reply goes out from inside the handling of the request. Both members are read when
        // the request arrives, so a test can change them after SetUp; with answerUpdateSteps false
        // the request stays unanswered.
        bus->answers[Rururuvo::MID_RequestDatabaseUpdateSteps] = [this](const Torvane::Message&) {
            if (!answerUpdateSteps)
                return;
            Torvane::Message reply(Torvane::MC_APPLICATION, Rururuvo::MID_ReportDatabaseUpdateSteps);
            reply.mProperties.setValueForKey("numSteps", Torvane::Property(updateSteps));
            Torvane::BroadcastManager::getInstancePtr()->messageTx(reply);
        };
    }

    void TearDown() override
    {
        // Screens are dropped first, while the statics and the sound manager they work with still
        // exist.
        Torvane::ScreenManager::reset();
        _resetProcessState();
        Torvane::SoundManager::teardown();
        ScreenContentTest::TearDown();
    }

    static std::string sfx(int group, int index = 0)
    {
        return "/Sfx/g" + std::to_string(group) + "_" + std::to_string(index) + ".wav";
    }

    // Tells whether the sound was read at least once since the file store was filled, not how
    // often it played.
    bool played(int group, int index = 0) const { return files->readsOf(sfx(group, index)) > 0; }

    // The player database; extra SQL adds the rows a test needs.
    void playerDatabase(const std::string& rows)
    {
        // The given rows are appended as they stand, so they must be complete SQL statements.
        // EventValue has no declared type and therefore keeps numbers and text alike: GUID starts
        // as -1 and the boot later stores a text identifier in the same column.
        openPlayerDatabase(
            "CREATE TABLE PlayerData(ID INTEGER PRIMARY KEY, EventName TEXT, EventValue, EventStringValue TEXT);"
            "CREATE TABLE Settings(ID INTEGER PRIMARY KEY, Name TEXT, Value);"
            "CREATE TABLE LevelInfo(ID INTEGER PRIMARY KEY, Name TEXT, Filename TEXT, PackName TEXT, Stars INTEGER "
            "DEFAULT 0, TimesFinished INTEGER DEFAULT 0, CollectibleFound INTEGER DEFAULT -1, PlayTime INTEGER "
            "DEFAULT 0, StartDate TEXT, EndDate TEXT);"
            "CREATE TABLE LevelPackInfo(ID INTEGER PRIMARY KEY, PackName TEXT, PackType INTEGER, Storyline INTEGER);"
            "CREATE TABLE FoodInfo(ID INTEGER PRIMARY KEY, Unlocked INTEGER DEFAULT 0);"
            "INSERT INTO PlayerData(EventName, EventValue, EventStringValue) VALUES ('GUID', -1, ''), "
            "('LastHourCount', 0, ''), ('PreferredLanguage', -1, ''), ('ThemeSuffix', 0, ''), "
            "('PromotionSuffix', 0, '');" +
            rows);
    }

    // Queues the menu; the next frame enters it.
    void openMenu(const Torvane::PropertyList& properties)
    {
        // Registered on each call, so a test can reset the screens and open the menu again.
        screenMakers()[Rururuvo::ST_MainMenu] = [] { return new Rururuvo::Screen_MainMenu(); };
        Torvane::ScreenManager::pushScreen(Rururuvo::ST_MainMenu, properties);
        Torvane::ScreenManager::commitScreenChanges();
    }

    // One frame: the ids of the messages sent during it.
    std::vector<int> frame(float dt = 1.0f / 60.0f)
    {
        // Cleared before the update, so messages sent between two frames do not appear in the
        // result.
        bus->messages.clear();
        Torvane::ScreenManager::update(dt);
        std::vector<int> ids;
        for (const Torvane::Message& message : bus->messages)
            ids.push_back(message.mID);
        return ids;
    }

    static Rururuvo::Screen_MainMenu* menu()
    {
        // Null when the manager has no such screen or the screen is of another type.
        return dynamic_cast<Rururuvo::Screen_MainMenu*>(
            Torvane::ScreenManager::getScreenWithName(Rururuvo::ST_MainMenu));
    }

    // The first main menu of a test, entered without a boot and updated once.
    Rururuvo::Screen_MainMenu* enteredMenu()
    {
        // The empty list lacks the FirstLoad key, which is what the boot tests pass to start a
        // boot.
        openMenu(Torvane::PropertyList());
        frame();
        return menu();
    }

    static Torvane::PropertyList withKey(const char* key, const Torvane::Property& value)
    {
        Torvane::PropertyList list;
        list.setValueForKey(key, value);
        return list;
    }

    static Torvane::Message message(int id, const Torvane::PropertyList& properties = Torvane::PropertyList())
    {
        Torvane::Message result(Torvane::MC_APPLICATION, id);
        result.mProperties = properties;
        return result;
    }

    // The number of steps the scripted host reports; a test may set it below zero to try a bad
    // answer.
    int updateSteps = 0;
    bool answerUpdateSteps = true;

private:
    static void _resetProcessState()
    {
        // These statics outlive the fixture, so they are reset both before and after each test.
        Rururuvo::Screen_MainMenu::resetStatics();
        Rururuvo::GameSettings::resetState();
        Rururuvo::NotificationSingleton::reset();
        Torvane::CharacterManager::reset();
        Torvane::PushCommand::Reset();
        Torvane::DeepLink::Reset();
    }
};

} // namespace ScreensTest
