// The forest spell: trees planted on the open ground around the cast cell, in the columns on
// screen, each growing one block every 2.5 s up to its drawn height or until something stands in
// its way. The cave god's task casts it in its forced form, which plants on any number of places.
#pragma once

#include "Source/Game/combat/MTimeredSpell.h"
#include "Source/Game/world/WorldTypes.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class Item;
class World;

class MForest : public MTimeredSpell
{
public:
    static constexpr float kGrowSeconds = 2.5f;
    static constexpr int32_t kDefaultCount = 5;
    // The player's cast needs at least this many places.
    static constexpr int32_t kMinPlaces = 3;
    // The search starts this many rows above the cell and starts no lower than this many below.
    static constexpr int32_t kRowsAbove = 5;
    static constexpr int32_t kRowsBelow = 10;
    // Ground with this many fifths of water or more takes no tree.
    static constexpr int32_t kWetFifths = 2;

    // A planted tree: the cell of its foot, the height it grows to, the blocks placed so far and
    // its block type.
    struct Tree
    {
        int32_t x = 0;
        int32_t y = 0;
        int32_t height = 0;
        int32_t grown = 0;
        int32_t blockType = -1;
    };
    // A place for a tree: the cell above the ground, and the kinds (block type, maximum height)
    // that suit it.
    struct Place
    {
        CellPos cell;
        std::vector<std::pair<int32_t, int32_t>> kinds;
    };

    // Plants trees around the cell: refused with "NoTreePlace" when fewer than kMinPlaces places
    // were found (unless forced), else "spell_forest_long" plays; the forest is made at the cell
    // and "count" trees (5 by default, at most one a place) are planted at random places with a
    // random kind and height. True when a tree was planted.
    static bool Cast(World& world, const CellPos& cell, Item* spell, bool force);
    // The places around the cell, column rings outward while a ring has a column on screen; the
    // columns by the home and the shop are left out.
    static std::vector<Place> FindPlaces(World& world, const CellPos& cell);
    // Whether a column counts as on screen (the cell's visibility by default); tests set their
    // own, null restores the default.
    using ColumnTest = std::function<bool(const CellPos& cell)>;
    static void SetColumnTest(ColumnTest test);

    // Every kGrowSeconds each growing tree gets a block on top (with the tile variant of the
    // block below) or stops where it is blocked; with nothing left to grow the forest is done,
    // its emitter winds down and it goes.
    void Update(float dt) override;

    const std::vector<Tree>& GetTrees() const { return m_trees; }
    float GetGrowTimer() const { return m_growTimer; }

private:
    std::vector<Tree> m_trees;
    float m_growTimer = kGrowSeconds;
};
