#pragma once

#include "support/ScreenContentFixture.h"

#include "Database/DatabaseIterator.h"
#include "Game/GameSettings.h"
#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Screens/Base/VLScreen.h"
#include "Sound/AudioDevice.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Torvane/Sound/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace ScreensTest {

// The settings pages from the shipped layouts, curves and English texts, a
// player database with the settings and player data tables, and a sound
// list whose groups each play a tone of their own, so that a test hears
// which sound a page played.
class SettingsPagesTest : public ScreenContentTest {
protected:
    struct Tone {
        int group;
        int index;
        float frequency;
    };
    // Group 11 is indexed: its sound 1 is the error buzz.
    static constexpr Tone kTones[] = {{10, 0, 400.0f}, {11, 0, 700.0f}, {11, 1, 1000.0f}, {142, 0, 1600.0f}};
    static constexpr int kSampleRate = 16000;

    void SetUp() override
    {
        ScreenContentTest::SetUp();
        for (const char* name : {"/Data/SN_SettingsProfile.xml", "/Data/SN_SettingsReset.xml", "/Data/SN_Languages.xml",
                                 "/Data/SN_AgeGate.xml", "/Curves/one_to_one_bounce_fade.xml", "/Script/VL.txt"})
            files->add(name, readFile(std::string(CONTENT_DIR) + name));
        Torvane::TextManager::loadScriptFromTSV("/Script/VL.txt", {Torvane::LANGUAGE_ENGLISH_NTSC});
        Torvane::TextManager::mCurrentLanguage = Torvane::LANGUAGE_ENGLISH_NTSC;
        Rururuvo::GameSettings::resetState();
        Rururuvo::GameSettings::musicOn = true;
        Rururuvo::GameSettings::soundOn = true;

        Torvane::SoundManager::teardown();
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_LOOPBACK;
        std::string list = "<SoundList>";
        int lastGroup = -1;
        for (const Tone& tone : kTones) {
            const std::string file =
                "/Sfx/tone" + std::to_string(tone.group) + "_" + std::to_string(tone.index) + ".wav";
            const std::vector<char> wav = SoundTestSupport::sineWav(tone.frequency, kSampleRate, 0.05f);
            files->add(file, std::string(wav.begin(), wav.end()));
            if (tone.group != lastGroup)
                list += std::string(lastGroup < 0 ? "" : "</Group>") + "<Group id=\"" +
                        std::to_string(tone.group) + "\">";
            lastGroup = tone.group;
            list += "<Sound filename=\"" + file + "\"/>";
        }
        list += "</Group></SoundList>";
        files->add("/Audio/sounds.xml", list);
        Torvane::SoundManager::getInstancePtr()->init("/Audio/sounds.xml", kSampleRate);
    }

    void TearDown() override
    {
        Torvane::SoundManager::teardown();
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_AUTO;
        Rururuvo::GameSettings::resetState();
        ScreenContentTest::TearDown();
    }

    // Seed-like player database: the age row only when asked.
    void openPlayerData(bool withAgeRow, int age)
    {
        std::string schema = "CREATE TABLE Settings (Name TEXT PRIMARY KEY, Value TEXT);"
                             "INSERT INTO Settings (Name, Value) VALUES ('CloudSync', '0');"
                             "CREATE TABLE PlayerData (ID INTEGER PRIMARY KEY, EventName TEXT NOT NULL UNIQUE,"
                             " EventValue INTEGER DEFAULT 0, EventStringValue TEXT DEFAULT '');"
                             "INSERT INTO PlayerData (EventName, EventValue) VALUES ('GUID', 7);";
        if (withAgeRow)
            schema += "INSERT INTO PlayerData (EventName, EventValue) VALUES ('EDOB', " + std::to_string(age) + ");";
        openPlayerDatabase(schema);
    }

