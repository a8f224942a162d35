// The trees of the block world: growth, new trees and their state in the save.
// Stand-in: made for a world by the world's services stage; it lists the tree kinds and takes
// tree records (a hero plants trees through it). Growing the trees, reading the kinds from the
// world's data and saving the records come with the environment.
#pragma once

#include "core/ReferenceCount.h"

#include <algorithm>
#include <cstdint>
#include <vector>

class World;

class Trees : public ReferenceCount
{
public:
    // A kind of tree: its block type index and its full size.
    struct Kind
    {
        int32_t blockIndex = -1;
        int32_t size = 0;
    };
    // A growing tree: its cell, its growth, its stage and its block type index.
    struct Record
    {
        int32_t x = 0;
        int32_t y = 0;
        int32_t growth = 0;
        int32_t stage = 0;
        int32_t blockIndex = -1;
    };

    explicit Trees(World* world) : m_world(world) {}
    World* GetWorld() const { return m_world; }
    // The world's frame update; nothing yet.
    void Update(float dt) { (void)dt; }

    const std::vector<Kind>& GetKinds() const { return m_kinds; }
    void AddKind(const Kind& kind) { m_kinds.push_back(kind); }
    // Adds the record unless a record stands at its cell already; whether it was added.
    bool RegisterTree(const Record& record)
    {
        const bool taken = std::any_of(m_records.begin(), m_records.end(),
                                       [&](const Record& r) { return r.x == record.x && r.y == record.y; });
        if (!taken)
            m_records.push_back(record);
        return !taken;
    }
    const std::vector<Record>& GetRecords() const { return m_records; }

private:
    World* m_world;
    std::vector<Kind> m_kinds;
    std::vector<Record> m_records;
};
