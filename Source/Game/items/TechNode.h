// One technology of the technology tree: its key and title, its place (row, level), the recipes it
// opens, the nodes it leads to and those leading to it, and its research state.
#pragma once

#include "core/BaseString.h"
#include "core/HashString.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

struct Recipe;

struct TechNode
{
    enum State : int32_t
    {
        kClosed = 0,
        // Being researched: its recipes are open.
        kAvailable = 1,
        kOpened = 2,
    };
    // A node's place: (row, level).
    using Place = std::pair<int32_t, int32_t>;

    // Empty for library nodes and for cells with a single part.
    HashString key;
    String title;
    int32_t row = 0;
    int32_t level = 0;
    // Records of the world's recipe list, which is never reallocated while the tree exists.
    std::vector<Recipe*> recipes;
    std::vector<Place> unlocks;
    // The nodes that lead to this one ("requires" is a keyword of the language).
    std::vector<Place> prerequisites;
    // 1 for nodes read from the table, 0 for library nodes.
    int32_t shown = 0;
    float progress = 0.0f;
    int32_t state = kClosed;
    int32_t previousState = kClosed;
    // Colony level at which the node becomes available; 0 none.
    int32_t requiredLevel = 0;
    bool linkLeft = false;
    bool linkRight = false;
    bool linkDown = false;
    // Kept for the technology-tree window.
    std::array<int32_t, 4> windowValues{};
    // Researched through the library building.
    bool library = false;
};
