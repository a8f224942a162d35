// Painting in the rooms editor: each brush layer with erase on and off, the front tile variant,
// the water brush, a row brush cycling its pictures and children, a mirrorable block, the anchor,
// an item brush placing one entity; undo of whole strokes (entities back as the same objects,
// water full or dry, empty steps); Shift strokes, areas from a drag, the number strips and the
// segment buttons at their bounds.
#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/LevelPrism.h"
#include "Source/Game/world/World.h"
#include "Tarnex/src/Event/EngineEvent.h"
#include "framework/engBaseObject.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engRequestParam.h"
#include "tests/framework/FakeImageEngine.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Each test drives the editor as a user would: it sets the brush fields, sends pointer events at
// screen points through Stroke, and then reads the cells, water, entities or area marks of a small
// world. The world is loaded from XML written into a temporary folder. The engine pointer,
// CurrentWorld, the singletons and the working directory are process-wide, so the tests cannot
// share a process in parallel.
class RoomsPaintingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The engine is set before anything is created or loaded, and the working directory moves
        // before the loads below, because these take paths relative to it.
        engSetEngine(&engine);
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        // The fence's two pictures are the base name and the same name with a 1 appended. They
        // give it the two images that the row brush test counts on.
        for (const char16_t* picture : {u"gfx/fence", u"gfx/fence1"})
        {
            engine.AddPicture(picture, 60, 60);
            engine.existing.insert(std::u16string(picture) + u".png");
        }
        dir.Write("data/voduv_resources.xml", R"(<resources><resource name="stone"/></resources>)");
        dir.Write("data/items.xml", R"(<items><item name="chest"/></items>)");
        // One block for each kind of brush: dirt and stone are plain, lamp can be mirrored, pool
        // pours water at 3 fifths, chest_block stands for the chest item above, and fence is a row
        // with two children.
        dir.Write("data/blocks.xml", R"(<blocks>
            <block name="dirt"/><block name="stone"/>
            <block name="lamp" properties="align"/>
            <block name="pool" properties="water=3"/>
            <block name="chest_block" item="chest"/>
            <block name="fence" file="gfx/fence"><row><block name="middle_left"/><block name="bottom"/></row></block>
        </blocks>)");
        editor = new WorldEditor();
        editor->world = new World();
        World& w = *editor->world;
        w.SetEditorWorld(true);
        CurrentWorld = &w;
        w.LoadVoduvResources(String("data/voduv_resources.xml"));
        w.LoadItems(String("data/items.xml"));
        w.LoadBlocks(String("data/blocks.xml"), String(), 0);
        // Every cell used by the tests lies inside these 12 columns and 8 rows.
        w.Resize(12, 8);
        // With the camera at zero, At can turn a cell into a screen point from the zoom and the
        // cell size alone.
        w.SetCameraOffset(0.0f, 0.0f);
        editor->screen = WorldEditor::kRoomsScreen;
    }
    void TearDown() override
    {
        // The editor holds the world, so its reference goes before the singletons. The engine
        // pointer goes last, as the releases before it may still use the engine.
        editor = nullptr;
        LevelPrism::ReleaseInstance();
        Water::ReleaseInstance();
        // The process must leave the temporary folder before dir is destroyed, since some
        // platforms refuse to delete the current directory.
        std::filesystem::current_path(m_previous);
        engSetEngine(nullptr);
    }
    World& world() { return *editor->world; }
    BlockType* Block(const char* name) { return world().FindBlockTypeByName(HashString(name)); }
    // An unknown block gives -99 and not -1, because -1 is what an empty cell holds and a missing
    // block would then pass for an empty one.
    int32_t Id(const char* name) { return Block(name) ? Block(name)->id : -99; }
    // The screen point of the middle of a cell.
    vec2i At(int32_t x, int32_t y)
    {
        const float zoom = Scale::GetZoom();
        const int32_t size = world().GetCellSize();
        // Adding half a cell keeps the point away from the borders, so that the truncation cannot
        // move it to a neighbour. With a cell size of 40 and a zoom of 0.5, cell (2, 1) gives x =
        // (80 + 20) * 0.5 = 50 and y = (40 + 20) * 0.5 = 30.
        return vec2i(static_cast<int32_t>((x * size + size / 2) * zoom),
                     static_cast<int32_t>((y * size + size / 2) * zoom));
    }
    // One stroke: a press on the first cell, drags over the others, the release.
    void Stroke(std::initializer_list<CellPos> cells)
    {
        bool first = true;
        vec2i p;
        for (const CellPos& c : cells)
        {
            p = At(c.x, c.y);
            editor->OnPointer(first ? Tarnex::kPointerLeftDown : Tarnex::kPointerDrag, p.x, p.y);
            first = false;
        }
        // p still holds the point of the last cell, so the release happens there and touches no
        // further cell.
        editor->OnPointer(Tarnex::kPointerLeftUp, p.x, p.y);
    }
    const WorldCell& Cell(int32_t x, int32_t y) { return *world().GetCell(x, y); }
    size_t EntitiesAt(int32_t x, int32_t y)
    {
        // An empty reference counts as 0 without being dereferenced, because && binds tighter than
        // ?: in the sum below.
        size_t n = 0;
        for (const Ref<ItemEntity>& e : world().GetItemEntities())
            n += e && e->GetCellPos() == vec2i(x, y) ? 1 : 0;
        return n;
    }

    // Members are destroyed in reverse order, so the engine and the folder outlive the editor
    // reference.
    FakeImageEngine engine;
    testsupport::TempDir dir;
    Ref<WorldEditor> editor;

