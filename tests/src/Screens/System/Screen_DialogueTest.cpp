/*
 * Drives a dialogue screen inside a live screen stack and checks its buttons, texts, answers and
 * closing fade. A test builds a property list with question(), opens it as screen 12 above screen
 * 3, runs frames, and then reads the widgets, the message bus or the stack. An answer is a bus
 * message whose number tells the choice and whose ID repeats the one passed in. Tests that open
 * several dialogues reset the screen manager and reinstall the loader in between, because the
 * stack is static state. Frames must run before the stack is read, since a dialogue leaves only
 * after its fade.
 */
#include "support/ScreenContentFixture.h"

#include "Game/GameSettings.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Screens/System/Screen_Dialogue.h"

#include <gtest/gtest.h>

#include <set>

using Rururuvo::Screen_Dialogue;
using ScreensTest::stackIds;
using Torvane::PropertyList;
using Torvane::Property;
using Torvane::TextManager;

namespace {

class DialogueTest : public ScreensTest::ScreenContentTest {
protected:
    // The storyline and the mystery flag are statics that outlive a dialogue. They are put back
    // here and not only at the end of a test, because a failed ASSERT returns early and would hand
    // the changed values to the next test.
    void TearDown() override
    {
        Rururuvo::GameSettings::currentStoryline = 0;
        Rururuvo::GameSettings::currentLevelIsMyst = false;
        ScreenContentTest::TearDown();
    }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. A failed open
    // therefore still returns null, and the caller has to stop by itself if it goes on to use the
    // pointer.
    Screen_Dialogue* openDialogue(PropertyList properties)
    {
        Screen_Dialogue* dialogue = open<Screen_Dialogue>(12, properties);
        EXPECT_NE(dialogue, nullptr);
        return dialogue;
    }

    // Builds the common set of keys that the tests then extend. The body carries a %d on purpose,
    // so that a test can see whether a level count was put in, and the default id 7 is the one
    // expected back in the answers.
    static PropertyList question(int type, int id = 7)
    {
        PropertyList properties;
        properties.setValueForKey("DialogueType", Property(type));
        properties.setValueForKey("Header", Property("Head"));
        properties.setValueForKey("Body", Property("Play %d levels now"));
        properties.setValueForKey("ID", Property(id));
        return properties;
    }

    // Looks only at ids 10 to 14. A button that is absent from the layout and one that is merely
    // hidden both stay out of the set, so an expected set also states which buttons must not show.
    static std::set<int> visibleButtons(Screen_Dialogue* dialogue)
    {
        std::set<int> ids;
        for (int id = 10; id <= 14; ++id)
            if (Torvane::Widget* button = dialogue->mWidgetMgr->getWidget(id); button && button->mVisible)
                ids.insert(id);
        return ids;
    }

    static std::string buttonText(Screen_Dialogue* dialogue, int id)
    {
        auto* button = dynamic_cast<Torvane::Widget_PushButton*>(dialogue->mWidgetMgr->getWidget(id));
        return button ? button->mText : "<none>";
    }

    static std::string bodyText(Screen_Dialogue* dialogue)
    {
        auto* body = dynamic_cast<Torvane::Widget_Label*>(dialogue->mWidgetMgr->getWidget(3));
        return body ? body->mText : "<none>";
    }

    // Answers on the bus so far: (message id, "ID").
    std::vector<std::pair<int, int>> answers() const
    {
        // Keeps the order of sending and skips other bus traffic, so comparing with a one-element
        // list proves both which answer was sent and that it was sent once. Number 66 is the
        // message that carries a shared text.
        std::vector<std::pair<int, int>> seen;
        for (const Torvane::Message& message : bus->messages)
            if (message.mID == 12 || message.mID == 13 || message.mID == 14 || message.mID == 66)
                seen.emplace_back(message.mID, message.mProperties["ID"].asInt());
        return seen;
    }

