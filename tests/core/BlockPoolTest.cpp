// Kept blocks of small objects: a deleted object's block serves the next one, within the bound,
// and objects of another size never take a kept block.
#include "core/BlockPool.h"
#include "core/Container.h"
#include "core/ReferenceCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

namespace
{
struct Pooled : ReferenceCount
{
    static void* operator new(size_t size) { return BlockPool<Pooled, 4>::Take(size); }
    static void operator delete(void* block, size_t size) { BlockPool<Pooled, 4>::Give(block, size); }
    explicit Pooled(int v) : value(v) {}
    int value = 0;
};

// Larger than its base: it takes its own blocks from the heap.
struct LargerPooled : Pooled
{
    explicit LargerPooled(int v) : Pooled(v) {}
    char extra[64] = {};
};

TEST(BlockPool, DeletedBlockServesTheNextObject)
{
    Pooled* first = new Pooled(1);
    void* const block = first;
    delete first;
    EXPECT_EQ((BlockPool<Pooled, 4>::KeptCount()), 1u);
    Pooled* second = new Pooled(2);
    EXPECT_EQ(static_cast<void*>(second), block);
    EXPECT_EQ(second->value, 2);
    EXPECT_EQ((BlockPool<Pooled, 4>::KeptCount()), 0u);
    delete second;
}

TEST(BlockPool, KeepsAtMostItsBound)
{
    std::vector<Pooled*> made;
    for (int i = 0; i < 10; ++i)
        made.push_back(new Pooled(i));
    for (Pooled* one : made)
        delete one;
    EXPECT_EQ((BlockPool<Pooled, 4>::KeptCount()), 4u);
    // The kept blocks are handed out again, each to one object only.
    std::vector<Pooled*> again;
    for (int i = 0; i < 6; ++i)
        again.push_back(new Pooled(100 + i));
    for (size_t i = 0; i < again.size(); ++i)
    {
        EXPECT_EQ(again[i]->value, 100 + static_cast<int>(i));
        for (size_t j = i + 1; j < again.size(); ++j)
            EXPECT_NE(again[i], again[j]);
    }
    for (Pooled* one : again)
        delete one;
}

TEST(BlockPool, LargerDerivedObjectsNeverTakeAKeptBlock)
{
    delete new Pooled(1);
    const size_t kept = BlockPool<Pooled, 4>::KeptCount();
    ASSERT_GE(kept, 1u);
    Ref<Pooled> larger(new LargerPooled(7));
    EXPECT_EQ((BlockPool<Pooled, 4>::KeptCount()), kept);
    larger = nullptr;
    // Its block went back to the heap, not to the shelf of the smaller size.
    EXPECT_EQ((BlockPool<Pooled, 4>::KeptCount()), kept);
}

TEST(BlockPool, ObjectsMadeOnOneThreadGoOnAnother)
{
    std::vector<Pooled*> made;
    std::thread maker([&made] {
        for (int i = 0; i < 3; ++i)
            made.push_back(new Pooled(i));
        // A block kept on this thread's shelf is freed when the thread ends.
        delete new Pooled(9);
    });
    maker.join();
    const size_t before = BlockPool<Pooled, 4>::KeptCount();
    for (Pooled* one : made)
        delete one;
    EXPECT_EQ((BlockPool<Pooled, 4>::KeptCount()), std::min<size_t>(before + 3, 4));
}
} // namespace

namespace
{
// A family of classes of several sizes sharing one size-class pool: 32 bytes and up in classes of
// 16, four classes (up to 80 bytes), two blocks kept a class.
using FamilyBlocks = SizeClassPool<struct FamilyTag, 32, 16, 4, 2>;
struct FamilyBase
{
    static void* operator new(size_t size) { return FamilyBlocks::Take(size); }
    static void operator delete(void* block, size_t size) { FamilyBlocks::Give(block, size); }
    virtual ~FamilyBase() = default;
    int value = 0;
};
template <size_t Extra>
struct FamilyMember : FamilyBase
{
    char extra[Extra] = {};
};

TEST(SizeClassPool, SizesRoundUpToTheirClass)
{
    struct Case
    {
        size_t size;
        size_t expected;
    };
    for (const Case c :
         {Case{1, 0}, Case{32, 0}, Case{33, 1}, Case{48, 1}, Case{49, 2}, Case{80, 3}, Case{81, 4}, Case{5000, 4}})
        EXPECT_EQ(FamilyBlocks::ClassOf(c.size), c.expected) << c.size;
    EXPECT_EQ(FamilyBlocks::kNoClass, 4u);
    EXPECT_EQ(FamilyBlocks::BlockBytes(2), 64u);
}

TEST(SizeClassPool, DerivedObjectsOfOneClassShareItsBlocks)
{
    // Deleted through the base: the virtual destructor hands over the derived size.
    FamilyBase* first = new FamilyMember<40>();
    void* const block = first;
    const size_t keptBefore = FamilyBlocks::KeptCount(sizeof(FamilyMember<40>));
    delete first;
    EXPECT_EQ(FamilyBlocks::KeptCount(sizeof(FamilyMember<40>)), keptBefore + 1);
    // Another class of the family of a size in the same class takes the block.
    ASSERT_EQ(FamilyBlocks::ClassOf(sizeof(FamilyMember<40>)), FamilyBlocks::ClassOf(sizeof(FamilyMember<48>)));
    FamilyBase* second = new FamilyMember<48>();
    EXPECT_EQ(static_cast<void*>(second), block);
    // One of another class does not.
    ASSERT_NE(FamilyBlocks::ClassOf(sizeof(FamilyMember<40>)), FamilyBlocks::ClassOf(sizeof(FamilyMember<60>)));
    FamilyBase* third = new FamilyMember<60>();
    EXPECT_NE(static_cast<void*>(third), block);
    delete second;
    delete third;
}

TEST(SizeClassPool, SizesPastTheLastClassAreNeverKept)
{
    using Huge = FamilyMember<200>;
    ASSERT_EQ(FamilyBlocks::ClassOf(sizeof(Huge)), FamilyBlocks::kNoClass);
    delete new Huge();
    EXPECT_EQ(FamilyBlocks::KeptCount(sizeof(Huge)), 0u);
    // Each class keeps at most its bound.
    std::vector<FamilyBase*> made;
    for (int i = 0; i < 5; ++i)
        made.push_back(new FamilyMember<8>());
    for (FamilyBase* one : made)
        delete one;
    EXPECT_EQ(FamilyBlocks::KeptCount(sizeof(FamilyMember<8>)), 2u);
}
} // namespace

