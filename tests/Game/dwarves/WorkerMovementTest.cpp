// The dwarf's ways: the neighbours it plans from a path point on small hand-built grids, its stand,
// enter and block tests (deep water and helmets, attackers, siege mode, lava, the grid's edges),
// the column test, the movement mode message, the flight, the worm escape filter and a portal
// passage.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/IPathStrategyWorld.h"
#include "Source/Game/ai/PathWorker.h"
#include "Source/Game/buildings/ElevatorFunicularEntity.h"
#include "Source/Game/buildings/Rail.h"
#include "Source/Game/buildings/RailManager.h"
#include "Source/Game/buildings/TrolleyEntity.h"
#include "Source/Game/buildings/VehicleRegistry.h"
#include "Source/Game/combat/MPortal.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/NetworkHelper.h"
#include "core/Config.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "tests/Game/world/GridTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr const char* kGear = R"(
    <resource name="jetpack" properties="jetpack"/>
    <resource name="parachute" properties="parachute"/>
    <resource name="autoladders" properties="autoladders"/>
    <resource name="helmet" properties="diver_helm"/>)";

class WorkerMovementTest : public worldtest::GridTableTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(kGear);
        Blocks(std::string(worldtest::kGridBlocks) + R"(<block name="lava" through="true" properties="lava"/>
            <block name="rail" through="true" properties="rail"/>)");
        LoadResourcesAndBlocks();
        const std::pair<char, const char*> fronts[] = {{'#', "rock"}, {'l', "ladder"}, {'=', "plank"}, {'<', "doorl"},
                                                       {'d', "dirt"}, {'^', "lava"},   {'r', "rail"}};
        for (auto [c, name] : fronts)
            legendFront[c] = Index(name);
        legendBack['w'] = Index("wall");
        // The grid and the objects' Transforms count cells of one size.
        Config::Instance()->blocksize = 60;
        manager = AIManager::Instance();
    }
    void TearDown() override
    {
        dwarves.clear();
        rails.clear();
        RailManager::Instance()->Clear();
        VehicleRegistry::Clear();
        AIManager::ReleaseInstance();
        Config::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    Worker& Dwarf(const CellPos& cell)
    {
        dwarves.push_back(std::make_unique<Worker>(String("worker"), &world));
        Worker& dwarf = *dwarves.back();
        dwarf.SetCell(cell.x, cell.y);
        return dwarf;
    }
    int32_t Res(const char* name) const { return world.FindResourceIndex(HashString(name)); }
    // Placed trolleys at the columns of table row 0, then rails under the columns that show 'r'
    // (the rail manager's segments take the trolleys in).
    std::vector<TrolleyEntity*> LayRails(const std::string& row, std::initializer_list<int32_t> trolleyColumns)
    {
        trolleyItem = Ref<Item>(new Item());
        trolleyItem->properties.ParseText(String("trolley"));
        std::vector<TrolleyEntity*> placed;
        for (int32_t x : trolleyColumns)
        {
            Ref<TrolleyEntity> trolley(new TrolleyEntity());
            trolley->SetItem(trolleyItem.Get());
            world.CreateItemEntity(trolleyItem.Get(), At(x, 0), trolley.Get(), -1);
            placed.push_back(trolley.Get());
        }
        for (int32_t x = 0; x < static_cast<int32_t>(row.size()); ++x)
            if (row[static_cast<size_t>(x)] == 'r')
                rails.push_back(Ref<BlockInstance>(new Rail(At(x, 0), Index("rail"))));
        return placed;
    }

    AIManager* manager = nullptr;
    std::vector<std::unique_ptr<Worker>> dwarves;
    Ref<Item> trolleyItem;
    std::vector<Ref<BlockInstance>> rails;
};

// The output of one expansion as direction tokens in output order ("J" for a portal passage).
std::string Tokens(const std::vector<PathPoint*>& out, const vec2i& n)
{
    static const char* const kNames[3][3] = {{"UL", "U", "UR"}, {"L", "", "R"}, {"DL", "D", "DR"}};
    std::string text;
    for (const PathPoint* p : out)
    {
        const int32_t dx = p->x - n.x;
        const int32_t dy = p->y - n.y;
        if (!text.empty())
            text += ' ';
        if (p->moveFlags & PathPoint::kThroughPortal)
            text += "J";
        else if (dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1)
            text += kNames[dy + 1][dx + 1];
        else
            text += "?";
    }
    return text;
}

struct NeighbourCase
{
    const char* what;
    std::vector<std::string> rows;
    vec2i n;
    // (-1, -1): none.
    vec2i p{-1, -1};
    vec2i s{-1, -1};
    int32_t fallCount = 0;
    uint32_t flags = 0;
    const char* gear = nullptr;
    uint8_t arrival = PathContainer::kOnGoal;
    // Cells given 5 fifths of water.
    std::vector<vec2i> water;
    int32_t parentFallCount = 0;
    bool wideAutoladders = false;
    const char* expected = "";
};