    // What a switch of language reaches beyond the page: the English and the
    // Russian fonts (the fixture font under each language's face), and a host
    // that reloads the texts of the language spoken when told to (76).
    void speakAsTheGame()
    {
        const std::string font = readFile(std::string(TEST_FIXTURES_DIR) + "/fonts/fixture.fnt");
        const struct {
            const char* face;
            const char* normal;
            const char* outlined;
        } languages[] = {{"Bleeker", "/Fonts/Bleeker-42.fnt", "/Fonts/Bleeker-42-outline.fnt"},
                         {"Dom Casual BT", "/Fonts/DomCasual-42.fnt", "/Fonts/DomCasual-42-outline.fnt"}};
        for (const auto& language : languages) {
            std::string faced = font;
            const std::string fixtureFace = "face=\"Fixture Sans\"";
            faced.replace(faced.find(fixtureFace), fixtureFace.size(), std::string("face=\"") + language.face + "\"");
            files->add(language.normal, faced);
            files->add(language.outlined, faced);
        }
        bus->answers[76] = [](const Torvane::Message&) {
            Torvane::TextManager::mDictionary.clear();
            Torvane::TextManager::loadScriptFromTSV("/Script/VL.txt", {Torvane::TextManager::mCurrentLanguage});
        };
    }

    // The face of the fonts loaded, each of "normal" and "outlined"; empty
    // where none is.
    static std::string loadedFace()
    {
        Torvane::BitmapFont* normal = Torvane::FontManager::getInstancePtr()->getFont("normal");
        Torvane::BitmapFont* outlined = Torvane::FontManager::getInstancePtr()->getFont("outlined");
        if (!normal || !outlined || normal->getFaceName() != outlined->getFaceName())
            return "";
        return normal->getFaceName();
    }

    // Replaces the age row; none when withAgeRow is false.
    static void setAgeRow(bool withAgeRow, long long age)
    {
        const int key = Torvane::DatabaseManager::firstEntryInMap();
        Torvane::DatabaseManager::queryDatabase(key, "DELETE FROM PlayerData WHERE EventName='EDOB'");
        if (withAgeRow)
            Torvane::DatabaseManager::queryDatabase(
                key, "INSERT INTO PlayerData (EventName, EventValue) VALUES ('EDOB', ?)",
                Torvane::DatabaseValues{Torvane::DatabaseValue(age)});
    }

    // An empty stack and a fresh loader, for the next case of a table.
    void restartScreens()
    {
        Torvane::ScreenManager::reset();
        installScreenLoader();
        bus->messages.clear();
    }

    // The stored age, or -1000 without a row.
    static int storedAge()
    {
        Torvane::DatabaseIterator row("EventValue", "PlayerData", "EventName='EDOB'");
        return row.next() ? row.getIntAtIndex(0) : -1000;
    }

    // A finger goes down on the widget's centre and is lifted there.
    static void tap(Rururuvo::VLScreen* screen, int id)
    {
        Torvane::Widget* widget = screen->mWidgetMgr->getWidget(id);
        ASSERT_NE(widget, nullptr) << id;
        const Torvane::Vector2 at = widget->getWorldPosition();
        screen->touchDown(0, at);
        frames(1);
        screen->touchUp(0, at);
        frames(1);
    }

    static Torvane::Widget* widget(Rururuvo::VLScreen* screen, int id) { return screen->mWidgetMgr->getWidget(id); }

    static std::string buttonText(Rururuvo::VLScreen* screen, int id)
    {
        auto* button = dynamic_cast<Torvane::Widget_PushButton*>(widget(screen, id));
        return button ? button->mText : "<none>";
    }

    static std::string normalTexture(Rururuvo::VLScreen* screen, int id)
    {
        auto* button = dynamic_cast<Torvane::Widget_PushButton*>(widget(screen, id));
        return button && button->mNormalTexture ? button->mNormalTexture->getFileName() : "<none>";
    }

    // What the mix played since the last call: the frequency of its tone,
    // 0 when silent.
    static double heardTone()
    {
        Torvane::AudioDevice* device = Torvane::SoundManager::getInstancePtr()->getAudioDevice();
        Torvane::AudioDeviceSoftwareFormat format;
        device->getSoftwareFormat(&format);
        const int frames = format.sampleRate / 10;
        std::vector<int16_t> mixed(static_cast<size_t>(frames) * format.outputChannels);
        device->renderLoopback(mixed.data(), frames);
        std::vector<int16_t> left;
        for (size_t i = 0; i < mixed.size(); i += static_cast<size_t>(format.outputChannels))
            left.push_back(mixed[i]);
        if (SoundTestSupport::rms(left) < 50.0)
            return 0.0;
        return SoundTestSupport::toneFrequency(left, format.sampleRate);
    }

    static ::testing::AssertionResult heard(double expected)
    {
        const double tone = heardTone();
        if (expected == 0.0 ? tone == 0.0 : std::fabs(tone - expected) < expected * 0.05)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "heard " << tone << " Hz, expected " << expected << " Hz";
    }
};

} // namespace ScreensTest
