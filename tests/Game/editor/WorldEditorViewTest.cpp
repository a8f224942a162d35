// The world editor's view through a recording engine: the grey screen outside the rooms editor,
// the view with and without Shift, the drag rectangle (and none from the invalid cell), the areas
// with their alphas by hover and the segment buttons on the hovered one, the preview world's
// placed areas, and the brush by its kind, erase mode and anchor mode.
#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/LevelPrism.h"
#include "Source/Game/world/World.h"
#include "framework/engBaseObject.h"
#include "framework/engDraw.h"
#include "framework/engInput.h"
#include "framework/engXml.h"
#include "framework/layout/engLayout.h"
#include "tests/framework/FakeImageEngine.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Checks what WorldEditor draws by comparing engine calls, recorded as text, with strings built by
// the static helpers. Each test gets a fresh 12 by 8 world, sets the editor's fields directly,
// calls DrawPreview or DrawBrush and searches engine.calls. That log grows from draw to draw, so a
// test that draws again clears it first; otherwise a check for a missing call would still find the
// earlier one. The engine pointer, the current directory and the Shift state belong to the
// process, so SetUp and TearDown set and restore them around each test.
class WorldEditorViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engSetEngine(&engine);
        m_previous = std::filesystem::current_path();
        // Relative paths such as Layouts/ui_editor_segment.xml now resolve inside the temporary
        // directory, so files written with dir.Write are the ones found.
        std::filesystem::current_path(dir.Path());
        engInput::Instance()->shift = 0;
        editor = new WorldEditor();
        editor->world = new World();
        editor->world->SetEditorWorld(true);
        CurrentWorld = editor->world.Get();
        editor->world->Resize(12, 8);
        editor->world->SetScreenSize(640, 480);
        editor->screenWidth = 640;
    }
    void TearDown() override
    {
        // The editor goes first and the engine pointer last, so its destruction still runs with an
        // engine installed.
        editor = nullptr;
        LevelPrism::ReleaseInstance();
        engInput::Instance()->shift = 0;
        // Fixture members are destroyed after TearDown, so the process has left the temporary
        // directory before that directory is removed.
        std::filesystem::current_path(m_previous);
        engSetEngine(nullptr);
    }
    // The whole screen as the engine gives its size.
    static std::string Screen()
    {
        const vec2i size = engGetScreenSize();
        return Quad(0, 0, static_cast<float>(size.x), static_cast<float>(size.y));
    }
    // The corners run top-left, top-right, bottom-left, bottom-right: Quad(10, 20, 30, 40) gives
    // "DrawQuad 10 20 40 20 10 60 40 60".
    static std::string Quad(float x, float y, float w, float h)
    {
        char text[160];
        // %g keeps six significant digits, so smaller float rounding differences do not break the
        // text comparison.
        std::snprintf(text, sizeof text, "DrawQuad %g %g %g %g %g %g %g %g", double(x), double(y), double(x + w),
                      double(y), double(x + w), double(y + h), double(x), double(y + h));
        return text;
    }
    static std::string Line(float x1, float y1, float x2, float y2)
    {
        char text[120];
        std::snprintf(text, sizeof text, "DrawLine %g %g %g %g", double(x1), double(y1), double(x2), double(y2));
        return text;
    }
    static std::string Colour(int r, int g, int b, int a)
    {
        return "SetColor " + std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b) + " " +
               std::to_string(a);
    }
    // Whether the calls hold the sequence in this order (other calls may come between).
    bool Holds(const std::vector<std::string>& sequence) const
    {
        auto at = engine.calls.begin();
        for (const std::string& wanted : sequence)
        {
            at = std::find(at, engine.calls.end(), wanted);
            if (at == engine.calls.end())
                return false;
            // Stepping past the match makes a repeated string need a second call. Two Screen()
            // entries in a sequence therefore demand two full-screen quads.
            ++at;
        }
        return true;
    }
    bool Has(const std::string& call) const
    {
        return std::find(engine.calls.begin(), engine.calls.end(), call) != engine.calls.end();
    }
    // repeatCount is left at its default here. The preview test relies on that for its unplaced
    // area and sets the count itself for the placed one.
    static RegionMark Area(int32_t x, int32_t y, int32_t w, int32_t h, const Color3i& colour)
    {
        RegionMark area;
        area.x = x;
        area.y = y;
        area.width = w;
        area.height = h;
        area.repeatMin = 1;
        area.repeatMax = 3;
        area.group = -1;
        area.colour = colour;
        return area;
    }

    FakeImageEngine engine;
    testsupport::TempDir dir;
    Ref<WorldEditor> editor;

private:
    std::filesystem::path m_previous;
};

