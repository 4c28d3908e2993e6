/*
 * Follows an address from its text to the effect it has. PushCommand::Parse holds addresses until
 * ResumeNotifications or OnGameLoaded is called; after that it splits them and calls the matching
 * registrations. Held addresses rest in memory, in a database table or with functions that the
 * program supplies, and the tests check that they are replayed once and in order. DeepLink builds
 * on this: it registers for the screen command and turns it into queued ScreenManager operations.
 * Both keep global state, so the fixtures reset them before and after each test.
 */
#include "RecordingScreen.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "../Database/TempDatabase.h"
#include "ScreenManagement/DeepLink.h"
#include "ScreenManagement/PushCommand.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/TransitionLoader.h"
#include "ScreenManagement/Transition_Fade.h"
#include "Utilities/Logger.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace Torvane;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// Sorted by key, so comparing two of these does not depend on the order of the pairs in the
// address.
typedef std::map<std::string, std::string> KeyValues;

// Every dispatch a handler received, as "<tag>:<command>/<id>#<fragment>".
std::vector<std::string>& dispatches()
{
    // Shared by all handlers, which is what lets a test see the order of calls between them. SetUp
    // empties it.
    static std::vector<std::string> log;
    return log;
}

class Handler {
public:
    explicit Handler(std::string tag) : mTag(std::move(tag)) {}
    // The data arrives as an untyped pointer to a CommandData. What the tests need is copied out,
    // so nothing refers to it after the call.
    void onCommand(void* data)
    {
        const CommandData& command = *static_cast<CommandData*>(data);
        dispatches().push_back(mTag + ":" + command.command + "/" + command.id + "#" + command.fragment);
        mLastKeyValues = command.keyValues;
    }
    // The callback keeps a plain pointer to this handler, so the handler must still exist whenever
    // a command is dispatched.
    SharedPtr<Callback> callback()
    {
        return SharedPtr<Callback>(new MemberCallback<Handler>(this, &Handler::onCommand));
    }

    std::string mTag;
    KeyValues mLastKeyValues;
};

class PushCommandTest : public TestSupport::TempDatabaseTest {
protected:
    // The base fixture goes first. The resets then put PushCommand back to holding, with no
    // registrations and no database key left from another test.
    void SetUp() override
    {
        TempDatabaseTest::SetUp();
        PushCommand::Reset();
        DeepLink::Reset();
        dispatches().clear();
    }
    void TearDown() override
    {
        PushCommand::Reset();
        DeepLink::Reset();
        TempDatabaseTest::TearDown();
    }

    // A player database with the held-command table, open under key 0.
    int openPlayerDatabase()
    {
        const std::string path = createDatabase("player.db", "CREATE TABLE CommandURI (HeldPushCommand TEXT);");
        // An EXPECT is used because gtest's ASSERT macros return without a value and so do not fit
        // a function that returns int.
        EXPECT_TRUE(DatabaseManager::openDatabase(path, 0));
        return 0;
    }

    // Reads the table itself, not PushCommand's view of it, so the tests see what was really
    // stored. Rows come back in the order they were added.
    static std::vector<std::string> storedRows(int key)
    {
        std::vector<std::string> rows;
        DatabaseIterator iterator(key, "HeldPushCommand", "CommandURI");
        while (iterator.next())
            rows.push_back(iterator.getStringAtIndex(0));
        return rows;
    }
};

// One address with the parts it should split into. For a malformed address the parts are
// placeholders and are not compared.
struct GrammarCase {
    const char* address;
    bool wellFormed;
    const char* command;
    const char* id;
    KeyValues keyValues;
    const char* fragment;
};

