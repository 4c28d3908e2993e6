/*
 * Checks the results pop-up's like button and its posting of results by watching the messages it
 * exchanges with the host. The fixture fills a small player database, the current-level globals
 * and the texts. A press or a direct call then makes the pop-up send messages, which the bus
 * records, and answers come back either from scripts that run inside the send or from the test at
 * a moment it picks. The checks read the recorded messages, the pop-up's own fields and the
 * dialogue on top of the screen stack. Scripts and settings have to be in place before the step
 * that uses them.
 */
#include "src/Screens/Results/PopupTestSupport.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Host/HostMessageDispatcher.h"
#include "Host/HostMessageIds.h"
#include "Host/HostServices.h"
#include "Host/RururuvoMessageForwarder.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/BroadcastManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using Rururuvo::GameSettings;
using Rururuvo::Screen_Popup;
using Torvane::Message;
using Torvane::Property;
using Torvane::PropertyList;

namespace {

// The same path names the sound file and its entry in the sound list, so a counted read of it
// shows that the alert was asked for.
const char* const kAlertSound = "/Sfx/alert.wav";

// A results pop-up idle over a plain screen, a player database whose
// publishing setting the test chooses, and a scripted host on the bus.
class PopupSharingTest : public ScreensTest::PopupContentTest {
protected:
    // The base fixture goes first, then the database, then the achievements, which are loaded by
    // table name and so need the filled table. ACH_SECOND is inserted second and gets row id 2, a
    // number that a later test expects in its post.
    void SetUp() override
    {
        PopupContentTest::SetUp();
        openPlayerDatabase(
            "CREATE TABLE Settings(Name TEXT, Value TEXT);"
            "CREATE TABLE LevelPackInfo(ID INTEGER PRIMARY KEY, PackName TEXT, PackType INTEGER, Storyline INTEGER,"
            " Unlocked INTEGER, StarsRequired INTEGER, HasAlerted INTEGER, TileTexture TEXT, CurtainTexture TEXT,"
            " LightingColor TEXT);"
            "CREATE TABLE LevelInfo(ID INTEGER PRIMARY KEY, Name TEXT, PackName TEXT, Stars INTEGER,"
            " TimesFinished INTEGER, IgnoreInStarCount INTEGER);"
            "CREATE TABLE CollectibleInfo(ID INTEGER PRIMARY KEY, Unlocked INTEGER, Basename TEXT);"
            "CREATE TABLE FoodInfo(ID INTEGER PRIMARY KEY, Unlocked INTEGER, Basename TEXT);"
            "CREATE TABLE Achievements (ID TEXT, Hidden INTEGER, PreEarnedDescription TEXT, EarnedDescription TEXT,"
            " Image TEXT, Points INTEGER, PercentComplete REAL, SortingGroup INTEGER, FacebookDescription TEXT);"
            "INSERT INTO Achievements VALUES('ACH_FIRST', 0, '', '', 'a.png', 10, 0, 1, 'ACH_FIRST_FB'),"
            " ('ACH_SECOND', 0, '', '', 'a.png', 10, 0, 1, 'ACH_SECOND_FB');");
        // The achievement manager is a singleton that outlives a test, so it is reset before
        // loading here and again in TearDown. Otherwise an achievement reported in one test could
        // turn up in the posts of another.
        Torvane::AchievementManager::getInstancePtr()->reset();
        Torvane::AchievementManager::getInstancePtr()->loadAchievements("Achievements");
        GameSettings::currentLevelPackName = "LP_ONE";
        GameSettings::currentLevelPackFacebookName = "one";
        GameSettings::currentLevelName = "LN_ONE_2";
        // The index counts from zero while the host is given numbers from one: index 1 leads to
        // LevelID 2 in the like and to PhotoCaption 2 in the level's post.
        GameSettings::currentLevelIndex = 1;
        text("FACEBOOK_PRE_LIKE", "%s people like this.");
        text("FACEBOOK_POST_LIKE", "You and %s others like this.");
        text("LN_ONE_2", "Second Level");
        text("ITEM_NAME_5", "Spoon");
        text("ACH_SECOND_FB", "did the second thing");
    }