TEST_F(WorkerMovementTest, NeighboursOnHandBuiltGrids)
{
    const vec2i none(-1, -1);
    // clang-format off
    const NeighbourCase cases[] = {
        {"walks both ways along a floor", {"...", "...", "###"}, {1, 1}, none, none, 0, 0, nullptr, 1, {}, 0, false, "L R"},
        {"climbs a ladder up and down, no way sideways without a floor", {".l.", ".l.", ".l.", "###"}, {1, 1}, none, none, 0, 0, nullptr, 1, {}, 0, false, "U D"},
        {"steps off an edge it walked to", {"....", "....", "##.."}, {1, 1}, {0, 1}, none, 0, 0, nullptr, 1, {}, 0, false, "L R"},
        {"jumps a one-cell gap onto footing", {".....", ".....", "##.##"}, {1, 1}, none, none, 0, 0, nullptr, 1, {}, 0, false, "L R"},
        {"no gap jump when the landing cell is blocked: from the start it steps down into the gap", {".....", "...#.", "##.##"}, {1, 1}, none, none, 0, 0, nullptr, 1, {}, 0, false, "L R"},
        {"in a notch beside a hole, the start steps off the edge", {"..##", "...#", "..##", "####"}, {2, 1}, none, none, 0, 0, nullptr, 1, {}, 0, false, "L"},
        {"a fall of three cells is planned", {"...", "...", "...", "###"}, {1, 1}, {1, 0}, none, 2, 0, nullptr, 1, {}, 1, false, "D"},
        {"a fourth cell of falling is not", {"...", "...", "...", "###"}, {1, 1}, {1, 0}, none, 3, 0, nullptr, 1, {}, 1, false, ""},
        {"with a parachute any fall is planned", {"...", "...", "...", "###"}, {1, 1}, {1, 0}, none, 3, 0, "parachute", 1, {}, 1, false, "D"},
        {"a long fall into deep water is planned", {"...", "...", "...", "###"}, {1, 1}, {1, 0}, none, 3, 0, nullptr, 1, {{1, 2}}, 1, false, "D"},
        {"falling, no step up or aside after a falling predecessor", {"...", "...", "...", "###"}, {1, 1}, {1, 0}, none, 1, 0, nullptr, 1, {}, 1, false, "D"},
        {"in the air along a left wall it keeps climbing", {"#..", "#..", "#..", "###"}, {1, 1}, {1, 2}, none, 0, 1, nullptr, 1, {}, 0, false, "U D"},
        {"in the air without the wall mark it cannot go up", {"#..", "#..", "#..", "###"}, {1, 1}, {1, 2}, none, 0, 0, nullptr, 1, {}, 0, false, "D"},
        {"a jetpack flies every way around free corners", {"...", "...", "...", "###"}, {1, 1}, none, none, 0, 0, "jetpack", 1, {}, 0, false, "UL U UR L R DL D DR"},
        {"a hop up onto the goal beside", {"...", "..#", "###"}, {1, 1}, none, {2, 0}, 0, 0, nullptr, 3, {}, 0, false, "U UR L"},
        {"no diagonal step without the beside-goal arrival", {"...", "..#", "###"}, {1, 1}, none, {2, 0}, 0, 0, nullptr, 1, {}, 0, false, "U L"},
        {"autoladders near the goal", {"...", "...", "...", "###"}, {1, 2}, none, {1, 0}, 0, 0, "autoladders", 1, {}, 0, false, "U L R"},
        {"no autoladders far from the goal", {".......", ".......", ".......", "#######"}, {1, 2}, none, {5, 0}, 0, 0, "autoladders", 1, {}, 0, false, "L R"},
        {"autoladders anywhere with the wide flag", {".......", ".......", ".......", "#######"}, {1, 2}, none, {5, 0}, 0, 0, "autoladders", 1, {}, 0, true, "U L R"},
        {"a climbing wall in the back", {".w.", ".w.", "###"}, {1, 1}, none, none, 0, 0, nullptr, 1, {}, 0, false, "U L R"},
    };
    // clang-format on
    for (const NeighbourCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        dwarves.clear();
        Paint(c.rows, {}, 1);
        for (const vec2i& w : c.water)
            Water::SetCellWater(world, At(w.x, w.y), 5);
        Worker& dwarf = Dwarf(At(c.n.x, c.n.y));
        if (c.gear)
            dwarf.SetSlotItem(6, Res(c.gear));
        dwarf.SetWideAutoladders(c.wideAutoladders);
        Ref<PathContainer> container(new PathContainer());
        container->arrival = c.arrival;
        Ref<PathMaker> maker(new PathMaker(&dwarf, container.Get()));
        maker->SetPasses(3, 3);
        const auto cell = [this](const vec2i& v) { return vec2i(At(v.x, v.y).x, At(v.x, v.y).y); };
        PathPoint* p = nullptr;
        if (!(c.p == none))
        {
            p = maker->ExpandNode(cell(c.p), maker->CellKey(cell(c.p)), nullptr);
            p->chainCount = c.parentFallCount;
        }
        PathPoint* n = maker->ExpandNode(cell(c.n), maker->CellKey(cell(c.n)), p);
        ASSERT_NE(n, nullptr);
        n->chainCount = c.fallCount;
        n->moveFlags = c.flags;
        Ref<PathPoint> s(c.s == none ? nullptr : new PathPoint(cell(c.s).x, cell(c.s).y, nullptr));
        std::vector<PathPoint*> out;
        dwarf.GetNeighbours(out, n, s.Get(), *maker);
        EXPECT_EQ(Tokens(out, n->Cell()), c.expected);
    }
}

TEST_F(WorkerMovementTest, PointsCarryTheirMarks)
{
    Paint({"#..", "#..", "#..", "###"}, {}, 1);
    Worker& dwarf = Dwarf(At(1, 2));
    Ref<PathMaker> maker(new PathMaker(&dwarf, new PathContainer()));
    maker->SetPasses(3, 3);
    const CellPos nc = At(1, 2);
    PathPoint* n = maker->ExpandNode(vec2i(nc.x, nc.y), maker->CellKey(nc.x, nc.y), nullptr);
    n->chainCount2 = 1;
    const CellPos goal = At(1, 0);
    Ref<PathPoint> s(new PathPoint(goal.x, goal.y, nullptr));
    std::vector<PathPoint*> out;
    dwarf.GetNeighbours(out, n, s.Get(), *maker);
    // Standing beside a wall on the left: the step up is a climb along it with the wall marked;
    // the height above the ground grows by the node's height + 1.
    ASSERT_EQ(Tokens(out, n->Cell()), "U R");
    EXPECT_EQ(out[0]->moveFlags, PathPoint::kWallLeft);
    EXPECT_EQ(out[0]->chainCount2, 2);
    EXPECT_EQ(out[0]->hold, 0);
    // Sideways: the free cells below the new point, counted up to six.
    EXPECT_EQ(out[1]->chainCount2, 0);

    // In the air with no wall: the autoladder plans the climb and marks the point.
    Paint({"...", "...", "...", "###"}, {}, 1);
    Worker& other = Dwarf(At(1, 2));
    other.SetSlotItem(6, Res("autoladders"));
    Ref<PathMaker> second(new PathMaker(&other, new PathContainer()));
    PathPoint* m = second->ExpandNode(vec2i(nc.x, nc.y), second->CellKey(nc.x, nc.y), nullptr);
    out.clear();
    other.GetNeighbours(out, m, s.Get(), *second);
    ASSERT_EQ(Tokens(out, m->Cell()), "U L R");
    EXPECT_EQ(out[0]->hold, 1);
    EXPECT_EQ(out[1]->hold, 0);
    // Three cells up the autoladder stops.
    m->chainCount2 = 3;
    second->Reset();
    PathPoint* high = second->ExpandNode(vec2i(nc.x, nc.y), second->CellKey(nc.x, nc.y), nullptr);
    high->chainCount2 = 3;
    out.clear();
    other.GetNeighbours(out, high, s.Get(), *second);
    EXPECT_EQ(Tokens(out, high->Cell()), "L R");
}

