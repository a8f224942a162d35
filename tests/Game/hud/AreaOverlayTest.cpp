// The world-space area overlays: their parameters, the cells of each shape, the draw gate and the
// squares drawn.
#include "Source/Game/hud/UIDrawBewareBehaviour.h"
#include "Source/Game/hud/UIDrawRadiusBehaviour.h"
#include "Source/Game/hud/UIDrawRectBehaviour.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "core/Config.h"
#include "framework/engInput.h"
#include "tests/Game/render/RecordingRenderEngine.h"
#include "tests/Game/world/GridTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Cells = std::vector<vec2i>;

// Joins the cells in the order given, so comparing two texts checks the order of the walk as well
// as the set of cells; no cells give an empty text.
std::string Text(const Cells& cells)
{
    std::string out;
    for (const vec2i& c : cells)
        out += "(" + std::to_string(c.x) + "," + std::to_string(c.y) + ")";
    return out;
}

// Centred on (10,10), so the radii tested here stay at positive coordinates: radius 5 spans 5 to
// 15.
Cells Disc(int32_t radius)
{
    Cells cells;
    AreaOverlay::ForEachDiscCell(vec2i(10, 10), radius, [&](const vec2i& c) { cells.push_back(c); });
    return cells;
}

// The behaviour attached to a fresh object at the cell, awoken and started with the parameters.
template <class B>
B* Attach(GameObject& object, const std::string& params)
{
    auto* behaviour = new B();
    // The text must be in place before the update, because the behaviour reads its parameters when
    // it starts. An update of zero seconds is enough to start it.
    behaviour->SetConfigText(String("<root>" + params + "</root>"));
    object.AddComponent(behaviour);
    object.SetAwoken(true);
    object.Update(0.0f);
    return behaviour;
}

// Fixture for overlays over a painted grid. A behaviour's Render only queues an entry on layer 98,
// and only if the draw gate lets it; Queued counts those entries, and DrawQueued runs the layers
// to see which shapes they become. The manager, renderer, config and cursor are shared by the
// whole process, so they are set up or put back around each test.
class AreaOverlayTest : public worldtest::GridTableTest
{
protected:
    void SetUp() override
    {
        GridTableTest::SetUp();
        // Objects and the world count cells of one size, as in the game.
        Config::Instance()->blocksize = 60;
        manager = new GameObjectManager();
    }
    void TearDown() override
    {
        // The manager goes first, while the renderer, the config and the world that its objects
        // may refer to are still there.
        delete GameObjectManager::InstanceIfExists();
        Render::ReleaseInstance();
        Scale::ReleaseInstance();
        // A cursor left over some cell could open the hover gate in a later test.
        engInput::Instance()->cursor[0] = engInput::Instance()->cursor[1] = 0;
        Config::ReleaseInstance();
        GridTableTest::TearDown();
    }
    // An object standing on the cell, one cell large.
    GameObject* ObjectAt(const CellPos& cell)
    {
        auto* object = new GameObject(String("o"), true, false);
        object->GetTransform()->SetCell(cell.x, cell.y);
        // The size rectangle follows the transform, so it is synced after the cell is set; the
        // pointer tests rely on that rectangle.
        object->SyncSizeToTransform();
        return object;
    }
    size_t Queued() const { return Render::Instance()->GetItems(98).size(); }
    // Draws the queued overlays into a recording engine and gives its quads and lines.
    std::vector<std::string> DrawQueued()
    {
        RecordingRenderEngine recorder;
        engSetEngine(&recorder);
        Render::Instance()->DrawLayers(0, 98, nullptr);
        // The fixture's engine goes back before the recorder leaves scope, or the global engine
        // would point at a destroyed object.
        engSetEngine(&engine);
        std::vector<std::string> shapes;
        for (const std::string& call : recorder.calls)
        {
            // Colour calls are not returned as shapes. Each one before the first shape overwrites
            // lastColour and later ones are dropped, so a colour set back after drawing does not
            // hide the one drawn with.
            if (call.rfind("SetColor", 0) != 0)
                shapes.push_back(call);
            else if (shapes.empty())
                lastColour = call;
        }
        return shapes;
    }

    GameObjectManager* manager = nullptr;
    // The last colour set before the first shape of the last DrawQueued.
    std::string lastColour;
};
} // namespace