private:
    std::filesystem::path m_previous;
};

// Six rows cover three layers, each painted and erased. The brush stays dirt even when erasing, so
// a result of -1 shows that erase mode ignores the brush's block.
TEST_F(RoomsPaintingTest, EachLayerModeWithEraseOnAndOff)
{
    // Without this check a failed load would give a null brush and the id -99 throughout the
    // table.
    ASSERT_NE(Block("dirt"), nullptr);
    const int32_t stone = Id("stone"), dirt = Id("dirt");
    const struct
    {
        int32_t layer;
        bool erase;
        int32_t front;
        int32_t back;
    } cases[] = {
        {WorldEditor::kBothLayers, false, dirt, dirt}, {WorldEditor::kFrontLayer, false, dirt, stone},
        {WorldEditor::kBackLayer, false, stone, dirt}, {WorldEditor::kBothLayers, true, -1, -1},
        {WorldEditor::kFrontLayer, true, -1, stone},   {WorldEditor::kBackLayer, true, stone, -1},
    };
    for (const auto& c : cases)
    {
        // Both layers start as stone in each row, so an untouched layer reads stone, a painted one
        // dirt and an erased one -1. Painting the front layer, for example, must give dirt in
        // front and stone behind.
        world().SetFrontBlock(2, 2, stone, false);
        world().SetBackBlock(2, 2, stone);
        editor->brushBlock = Block("dirt");
        editor->brushLayer = c.layer;
        editor->eraseMode = c.erase;
        Stroke({CellPos{2, 2}});
        EXPECT_EQ(Cell(2, 2).front, c.front) << c.layer << (c.erase ? " erase" : "");
        EXPECT_EQ(Cell(2, 2).back, c.back) << c.layer << (c.erase ? " erase" : "");
        EXPECT_EQ(editor->lastPaintCell, InvalidCellPosition) << "the release forgets the stroke's cell";
    }
}

// The variants byte holds the front picture's number in its high four bits and the back one's in
// its low four. A stroke in the front layer steps the high half only.
TEST_F(RoomsPaintingTest, PaintingAgainAdvancesTheTileVariantAndAMirrorableBlockFlips)
{
    editor->brushBlock = Block("dirt");
    editor->brushLayer = WorldEditor::kFrontLayer;
    // 0x30 is front variant 3 and back variant 0. The first stroke already steps it to 4, although
    // the cell was empty, and the second to 5.
    world().SetCellVariant(4, 1, 0x30);
    Stroke({CellPos{4, 1}});
    EXPECT_EQ(Cell(4, 1).front, Id("dirt"));
    EXPECT_EQ(Cell(4, 1).variants >> 4, 4);
    Stroke({CellPos{4, 1}});
    EXPECT_EQ(Cell(4, 1).variants >> 4, 5);
    world().SetCellVariant(4, 1, 0xF2);
    // From 0xF2 the front half goes from 15 to 0 with no carry, and the back half keeps its 2,
    // which gives 0x02.
    Stroke({CellPos{4, 1}});
    EXPECT_EQ(Cell(4, 1).variants, 0x02) << "15 wraps to 0, the back variant stays";

    editor->brushBlock = Block("lamp");
    // The first stroke only places the lamp. Each later stroke finds the same block in the cell
    // and toggles the mirror flag, so the third brings back the unmirrored state.
    Stroke({CellPos{6, 1}});
    EXPECT_FALSE(world().TestCellFlags(6, 1, CellFlags::kMirrored)) << "placed first";
    Stroke({CellPos{6, 1}});
    EXPECT_TRUE(world().TestCellFlags(6, 1, CellFlags::kMirrored));
    Stroke({CellPos{6, 1}});
    EXPECT_FALSE(world().TestCellFlags(6, 1, CellFlags::kMirrored));
}