TEST_F(WorldEditorViewTest, OutsideTheRoomsEditorTheScreenIsGrey)
{
    for (int32_t screen : {WorldEditor::kNoScreen, WorldEditor::kTechTreeScreen, WorldEditor::kItemsScreen})
    {
        engine.calls.clear();
        editor->screen = screen;
        editor->DrawPreview();
        // The whole log is compared, so a single extra call after the grey quad fails the test.
        EXPECT_EQ(engine.calls, (std::vector<std::string>{Colour(76, 76, 76, 255), Screen()})) << screen;
    }
}

TEST_F(WorldEditorViewTest, TheRoomsViewShowsTheAreasOnlyWithShift)
{
    World& world = *editor->world;
    // The negative offset tells rounding from cutting off the fraction, which would give -20
    // instead of -21.
    world.SetCameraOffset(10.4f, -20.6f);
    world.GetRegionMarks() = {Area(1, 2, 3, 2, Color3i(200, 10, 20)), Area(6, 1, 2, 4, Color3i(30, 40, 250))};
    editor->screen = WorldEditor::kRoomsScreen;
    editor->DrawPreview();
    // The grey quad is drawn here too, and the room's background then covers the same full screen.
    EXPECT_TRUE(Holds({Colour(76, 76, 76, 255), Screen(), Colour(114, 151, 154, 255), Screen()}));
    EXPECT_FALSE(Has(Colour(200, 10, 20, 50))) << "no areas without Shift";

    engine.calls.clear();
    engInput::Instance()->shift = 1;
    // This is an index into the region marks: 1 is the second area, the one at cell (6, 1).
    editor->hoveredArea = 1;
    // The layout is loaded by its bare name, so the file has to be written before the engLayout is
    // constructed.
    dir.Write("Layouts/ui_editor_segment.xml", R"(<root size="40|20"><obj class="group" name="segment"/></root>)");
    editor->segmentLayout = std::make_shared<engLayout>(std::string("ui_editor_segment"));
    editor->DrawPreview();
    const float zoom = Scale::GetZoom();
    const float cell = static_cast<float>(world.GetCellSize());
    const float strip = 30.0f * zoom;
    // nearest(10.4) is 10 and nearest(-20.6) is -21.
    const auto rect = [&](int32_t x, int32_t y, int32_t w, int32_t h) {
        return std::array<float, 4>{(x * cell + 10.0f) * zoom, (y * cell - 21.0f) * zoom, w * cell * zoom,
                                    h * cell * zoom};
    };
    // Hovering changes only the first two alphas: the fill goes from 50 to 100 and the outline
    // from 80 to 255. Both strips keep 200 either way.
    const struct
    {
        std::array<float, 4> r;
        Color3i colour;
        int fill;
        int outline;
    } areas[] = {
        {rect(1, 2, 3, 2), Color3i(200, 10, 20), 50, 80},
        {rect(6, 1, 2, 4), Color3i(30, 40, 250), 100, 255},
    };
    const Color4i& outline = WorldEditor::kTextOutlineColour;
    for (const auto& a : areas)
    {
        const auto [x, y, w, h] = a.r;
        // The order matters because later calls paint over earlier ones: fill, outline, then the
        // strips below and above the area. The second line is inset by one pixel at either end, as
        // x + 1 + w - 2 is x + w - 1.
        EXPECT_TRUE(Holds({Colour(a.colour.r, a.colour.g, a.colour.b, a.fill), Quad(x, y, w, h),
                           Colour(outline.r, outline.g, outline.b, a.outline), Line(x, y, x + w, y),
                           Line(x + 1, y + 1, x + 1 + w - 2, y + 1), Colour(a.colour.r, a.colour.g, a.colour.b, 200),
                           Quad(x, y + h, w, strip), Colour(a.colour.r, a.colour.g, a.colour.b, 200),
                           Quad(x, y - strip, w, strip)}))
            << "the area at " << x << "," << y;
    }
    EXPECT_EQ(editor->segmentLayout->GetPosition(), vec2f(areas[1].r[0], areas[1].r[1]))
        << "the segment buttons stand at the hovered area's top-left corner";
    EXPECT_FALSE(Has(Colour(255, 255, 255, 125))) << "no drag rectangle while not dragging";
}