TEST(AreaOverlayCells, DiscCellCountsByRadius)
{
    // A negative radius gives no cells and 0 gives the centre alone. The counts match the cells
    // whose centre distance is at most the radius: for radius 2 the rows hold 1, 3, 5, 3 and 1
    // cells, 13 in all.
    const struct
    {
        int32_t radius;
        size_t cells;
    } cases[] = {{-1, 0}, {0, 1}, {1, 5}, {2, 13}, {3, 29}, {5, 81}};
    for (const auto& c : cases)
        EXPECT_EQ(Disc(c.radius).size(), c.cells) << "radius " << c.radius;
    // Rows from top to bottom, left to right within a row: a plus sign for radius 1.
    EXPECT_EQ(Text(Disc(1)), "(10,9)(9,10)(10,10)(11,10)(10,11)");
    // A radius from data far beyond any world is held to the reach instead of stalling a frame.
    size_t huge = 0;
    AreaOverlay::ForEachDiscCell(vec2i(0, 0), 2000000000, [&](const vec2i&) { ++huge; });
    // A disc of radius kMaxReach holds about 3.14 times its square. The upper bound is the square
    // around the disc and the lower one is 3 times the squared reach, so together they show that
    // the radius was cut to the reach and the disc was still walked in full.
    EXPECT_LT(huge, size_t{4} * (AreaOverlay::kMaxReach + 1) * (AreaOverlay::kMaxReach + 1));
    EXPECT_GT(huge, size_t{3} * AreaOverlay::kMaxReach * AreaOverlay::kMaxReach);
}

TEST(AreaOverlayCells, ColourParameter)
{
    // Three parts leave alpha at 1, a part that is no number reads as 0, and parts after the
    // fourth are ignored.
    const struct
    {
        const char* text;
        AreaOverlay::Colour colour;
    } cases[] = {
        {"1|0|0", {1, 0, 0, 1}}, {"1|0|0|0.5", {1, 0, 0, 0.5f}}, {"1|0", {1, 1, 1, 1}},
        {"", {1, 1, 1, 1}},      {"x|1|0.5", {0, 1, 0.5f, 1}},   {"0.2|0.4|0.6|0|9", {0.2f, 0.4f, 0.6f, 0}},
    };
    for (const auto& c : cases)
    {
        // Each row starts from white, so a text with too few parts must end as white.
        AreaOverlay::Colour colour = AreaOverlay::kWhite;
        AreaOverlay::ReadColour(String(c.text), colour);
        EXPECT_EQ(colour, c.colour) << c.text;
    }
}

TEST_F(AreaOverlayTest, RectangleParametersRoundToCellsAndGiveTheCellsBetween)
{
    Paint({"....."});
    GameObject* object = ObjectAt(At(2, 0));
    auto* rect = Attach<UIDrawRectBehaviour>(*object, R"(<start value="-1,0"/><radius value="2,1"/>)");
    EXPECT_EQ(rect->GetStart(), vec2i(-1, 0));
    EXPECT_EQ(rect->GetEnd(), vec2i(2, 1));
    Cells cells;
    // The end corner is exclusive. From (-1,0) to (2,1) around (5,5), x runs from 4 to 6 and y is
    // 5 alone, which makes three cells.
    AreaOverlay::ForEachRectCell(vec2i(5, 5), rect->GetStart(), rect->GetEnd(),
                                 [&](const vec2i& c) { cells.push_back(c); });
    EXPECT_EQ(Text(cells), "(4,5)(5,5)(6,5)");

    // A single number fills both components, so "0" to "2" is 2 by 2 cells. In the second row 1.5
    // and 2.49 both become 2, which leaves no width and so no cells. A component too large for an
    // integer is held to kMaxReach.
    const struct
    {
        const char* start;
        const char* end;
        vec2i s, e;
        size_t cells;
    } cases[] = {
        {"0", "2", {0, 0}, {2, 2}, 4},
        {"1.5,-0.5", "2.49,0.5", {2, 0}, {2, 1}, 0}, // floor(v + 0.5) per component; end not beyond start
        {"3,3", "1,1", {3, 3}, {1, 1}, 0},
        {"0,0", "1e30,2", {0, 0}, {AreaOverlay::kMaxReach, 2}, size_t{2} * AreaOverlay::kMaxReach},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.start) + " to " + c.end);
        auto* r = Attach<UIDrawRectBehaviour>(*ObjectAt(At(0, 0)), std::string("<start value=\"") + c.start +
                                                                       "\"/><radius value=\"" + c.end + "\"/>");
        EXPECT_EQ(r->GetStart(), c.s);
        EXPECT_EQ(r->GetEnd(), c.e);
        size_t count = 0;
        AreaOverlay::ForEachRectCell(vec2i(0, 0), r->GetStart(), r->GetEnd(), [&](const vec2i&) { ++count; });
        EXPECT_EQ(count, c.cells);
    }
}