TEST_F(RoomsPaintingTest, ARowBrushCyclesItsPicturesThenItsChildren)
{
    BlockType* fence = Block("fence");
    ASSERT_NE(fence, nullptr);
    ASSERT_EQ(fence->GetImages().size(), 2u);
    ASSERT_EQ(fence->children.size(), 2u);
    editor->brushBlock = fence;
    editor->brushLayer = WorldEditor::kFrontLayer;
    // Gives the front block's name and its variant as "name/variant", with "-" for an empty cell,
    // so that one list of strings can record the whole cycle.
    const auto state = [&]() {
        const BlockType* type = world().GetFrontBlock(3, 3);
        return std::string(type ? type->name.Text().c_str() : "-") + "/" + std::to_string(Cell(3, 3).variants >> 4);
    };
    // The first expected entry is fence/1 only because the cell starts at variant 0.
    world().SetCellVariant(3, 3, 0);
    std::vector<std::string> seen;
    // The family has four states: two pictures of the fence and one for each child. Six strokes
    // therefore go once round and two steps into the next round, which shows that the cycle
    // closes.
    for (int i = 0; i < 6; ++i)
    {
        Stroke({CellPos{3, 3}});
        seen.push_back(state());
    }
    // The names come from the loaded children, so the test does not rely on how a row names them.
    const std::string left = fence->children[0]->name.Text().c_str();
    const std::string bottom = fence->children[1]->name.Text().c_str();
    // Placed with the next variant; the children have no pictures of their own, so each one shows
    // once before the next member of the family.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"fence/1", left + "/0", bottom + "/0", "fence/0", "fence/1", left + "/0"}));
}

// Water belongs to the cell and not to a layer, so the test pours with the back layer chosen and
// erases with the front one. The pool brush stays selected while erasing, and the level must go to
// 0 and not back to 3.
TEST_F(RoomsPaintingTest, TheWaterBrushPoursItsFifthsInAnyLayerAndEraseWins)
{
    editor->brushBlock = Block("pool");
    editor->brushLayer = WorldEditor::kBackLayer;
    Stroke({CellPos{5, 5}});
    EXPECT_EQ(Water::GetWaterLevel(world(), CellPos{5, 5}), 3);
    EXPECT_EQ(Cell(5, 5).front, -1) << "the water brush places no block";
    editor->eraseMode = true;
    editor->brushLayer = WorldEditor::kFrontLayer;
    Stroke({CellPos{5, 5}});
    EXPECT_EQ(Water::GetWaterLevel(world(), CellPos{5, 5}), 0);
}

// The first half keeps a dirt brush in anchor mode to show that the mode decides: the start cell
// moves and no block is painted.
TEST_F(RoomsPaintingTest, AnchorModeMovesTheStartAndAnItemBrushPlacesOneEntity)
{
    editor->brushLayer = WorldEditor::kAnchorMode;
    editor->brushBlock = Block("dirt");
    Stroke({CellPos{7, 2}});
    EXPECT_EQ(world().GetStartCell(), (CellPos{7, 2}));
    EXPECT_EQ(Cell(7, 2).front, -1);

    editor->brushLayer = WorldEditor::kBothLayers;
    editor->brushBlock = Block("chest_block");
    // A block without its item would be painted like a plain one, and the counts below would then
    // say nothing about item brushes.
    ASSERT_TRUE(editor->brushBlock->item);
    Stroke({CellPos{1, 4}});
    // The second stroke finds an entity of the same template in the cell and must add none.
    Stroke({CellPos{1, 4}});
    EXPECT_EQ(EntitiesAt(1, 4), 1u) << "one entity of the template a cell";
    EXPECT_EQ(Cell(1, 4).front, -1);
    EXPECT_EQ(Cell(1, 4).back, -1) << "an item brush paints no back block";
}