    void TearDown() override
    {
        Torvane::AchievementManager::getInstancePtr()->reset();
        PopupContentTest::TearDown();
    }

    // Replaces the stored publishing setting. Name has no unique constraint, so the old row is
    // deleted first; a plain insert would leave two rows for one setting. The value -2 inserts
    // nothing and leaves the setting without a row.
    static void publishing(int value)
    {
        const int key = Torvane::DatabaseManager::firstEntryInMap();
        Torvane::DatabaseManager::queryDatabase(key, "DELETE FROM Settings");
        if (value != -2)
            Torvane::DatabaseManager::queryDatabase(
                key, "INSERT INTO Settings VALUES('AllowFacebookPublishing', '" + std::to_string(value) + "')");
    }

    // Opens a pop-up and puts it straight into state 7, the state a shown result comes to rest in,
    // without playing the reveal. Returns null if the pop-up did not open, so callers assert on it
    // before use.
    Screen_Popup* idlePopup(const PropertyList& keys = results(2))
    {
        Screen_Popup* popup = openPopup(keys);
        if (popup)
            popup->mState = 7;
        // Drops what was sent while opening, so that the counts in a test start from zero. The
        // scripted answers are kept apart from the messages and stay in force.
        bus->messages.clear();
        return popup;
    }

    // The host answers a message with another, inside the send.
    void answer(int id, int reply, const char* key, int value)
    {
        // The reply is sent before the original send returns, so with the network and log-in both
        // scripted a single press runs through to the like before pressLike comes back. The lambda
        // keeps only the key's pointer, so the key must outlive the script; string literals do.
        bus->answers[id] = [reply, key, value](const Message&) {
            Message message(Torvane::MC_APPLICATION, reply);
            message.mProperties.setValueForKey(key, Property(value));
            Torvane::BroadcastManager::getInstancePtr()->messageTx(message);
        };
    }

    // Sends a host answer at the moment the test chooses, for steps that must be seen apart.
    // Without a key the message carries no properties, which is how the confirmation of a post is
    // sent.
    static void deliver(int id, const char* key = nullptr, int value = 0)
    {
        Message message(Torvane::MC_APPLICATION, id);
        if (key)
            message.mProperties.setValueForKey(key, Property(value));
        Torvane::BroadcastManager::getInstancePtr()->messageTx(message);
    }

    // Calls the handler directly with the button's widget, 500, so no touch handling comes in
    // between.
    static void pressLike(Screen_Popup* popup)
    {
        popup->handleEvent(500, Torvane::Widget::WidgetActionRet(), popup->mWidgetMgr->getWidget(500));
    }

    // The dialogue on top (a plain recording screen), by its "ID".
    static int dialogueOnTop()
    {
        // A dialogue asked for during a message reaches the stack only with a frame, so one is run
        // before looking. The result is -1 when something other than a dialogue is on top.
        frames(1);
        auto* plain = dynamic_cast<ScreensTest::PlainScreen*>(Torvane::ScreenManager::peekTop());
        if (!plain || plain->mName != Rururuvo::ST_Dialogue)
            return -1;
        return plain->properties.getValueForKey("ID")->asInt();
    }

    // Runs no frame and does not check which screen is on top, so call it after dialogueOnTop. The
    // properties are returned by value and can still be read once the dialogue is closed.
    static PropertyList dialogueKeys()
    {
        auto* plain = dynamic_cast<ScreensTest::PlainScreen*>(Torvane::ScreenManager::peekTop());
        return plain ? plain->properties : PropertyList();
    }

    // Commits the pop at once and then runs a frame, so the pop-up is on top again before the test
    // goes on.
    void closeDialogue()
    {
        Torvane::ScreenManager::popScreen(false, false);
        Torvane::ScreenManager::commitScreenChanges();
        frames(1);
    }

