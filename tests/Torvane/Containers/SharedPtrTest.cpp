/*
 * Exercises the reference counting of SharedPtr: copying, assignment, casts between base and
 * derived types, and use while empty. The helper types add to counters that live in the test body,
 * so a destruction can still be counted once the object itself is gone. Inner blocks end the life
 * of some holders early, so the counts can be checked in between.
 */
#include "Containers/SharedPtr.h"

#include <gtest/gtest.h>

using namespace Torvane;

namespace {

struct Tracked {
    explicit Tracked(int* destroyed) : mDestroyed(destroyed) {}
    // Virtual, so that a derived object released through a pointer to this base runs its own
    // destructor too.
    virtual ~Tracked() { ++*mDestroyed; }
    int* mDestroyed;
};

struct DerivedTracked : Tracked {
    DerivedTracked(int* destroyed, int* derivedDestroyed) : Tracked(destroyed), mDerivedDestroyed(derivedDestroyed) {}
    ~DerivedTracked() override { ++*mDerivedDestroyed; }
    int* mDerivedDestroyed;
};

// A chain in which each node owns the next one.
struct Node {
    explicit Node(int* destroyed) : mDestroyed(destroyed) {}
    ~Node() { ++*mDestroyed; }
    SharedPtr<Node> mNext;
    int* mDestroyed;
};

} // namespace

TEST(SharedPtrTest, EmptyPointersShareNothing)
{
    SharedPtr<Tracked> empty;
    SharedPtr<Tracked> copy(empty);
    EXPECT_TRUE(copy.isNull());
    EXPECT_EQ(nullptr, copy.get());
    EXPECT_EQ(0u, copy.useCount());
    EXPECT_FALSE(copy);

    // Wrapping a null pointer must behave like an empty pointer, with no holder counted.
    SharedPtr<Tracked> fromNull(static_cast<Tracked*>(nullptr));
    EXPECT_TRUE(fromNull.isNull());
    EXPECT_EQ(0u, fromNull.useCount());
}

TEST(SharedPtrTest, LastHolderDestroysExactlyOnce)
{
    int destroyed = 0;
    {
        SharedPtr<Tracked> a(new Tracked(&destroyed));
        EXPECT_EQ(1u, a.useCount());
        {
            SharedPtr<Tracked> b(a);
            SharedPtr<Tracked> c;
            c = b;
            // a, b and c share the object. The block's end drops b and c, which leaves one.
            EXPECT_EQ(3u, a.useCount());
        }
        EXPECT_EQ(0, destroyed);
        EXPECT_EQ(1u, a.useCount());
    }
    EXPECT_EQ(1, destroyed);
}

TEST(SharedPtrTest, AssigningTheSameObjectLeavesTheCountAlone)
{
    int destroyed = 0;
    SharedPtr<Tracked> a(new Tracked(&destroyed));
    SharedPtr<Tracked> b(a);
    // Releasing before taking the new share would destroy a sole holder's object here.
    a = a;
    EXPECT_EQ(2u, a.useCount());
    a = b;
    EXPECT_EQ(2u, a.useCount());
    EXPECT_EQ(0, destroyed);
}

TEST(SharedPtrTest, AssignmentReleasesTheOldObject)
{
    int firstDestroyed = 0;
    int secondDestroyed = 0;
    SharedPtr<Tracked> a(new Tracked(&firstDestroyed));
    SharedPtr<Tracked> b(new Tracked(&secondDestroyed));
    a = b;
    EXPECT_EQ(1, firstDestroyed);
    EXPECT_EQ(0, secondDestroyed);
    EXPECT_EQ(2u, b.useCount());
    // Assigning an empty pointer gives up the share just as reset() does.
    a = SharedPtr<Tracked>();
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(1u, b.useCount());
    b.reset();
    EXPECT_EQ(1, secondDestroyed);
}

// head = head->mNext: releasing the old head destroys the pointer being
// copied from, so the new share must be taken first.
TEST(SharedPtrTest, AssigningFromAPointerOwnedByTheOldObjectIsSafe)
{
    int destroyed = 0;
    SharedPtr<Node> head(new Node(&destroyed));
    head->mNext = SharedPtr<Node>(new Node(&destroyed));
    // A raw pointer adds no share, so the count of 1 below belongs to head alone.
    Node* second = head->mNext.get();
    head = head->mNext;
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ(second, head.get());
    EXPECT_EQ(1u, head.useCount());
}

TEST(SharedPtrTest, CastSharesTheCountAndDestroysThroughTheVirtualDestructor)
{
    int destroyed = 0;
    int derivedDestroyed = 0;
    {
        SharedPtr<Tracked> base;
        {
            SharedPtr<DerivedTracked> derived(new DerivedTracked(&destroyed, &derivedDestroyed));
            // The cast must join the existing count; a count of its own would destroy the object
            // twice.
            base = static_pointer_cast<Tracked>(derived);
            EXPECT_EQ(2u, derived.useCount());
            EXPECT_TRUE(base == derived);

            SharedPtr<DerivedTracked> back = static_pointer_cast<DerivedTracked>(base);
            EXPECT_EQ(3u, back.useCount());
        }
        EXPECT_EQ(1u, base.useCount());
        EXPECT_EQ(0, destroyed);
    }
    // The last holder is typed as the base, yet both destructors must have run once.
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ(1, derivedDestroyed);

    SharedPtr<DerivedTracked> emptyDerived;
    EXPECT_TRUE(static_pointer_cast<Tracked>(emptyDerived).isNull());
}

TEST(SharedPtrDeathTest, DereferencingAnEmptyPointerAsserts)
{
    SharedPtr<Tracked> empty;
    // The pattern matches the assertion's text, so dying for another reason, such as a plain
    // crash, fails the test.
    EXPECT_DEATH(empty->mDestroyed, "Torvane/include/Containers/SharedPtr.*mResource != 0");
    EXPECT_DEATH(*empty, "Torvane/include/Containers/SharedPtr.*mResource != 0");
}