TEST_F(PushCommandTest, ParsesTheAddressGrammar)
{
    const GrammarCase cases[] = {
        {"abc://screen:ST_Hub?PopAllScreens=yes;Tab=2#top", true, "screen", "ST_Hub",
         {{"PopAllScreens", "yes"}, {"Tab", "2"}}, "top"},
        {"x://level:lvl01", true, "level", "lvl01", {}, ""},
        {"x://screen", true, "screen", "", {}, ""},
        {"x://", true, "", "", {}, ""},
        {"x://screen?a=1", true, "screen", "", {{"a", "1"}}, ""},
        {"x://screen#frag", true, "screen", "", {}, "frag"},
        {"x://screen:id#f", true, "screen", "id", {}, "f"},
        {"x://screen?a=1#f", true, "screen", "", {{"a", "1"}}, "f"},
        {"Sch://Screen:St_Hub?Key=Val#Frag", true, "Screen", "St_Hub", {{"Key", "Val"}}, "Frag"},
        // Only the first of each separator counts.
        {"x://s:a:b?k=v?w#f#g", true, "s", "a:b", {{"k", "v?w"}}, "f#g"},
        {"a://b://c", true, "b", "//c", {}, ""},
        // A later pair replaces an earlier one; a value runs to the next ";".
        {"x://s?a=1;a=2", true, "s", "", {{"a", "2"}}, ""},
        {"x://s?a=b=c", true, "s", "", {{"a", "b=c"}}, ""},
        {"x://s?a=;=v", true, "s", "", {{"a", ""}, {"", "v"}}, ""},
        // A pair without "=" ends the list; the pairs before it stay.
        {"x://screen:ST_Hub?a=1;b", true, "screen", "ST_Hub", {{"a", "1"}}, ""},
        {"x://s?b;c=1", true, "s", "", {}, ""},
        {"x://s?a=1;", true, "s", "", {{"a", "1"}}, ""},
        {"x://s?", true, "s", "", {}, ""},
        {"x://s?q=\"a\";r='b'", true, "s", "", {{"q", "\"a\""}, {"r", "'b'"}}, ""},
        // Malformed: no "://", or separators out of order.
        {"screen:ST_Hub", false, "", "", {}, ""},
        {"", false, "", "", {}, ""},
        {"x:/screen", false, "", "", {}, ""},
        {"x://s?t=12:30", false, "", "", {}, ""},
        {"x://s#f?a=1", false, "", "", {}, ""},
        {"x://s#a:b", false, "", "", {}, ""},
    };
    for (const GrammarCase& c : cases) {
        // New for each case, so that parts of an earlier address cannot stand in for missing ones.
        CommandData data;
        ::testing::internal::CaptureStderr();
        const bool ok = PushCommand::ParseURI(c.address, data);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(ok, c.wellFormed) << c.address;
        // After a failure the parts are not specified, and when the result was wrong, comparing
        // them would only add noise.
        if (!ok || !c.wellFormed)
            continue;
        EXPECT_EQ(data.command, c.command) << c.address;
        EXPECT_EQ(data.id, c.id) << c.address;
        EXPECT_EQ(data.keyValues, c.keyValues) << c.address;
        EXPECT_EQ(data.fragment, c.fragment) << c.address;
    }
}

TEST_F(PushCommandTest, LogsEachMissingPartAndMalformedAddresses)
{
    CommandData data;
    ::testing::internal::CaptureStderr();
    // This address has an id but neither pairs nor a fragment, so two of the three notes are
    // expected.
    PushCommand::ParseURI("x://level:lvl01", data);
    const std::string missing = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(missing, Not(HasSubstr("No ID Seperator found")));
    // Messages are compared letter by letter, so their spelling here must match the logged text.
    EXPECT_THAT(missing, HasSubstr("[PushCommand] INFO:No Key Value pair sperator found, Assuming No Key Values, "
                                   "URI: x://level:lvl01\n"));
    EXPECT_THAT(missing, HasSubstr("[PushCommand] INFO:No fragment seperator found, Assuming no fragment, URI: "
                                   "x://level:lvl01\n"));

    ::testing::internal::CaptureStderr();
    // The message quotes the whole pair list, not just the "b" that lacks its "=".
    PushCommand::ParseURI("x://screen:ST_Hub?a=1;b", data);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                HasSubstr("[PushCommand] ERROR:Could not find value for key value pair: a=1;b\n"));

    // Outside text is an argument, never the format.
    PushCommand::ResumeNotifications();
    ::testing::internal::CaptureStderr();
    // Parsing needs the resume above: while commands are held, the address would be stored without
    // being looked at, and no warning would appear.
    EXPECT_FALSE(PushCommand::Parse("screen:%s%n%s"));
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                HasSubstr("[PushCommand] WARN:Malformed URI: screen:%s%n%s\n"));
}