    // Copies the posts in the order they were sent. It reads the recorded messages, so clearing
    // those starts the list afresh.
    std::vector<PropertyList> posts() const
    {
        std::vector<PropertyList> actions;
        for (const Message& message : bus->messages)
            if (message.mID == Rururuvo::MID_PublishFacebookAction)
                actions.push_back(message.mProperties);
        return actions;
    }

    std::vector<std::string> published() const
    {
        std::vector<std::string> types;
        for (const PropertyList& action : posts())
            types.push_back(action.getValueForKey("ActionType")->asString());
        return types;
    }

    // Group 15, the network alert, as a file of its own.
    void installAlertSound()
    {
        // The old manager is torn down before the output is switched to loopback, and both files
        // are added before init, which reads the sound list. The tone is made at 16000, the rate
        // init is given.
        Torvane::SoundManager::teardown();
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_LOOPBACK;
        const std::vector<char> tone = SoundTestSupport::sineWav(440.0f, 16000, 0.05f);
        files->add(kAlertSound, std::string(tone.begin(), tone.end()));
        files->add("/Audio/alert.xml", std::string("<SoundList><Group id=\"15\"><Sound filename=\"") + kAlertSound +
                                           "\"/></Group></SoundList>");
        Torvane::SoundManager::getInstancePtr()->init("/Audio/alert.xml", 16000);
    }

