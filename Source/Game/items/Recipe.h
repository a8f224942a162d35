// A recipe: the product resource, the ingredients laid into the 3 by 3 crafting grid and the
// workplace kind, read from one element of "data/recipes.xml".
// Stand-in: reads the name, the product and its count, the ingredients, the workplace, the group
// and the allow flag; random ingredient groups, priorities, discovery requirements, the trees and
// the per-game state come with the crafting subsystem.
#pragma once

#include "core/HashString.h"

#include <cstdint>
#include <vector>

class VoduvResource;
class engXmlNode;

struct Recipe
{
    struct Ingredient
    {
        int32_t resource = -1;
        // Grid cell 1 to 9; each cell holds one unit.
        int32_t cell = 0;
    };

    // Fills a blank record from one recipe element; names resolve in the resource table (the
    // world's, in its order).
    void LoadFromXml(engXmlNode element, const std::vector<VoduvResource>& resources);
    // The product's definition in the current world, or null.
    VoduvResource* GetProduct() const;

    int32_t index = -1;
    HashString name;
    bool enabled = false;
    bool allowed = false;
    // Property number of the workplace kind ("voduv_need"); 0 none.
    int32_t workplace = 0;
    // Discovery group: 2 when the attribute is missing, 1 in a record never read.
    int32_t group = 1;
    std::vector<Ingredient> ingredients;
    // Resource index of the product; -1 none.
    int32_t product = -1;
    int32_t produceCount = 1;
    // Opened to the player (a recipe scroll found, for example). Stand-in: set by whoever opens
    // it; what an open recipe allows comes with crafting.
    bool open = false;
    // The mark the recipe book sets on a recipe, which the task-complete window counts. Stand-in:
    // set by whoever marks it until the recipe book keeps its marks.
    bool bookMark = false;
    // Enabled and its product allowed.
    bool IsAvailable() const { return enabled && allowed; }
    // How often the product was used up (a spell cast from it). Stand-in: not kept in the saved
    // state until the crafting code gives it its field there.
    int32_t useCount = 0;
    // The state the world's state block keeps for the recipe, in the order it stores it; what
    // each field means belongs to the crafting code. levelAvailable 0 in a file keeps the value.
    struct SavedState
    {
        int32_t valueA = 0;
        uint8_t byteA = 0;
        int32_t valueB = 0;
        uint8_t levelAvailable = 0;
        uint8_t byteB = 0;
        uint8_t byteC = 0;
        uint8_t byteD = 0;
        uint8_t byteE = 0;
        int32_t valueC = 0;
    };
    SavedState saved;
};