TEST_F(PushCommandTest, DispatchesToEveryMatchingRegistrationInOrderIgnoringCase)
{
    // Registrations name a command, an id and a fragment, and an empty id or fragment matches
    // whatever the address has. The handlers cover each kind, with "any" and "second" at both ends
    // to show that order is kept.
    Handler anyScreen("any"), hub("hub"), map("map"), second("second"), fragment("frag");
    PushCommand::Register(anyScreen.callback(), "Screen", "", "");
    PushCommand::Register(hub.callback(), "screen", "st_hub", "");
    PushCommand::Register(map.callback(), "screen", "ST_Map", "");
    PushCommand::Register(fragment.callback(), "screen", "", "Top");
    PushCommand::Register(second.callback(), "SCREEN", "", "");
    // Without this, Parse would hold the addresses and return false.
    PushCommand::ResumeNotifications();

    ::testing::internal::CaptureStderr();
    // Only the two registrations without an id or fragment match here.
    EXPECT_TRUE(PushCommand::Parse("x://SCREEN:anything"));
    // "st_hub" and "Top" match ST_Hub and TOP regardless of case, so four handlers are called; the
    // one for ST_Map is passed over.
    EXPECT_TRUE(PushCommand::Parse("x://screen:ST_Hub?Tab=2#TOP"));
    // Well-formed but unclaimed is still dispatched.
    EXPECT_TRUE(PushCommand::Parse("x://level:lvl01"));
    EXPECT_FALSE(PushCommand::Parse("screen:ST_Hub"));
    ::testing::internal::GetCapturedStderr();

    // The handlers receive the address's own spelling, not the one they registered with.
    EXPECT_THAT(dispatches(), ElementsAre("any:SCREEN/anything#", "second:SCREEN/anything#", "any:screen/ST_Hub#TOP",
                                          "hub:screen/ST_Hub#TOP", "frag:screen/ST_Hub#TOP",
                                          "second:screen/ST_Hub#TOP"));
    EXPECT_EQ(hub.mLastKeyValues, (KeyValues{{"Tab", "2"}}));
}

// The list is compared exactly: "yes" and "Yes" count, but "YES" does not, and spaces are not
// trimmed.
TEST_F(PushCommandTest, ValueAsBoolAcceptsOnlyTheListedSpellings)
{
    for (const char* truth : {"True", "true", "t", "T", "y", "Y", "yes", "Yes"})
        EXPECT_TRUE(PushCommand::ValueAsBool(truth)) << truth;
    for (const char* other : {"", "YES", "TRUE", "1", "on", "yes ", " yes", "Ye"})
        EXPECT_FALSE(PushCommand::ValueAsBool(other)) << other;
}

// While commands are held, Parse returns false for good and bad addresses alike, so false does not
// tell a caller that an address was refused.
TEST_F(PushCommandTest, HeldInMemoryUntilResumeThenReplayedOnceInArrivalOrder)
{
    Handler handler("h");
    PushCommand::Register(handler.callback(), "level", "", "");

    EXPECT_FALSE(PushCommand::Parse("x://level:a"));
    // Held like the others, because an address is not checked before it is replayed.
    EXPECT_FALSE(PushCommand::Parse("not an address"));
    EXPECT_FALSE(PushCommand::Parse("x://level:b"));
    EXPECT_FALSE(PushCommand::Parse("x://level:c"));
    EXPECT_THAT(dispatches(), IsEmpty());

    ::testing::internal::CaptureStderr();
    PushCommand::OnGameLoaded();
    EXPECT_THAT(dispatches(), ElementsAre("h:level/a#", "h:level/b#", "h:level/c#"));
    // The malformed one stays held; nothing is replayed twice.
    EXPECT_THAT(PushCommand::Get()->mHeldCommands, ElementsAre("not an address"));
    // A second resume must not dispatch anything again; the malformed entry still fails to parse.
    PushCommand::ResumeNotifications();
    EXPECT_THAT(dispatches(), ElementsAre("h:level/a#", "h:level/b#", "h:level/c#"));

    // Holding never starts again.
    EXPECT_TRUE(PushCommand::Parse("x://level:d"));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(dispatches().back(), "h:level/d#");
}

