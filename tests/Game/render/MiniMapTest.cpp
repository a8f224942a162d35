// The minimap: the sampling step and grid of worlds of every width, the kind of each sampled
// cell, the markers' spacing and lives, the pointer's camera moves, and an empty world that
// neither divides by zero nor draws.
#include "Source/Game/render/MiniMap.h"
#include "framework/engParticleEmitterRef.h"
#include "framework/engParticleManager.h"
#include "tests/framework/ImageTestSupport.h"
#include "tests/framework/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A world drawn as text rows: '.' open, 'b' a back wall, '#' a front block, 'i' an ice block,
// 'h' hidden. Cells beyond the picture are open.
class TextWorld : public IMiniMapWorld
{
public:
    int32_t GetMapWidth() const override { return width; }
    int32_t GetMapHeight() const override { return height; }
    int32_t GetMapCellSize() const override { return 60; }
    int32_t GetMapHorizonRow() const override { return horizon; }
    Cell GetMapCell(int32_t x, int32_t y) const override
    {
        ++cellReads;
        Cell cell;
        const char c =
            y < static_cast<int32_t>(rows.size()) && x < static_cast<int32_t>(rows[y].size()) ? rows[y][x] : '.';
        cell.hidden = c == 'h';
        cell.solidFront = c == '#' || c == 'i';
        cell.iceFront = c == 'i';
        cell.solidBack = c == 'b';
        return cell;
    }
    Color3i GetMapHiddenColour() const override { return Color3i(1, 2, 3); }
    vec2f GetMapCameraOffset() const override { return camera; }
    vec2f GetMapViewSize() const override { return view; }
    bool GetMapHomeCell(vec2i& cell) const override
    {
        cell = home;
        return true;
    }
    bool GetMapBaseCell(int32_t index, vec2i& cell) const override
    {
        (void)index, (void)cell;
        return false;
    }
    bool IsMapNetworkGame() const override { return false; }
    bool HasMapAuthority() const override { return true; }
    void CollectMapCreatures(std::vector<Creature>& creatures) const override { (void)creatures; }
    void CollectMapDwarves(std::vector<Creature>& out) const override
    {
        for (const Creature& dwarf : dwarves)
            out.push_back(dwarf);
    }
    void CollectMapTemples(std::vector<vec2f>& temples) const override { (void)temples; }
    void CollectMapPortals(std::vector<vec2i>& out) const override
    {
        for (const vec2i& portal : portals)
            out.push_back(portal);
    }
    void ScrollMapCameraTo(const vec2f& point, bool force) override
    {
        scrolls.push_back(point);
        forced = force;
    }
    void CenterMapCameraAt(const vec2f& point) override { centres.push_back(point); }

    int32_t width = 100;
    int32_t height = 80;
    int32_t horizon = 2;
    std::vector<std::string> rows;
    vec2f camera{0.0f, 0.0f};
    vec2f view{600.0f, 300.0f};
    vec2i home{10, 20};
    std::vector<Creature> dwarves;
    std::vector<vec2i> portals;
    std::vector<vec2f> scrolls;
    std::vector<vec2f> centres;
    bool forced = false;
    mutable int cellReads = 0;
};

TextWorld* s_world = nullptr;

class MiniMapTest : public ImageFixture
{
protected:
    void SetUp() override
    {
        ImageFixture::SetUp();
        engine.AddPicture(u"gfx/particles/dot", 16, 16);
        engine.existing.insert(u"gfx/particles/dot.png");
        engine.AddPicture(u"gfx/templates/round", 12, 12);
        engine.existing.insert(u"gfx/templates/round.png");
        particletest::EffectText effect;
        effect.systems[0].number = 1;
        work.Dir().Write("gfx/particles/minimap_attack.xml", effect.Text());
        work.Dir().Write("gfx/particles/minimap_portal.xml", effect.Text());
        work.Dir().Write("gfx/particles/spawner.xml", effect.Text());
        catalogue = std::make_unique<engParticleManager>();
        s_world = &world;
        MiniMap::SetWorldSource([]() -> IMiniMapWorld* { return s_world; });
        map = MiniMap::Instance();
        map->SetCatalogue(catalogue.get());
        // A 200 x 160 map at (100, 50): a cell is 2 pixels.
        map->SetSize(200.0f);
        map->SetPosition(100.0f, 50.0f);
    }
    void TearDown() override
    {
        MiniMap::ReleaseInstance();
        MiniMap::SetWorldSource(nullptr);
        s_world = nullptr;
        catalogue.reset();
        ImageFixture::TearDown();
    }

