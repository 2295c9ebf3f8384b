// How handles share or detach from a storage block.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "QoMathNumerics.h"

using namespace QoMathLA;

namespace {

Vector<double> iota(int n, double start = 1.0)
{
    Vector<double> v(n);
    for (int i = 0; i < n; ++i) v[i] = start + i;
    return VectorSoft<double>(v);
}

// One way of making a second handle, with the outcome expected once make has returned and its
// temporaries are gone.
struct SharingCase {
    std::string name;
    // Makes a second handle from `source`.
    std::function<void(Vector<double>& source, Vector<double>& out)> make;
    bool shares;        // out looks at source's block afterwards
    int expectedCount;  // source's count word afterwards
};

class Sharing : public ::testing::TestWithParam<SharingCase> {};

TEST_P(Sharing, BlockAndCountFollowTheRule)
{
    const SharingCase& c = GetParam();
    Vector<double> source = iota(4);
    Vector<double> out;
    c.make(source, out);
    // This has to be an ASSERT: the next line dereferences the count, which is null for a handle
    // that does not own its block.
    ASSERT_NE(source.storage.refCount, nullptr);
    EXPECT_EQ(*source.storage.refCount, c.expectedCount) << c.name;
    EXPECT_EQ(out.storage.data == source.storage.data, c.shares) << c.name;
    // A write through the source reaches the second handle only when shared.
    source[0] = 42.0;
    EXPECT_EQ(out[0] == 42.0, c.shares) << c.name << ": write through a sharer";
    EXPECT_EQ(out.getSize(), 4) << c.name;
}

// Handles made inside a lambda die before the count is read, so a sharing case ends at 2 (source
// and out) and a copying case at 1.
const SharingCase kSharingCases[] = {
    {"view", [](Vector<double>& s, Vector<double>& o) { o = VectorSoft<double>(s(Range(-1))); },
     true, 2},
    {"shallow copy",
     [](Vector<double>& s, Vector<double>& o) { o = VectorSoft<double>(Vector<double>(s, false)); },
     true, 2},
    {"VectorSoft", [](Vector<double>& s, Vector<double>& o) { o = VectorSoft<double>(s); }, true, 2},
    {"deep copy",
     [](Vector<double>& s, Vector<double>& o) { o = VectorSoft<double>(Vector<double>(s)); }, false,
     1},
    {"assignment from a sharer",
     [](Vector<double>& s, Vector<double>& o) {
         // The sharer raises the count to 2 only for the length of the lambda. Assigning from it
         // copies the elements, so out ends up with a block of its own and the count falls back to
         // 1.
         Vector<double> sharer(s, false);
         o = sharer;  // deep: o detaches
     },
     false, 1},
    {"Vector constructed from VectorSoft",
     [](Vector<double>& s, Vector<double>& o) {
         // Construction from a VectorSoft copies, unlike assignment from one. Here o shares the
         // block of copy, not that of s, and keeps it alive after copy is gone.
         Vector<double> copy{VectorSoft<double>(s)};
         o = VectorSoft<double>(copy);
     },
     false, 1},
};

INSTANTIATE_TEST_SUITE_P(Rules, Sharing, ::testing::ValuesIn(kSharingCases),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "deep copy" becomes deep_copy. Case names must still differ after
                             // this replacement. The cast matters because isalnum is undefined for
                             // negative char values.
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// Counts destructions, to see that a block's elements die exactly once.
struct Tracked {
    static int destroyed;
    int value = 0;
    ~Tracked() { ++destroyed; }
};
int Tracked::destroyed = 0;

TEST(SharedStorage, LastSharerFreesTheBlockOnce)
{
    // The counter is static and outlives each test, so it is reset before the first Tracked vector
    // is built.
    Tracked::destroyed = 0;
    {
        Vector<Tracked> a(3);
        {
            Vector<Tracked> b(a, false);
            // c is made from b, not from a, but all three handles use the one count of the block,
            // which is 3.
            Vector<Tracked> c(b, false);
            EXPECT_EQ(*a.storage.refCount, 3);
        }
        EXPECT_EQ(Tracked::destroyed, 0) << "elements freed while a sharer remains";
        EXPECT_EQ(*a.storage.refCount, 1);
    }
    // Three elements, three destructor calls: fewer would mean elements never freed, more a block
    // freed twice.
    EXPECT_EQ(Tracked::destroyed, 3);
}

TEST(SharedStorage, NegativeCountMovesByMagnitudeAndNeverFreesElements)
{
    double caller[3] = {1, 2, 3};
    SharedStorage<double> owner;
    owner.allocate(3);
    // A block whose elements belong to someone else: count negative.
    double* ownArray = owner.data;
    owner.data = caller;
    *owner.refCount = -1;
    {
        SharedStorage<double> other;
        // A negative count grows away from zero: sharing takes it from -1 to -2, and releasing
        // brings it back to -1. The sign marks the elements as not the block's to delete and has
        // to survive both steps.
        other.share(owner);
        EXPECT_EQ(*owner.refCount, -2);
        other.release();
        EXPECT_EQ(*owner.refCount, -1);
    }
    owner.release();  // last sharer: must not delete caller's array
    EXPECT_EQ(caller[2], 3.0);
    delete[] ownArray;
}

TEST(SharedStorage, BorrowedHandleHasNoCountAndLeavesCallerArray)
{
    double caller[4] = {1, 2, 3, 4};
    {
        // With an array and true as the third argument the vector works directly on the caller's
        // memory and has neither count nor lock.
        Vector<double> v(4, caller, true);
        EXPECT_EQ(v.storage.data, caller);
        EXPECT_EQ(v.storage.refCount, nullptr);
        EXPECT_EQ(v.storage.lock, nullptr);
        // A shallow copy of a borrowing handle borrows too. Both are destroyed at the end of this
        // scope, and the array, which lives on the stack, must not be deleted by either.
        Vector<double> shallow(v, false);
        EXPECT_EQ(shallow.storage.data, caller);
        shallow[1] = 20.0;
    }
    EXPECT_EQ(caller[1], 20.0);
    EXPECT_EQ(caller[3], 4.0);
}

TEST(SharedStorage, BorrowWithoutArrayMakesAnOwnedBlock)
{
    // With no array to borrow, the flag has no effect: the vector allocates three elements and
    // counts itself as their one owner.
    Vector<double> v(3, nullptr, true);
    ASSERT_NE(v.storage.refCount, nullptr);
    EXPECT_EQ(*v.storage.refCount, 1);
    EXPECT_EQ(v.getSize(), 3);
}

TEST(SharedStorage, ShareWithItselfIsUnchanged)
{
    Vector<double> v = iota(2);
    // Releasing the old block before taking the new one would free the only copy here, and
    // counting the handle twice would leave the count at 2 and the block never freed.
    v.storage.share(v.storage);
    EXPECT_EQ(*v.storage.refCount, 1);
    EXPECT_EQ(v[1], 2.0);
}

TEST(SharedStorage, LockIsReentrantForItsHolderAndFreedByOneRelease)
{
    Vector<double> v(2);
    v.storage.acquireLock();
    // Acquisitions are not counted. After two of them a single releaseLock sets the lock word to
    // 0, so an inner release also ends the hold of the outer code.
    v.storage.acquireLock();  // the holder passes at once
    EXPECT_NE(*v.storage.lock, 0u);
    v.storage.releaseLock();
    EXPECT_EQ(*v.storage.lock, 0u);
}

TEST(SharedStorage, SwapExchangesBlocksAndSlicesWithoutCopying)
{
    Vector<double> a = iota(4), b = iota(2, 10.0);
    Vector<double> view = a(Range(1, 2));
    const double* blockA = a.storage.data;
    const double* blockB = b.storage.data;
    // The block pointers and the slice bounds change places together. b now starts at index 1 of
    // a's block, so b[0] is 2, and view reads b's former block, so view[1] is 11.
    view.swap(b);
    EXPECT_EQ(view.storage.data, blockB);
    EXPECT_EQ(b.storage.data, blockA);
    EXPECT_EQ(b.first, 1) << "the slice goes with the block";
    ASSERT_EQ(b.getSize(), 2);
    EXPECT_EQ(b[0], 2.0);
    EXPECT_EQ(view[1], 11.0);
    EXPECT_EQ(*a.storage.refCount, 2) << "a and b share a's block; no count changes";
    EXPECT_EQ(*view.storage.refCount, 1);
}

// reuseOrAllocate keeps the block only when nobody else can see it.
TEST(SharedStorage, ReuseOrAllocateKeepsOnlyASoleCompactBlock)
{
    // Each setUp brings v into one ownership state; n is the size then requested, and keeps says
    // whether the block must survive. In the view case n equals the view's own size 4, but the
    // block holds 5 elements, so it is still replaced.
    struct Case {
        const char* name;
        std::function<void(Vector<double>& v, Vector<double>& other)> setUp;
        int n;
        bool keeps;
    } cases[] = {
        {"sole owner, same size", [](Vector<double>&, Vector<double>&) {}, 5, true},
        {"sole owner, other size", [](Vector<double>&, Vector<double>&) {}, 4, false},
        {"shared with another handle",
         [](Vector<double>& v, Vector<double>& other) { other = VectorSoft<double>(v); }, 5, false},
        {"a view of part of the block",
         [](Vector<double>& v, Vector<double>&) { v = VectorSoft<double>(v(Range(0, 3))); }, 4,
         false},
    };
    for (const Case& c : cases) {
        Vector<double> v = iota(5), other;
        c.setUp(v, other);
        const double* before = v.storage.data;
        v.reuseOrAllocate(c.n);
        EXPECT_EQ(v.storage.data == before, c.keeps) << c.name;
        EXPECT_EQ(v.getSize(), c.n) << c.name;
        EXPECT_TRUE(v.storage.soleOwner()) << c.name;
        EXPECT_EQ(v.first, 0) << c.name;
        // Only the sharing case fills other. Its fifth element must still be 5, which shows that v
        // moved to a new block and left the old one as it was.
        if (other.getSize() > 0) {
            EXPECT_EQ(other[4], 5.0) << c.name << ": the sharer keeps its values";
        }
    }
}

}  // namespace