// Covers both stores at once: one address arrives before the database key is set and two arrive
// after it.
TEST_F(PushCommandTest, HeldInTheDatabaseUnchangedAndClearedByResume)
{
    const int key = openPlayerDatabase();
    Handler handler("h");
    PushCommand::Register(handler.callback(), "screen", "", "");

    // Addresses held before the key is set stay in memory.
    EXPECT_FALSE(PushCommand::Parse("x://screen:early"));
    // From here on addresses go to the table. The one already in memory is not moved there.
    PushCommand::SetDataBaseKey(key);
    // Holds both kinds of quotes, semicolons and SQL text. It has to come back unchanged, with the
    // table still in place, which needs the address to be stored as a bound value.
    const std::string quoted = "x://screen:ST_Hub?q=\"a\");DROP TABLE CommandURI;--;r='b'";
    EXPECT_FALSE(PushCommand::Parse(quoted));
    EXPECT_FALSE(PushCommand::Parse("x://screen:second"));

    EXPECT_THAT(storedRows(key), ElementsAre(quoted, "x://screen:second"));
    EXPECT_THAT(PushCommand::Get()->mHeldCommands, ElementsAre("x://screen:early"));

    ::testing::internal::CaptureStderr();
    PushCommand::ResumeNotifications();
    ::testing::internal::GetCapturedStderr();
    // Database rows first, then the ones held in memory.
    EXPECT_THAT(dispatches(), ElementsAre("h:screen/ST_Hub#", "h:screen/second#", "h:screen/early#"));
    // The last command replayed was "early", which has no pairs, so the handler's copy is empty
    // again.
    EXPECT_EQ(handler.mLastKeyValues, KeyValues());
    // Replayed rows are removed, or the next run would dispatch them again.
    EXPECT_THAT(storedRows(key), IsEmpty());
    EXPECT_TRUE(PushCommand::Get()->mHeldCommands.empty());
}

// The row is written when the file is created, before PushCommand knows the database, as if an
// earlier run had ended while still holding it.
TEST_F(PushCommandTest, RowsLeftByAnEarlierRunAreReplayedAtResume)
{
    const std::string path = createDatabase(
        "player.db", "CREATE TABLE CommandURI (HeldPushCommand TEXT);"
                     "INSERT INTO CommandURI VALUES ('x://level:from_last_run');");
    ASSERT_TRUE(DatabaseManager::openDatabase(path, 0));
    Handler handler("h");
    PushCommand::Register(handler.callback(), "level", "", "");
    PushCommand::SetDataBaseKey(0);

    ::testing::internal::CaptureStderr();
    PushCommand::ResumeNotifications();
    ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(dispatches(), ElementsAre("h:level/from_last_run#"));
    EXPECT_THAT(storedRows(0), IsEmpty());
}

TEST_F(PushCommandTest, AFailedStoreKeepsTheAddressInMemory)
{
    // The database opens, but it lacks the CommandURI table, so the insert fails.
    const std::string path = createDatabase("empty.db", "CREATE TABLE Other (x INTEGER);");
    ASSERT_TRUE(DatabaseManager::openDatabase(path, 0));
    Handler handler("h");
    PushCommand::Register(handler.callback(), "level", "", "");
    PushCommand::SetDataBaseKey(0);

    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(PushCommand::Parse("x://level:kept"));
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                HasSubstr("ERROR:Could not store held command, keeping it in memory: x://level:kept\n"));
    ::testing::internal::CaptureStderr();
    PushCommand::ResumeNotifications();
    ::testing::internal::GetCapturedStderr();
    // The replay has to find the address in memory, since the table could not take it.
    EXPECT_THAT(dispatches(), ElementsAre("h:level/kept#"));
}