TEST_F(RoomsPaintingTest, UndoTakesBackAWholeStroke)
{
    const int32_t stone = Id("stone");
    world().SetFrontBlock(1, 1, stone, false);
    editor->brushBlock = Block("dirt");
    editor->brushLayer = WorldEditor::kFrontLayer;
    // The first cell holds stone and the other two are empty, so the undo has to restore each
    // cell's own earlier block and not one value for all three.
    Stroke({CellPos{1, 1}, CellPos{2, 1}, CellPos{3, 1}});
    EXPECT_EQ(editor->undo.GetStepCount(), 1u) << "one step a stroke";
    for (int32_t x = 1; x <= 3; ++x)
        EXPECT_EQ(Cell(x, 1).front, Id("dirt"));
    editor->Undo();
    EXPECT_EQ(Cell(1, 1).front, stone);
    EXPECT_EQ(Cell(2, 1).front, -1);
    EXPECT_EQ(Cell(3, 1).front, -1);

    // An entity erased and undone comes back as the same object; water comes back full.
    editor->brushBlock = Block("chest_block");
    Stroke({CellPos{4, 4}});
    ASSERT_EQ(EntitiesAt(4, 4), 1u);
    // A plain pointer and not a Ref, so that the test itself does not keep the erased entity
    // alive. The undo has to bring back the same object by its own means.
    ItemEntity* chest = world().GetItemEntities().back().Get();
    // The 2 set here differs from the 5 expected after the undo: a step remembers that there was
    // water, but not how much.
    Water::SetCellWater(world(), CellPos{4, 4}, 2);
    editor->eraseMode = true;
    Stroke({CellPos{4, 4}});
    EXPECT_EQ(EntitiesAt(4, 4), 0u);
    editor->Undo();
    ASSERT_EQ(EntitiesAt(4, 4), 1u);
    EXPECT_EQ(world().GetItemEntities().back().Get(), chest);
    EXPECT_EQ(Water::GetWaterLevel(world(), CellPos{4, 4}), 5) << "water comes back full";
    // The placing stroke undone removes the entity.
    editor->Undo();
    EXPECT_EQ(EntitiesAt(4, 4), 0u);

    // A press and release in anchor mode records nothing: an empty step, whose undo changes
    // nothing and removes it.
    editor->eraseMode = false;
    editor->brushLayer = WorldEditor::kAnchorMode;
    // By now each stroke has been undone, so the count is taken from an empty history and the
    // anchor stroke alone raises it.
    const size_t steps = editor->undo.GetStepCount();
    Stroke({CellPos{0, 3}});
    EXPECT_EQ(editor->undo.GetStepCount(), steps + 1);
    editor->Undo();
    EXPECT_EQ(editor->undo.GetStepCount(), steps);
    // Further undos find no step left and must simply return.
    editor->Undo();
    editor->Undo();
    editor->Undo();
}

// With Shift held, a stroke spans a rectangle between the pressed and the released cell, both
// included. It makes an area only if it covers more than one row and does not start at cell (0,
// 0), which stands for no cell.
TEST_F(RoomsPaintingTest, ShiftStrokesMakeAreasAndPaintNothing)
{
    editor->brushBlock = Block("dirt");
    editor->shiftHeld = true;
    const struct
    {
        CellPos from;
        CellPos to;
        bool made;
    } cases[] = {
        {CellPos{2, 1}, CellPos{4, 3}, true},
        {CellPos{5, 2}, CellPos{8, 2}, false}, // one row
        {CellPos{0, 0}, CellPos{3, 4}, false}, // from the invalid cell
        {CellPos{9, 6}, CellPos{7, 4}, true},  // dragged up and left
    };
    for (const auto& c : cases)
    {
        // Areas pile up from row to row, so each row compares with the count just before its own
        // stroke.
        const size_t before = world().GetRegionMarks().size();
        Stroke({c.from, c.to});
        EXPECT_EQ(world().GetRegionMarks().size(), before + (c.made ? 1 : 0)) << c.from.x << "," << c.from.y;
    }
    EXPECT_EQ(editor->undo.GetStepCount(), 0u) << "Shift strokes record and commit nothing";
    // The second case pressed and released in row 2, so a stroke that painted by mistake would
    // leave dirt there.
    for (int32_t x = 0; x < 12; ++x)
        EXPECT_EQ(Cell(x, 2).front, -1);
    // The reference is taken after the last stroke, since adding an area can move the vector's
    // elements.
    const std::vector<RegionMark>& areas = world().GetRegionMarks();
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0].x, 2) << "sorted by column";
    EXPECT_EQ(areas[0].y, 1);
    // Both ends count: columns 2 to 4 make a width of 4 - 2 + 1 = 3.
    EXPECT_EQ(areas[0].width, 3);
    EXPECT_EQ(areas[0].height, 3);
    EXPECT_EQ(areas[0].repeatMin, 1);
    EXPECT_EQ(areas[0].repeatMax, 1);
    EXPECT_EQ(areas[0].group, -1);
    // The drag from (9, 6) to (7, 4) is turned round, so the corner is the smaller value of each
    // coordinate.
    EXPECT_EQ(areas[1].x, 7);
    EXPECT_EQ(areas[1].y, 4);
    // No exact colour is expected of a new area, so only the range of its components is checked.
    for (int32_t component : {areas[0].colour.r, areas[0].colour.g, areas[0].colour.b})
    {
        EXPECT_GE(component, 10);
        EXPECT_LE(component, 255);
    }
}

