// The recipe book: the recipes' progress and the technology tree.
// Stand-in: the saved record of a book without progress, and the opening and closing of the
// current world's recipe records; the counters, the indexes, the start marks and the technology
// tree come with the items.
#pragma once

#include "core/BaseString.h"
#include "core/HashString.h"
#include "core/Singleton.h"

#include <cstdint>
#include <vector>

class IByteStream;

class Reciper : public IInstance<Reciper>
{
public:
    // The skill-scroll drop, dug-resource, sandbox group, sandbox upper-group and recipe drop
    // counters (int32 each), then the technology byte: 1 in a technology-tree game, followed by
    // the number of node records (0: the tree is not built yet). False when a write failed.
    bool SaveState(IByteStream& stream, bool technologyTree) const;

    // A resource was found at a cell: the book shows the "new_recipe" notices of the recipes it
    // unlocks. Stand-in: the finds are recorded in order until the book keeps its recipes' notices.
    struct Find
    {
        int32_t x = 0;
        int32_t y = 0;
        int32_t resource = -1;
        String text;
    };
    void OnResourceFound(int32_t x, int32_t y, int32_t resource, const String& text)
    {
        m_finds.push_back(Find{x, y, resource, text});
    }
    const std::vector<Find>& GetFinds() const { return m_finds; }

    // ---- The current world's recipe records ----
    // The recipe at the index of the world's recipe table may be crafted; an index out of range
    // (-1 among them) is ignored.
    void EnableRecipe(int32_t index);
    // Opens or closes the recipe of the name (a recipe's own name, else the recipe that makes the
    // resource of that name); an unknown name is ignored. clearNew: the recipe's "new" mark goes
    // too (the mark comes with crafting).
    void OpenRecipe(const HashString& name);
    void CloseRecipe(const HashString& name, bool clearNew);
    // Links every product resource to the recipe that makes it (the last of several), as the
    // recipe table does when it is read.
    void LinkProducts();
    // The lookup indexes of the recipes. Stand-in until crafting indexes the
    // book: counted.
    void RebuildIndexes() { ++m_indexRebuilds; }
    int GetIndexRebuilds() const { return m_indexRebuilds; }
    // The recipes open at the start of a level (the tree roots and the start recipe). Stand-in:
    // the start recipes come with crafting; counted.
    void InitStartRecipes() { ++m_startMarks; }
    int GetStartMarks() const { return m_startMarks; }

    // The product of the recipe was used (a spell cast): the technology progress and the quest
    // events of the use. Stand-in: the uses are recorded in order until the book keeps its
    // technology tree.
    void OnRecipeUsed(int32_t recipe) { m_uses.push_back(recipe); }
    const std::vector<int32_t>& GetUses() const { return m_uses; }

private:
    std::vector<Find> m_finds;
    int m_indexRebuilds = 0;
    int m_startMarks = 0;
    std::vector<int32_t> m_uses;
};
