// One cell of the craft tree: the recipe of its product, the cells it leads to and those leading
// to it, and how many units its quest asks for.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

struct Recipe;

struct VoduvTreeEntry
{
    // A cell's place: (row, column).
    using Place = std::pair<int32_t, int32_t>;

    // A record of the world's recipe list; null for an empty cell or a name without recipe.
    Recipe* recipe = nullptr;
    std::vector<Place> unlocks;
    // The nodes that lead to this one ("requires" is a keyword of the language).
    std::vector<Place> prerequisites;
    int32_t count = 1;
    bool linkLeft = false;
    bool linkRight = false;
};
