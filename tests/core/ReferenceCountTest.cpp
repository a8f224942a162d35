// Reference counts, owning handles and shared handles.
#include "core/ReferenceCount.h"

#include <gtest/gtest.h>

namespace
{
// The destructor adds to a counter owned by the test, so deletions can still be counted once the
// object is gone. The child handle lets one tracked object own another.
struct Tracked : ReferenceCount
{
    explicit Tracked(int* deaths) : deaths(deaths) {}
    ~Tracked() override { ++*deaths; }
    int* deaths;
    Ref<Tracked> child;
};

// A creature-like object reaching one count along two paths.
struct IEnemy : virtual ReferenceCount
{
};
// Both inheritances of ReferenceCount are virtual, so a Creature holds one count. With plain
// inheritance each path would carry its own, and the first to reach zero would delete the object
// under the other.
struct Mover : virtual ReferenceCount
{
};
struct Creature : IEnemy, Mover
{
    explicit Creature(int* deaths) : deaths(deaths) {}
    ~Creature() override { ++*deaths; }
    int* deaths;
};
} // namespace

TEST(ReferenceCount, LastReleaseDeletesOnce)
{
    int deaths = 0;
    auto* t = new Tracked(&deaths);
    // A new object starts at zero and belongs to nobody until a handle takes it; the two handles
    // below bring it to 2.
    EXPECT_EQ(t->GetRefCount(), 0);
    {
        Ref<Tracked> a(t);
        Ref<Tracked> b = a;
        EXPECT_EQ(t->GetRefCount(), 2);
        a.Reset();
        EXPECT_EQ(deaths, 0);
    }
    EXPECT_EQ(deaths, 1);
}

TEST(ReferenceCount, SelfAssignmentKeepsObject)
{
    int deaths = 0;
    Ref<Tracked> a(new Tracked(&deaths));
    Ref<Tracked>& alias = a;
    // The only count is at 1 here, so an assignment that released the old object before counting
    // the new one would delete it.
    a = alias;
    a.Assign(a.Get());
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(a->GetRefCount(), 1);
}

TEST(ReferenceCount, AssignFromHandleOwnedByOldObject)
{
    int deaths = 0;
    Ref<Tracked> a(new Tracked(&deaths));
    a->child = new Tracked(&deaths);
    // The raw pointer adds no count, so the child's count stays 1 until the assignment.
    Tracked* childPtr = a->child.Get();
    a = a->child; // the child must be counted before its owner dies
    // The one death is the former owner. The child goes from 1 to 2 when a takes it, then back to
    // 1 as the owner's own handle is destroyed.
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(a.Get(), childPtr);
    EXPECT_EQ(a->GetRefCount(), 1);
}

TEST(ReferenceCount, NullHandlesAreInert)
{
    Ref<Tracked> a, b;
    a = b;
    a.Reset();
    a.Release();
    EXPECT_FALSE(a);
}

TEST(ReferenceCount, EraseAtKeepsOrderAndOtherCounts)
{
    int deaths = 0;
    // The handles in the braces are temporaries that end with this statement, which leaves each
    // object with the vector's count of 1.
    std::vector<Ref<Tracked>> v{Ref<Tracked>(new Tracked(&deaths)), Ref<Tracked>(new Tracked(&deaths)),
                                Ref<Tracked>(new Tracked(&deaths))};
    Tracked* one = v[1].Get();
    Tracked* two = v[2].Get();
    RefVector::EraseAt(v, 0);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].Get(), one);
    EXPECT_EQ(v[1].Get(), two);
    EXPECT_EQ(deaths, 1);
    // Closing the gap moves handles down a slot, and that must neither add nor drop a count on the
    // survivors.
    EXPECT_EQ(one->GetRefCount(), 1);
    EXPECT_EQ(two->GetRefCount(), 1);
}

TEST(ReferenceCount, ReleaseRangeSkipsNulls)
{
    int deaths = 0;
    std::vector<Ref<Tracked>> v{Ref<Tracked>(new Tracked(&deaths)), Ref<Tracked>(), Ref<Tracked>(new Tracked(&deaths))};
    Ref<Tracked>::ReleaseRange(v.begin(), v.end());
    // The vector still exists here, so both deaths come from the range call and not from its
    // destructor.
    EXPECT_EQ(deaths, 2);
}

TEST(ReferenceCount, VirtualBaseSharesOneCount)
{
    int deaths = 0;
    auto* c = new Creature(&deaths);
    Ref<IEnemy> asEnemy(c);
    Ref<Mover> asMover(c);
    EXPECT_EQ(static_cast<ReferenceCount*>(c)->GetRefCount(), 2);
    // This takes the shared count from 2 to 1; the release through the other base then deletes the
    // whole Creature.
    asEnemy.ReleaseVirtualBase();
    EXPECT_EQ(deaths, 0);
    asMover.ReleaseVirtualBase();
    EXPECT_EQ(deaths, 1);
}

namespace
{
// Layout has no count of its own, unlike Tracked, so the number of owners has to live in the
// SharedRef's separate counter.
struct Layout
{
    explicit Layout(std::vector<int>* order) : order(order) {}
    virtual ~Layout() { order->push_back(1); }
    std::vector<int>* order;
};
} // namespace

TEST(SharedRef, LastOwnerDeletesObject)
{
    std::vector<int> order;
    {
        SharedRef<Layout> a(new Layout(&order));
        SharedRef<Layout> b = a;
        EXPECT_EQ(a.UseCount(), 2);
        a.Release();
        EXPECT_TRUE(order.empty());
        EXPECT_FALSE(a);
    }
    EXPECT_EQ(order, std::vector<int>{1});
}

TEST(SharedRef, NullObjectOnlyFreesCounter)
{
    SharedRef<Layout> a(nullptr);
    // A handle made from a null pointer still gets a counter and counts itself as one owner.
    EXPECT_EQ(a.UseCount(), 1);
    a.Release(); // ASan would report a leaked or double-freed counter
    EXPECT_EQ(a.UseCount(), 0);
}

TEST(SharedRef, AssignmentMovesBothPointers)
{
    std::vector<int> order;
    SharedRef<Layout> a(new Layout(&order));
    SharedRef<Layout> b(new Layout(&order));
    Layout* second = b.Get();
    a = b;
    // The first object had a as its sole owner, so it dies in the assignment, and a joins the
    // counter b already uses.
    EXPECT_EQ(order.size(), 1u);
    EXPECT_EQ(a.Get(), second);
    EXPECT_EQ(b.UseCount(), 2);
}
