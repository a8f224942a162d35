// The cells where blocks were broken and when the colony last passed each of them: the world
// records every block its colony breaks, the dwarves refresh the cells they pass, and the monster
// spawners look for dug-out cells that nobody visited for a while. Saved with the world file.
#pragma once

#include "Source/Game/world/WorldTypes.h"
#include "core/Singleton.h"

#include <cstdint>
#include <map>
#include <vector>

class IByteStream;
class IGameWorld;

class CrashVisitHistory : public IInstance<CrashVisitHistory>
{
public:
    // One broken cell: the world clock when it was last seen, and its grid index. An entry keeps
    // its place in the list for good.
    struct Entry
    {
        float time = 0.0f;
        int32_t index = 0;
    };

    CrashVisitHistory();

    // A block was broken at the cell of the grid index: the cell becomes the last broken one, and
    // its entry (made on its first break) takes the world clock.
    void RecordCrash(const CellPos& cell, int32_t gridIndex);
    // The same for a cell of the world.
    void RecordCrash(const IGameWorld& world, const CellPos& cell);
    // Makes room for the slots of a grid of the cell count and for the entries of many broken
    // cells, so that the first break of a cell inside it allocates nothing. RecordCrash of a world
    // does it.
    void ReserveCells(int32_t cellCount);
    // The colony passes the cell: a known cell takes the world clock; other cells are ignored.
    void Touch(int32_t gridIndex);
    void Touch(const IGameWorld& world, const CellPos& cell);
    const CellPos& GetLastCrashCell() const { return m_lastCrash; }
    const std::vector<Entry>& GetEntries() const { return m_entries; }

    // The number of entries, each entry's time (float32) and grid index (int32), then the end
    // marker 0x7FFFFFFF. False when a write failed.
    bool SaveState(IByteStream& stream) const;
    // Replaces the history with the record's entries, each seen now (the stored times are read and
    // not used), and reads the end marker. A count that the rest of the record cannot hold, or a
    // failed read, answers false and keeps the entries read so far.
    bool LoadState(IByteStream& stream);

private:
    // The entry slot of the grid index; -1 when the index has no entry.
    int32_t FindSlot(int32_t gridIndex) const;
    // Gives the grid index the slot unless it has one already.
    void AddSlot(int32_t gridIndex, int32_t slot);

    // The entry slot by grid index (-1 for none) for the indices of the reserved grid, and a map
    // for any other index (a record of a larger grid).
    std::vector<int32_t> m_cellSlots;
    std::map<int32_t, int32_t> m_otherSlots;
    std::vector<Entry> m_entries;
    // The entries ReserveCells makes room for at most.
    static constexpr size_t kEntriesRoom = 4096;
    CellPos m_lastCrash{0, 0};
};
