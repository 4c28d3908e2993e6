/*
 * Opens the profile page (screen 25) from its layout and checks which buttons stand in its column,
 * at what places, and what the page sends or hands on when it is left. ProfileTest plays the host
 * in two ways: answer() registers a reply that goes out while a request is being delivered, so it
 * has to be set before openProfile(), while report() sends one at once to a page that is already
 * open. visibleColumn() gives the order of the buttons and expectAt() their places, counted in
 * slots. Loops that register answers clear them and restart the screens before the next round.
 */
#include "src/Screens/Menus/SettingsPagesFixture.h"

#include "Math/CurveManager.h"
#include "Utilities/BroadcastManager.h"
#include "Screens/Menus/Screen_SettingsProfile.h"

#include <gtest/gtest.h>

using Rururuvo::GameSettings;
using Rururuvo::Screen_SettingsProfile;
using ScreensTest::stackIds;
using Torvane::Message;
using Torvane::Property;
using Torvane::PropertyList;
using Torvane::Vector2;

namespace {

// Column places of the shipped layout at 320 x 480: widget 20 at 0.2 H,
// widget 21 one step of 0.11 H below it.
const Vector2 kColumnStart(160.0f, 96.0f);
// 52.8 is 0.11 x 480. Slot 2, for example, lies at y = 96 + 2 x 52.8 = 201.6.
const Vector2 kColumnStep(0.0f, 52.8f);

class ProfileTest : public ScreensTest::SettingsPagesTest {
protected:
    void SetUp() override
    {
        SettingsPagesTest::SetUp();
        openPlayerData(true, 20);
    }

    // Writes through the first open database, so the player database must be open before the call;
    // SetUp() sees to that. In SQLite, OR REPLACE removes an older row only where the new one
    // breaks a uniqueness constraint. Values are stored as text, also the 0 and 1 of switches.
    static void setSetting(const char* name, const char* value)
    {
        const int key = Torvane::DatabaseManager::firstEntryInMap();
        Torvane::DatabaseManager::queryDatabase(key, "INSERT OR REPLACE INTO Settings (Name, Value) VALUES (?, ?)",
                                                Torvane::DatabaseValues{Torvane::DatabaseValue(std::string(name)),
                                                                        Torvane::DatabaseValue(std::string(value))});
    }

    // The host's answer to a request, sent while the request is delivered.
    void answer(int request, int report, const char* key, int value)
    {
        // Assigning by request id replaces an earlier answer to the same request. The lambda
        // copies the pointer key, not its characters, so callers must pass text that outlives the
        // call, such as a literal.
        bus->answers[request] = [report, key, value](const Message&) {
            Message reply(Torvane::MC_APPLICATION, report);
            reply.mProperties.setValueForKey(key, Property(value));
            Torvane::BroadcastManager::getInstancePtr()->messageTx(reply);
        };
    }

    // Needs no request before it, which lets a test repeat a report or send values a login would
    // not normally give.
    static void report(int id, const char* key, int value)
    {
        Message reply(Torvane::MC_APPLICATION, id);
        reply.mProperties.setValueForKey(key, Property(value));
        Torvane::BroadcastManager::getInstancePtr()->messageTx(reply);
    }

    Screen_SettingsProfile* openProfile(const PropertyList& properties = PropertyList())
    {
        Screen_SettingsProfile* profile = open<Screen_SettingsProfile>(25, properties);
        EXPECT_NE(profile, nullptr);
        return profile;
    }

    static Vector2 at(Screen_SettingsProfile* profile, int id) { return widget(profile, id)->getLocalPosition(); }

    // Collects the ids in ascending order, which is also the order expected from top to bottom.
    // Every id listed must exist in the layout, because the widget is read without a null check.
    // 25 and 27 are left out: 27 is not expected in the column, and 25 is added by one test alone.
    static std::vector<int> visibleColumn(Screen_SettingsProfile* profile)
    {
        std::vector<int> ids;
        for (int id : {20, 21, 22, 23, 24, 26})
            if (widget(profile, id)->mVisible)
                ids.push_back(id);
        return ids;
    }

