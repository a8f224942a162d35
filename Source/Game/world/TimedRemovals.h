// Blocks that disappear at a game-clock time: the records in the order they were stored, with a
// map from grid index to record so that a cell holds one record at most.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

// A block that disappears from its cell once the game clock passes the time.
struct WorldTimedRemoval
{
    int32_t blockIndex = -1;
    int32_t index = 0;
    uint8_t started = 0;
    float time = 0.0f;
};

// The container. A record's grid index is its key: change it only through Insert.
class TimedRemovals
{
public:
    using Records = std::vector<WorldTimedRemoval>;

    // Stores the record under its grid index: a record already stored there is replaced in its
    // place, otherwise the record is appended.
    void Insert(const WorldTimedRemoval& record);
    // The record of the grid index, or null.
    WorldTimedRemoval* Find(int32_t gridIndex);
    const WorldTimedRemoval* Find(int32_t gridIndex) const;
    // Takes out the record at the position: the later records move up by one, and so do their
    // map entries. A position past the end changes nothing.
    void RemoveAt(size_t position);
    void clear();
    size_t size() const { return m_records.size(); }
    bool empty() const { return m_records.empty(); }
    WorldTimedRemoval& operator[](size_t position) { return m_records[position]; }
    const WorldTimedRemoval& operator[](size_t position) const { return m_records[position]; }
    Records::const_iterator begin() const { return m_records.begin(); }
    Records::const_iterator end() const { return m_records.end(); }
    // The map's position of the grid index; -1 when it holds none.
    int32_t PositionOf(int32_t gridIndex) const;

private:
    Records m_records;
    std::map<int32_t, int32_t> m_positions;
};