// A program whose own keeping takes what the database refuses holds the
// address there alone, or it would replay twice once both gave it back; only
// one the keeping could not take stays in memory. The clear names the rows
// replayed, so that one the keeping stores after the read is not removed
// unreplayed.
TEST_F(PushCommandTest, AnAddressTheProgramKeepsIsHeldThereAloneAndOnlyReplayedRowsAreCleared)
{
    const int key = openPlayerDatabase();
    Handler handler("h");
    PushCommand::Register(handler.callback(), "level", "", "");
    // Both lists are filled through references held by the functions below.
    std::vector<std::string> keeping;
    std::vector<std::vector<std::string>> cleared;
    // The first function is offered each address to hold and returns true if it took it. The
    // second is told which rows were replayed. Together they stand in for PushCommand's own writes
    // to the table.
    PushCommand::SetDatabaseWrites(
        [&](const std::string& address) {
            if (address == "x://level:nowhere")
                return false;
            keeping.push_back(address);
            return true;
        },
        [&](const std::vector<std::string>& replayed) {
            // Only notes the call and removes nothing, which is why the row is still in the table
            // at the end.
            cleared.push_back(replayed);
            return true;
        });
    PushCommand::SetDataBaseKey(key);
    // Written straight to the table, as PushCommand now hands its addresses to the function above.
    ASSERT_TRUE(DatabaseManager::insertBoundEntry(key, "CommandURI", "HeldPushCommand",
                                                  DatabaseValues{std::string("x://level:stored")}));

    // Taken by the function, so it must show up neither in memory nor in the table.
    EXPECT_FALSE(PushCommand::Parse("x://level:kept"));
    ::testing::internal::CaptureStderr();
    // Refused by the function, so memory is the place left for it, and the error says so.
    EXPECT_FALSE(PushCommand::Parse("x://level:nowhere"));
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                HasSubstr("ERROR:Could not store held command, keeping it in memory: x://level:nowhere\n"));
    EXPECT_THAT(keeping, ElementsAre("x://level:kept"));
    EXPECT_THAT(PushCommand::Get()->mHeldCommands, ElementsAre("x://level:nowhere"));

    ::testing::internal::CaptureStderr();
    PushCommand::ResumeNotifications();
    ::testing::internal::GetCapturedStderr();
    // The kept one is the keeping's to store; it replays from the table.
    EXPECT_THAT(dispatches(), ElementsAre("h:level/stored#", "h:level/nowhere#"));
    // "nowhere" was replayed as well, but from memory, so it is not named among the rows to clear.
    EXPECT_THAT(cleared, ElementsAre(ElementsAre("x://level:stored")));
    EXPECT_THAT(storedRows(key), ElementsAre("x://level:stored"));
}

// Before any database is open the program's keeping takes addresses too, so
// a run that ends before its database opens does not lose them with its
// memory; only one the keeping refuses is held in memory, and replayed once.
TEST_F(PushCommandTest, TheProgramsKeepingTakesAddressesBeforeADatabaseKeyIsSet)
{
    Handler handler("h");
    PushCommand::Register(handler.callback(), "level", "", "");
    std::vector<std::string> keeping;
    int clears = 0;
    // No database key is set in this test, so addresses must reach the function without one.
    PushCommand::SetDatabaseWrites(
        [&](const std::string& address) {
            if (address == "x://level:refused")
                return false;
            keeping.push_back(address);
            return true;
        },
        [&](const std::vector<std::string>&) {
            ++clears;
            return true;
        });

    EXPECT_FALSE(PushCommand::Parse("x://level:kept"));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(PushCommand::Parse("x://level:refused"));
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                HasSubstr("ERROR:Could not store held command, keeping it in memory: x://level:refused\n"));
    EXPECT_THAT(keeping, ElementsAre("x://level:kept"));
    EXPECT_THAT(PushCommand::Get()->mHeldCommands, ElementsAre("x://level:refused"));

    ::testing::internal::CaptureStderr();
    PushCommand::OnGameLoaded();
    ::testing::internal::GetCapturedStderr();
    // The kept one is the keeping's to give back, through the table.
    EXPECT_THAT(dispatches(), ElementsAre("h:level/refused#"));
    // Without a key there are no rows to replay, so the clearing function has no reason to be
    // called.
    EXPECT_EQ(clears, 0) << "no table was read";
    EXPECT_THAT(PushCommand::Get()->mHeldCommands, IsEmpty());
}

