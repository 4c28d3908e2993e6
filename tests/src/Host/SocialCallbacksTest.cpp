/*
 * Checks how SocialCallbacks routes the JSON answer of a finished request by the number passed
 * with it. Answers 0, 1 and 2 become calls on the level package store, and 3 becomes a bus message
 * with the like result. The other callbacks tried here cause neither.
 */
#include "support/ScreensTestSupport.h"

#include "Host/HostMessageIds.h"
#include "Host/SocialCallbacks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Rururuvo::SocialCallbacks;

namespace {

// Keeps the calls as text in one list, so a single comparison covers their kind, content and
// order. dump() writes compact JSON, hence no spaces in the expected strings.
struct RecordingStore : Rururuvo::LevelPackageSink {
    void saveLevelPackages(const nlohmann::json& albums) override { calls.push_back("packages " + albums.dump()); }
    void saveLevel(const nlohmann::json& photo) override { calls.push_back("level " + photo.dump()); }
    void updateLevelInfo(const nlohmann::json& likeInfo, const nlohmann::json& levelId) override
    {
        calls.push_back("likes " + likeInfo.dump() + " " + levelId.dump());
    }
    std::vector<std::string> calls;
};

// The first element must be an object with exactly one entry whose value is the string "true"; a
// JSON boolean does not count. Later elements are ignored, so the second case still gives 1.
// Failures send a message too, with 0.
TEST(SocialCallbacksTest, ALikeSucceedsOnlyWhenTheFirstAnswerIsASingleTrue)
{
    struct Case {
        const char* list;
        int success;
    };
    const Case cases[] = {
        {R"([{"a": "true"}])", 1},
        {R"([{"a": "true"}, {"b": "false"}])", 1},
        {R"([{"a": "true", "b": "x"}])", 0},
        {R"([{"a": true}])", 0},
        {R"([{"a": "false"}])", 0},
        {R"([{}])", 0},
        {R"([])", 0},
        {R"(["true"])", 0},
        {R"({"a": "true"})", 0},
    };
    ScreensTest::BusRecorder bus;
    SocialCallbacks callbacks(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        bus.messages.clear();
        callbacks.requestSuccessful(3, nlohmann::json::parse(c.list));
        ASSERT_EQ(bus.count(Rururuvo::MID_ReportLikeResult), 1);
        const Torvane::PropertyList& result = bus.last(Rururuvo::MID_ReportLikeResult)->mProperties;
        EXPECT_EQ(result.size(), 1u);
        EXPECT_EQ(result["LikeSuccessful"].asInt(), c.success);
    }
}

TEST(SocialCallbacksTest, LevelPackageAnswersGoToTheStore)
{
    RecordingStore store;
    SocialCallbacks callbacks(&store);
    ScreensTest::BusRecorder bus;
    callbacks.requestSuccessful(0, nlohmann::json::parse(R"([{"id": "p1"}])"));
    // Two elements give two saveLevel calls in array order, whereas answer 0 passes its whole
    // array on in one call.
    callbacks.requestSuccessful(1, nlohmann::json::parse(R"([{"object_id": "1"}, {"object_id": "2"}])"));
    callbacks.requestSuccessful(2, nlohmann::json::parse(R"([{"like_info": {"like_count": 4}, "object_id": "9"}])"));
    // An empty array must not lead to a likes update.
    callbacks.requestSuccessful(2, nlohmann::json::array());
    callbacks.requestSuccessful(4, nlohmann::json::parse(R"([{"object_id": "1"}])"));
    callbacks.loginSuccess();
    callbacks.loginFailed("no");
    callbacks.permissionsSuccess();
    callbacks.logoutSuccess();
    EXPECT_EQ(store.calls, (std::vector<std::string>{R"(packages [{"id":"p1"}])", R"(level {"object_id":"1"})",
                                                     R"(level {"object_id":"2"})", R"(likes {"like_count":4} "9")"}));
    EXPECT_TRUE(bus.messages.empty());
}

} // namespace
