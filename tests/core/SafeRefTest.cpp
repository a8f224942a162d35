// Safe references cleared by their target.
#include "core/SafeRef.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// The base keeps the list of references pointing at the target, which lets its destructor reach
// and clear them.
struct Target : SafeRefContainer
{
};
} // namespace

TEST(SafeRef, DestroyedTargetClearsEveryReference)
{
    auto* t = new Target;
    // References live on the heap here so that each test can choose when they die relative to the
    // target.
    auto r1 = std::make_unique<SafeRef<Target>>(t);
    auto r2 = std::make_unique<SafeRef<Target>>(t);
    auto r3 = std::make_unique<SafeRef<Target>>(t);
    EXPECT_EQ(t->GetRefs().size(), 3u);
    delete t;
    EXPECT_EQ(r1->Get(), nullptr);
    EXPECT_EQ(r2->Get(), nullptr);
    EXPECT_EQ(r3->Get(), nullptr);
    // Deleting them now must not touch the dead target (ASan guards this).
}

TEST(SafeRef, DeletingReferenceUnregistersOnlyItself)
{
    Target t;
    auto r1 = std::make_unique<SafeRef<Target>>(&t);
    auto r2 = std::make_unique<SafeRef<Target>>(&t);
    auto r3 = std::make_unique<SafeRef<Target>>(&t);
    r2.reset();
    // The middle entry is removed, and the other two keep the order in which they registered.
    ASSERT_EQ(t.GetRefs().size(), 2u);
    EXPECT_EQ(t.GetRefs()[0], r1.get());
    EXPECT_EQ(t.GetRefs()[1], r3.get());
}

TEST(SafeRef, RemovalInEitherOrderEmptiesList)
{
    // The two passes remove the first entry first and then the last entry first, so neither order
    // may leave a stale pointer behind.
    for (bool firstFirst : {true, false})
    {
        Target t;
        auto a = std::make_unique<SafeRef<Target>>(&t);
        auto b = std::make_unique<SafeRef<Target>>(&t);
        if (firstFirst)
            a.reset(), b.reset();
        else
            b.reset(), a.reset();
        EXPECT_TRUE(t.GetRefs().empty());
    }
}

TEST(SafeRef, NullAndAbsentReferences)
{
    SafeRef<Target> none(nullptr);
    EXPECT_FALSE(none);
    Target t;
    SafeRef<Target> one(&t);
    t.RemoveRef(&none); // not registered: nothing changes
    EXPECT_EQ(t.GetRefs().size(), 1u);
}

TEST(SafeRef, PointingElsewhereMovesTheRegistration)
{
    Target a;
    auto b = std::make_unique<Target>();
    SafeRef<Target> ref(&a);
    ref.Set(b.get());
    // Had the old registration stayed, a would still list a reference that now follows b.
    EXPECT_TRUE(a.GetRefs().empty());
    ASSERT_EQ(b->GetRefs().size(), 1u);
    ref.Set(b.get()); // the same target: still one registration
    EXPECT_EQ(b->GetRefs().size(), 1u);
    // The dying target sets the reference to null but leaves it usable, so it can be pointed at a
    // again.
    b.reset();
    EXPECT_EQ(ref.Get(), nullptr);
    ref.Set(&a);
    EXPECT_EQ(ref.Get(), &a);
    ref.Set(nullptr);
    EXPECT_TRUE(a.GetRefs().empty());
}