// Adds a screen stack and two registered screens to the fixture above. The stack holds screens 1
// and 3 with 3 on top, and commands are dispatched at once.
class DeepLinkTest : public PushCommandTest {
protected:
    void SetUp() override
    {
        PushCommandTest::SetUp();
        ScreenManager::reset();
        TransitionLoader::reset();
        ScreenManager::addScreenLoader(
            SharedPtr<Callback>(new Callback(&ScreenTestSupport::loadRecordingScreen)), 50);
        ScreenManager::pushScreen(1);
        ScreenManager::pushScreen(3);
        // Applies the two pushes, so that the stack is in place before a test starts.
        ScreenManager::update(0.0f);
        // Emptied so that the operations found later come from the deep link alone.
        ScreenManager::mPrepList.clear();
        ScreenTestSupport::callLog().clear();
        DeepLink::RegisterScreen(4, "ST_WorldSelect");
        // The list names the keys that this screen accepts from an address; other keys are
        // dropped.
        DeepLink::RegisterScreen(2, "ST_Hub", {"Tab", "FocusOnStoryLine"});
        // Comes after the screens are registered, so that a command finds its table filled.
        PushCommand::ResumeNotifications();
    }
    void TearDown() override
    {
        ScreenManager::reset();
        TransitionLoader::reset();
        PushCommandTest::TearDown();
    }

    // The codes of the waiting operations, in the order they will be applied. Tests that do not
    // call update again see just what a link has queued.
    static std::vector<uint32_t> queuedOperations()
    {
        std::vector<uint32_t> operations;
        for (const auto& details : ScreenManager::mPrepList)
            operations.push_back(details.operation);
        return operations;
    }

    // Returns the result of Parse and discards what it logs.
    static bool parseQuietly(const std::string& address)
    {
        ::testing::internal::CaptureStderr();
        const bool ok = PushCommand::Parse(address);
        ::testing::internal::GetCapturedStderr();
        return ok;
    }
};

TEST_F(DeepLinkTest, PushesTheNamedScreenWithItsAcceptedKeysBehindAHalfSecondFade)
{
    ::testing::internal::CaptureStderr();
    // "Level" is not on the screen's list. It must be dropped with an error while the two accepted
    // keys around it still go through.
    EXPECT_TRUE(PushCommand::Parse("x://screen:ST_Hub?Tab=2;Level=../../etc;FocusOnStoryLine=1"));
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                HasSubstr("[PushCommand] ERROR:Key \"Level\" is not accepted by screen ST_Hub, dropped\n"));

    ASSERT_THAT(queuedOperations(), ElementsAre(ScreenManager::SO_PUSH));
    const ScreenManager::ScreenOperationDetails& push = ScreenManager::mPrepList[0];
    EXPECT_EQ(push.screenName, 2u);
    std::map<std::string, std::string> properties;
    // Copied to a sorted map for comparison. Values stay strings: "2" is not turned into a number.
    for (const auto& entry : push.properties) {
        EXPECT_EQ(entry.second.getType(), PT_STRING);
        properties[entry.first] = entry.second.asString();
    }
    // A missing "PopAllScreens" reads as empty and is passed on as such.
    EXPECT_EQ(properties, (KeyValues{{"FocusOnStoryLine", "1"}, {"PopAllScreens", ""}, {"Tab", "2"}}));
    // One push brings one transition, a fade of 0.5 s.
    ASSERT_EQ(ScreenManager::mTransitions.size(), 1u);
    EXPECT_NE(dynamic_cast<Transition_Fade*>(ScreenManager::mTransitions[0]), nullptr);
    EXPECT_FLOAT_EQ(ScreenManager::mTransitions[0]->mDuration, 0.5f);
}

