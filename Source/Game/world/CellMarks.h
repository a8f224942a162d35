// The marks of cells under a pending job: the strength left in a block being dug, or the time a
// marked cell stays marked, kept in the order they were made and found by grid index.
#pragma once

#include "core/BlockPool.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

// A mark on a cell under a pending job.
struct CellMark
{
    int32_t index = 0;
    float startTime = 0.0f;
    // Seconds a timed mark lasts; 0 makes a strength mark.
    int32_t duration = 0;
    float strength = 0.0f;
    // The strength at creation, and the rate at which the shown strength falls.
    float initialStrength = 0.0f;
    uint8_t done = 0;
    // Set by the strike after which one more strike of the same strength finishes the block; the
    // world's update plays the breaking effect and clears it (not saved).
    uint8_t breakEffect = 0;
    // What the player is shown while digging goes on (not saved): the strength shown falls towards
    // the remaining strength once the strike delay has run out; a mark not struck for over 3 s
    // is done.
    float shownStrength = 0.0f;
    float strikeDelay = 0.0f;
    float sinceStrike = 0.0f;
    // The dwarf working the mark (not saved); 0 once released.
    int32_t worker = 0;
    // Set by a strike of less than half the initial strength (not saved).
    uint8_t weakStrike = 0;
};

// The allocator of the marks' list. The list holds its marks in blocks of a few each; as the
// dwarves dig, marks are added at the end and removed near the front, so that the list would free
// one block and take a new one every few marks. Blocks of the list's size are kept on the thread's
// shelf (BlockPool) and taken again; any other size (the list's table of blocks) is the heap's.
template <class T>
struct CellMarkAllocator
{
    using value_type = T;
    // The size of the list's blocks (the standard library's deque: 512 bytes' worth of marks, or
    // one mark); a library with other blocks only takes them from the heap.
    static constexpr size_t kBlockBytes =
        (sizeof(CellMark) < 512 ? 512 / sizeof(CellMark) : size_t{1}) * sizeof(CellMark);
    struct Block
    {
        alignas(CellMark) unsigned char bytes[kBlockBytes];
    };

    CellMarkAllocator() = default;
    template <class U>
    CellMarkAllocator(const CellMarkAllocator<U>&) noexcept
    {
    }
    T* allocate(size_t n) { return static_cast<T*>(BlockPool<Block>::Take(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { BlockPool<Block>::Give(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const CellMarkAllocator<U>&) const noexcept
    {
        return true;
    }
};

// The container: the marks in creation order, their grid indices in a parallel list, and a map
// from grid index to the mark's position. A position stays valid until a mark before it is
// removed; a reference to a mark stays valid while marks are added.
class CellMarks
{
public:
    using Marks = std::deque<CellMark, CellMarkAllocator<CellMark>>;

    // The mark of the grid index, or null.
    CellMark* Find(int32_t gridIndex);
    const CellMark* Find(int32_t gridIndex) const;
    size_t count(int32_t gridIndex) const { return m_positions.count(gridIndex); }
    // The mark of the grid index; a new empty mark is appended when there is none.
    CellMark& operator[](int32_t gridIndex);
    // The mark of the grid index; throws std::out_of_range when there is none.
    CellMark& at(int32_t gridIndex);
    const CellMark& at(int32_t gridIndex) const;
    // Takes the grid index's mark out: the later marks move up by one, and so do their map
    // entries. A grid index without a mark changes nothing.
    void Remove(int32_t gridIndex);
    void clear();
    size_t size() const { return m_marks.size(); }
    bool empty() const { return m_marks.empty(); }

    // The marks in creation order, with the grid index of each at the same position.
    Marks& GetMarks() { return m_marks; }
    const Marks& GetMarks() const { return m_marks; }
    const std::vector<int32_t>& GetGridIndices() const { return m_gridIndices; }
    Marks::iterator begin() { return m_marks.begin(); }
    Marks::iterator end() { return m_marks.end(); }
    Marks::const_iterator begin() const { return m_marks.begin(); }
    Marks::const_iterator end() const { return m_marks.end(); }

private:
    using Positions = std::map<int32_t, int32_t>;

    Marks m_marks;
    std::vector<int32_t> m_gridIndices;
    Positions m_positions;
    // The map entries of removed marks, kept for the next marks: a dwarf's every new dig order
    // makes a mark and its finished block removes it again.
    std::vector<Positions::node_type> m_keptPositions;
};