    // slots is a float because a place can lie between two slots while one of them closes. With
    // slots = 1.5 the expected y is 96 + 1.5 x 52.8 = 175.2.
    static void expectAt(Screen_SettingsProfile* profile, int id, float slots)
    {
        const Vector2 expected = kColumnStart + kColumnStep * slots;
        EXPECT_NEAR(at(profile, id).x, expected.x, 0.01f) << id;
        EXPECT_NEAR(at(profile, id).y, expected.y, 0.01f) << id;
    }
};

TEST_F(ProfileTest, WithoutReportsOnlyTheResetButtonStandsAtTheColumnStart)
{
    Screen_SettingsProfile* profile = openProfile();
    std::vector<int> requests;
    // Other traffic is filtered out, so the comparison pins the order of these three requests
    // without depending on what else is sent during opening.
    for (const Message& message : bus->messages)
        if (message.mID == 69 || message.mID == 62 || message.mID == 7)
            requests.push_back(message.mID);
    EXPECT_EQ(requests, (std::vector<int>{69, 62, 7}));
    EXPECT_EQ(bus->last(37)->mProperties["ScreenName"].asInt(), 25);

    frames(1);
    // After a single frame the button must still be beyond x = 260, so the slide has begun well
    // outside its resting place of 160.
    EXPECT_GT(at(profile, 20).x, kColumnStart.x + 100.0f) << "sliding in from the right";
    frames(30);
    EXPECT_EQ(visibleColumn(profile), std::vector<int>{20});
    expectAt(profile, 20, 0.0f);
    EXPECT_EQ(buttonText(profile, 20), "Reset");
}

TEST_F(ProfileTest, ReportsShowTheirButtonsInIdOrder)
{
    struct Case {
        const char* name;
        const char* posting;  // null: no posting row
        std::vector<int> shown;
        const char* postingText;
    };
    // Button 26 depends on the stored row as well as on the Facebook login: without a row it stays
    // hidden, with "0" or "1" it is shown and its text follows the value. Button 21 is missing
    // from each list because no cloud report is sent here.
    const Case cases[] = {
        {"Facebook, not allowed to post", nullptr, {20, 22, 23, 24}, ""},
        {"Facebook, posting forbidden", "0", {20, 22, 23, 24, 26}, "Sharing: Off"},
        {"Facebook, posting allowed", "1", {20, 22, 23, 24, 26}, "Sharing: On"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The database keeps the row between rounds, so it is deleted first; otherwise a case
        // without a posting row could inherit one.
        Torvane::DatabaseManager::queryDatabase(Torvane::DatabaseManager::firstEntryInMap(),
                                                "DELETE FROM Settings WHERE Name='AllowFacebookPublishing'");
        if (c.posting)
            setSetting("AllowFacebookPublishing", c.posting);
        // The development login is answered inside the layout's request.
        answer(7, 8, "loggedIn", 1);
        answer(62, 63, "isLoggedInTwitter", 1);
        Screen_SettingsProfile* profile = openProfile();
        // Checked before any frame runs: replies that arrive during opening must put the buttons
        // in their final state at once, with no fade left to play.
        EXPECT_EQ(profile->mButtonTimers[24], Screen_SettingsProfile::SHOWN);
        EXPECT_EQ(profile->mButtonTimers[23], Screen_SettingsProfile::SHOWN);
        report(70, "isLoggedIn", 1);
        // The second, identical report must change nothing. The places checked below would show a
        // slot that was counted twice.
        report(70, "isLoggedIn", 1);
        frames(30);
        EXPECT_EQ(visibleColumn(profile), c.shown);
        // The index in the list is the slot, so hidden buttons must leave no gap. In the first
        // case 22 stands in slot 1 although 21 comes before it by id, and 24 ends up in slot 3.
        for (size_t slot = 0; slot < c.shown.size(); ++slot)
            expectAt(profile, c.shown[slot], static_cast<float>(slot));
        if (c.posting) {
            EXPECT_EQ(buttonText(profile, 26), c.postingText);
            EXPECT_EQ(normalTexture(profile, 26),
                      std::string(c.posting) == "1" ? "/Textures/button.png" : "/Textures/button_disabled.png");
        }
        bus->answers.clear();
        restartScreens();
    }
}

TEST_F(ProfileTest, ReportsOtherThanOneShowNothingAndTheCloudReportShowsTheCloudSwitch)
{
    // With posting allowed, button 26 would appear too if one of the values below were wrongly
    // taken as a Facebook login.
    setSetting("AllowFacebookPublishing", "1");
    Screen_SettingsProfile* profile = openProfile();
    // Only the value 1 counts as yes. 2 and -1 are there to catch a test for "not zero" or
    // "greater than zero".
    for (int value : {0, 2, -1}) {
        report(8, "loggedIn", value);
        report(63, "isLoggedInTwitter", value);
        report(70, "isLoggedIn", value);
        report(92, "iCloudAvailable", value);
    }
    frames(30);
    EXPECT_EQ(visibleColumn(profile), std::vector<int>{20});

    report(92, "iCloudAvailable", 1);
    frames(1);
    EXPECT_EQ(visibleColumn(profile), (std::vector<int>{20, 21}));
    EXPECT_EQ(buttonText(profile, 21), "Cloud saving: Off");
    EXPECT_EQ(normalTexture(profile, 21), "/Textures/button_disabled.png");
    // One tap has to change the stored setting, the text and the texture together.
    tap(profile, 21);
    EXPECT_TRUE(GameSettings::getCloudSyncSetting());
    EXPECT_EQ(buttonText(profile, 21), "Cloud saving: On");
    EXPECT_EQ(normalTexture(profile, 21), "/Textures/button.png");
}

TEST_F(ProfileTest, LoggingOutOfFacebookFadesBothButtonsThenClosesTheirSlots)
{
    setSetting("AllowFacebookPublishing", "1");
    answer(62, 63, "isLoggedInTwitter", 1);
    Screen_SettingsProfile* profile = openProfile();
    report(70, "isLoggedIn", 1);
    frames(30);
    ASSERT_EQ(visibleColumn(profile), (std::vector<int>{20, 22, 23, 26}));

    tap(profile, 22);
    EXPECT_EQ(bus->count(73), 1);
    EXPECT_EQ(GameSettings::getAllowFacebookPublishing(), -1);
    // 26 has to leave along with 22, since posting makes no sense without the login. Both timers
    // are set by the same tap.
    EXPECT_EQ(profile->mButtonTimers[22], Screen_SettingsProfile::LEAVING);
    EXPECT_EQ(profile->mButtonTimers[26], Screen_SettingsProfile::LEAVING);
    tap(profile, 26);
    EXPECT_EQ(GameSettings::getAllowFacebookPublishing(), -1) << "a leaving posting switch keeps -1";
    EXPECT_EQ(buttonText(profile, 26), "Sharing: On");

    // Twitter (23) stands below Facebook: it keeps its place while 22
    // fades, then moves up as the slot closes.
    Torvane::SharedPtr<Torvane::Curve> curve;
    Torvane::CurveManager::getManager()->getCurve(&curve, "/Curves/ease_in_out.xml",
                                                  Torvane::SharedPtr<Torvane::Callback>());
    ASSERT_TRUE(curve);
    const float dt = 1.0f / 64.0f;
    int checked = 0;
    // The timers have already run for two frames of 1/60 s. They are put back to 1 so that steps
    // of 1/64, which a float holds exactly, land on 0.75, 0.5 and 0.25; after 16 frames the value
    // is exactly 0.75, and the comparisons with == below are valid.
    ASSERT_NEAR(profile->mButtonTimers[22], 1.0f - 2.0f / 60.0f, 1e-5f);
    profile->mButtonTimers[22] = profile->mButtonTimers[26] = 1.0f;
    while (profile->mButtonTimers[22] > 0.0f) {
        // Read before the frame, because the page places and colours its widgets by the timer
        // value it had when the frame began.
        const float t = profile->mButtonTimers[22];
        frames(1, dt);
        if (t == 0.75f || t == 0.5f || t == 0.25f) {
            ++checked;
            SCOPED_TRACE(t);
            // The slot stays fully open while t is above 0.5 and closes in the second half. At t =
            // 0.5 the curve is read at 0.75 x 1 = 0.75, at t = 0.25 at 0.75 x 0.5 = 0.375.
            const float closed = t > 0.5f ? 1.0f : curve->evaluate(0.75f * std::min(2.0f * t, 1.0f));
            // 20, then 22 (closing), then 23.
            expectAt(profile, 23, 1.0f + closed);
            auto* facebook = dynamic_cast<Torvane::Widget_PushButton*>(widget(profile, 22));
            if (t > 0.5f) {
                // The fade takes the first half: 2.0408163 is 1 / 0.49, so t from 1 down to 0.51
                // maps to 1 down to 0. At t = 0.75 that gives 0.24 x 2.0408163, about 0.49, and
                // the curve is read at about 0.367. The result is cut to an integer, as the colour
                // is.
                const float fade = curve->evaluate(0.75f * std::min((t - 0.51f) * 2.0408163f, 1.0f));
                const int v = static_cast<int>(fade * 255.0f);
                EXPECT_EQ(facebook->mColor.a, v);
                EXPECT_EQ(facebook->mTextColor.r, v);
                EXPECT_GT(v, 0);
                EXPECT_LT(v, 255);
            }
        }
    }
    // Guards the loop itself: if the timer missed one of the three exact values, its checks would
    // be skipped without a failure.
    EXPECT_EQ(checked, 3);
    EXPECT_EQ(visibleColumn(profile), (std::vector<int>{20, 23}));
    frames(1);
    expectAt(profile, 23, 1.0f);
}

TEST_F(ProfileTest, TapsWaitForTheSlideButTheBackKeyLeavesAtOnce)
{
    Screen_SettingsProfile* profile = openProfile();
    tap(profile, 27);
    frames(20);
    EXPECT_EQ(stackIds(), (std::vector<unsigned int>{3, 25})) << "tap during the slide in ignored";

    restartScreens();
    profile = openProfile();
    frames(2);
    ASSERT_TRUE(profile->mSlide.isSliding());
    // Set while the page is still sliding in. Unlike a tap, the key must turn the slide round
    // within the next frame.
    Torvane::ScreenManager::mBackKeyPressed = true;
    frames(1);
    EXPECT_TRUE(profile->mSlide.mSlidingOut);
    frames(20);
    ASSERT_EQ(stackIds(), std::vector<unsigned int>{6});
    auto* settings = dynamic_cast<ScreensTest::PlainScreen*>(Torvane::ScreenManager::peekTop());
    EXPECT_EQ(settings->properties["ReverseIntro"].asInt(), 1);
    EXPECT_TRUE(settings->properties.keyExists("TileOffset"));
}

TEST_F(ProfileTest, TheSubPagesAreReachedByASlideWithTheLoginsHandedOver)
{
    const struct {
        int button;
        unsigned int page;
    } cases[] = {{20, 26}, {27, 38}};
    for (const auto& c : cases) {
        answer(62, 63, "isLoggedInTwitter", 1);
        Screen_SettingsProfile* profile = openProfile();
        frames(20);
        tap(profile, c.button);
        frames(20);
        ASSERT_EQ(stackIds(), std::vector<unsigned int>{c.page});
        auto* next = dynamic_cast<ScreensTest::PlainScreen*>(Torvane::ScreenManager::peekTop());
        ASSERT_NE(next, nullptr);
        const PropertyList& keys = next->properties;
        EXPECT_EQ(keys["SkipIntro"].asInt(), 0);
        // No Facebook report was sent, so the key must be present as 0, while Twitter's answer
        // arrives as 1. ReverseIntro belongs to the way back and must be missing on the way
        // forward.
        EXPECT_EQ(keys["FacebookLoggedIn"].asInt(), 0);
        EXPECT_EQ(keys["TwitterLoggedIn"].asInt(), 1);
        EXPECT_FALSE(keys.keyExists("ReverseIntro"));
        EXPECT_TRUE(keys.keyExists("TileOffset"));
        bus->answers.clear();
        restartScreens();
    }
}

TEST_F(ProfileTest, TheOneTapResetOfAFixtureLayoutResetsLocallyThenInTheCloud)
{
    std::string layout = ScreensTest::readFile(std::string(CONTENT_DIR) + "/Data/SN_SettingsProfile.xml");
    // Puts button 25 in as the last widget; 10 is the length of "</Widgets>", which is written
    // back after it. The changed layout must be registered before the page is opened.
    layout.replace(layout.find("</Widgets>"), 10,
                   "<Widget type=\"WT_PUSH_BUTTON\" id=\"25\" pos=\"0.5 0.7 0 0\" size=\"0 0 100 40\"/></Widgets>");
    files->add("/Data/SN_SettingsProfile.xml", layout);
    Screen_SettingsProfile* profile = openProfile();
    frames(20);
    // Drops the requests made during opening, so that the list below holds just what the tap
    // caused, in order and with no dialogue in between.
    bus->messages.clear();
    tap(profile, 25);
    std::vector<int> sent;
    for (const Message& message : bus->messages)
        sent.push_back(message.mID);
    EXPECT_EQ(sent, (std::vector<int>{29, 103}));
}

TEST_F(ProfileTest, LeavingAsksForACloudSyncOnlyWhenItIsOn)
{
    // "0" comes first, so the single message expected for "1" cannot be left over from the round
    // before.
    for (const char* cloud : {"0", "1"}) {
        setSetting("CloudSync", cloud);
        openProfile();
        Torvane::ScreenManager::popAllScreens();
        Torvane::ScreenManager::commitScreenChanges();
        frames(1);
        EXPECT_EQ(bus->count(90), std::string(cloud) == "1" ? 1 : 0) << cloud;
        restartScreens();
    }
}

} // namespace