    TextWorld world;
    MiniMap* map = nullptr;
    std::unique_ptr<engParticleManager> catalogue;
};

TEST_F(MiniMapTest, TheStepKeepsWideWorldsNearSeventyColumns)
{
    struct Case
    {
        int32_t width, height, step, columns, rows;
    };
    const Case cases[] = {
        {400, 300, 5, 80, 60}, {500, 500, 7, 71, 71},    // the largest grid never reaches the step's upper limit
        {60, 40, 1, 60, 40},                             // 60 / 70 = 0, below 2
        {139, 10, 1, 139, 10},                           // 139 / 70 = 1, still below 2
        {140, 10, 2, 70, 5},   {2000, 100, 10, 200, 10}, // a step above 10 is held at 10
        {0, 0, 1, 0, 0},
    };
    for (const Case& c : cases)
    {
        world.width = c.width;
        world.height = c.height;
        map->Rebuild(MiniMap::kTargetColumns);
        EXPECT_EQ(map->GetStep(), c.step) << c.width;
        EXPECT_EQ(map->GetColumns(), c.columns) << c.width;
        EXPECT_EQ(map->GetRows(), c.rows) << c.width;
    }
}

TEST_F(MiniMapTest, EachEntryTakesTheKindOfItsSampledCell)
{
    // Step 2: the entries sample the even columns of the even rows.
    world.width = 140;
    world.height = 8;
    world.horizon = 2;
    world.rows = {
        "h.#.i.b.", "xxxxxxxx", "..#.i.b.", "xxxxxxxx", "hb#bibbb",
    };
    map->Rebuild(MiniMap::kTargetColumns);
    ASSERT_EQ(map->GetStep(), 2);
    const int32_t expected[3][4] = {
        {MiniMap::kHidden, MiniMap::kBlock, MiniMap::kIce, MiniMap::kWall},          // above the horizon
        {MiniMap::kOpenUnderground, MiniMap::kBlock, MiniMap::kIce, MiniMap::kWall}, // the horizon row
        {MiniMap::kHidden, MiniMap::kBlock, MiniMap::kIce, MiniMap::kWall},
    };
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t column = 0; column < 4; ++column)
            EXPECT_EQ(map->GetKind(column, row), expected[row][column]) << column << "," << row;
    // The open cell of row 0 lies above the horizon: it is not drawn.
    EXPECT_EQ(map->GetKind(4, 0), MiniMap::kOpenSky);
    EXPECT_EQ(map->GetKind(70, 0), -1);
    EXPECT_EQ(world.cellReads, 70 * 4);
}

TEST_F(MiniMapTest, TheFirstUpdateRebuildsAndTheNextEveryFourSeconds)
{
    map->Update(0.1f);
    EXPECT_EQ(map->GetColumns(), 100);
    EXPECT_FLOAT_EQ(map->GetRebuildTimer(), MiniMap::kRebuildPeriod);
    EXPECT_FLOAT_EQ(map->GetMapSize().x, 200.0f);
    EXPECT_FLOAT_EQ(map->GetMapSize().y, 160.0f);
    world.width = 400;
    map->Update(3.9f);
    EXPECT_EQ(map->GetColumns(), 100);
    map->Update(0.2f);
    EXPECT_EQ(map->GetColumns(), 80);
    EXPECT_EQ(map->FitSize(100.0f).x, 100.0f);
    EXPECT_EQ(map->FitSize(100.0f).y, 20.0f);
}