    static Torvane::Widget_Label* likeLabel() { return label(501); }
};

// No answer is scripted, so the first like is still waiting when the second press arrives, and
// that press sends nothing more. mUserLikes is already true at this point, before the host has
// confirmed anything.
TEST_F(PopupSharingTest, TwoPressesBeforeAnyAnswerSendOneEventAndOneCheck)
{
    Screen_Popup* popup = idlePopup();
    ASSERT_NE(popup, nullptr);
    pressLike(popup);
    pressLike(popup);
    EXPECT_EQ(bus->count(Rururuvo::MID_LogAnalyticsEvent), 1);
    EXPECT_EQ(bus->count(Rururuvo::MID_CheckNetwork), 1);
    const PropertyList& event = bus->last(Rururuvo::MID_LogAnalyticsEvent)->mProperties;
    EXPECT_EQ(event.getValueForKey("Event")->asString(), "MiscEvent");
    EXPECT_EQ(event.getValueForKey("LikeButton")->asInt(), 1);
    EXPECT_EQ(event.getValueForKey("PackName")->asString(), "LP_ONE");
    EXPECT_EQ(event.getValueForKey("LevelName")->asString(), "LN_ONE_2");
    EXPECT_TRUE(popup->mUserLikes);
}

TEST_F(PopupSharingTest, ALikeWithoutNetworkWarnsAndMayBeTriedAgain)
{
    installAlertSound();
    answer(Rururuvo::MID_CheckNetwork, Rururuvo::MID_ReportNetworkStatus, "IsConnected", 0);
    Screen_Popup* popup = idlePopup();
    ASSERT_NE(popup, nullptr);
    pressLike(popup);
    // The scripted answer has already come back inside the press, so the pending mark is gone as
    // soon as pressLike returns. That is what lets the second press below send a second network
    // check.
    EXPECT_FALSE(popup->mLikePending);
    EXPECT_EQ(bus->count(Rururuvo::MID_LogInFacebook), 0);
    EXPECT_GT(files->readsOf(kAlertSound), 0) << "a sound of group 15";
    ASSERT_EQ(dialogueOnTop(), 6);
    const PropertyList keys = dialogueKeys();
    EXPECT_EQ(keys.getValueForKey("DialogueType")->asInt(), 0);
    EXPECT_EQ(keys.getValueForKey("Header")->asString(), Torvane::TextManager::getString("WHOOPS"));
    EXPECT_EQ(keys.getValueForKey("Body")->asString(), Torvane::TextManager::getString("ERROR_NETWORK"));
    closeDialogue();
    pressLike(popup);
    EXPECT_EQ(bus->count(Rururuvo::MID_CheckNetwork), 2);
}

// The like and, after the publishing prompt, the three posts, each handed to
// the host once the one before was confirmed.
TEST_F(PopupSharingTest, ALikeLeadsToThePromptAndThePostsGoOneByOne)
{
    // With -1 the player has not yet been asked, so a successful like brings up the publishing
    // prompt. The setting is expected to read 1 once the prompt is up, before Yes is delivered.
    publishing(-1);
    answer(Rururuvo::MID_CheckNetwork, Rururuvo::MID_ReportNetworkStatus, "IsConnected", 1);
    answer(Rururuvo::MID_LogInFacebook, Rururuvo::MID_ReportFacebookLoginState, "isLoggedIn", 1);
    // These keys supply two of the three posts: the new collectible gives "find" and the new stars
    // give "triduck". The third, "succeed_in", comes from the achievement reported after the
    // pop-up is open.
    PropertyList keys = results(3);
    keys.setValueForKey("NewStars", Property(2));
    keys.setValueForKey("CollectibleID", Property(5));
    keys.setValueForKey("IsNewCollectible", Property(1));
    keys.setValueForKey("CollectibleName", Property("ITEM_NAME_5"));
    Screen_Popup* popup = idlePopup(keys);
    ASSERT_NE(popup, nullptr);
    Torvane::AchievementManager::getInstancePtr()->reportAchievement("ACH_SECOND", 100.0f, false);

    pressLike(popup);
    EXPECT_EQ(bus->count(Rururuvo::MID_LogInFacebook), 1);
    EXPECT_EQ(bus->count(Rururuvo::MID_LikeLevel), 1);
    const PropertyList& like = bus->last(Rururuvo::MID_LikeLevel)->mProperties;
    EXPECT_EQ(like.getValueForKey("LevelPackID")->asString(), "one");
    // The level index 1 set up by the fixture, plus one.
    EXPECT_EQ(like.getValueForKey("LevelID")->asInt(), 2);
    EXPECT_EQ(bus->count(Rururuvo::MID_PublishFacebookAction), 0) << "the like goes first";

    deliver(Rururuvo::MID_ReportLikeResult, "LikeSuccessful", 1);
    EXPECT_FALSE(popup->mLikePending);
    EXPECT_TRUE(popup->mLikedThisLevel);
    EXPECT_EQ(bus->count(Rururuvo::MID_RequestLevelLikes), 1) << "no count was known before the log-in";
    EXPECT_EQ(GameSettings::getAllowFacebookPublishing(), 1);
    ASSERT_EQ(dialogueOnTop(), 20);
    EXPECT_EQ(dialogueKeys().getValueForKey("DialogueType")->asInt(), 4);
    EXPECT_EQ(dialogueKeys().getValueForKey("Header")->asString(),
              Torvane::TextManager::getString("FB_POST_PROMPT_TITLE"));

    // From here on the counts cover only what follows the Yes. The scripted network and log-in
    // answers still apply, so that one delivery runs through the check and the log-in to the first
    // post.
    bus->messages.clear();
    deliver(Rururuvo::MID_ChooseDialogueYes, "ID", 20);
    EXPECT_EQ(bus->count(Rururuvo::MID_CheckNetwork), 1);
    EXPECT_EQ(bus->count(Rururuvo::MID_LogInFacebook), 1);
    EXPECT_EQ(published(), (std::vector<std::string>{"find"}));
    const PropertyList& find = bus->last(Rururuvo::MID_PublishFacebookAction)->mProperties;
    EXPECT_EQ(find.getValueForKey("ObjectType")->asString(), "collectible");
    EXPECT_EQ(find.getValueForKey("ObjectTitle")->asString(), "Spoon");
    EXPECT_EQ(find.getValueForKey("AlbumName")->asString(), "Collectibles");
    // The collectible's ID 5 plus one, numbered from one like the level's caption.
    EXPECT_EQ(find.getValueForKey("PhotoCaption")->asInt(), 6);
    EXPECT_EQ(find.getValueForKey("Locale")->asString(),
              Torvane::TextManager::getISOLanguageCountryCodeForCurrentLanguage());

    // Each confirmation releases the next post: "find" is already out, the first confirmation
    // sends "triduck" and the second sends "succeed_in".
    deliver(Rururuvo::MID_ReportFacebookActionPublished);
    deliver(Rururuvo::MID_ReportFacebookActionPublished);
    EXPECT_EQ(published(), (std::vector<std::string>{"find", "triduck", "succeed_in"}));
    // Taken by value on purpose: posts() returns a temporary vector, and a reference to its
    // element would dangle after this statement.
    const PropertyList triduck = posts()[1];
    EXPECT_EQ(triduck.getValueForKey("ObjectTitle")->asString(), "Second Level");
    EXPECT_EQ(triduck.getValueForKey("AlbumName")->asString(), "one");
    EXPECT_EQ(triduck.getValueForKey("PhotoCaption")->asInt(), 2);
    const PropertyList& achievement = bus->last(Rururuvo::MID_PublishFacebookAction)->mProperties;
    EXPECT_EQ(achievement.getValueForKey("ObjectTitle")->asString(), "did the second thing");
    EXPECT_EQ(achievement.getValueForKey("AlbumName")->asString(), "Achievements");
    EXPECT_EQ(achievement.getValueForKey("PhotoCaption")->asInt(), 2) << "the row id";
    EXPECT_TRUE(Torvane::AchievementManager::getInstancePtr()->mCompletedAchievementsToPublishToFacebook.empty());
    // The queue still holds three entries although the last post has been sent. It empties only
    // when the third confirmation arrives, and that one sends no further post.
    EXPECT_EQ(popup->mSocialActions.size(), 3u);
    deliver(Rururuvo::MID_ReportFacebookActionPublished);
    EXPECT_TRUE(popup->mSocialActions.empty());
    EXPECT_EQ(published().size(), 3u);

    // A replay after a like asks for the likes again.
    closeDialogue();
    const int requests = bus->count(Rururuvo::MID_RequestLevelLikes);
    popup->handleEvent(0, Torvane::Widget::WidgetActionRet(), nullptr);
    EXPECT_EQ(bus->count(Rururuvo::MID_RequestLevelLikes), requests + 1);
}

TEST_F(PopupSharingTest, PublishingFollowsTheSettingAndTheNetwork)
{
    Screen_Popup* popup = idlePopup(results(3));
    ASSERT_NE(popup, nullptr);
    // The stars are set by hand because the reveal was skipped. With no new collectible or
    // achievement they are the only thing to post, hence the single queued action below.
    popup->mNewStars = 1;
    publishing(0);
    popup->_publishLevelResultsToFacebook();
    EXPECT_EQ(bus->count(Rururuvo::MID_CheckNetwork), 0) << "not allowed: nothing queued, nothing sent";
    EXPECT_TRUE(popup->mSocialActions.empty());

    publishing(1);
    popup->_publishLevelResultsToFacebook();
    EXPECT_EQ(popup->mSocialActions.size(), 1u);
    EXPECT_EQ(bus->count(Rururuvo::MID_CheckNetwork), 1);
    // Handed to messageRx directly instead of over the bus, because the return value is under
    // test: true while a queue is waiting for the network, false once that queue has been dropped.
    Message down(Torvane::MC_APPLICATION, Rururuvo::MID_ReportNetworkStatus);
    down.mProperties.setValueForKey("IsConnected", Property(0));
    EXPECT_TRUE(popup->messageRx(down)) << "the dropped queue is handled";
    EXPECT_TRUE(popup->mSocialActions.empty());
    EXPECT_FALSE(popup->messageRx(down)) << "nothing waits any more";
    EXPECT_EQ(dialogueOnTop(), -1) << "no word to the player";

    // Nothing to post still checks the network; the answers find nothing.
    popup->mNewStars = 0;
    popup->_publishLevelResultsToFacebook();
    EXPECT_EQ(bus->count(Rururuvo::MID_CheckNetwork), 2);
    // With an empty queue and no like pending, a good network starts no log-in, and a log-in
    // reported anyway starts no post.
    deliver(Rururuvo::MID_ReportNetworkStatus, "IsConnected", 1);
    deliver(Rururuvo::MID_ReportFacebookLoginState, "isLoggedIn", 1);
    EXPECT_EQ(bus->count(Rururuvo::MID_LogInFacebook), 0);
    EXPECT_EQ(bus->count(Rururuvo::MID_PublishFacebookAction), 0);
}

// Once the results are all shown they are offered for posting, with or
// without the collectible's reveal on the way.
TEST_F(PopupSharingTest, TheShownResultsAreQueuedForPosting)
{
    publishing(1);
    for (bool collectible : {false, true}) {
        PropertyList keys = results(3);
        keys.setValueForKey("NewStars", Property(1));
        if (collectible) {
            keys.setValueForKey("CollectibleID", Property(5));
            keys.setValueForKey("IsNewCollectible", Property(1));
        }
        // Pushed without forcing the state, since the reveal has to reach state 7 by itself for
        // the results to be queued. With a collectible it passes through state 6 first.
        pushPopup(keys);
        if (collectible)
            runUntilState(6);
        runUntilState(7);
        EXPECT_EQ(bus->count(Rururuvo::MID_CheckNetwork), 1) << collectible;
        // One action for the stars and one more for the collectible. No network answer is
        // scripted, so the actions stay in the queue, with the stars' action last in both rounds.
        ASSERT_EQ(top()->mSocialActions.size(), collectible ? 2u : 1u);
        EXPECT_EQ(top()->mSocialActions.back().getValueForKey("ActionType")->asString(), "triduck");
        closeAll();
        // Without this the second round would also count the first round's network check and find
        // two instead of one.
        bus->messages.clear();
    }
}

TEST_F(PopupSharingTest, ARefusedLogInLeavesTheLikeDead)
{
    // The network is up and only the log-in is refused. Unlike a missing network, this leaves the
    // like pending after the dialogue is closed, so another press sends neither an event nor a
    // check.
    answer(Rururuvo::MID_CheckNetwork, Rururuvo::MID_ReportNetworkStatus, "IsConnected", 1);
    answer(Rururuvo::MID_LogInFacebook, Rururuvo::MID_ReportFacebookLoginState, "isLoggedIn", 0);
    Screen_Popup* popup = idlePopup();
    ASSERT_NE(popup, nullptr);
    pressLike(popup);
    EXPECT_EQ(bus->count(Rururuvo::MID_LikeLevel), 0);
    ASSERT_EQ(dialogueOnTop(), 17);
    EXPECT_EQ(dialogueKeys().getValueForKey("Body")->asString(), Torvane::TextManager::getString("ERROR_OCCURED"));
    closeDialogue();
    EXPECT_TRUE(popup->mLikePending);
    pressLike(popup);
    EXPECT_EQ(bus->count(Rururuvo::MID_LogAnalyticsEvent), 1);
    EXPECT_EQ(bus->count(Rururuvo::MID_CheckNetwork), 1);
}

TEST_F(PopupSharingTest, DeclinedPromptOpensTheProfilePage)
{
    Screen_Popup* popup = idlePopup();
    ASSERT_NE(popup, nullptr);
    Message other(Torvane::MC_APPLICATION, Rururuvo::MID_ChooseDialogueNo);
    // ID 6 belongs to the network warning, so a No carrying it is not the pop-up's to handle. Only
    // the publishing prompt, ID 20, leads on to the profile page.
    other.mProperties.setValueForKey("ID", Property(6));
    EXPECT_FALSE(popup->messageRx(other));
    Message prompt(Torvane::MC_APPLICATION, Rururuvo::MID_ChooseDialogueNo);
    prompt.mProperties.setValueForKey("ID", Property(20));
    EXPECT_TRUE(popup->messageRx(prompt));
    // The change of screens takes effect with this frame. The stack then holds the profile page
    // alone, so the pop-up pointer is not used after it.
    frames(1);
    EXPECT_EQ(ScreensTest::stackIds(), (std::vector<unsigned int>{Rururuvo::ST_SettingsProfile}));
}

TEST_F(PopupSharingTest, LikeCountsAndTheLikeLabel)
{
    // Counts below 10000 are written out. From there they are given in thousands and from a
    // million in millions, with at most one decimal and no trailing zero: 12345 gives 12.3K, 15000
    // gives 15K.
    const struct {
        int count;
        const char* shown;
    } numbers[] = {{0, "0"},         {9999, "9999"},  {10000, "10K"}, {12345, "12.3K"},
                   {15000, "15K"},   {1000000, "1M"}, {2000000, "2M"}, {1250000, "1.2M"}};
    for (const auto& n : numbers)
        EXPECT_EQ(Screen_Popup::likeCountText(n.count), n.shown) << n.count;

    // When the player is among the likes, one is taken off because the text already says "You": 5
    // likes become "You and 4 others". With 0 likes the result would be -1, so the earlier count
    // of 7 stays.
    const struct {
        int number;
        int userLikes;
        int count;
        const char* label;
        bool buttonShown;
    } answers[] = {
        {12345, 0, 12345, "12.3K people like this.", true},
        {5, 1, 4, "You and 4 others like this.", false},
        // A count that would go below zero changes neither count nor label.
        {0, 1, 7, "You and 7 others like this.", false},
    };
    for (const auto& a : answers) {
        Screen_Popup* popup = idlePopup();
        ASSERT_NE(popup, nullptr);
        Torvane::Widget* button = popup->mWidgetMgr->getWidget(500);
        ASSERT_NE(button, nullptr);
        // Shown by hand, so that a hidden button afterwards can only come from the answer.
        button->mVisible = true;
        // Only this row needs an earlier count. It starts as "7 people like this."; the answer
        // turns the wording to "You and 7 others" while the number stays.
        if (a.count == 7) {
            popup->mLikeCount = 7;
            popup->_updateFacebookLikeLabel("%s people like this.");
        }
        Message likes(Torvane::MC_APPLICATION, Rururuvo::MID_ReportLevelLikes);
        likes.mProperties.setValueForKey("NumberLikes", Property(a.number));
        likes.mProperties.setValueForKey("UserLikes", Property(a.userLikes));
        EXPECT_TRUE(popup->messageRx(likes));
        EXPECT_EQ(popup->mLikeCount, a.count) << a.number;
        EXPECT_EQ(popup->mUserLikes, a.userLikes == 1);
        // The words as shown, whatever the line breaks.
        std::istringstream words(likeLabel()->mText);
        std::string shown;
        for (std::string word; words >> word;)
            shown += (shown.empty() ? "" : " ") + word;
        EXPECT_EQ(shown, a.label) << a.number;
        EXPECT_EQ(button->mVisible, a.buttonShown) << a.number;
        closeAll();
    }
}

TEST_F(PopupSharingTest, LikeTextIsFilledSafelyAndCut)
{
    Screen_Popup* popup = idlePopup();
    ASSERT_NE(popup, nullptr);
    // The count is put in once: %d becomes 3 and the later %s%s remain as text. A real printf
    // would take %n as an order to store through a pointer argument, so it must come through as
    // plain characters.
    popup->mLikeCount = 3;
    popup->_updateFacebookLikeLabel("%n%d %s%s");
    EXPECT_EQ(likeLabel()->mText, "%n3 %s%s") << "only our formatter fills the text";
    popup->_updateFacebookLikeLabel(std::string(600, 'x') + "%s");
    // A word wider than the label breaks inside, as the last resort.
    const std::string& shown = likeLabel()->mText;
    // Wrapping adds line breaks to the stored text, so they are subtracted to count only the
    // characters kept: 511 of the 600, with the trailing %s cut off as well.
    EXPECT_EQ(shown.size() - static_cast<size_t>(std::count(shown.begin(), shown.end(), '\n')), 511u);
}

TEST_F(PopupSharingTest, TheLabelTakesTheButtonsPlaceUnlessTheLanguageKeepsIt)
{
    const struct {
        Torvane::Language language;
        bool enlarged;
    } cases[] = {{Torvane::LANGUAGE_ENGLISH_NTSC, true}, {Torvane::LANGUAGE_GERMAN, false}, {Torvane::LANGUAGE_DUTCH, false}};
    for (const auto& c : cases) {
        // Set before the pop-up opens, because mEnlargeLikeLabel is checked as soon as it is open.
        Torvane::TextManager::mCurrentLanguage = c.language;
        Screen_Popup* popup = idlePopup();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->mEnlargeLikeLabel, c.enlarged) << c.language;
        Torvane::Widget* button = popup->mWidgetMgr->getWidget(500);
        Torvane::Widget* label = popup->mWidgetMgr->getWidget(501);
        // Both boxes are brought up to date before they are joined; the expected place and size
        // are worked out from them, and stale boxes would give wrong values.
        button->_updateAABB();
        label->_updateAABB();
        Torvane::AABB both = button->mAABB;
        both.expandToInclude(label->mAABB);
        // Noted before the button is hidden, as German and Dutch must leave the label exactly here
        // even though the button goes.
        const Torvane::Vector2 laidOut = label->getLocalPosition();
        popup->_hideLikeAndEnlargenLikeLabel();
        EXPECT_FALSE(button->mVisible);
        if (c.enlarged) {
            EXPECT_EQ(label->getLocalPosition(), both.getCenter());
            EXPECT_EQ(label->mBaseSize, both.Max - both.Min);
            // The stored label position has to move together with the widget, so that the two
            // agree.
            EXPECT_EQ(popup->mLikePos[1], both.getCenter());
        } else {
            EXPECT_EQ(label->getLocalPosition(), laidOut) << c.language;
        }
        closeAll();
    }
    // The language is a static that outlasts this test, so English is put back for the tests that
    // follow.
    Torvane::TextManager::mCurrentLanguage = Torvane::LANGUAGE_ENGLISH_NTSC;
}

// The desktop host is never connected: a like shows the network warning.
TEST_F(PopupSharingTest, OnTheDesktopHostALikeWarnsOfTheNetwork)
{
    // The dispatcher needs a set of services to be built with; this test needs none of them to
    // act, so they do nothing.
    struct NoServices : Rururuvo::HostServices {
        void openAddress(const std::string&) override {}
        void setIdleTimerDisabled(bool) override {}
        void quitMainLoop() override {}
    } services;
    installAlertSound();
    // No answer is scripted here: the forwarder and dispatcher take the bus's place in answering
    // the network check. The forwarder keeps a pointer to the dispatcher, so it is declared after
    // it and destroyed before it.
    Rururuvo::HostMessageDispatcher dispatcher(services, Rururuvo::HostMessageDispatcher::BuildInfo());
    Rururuvo::RururuvoMessageForwarder forwarder(&dispatcher);
    Screen_Popup* popup = idlePopup();
    ASSERT_NE(popup, nullptr);
    pressLike(popup);
    // The same dialogue ID as with the scripted answer "not connected", so the real host path ends
    // in the same warning.
    EXPECT_EQ(dialogueOnTop(), 6);
    EXPECT_GT(files->readsOf(kAlertSound), 0);
}

} // namespace