TEST_F(WorkerMovementTest, FallCountsAddUpAndDangerSpreads)
{
    Paint({"...", "...", "...", "...", "###"}, {}, 1);
    Worker& dwarf = Dwarf(At(1, 0));
    Ref<PathMaker> maker(new PathMaker(&dwarf, new PathContainer()));
    maker->SetPasses(3, 3);
    const CellPos a = At(1, 0);
    const CellPos b = At(1, 1);
    PathPoint* top = maker->ExpandNode(vec2i(a.x, a.y), maker->CellKey(a.x, a.y), nullptr);
    PathPoint* n = maker->ExpandNode(vec2i(b.x, b.y), maker->CellKey(b.x, b.y), top);
    n->chainCount = 1;
    std::vector<PathPoint*> out;
    dwarf.GetNeighbours(out, n, nullptr, *maker);
    ASSERT_EQ(Tokens(out, n->Cell()), "D");
    // The fall grows by the node's count + 1.
    EXPECT_EQ(out[0]->chainCount, 2);

    // After a danger point the mark is passed on, and cells whose water could drain are refused:
    // on the floor only the steps aside are left, and only where the floor holds.
    const CellPos floor = At(1, 3);
    PathPoint* d = maker->ExpandNode(vec2i(floor.x, floor.y), maker->CellKey(floor.x, floor.y), nullptr);
    d->moveFlags = PathPoint::kNeverGoal;
    out.clear();
    dwarf.GetNeighbours(out, d, nullptr, *maker);
    ASSERT_EQ(Tokens(out, d->Cell()), "L R");
    EXPECT_EQ(out[0]->moveFlags, PathPoint::kNeverGoal);
    // An injured dwarf marks a step into full, still water beside draining water as danger.
    Paint({"...", "...", "#.#", "###"}, {}, 1);
    Water::SetCellWater(world, At(0, 1), 5);
    Water::SetCellWater(world, At(1, 1), 1);
    Worker& hurt = Dwarf(At(1, 1));
    hurt.SetHealth(1.0f, 100.0f);
    hurt.SetEscapeAloneHealth(50.0f);
    hurt.SetSwimCharge(true);
    Ref<PathMaker> third(new PathMaker(&hurt, new PathContainer()));
    const CellPos w = At(1, 1);
    PathPoint* e = third->ExpandNode(vec2i(w.x, w.y), third->CellKey(w.x, w.y), nullptr);
    out.clear();
    hurt.GetNeighbours(out, e, nullptr, *third);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0]->Cell(), vec2i(At(0, 1).x, At(0, 1).y));
    EXPECT_EQ(out[0]->moveFlags & PathPoint::kNeverGoal, PathPoint::kNeverGoal);
}

TEST_F(WorkerMovementTest, TheGridsFarEdgesAreNeverPlanned)
{
    // No margin: the candidates in the column past the last one and the row past the last one pass
    // the bound test and are refused as cells outside the grid.
    Paint({"...", "..."});
    Worker& dwarf = Dwarf(CellPos{2, 1});
    Ref<PathMaker> maker(new PathMaker(&dwarf, new PathContainer()));
    PathPoint* n = maker->ExpandNode(vec2i(2, 1), maker->CellKey(2, 1), nullptr);
    std::vector<PathPoint*> out;
    dwarf.GetNeighbours(out, n, nullptr, *maker);
    for (const PathPoint* p : out)
        EXPECT_TRUE(world.IsInside(p->x, p->y)) << p->x << "," << p->y;
    EXPECT_FALSE(dwarf.CanStandAt(3, 1, vec2i(2, 1)));
    EXPECT_FALSE(dwarf.CanStandAt(2, 2, vec2i(2, 1)));
    EXPECT_TRUE(dwarf.IsCellBlocked(3, 1, false, vec2i(2, 1)));
    EXPECT_FALSE(dwarf.CanEnterCell(2, 2, true, true));
}

// The portal links of the strategy, answered from a list.
class PortalWorld : public IPathStrategyWorld
{
public:
    bool HasElevatorAt(const vec2i&) const override { return false; }
    bool IsInDetectedRoom(const vec2i&) const override { return false; }
    void CollectAttackablesNear(const vec2i&, float, std::vector<PathAttackable>&) const override {}
    void CollectDwarfCells(std::vector<vec2i>&) const override {}
    const AI* FindCreatureBoundFor(const vec2i&) const override { return nullptr; }
    bool IsKindBoundFor(const vec2i&, int32_t) const override { return false; }
    void CollectPortalLinks(std::vector<PathPortalLink>& out) const override { out = links; }
    std::vector<PathPortalLink> links;
};