namespace
{
struct HandlerTarget
{
    void Call() { ++calls; }
    int calls = 0;
};
} // namespace

// A member handler deleted through its interface, as a task deletes the handler it was given,
// leaves its block for the next handler of its type.
TEST(BlockPool, HandlerDeletedThroughItsInterfaceServesTheNext)
{
    using Handler = Container<HandlerTarget, void()>;
    HandlerTarget target;
    IContainer* first = new Handler(&target, &HandlerTarget::Call);
    void* const block = static_cast<Handler*>(first);
    const size_t kept = BlockPool<Handler>::KeptCount();
    delete first;
    EXPECT_EQ(BlockPool<Handler>::KeptCount(), kept + 1);
    IContainer* second = new Handler(&target, &HandlerTarget::Call);
    EXPECT_EQ(static_cast<void*>(static_cast<Handler*>(second)), block);
    EXPECT_EQ(BlockPool<Handler>::KeptCount(), kept);
    IContainer* copy = second->Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(static_cast<Handler*>(copy)->Object(), &target);
    delete copy;
    delete second;
    EXPECT_EQ(BlockPool<Handler>::KeptCount(), kept + 2);
}

// A shared object made through the pool's allocator: the block of one let go (object and counts
// in one) serves the next, which starts with its own value and counts; a weak reference keeps the
// block until it goes too.
TEST(BlockPoolAllocator, ASharedObjectLetGoServesTheNext)
{
    struct Sound
    {
        explicit Sound(int v) : value(v) {}
        int value = 0;
    };
    std::shared_ptr<Sound> first = std::allocate_shared<Sound>(BlockPoolAllocator<Sound>(), 1);
    const void* const block = first.get();
    std::weak_ptr<Sound> watcher = first;
    first.reset();
    std::shared_ptr<Sound> other = std::allocate_shared<Sound>(BlockPoolAllocator<Sound>(), 2);
    EXPECT_NE(static_cast<const void*>(other.get()), block) << "a weak reference still holds the block";
    watcher.reset();
    other.reset();
    std::shared_ptr<Sound> next = std::allocate_shared<Sound>(BlockPoolAllocator<Sound>(), 3);
    EXPECT_EQ(next->value, 3);
    EXPECT_EQ(next.use_count(), 1);
    std::shared_ptr<Sound> last = std::allocate_shared<Sound>(BlockPoolAllocator<Sound>(), 4);
    const std::vector<const void*> blocks{next.get(), last.get()};
    EXPECT_NE(std::find(blocks.begin(), blocks.end(), block), blocks.end()) << "a kept block is used again";
    EXPECT_NE(next.get(), last.get());
}

// Blocks kept ready before the first objects of a type: the first ones made take them, no more
// than the pool's most are kept, and a made object starts with its own value.
TEST(BlockPool, BlocksKeptReadyServeTheFirstObjects)
{
    struct Ready
    {
        static void* operator new(size_t size) { return BlockPool<Ready, 4>::Take(size); }
        static void operator delete(void* block, size_t size) { BlockPool<Ready, 4>::Give(block, size); }
        explicit Ready(int v) : value(v) {}
        int value = 0;
    };
    BlockPool<Ready, 4>::KeepBlocks(3);
    EXPECT_EQ((BlockPool<Ready, 4>::KeptCount()), 3u);
    std::vector<Ready*> made;
    for (int i = 0; i < 3; ++i)
        made.push_back(new Ready(i));
    EXPECT_EQ((BlockPool<Ready, 4>::KeptCount()), 0u) << "the kept blocks were taken";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(made[static_cast<size_t>(i)]->value, i);
    for (Ready* one : made)
        delete one;
    EXPECT_EQ((BlockPool<Ready, 4>::KeptCount()), 3u);
    BlockPool<Ready, 4>::KeepBlocks(10);
    EXPECT_EQ((BlockPool<Ready, 4>::KeptCount()), 4u);
}