TEST_F(WorldEditorViewTest, TheDragRectangleSpansBothCellsButNotFromTheInvalidCell)
{
    editor->screen = WorldEditor::kRoomsScreen;
    engInput::Instance()->shift = 1;
    editor->dragged = true;
    // The drag runs left and down, so neither cell is the rectangle's top-left corner. The view
    // must take the smaller column 2 and row 1, and count both end cells: 4 - 2 + 1 = 3 wide and 3
    // - 1 + 1 = 3 high.
    editor->dragStartCell = CellPos{4, 1};
    editor->pointerCell = CellPos{2, 3};
    editor->DrawPreview();
    const float zoom = Scale::GetZoom();
    const float cell = static_cast<float>(editor->world->GetCellSize());
    EXPECT_TRUE(
        Holds({Colour(255, 255, 255, 125), Quad(2 * cell * zoom, cell * zoom, 3 * cell * zoom, 3 * cell * zoom)}));

    engine.calls.clear();
    // The drag is still on and the pointer cell still valid, so the invalid start alone must
    // suppress the rectangle.
    editor->dragStartCell = InvalidCellPosition;
    editor->DrawPreview();
    EXPECT_FALSE(Has(Colour(255, 255, 255, 125)));
}

TEST_F(WorldEditorViewTest, ThePreviewWorldShowsItsPlacedAreasAndNoBrush)
{
    World& world = *editor->world;
    editor->screen = WorldEditor::kRoomsScreen;
    editor->previewWorld = new World();
    World& preview = *editor->previewWorld;
    preview.SetPreviewWorld(true);
    preview.Resize(12, 8);
    RegionMark placed = Area(1, 1, 2, 2, Color3i(9, 8, 7));
    // Three placements of a two-cell-wide area give a strip of 2 * 3 = 6 cells. It starts at row 1
    // + 2 = 3, the area's lower edge.
    placed.repeatCount = 3;
    RegionMark unplaced = Area(5, 1, 2, 2, Color3i(1, 2, 3));
    preview.GetStretchMarks() = {placed, unplaced};
    // This area covers the same cells as the placed one, so only its colour can tell which world
    // was drawn.
    world.GetRegionMarks() = {Area(1, 1, 2, 2, Color3i(200, 10, 20))};
    engInput::Instance()->shift = 1;
    BlockType brush;
    editor->brushBlock = &brush;
    editor->DrawPreview();
    const float zoom = Scale::GetZoom();
    const float cell = static_cast<float>(preview.GetCellSize());
    EXPECT_TRUE(Holds({Colour(9, 8, 7, 200), Quad(cell * zoom, 3 * cell * zoom, 6 * cell * zoom, 30 * zoom)}))
        << "a strip as wide as the area times its placements";
    EXPECT_FALSE(Has(Colour(1, 2, 3, 200))) << "an area placed no time has no strip";
    EXPECT_FALSE(Has(Colour(200, 10, 20, 50))) << "the edited world's areas are not shown over the preview";
    // The brush is a local of this test and the editor lives on until TearDown, so the pointer is
    // cleared before it can dangle.
    editor->brushBlock = nullptr;
    editor->previewWorld = nullptr;
}

TEST_F(WorldEditorViewTest, TheBrushShowsItsFirstPictureUnlessErasingOrInAnchorMode)
{
    engine.AddPicture(u"gfx/brick", 60, 60);
    engine.existing.insert(u"gfx/brick.png");
    engXml document;
    ASSERT_TRUE(document.Parse(R"(<block name="brick" file="gfx/brick"/>)"));
    BlockType brush;
    brush.LoadFromXml(document.GetRoot(), editor->world.Get(), nullptr);
    // Without a picture the drawn cases below would fail for a reason that has nothing to do with
    // erasing or layers.
    ASSERT_FALSE(brush.GetImages().empty());
    editor->brushBlock = &brush;
    editor->screen = WorldEditor::kRoomsScreen;
    // Anchor mode is a value of brushLayer, not a flag of its own, so it sits in the same column
    // as the layers.
    const struct
    {
        bool erase;
        int32_t layer;
        bool drawn;
    } cases[] = {
        {false, WorldEditor::kBothLayers, true},  {false, WorldEditor::kFrontLayer, true},
        {false, WorldEditor::kBackLayer, true},   {true, WorldEditor::kBothLayers, false},
        {false, WorldEditor::kAnchorMode, false},
    };
    for (const auto& c : cases)
    {
        engine.calls.clear();
        editor->eraseMode = c.erase;
        editor->brushLayer = c.layer;
        editor->DrawBrush();
        EXPECT_EQ(Has(Colour(255, 255, 255, 100)), c.drawn) << c.layer << (c.erase ? " erasing" : "");
        // The colour is one call, so a longer log means the picture followed it. A case that is
        // not drawn may leave one call at most.
        EXPECT_EQ(engine.calls.size() > 1, c.drawn) << c.layer << ": the picture drawn after the colour";
    }
    editor->brushBlock = nullptr;
    engine.calls.clear();
    editor->DrawBrush();
    EXPECT_TRUE(engine.calls.empty()) << "no brush block";
}
} // namespace