TEST_F(WorkerMovementTest, PortalPassagesComeFirstAndSiegeKeepsToShelters)
{
    Paint({"........", "########"}, {}, 1);
    const CellPos from = At(1, 0);
    const CellPos exit = At(6, 0);
    PortalWorld portals;
    portals.links.push_back(PathPortalLink{vec2i(from.x, from.y), {vec2i(exit.x, exit.y)}});
    IPathStrategyWorld::Install(&portals);
    Worker& dwarf = Dwarf(from);
    {
        Ref<PathWorker> search(new PathWorker(&dwarf, new PathContainer()));
        PathPoint* n = search->ExpandNode(vec2i(from.x, from.y), search->CellKey(from.x, from.y), nullptr);
        std::vector<PathPoint*> out;
        dwarf.GetNeighbours(out, n, nullptr, *search);
        EXPECT_EQ(Tokens(out, n->Cell()), "J L R");
        EXPECT_EQ(out[0]->Cell(), vec2i(exit.x, exit.y));
    }
    // In siege mode the exit must give shelter (here: near the start cell, which is far away).
    manager->SetSiegeMode(true);
    {
        Ref<PathWorker> search(new PathWorker(&dwarf, new PathContainer()));
        PathPoint* n = search->ExpandNode(vec2i(from.x, from.y), search->CellKey(from.x, from.y), nullptr);
        std::vector<PathPoint*> out;
        dwarf.GetNeighbours(out, n, nullptr, *search);
        for (const PathPoint* p : out)
            EXPECT_FALSE(p->moveFlags & PathPoint::kThroughPortal);
    }
    IPathStrategyWorld::Install(nullptr);
}

TEST_F(WorkerMovementTest, DeepWaterNeedsChargeOrAHelmet)
{
    Paint({"...", "...", "###"}, {}, 1);
    const CellPos deep = At(1, 1);
    Water::SetCellWater(world, deep, 5);
    Worker& dwarf = Dwarf(At(0, 1));
    // Neither charge nor diving: deep water is a wall to the search and never entered.
    EXPECT_FALSE(dwarf.CanEnterCell(deep.x, deep.y, true, true));
    EXPECT_FALSE(dwarf.CanEnterCell(deep.x, deep.y, false, true));
    // The swimming charge opens it both ways.
    dwarf.SetSwimCharge(true);
    EXPECT_TRUE(dwarf.CanEnterCell(deep.x, deep.y, true, true));
    EXPECT_TRUE(dwarf.CanEnterCell(deep.x, deep.y, false, true));
    dwarf.SetSwimCharge(false);
    // A diving dwarf plans through it while a helmet is in stock, and walks in wearing one.
    dwarf.SetWaterImmune(true);
    EXPECT_FALSE(dwarf.CanEnterCell(deep.x, deep.y, true, true));
    VoduvResource::Get(Res("helmet"))->SetStockCount(1);
    EXPECT_TRUE(dwarf.CanEnterCell(deep.x, deep.y, true, true));
    EXPECT_FALSE(dwarf.CanEnterCell(deep.x, deep.y, false, true));
    dwarf.SetHeadgear(Res("helmet"));
    EXPECT_TRUE(dwarf.WearsDivingHelmet());
    EXPECT_TRUE(dwarf.CanEnterCell(deep.x, deep.y, false, true));
    // Shallow water is the creature's own test.
    Water::SetCellWater(world, deep, 2);
    dwarf.SetWaterImmune(false);
    EXPECT_TRUE(dwarf.CanEnterCell(deep.x, deep.y, false, true));
}

TEST_F(WorkerMovementTest, AVehicleCellIsEnteredBySearchesOfACalmDwarf)
{
    Paint({"...", "...", "..."}, {}, 1);
    const CellPos air = At(1, 0);
    Worker& dwarf = Dwarf(At(1, 1));
    EXPECT_FALSE(dwarf.CanEnterCell(air.x, air.y, true, true));
    VehicleRegistry::Place(&dwarf, vec2i(air.x, air.y));
    EXPECT_TRUE(dwarf.CanEnterCell(air.x, air.y, true, true));
    EXPECT_FALSE(dwarf.CanEnterCell(air.x, air.y, false, true));
    dwarf.SetActivity(Worker::kActivityFight);
    EXPECT_FALSE(dwarf.CanEnterCell(air.x, air.y, true, true));
}

TEST_F(WorkerMovementTest, StandingRefusals)
{
    Paint({"..........", "##########"}, {}, 1);
    Worker& dwarf = Dwarf(At(1, 0));
    const vec2i from(At(1, 0).x, At(1, 0).y);
    const CellPos far = At(8, 0);
    EXPECT_TRUE(dwarf.CanStandAt(far.x, far.y, from));

    // A remembered living attacker keeps the dwarf out of squared distance 9 around it.
    Worker& attacker = Dwarf(far);
    dwarf.RememberAttacker(&attacker, 10.0f);
    const CellPos near = At(6, 0);
    const CellPos edge = At(4, 0);
    EXPECT_FALSE(dwarf.CanStandAt(near.x, near.y, from));
    EXPECT_FALSE(dwarf.CanStandAt(At(5, 0).x, At(5, 0).y, from));
    EXPECT_TRUE(dwarf.CanStandAt(edge.x, edge.y, from));
    dwarf.SetActivity(AI::kActivityFleeing);
    EXPECT_TRUE(dwarf.CanStandAt(near.x, near.y, from));
    dwarf.SetActivity(AI::kActivityNone);
    attacker.SetAlive(false);
    EXPECT_TRUE(dwarf.CanStandAt(near.x, near.y, from));

    // Siege mode: a dwarf in the shelter area (near the start cell) stays in it; one outside
    // walks freely.
    world.SetStartCell(At(1, 0));
    manager->SetSiegeMode(true);
    EXPECT_FALSE(dwarf.CanStandAt(far.x, far.y, from));
    EXPECT_TRUE(dwarf.CanStandAt(At(2, 0).x, At(2, 0).y, from));
    Worker& outside = Dwarf(far);
    EXPECT_TRUE(outside.CanStandAt(At(7, 0).x, At(7, 0).y, vec2i(far.x, far.y)));
    manager->SetSiegeMode(false);

    // A hidden-flagged cell is no place to stand.
    world.GetCell(far)->flags |= CellFlags::kHidden;
    EXPECT_FALSE(dwarf.CanStandAt(far.x, far.y, from));
}