    static void pressBack()
    {
        // The flag is raised before the frame runs, so that this one frame can act on it.
        Torvane::ScreenManager::mBackKeyPressed = true;
        frames(1);
    }
};

TEST_F(DialogueTest, EachTypeShowsItsButtonsAndAnswersTheBackKey)
{
    struct Case {
        int type;
        std::set<int> buttons;
        // A value of -1 means that the back key sends no answer. Types 3 and 4 do mark themselves
        // as leaving, but they stay on the stack.
        int backAnswer;
    };
    const Case cases[] = {
        {0, {12}, 12}, {1, {10, 11}, 13}, {2, {10, 11, 12}, 14}, {3, {12, 13, 14}, -1}, {4, {10, 11}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
        // The recorder is kept from case to case, so without this the answer to the previous type
        // would be counted again.
        bus->messages.clear();
        Screen_Dialogue* dialogue = openDialogue(question(c.type));
        ASSERT_NE(dialogue, nullptr);
        EXPECT_EQ(visibleButtons(dialogue), c.buttons);
        frames(40);

        // The second press arrives while the dialogue is already leaving. For type 1 the expected
        // list is still the single pair (13, 7), so a press during the fade must not send a second
        // answer.
        pressBack();
        pressBack();
        EXPECT_TRUE(dialogue->mLeaving);
        frames(40);
        if (c.backAnswer < 0) {
            EXPECT_TRUE(answers().empty());
            EXPECT_EQ(stackIds(), (std::vector<unsigned int>{3, 12})) << "the back key does nothing more";
        } else {
            EXPECT_EQ(answers(), (std::vector<std::pair<int, int>>{{c.backAnswer, 7}})) << "answered once";
            EXPECT_EQ(stackIds(), std::vector<unsigned int>{3});
        }
    }
}

TEST_F(DialogueTest, ButtonTextsComeFromTheKeysOrTheTextTable)
{
    // Type 2 shows three buttons but only the first gets its own text. The other two must fall
    // back to the text table, which shows that each key is looked up separately.
    PropertyList yesNoLater = question(2);
    yesNoLater.setValueForKey("YesText", Property("Sure"));
    Screen_Dialogue* rate = openDialogue(yesNoLater);
    EXPECT_EQ(buttonText(rate, 10), "Sure");
    EXPECT_EQ(buttonText(rate, 11), TextManager::getString("NO"));
    EXPECT_EQ(buttonText(rate, 12), TextManager::getString("RATE_LATER"));

    Torvane::ScreenManager::reset();
    ScreensTest::installScreenLoader();
    Screen_Dialogue* settings = openDialogue(question(4));
    EXPECT_EQ(buttonText(settings, 10), TextManager::getString("OK"));
    EXPECT_EQ(buttonText(settings, 11), TextManager::getString("SETTINGS"));
}

TEST_F(DialogueTest, TheLevelCountFillsOnlyAPictureLessMessage)
{
    struct Case {
        const char* name;
        int type;
        const char* image;
        bool filled;
    };
    const Case cases[] = {
        {"message", 0, nullptr, true},
        {"message with a picture", 0, "/Textures/picture.png", false},
        {"question", 1, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
        PropertyList properties = question(c.type);
        properties.setValueForKey("NumberOfLevels", Property(5));
        // The key is left out altogether when the case has no picture, because having the key is
        // itself what makes a message one with a picture.
        if (c.image)
            properties.setValueForKey("Image", Property(c.image));
        Screen_Dialogue* opened = openDialogue(properties);
        const std::string body = bodyText(opened);
        // With the count filled in, the body reads like "Play 5 levels now": no %d and a 5.
        // Otherwise the %d stays and no 5 appears, so both checks turn on the same flag.
        EXPECT_EQ(body.find("%d") == std::string::npos, c.filled) << body;
        EXPECT_EQ(body.find('5') != std::string::npos, c.filled) << body;
    }
}

TEST_F(DialogueTest, WithoutSharingTheCloseButtonTakesTheShareButtonsPlaceInACentredRow)
{
    // Type 3 normally shows buttons 12, 13 and 14. This key takes 13 away, and the remaining two
    // have to be laid out again so that no gap is left.
    PropertyList properties = question(3);
    properties.setValueForKey("NoTwitter", Property(1));
    Screen_Dialogue* opened = openDialogue(properties);
    EXPECT_EQ(visibleButtons(opened), (std::set<int>{12, 14}));
    frames(40);
    Torvane::Widget* ok = opened->mWidgetMgr->getWidget(12);
    Torvane::Widget* close = opened->mWidgetMgr->getWidget(14);
    // A local position is the middle of a button, so half the width is taken off or added to reach
    // the outer edges of the row. Their mean is the centre of the row, even if the two buttons
    // differ in width.
    const float left = ok->getLocalPosition().x - ok->getSize().x * 0.5f;
    const float right = close->getLocalPosition().x + close->getSize().x * 0.5f;
    EXPECT_NEAR((left + right) * 0.5f, 160.0f, 0.01f) << "the row is centred where OK was laid out";
    EXPECT_GT(close->getLocalPosition().x, ok->getLocalPosition().x);
}

TEST_F(DialogueTest, TheAnswerGoesOutWithItsIdOnceTheClosingFadeIsOver)
{
    Screen_Dialogue* opened = openDialogue(question(1, 16));
    frames(40);
    opened->handleEvent(10, Torvane::Widget::WidgetActionRet(), nullptr);
    // After 24 frames the fade is still running and nothing may be sent. The answer has to come
    // within the next 8 frames, and one more frame then lets the queued pop take effect.
    frames(24);
    EXPECT_TRUE(answers().empty()) << "still fading out";
    frames(8);
    EXPECT_EQ(answers(), (std::vector<std::pair<int, int>>{{12, 16}}));
    frames(1);
    EXPECT_EQ(stackIds(), std::vector<unsigned int>{3});
}

// Uses id 24, for which the two buttons end differently. Button 10 fades the dialogue out but
// leaves it on the stack, while button 11 pops it as usual.
TEST_F(DialogueTest, ARewardLevelYesLeavesTheInvisibleDialogueOnTheStack)
{
    struct Case {
        int button;
        std::vector<unsigned int> stack;
    };
    const Case cases[] = {{10, {3, 12}}, {11, {3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE("button " + std::to_string(c.button));
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
        Screen_Dialogue* opened = openDialogue(question(1, 24));
        frames(40);
        opened->handleEvent(c.button, Torvane::Widget::WidgetActionRet(), nullptr);
        frames(60);
        EXPECT_EQ(stackIds(), c.stack);
        // Only the case that stays on the stack may be inspected, since the other dialogue has
        // been popped by now. An alpha of 0 shows that the fade ran to its end although no pop
        // followed.
        if (c.stack.size() == 2) {
            auto* panel = dynamic_cast<Torvane::Widget_Label*>(opened->mWidgetMgr->getWidget(0));
            ASSERT_NE(panel, nullptr);
            EXPECT_EQ(panel->mBGColor.a, 0) << "faded out completely";
        }
    }
}

TEST_F(DialogueTest, ShareSendsTheTextAndCloseSendsNothing)
{
    Screen_Dialogue* opened = openDialogue(question(3, 9));
    frames(40);
    // Button 14 closes type 3 without an answer. Compare type 2 above, where the back key sends
    // message 14.
    opened->handleEvent(14, Torvane::Widget::WidgetActionRet(), nullptr);
    frames(40);
    EXPECT_TRUE(answers().empty());
    EXPECT_EQ(stackIds(), std::vector<unsigned int>{3});

    Torvane::ScreenManager::reset();
    ScreensTest::installScreenLoader();
    opened = openDialogue(question(3, 9));
    frames(40);
    // Put together before the press, while the dialogue is still open. It is popped during the
    // frames that follow, so its texts must not be read after them.
    const std::string shared = "Head-" + opened->mTexts[1] + " #Rururuvo";
    opened->handleEvent(13, Torvane::Widget::WidgetActionRet(), nullptr);
    frames(40);
    ASSERT_EQ(answers(), (std::vector<std::pair<int, int>>{{66, 9}}));
    EXPECT_EQ(bus->last(66)->mProperties["message"].asString(), shared);
}

TEST_F(DialogueTest, ACoveredDialogueStandsStill)
{
    Screen_Dialogue* opened = openDialogue(question(0));
    frames(5);
    const float timer = opened->mFadeTimer;
    // Makes sure that the fade had really begun. If the timer still stood at zero, the comparison
    // after 60 covered frames would prove little.
    ASSERT_GT(timer, 0.0f);
    Torvane::ScreenManager::pushScreen(30);
    Torvane::ScreenManager::commitScreenChanges();
    frames(60);
    EXPECT_FLOAT_EQ(opened->mFadeTimer, timer);
}

TEST_F(DialogueTest, TheStorylineOrAKeyPicksTheLayoutVariant)
{
    struct Case {
        const char* name;
        int storyline;
        const char* key;
        Torvane::Color header;
    };
    const Case cases[] = {
        {"standard", 0, nullptr, Torvane::Color(255, 236, 160)},
        {"Tolvek storyline", 1, nullptr, Torvane::Color(176, 255, 140)},
        {"Tolvek key", 0, "TolvekUI", Torvane::Color(176, 255, 140)},
        {"mystery storyline", 3, nullptr, Torvane::Color(214, 176, 255)},
        {"mystery key", 0, "MysteryUI", Torvane::Color(214, 176, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
        // The storyline has to be set before the dialogue opens, because the variant is expected
        // to be in place right after opening, with no frame run in between.
        Rururuvo::GameSettings::currentStoryline = c.storyline;
        PropertyList properties = question(0);
        if (c.key)
            properties.setValueForKey(c.key, Property(1));
        Screen_Dialogue* opened = openDialogue(properties);
        EXPECT_EQ(opened->mHeaderColor, c.header);
    }
}

TEST_F(DialogueTest, PicturePathsStayInsideTheTexturesFolder)
{
    struct Case {
        const char* image;
        bool loaded;
    };
    const Case cases[] = {
        {"/Textures/ducky_duck_filled.png", true},
        {"/Textures/../Data/tillow-Lite.db", false},
        {"/home/player/picture.png", false},
        {"Textures/picture.png", false},
        {"/Textures\\picture.png", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
        PropertyList properties = question(0);
        properties.setValueForKey("Image", Property(c.image));
        Screen_Dialogue* opened = openDialogue(properties);
        // A refused path still counts as having a picture, and only the texture stays empty. The
        // refused cases are a step up to the parent folder, a path outside the folder, a missing
        // leading slash and a backslash.
        EXPECT_TRUE(opened->mHasImage);
        EXPECT_EQ(static_cast<bool>(opened->mImageTex), c.loaded);
    }
}

TEST_F(DialogueTest, OnAMysteryLevelTheAccentTurnsADegreeAFrame)
{
    Rururuvo::GameSettings::currentLevelIsMyst = true;
    PropertyList properties = question(1);
    properties.setValueForKey("Image", Property("MYSTERY"));
    Screen_Dialogue* opened = openDialogue(properties);
    Torvane::Widget* accent = opened->mWidgetMgr->getWidget(7);
    ASSERT_NE(accent, nullptr);
    ASSERT_TRUE(accent->mVisible);
    // The angle is in radians, and the factor turns it into degrees. Ten frames must add 10
    // degrees even at a thirtieth of a second each, so the turn is tied to the number of frames
    // and not to the time passed.
    const float before = accent->getWorldAngle() * 57.29578f;
    frames(10, 1.0f / 30.0f);
    EXPECT_NEAR(accent->getWorldAngle() * 57.29578f - before, 10.0f, 0.01f) << "per frame, whatever the frame time";
    Rururuvo::GameSettings::currentLevelIsMyst = false;
}

} // namespace
