// The storage of small objects that are made and deleted again and again (a job's record, a
// started sound, a queued path search): a deleted object's block is kept on its thread's shelf and
// the next object of the type made there takes it instead of allocating. A class uses it from its
// own operator new and delete:
//     static void* operator new(size_t size) { return BlockPool<Thing>::Take(size); }
//     static void operator delete(void* block, size_t size) { BlockPool<Thing>::Give(block, size); }
// Only blocks of exactly the type's size are kept (a derived class that is larger takes its own
// from the heap), at most Kept of them a thread; the others go back to the heap. Every block comes
// from the heap one by one, so any thread may give any block back, also after the shelf of the
// thread that made it is gone.
#pragma once

#include <array>
#include <cstddef>
#include <new>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define QM_POOL_POISON(block, size) ASAN_POISON_MEMORY_REGION(block, size)
#define QM_POOL_UNPOISON(block, size) ASAN_UNPOISON_MEMORY_REGION(block, size)
#else
#define QM_POOL_POISON(block, size) ((void)(block), (void)(size))
#define QM_POOL_UNPOISON(block, size) ((void)(block), (void)(size))
#endif

template <class T, size_t Kept = 256>
class BlockPool
{
public:
    static void* Take(size_t size)
    {
        Shelf* shelf = ShelfIfAlive();
        if (size != sizeof(T) || !shelf || shelf->blocks.empty())
            return ::operator new(size);
        void* block = shelf->blocks.back();
        shelf->blocks.pop_back();
        // A kept block is poisoned, so that the sanitizer still reports a use of a deleted object.
        QM_POOL_UNPOISON(block, sizeof(T));
        return block;
    }

    static void Give(void* block, size_t size)
    {
        if (!block)
            return;
        Shelf* shelf = ShelfIfAlive();
        if (size != sizeof(T) || !shelf || shelf->blocks.size() >= Kept)
        {
            ::operator delete(block);
            return;
        }
        QM_POOL_POISON(block, sizeof(T));
        shelf->blocks.push_back(block);
    }

    // The blocks kept on the calling thread's shelf (for tests and measurements).
    static size_t KeptCount()
    {
        const Shelf* shelf = ShelfIfAlive();
        return shelf ? shelf->blocks.size() : 0;
    }

    // Sets up the calling thread's shelf and fills it with new blocks until it keeps count of
    // them (at most Kept): the first objects of the type made there take no new storage.
    static void KeepBlocks(size_t count)
    {
        Shelf* shelf = ShelfIfAlive();
        if (!shelf)
            return;
        while (shelf->blocks.size() < count && shelf->blocks.size() < Kept)
        {
            void* block = ::operator new(sizeof(T));
            QM_POOL_POISON(block, sizeof(T));
            shelf->blocks.push_back(block);
        }
    }

private:
    struct Shelf
    {
        // Room for every kept block at once: keeping one never allocates.
        Shelf() { blocks.reserve(Kept); }
        Shelf(const Shelf&) = delete;
        Shelf& operator=(const Shelf&) = delete;
        ~Shelf()
        {
            Gone() = true;
            for (void* block : blocks)
            {
                QM_POOL_UNPOISON(block, sizeof(T));
                ::operator delete(block);
            }
        }
        std::vector<void*> blocks;
    };

    // Set once the thread's shelf has ended: objects deleted later free their blocks at once.
    static bool& Gone()
    {
        thread_local bool gone = false;
        return gone;
    }

    static Shelf* ShelfIfAlive()
    {
        if (Gone())
            return nullptr;
        thread_local Shelf shelf;
        return &shelf;
    }
};

// The storage of a family of classes made and deleted again and again (a base class and the
// classes derived from it, of many sizes): a block's size is rounded up to BaseBytes plus a whole
// number of Step bytes, and each of the Classes sizes keeps its blocks on a BlockPool shelf of its
// own. A size past the last class is the heap's alone. The base class uses it from its own
// operator new and delete (its virtual destructor hands operator delete the deleted object's
// size):
//     static void* operator new(size_t size) { return SizeClassPool<Thing, 512, 64, 16>::Take(size); }
//     static void operator delete(void* block, size_t size) { SizeClassPool<Thing, 512, 64, 16>::Give(block, size); }
template <class Family, size_t BaseBytes, size_t Step, size_t Classes, size_t Kept = 256>
class SizeClassPool
{
public:
    static constexpr size_t kNoClass = Classes;
    // The class of a size, kNoClass past the last one.
    static constexpr size_t ClassOf(size_t size)
    {
        if (size <= BaseBytes)
            return 0;
        const size_t index = (size - BaseBytes + Step - 1) / Step;
        return index < Classes ? index : kNoClass;
    }
    static constexpr size_t BlockBytes(size_t index) { return BaseBytes + index * Step; }

    static void* Take(size_t size)
    {
        const size_t index = ClassOf(size);
        return index == kNoClass ? ::operator new(size) : Shelves()[index].take();
    }
    static void Give(void* block, size_t size)
    {
        if (!block)
            return;
        const size_t index = ClassOf(size);
        if (index == kNoClass)
            ::operator delete(block);
        else
            Shelves()[index].give(block);
    }
    // The blocks kept of the size's class on the calling thread (for tests and measurements).
    static size_t KeptCount(size_t size)
    {
        const size_t index = ClassOf(size);
        return index == kNoClass ? 0 : Shelves()[index].kept();
    }

private:
    template <size_t Bytes>
    struct Block
    {
        alignas(std::max_align_t) unsigned char bytes[Bytes];
    };
    template <size_t Index>
    using ClassPool = BlockPool<Block<BlockBytes(Index)>, Kept>;
    struct Shelf
    {
        void* (*take)();
        void (*give)(void*);
        size_t (*kept)();
    };
    template <size_t Index>
    static void* TakeOf()
    {
        return ClassPool<Index>::Take(BlockBytes(Index));
    }
    template <size_t Index>
    static void GiveOf(void* block)
    {
        ClassPool<Index>::Give(block, BlockBytes(Index));
    }
    template <size_t Index>
    static size_t KeptOf()
    {
        return ClassPool<Index>::KeptCount();
    }
    template <size_t... Index>
    static constexpr std::array<Shelf, Classes> MakeShelves(std::index_sequence<Index...>)
    {
        return {Shelf{&TakeOf<Index>, &GiveOf<Index>, &KeptOf<Index>}...};
    }
    static const std::array<Shelf, Classes>& Shelves()
    {
        static constexpr std::array<Shelf, Classes> shelves = MakeShelves(std::make_index_sequence<Classes>());
        return shelves;
    }
};

// An allocator for std::allocate_shared of objects made again and again (a started sound's
// channel): the one block that holds the object and its counts comes from a BlockPool shelf of
// the block's type. Arrays come from the heap.
template <class T>
struct BlockPoolAllocator
{
    using value_type = T;

    BlockPoolAllocator() = default;
    template <class U>
    BlockPoolAllocator(const BlockPoolAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t count)
    {
        return static_cast<T*>(count == 1 ? BlockPool<T>::Take(sizeof(T)) : ::operator new(count * sizeof(T)));
    }
    void deallocate(T* block, size_t count) noexcept
    {
        if (count == 1)
            BlockPool<T>::Give(block, sizeof(T));
        else
            ::operator delete(block);
    }

    template <class U>
    bool operator==(const BlockPoolAllocator<U>&) const noexcept
    {
        return true;
    }
};

#undef QM_POOL_POISON
#undef QM_POOL_UNPOISON