TEST_F(WorkerMovementTest, LavaInTheLowestRowsIsEnteredOnlyFromLava)
{
    std::vector<std::string> rows(12, "....");
    rows[10] = ".^^.";
    rows[11] = "####";
    Paint(rows);
    Worker& dwarf = Dwarf(CellPos{0, 10});
    EXPECT_FALSE(dwarf.CanStandAt(1, 10, vec2i(0, 10)));
    EXPECT_TRUE(dwarf.CanStandAt(2, 10, vec2i(1, 10)));
}

TEST_F(WorkerMovementTest, ColumnClearWithinSteps)
{
    Paint({".", ".", ".", "#", "."}, {}, 1);
    Worker& dwarf = Dwarf(At(0, 0));
    const auto v = [this](int32_t x, int32_t y) { return vec2i(At(x, y).x, At(x, y).y); };
    EXPECT_TRUE(dwarf.IsColumnClear(v(0, 0), v(3, 0), 1));
    EXPECT_TRUE(dwarf.IsColumnClear(v(0, 0), v(0, 2), 3));
    EXPECT_FALSE(dwarf.IsColumnClear(v(0, 0), v(0, 2), 2));
    EXPECT_FALSE(dwarf.IsColumnClear(v(0, 0), v(0, 4), 9));
    EXPECT_TRUE(dwarf.IsColumnClear(v(0, 2), v(0, 0), 3));
}

TEST_F(WorkerMovementTest, BewareObjectsCloseTheirColumn)
{
    Paint({"....", "####"}, {}, 1);
    Worker& dwarf = Dwarf(At(0, 0));
    dwarf.SetMayTakeJobs(true);
    Ref<PathWorker> search(new PathWorker(&dwarf, new PathContainer()));
    // The strategy's records stand for placed entities with "beware" (radius 3).
    const_cast<std::vector<PathBewareRecord>&>(search->GetBewares())
        .push_back(PathBewareRecord{vec2i(At(2, 0).x, At(2, 0).y), 9, 3, 3.0f});
    const CellPos nc = At(1, 0);
    PathPoint* n = search->ExpandNode(vec2i(nc.x, nc.y), search->CellKey(nc.x, nc.y), nullptr);
    std::vector<PathPoint*> out;
    dwarf.GetNeighbours(out, n, nullptr, *search);
    EXPECT_EQ(Tokens(out, n->Cell()), "L");
    EXPECT_TRUE(dwarf.IsBewareSet());
}

TEST_F(WorkerMovementTest, MoveModeMessageAndChanges)
{
    Paint({"...", "###"}, {}, 1);
    Worker& dwarf = Dwarf(At(1, 0));
    NetworkHelper::GetSentMessages().clear();
    dwarf.SetMoveMode(Worker::kMoveWall);
    EXPECT_EQ(dwarf.GetMoveMode(), Worker::kMoveWall);
    // Single play sends nothing.
    EXPECT_TRUE(NetworkHelper::GetSentMessages().empty());
    const auto bytes = Worker::MoveModeMessage(1.5f, -2.0f, 13);
    const std::array<uint8_t, 13> expected{82, 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0xC0, 13, 0, 0, 0};
    EXPECT_EQ(bytes, expected);
    const auto arrival = Worker::PortalArrivalMessage(0x0102030405060708ull, vec2i(3, -1));
    EXPECT_EQ(arrival[0], 28);
    EXPECT_EQ(arrival[5], 0x08);
    EXPECT_EQ(arrival[12], 0x01);
    EXPECT_EQ(arrival[13], 3);
    EXPECT_EQ(arrival[17], 0xFF);
}

TEST_F(WorkerMovementTest, WormEscapeFilter)
{
    Paint({".....", ".....", "#####"}, {}, 1);
    Worker& dwarf = Dwarf(At(1, 1));
    const vec2i worm(At(2, 1).x, At(2, 1).y);
    Ref<PathPoint> right(new PathPoint(worm.x + 1, worm.y, nullptr));
    Ref<PathPoint> left(new PathPoint(worm.x - 1, worm.y, nullptr));
    Ref<PathPoint> above(new PathPoint(worm.x + 1, worm.y - 1, nullptr));
    // A worm heading right refuses the points ahead of it on its row and the row above.
    EXPECT_EQ(dwarf.FilterWormEscapePoint(right.Get(), worm, 1.0f), nullptr);
    EXPECT_EQ(dwarf.FilterWormEscapePoint(above.Get(), worm, 1.0f), nullptr);
    EXPECT_EQ(dwarf.FilterWormEscapePoint(left.Get(), worm, 1.0f), left.Get());
    EXPECT_EQ(dwarf.FilterWormEscapePoint(right.Get(), worm, -1.0f), right.Get());
    // Shallow water passes, level 2 does not.
    Water::SetCellWater(world, CellPos{left->x, left->y}, 1);
    EXPECT_EQ(dwarf.FilterWormEscapePoint(left.Get(), worm, 1.0f), left.Get());
    Water::SetCellWater(world, CellPos{left->x, left->y}, 2);
    EXPECT_EQ(dwarf.FilterWormEscapePoint(left.Get(), worm, 1.0f), nullptr);
}

TEST_F(WorkerMovementTest, AFlyingDwarfSteersTowardItsNextCell)
{
    Paint({".....", ".....", ".....", "#####"}, {}, 1);
    Worker& dwarf = Dwarf(At(1, 1));
    dwarf.SetSlotItem(6, Res("jetpack"));
    dwarf.SetFlySpeed(120.0f);
    const CellPos a = At(1, 1);
    const CellPos b = At(2, 1);
    const CellPos c = At(3, 1);
    dwarf.SetPath({vec2i(a.x, a.y), vec2i(b.x, b.y), vec2i(c.x, c.y)}, vec2i(c.x, c.y), AI::kArriveOnGoal, true);
    dwarf.SetPathIndex(1);
    dwarf.SetFlying(true);
    const float startX = dwarf.GetExactPosition().x;
    for (int32_t i = 0; i < 10; ++i)
        dwarf.UpdateFlight(0.05f);
    EXPECT_GT(dwarf.GetFlightVelocity().x, 0.0f);
    EXPECT_GT(dwarf.GetExactPosition().x, startX);
    EXPECT_FALSE(dwarf.HasGravity());
    // Not flying: the flight stops.
    dwarf.SetFlying(false);
    dwarf.UpdateFlight(0.05f);
    EXPECT_EQ(dwarf.GetFlightVelocity(), vec2f(0.0f, 0.0f));
}

