/*
 * Drives the curve manager with files held in memory, so that a test decides which files exist,
 * when a read completes and how many reads took place. Requests go to the manager with callbacks
 * made by a recorder, which logs the answers in order under a tag. With deferred set, reads wait
 * for deliver(), which exposes the state between request and answer. The manager singletons are
 * reset around each test, so no cached curve or registered file handler passes from one to the
 * next.
 */
#include "CurveTestSupport.h"

#include "IO/FileManager.h"
#include "Math/CurveCollectionWriter.h"
#include "Math/CurveManager.h"
#include "Math/LinearCurve.h"
#include "Utilities/PlatformManager.h"
#include "support/MemoryFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Torvane;
using CurveTestSupport::key;

namespace {

struct Answer {
    std::string tag;
    std::string path;
    // Not owned: valid while the manager or a test's SharedPtr holds the curve. Null for a failed
    // curve request and in collection answers.
    Curve* curve;
    bool loaded;
};

// Records what each callback received, in order.
class Recorder {
public:
    SharedPtr<Callback> curveCallback(const std::string& tag)
    {
        mNextTag = tag;
        return make(&Recorder::_onCurve);
    }
    SharedPtr<Callback> collectionCallback(const std::string& tag)
    {
        mNextTag = tag;
        return make(&Recorder::_onCollection);
    }

    std::vector<Answer> answers;

private:
    // Carries a tag to the recorder: curve answers all end in the one _onCurve, which gets just
    // the data, so invoke() leaves the tag in mCurrentTag first.
    class Tagged : public MemberCallback<Recorder> {
    public:
        Tagged(Recorder* recorder, Method method, std::string tag)
            : MemberCallback<Recorder>(recorder, method)
            , mTag(std::move(tag))
        {
        }
        void invoke(void* data) override
        {
            mObject->mCurrentTag = mTag;
            MemberCallback<Recorder>::invoke(data);
        }

    private:
        std::string mTag;
    };

    SharedPtr<Callback> make(void (Recorder::*method)(void*))
    {
        // The callback points to this recorder without owning it, so the recorder has to outlive
        // the requests it was given to. The fixture sees to that by resetting the manager in
        // TearDown, before its members are destroyed.
        return static_pointer_cast<Callback>(SharedPtr<Tagged>(new Tagged(this, method, mNextTag)));
    }
    void _onCurve(void* data)
    {
        // The cast is unchecked, so a curveCallback belongs with getCurve and a collectionCallback
        // with loadCurveCollection.
        auto* p = static_cast<CurveManager::CurveLoadedParameters*>(data);
        answers.push_back(Answer{mCurrentTag, p->path, p->curve.get(), false});
    }
    void _onCollection(void* data)
    {
        auto* p = static_cast<CurveManager::CurveCollectionLoadedParameters*>(data);
        answers.push_back(Answer{mCurrentTag, p->path, nullptr, p->loaded});
    }

    std::string mNextTag;
    std::string mCurrentTag;
};

// Rises from 0 to 8, so reads at 0.5 and 1 give 4 and 8 and can't be mistaken for the default
// curve's 0.
const char* kEase = R"(<Curve type="linear"><Keys><Key position="0" value="0"/>
    <Key position="1" value="8"/></Keys></Curve>)";

// Builds the bytes of a collection in which each curve has a single key, so it reads the given
// value at any time: {"two", 2.0f} gives 2 at time 5 as well.
std::string collectionOf(const std::vector<std::pair<std::string, float>>& curves)
{
    std::vector<std::unique_ptr<LinearCurve>> owned;
    CurveCollectionWriter writer;
    for (const auto& named : curves) {
        owned.emplace_back(new LinearCurve());
        owned.back()->addCurveKey(key(0.0f, named.second));
        writer.addCurve(named.first, *owned.back());
    }
    const std::vector<char> bytes = writer.write(0);
    return std::string(bytes.begin(), bytes.end());
}

class CurveManagerTest : public CurveTestSupport::QuietLog {
protected:
    void SetUp() override
    {
        QuietLog::SetUp();
        PlatformManager::reset();
        FileManager::reset();
        CurveManager::reset();
        FileManager::getInstancePtr()->addFileHandler(25, &mFiles);
    }
    void TearDown() override
    {
        CurveManager::reset();
        FileManager::reset();
        PlatformManager::reset();
        QuietLog::TearDown();
    }

