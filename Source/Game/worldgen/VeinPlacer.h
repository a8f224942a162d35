// The vein placer: clusters of resource blocks grown cell by cell in a random flood over the
// ground of a generated world, as the "block" entries of the level description ask.
#pragma once

#include "Source/Game/world/WorldTypes.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class World;

// One "block" entry of the level description, read.
struct VeinDefinition
{
    std::string name;
    // The vein's block type; -1 when the name matches none.
    int32_t block = -1;
    // Ground block id -> index into variants.
    std::map<int32_t, size_t> variantSlot;
    std::vector<int32_t> variants;
    int32_t points = 2;
    int32_t countMin = 0;
    int32_t countMax = 10;
    int32_t rowTop = 0;
    int32_t rowBottom = 0;
    bool surface = false;
    int32_t dheight = 0;
    int32_t maxwidth = 0;
    int32_t onblock = -1;
};

class VeinPlacer
{
public:
    using Attributes = std::vector<std::pair<std::string, std::string>>;
    // What a caller adds to the placement rules (the classic generator's own copy of them); each
    // may be left empty.
    struct Rules
    {
        // The spacing kept around the start points' columns (10 applies for falling blocks near
        // the surface in any case).
        int32_t spacing = 3;
        // A start cell drawn here is drawn again, like a start in water.
        std::function<bool(int32_t x, int32_t y)> rejectStart;
        // A cell that may not be written (it leaves the frontier without growing).
        std::function<bool(int32_t x, int32_t y)> forbidden;
        // A neighbour that may not join the frontier.
        std::function<bool(int32_t x, int32_t y)> keepOut;
    };
    // A vein whose start is drawn again this many times in a row is given up (logged once).
    static constexpr int32_t kMaxStartDraws = 200;

    // Binds the world, empties the lists, looks up "stone"; the start points are the world's.
    void Init(World& world);
    void SetRules(Rules rules) { m_rules = std::move(rules); }
    void SetStartPoints(std::vector<CellPos> points) { m_startPoints = std::move(points); }
    // Reads the definitions from the level description of the level configuration; none when it
    // does not load or lacks "level" or "blocks".
    void LoadVeins();
    // Reads one definition per entry; an entry with no block and no variant, or with a "range"
    // that is neither "surface" nor two values, is logged and left out.
    void ReadDefinitions(const std::vector<Attributes>& entries);
    // Reads one entry; false (with the reason) when it is left out.
    bool ReadDefinition(const Attributes& entry, VeinDefinition& out, std::string& why) const;
    // Places every definition's veins.
    void PlaceVeins();
    // Adds the qualifying neighbours of the cell to the frontier; true when it added any.
    bool Grow(const CellPos& cell, const std::vector<uint8_t>& marks, int32_t dheight);
    // Removes the first occurrence of the cell from the frontier, keeping the cursor on the entry
    // that followed it.
    void RemoveFromFrontier(const CellPos& cell);

    const std::vector<VeinDefinition>& GetDefinitions() const { return m_definitions; }
    const std::vector<CellPos>& GetFrontier() const { return m_frontier; }
    int32_t GetCursor() const { return m_cursor; }
    void SetFrontier(std::vector<CellPos> frontier, int32_t cursor)
    {
        m_frontier = std::move(frontier);
        m_cursor = cursor;
    }

private:
    // The open cells below the neighbour's row in the column, -1 when the column runs out.
    int32_t DropIn(int32_t column, int32_t row) const;
    int32_t ChooseBlock(const VeinDefinition& vein, int32_t x, int32_t y) const;
    void PlaceVein(const VeinDefinition& vein, int32_t k, int32_t special, int32_t wallChance,
                   std::vector<uint8_t>& marks);
    void MakeSpring(int32_t x, int32_t y, int32_t block);

    World* m_world = nullptr;
    std::vector<VeinDefinition> m_definitions;
    std::vector<CellPos> m_frontier;
    int32_t m_cursor = 0;
    int32_t m_stone = -1;
    std::vector<CellPos> m_startPoints;
    std::vector<CellPos> m_startsByColumn;
    // The mark grid's cells the current vein marked, cleared before the next one.
    std::vector<size_t> m_marked;
    Rules m_rules;
    bool m_toldGiveUp = false;
};
