// A recipe: the product resource, the ingredients laid into the 3 by 3 crafting grid, the
// workplace kind, the discovery group and upgrade chain, read from one element of
// "data/recipes.xml"; and the per-game state the trees, discovery and crafting give it.
#pragma once

#include "core/BaseString.h"
#include "core/HashString.h"

#include <cstdint>
#include <vector>

class IByteStream;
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
    // A "random" group: count ingredients are drawn from resources when the recipe is rolled.
    struct RandomGroup
    {
        std::vector<int32_t> resources;
        int32_t count = 0;
    };
    // The crafting grid's cells; a rolled recipe never holds more ingredients than this.
    static constexpr size_t kGridCells = 9;
    // Room the world's recipe list keeps beyond the file's recipes for those the recipe editor
    // adds while the game runs (the list never reallocates).
    static constexpr size_t kAddedRecipeRoom = 64;

    // Fills a blank record from one recipe element; names resolve in the resource table (the
    // world's, in its order). The product's definition records this recipe's index.
    void LoadFromXml(engXmlNode element, std::vector<VoduvResource>& resources);
    // The product's definition in the current world, or null.
    VoduvResource* GetProduct() const;

    // The recipe is open: it can be crafted now.
    bool IsAvailable() const { return enabled; }
    // A technology lists it, it has random groups, or the product is one of the kinds the
    // crafting panel always offers ("allow_voduv", "portal_block", "ne_event", "cne_event").
    bool IsCraftable() const;
    // Every ingredient resource has at least as many units in stock as grid cells it occupies.
    bool HasIngredientsInStock() const;
    // A recipe that the trees must not open yet (a secret product or a secret ingredient still
    // unknown to the colony).
    bool IsBlocked() const;
    // Draws the ingredients of a recipe with random groups anew: one distinct grid cell each, at
    // most kGridCells of them. Nothing without random groups.
    void RollRandomIngredients();
    // Opens or closes the recipe; opening gives a "magic" product's first unit (not in the
    // sandbox mode) and, for a tree root in a technology-tree game, makes its technology
    // available with announcement.
    void SetEnabled(bool value);
    // One finished craft (consumed false) or one unit of the product eaten (consumed true):
    // colony experience, the craft count, research, the quest event and "Inventory_Voduv".
    void OnCrafted(bool consumed);
    // The research credit of one craft to the technology that lists the recipe (technology-tree
    // games only).
    void AddResearch(bool consumed);

    // The per-game state the world's save keeps for the recipe, in list order: name, the flags
    // and counters, and the rolled ingredients of a recipe with random groups. False when a write
    // failed.
    bool SaveState(IByteStream& stream) const;
    // One saved record as read from a file of the current load version; found is the recipe of
    // the record's name (null when none: the record is read and dropped). False when the record
    // cannot be read.
    static bool LoadState(IByteStream& stream, std::vector<Recipe>& recipes, const std::vector<VoduvResource>& table);

    int32_t index = -1;
    HashString name;
    bool enabled = false;
    // Property number of the workplace kind ("voduv_need"); 0 none.
    int32_t workplace = 0;
    // The quest task that showing the recipe activates; empty for none.
    String quest;
    // Discovery group: 2 when the attribute is missing, 1 in a record never read.
    int32_t group = 1;
    // The upgrade chain and the rank in it (lower is better).
    HashString chain;
    int8_t priority = 0;
    std::vector<Ingredient> ingredients;
    std::vector<RandomGroup> randomGroups;
    // Resource index of the product; -1 none.
    int32_t product = -1;
    int32_t produceCount = 1;
    // The discovery requirement, "subject-count[-qualifier]" split at "-".
    std::vector<String> require;
    // Kept for the recipe editor; no rule of the game reads it.
    bool save = false;
    // The recipe exists in this game.
    bool allowed = false;
    // Excluded from discovery; only ever restored from a save.
    bool excluded = false;
    // The recipe's step in the current tree is complete.
    bool treeOpened = false;
    // A saved counter that no rule changes.
    int32_t spareCount = 0;
    bool requirementMet = false;
    int32_t requirementCount = 0;
    HashString searchGroup;
    // The "allow" value as read.
    bool allowedInData = false;
    // Shown in the crafting panel although it may not be enabled.
    bool known = false;
    int32_t craftedCount = 0;
    // The craft-tree entry and the technology that list the recipe; -1 none.
    int32_t voduvTreeRow = -1;
    int32_t voduvTreeColumn = -1;
    int32_t techIndex = -1;
    int32_t techLevel = -1;
    bool inTechTree = false;
    // The first entry of its craft-tree column without predecessors.
    bool treeRoot = false;

    // The mark the recipe book sets on a recipe, which the task-complete window counts. Stand-in:
    // set by whoever marks it until the recipe book window keeps its marks.
    bool bookMark = false;
    // How often the product was used up (a spell cast from it); not saved.
    int32_t useCount = 0;
};
