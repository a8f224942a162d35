// A technology tree made in the technology-tree editor and saved into a mod is the tree the game
// builds once the mod is on: each of the editor's columns a row of the game's tree, each of its
// cells a level, with the cell's key, resources, level to open and links as the editor set them.
#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/saves/ModSystem.h"
#include "tests/Game/items/RecipeTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using TechCell = WorldEditor::TechTreeCell;

class EditedTechTreeTest : public recipetest::RecipeBookTest
{
protected:
    void TearDown() override
    {
        WorldEditor::SetOpenMod("");
        RecipeBookTest::TearDown();
    }
    static TechCell Cell(int32_t column, int32_t row, const char* key, std::vector<const char*> items)
    {
        TechCell cell;
        cell.column = column;
        cell.row = row;
        cell.name = cell.title = key;
        cell.placeholder = 0;
        for (const char* item : items)
            cell.resources.push_back(WorldEditor::TechTree_Item{nullptr, item, item});
        return cell;
    }
};

TEST_F(EditedTechTreeTest, ATreeSavedInTheEditorIsTheTreeTheGameBuildsWithTheModOn)
{
    services.mode = RecipeServices::kTechTree;
    Load(SimpleRecipes(4));
    Mod("lamps", "data/readme.txt", "");
    dir.Write("mods/mods.txt", "0;lamps;enabled\n");
    // The game's own tree, which the mod's replaces.
    dir.Write("data/default_techtree.csv", "|own,p3\r\n");
    ModSystem::ClearModList();

    WorldEditor::SetOpenMod("lamps");
    Ref<WorldEditor> editor = new WorldEditor();
    WorldEditor::TechTreeFile tree;
    tree.file_name = "default_techtree.csv";
    tree.changed = 1;
    tree.columns = 2;
    tree.rows = 2;
    TechCell first = Cell(0, 0, "dig", {"p0"});
    first.up = first.down = 1;
    first.forward = 0;
    first.level = 3;
    tree.cells = {first, Cell(0, 1, "light", {"p1"}), Cell(1, 0, "forge", {"p2", "p3"})};
    editor->techTrees = {tree};
    ASSERT_TRUE(editor->SaveTechTrees());

    book->Init();
    book->BuildTechTree();
    struct Expected
    {
        int32_t row, level;
        const char* key;
        std::vector<const char*> recipes;
        int32_t requiredLevel;
        bool left, right, down;
    };
    // The game's first row is its library's; the editor's columns follow it.
    for (const Expected& e :
         {Expected{1, 0, "dig", {"r0"}, 3, true, true, false}, Expected{1, 1, "light", {"r1"}, 0, false, false, true},
          Expected{2, 0, "forge", {"r2", "r3"}, 0, false, false, true}})
    {
        const TechNode* node = book->GetTechNode(e.row, e.level);
        ASSERT_NE(node, nullptr) << e.key;
        EXPECT_EQ(node->key.Text(), String(e.key));
        ASSERT_EQ(node->recipes.size(), e.recipes.size()) << e.key;
        for (size_t i = 0; i < e.recipes.size(); ++i)
            EXPECT_EQ(node->recipes[i], &Named(e.recipes[i])) << e.key;
        EXPECT_EQ(node->requiredLevel, e.requiredLevel) << e.key;
        EXPECT_EQ(node->linkLeft, e.left) << e.key;
        EXPECT_EQ(node->linkRight, e.right) << e.key;
        EXPECT_EQ(node->linkDown, e.down) << e.key;
    }
    EXPECT_EQ(book->GetTechLevel(0).size(), 3u) << "the library's row and the editor's two columns";
}
} // namespace