TEST_F(MiniMapTest, AnEmptyWorldNeitherDividesByZeroNorDraws)
{
    world.width = 0;
    world.height = 0;
    map->Update(0.5f);
    EXPECT_EQ(map->GetMapSize().x, 0.0f);
    EXPECT_EQ(map->GetMapSize().y, 0.0f);
    EXPECT_EQ(map->FitSize(100.0f).x, 0.0f);
    EXPECT_EQ(map->GetColumns(), 0);
    engine.calls.clear();
    map->Draw();
    EXPECT_TRUE(engine.calls.empty());
    EXPECT_FALSE(map->OnPointer(4, 100, 50));
    EXPECT_FALSE(map->IsDragging());
    // A marker asked for on an empty world still lives its time.
    map->AddAttackMarker(vec2i(3, 3));
    ASSERT_EQ(map->GetMarkers().size(), 1u);
    EXPECT_TRUE(std::isfinite(map->GetMarkers()[0].emitter->GetPosition().x));
}

TEST_F(MiniMapTest, NearbyMarkersAreNotDoubled)
{
    map->Update(0.0f);
    map->AddAttackMarker(vec2i(20, 1));
    map->Update(4.8f);
    // Three cells away: no new marker, and an attack never extends the old one.
    map->AddAttackMarker(vec2i(23, 1));
    ASSERT_EQ(map->GetMarkers().size(), 1u);
    EXPECT_NEAR(map->GetMarkers()[0].timeLeft, 0.2f, 1e-4f);
    // Ten cells away (squared distance 100) is far enough.
    map->AddAttackMarker(vec2i(30, 1));
    ASSERT_EQ(map->GetMarkers().size(), 2u);
    EXPECT_EQ(map->GetMarkers()[0].cell.y, 1); // attack markers keep their row
    map->Update(0.3f);
    ASSERT_EQ(map->GetMarkers().size(), 1u);
    EXPECT_EQ(map->GetMarkers()[0].cell.x, 30);

    // Other markers are raised to row 5 and extend a nearby marker that is about to end.
    map->AddMarker(vec2i(70, 0), 1.0f, "spawner");
    ASSERT_EQ(map->GetMarkers().size(), 2u);
    EXPECT_EQ(map->GetMarkers()[1].cell, vec2i(70, 5));
    map->AddMarker(vec2i(72, 5), 3.0f, "spawner");
    EXPECT_FLOAT_EQ(map->GetMarkers()[1].timeLeft, 1.0f);
    map->Update(0.6f);
    map->AddMarker(vec2i(72, 5), 3.0f, "spawner");
    EXPECT_FLOAT_EQ(map->GetMarkers()[1].timeLeft, 3.0f);
    map->AddMarker(vec2i(90, 40), 3.0f, "no_such_effect");
    EXPECT_EQ(map->GetMarkers().size(), 2u);
}

TEST_F(MiniMapTest, APortalKeepsItsMarkerAliveWhileItStands)
{
    world.portals = {vec2i(40, 2)};
    map->Update(0.1f);
    ASSERT_EQ(map->GetMarkers().size(), 1u);
    EXPECT_EQ(map->GetMarkers()[0].cell, vec2i(40, 5));
    EXPECT_FLOAT_EQ(map->GetMarkers()[0].timeLeft, MiniMap::kPortalMarkerTime);
    for (int i = 0; i < 40; ++i)
        map->Update(0.25f);
    ASSERT_EQ(map->GetMarkers().size(), 1u);
    EXPECT_GE(map->GetMarkers()[0].timeLeft, MiniMap::kMarkerRefreshBelow - 0.25f);
    world.portals.clear();
    for (int i = 0; i < 10; ++i)
        map->Update(0.25f);
    EXPECT_TRUE(map->GetMarkers().empty());
}