TEST_F(AreaOverlayTest, BewareColumnStopsAfterTheCellAboveABlockedStep)
{
    // The walk gives the entity's own cell, then the cells below, then those above, at most n - 1
    // each way, and each way ends before a solid cell. With n 4 and rock in row 6, down gives row
    // 5 alone while up still gives rows 3, 2 and 1.
    const struct
    {
        const char* what;
        std::vector<std::string> rows;
        int32_t n;
        const char* cells;
    } cases[] = {
        // The entity stands at row 4 of each table.
        {"second cell below solid", {".", ".", ".", ".", ".", ".", "#", "."}, 4, "(0,4)(0,5)(0,3)(0,2)(0,1)"},
        {"open both ways", {".", ".", ".", ".", ".", ".", ".", "."}, 3, "(0,4)(0,5)(0,6)(0,3)(0,2)"},
        {"blocked above", {".", ".", "#", ".", ".", ".", ".", "."}, 4, "(0,4)(0,5)(0,6)(0,7)(0,3)"},
        {"length 1 is the cell alone", {".", ".", ".", ".", ".", ".", ".", "."}, 1, "(0,4)"},
        {"length 0 draws nothing", {".", ".", ".", ".", ".", ".", ".", "."}, 0, ""},
        {"negative length draws nothing", {".", ".", ".", ".", ".", ".", ".", "."}, -3, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Paint(c.rows);
        Cells cells;
        UIDrawBewareBehaviour::ForEachColumnCell(world, vec2i(0, 4), c.n,
                                                 [&](const vec2i& cell) { cells.push_back(cell); });
        EXPECT_EQ(Text(cells), c.cells);
    }
}

TEST_F(AreaOverlayTest, TheGateHidesOverlaysOnHiddenCellsAndAwayFromThePointer)
{
    // The second table hides the middle cell. The gate looks at the cell the object stands on, so
    // that overlay is dropped although its disc would reach visible cells.
    Paint({".....", ".....", "....."}, {".....", "..H..", "....."});
    auto* open = Attach<UIDrawRadiusBehaviour>(*ObjectAt(At(0, 0)), R"(<radius value="1"/>)");
    auto* hidden = Attach<UIDrawRadiusBehaviour>(*ObjectAt(At(2, 1)), R"(<radius value="1"/>)");
    open->Render();
    hidden->Render();
    EXPECT_EQ(Queued(), 1u);
    // The checks below count on the same layer, so it has to be empty again.
    Render::Instance()->ClearLayer(98);

    // With the hover test the pointer must lie on the object.
    GameObject* hovered = ObjectAt(At(4, 2));
    auto* onHover = Attach<UIDrawRadiusBehaviour>(*hovered, R"(<radius value="1"/><on_mouse_hover value="true"/>)");
    const float size = static_cast<float>(world.GetCellSize());
    // The point to aim at is the object's position if that lies in its size rectangle, otherwise
    // the middle of cell (4,2): with cells of 60 that is (270,150).
    const vec2f centre = hovered->GetSizeRect().Contains(hovered->GetTransform()->GetPosition())
                             ? hovered->GetTransform()->GetPosition()
                             : vec2f(size * 4.5f, size * 2.5f);
    engInput::Instance()->cursor[0] = 0;
    engInput::Instance()->cursor[1] = 0;
    onHover->Render();
    EXPECT_EQ(Queued(), 0u);
    const vec2f offset = world.GetCameraOffset();
    const float zoom = Scale::GetZoom();
    // From world to screen the camera offset is added first and the sum is then scaled by the
    // zoom; the other order would miss the object whenever the zoom is not 1 and the camera has
    // moved.
    engInput::Instance()->cursor[0] = static_cast<int32_t>((centre.x + offset.x) * zoom);
    engInput::Instance()->cursor[1] = static_cast<int32_t>((centre.y + offset.y) * zoom);
    onHover->Render();
    EXPECT_EQ(Queued(), 1u);
}

TEST_F(AreaOverlayTest, RadiusDrawsOneSquarePerCellInItsColour)
{
    Paint({".....", ".....", "....."});
    auto* radius = Attach<UIDrawRadiusBehaviour>(
        *ObjectAt(At(2, 1)), R"(<radius value="1"/><filled value="true"/><color value="1|0|0|0.5"/>)");
    EXPECT_TRUE(radius->IsFilled());
    radius->Render();
    // A 60 x 60 square centred on each cell's centre (cells of 60 here), in half-transparent red.
    const vec2f offset = world.GetCameraOffset();
    // Calls are compared as text, so the corner order, from the top left to the top right and on
    // round, and the number format must equal the recorder's.
    const auto square = [&](int x, int y) {
        const float l = static_cast<float>(x) * 60.0f + offset.x, t = static_cast<float>(y) * 60.0f + offset.y;
        char text[160];
        std::snprintf(text, sizeof text, "DrawQuad %.7g %.7g %.7g %.7g %.7g %.7g %.7g %.7g", double(l), double(t),
                      double(l + 60), double(t), double(l + 60), double(t + 60), double(l), double(t + 60));
        return std::string(text);
    };
    // The squares come in the order of the disc walk: the top cell, the middle row from left to
    // right, then the bottom cell.
    EXPECT_EQ(DrawQueued(),
              (std::vector<std::string>{square(2, 0), square(1, 1), square(2, 1), square(3, 1), square(2, 2)}));
    // The alpha 0.5 gives 127.5 of 255, which is cut to 127 and not rounded up.
    EXPECT_EQ(lastColour, "SetColor 255 0 0 127");

    // Outlines: four lines a square.
    auto* outline =
        Attach<UIDrawRadiusBehaviour>(*ObjectAt(At(2, 1)), R"(<radius value="1"/><draw_circle value="true"/>)");
    outline->Render();
    const size_t lines = DrawQueued().size();
    EXPECT_GT(lines, 20u); // 20 square sides and the circle's segments
}

TEST_F(AreaOverlayTest, BewareDrawsTheColumnOfItsItemEntityUnderThePointer)
{
    Paint({".", ".", ".", ".", "#", "."});
    // A plain object has no beware value: nothing, even under the pointer.
    GameObject* plainObject = ObjectAt(At(0, 2));
    auto* plain = Attach<UIDrawBewareBehaviour>(*plainObject, "");
    // Uses the same conversion as the gate test and reads the position at each call, so it serves
    // both objects below.
    const auto pointAt = [&](const GameObject& object) {
        const vec2f p = object.GetSizeRect().Contains(object.GetTransform()->GetPosition())
                            ? object.GetTransform()->GetPosition()
                            : vec2f(0.0f, 0.0f);
        const float zoom = Scale::GetZoom();
        engInput::Instance()->cursor[0] = static_cast<int32_t>((p.x + world.GetCameraOffset().x) * zoom);
        engInput::Instance()->cursor[1] = static_cast<int32_t>((p.y + world.GetCameraOffset().y) * zoom);
    };
    pointAt(*plainObject);
    plain->Render();
    EXPECT_EQ(Queued(), 0u);

    Ref<Item> trap(new Item());
    // The length is kept as text among the item's parameters, and its fraction is cut: 3.9 counts
    // as 3, not 4.
    trap->params[HashString("beware")] = String("3.9");
    auto* entity = new ItemEntity();
    // The item and the cell are set before the behaviour is attached and started.
    entity->SetItem(trap.Get());
    entity->SetCellXY(At(0, 2).x, At(0, 2).y);
    entity->SyncSizeToTransform();
    auto* beware = Attach<UIDrawBewareBehaviour>(*entity, R"(<color value="0|1|0"/>)");
    engInput::Instance()->cursor[0] = engInput::Instance()->cursor[1] = -1000;
    beware->Render();
    EXPECT_EQ(Queued(), 0u) << "the pointer is away";
    pointAt(*entity);
    beware->Render();
    // The whole column is one queued entry; its squares appear only when the layer is drawn.
    ASSERT_EQ(Queued(), 1u);
    // Length 3: the cell and the one below (the rock stops the way down), then two above.
    EXPECT_EQ(DrawQueued().size(), 4u);
    // The entity goes while the Ref still holds its item, and before TearDown deletes the manager.
    delete entity;
}