    // The cached curve of a name, or null when the manager has to look for it.
    Curve* cached(const std::string& name)
    {
        // A request that raises the read count was not served from the cache. This holds just
        // while no request for the name is pending: a second one would share the read, and its
        // default curve would pass for a cached one. A miss really asks for a file of that name,
        // which is how a curve from a collection, such as "tagged", shows that it has gone.
        const size_t before = mFiles.reads().size();
        SharedPtr<Curve> curve;
        CurveManager::getManager()->getCurve(&curve, name, SharedPtr<Callback>());
        // The local SharedPtr ends here, so the returned pointer relies on the manager's own
        // reference and must not be used once the curve is unloaded.
        return mFiles.reads().size() == before ? curve.get() : nullptr;
    }

    TestSupport::MemoryFiles mFiles;
    Recorder mRecorder;
};

TEST_F(CurveManagerTest, RequestsWaitingForOneFileShareOneRead)
{
    mFiles.add("/Curves/ease.xml", kEase);
    mFiles.deferred = true;
    CurveManager* manager = CurveManager::getManager();
    SharedPtr<Curve> first;
    SharedPtr<Curve> second;
    manager->getCurve(&first, "/Curves/ease.xml", mRecorder.curveCallback("first"));
    manager->getCurve(&second, "/Curves/ease.xml", mRecorder.curveCallback("second"));
    EXPECT_EQ(mFiles.readsOf("/Curves/ease.xml"), 1);
    // Until the file arrives both hold the default curve, which reads 0.
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(first->evaluate(0.5f), 0.0f);
    EXPECT_TRUE(mRecorder.answers.empty());

    mFiles.deliver();
    ASSERT_EQ(mRecorder.answers.size(), 2u);
    EXPECT_EQ(mRecorder.answers[0].tag, "first");
    EXPECT_EQ(mRecorder.answers[1].tag, "second");
    for (const Answer& answer : mRecorder.answers) {
        EXPECT_EQ(answer.path, "/Curves/ease.xml");
        EXPECT_EQ(answer.curve, first.get());
    }
    // The destinations were passed by address and are read again here: both went from the default
    // curve's 0 to 4, halfway up to 8. They have to stay alive until deliver().
    EXPECT_EQ(first.get(), second.get());
    EXPECT_FLOAT_EQ(first->evaluate(0.5f), 4.0f);

    // Cached now: answered at once, without a read, also without a callback.
    SharedPtr<Curve> third;
    manager->getCurve(&third, "/Curves/ease.xml", mRecorder.curveCallback("third"));
    ASSERT_EQ(mRecorder.answers.size(), 3u);
    EXPECT_EQ(mRecorder.answers[2].curve, first.get());
    SharedPtr<Curve> fourth;
    manager->getCurve(&fourth, "/Curves/ease.xml", SharedPtr<Callback>());
    EXPECT_EQ(fourth.get(), first.get());
    EXPECT_EQ(mFiles.readsOf("/Curves/ease.xml"), 1);
}