TEST_F(WorkerMovementTest, APortalPassageFadesOutAndArrivesAtTheExit)
{
    Paint({"........", "########"}, {}, 1);
    const CellPos from = At(1, 0);
    const CellPos exit = At(6, 0);
    MPortal entrance(from);
    MPortal target(exit);
    entrance.Link(&target);
    Worker& dwarf = Dwarf(from);
    const CellPos next = At(6, 0);
    Ref<PathContainer> path(new PathContainer());
    dwarf.SetPath({vec2i(from.x, from.y), vec2i(next.x, next.y)}, vec2i(next.x, next.y), AI::kArriveOnGoal, true);
    dwarf.GetPath()->GetPoints()[1]->moveFlags = PathPoint::kThroughPortal;
    dwarf.SetPathIndex(1);
    dwarf.SetStateRaw(AI::kStateWalking);
    dwarf.UpdatePathChecks();
    EXPECT_EQ(dwarf.GetMoveMode(), Worker::kMovePortal);
    EXPECT_EQ(entrance.GetPassages(), 1);
    EXPECT_EQ(dwarf.GetActivity(), AI::kActivityTimedIdle);
    // While the fade-out runs the dwarf stays; afterwards it arrives and fades in.
    dwarf.UpdateTransport(0.1f);
    EXPECT_EQ(dwarf.GetMoveMode(), Worker::kMovePortal);
    dwarf.UpdateAnimations(2.0f);
    dwarf.UpdateTransport(0.1f);
    EXPECT_EQ(dwarf.GetMoveMode(), Worker::kMoveNone);
    EXPECT_EQ(dwarf.GetOccupiedCell(), vec2i(exit.x, exit.y));
    EXPECT_TRUE(dwarf.IsAnyPlaying());

    // A portal that no longer leads to the exit makes the dwarf plan anew.
    dwarf.SetPath({vec2i(exit.x, exit.y), vec2i(from.x, from.y)}, vec2i(from.x, from.y), AI::kArriveOnGoal, true);
    dwarf.GetPath()->GetPoints()[1]->moveFlags = PathPoint::kThroughPortal;
    target.SetClosing(true);
    dwarf.SetActivity(AI::kActivityNone);
    dwarf.SetStateRaw(AI::kStateWalking);
    dwarf.UpdatePathChecks();
    // The stuck handler of an idle dwarf: it steps out of its cell.
    EXPECT_EQ(dwarf.GetActivity(), Worker::kActivityStepAside);
    EXPECT_EQ(dwarf.GetMoveMode(), Worker::kMoveNone);
}
} // namespace