// With a true value the two screens on the stack are removed before the push. "YES" is not one of
// the accepted spellings, so the second link just pushes.
TEST_F(DeepLinkTest, PopAllScreensClearsTheStackOnlyForATrueSpelling)
{
    EXPECT_TRUE(parseQuietly("x://screen:ST_Hub?PopAllScreens=Yes"));
    EXPECT_THAT(queuedOperations(),
                ElementsAre(ScreenManager::SO_POP, ScreenManager::SO_FORCED_POP, ScreenManager::SO_PUSH));
    // The count equals the number of screens on the stack, 1 and 3.
    EXPECT_EQ(ScreenManager::mPrepList[1].count, 2u);
    EXPECT_EQ(ScreenManager::mPrepList[2].properties["PopAllScreens"].asString(), "Yes");

    // Nothing has applied the first link's operations, so they are removed by hand before the
    // second one.
    ScreenManager::mPrepList.clear();
    EXPECT_TRUE(parseQuietly("x://screen:ST_WorldSelect?PopAllScreens=YES"));
    EXPECT_THAT(queuedOperations(), ElementsAre(ScreenManager::SO_PUSH));
}

TEST_F(DeepLinkTest, AppliedChangeLeavesOnlyTheNewScreen)
{
    EXPECT_TRUE(parseQuietly("x://screen:ST_Hub?PopAllScreens=true"));
    // Runs the queued change to its end. The limit of 20 steps, 2.5 s in total, is ample for a
    // fade of 0.5 s and keeps the loop from hanging.
    for (int i = 0; i < 20 && ScreenManager::isTransitioning(); ++i)
        ScreenManager::update(0.125f);
    ASSERT_EQ(ScreenManager::mScreenStack.size(), 1u);
    EXPECT_EQ(ScreenManager::peekTop()->mName, 2u);
}

// Parse returns true in all these cases, since the command was dispatched; whether a screen opens
// is decided later, in DeepLink.
TEST_F(DeepLinkTest, DoesNothingForUnknownNamesTheTopScreenOrAnEmptyStack)
{
    // The table is matched exactly, unlike the command name.
    EXPECT_TRUE(parseQuietly("x://screen:st_hub"));
    EXPECT_TRUE(parseQuietly("x://screen:ST_Nowhere"));
    EXPECT_TRUE(parseQuietly("x://screen"));
    // Screen 3 is already on top, so a link to it must not push it a second time.
    DeepLink::RegisterScreen(3, "ST_Top");
    EXPECT_TRUE(parseQuietly("x://screen:ST_Top"));
    EXPECT_THAT(queuedOperations(), IsEmpty());
    EXPECT_TRUE(ScreenManager::mTransitions.empty());

    // A call without data has to be harmless.
    DeepLink::OnScreenCommand(nullptr);
    // Popping only queues the change. It takes the commit and an update before the stack is really
    // empty.
    ScreenManager::popAllScreens();
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    ASSERT_TRUE(ScreenManager::mScreenStack.empty());
    EXPECT_TRUE(parseQuietly("x://screen:ST_Hub"));
    EXPECT_THAT(queuedOperations(), IsEmpty());
}

TEST_F(DeepLinkTest, ReRegisteringANameReplacesItsScreenAndRegistersTheCommandOnce)
{
    // Replaces the entry made in SetUp, both its screen number and its accepted keys.
    DeepLink::RegisterScreen(5, "ST_Hub");
    EXPECT_TRUE(parseQuietly("x://screen:ST_Hub?Tab=2"));
    ASSERT_THAT(queuedOperations(), ElementsAre(ScreenManager::SO_PUSH));
    EXPECT_EQ(ScreenManager::mPrepList[0].screenName, 5u);
    // The new registration brought no keys.
    EXPECT_FALSE(ScreenManager::mPrepList[0].properties.keyExists("Tab"));
    // Three RegisterScreen calls have been made by now, but the screen command is registered once.
    // With more registrations one link would push several times.
    EXPECT_EQ(PushCommand::Get()->mRegistrations.size(), 1u);
}

} // namespace
