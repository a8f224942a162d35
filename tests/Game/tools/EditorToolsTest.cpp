// The editors' shared pieces: the undo stack of painted cells, the typed clipboard and the shared
// list of brush categories.
#include "Source/Game/tools/BrushCategory.h"
#include "Source/Game/tools/EditorClipboard.h"
#include "Source/Game/tools/EditorUndoStack.h"
#include "Source/Game/world/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Writes a step's blocks back into the world (the world editor's undo also restores water and
// entities).
void Restore(World& world, const EditorUndoStack::Step& step)
{
    EditorUndoStack::Restore(step, [&world](const EditorUndoStack::SavedCell& record) {
        if (WorldCell* cell = world.GetCell(record.cell.x, record.cell.y))
        {
            cell->front = static_cast<int16_t>(record.front);
            cell->back = static_cast<int16_t>(record.back);
        }
    });
}

World& SmallWorld(World& world)
{
    world.ResizeKeep(6, 4);
    for (int32_t x = 0; x < 6; ++x)
        world.GetCell(x, 1)->front = static_cast<int16_t>(x);
    return world;
}
} // namespace

TEST(EditorUndoStackTest, AStepRestoresTheFirstStateOfEveryCellItRecorded)
{
    World world;
    SmallWorld(world);
    EditorUndoStack undo;
    EditorUndoStack::Step step;
    EXPECT_FALSE(undo.Pop(step)) << "nothing to undo";
    // A stroke over two cells, one of them painted twice (both records kept); a cell outside the
    // grid is not recorded.
    undo.RecordCell(world, CellPos{1, 1});
    world.GetCell(1, 1)->front = 40;
    world.GetCell(1, 1)->water = 0x03;
    undo.RecordCell(world, CellPos{1, 1});
    world.GetCell(1, 1)->front = 41;
    undo.RecordCell(world, CellPos{2, 1});
    world.GetCell(2, 1)->back = 7;
    undo.RecordCell(world, CellPos{9, 9});
    ASSERT_EQ(undo.GetPending().size(), 3u);
    EXPECT_FALSE(undo.GetPending()[0].water);
    EXPECT_TRUE(undo.GetPending()[1].water) << "any level of water counts";
    EXPECT_EQ(undo.GetPending()[1].front, 40);
    undo.Commit();
    undo.Commit(); // an empty step is a step too
    EXPECT_EQ(undo.GetStepCount(), 2u);
    ASSERT_TRUE(undo.Pop(step));
    EXPECT_TRUE(step.empty());
    // A second stroke, then one that is cleared before it is committed.
    undo.RecordCell(world, CellPos{3, 1});
    world.GetCell(3, 1)->front = -1;
    undo.Commit();
    undo.RecordCell(world, CellPos{4, 1});
    undo.ClearPending();
    EXPECT_TRUE(undo.GetPending().empty());
    EXPECT_EQ(undo.GetStepCount(), 2u);

    ASSERT_TRUE(undo.Pop(step));
    Restore(world, step);
    EXPECT_EQ(world.GetCell(3, 1)->front, 3);
    EXPECT_EQ(world.GetCell(1, 1)->front, 41) << "the older step stays";
    ASSERT_TRUE(undo.Pop(step));
    Restore(world, step);
    EXPECT_EQ(world.GetCell(1, 1)->front, 1) << "the first record of a cell is written last";
    EXPECT_EQ(world.GetCell(2, 1)->back, -1);
    EXPECT_FALSE(undo.Pop(step));

    // The last recorded cell is handed back first.
    undo.RecordCell(world, CellPos{5, 1});
    undo.RecordCell(world, CellPos{0, 1});
    undo.Commit();
    ASSERT_TRUE(undo.Pop(step));
    std::vector<CellPos> order;
    EditorUndoStack::Restore(step, [&order](const EditorUndoStack::SavedCell& r) { order.push_back(r.cell); });
    EXPECT_EQ(order, (std::vector<CellPos>{CellPos{0, 1}, CellPos{5, 1}}));
}

TEST(EditorClipboardTest, PastesOnlyWhatWasCopiedAsTheKindAsked)
{
    EditorClipboard clipboard;
    EXPECT_TRUE(clipboard.HasKind(""));
    EXPECT_EQ(clipboard.Get("drops"), "");
    clipboard.Set("stone-2|4-50", "drops");
    EXPECT_TRUE(clipboard.HasKind("drops"));
    EXPECT_FALSE(clipboard.HasKind("Drops"));
    EXPECT_EQ(clipboard.Get("drops"), "stone-2|4-50");
    EXPECT_EQ(clipboard.Get("properties"), "");
    clipboard.Set("a=1", "properties");
    EXPECT_EQ(clipboard.Get("drops"), "");
    EXPECT_EQ(clipboard.Get("properties"), "a=1");
}

TEST(BrushCategoryTest, EveryCleanupRunsBeforeAnyCategoryIsDeleted)
{
    std::vector<std::string> calls;
    for (const char* name : {"walls", "floors", "plain"})
    {
        auto* category = new Editor::BrushCategory();
        category->name = name;
        category->resources.resize(2);
        if (std::string(name) != "plain")
            category->cleanup = [&calls](Editor::BrushCategory& c) {
                // The other categories are all still there.
                calls.push_back(c.name + ":" + std::to_string(Editor::BrushCategories().size()));
            };
        Editor::BrushCategories().push_back(category);
    }
    Editor::ClearBrushCategories();
    EXPECT_EQ(calls, (std::vector<std::string>{"walls:3", "floors:3"}));
    EXPECT_TRUE(Editor::BrushCategories().empty());
    Editor::ClearBrushCategories();
    EXPECT_EQ(calls.size(), 2u);
}