namespace
{
TEST_F(WorkerMovementTest, AWallClimbUpAShaftTurnsToTheWallAndClimbsSlowerUpThanDown)
{
    // A shaft one cell wide with rock on both sides, left at its top to the right; the dwarf
    // stands at its bottom.
    Paint({"...", "#.#", "#.#", "#.#", "###"}, {}, 1);
    const CellPos bottom = At(1, 3);
    Worker& dwarf = Dwarf(bottom);
    dwarf.SetClimbSpeed(100);
    dwarf.SetPath({vec2i(bottom.x, bottom.y), vec2i(bottom.x, bottom.y - 1), vec2i(bottom.x, bottom.y - 2),
                   vec2i(bottom.x, bottom.y - 3), vec2i(bottom.x + 1, bottom.y - 3)},
                  vec2i(bottom.x + 1, bottom.y - 3), AI::kArriveOnGoal, true);
    dwarf.SetPathIndex(1);
    dwarf.SetStateRaw(AI::kStateWalking);
    dwarf.UpdateMovement();
    // The wall on the side the path leaves the shaft is the one climbed.
    EXPECT_EQ(dwarf.GetMoveMode(), Worker::kMoveWall);
    EXPECT_EQ(dwarf.GetWallSide(), 1);
    EXPECT_EQ(dwarf.GetPendingState(), AI::kStateClimbing);
    dwarf.SetStateRaw(AI::kStateClimbing);
    dwarf.UpdateMovement();
    EXPECT_FLOAT_EQ(dwarf.GetVelocity().y, -85.0f);
    EXPECT_EQ(dwarf.AI::GetFacing(), 1);

    // Going down the same shaft: full climb speed.
    const CellPos top = At(1, 1);
    Worker& down = Dwarf(top);
    down.SetWallSide(1);
    down.SetClimbSpeed(100);
    down.SetPath({vec2i(top.x, top.y), vec2i(top.x, top.y + 1), vec2i(top.x, top.y + 2)}, vec2i(top.x, top.y + 2),
                 AI::kArriveOnGoal, true);
    down.SetPathIndex(1);
    down.SetStateRaw(AI::kStateClimbing);
    down.SetMoveMode(Worker::kMoveWall);
    down.UpdateMovement();
    EXPECT_FLOAT_EQ(down.GetVelocity().y, 100.0f);
}

TEST_F(WorkerMovementTest, AClimbEndsWhereTheWallEnds)
{
    Paint({"...", "#..", "###"}, {}, 1);
    const CellPos at = At(1, 1);
    Worker& dwarf = Dwarf(at);
    dwarf.SetPath({vec2i(at.x, at.y), vec2i(at.x, at.y - 1)}, vec2i(at.x, at.y - 1), AI::kArriveOnGoal, true);
    dwarf.SetStateRaw(AI::kStateClimbing);
    dwarf.SetMoveMode(Worker::kMoveWall);
    dwarf.SetWallSide(-1);
    // Held on the left wall: the wall is beside it.
    dwarf.UpdateMovement();
    EXPECT_EQ(dwarf.GetMoveMode(), Worker::kMoveWall);
    // Up in the row above the wall is gone and the dwarf lets go, still moving up.
    dwarf.SetCell(at.x, at.y - 1);
    dwarf.SetStateRaw(AI::kStateClimbing);
    dwarf.SetVelocity(vec2f(0.0f, -85.0f));
    dwarf.UpdateMovement();
    EXPECT_EQ(dwarf.GetMoveMode(), Worker::kMoveNone);
    EXPECT_EQ(dwarf.GetState(), AI::kStateWalking);
    // Letting go is no fall off the wall: the fall flags' step, later in the frame, leaves the
    // dwarf walking on instead of sending it back to a wall that is not there.
    EXPECT_FALSE(dwarf.HasFallenOffRock());
    dwarf.UpdateFallFlags();
    EXPECT_EQ(dwarf.GetState(), AI::kStateWalking);
    EXPECT_EQ(dwarf.GetMoveMode(), Worker::kMoveNone);
}

TEST_F(WorkerMovementTest, ElevatorBoardingRidingAndLeaving)
{
    Paint({".....", ".....", ".....", ".....", ".....", "#####"}, {}, 1);
    const CellPos foot = At(2, 4);
    ElevatorFunicularEntity elevator(foot.x, At(2, 0).y, foot.y);
    const auto walkUp = [&](Worker& dwarf, int32_t rows) {
        std::vector<vec2i> points;
        for (int32_t i = 0; i <= rows; ++i)
            points.push_back(vec2i(foot.x, foot.y - i));
        dwarf.SetPath(points, points.back(), AI::kArriveOnGoal, true);
        dwarf.SetPathIndex(0);
        dwarf.SetStateRaw(AI::kStateWalking);
        dwarf.UpdatePathChecks();
    };
    // Two points in the shaft are walked; three wait for the cabin.
    Worker& walker = Dwarf(foot);
    manager->AddWorker(&walker);
    walkUp(walker, 1);
    EXPECT_EQ(walker.GetMoveMode(), Worker::kMoveNone);
    Worker& rider = Dwarf(foot);
    manager->AddWorker(&rider);
    walkUp(rider, 2);
    EXPECT_EQ(rider.GetMoveMode(), Worker::kMoveElevatorWait);
    EXPECT_EQ(rider.GetRideDirection(), -1);
    EXPECT_EQ(rider.GetActivity(), AI::kActivityTimedIdle);
    // No cabin yet: it waits.
    rider.UpdateTransport(0.1f);
    EXPECT_EQ(rider.GetMoveMode(), Worker::kMoveElevatorWait);
    // The cabin's floor at the bottom of the dwarf's row: it boards and rides without gravity.
    const float floor = static_cast<float>(foot.y + 1) * 60.0f;
    elevator.SetCabinFloorY(floor);
    rider.UpdateTransport(0.1f);
    EXPECT_EQ(rider.GetMoveMode(), Worker::kMoveElevatorRide);
    EXPECT_FALSE(rider.HasGravity());
    // Riding: the dwarf stands on the cabin's floor.
    elevator.SetCabinFloorY(floor - 60.0f);
    rider.UpdateTransport(0.1f);
    EXPECT_FLOAT_EQ(rider.GetExactPosition().y, floor - 60.0f - static_cast<float>(rider.GetHeight()) * 0.5f);
    // Out of service: everybody gets off.
    elevator.SetOutOfService(true);
    rider.UpdateTransport(0.1f);
    EXPECT_EQ(rider.GetMoveMode(), Worker::kMoveNone);
    EXPECT_TRUE(rider.HasGravity());
    manager->RemoveWorker(&walker);
    manager->RemoveWorker(&rider);
}

TEST_F(WorkerMovementTest, ACabinGoingDownCarriesItsRiderLookingDownUntilTheRideEnds)
{
    Paint({".....", ".....", ".....", ".....", ".....", "#####"}, {}, 1);
    const CellPos foot = At(2, 4);
    ElevatorFunicularEntity elevator(foot.x, At(2, 0).y, foot.y);
    struct Case
    {
        const char* what;
        int32_t fromRow;
        int32_t toRow;
        bool down;
    };
    for (const Case& c : {Case{"riding down", 1, 4, true}, Case{"riding up", 4, 1, false}})
    {
        SCOPED_TRACE(c.what);
        Worker& rider = Dwarf(At(2, c.fromRow));
        manager->AddWorker(&rider);
        std::vector<vec2i> points;
        const int32_t step = c.toRow > c.fromRow ? 1 : -1;
        for (int32_t row = c.fromRow; row != c.toRow + step; row += step)
            points.push_back(vec2i(foot.x, At(2, row).y));
        rider.SetPath(points, points.back(), AI::kArriveOnGoal, true);
        rider.SetPathIndex(0);
        rider.SetStateRaw(AI::kStateWalking);
        rider.UpdatePathChecks();
        ASSERT_EQ(rider.GetMoveMode(), Worker::kMoveElevatorWait);
        // The cabin's floor in the box below (down) or above (up) the bottom of the rider's row.
        const float base = static_cast<float>(At(2, c.fromRow).y + 1) * 60.0f;
        elevator.SetCabinFloorY(c.down ? base + 30.0f : base - 30.0f);
        rider.UpdateTransport(0.1f);
        ASSERT_EQ(rider.GetMoveMode(), Worker::kMoveElevatorRide);
        EXPECT_EQ(rider.IsLiftRiding(), c.down);
        // The frame keeps the pose for the whole ride.
        rider.UpdatePausedPose();
        EXPECT_EQ(rider.GetAnimationCode() == 20, c.down);
        // At the goal the ride ends: the rider stands and no lift carries it any more.
        const vec2i goal = points.back();
        rider.SetCell(goal.x, goal.y);
        rider.SetStateRaw(AI::kStateTimedIdle);
        rider.UpdateTransport(0.1f);
        EXPECT_EQ(rider.GetMoveMode(), Worker::kMoveNone);
        EXPECT_FALSE(rider.IsLiftRiding());
        EXPECT_EQ(rider.GetAnimationCode(), 83);
        rider.UpdatePausedPose();
        EXPECT_EQ(rider.GetAnimationCode(), 83);
        manager->RemoveWorker(&rider);
    }
}
} // namespace

