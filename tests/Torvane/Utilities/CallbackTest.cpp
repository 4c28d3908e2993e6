/*
 * Checks that a callback passes its untyped data pointer on to a plain function or to a member
 * function, that a callback without a target does nothing, and that a converted shared pointer
 * keeps the callback alive. The handlers leave what they received in globals or in a requester for
 * the tests to read.
 */
#include "Containers/SharedPtr.h"
#include "Utilities/Callback.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Torvane;

namespace {

int gPlainCalls = 0;
void* gPlainData = nullptr;

void plainHandler(void* data)
{
    ++gPlainCalls;
    gPlainData = data;
}

struct Requester {
    virtual ~Requester() {}
    virtual void _loaded(void* data) { mReceived.push_back(*static_cast<int*>(data)); }
    std::vector<int> mReceived;
};

// Negates the value, so 4 arriving as -4 proves that the override ran although the callback was
// given the base class's member.
struct SpecialRequester : Requester {
    void _loaded(void* data) override { mReceived.push_back(-*static_cast<int*>(data)); }
};

} // namespace

TEST(CallbackTest, PlainFunctionIsCalledWithTheData)
{
    // The counter is global and keeps its value between tests.
    gPlainCalls = 0;
    int value = 3;
    Callback callback(&plainHandler);
    callback.invoke(&value);
    EXPECT_EQ(1, gPlainCalls);
    EXPECT_EQ(&value, gPlainData);

    Callback unset;
    unset.invoke(&value);
    EXPECT_EQ(1, gPlainCalls);
}

TEST(CallbackTest, MemberCallbackDispatchesVirtuallyAndToleratesNulls)
{
    SpecialRequester requester;
    int value = 4;
    MemberCallback<Requester>(&requester, &Requester::_loaded).invoke(&value);
    EXPECT_EQ(std::vector<int>{-4}, requester.mReceived);

    MemberCallback<Requester>(nullptr, &Requester::_loaded).invoke(&value);
    MemberCallback<Requester>(&requester, nullptr).invoke(&value);
    EXPECT_EQ(1u, requester.mReceived.size());
}

TEST(CallbackTest, CastCallbackOutlivesTheOriginalPointer)
{
    Requester requester;
    SharedPtr<Callback> held;
    {
        SharedPtr<MemberCallback<Requester>> made(new MemberCallback<Requester>(&requester, &Requester::_loaded));
        held = static_pointer_cast<Callback>(made);
    }
    // The first pointer has gone out of scope, so a count of one shows that the cast shared its
    // count.
    ASSERT_EQ(1u, held.useCount());
    int value = 9;
    held->invoke(&value);
    EXPECT_EQ(std::vector<int>{9}, requester.mReceived);
}