TEST_F(MiniMapTest, APressOnTheMapMovesTheCameraAndADragFollows)
{
    map->Update(0.0f);
    // Outside: not consumed, no drag; a drag without a press is not consumed either.
    EXPECT_FALSE(map->OnPointer(4, 99, 60));
    EXPECT_FALSE(map->IsDragging());
    EXPECT_FALSE(map->OnPointer(12, 150, 60));
    EXPECT_TRUE(world.scrolls.empty());

    // (150, 90) is cell (25, 20) of the 2-pixel map: world point (1500, 1200).
    EXPECT_TRUE(map->OnPointer(4, 150, 90));
    EXPECT_TRUE(map->IsDragging());
    ASSERT_EQ(world.scrolls.size(), 1u);
    EXPECT_FLOAT_EQ(world.scrolls[0].x, 1500.0f);
    EXPECT_FLOAT_EQ(world.scrolls[0].y, 1200.0f);
    EXPECT_TRUE(world.forced);
    EXPECT_TRUE(map->OnPointer(12, 110, 52));
    ASSERT_EQ(world.centres.size(), 1u);
    EXPECT_FLOAT_EQ(world.centres[0].x, 300.0f);
    EXPECT_FLOAT_EQ(world.centres[0].y, 60.0f);
    // Leaving the map: still consumed, the camera stays.
    EXPECT_TRUE(map->OnPointer(12, 400, 52));
    EXPECT_EQ(world.centres.size(), 1u);
    EXPECT_FALSE(map->OnPointer(1, 400, 52));
    EXPECT_FALSE(map->IsDragging());
    EXPECT_FALSE(map->OnPointer(7, 150, 90));

    map->SetVisible(false);
    EXPECT_FALSE(map->OnPointer(4, 150, 90));
    EXPECT_EQ(world.scrolls.size(), 1u);
}

TEST_F(MiniMapTest, TheDrawFillsTheMapItsCellsHomeDwarvesAndView)
{
    world.width = 4;
    world.height = 2;
    world.horizon = 1;
    world.rows = {"h.#b", "i..."};
    world.camera = vec2f(-60.0f, 0.0f);
    world.view = vec2f(120.0f, 60.0f);
    world.home = vec2i(1, 1);
    IMiniMapWorld::Creature dwarf;
    dwarf.position = vec2f(90.0f, 30.0f);
    world.dwarves = {dwarf};
    dwarf.activity = 22;
    world.dwarves.push_back(dwarf);
    map->SetSize(40.0f);
    map->SetPosition(0.0f, 0.0f);
    map->Update(0.0f);
    engine.calls.clear();
    map->Draw();
    // A cell is 10 pixels; quads go top-left, top-right, bottom-right, bottom-left.
    const std::vector<std::string> expected = {
        "SetColor 33 143 174 255",  "DrawQuad 0 0 40 0 40 20 0 20",     // the map
        "SetColor 1 2 3 255",       "DrawQuad 0 0 10 0 10 10 0 10",     // hidden
        "SetColor 176 84 15 255",   "DrawQuad 20 0 30 0 30 10 20 10",   // block
        "SetColor 134 63 11 255",   "DrawQuad 30 0 40 0 40 10 30 10",   // wall
        "SetColor 206 236 255 255", "DrawQuad 0 10 10 10 10 20 0 20",   // ice
        "SetColor 59 28 5 255",     "DrawQuad 10 10 40 10 40 20 10 20", // open, below the horizon: one run
        "SetColor 0 80 0 255",      "DrawQuad 10 10 17 10 17 15 10 15", // home
        "SetColor 0 255 0 255",                                         // one dwarf: activity 22 is not shown
    };
    ASSERT_GE(engine.calls.size(), expected.size() + 1);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(engine.calls[i], expected[i]) << i;
    const std::vector<std::string> dots = engine.Calls("DrawImageRotated");
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_NE(dots[0].find(" 15 5 0 0.6 0.6 "), std::string::npos) << dots[0];
    // The view outline from world point (60, 0), 120 x 60 world units, then the map's outline.
    const std::vector<std::string> lines = engine.Calls("DrawLine");
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "DrawLine 10 0 30 0");
    EXPECT_EQ(lines[4], "DrawLine 0 0 40 0");
    map->SetVisible(false);
    engine.calls.clear();
    map->Draw();
    EXPECT_TRUE(engine.calls.empty());
}
} // namespace