namespace
{
TEST_F(WorkerMovementTest, ATrolleyIsCalledOnLongRidesAndTwoDwarvesAtMostAreAssignedOne)
{
    Paint({"rrrrrrrrrrrr", "############"}, {}, 1);
    TrolleyEntity& trolley = *LayRails("rrrrrrrrrrrr", {10})[0];
    // A walk of that many points to the right along the rails from the dwarf's cell.
    const auto along = [&](Worker& dwarf, int32_t points) {
        const vec2i start = dwarf.GetOccupiedCell();
        std::vector<vec2i> path;
        for (int32_t i = 0; i <= points; ++i)
            path.push_back(vec2i(start.x + i, start.y));
        dwarf.SetPath(path, path.back(), AI::kArriveOnGoal, true);
        dwarf.SetPathIndex(1);
        dwarf.SetStateRaw(AI::kStateWalking);
        dwarf.SetActivity(Worker::kActivityWalkToJob);
        dwarf.SetOnGround(true);
        dwarf.UpdatePathChecks();
    };
    const vec2i home(At(0, 0).x, At(0, 0).y);
    // Four points along the rails are walked; five call the nearest free trolley to the dwarf.
    Worker& walker = Dwarf(At(0, 0));
    manager->AddWorker(&walker);
    along(walker, 4);
    EXPECT_EQ(walker.GetMoveMode(), Worker::kMoveNone);
    EXPECT_FALSE(trolley.IsMoving());
    along(walker, 5);
    EXPECT_EQ(walker.GetMoveMode(), Worker::kMoveRailAssigned);
    EXPECT_EQ(walker.GetActivity(), AI::kActivityTimedIdle);
    EXPECT_TRUE(trolley.IsMoving());
    EXPECT_EQ(trolley.GetDestination(), home);
    EXPECT_FLOAT_EQ(trolley.GetSpeedFactor(), RailManager::kCallFactor);

    // The trolley is on its way: the next dwarf waits and asks again every second.
    Worker& second = Dwarf(At(1, 0));
    manager->AddWorker(&second);
    along(second, 6);
    EXPECT_EQ(second.GetMoveMode(), Worker::kMoveRailWait);
    second.UpdateTransport(0.5f);
    EXPECT_EQ(second.GetMoveMode(), Worker::kMoveRailWait);
    trolley.Arrive();
    trolley.SetBusy(false);
    second.UpdateTransport(0.5f);
    EXPECT_EQ(second.GetMoveMode(), Worker::kMoveRailAssigned) << "the free trolley answers the poll";
    EXPECT_TRUE(trolley.IsMoving());

    // Two dwarves are assigned the one trolley: a third walks.
    trolley.Arrive();
    trolley.SetBusy(false);
    Worker& third = Dwarf(At(0, 0));
    manager->AddWorker(&third);
    along(third, 6);
    EXPECT_EQ(third.GetMoveMode(), Worker::kMoveNone);
    EXPECT_EQ(third.GetActivity(), Worker::kActivityWalkToJob);
    EXPECT_FALSE(trolley.IsMoving());

    // Near the rails' end (four cells ahead or fewer) nobody asks.
    Worker& late = Dwarf(At(7, 0));
    manager->AddWorker(&late);
    along(late, 5);
    EXPECT_EQ(late.GetMoveMode(), Worker::kMoveNone);
    for (Worker* dwarf : {&walker, &second, &third, &late})
        manager->RemoveWorker(dwarf);
}

TEST_F(WorkerMovementTest, TheCalledTrolleyComesTheDwarfBoardsRidesAndCoolsDown)
{
    Paint({"rrrrrrrrrrrr", "############"}, {}, 1);
    TrolleyEntity& trolley = *LayRails("rrrrrrrrrrrr", {3})[0];
    Worker& dwarf = Dwarf(At(0, 0));
    manager->AddWorker(&dwarf);
    const CellPos start = At(0, 0);
    std::vector<vec2i> path;
    for (int32_t i = 0; i <= 7; ++i)
        path.push_back(vec2i(start.x + i, start.y));
    dwarf.SetPath(path, path.back(), AI::kArriveOnGoal, true);
    dwarf.SetPathIndex(1);
    dwarf.SetStateRaw(AI::kStateWalking);
    dwarf.SetOnGround(true);
    dwarf.UpdatePathChecks();
    ASSERT_EQ(dwarf.GetMoveMode(), Worker::kMoveRailAssigned);
    // While the trolley rolls over, the dwarf waits for it.
    dwarf.UpdateTransport(0.1f);
    EXPECT_EQ(dwarf.GetMoveMode(), Worker::kMoveRailAssigned);
    trolley.Arrive();
    ASSERT_EQ(trolley.GetCell(), vec2i(start.x, start.y));
    // At the dwarf's cell it boards, then sends the trolley to the last rail point of its path.
    dwarf.UpdateTransport(0.1f);
    EXPECT_EQ(dwarf.GetMoveMode(), Worker::kMoveRailBoard);
    dwarf.UpdateTransport(0.1f);
    EXPECT_EQ(dwarf.GetMoveMode(), Worker::kMoveRailRide);
    EXPECT_EQ(dwarf.GetState(), AI::kStateTimedIdle);
    EXPECT_TRUE(trolley.IsMoving());
    EXPECT_EQ(trolley.GetDestination(), vec2i(At(7, 0).x, At(7, 0).y));
    EXPECT_FALSE(dwarf.HasGravity());
    // At the end of the run the dwarf gets off there, ready to grab the edge, and boards no
    // trolley for 5 seconds.
    trolley.Arrive();
    dwarf.UpdateTransport(0.1f);
    EXPECT_EQ(dwarf.GetMoveMode(), Worker::kMoveNone);
    EXPECT_TRUE(dwarf.HasGravity());
    EXPECT_TRUE(dwarf.HasGrab());
    EXPECT_EQ(dwarf.GetAnimationCode(), 83);
    EXPECT_EQ(dwarf.GetOccupiedCell(), vec2i(At(7, 0).x, At(7, 0).y));
    EXPECT_FLOAT_EQ(dwarf.GetRailCooldown(), 5.0f);
    manager->RemoveWorker(&dwarf);
}
} // namespace