TEST_F(CurveManagerTest, AFileWithoutCurveFailsEveryRequestAndCanBeAskedAgain)
{
    struct Case {
        const char* what;
        const char* contents; // null: no such file
    };
    const Case cases[] = {
        {"missing", nullptr},
        {"other root", "<Other/>"},
        {"not XML", "<Curve type="},
        {"unknown kind", "<Curve type=\"spline\"/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case has its own file name, so nothing an earlier round cached or read can answer
        // this one.
        const std::string name = std::string("/Curves/") + c.what + ".xml";
        if (c.contents)
            mFiles.add(name, c.contents);
        mFiles.deferred = true;
        mRecorder.answers.clear();
        SharedPtr<Curve> a;
        SharedPtr<Curve> b;
        CurveManager::getManager()->getCurve(&a, name, mRecorder.curveCallback("a"));
        CurveManager::getManager()->getCurve(&b, name, mRecorder.curveCallback("b"));
        mFiles.deliver();
        ASSERT_EQ(mRecorder.answers.size(), 2u);
        EXPECT_EQ(mRecorder.answers[0].tag, "a");
        EXPECT_EQ(mRecorder.answers[1].tag, "b");
        EXPECT_EQ(mRecorder.answers[0].curve, nullptr);
        EXPECT_EQ(mRecorder.answers[1].curve, nullptr);
        ASSERT_TRUE(a); // still the default curve
        EXPECT_EQ(a->evaluate(1.0f), 0.0f);

        // Not cached: the next request reads again and finds the repaired file.
        mFiles.add(name, kEase);
        mFiles.deferred = false;
        const int reads = mFiles.readsOf(name);
        SharedPtr<Curve> again;
        CurveManager::getManager()->getCurve(&again, name, mRecorder.curveCallback("again"));
        EXPECT_EQ(mFiles.readsOf(name), reads + 1);
        ASSERT_EQ(mRecorder.answers.size(), 3u);
        EXPECT_NE(mRecorder.answers[2].curve, nullptr);
        EXPECT_FLOAT_EQ(again->evaluate(1.0f), 8.0f);
    }
}

// The file does not exist, so the first answer arrives as a failure and asks again from inside the
// callback. The second read can only happen if the manager has already forgotten the failed
// request by then; joining it would leave the count at 1.
TEST_F(CurveManagerTest, ACallbackMayAskForTheSameFailedNameAgain)
{
    struct Retry {
        SharedPtr<Curve> destination;
        int calls = 0;
        void onCurve(void*)
        {
            // Without the limit each failure would start another request and the recursion would
            // not end.
            if (++calls == 1)
                CurveManager::getManager()->getCurve(&destination, "/Curves/none.xml", self);
        }
        SharedPtr<Callback> self;
    } retry;
    retry.self = static_pointer_cast<Callback>(
        SharedPtr<MemberCallback<Retry>>(new MemberCallback<Retry>(&retry, &Retry::onCurve)));
    SharedPtr<Curve> destination;
    CurveManager::getManager()->getCurve(&destination, "/Curves/none.xml", retry.self);
    EXPECT_EQ(retry.calls, 2);
    EXPECT_EQ(mFiles.readsOf("/Curves/none.xml"), 2);
    retry.self.reset();
}

TEST_F(CurveManagerTest, PlatformTaggedFilesServeTheRequestedName)
{
    PlatformManager* platform = PlatformManager::getInstancePtr();
    platform->mDisplayClass = PlatformManager::DISPLAY_HIGH_DENSITY;
    platform->mDeviceFamily = PlatformManager::FAMILY_PHONE;
    // The combined flags are a separate field, so they are put together again after the single
    // classes change, and the file manager's tags are refreshed after that.
    platform->mPlatformFlags = platform->mDisplayClass | platform->mDeviceFamily | platform->mPerformanceClass |
                               platform->mMemoryClass;
    FileManager::getInstancePtr()->updatePlatformTags();
    // Only the names with -HD exist, so an answer proves that the tag was added, while the paths
    // checked below are the ones asked for.
    mFiles.add("/Curves/ease-HD.xml", kEase);
    mFiles.add("/Curves/set-HD.bin", collectionOf({{"tagged", 2.0f}}));

    SharedPtr<Curve> curve;
    CurveManager::getManager()->getCurve(&curve, "/Curves/ease.xml", mRecorder.curveCallback("curve"));
    CurveManager::getManager()->loadCurveCollection("/Curves/set.bin", mRecorder.collectionCallback("set"));
    ASSERT_EQ(mRecorder.answers.size(), 2u);
    EXPECT_EQ(mRecorder.answers[0].path, "/Curves/ease.xml");
    EXPECT_NE(mRecorder.answers[0].curve, nullptr);
    EXPECT_EQ(cached("/Curves/ease.xml"), curve.get());
    EXPECT_EQ(mRecorder.answers[1].path, "/Curves/set.bin");
    EXPECT_TRUE(mRecorder.answers[1].loaded);

    // The collection is known by the name it was asked for.
    ASSERT_NE(cached("tagged"), nullptr);
    CurveManager::getManager()->unloadCurveCollection("/Curves/set.bin");
    EXPECT_EQ(cached("tagged"), nullptr);
}

TEST_F(CurveManagerTest, CollectionCallbacksWaitingForOneFileShareOneRead)
{
    mFiles.add("/Curves/a.bin", collectionOf({{"one", 1.0f}, {"two", 2.0f}}));
    mFiles.deferred = true;
    CurveManager::getManager()->loadCurveCollection("/Curves/a.bin", mRecorder.collectionCallback("first"));
    // Waits for the same read but has no callback, so three requests lead to two answers.
    CurveManager::getManager()->loadCurveCollection("/Curves/a.bin", SharedPtr<Callback>());
    CurveManager::getManager()->loadCurveCollection("/Curves/a.bin", mRecorder.collectionCallback("second"));
    EXPECT_EQ(mFiles.readsOf("/Curves/a.bin"), 1);
    mFiles.deliver();
    ASSERT_EQ(mRecorder.answers.size(), 2u);
    EXPECT_EQ(mRecorder.answers[0].tag, "first");
    EXPECT_EQ(mRecorder.answers[1].tag, "second");
    EXPECT_TRUE(mRecorder.answers[0].loaded && mRecorder.answers[1].loaded);
    ASSERT_NE(cached("two"), nullptr);
    EXPECT_EQ(cached("two")->evaluate(5.0f), 2.0f);
}

TEST_F(CurveManagerTest, RefusedCollectionsRegisterNothing)
{
    std::string truncated = collectionOf({{"lost", 1.0f}});
    // One missing byte at the end is enough for the whole collection to be refused; "lost" must
    // not remain from the part that could be read.
    truncated.pop_back();
    mFiles.add("/Curves/truncated.bin", truncated);
    mFiles.add("/Curves/other.bin", "not a collection");
    mFiles.add("/Curves/good.bin", collectionOf({{"kept", 3.0f}}));
    CurveManager* manager = CurveManager::getManager();
    // Loaded first, to show that the refused loads and the unloads of unregistered paths leave its
    // curve alone.
    manager->loadCurveCollection("/Curves/good.bin", SharedPtr<Callback>());
    for (const char* path : {"/Curves/truncated.bin", "/Curves/other.bin", "/Curves/missing.bin"}) {
        SCOPED_TRACE(path);
        mRecorder.answers.clear();
        manager->loadCurveCollection(path, mRecorder.collectionCallback("load"));
        ASSERT_EQ(mRecorder.answers.size(), 1u);
        EXPECT_EQ(mRecorder.answers[0].path, path);
        EXPECT_FALSE(mRecorder.answers[0].loaded);
        manager->unloadCurveCollection(path);
    }
    EXPECT_EQ(cached("lost"), nullptr);
    manager->unloadCurveCollection("/Curves/never.bin");
    EXPECT_NE(cached("kept"), nullptr);
}

TEST_F(CurveManagerTest, UnloadingRemovesOnlyTheCurvesOfThatCollection)
{
    mFiles.add("/a.bin", collectionOf({{"a", 1.0f}, {"shared", 1.0f}}));
    mFiles.add("/b.bin", collectionOf({{"b", 2.0f}, {"shared", 2.0f}}));
    mFiles.add("/c.bin", collectionOf({{"c", 3.0f}}));
    CurveManager* manager = CurveManager::getManager();
    // The order matters: /b.bin follows /a.bin, so "shared" reads 2 and not 1.
    for (const char* path : {"/a.bin", "/b.bin", "/c.bin"})
        manager->loadCurveCollection(path, SharedPtr<Callback>());

    // A name in two collections belongs to the one loaded last.
    ASSERT_NE(cached("shared"), nullptr);
    EXPECT_EQ(cached("shared")->evaluate(0.0f), 2.0f);
    manager->unloadCurveCollection("/a.bin");
    EXPECT_EQ(cached("a"), nullptr);
    // Unloading /a.bin must not go by name alone, as its "shared" was already replaced by the one
    // from /b.bin.
    ASSERT_NE(cached("shared"), nullptr);
    EXPECT_EQ(cached("shared")->evaluate(0.0f), 2.0f);

    // After an earlier collection has gone, a later one still unloads its own
    // curves and no other.
    manager->unloadCurveCollection("/c.bin");
    EXPECT_EQ(cached("c"), nullptr);
    EXPECT_NE(cached("b"), nullptr);
    manager->unloadCurveCollection("/b.bin");
    EXPECT_EQ(cached("b"), nullptr);
    EXPECT_EQ(cached("shared"), nullptr);
}

TEST_F(CurveManagerTest, AHeldCurveOutlivesItsCollection)
{
    mFiles.add("/a.bin", collectionOf({{"a", 5.0f}}));
    CurveManager::getManager()->loadCurveCollection("/a.bin", SharedPtr<Callback>());
    SharedPtr<Curve> held;
    CurveManager::getManager()->getCurve(&held, "a", SharedPtr<Callback>());
    // Drops the manager's reference; held keeps the curve alive with its own.
    CurveManager::getManager()->unloadCurveCollection("/a.bin");
    ASSERT_TRUE(held);
    EXPECT_EQ(held->evaluate(0.0f), 5.0f);
}

} // namespace