TEST_F(RoomsPaintingTest, NumberStripsAndSegmentButtons)
{
    RegionMark area;
    area.x = 2;
    area.y = 1;
    area.width = 3;
    area.height = 2;
    area.repeatMin = 0;
    area.repeatMax = 0;
    area.group = -1;
    world().GetRegionMarks() = {area};
    editor->shiftHeld = true;
    const float zoom = Scale::GetZoom();
    const float cell = static_cast<float>(world().GetCellSize());
    // Inside the strip under the area, at its left edge.
    const int32_t sx = static_cast<int32_t>(2 * cell * zoom);
    // The area covers rows 1 and 2, so its lower edge is at 3 cells. Five units further down lies
    // in the strip.
    const int32_t sy = static_cast<int32_t>((3 * cell + 5) * zoom);
    // The clicks change numbers but never the list itself, so this reference holds until the area
    // is deleted at the end.
    RegionMark& marked = world().GetRegionMarks()[0];
    editor->OnPointer(Tarnex::kPointerRightDown, sx, sy);
    EXPECT_EQ(marked.group, -1) << "no number below -1";
    // A left click raises the number and a right click lowers it: from -1 two left clicks give 0
    // and then 1, and the next right click gives 0.
    editor->OnPointer(Tarnex::kPointerLeftDown, sx, sy);
    editor->OnPointer(Tarnex::kPointerLeftDown, sx, sy);
    EXPECT_EQ(marked.group, 1);
    EXPECT_FALSE(editor->leftDown) << "a strip click is no stroke";
    editor->OnPointer(Tarnex::kPointerRightDown, sx, sy);
    EXPECT_EQ(marked.group, 0);

    // The segment buttons act on the hovered area, one request a frame.
    dir.Write("Layouts/ui_editor_segment.xml", R"(<root size="40|20"><obj class="group" name="segment"/></root>)");
    editor->segmentLayout = std::make_shared<engLayout>(std::string("ui_editor_segment"));
    // Cell (3, 2) lies inside columns 2 to 4 and rows 1 to 2. The hover has to be set first, as
    // the buttons take their area from it.
    const vec2i inside = At(3, 2);
    editor->OnPointer(Tarnex::kPointerMove, inside.x, inside.y);
    ASSERT_EQ(editor->hoveredArea, 0);
    // Queues one click under the button's name, lets a frame handle it and returns the two bounds
    // as "low-high". Each call starts from the bounds the call before it left.
    const auto press = [&](const char* button) {
        editor->segmentLayout->PushRequest(nullptr, 1, button, engRequestParam::FromTextC("click"));
        editor->Frame(0.0f);
        const RegionMark& a = world().GetRegionMarks()[0];
        return std::to_string(a.repeatMin) + "-" + std::to_string(a.repeatMax);
    };
    EXPECT_EQ(press("down1"), "0-0") << "down1 at 0 changes nothing";
    EXPECT_EQ(press("down2"), "0-0") << "down2 at 0 changes nothing";
    // The bounds keep 0 <= low <= high by moving the other one along. Here low goes from 0 to 1
    // past high 0, so high becomes 1. Later high goes from 2 to 1 below low 2, so low becomes 1.
    EXPECT_EQ(press("up1"), "1-1") << "up1 above high lifts high with it";
    EXPECT_EQ(press("up2"), "1-2");
    EXPECT_EQ(press("up2"), "1-3");
    EXPECT_EQ(press("up1"), "2-3");
    EXPECT_EQ(press("down2"), "2-2");
    EXPECT_EQ(press("down2"), "1-1") << "down2 below low lowers low with it";
    EXPECT_EQ(press("down1"), "0-1");
    editor->segmentLayout->PushRequest(nullptr, 1, "del", engRequestParam::FromTextC("click"));
    // Deleting the area must also reset the hovered index, which would otherwise point past the
    // end of the list. The marked reference is invalid from here on.
    editor->Frame(0.0f);
    EXPECT_TRUE(world().GetRegionMarks().empty());
    EXPECT_EQ(editor->hoveredArea, -1);
}
} // namespace
