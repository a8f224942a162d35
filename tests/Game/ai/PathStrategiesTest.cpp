// The path strategies' own costs, estimates, goal tests and cell filters on small grids: the
// dwarves' jetpack, elevator, chain and portal rules, the click walk's early arrival, the escape
// costs and estimates, the tornado and retreat strategies without a tornado or a threat, the
// monsters' door cost, the walk to one side, the queued requests, the chickens' run and the fish
// kept to water. The dwarf is a test double of the hooks the dwarves implement.
#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/IPathStrategyWorld.h"
#include "Source/Game/ai/IPathThreat.h"
#include "Source/Game/ai/IWorkerPathHooks.h"
#include "Source/Game/ai/PathAnimalEscape.h"
#include "Source/Game/ai/PathChicken.h"
#include "Source/Game/ai/PathEscapeFromCell.h"
#include "Source/Game/ai/PathEscapeToDark.h"
#include "Source/Game/ai/PathFishSwim.h"
#include "Source/Game/ai/PathImpEscapeCell.h"
#include "Source/Game/ai/PathMan.h"
#include "Source/Game/ai/PathMonster.h"
#include "Source/Game/ai/PathRetreat.h"
#include "Source/Game/ai/PathSheepGoGrass.h"
#include "Source/Game/ai/PathSheepWalk.h"
#include "Source/Game/ai/PathSheepWalkOnGrass.h"
#include "Source/Game/ai/PathWalk.h"
#include "Source/Game/ai/PathWalkInCircle.h"
#include "Source/Game/ai/PathWorker.h"
#include "Source/Game/ai/PathWorkerCheckPointClickPath.h"
#include "Source/Game/ai/PathWorkerEscape.h"
#include "Source/Game/ai/PathWorkerEscapeFromCell.h"
#include "Source/Game/ai/PathWorkerEscapeFromTornado.h"
#include "Source/Game/ai/PathWorkerRetreat.h"
#include "Source/Game/environment/FireManager.h"
#include "Source/Game/environment/TornadoEntity.h"
#include "Source/Game/environment/Water.h"
#include "tests/Game/ai/PathTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace
{
// A dwarf as the strategies see it: a creature with the dwarves' hooks.
class TestDwarf : public AI, public IWorkerPathHooks
{
public:
    // The double runs on the real AI base with its world, and only the three hooks below are
    // faked. Tests flip the two public flags directly, even after a strategy has been built around
    // the dwarf.
    explicit TestDwarf(World* world) : AI(String("dwarf"), world) {}
    bool HasJetpack() const override { return jetpack; }
    bool IsFleeing() const override { return fleeing; }
    // The column must match exactly and the row distance must stay below the radius. An entity at
    // (1, 0) is in reach of a dwarf at (1, 1) for a radius above 1, while one in column 2 is not
    // in reach for any radius.
    bool IsInColumnReach(const vec2i& entityCell, const vec2i& dwarfCell, float radius) const override
    {
        return entityCell.x == dwarfCell.x && std::abs(entityCell.y - dwarfCell.y) < radius;
    }
    bool jetpack = false;
    bool fleeing = false;
};

// The threat's cell never moves by itself, so the distances in the retreat and escape tables can
// be worked out by hand. Strategies get a pointer to it, so it is declared before them and
// outlives them.
struct FixedThreat : IPathThreat
{
    explicit FixedThreat(const vec2i& at) : cell(at) {}
    vec2i GetThreatCell() const override { return cell; }
    vec2i cell;
};

// The answers of the subsystems above the search, as plain lists.
class FakeStrategyWorld : public IPathStrategyWorld
{
public:
    // The double registers itself for as long as it lives and clears the registration when it
    // leaves scope, so one test's answers do not leak into the next. Keep to one per test:
    // destroying a second one would leave none installed for the first.
    FakeStrategyWorld() { Install(this); }
    ~FakeStrategyWorld() { Install(nullptr); }
    bool HasElevatorAt(const vec2i& cell) const override { return elevators.count({cell.x, cell.y}) != 0; }
    bool IsInDetectedRoom(const vec2i& cell) const override { return rooms.count({cell.x, cell.y}) != 0; }
    // Squared distances are compared, so no root is needed, and the edge counts as inside: with a
    // radius of 8 an object at squared distance 64 is still collected. Results are appended and
    // the caller's list is not cleared.
    void CollectAttackablesNear(const vec2i& cell, float radiusCells, std::vector<PathAttackable>& out) const override
    {
        for (const PathAttackable& a : attackables)
            if (static_cast<float>(CellDistanceSq(a.cell, cell)) <= radiusCells * radiusCells)
                out.push_back(a);
    }
    void CollectDwarfCells(std::vector<vec2i>& out) const override
    {
        out.insert(out.end(), dwarves.begin(), dwarves.end());
    }
    // The first entry for a cell wins, so a second creature listed for the same cell would never
    // be reported. A cell that is not listed gives null.
    const AI* FindCreatureBoundFor(const vec2i& cell) const override
    {
        for (const auto& [at, creature] : bound)
            if (at == cell)
                return creature;
        return nullptr;
    }
    // Only kind 7 is ever bound, which is the kind the imp case hands to its strategy. A test that
    // asks with another kind gets false even for cells in the set.
    bool IsKindBoundFor(const vec2i& cell, int32_t kind) const override
    {
        return kindBound.count({cell.x, cell.y}) != 0 && kind == 7;
    }
    void CollectPortalLinks(std::vector<PathPortalLink>& out) const override
    {
        out.insert(out.end(), portals.begin(), portals.end());
    }

    // Cells are stored as pairs of coordinates because a pair has the ordering that std::set
    // needs. Tests fill these members after the double is installed, and the queries read them
    // live.
    std::set<std::pair<int32_t, int32_t>> elevators;
    std::set<std::pair<int32_t, int32_t>> rooms;
    std::set<std::pair<int32_t, int32_t>> kindBound;
    std::vector<PathAttackable> attackables;
    std::vector<vec2i> dwarves;
    // The creatures are borrowed, not owned, so they have to stay alive as long as a strategy may
    // ask about the cells they are bound for.
    std::vector<std::pair<vec2i, const AI*>> bound;
    std::vector<PathPortalLink> portals;
};

class PathStrategiesTest : public pathtest::PathGridTest
{
protected:
    // The base fixture goes first and the fire manager second; TearDown undoes them in the
    // opposite order, so the fire state is released while the base fixture is still up.
    void SetUp() override
    {
        PathGridTest::SetUp();
        FireManager::Instance();
    }
    void TearDown() override
    {
        FireManager::ReleaseInstance();
        PathGridTest::TearDown();
    }
    // The caller owns the creature. It starts without a jetpack and not fleeing, and it also
    // stands in for the sheep, chickens and monsters further down, whose strategies take a plain
    // creature.
    std::unique_ptr<TestDwarf> Dwarf(int32_t x, int32_t y)
    {
        auto dwarf = std::make_unique<TestDwarf>(&world);
        dwarf->SetSize(20, 30);
        dwarf->SetCell(x, y);
        return dwarf;
    }
    // A node of the search at a cell with its cost so far.
    static Ref<PathPoint> Node(int32_t x, int32_t y, int32_t g = 0)
    {
        // The node has no parent. CanPassCell returns the total cost up to the next cell and not
        // just the step, so a test that sets g expects that amount plus the step.
        Ref<PathPoint> node(new PathPoint(x, y, nullptr));
        node->g = g;
        return node;
    }
    // The strategies built within one test share this container, so a goal or start set for one of
    // them remains for those that follow. Tests that run several full searches make a fresh
    // container for each case.
    Ref<PathContainer> container{new PathContainer()};
};

TEST_F(PathStrategiesTest, AJetpackFlightPaysOnePerStepSixPerDiagonalAndMoreOverFireAndSolidGround)
{
    // The rock in the last row begins at column 2, so (3, 3) has solid ground under it while (1,
    // 2) has open air. That separates the surcharge for solid ground from the plain flight costs.
    Paint({"......", "......", "......", "......", "..####"});
    auto dwarf = Dwarf(1, 1);
    dwarf->jetpack = true;
    (new FireManager())->SetBurning(CellPos{2, 1}, true);
    PathWorker maker(dwarf.get(), container.Get());
    // The surcharges add up on top of the step: a straight step is 1, fire makes it 1 + 5 = 6,
    // ground below makes it 1 + 4 = 5, and a diagonal above ground is 6 + 4 = 10.
    const struct
    {
        const char* what;
        vec2i from, to;
        int32_t cost;
    } cases[] = {
        {"straight in open air", {1, 1}, {1, 2}, 1},       {"diagonal in open air", {0, 1}, {1, 2}, 6},
        {"into a burning cell", {1, 1}, {2, 1}, 6},        {"above solid rock", {3, 2}, {3, 3}, 5},
        {"diagonal above solid rock", {2, 2}, {3, 3}, 10},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Starting from a cost of 10 shows that the step is added to what was already paid; with
        // 0, a strategy that dropped the earlier cost would pass unnoticed.
        Ref<PathPoint> cur = Node(c.from.x, c.from.y, 10);
        Ref<PathPoint> n = Node(c.to.x, c.to.y);
        EXPECT_EQ(maker.CanPassCell(cur.Get(), n.Get()), 10 + c.cost);
    }
}

TEST_F(PathStrategiesTest, AnElevatorMakesAVerticalStepFreeAndAChainDownCostsAHundredMore)
{
    Paint({"...", "...", "...", "###"});
    auto dwarf = Dwarf(1, 0);
    FakeStrategyWorld services;
    PathWorker maker(dwarf.get(), container.Get());
    // The base strategy supplies the ordinary price of the step, so these checks pin only what the
    // dwarves add to it and still hold if the base costs are retuned.
    PathMaker plain(dwarf.get(), container.Get());
    Ref<PathPoint> cur = Node(1, 0, 7);
    Ref<PathPoint> down = Node(1, 1);
    const int32_t base = plain.CanPassCell(cur.Get(), down.Get());
    EXPECT_EQ(maker.CanPassCell(cur.Get(), down.Get()), base) << "no chain, no elevator";
    cur->chainCount = 2;
    EXPECT_EQ(maker.CanPassCell(cur.Get(), down.Get()), base + 100);
    Ref<PathPoint> up = Node(1, 0);
    Ref<PathPoint> below = Node(1, 1, 7);
    below->chainCount = 2;
    EXPECT_EQ(maker.CanPassCell(below.Get(), up.Get()), plain.CanPassCell(below.Get(), up.Get()))
        << "the chain counts only on the way down";
    // The elevator is in the cell being entered, and the node still carries its chain count. The
    // expected total drops from the base plus 100 to the bare 7 paid so far, so the elevator
    // cancels the step and the chain surcharge together.
    services.elevators.insert({1, 1});
    EXPECT_EQ(maker.CanPassCell(cur.Get(), down.Get()), 7) << "the elevator carries the dwarf";
    (new FireManager())->SetBurning(CellPos{1, 1}, true);
    EXPECT_EQ(maker.CanPassCell(cur.Get(), down.Get()), 7) << "even through fire";
}

TEST_F(PathStrategiesTest, APortalLinkedNextToTheGoalGivesANodeBesideItASmallEstimate)
{
    Paint(std::vector<std::string>(3, std::string(40, '.')));
    auto dwarf = Dwarf(2, 1);
    FakeStrategyWorld services;
    // Both links are registered before the strategy is built, since it is expected to hold them
    // straight after construction. The first one leads from column 3 to column 36, one short of
    // the goal, and the second one has no far end.
    services.portals.push_back(PathPortalLink{vec2i(3, 1), {vec2i(36, 1)}});
    services.portals.push_back(PathPortalLink{vec2i(20, 2), {}});
    PathWorker maker(dwarf.get(), container.Get());
    ASSERT_EQ(maker.GetPortals().size(), 2u);
    Ref<PathPoint> goal = Node(37, 1);
    Ref<PathPoint> nearPortal = Node(2, 1);
    // 4 from the linked portal to the goal, 4 from the node to the portal.
    EXPECT_EQ(maker.Heuristic(nearPortal.Get(), goal.Get()), 8);
    // A portal without links keeps -1 as its best distance, which has to be told apart from a real
    // distance of 0; otherwise it would look like a shortcut straight onto the goal.
    EXPECT_EQ(maker.GetPortals()[1].best, -1) << "a portal that leads nowhere";
    Ref<PathPoint> nearGoal = Node(36, 1);
    // Through the portal this node would cost 33 columns back to column 3 plus the last one, at 4
    // each 136, so the direct estimate of 4 has to win.
    EXPECT_EQ(maker.Heuristic(nearGoal.Get(), goal.Get()), 4) << "the plain estimate when it is smaller";
    // The goal of the first estimate stays: a later goal does not move the portal's best, which
    // still undercuts the plain estimate of 32 toward the new goal.
    Ref<PathPoint> otherGoal = Node(10, 1);
    EXPECT_EQ(maker.Heuristic(nearPortal.Get(), otherGoal.Get()), 8);
    // Measured again, the far end at column 36 would be 26 columns from column 10, or 104. The
    // stored 4 shows that the distance is worked out once, so a strategy object serves a single
    // goal.
    EXPECT_EQ(maker.GetPortals()[0].best, 4);
}

TEST_F(PathStrategiesTest, TheDwarvesNeverEndOnANeverGoalNodeAndKeepOutOfTornadoFunnels)
{
    Paint({"......", "......", "######"});
    auto dwarf = Dwarf(1, 1);
    PathWorker maker(dwarf.get(), container.Get());
    container->SetGoal(vec2i(3, 1), PathContainer::kOnGoal);
    Ref<PathPoint> goal = Node(3, 1);
    Ref<PathPoint> at = Node(3, 1);
    at->parent = at.Get();
    // The node lies exactly on the goal cell, so distance cannot be the reason for the refusal and
    // the flag alone decides.
    at->moveFlags = PathPoint::kNeverGoal;
    EXPECT_EQ(maker.IsGoal(at.Get(), goal.Get()), nullptr);
    EXPECT_TRUE(maker.AcceptCell(vec2i(3, 1), vec2i(2, 1)));
    // The tornado appears after the strategy was built, and the very cell accepted one line
    // earlier is now refused. The strategy therefore looks for tornadoes when a cell is tested and
    // not when it is constructed.
    Ref<TornadoEntity> tornado(new TornadoEntity());
    tornado->SetCellXY(3, 1);
    tornado->size = 10.0f;
    EXPECT_FALSE(maker.AcceptCell(vec2i(3, 1), vec2i(2, 1))) << "inside the funnel";
    EXPECT_TRUE(maker.AcceptCell(vec2i(5, 1), vec2i(4, 1)));
}

TEST_F(PathStrategiesTest, FleeingDwarvesPayForEnemiesNearAndDrawTowardOtherDwarvesOrIntoRooms)
{
    Paint(std::vector<std::string>(4, std::string(20, '.')));
    auto dwarf = Dwarf(5, 1);
    FakeStrategyWorld services;
    PathWorkerEscape maker(dwarf.get(), container.Get());
    PathWorker plain(dwarf.get(), container.Get());
    // The three objects separate the rules. The one at column 9 is a creature but belongs to group
    // 8, so the cost skips it; the one at column 10 is no creature, yet it still counts. Two
    // objects at 5 each give the 10 below.
    services.attackables = {{vec2i(8, 1), 3, 0, IPathStrategyWorld::kCreatureKind},
                            {vec2i(9, 1), 8, 0, IPathStrategyWorld::kCreatureKind},
                            {vec2i(10, 1), 2, 0, 0}};
    Ref<PathPoint> cur = Node(6, 1);
    Ref<PathPoint> n = Node(7, 1);
    EXPECT_EQ(maker.CanPassCell(cur.Get(), n.Get()), plain.CanPassCell(cur.Get(), n.Get()) + 10)
        << "5 for each object within 8 cells that is not of group 8";
    // E: the nearest creature within 5 cells (squared 1); D: no dwarf in play (10000); and the
    // column offset from the dwarf.
    EXPECT_EQ(maker.Heuristic(n.Get(), nullptr), 10000 - 1 - 2);
    // The other dwarf is two rows below the node, a squared distance of 4, which replaces the
    // 10000. The estimate falls to 4 - 1 - 2 = 1, so cells near company are searched much earlier.
    services.dwarves = {vec2i(7, 3)};
    EXPECT_EQ(maker.Heuristic(n.Get(), nullptr), 4 - 1 - 2);
    // In a room the distance to other dwarves and the column offset drop out, leaving -1 - 1 = -2.
    // That is below the 1 of the same cell without a room, so the search prefers shelter.
    services.rooms.insert({7, 1});
    EXPECT_EQ(maker.Heuristic(n.Get(), nullptr), -1 - 1) << "a room: -E - 1";
    // The goal: a dry cell the dwarf can stand in with no hostile creature within 3 cells.
    Paint({"....................", "....................", "####################"});
    // Column 15 is 7 columns from the group-3 creature and 5 from the nearest object of all, well
    // outside the 3 cells, so only the water added later can turn it down.
    Ref<PathPoint> far = Node(15, 1);
    Ref<PathPoint> close = Node(7, 1);
    EXPECT_EQ(maker.IsGoal(far.Get(), nullptr), far.Get());
    EXPECT_EQ(maker.IsGoal(close.Get(), nullptr), nullptr) << "the group-3 creature is 1 cell away";
    // The same cell was a goal a moment ago, so the refusal comes from the water alone.
    Water::SetCellWater(world, CellPos{15, 1}, 2);
    EXPECT_EQ(maker.IsGoal(far.Get(), nullptr), nullptr) << "water of 2 fifths";
}

TEST_F(PathStrategiesTest, EscapingACellEndsInADryFreeCellOtherThanTheOwnersOwn)
{
    Paint({"......", "......", "######"});
    auto dwarf = Dwarf(1, 1);
    auto other = Dwarf(3, 1);
    FakeStrategyWorld services;
    // The third argument is the creature whose claim on a cell is ignored. Both strategies get the
    // same one and have to agree on the whole table; they differ only over fire further down.
    PathEscapeFromCell plain(dwarf.get(), container.Get(), other.get());
    PathWorkerEscapeFromCell worker(dwarf.get(), container.Get(), other.get());
    const struct
    {
        const char* what;
        vec2i cell;
        bool goal;
    } cases[] = {
        {"the owner's own cell", {1, 1}, false},
        {"a free floor cell", {2, 1}, true},
        {"a cell the ignored creature is bound for", {3, 1}, true},
        {"a cell another creature is bound for", {4, 1}, false},
        {"a cell with nothing underfoot", {2, 0}, false},
    };
    // The claim on (4, 1) is held by the searching dwarf itself and still blocks the cell: the
    // strategy excuses only the creature it was handed, not its owner. Apart from that claim the
    // cell is floor like (2, 1).
    services.bound = {{vec2i(3, 1), other.get()}, {vec2i(4, 1), dwarf.get()}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ref<PathPoint> node = Node(c.cell.x, c.cell.y);
        EXPECT_EQ(plain.IsGoal(node.Get(), nullptr) != nullptr, c.goal);
        EXPECT_EQ(worker.IsGoal(node.Get(), nullptr) != nullptr, c.goal);
    }
    Ref<PathPoint> wet = Node(2, 1);
    Water::SetCellWater(world, CellPos{2, 1}, 2);
    EXPECT_EQ(plain.Heuristic(wet.Get(), nullptr), 2) << "drier cells first";
    EXPECT_EQ(plain.IsGoal(wet.Get(), nullptr), nullptr);
    // The water is removed before the fire is lit, so that fire is the only thing left that could
    // refuse the cell.
    Water::SetCellWater(world, CellPos{2, 1}, 0);
    (new FireManager())->SetBurning(CellPos{2, 1}, true);
    EXPECT_EQ(worker.IsGoal(wet.Get(), nullptr), nullptr) << "the dwarf does not escape into fire";
    // The plain escape accepts the burning cell that the dwarves' version refuses, so other
    // creatures may end up in fire. Moving the fire test into the shared strategy would change
    // that.
    EXPECT_EQ(plain.IsGoal(wet.Get(), nullptr), wet.Get());
    // A fleeing dwarf in reach of an entity to beware of in its column pays 101 a step.
    Ref<PathPoint> cur = Node(1, 1, 3);
    Ref<PathPoint> n = Node(2, 1);
    // The base price is taken while the dwarf is calm. The cell being entered is still burning
    // here, so this number may hold more than a bare step and is only compared with other results
    // for the same step.
    const int32_t base = plain.CanPassCell(cur.Get(), n.Get());
    dwarf->fleeing = true;
    EXPECT_EQ(plain.CanPassCell(cur.Get(), n.Get()), base) << "no entity to beware of";
    dir.Write("data/items.xml", R"(<items><item name="spikes" properties="beware"/></items>)");
    world.LoadItems(String("data/items.xml"));
    // The entity stands in column 1, one row above the cell the dwarf leaves. The double's column
    // test would not match column 2, so it is the starting side of the step that triggers the
    // price.
    world.CreateItemEntity(world.FindItem(HashString("spikes")), CellPos{1, 0}, nullptr, -1);
    // A new strategy is built once the entity exists, so the check does not depend on whether such
    // entities are gathered at construction or at each step.
    PathEscapeFromCell wary(dwarf.get(), container.Get(), other.get());
    // The expected total is the 3 already paid plus 101, not the base price plus 101: the wary
    // price replaces the ordinary one.
    EXPECT_EQ(wary.CanPassCell(cur.Get(), n.Get()), 3 + 101);
    dwarf->fleeing = false;
    EXPECT_EQ(wary.CanPassCell(cur.Get(), n.Get()), base) << "only while fleeing";
}

TEST_F(PathStrategiesTest, WithoutATornadoOrAThreatTheSearchesRefuseEveryCell)
{
    Paint({"......", "......", "######"});
    auto dwarf = Dwarf(2, 1);
    {
        SCOPED_TRACE("tornado escape without a tornado");
        Ref<PathMaker> maker(new PathWorkerEscapeFromTornado(dwarf.get(), container.Get()));
        container->SetGoal(vec2i(0, 0), PathContainer::kOnGoal);
        // The flag starts out true so that the failure below proves the search really wrote it.
        // The later tests expecting success start from false for the same reason.
        bool found = true;
        RunToEnd(*maker, found);
        EXPECT_FALSE(found);
        // At most the start itself may remain as a path, because with no other cell admitted the
        // search has nowhere to spread.
        EXPECT_LE(container->points.size(), 1u);
        EXPECT_FALSE(maker->AcceptCell(vec2i(3, 1), vec2i(2, 1)));
        // The temporary node lives until the end of the full expression, so passing its raw
        // pointer is fine here; keeping that pointer beyond the statement would leave it dangling.
        EXPECT_EQ(maker->Heuristic(Node(3, 1).Get(), nullptr), 0);
    }
    {
        SCOPED_TRACE("tornado escape with a tornado");
        Ref<TornadoEntity> tornado(new TornadoEntity());
        tornado->SetCellXY(2, 1);
        tornado->size = 20.0f;
        PathWorkerEscapeFromTornado maker(dwarf.get(), container.Get());
        const float cell = static_cast<float>(world.GetCellSize());
        // The node is 1 cell from the tornado. The estimate takes 5 times the size in cells,
        // subtracts the distance and multiplies by 10, so it shrinks as the dwarf gets away.
        // Reading the cell size from the world keeps the expected number right if that size
        // changes.
        EXPECT_EQ(maker.Heuristic(Node(3, 1).Get(), nullptr),
                  static_cast<int32_t>((20.0f * 5.0f / cell - 1.0f) * 10.0f));
        // Cells are admitted out to 6 times the size, one size further than where the estimate
        // reaches zero, so the search has room past the edge it is aiming for.
        EXPECT_EQ(maker.AcceptCell(vec2i(3, 1), vec2i(2, 1)), 20.0f * 6.0f / cell > 1.0f);
    }
    {
        SCOPED_TRACE("retreat without a threat");
        PathRetreat maker(dwarf.get(), container.Get(), nullptr, 4, 16);
        EXPECT_FALSE(maker.AcceptCell(vec2i(3, 1), vec2i(2, 1)));
        EXPECT_EQ(maker.Heuristic(Node(3, 1).Get(), nullptr), 0);
        EXPECT_EQ(maker.GetMaxPass(), 1);
    }
    {
        SCOPED_TRACE("dwarf retreat without a threat: the dwarves' estimate");
        PathWorkerRetreat maker(dwarf.get(), container.Get(), nullptr, 4, 16);
        PathWorker plain(dwarf.get(), container.Get());
        Ref<PathPoint> goal = Node(5, 1);
        EXPECT_EQ(maker.Heuristic(Node(3, 1).Get(), goal.Get()), plain.Heuristic(Node(3, 1).Get(), goal.Get()));
        // The plain retreat refused this same cell without a threat. The dwarves' version falls
        // back to their ordinary walking rules instead, so it must not inherit that refusal.
        EXPECT_TRUE(maker.AcceptCell(vec2i(3, 1), vec2i(2, 1)));
    }
}

TEST_F(PathStrategiesTest, RetreatsKeepBetweenTheirRadiiInSightOfTheThreat)
{
    Paint({"..........", "..........", "....#.....", "##########"});
    auto dwarf = Dwarf(1, 1);
    FixedThreat threat(vec2i(5, 1));
    // The two limits are squared distances, so 4 and 9 stand for 2 and 3 cells. The node at (3, 1)
    // has squared distance 4, exactly the inner limit, and already costs nothing.
    PathRetreat monster(dwarf.get(), container.Get(), &threat, 4, 9);
    // Each row isolates one term. The node at (3, 2) has squared distance 4 + 1 = 5, between the
    // limits, so its 500 comes only from the rock at (4, 2) blocking the view; the node on the
    // threat pays (4 - 0) * 10 and 100 on top.
    const struct
    {
        const char* what;
        vec2i node;
        int32_t h;
    } cases[] = {
        {"too close: (4 - 1) * 10", {4, 1}, 30},
        {"between the radii", {3, 1}, 0},
        {"too far: (16 - 9) * 5", {1, 1}, 35},
        {"on the threat", {5, 1}, 40 + 100},
        {"behind the rock, out of sight", {3, 2}, 500 + 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(monster.Heuristic(Node(c.node.x, c.node.y).Get(), nullptr), c.h);
    }
    EXPECT_TRUE(monster.AcceptCell(vec2i(1, 1), vec2i(2, 1))) << "16 < 2 * 9";
    // This cell has squared distance 25 + 1 = 26, above twice the outer limit of 9, so it is cut
    // off. The cell before it has 16 against 18 and stays in.
    EXPECT_FALSE(monster.AcceptCell(vec2i(0, 0), vec2i(1, 0)));
    // The dwarves' retreat: 1000 beyond the outer radius, and once inside it the search stays.
    PathWorkerRetreat worker(dwarf.get(), container.Get(), &threat, 4, 9);
    EXPECT_EQ(worker.Heuristic(Node(1, 1).Get(), nullptr), 1000);
    EXPECT_EQ(worker.Heuristic(Node(3, 1).Get(), nullptr), 0);
    EXPECT_EQ(worker.Heuristic(Node(4, 1).Get(), nullptr), 30);
    // The cell at (2, 1) has squared distance 9, exactly the outer limit, and it is refused when
    // coming from inside. Stepping closer to the threat, as in the next check, remains allowed
    // even though it costs 30 in the estimate.
    EXPECT_FALSE(worker.AcceptCell(vec2i(2, 1), vec2i(3, 1)));
    EXPECT_TRUE(worker.AcceptCell(vec2i(4, 1), vec2i(3, 1)));
}

TEST_F(PathStrategiesTest, MonstersPayTwoHundredForAMarkedDoorWalkersStayOnTheirSide)
{
    Paint({"......", "..<...", "######"});
    auto creature = Dwarf(3, 1);
    PathMonster monster(creature.get(), container.Get());
    PathMaker plain(creature.get(), container.Get());
    Ref<PathPoint> cur = Node(1, 1);
    Ref<PathPoint> door = Node(2, 1);
    const int32_t base = plain.CanPassCell(cur.Get(), door.Get());
    EXPECT_EQ(monster.CanPassCell(cur.Get(), door.Get()), base) << "an unmarked door";
    // The mark is set after the strategy was built and takes effect on the next query, so the
    // door's state is read from the grid at each step.
    world.GetCell(2, 1)->flags |= PathMonster::kDoorMark;
    EXPECT_EQ(monster.CanPassCell(cur.Get(), door.Get()), base + 200);
    EXPECT_EQ(monster.GetMaxPass(), 1);

    PathWalk right(creature.get(), container.Get(), 2);
    PathWalk left(creature.get(), container.Get(), -2);
    // The estimate counts the columns left to the edge on the walk's side: 6 - 4 = 2 to the right
    // and 4 to the left. The search is pulled to the edge although the walk has no goal cell.
    EXPECT_EQ(right.Heuristic(Node(4, 1).Get(), nullptr), world.GetWidth() - 4);
    EXPECT_EQ(left.Heuristic(Node(4, 1).Get(), nullptr), 4);
    EXPECT_TRUE(right.AcceptCell(vec2i(5, 1), vec2i(4, 1)));
    EXPECT_FALSE(right.AcceptCell(vec2i(2, 1), vec2i(3, 1))) << "the other side";
    EXPECT_TRUE(left.AcceptCell(vec2i(3, 0), vec2i(3, 1))) << "its own column";
    EXPECT_FALSE(left.AcceptCell(vec2i(0, 0), vec2i(1, 0))) << "beyond the reach";
    // Column 5 is the last column within reach and still no goal. Such a walk finishes by running
    // out of cells and not by arriving.
    EXPECT_EQ(right.IsGoal(Node(5, 1).Get(), nullptr), nullptr);
}

TEST_F(PathStrategiesTest, AnimalsImpsAndDarkSeekersStopWhereTheirGoalTestsSay)
{
    Paint({"..........", "..........", "##########"});
    auto creature = Dwarf(1, 1);
    FakeStrategyWorld services;
    FixedThreat threat(vec2i(5, 1));
    // Columns are counted from (1, 1), which is both the path's start and the creature's own cell.
    // With a distance of 4, column 4 is too near, column 5 is far enough but taken by the threat,
    // and column 6 passes.
    container->start = vec2i(1, 1);
    PathAnimalEscape animal(creature.get(), container.Get(), &threat, 4);
    EXPECT_EQ(animal.IsGoal(Node(4, 1).Get(), nullptr), nullptr) << "3 columns";
    EXPECT_EQ(animal.IsGoal(Node(5, 1).Get(), nullptr), nullptr) << "the threat's cell";
    EXPECT_NE(animal.IsGoal(Node(6, 1).Get(), nullptr), nullptr);

    PathImpEscapeCell imp(creature.get(), container.Get(), 7);
    services.kindBound.insert({2, 1});
    EXPECT_EQ(imp.IsGoal(Node(1, 1).Get(), nullptr), nullptr);
    EXPECT_EQ(imp.IsGoal(Node(2, 1).Get(), nullptr), nullptr);
    EXPECT_NE(imp.IsGoal(Node(3, 1).Get(), nullptr), nullptr);

    PathEscapeToDark dark(creature.get(), container.Get(), 3);
    EXPECT_EQ(dark.Heuristic(Node(3, 1).Get(), nullptr), -10000) << "no dwarf";
    services.dwarves = {vec2i(1, 1), vec2i(9, 1)};
    // The nearest dwarf decides: column 1 is 2 away, squared 4, while column 9 is 6 away. The
    // negated value makes cells further from the dwarves look better.
    EXPECT_EQ(dark.Heuristic(Node(3, 1).Get(), nullptr), -4);
    EXPECT_EQ(dark.IsGoal(Node(3, 1).Get(), nullptr), nullptr);
    EXPECT_NE(dark.IsGoal(Node(5, 1).Get(), nullptr), nullptr) << "4 and 4 cells from the dwarves";

    // A sheep stops above dirt that carries grass, and looks no further than 20 cells.
    Paint(std::vector<std::string>{std::string(30, '.'), std::string(30, '.'), "####dd" + std::string(24, '#')});
    auto sheep = Dwarf(1, 1);
    PathSheepGoGrass grazer(sheep.get(), container.Get());
    // Only columns 4 and 5 are dirt in this map. Marking 5 and 6 gives one cell with both dirt and
    // mark, while 4 has only the dirt and 6 only the mark, so each half of the condition is tested
    // alone.
    world.GetCell(5, 2)->flags |= PathSheepGoGrass::kGrassMark;
    world.GetCell(6, 2)->flags |= PathSheepGoGrass::kGrassMark;
    EXPECT_EQ(grazer.IsGoal(Node(4, 1).Get(), nullptr), nullptr) << "dirt without grass";
    EXPECT_NE(grazer.IsGoal(Node(5, 1).Get(), nullptr), nullptr);
    EXPECT_EQ(grazer.IsGoal(Node(6, 1).Get(), nullptr), nullptr) << "grass mark on rock";
    // The sheep stands in column 1, so column 20 is 19 away with 361 below the limit of 400, while
    // column 21 hits it exactly.
    EXPECT_TRUE(grazer.AcceptCell(vec2i(20, 1), vec2i(19, 1)));
    EXPECT_FALSE(grazer.AcceptCell(vec2i(21, 1), vec2i(20, 1))) << "400 is not less than 400";
}
} // namespace

namespace
{
TEST_F(PathStrategiesTest, AStartedEscapeSearchesTheSameFrameAndWalksToAFreeCell)
{
    Paint({"......", "......", "######"});
    auto creature = Dwarf(2, 1);
    auto other = Dwarf(3, 1);
    FakeStrategyWorld services;
    // Both neighbours are claimed, so the nearest cells that qualify are columns 0 and 4. The
    // creature has to look past a claimed cell instead of giving up beside it.
    services.bound = {{vec2i(3, 1), other.get()}, {vec2i(1, 1), other.get()}};
    ASSERT_TRUE(creature->StartEscapeFromCell(nullptr));
    EXPECT_EQ(creature->GetActivity(), AI::kActivityEscaping);
    EXPECT_EQ(creature->GetState(), AI::kStateWaitingForPath);
    // The call is refused although the first escape is only just under way, which keeps a caller
    // that asks repeatedly from restarting the search.
    EXPECT_FALSE(creature->StartEscapeFromCell(nullptr)) << "the cooldown";
    NewFrame();
    creature->Update(1.0f / 30.0f);
    EXPECT_EQ(creature->GetState(), AI::kStateWalking);
    const std::vector<Ref<PathPoint>>& points = creature->GetPath()->GetPoints();
    ASSERT_GE(points.size(), 2u);
    const vec2i end = points.back()->Cell();
    EXPECT_NE(end, vec2i(2, 1));
    EXPECT_NE(end, vec2i(3, 1)) << "another creature is bound for it";
    EXPECT_NE(end, vec2i(1, 1)) << "another creature is bound for it";
    EXPECT_TRUE(creature->CanEnterCell(end.x, end.y, false, true));
}

TEST_F(PathStrategiesTest, AnEscapeWithNoFreeCellAnywhereEndsInsteadOfHoldingTheCreature)
{
    // A pocket of one cell: the search looks everywhere, finds nothing, and the creature goes
    // back to standing (it used to search again every frame and never take up anything else).
    Paint({"#####", "##.##", "#####"});
    auto creature = Dwarf(2, 1);
    ASSERT_TRUE(creature->StartEscapeFromCell(nullptr));
    // The loop leaves as soon as the activity changes and gives up after three frames, so a
    // creature stuck in its escape fails the checks below instead of hanging the test.
    for (int frame = 0; frame < 3 && creature->GetActivity() == AI::kActivityEscaping; ++frame)
    {
        NewFrame();
        creature->Update(1.0f / 30.0f);
    }
    EXPECT_EQ(creature->GetActivity(), AI::kActivityNone);
    EXPECT_EQ(creature->GetState(), AI::kStateStanding);
    EXPECT_FALSE(creature->StartEscapeFromCell(nullptr)) << "the cooldown still spaces the next try";
}
} // namespace

TEST_F(PathStrategiesTest, AClickWalkEndsAtTheFirstStandableCellWhereTheClickCountsAsReached)
{
    // A floor with a pit two cells before the far target: the walk may not end in the pit.
    Paint({"..............", "#########.####", "#########.####"});
    // Squared distances show why each walk stops where it does: (10, 0) is 4 from (12, 0), and (2,
    // 0) is 4 from (4, 0). For the target (11, 1) the pit cell (9, 1) is also just 4 away, so only
    // its missing footing sends the walk on to (10, 0), at 2.
    const struct
    {
        const char* what;
        vec2i target;
        vec2i end;
    } cases[] = {
        {"far along the floor", {12, 0}, {10, 0}},
        {"within the click radius but not yet reached", {4, 0}, {2, 0}},
        {"near the pit, whose cell gives no footing", {11, 1}, {10, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case needs its own dwarf and path, because a finished search moves the path's goal
        // to the cell it ended in.
        auto dwarf = Dwarf(0, 0);
        Ref<PathContainer> path(new PathContainer());
        path->SetGoal(c.target, PathContainer::kOnGoal | PathContainer::kBesideGoal);
        path->start = vec2i(0, 0);
        PathWorkerCheckPointClickPath maker(dwarf.get(), path.Get());
        bool found = false;
        RunToEnd(maker, found);
        ASSERT_TRUE(found);
        ASSERT_FALSE(path->points.empty());
        EXPECT_EQ(path->points.back()->Cell(), c.end);
        // The walk then leads to that cell, where the dwarf's frame drops the click target.
        EXPECT_EQ(path->goal, c.end);
        EXPECT_LT(CellDistanceSq(c.end, c.target), PathWorkerCheckPointClickPath::kReachedDistanceSq);
    }
}

TEST_F(PathStrategiesTest, AWalkAdmitsTheCellsOfItsCircleOnItsOwnSide)
{
    Paint(std::vector<std::string>(25, std::string(25, '.')));
    auto creature = Dwarf(10, 10);
    // The circle's edge is inside: with a reach of 5, (13, 14) gives 9 + 16 = 25 and passes, while
    // (14, 14) gives 32 and fails. The start's own column belongs to both sides, and a reach of 0
    // leaves nothing but the start cell.
    const struct
    {
        int32_t reach;
        vec2i cell;
        bool admitted;
    } cases[] = {
        {5, {15, 10}, true}, {5, {13, 14}, true},  {5, {14, 14}, false}, {5, {9, 10}, false},
        {5, {10, 15}, true}, {5, {10, 16}, false}, {-5, {5, 10}, true},  {-5, {11, 10}, false},
        {-5, {10, 5}, true}, {0, {10, 10}, true},  {0, {10, 11}, false}, {0, {9, 10}, false},
    };
    for (const auto& c : cases)
    {
        PathWalk walk(creature.get(), container.Get(), c.reach);
        EXPECT_EQ(walk.AcceptCell(c.cell, vec2i(10, 10)), c.admitted)
            << "reach " << c.reach << " cell " << c.cell.x << "," << c.cell.y;
    }
}

TEST_F(PathStrategiesTest, ACircleWalkKeepsToItsSideAndInsideItsCircle)
{
    Paint(std::vector<std::string>(25, std::string(25, '.')));
    auto creature = Dwarf(10, 10);
    // A cell has to pass both the side's reach from (10, 10) and the circle. Rows with a radius of
    // 0 switch the circle off, and the radius of 30 is too wide to refuse anything, so in those
    // rows the side rule alone gives the answer.
    const struct
    {
        const char* what;
        int32_t side;
        vec2i centre;
        int32_t radius;
        vec2i cell;
        bool admitted;
    } cases[] = {
        {"right, inside the circle", 5, {12, 10}, 3, {14, 10}, true},
        {"right, past the circle", 5, {12, 10}, 2, {15, 10}, false},
        {"right, on the circle line", 5, {12, 10}, 3, {15, 10}, true},
        {"right, a cell to the left", 5, {0, 0}, 0, {9, 10}, false},
        {"right, its own column", 5, {10, 10}, 2, {10, 12}, true},
        {"right, beyond the side's reach", 5, {0, 0}, 0, {16, 10}, false},
        {"no circle: the circle test is skipped", 5, {0, 0}, 0, {15, 10}, true},
        {"left, inside the circle", -5, {8, 10}, 3, {6, 10}, true},
        {"left, a cell to the right", -5, {8, 10}, 30, {11, 10}, false},
        {"left, past the circle", -5, {8, 10}, 1, {6, 10}, false},
    };
    for (const auto& c : cases)
    {
        PathWalkInCircle walk(creature.get(), container.Get(), c.side, c.centre, c.radius);
        EXPECT_EQ(walk.AcceptCell(c.cell, vec2i(10, 10)), c.admitted) << c.what;
    }
    PathWalkInCircle right(creature.get(), container.Get(), 5, vec2i(12, 10), 3);
    EXPECT_EQ(right.Heuristic(Node(14, 10).Get(), nullptr), world.GetWidth() - 14) << "the walk's estimate";
    EXPECT_EQ(right.IsGoal(Node(14, 10).Get(), nullptr), nullptr) << "no cell is a goal";
}

TEST_F(PathStrategiesTest, AQueuedWalkMakesAFiveCellWalkAndEndsNearestItsEdgeOrWhereItsWallStopsIt)
{
    const struct
    {
        const char* what;
        std::vector<std::string> rows;
        int32_t endColumn;
    } cases[] = {
        {"an open floor: five columns on", {"............", "............", "############"}, 6},
        {"a wall right beside the start", {"..#.........", "..#.........", "############"}, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Paint(c.rows);
        auto creature = Dwarf(1, 1);
        Ref<PathMan> man(new PathMan(creature.get()));
        PathStructTyped<PathWalk>* request =
            man->AddPath<PathWalk>(nullptr, vec2i(1, 1), vec2i(0, 0), PathContainer::kOnGoal, 0);
        int slices = 0;
        // The cap of 100 steps turns a search that never finishes into a failed check instead of
        // an endless loop.
        while (!request->done && slices++ < 100)
        {
            NewFrame();
            request->Update();
        }
        ASSERT_TRUE(request->done);
        ASSERT_NE(request->maker.Get(), nullptr);
        EXPECT_EQ(request->maker->GetReach(), PathWalk::kRequestReach);
        EXPECT_EQ(creature->GetPath(), request->container.Get()) << "the owner follows the request's path";
        const std::vector<Ref<PathPoint>>& points = request->container->points;
        // An empty path means the creature stays put, so it counts as ending in the start column
        // 1.
        const int32_t end = points.empty() ? 1 : points.back()->x;
        EXPECT_EQ(end, c.endColumn);
    }
}

TEST_F(PathStrategiesTest, ARequestQueuesAPlainSearchWithItsGoalDistanceAndValue)
{
    Paint({"......", "######"});
    auto creature = Dwarf(1, 0);
    Ref<PathMan> man(new PathMan(creature.get()));
    PathStructTyped<PathMaker>* request = man->AddRequest(vec2i(1, 0), vec2i(4, 0), PathContainer::kOnGoal, 7);
    ASSERT_EQ(man->Count(), 1u);
    EXPECT_EQ(man->First(), request);
    // Start and goal are 3 columns apart, and the request stores the squared distance 9. The value
    // 7 is simply carried along for the caller.
    EXPECT_EQ(request->distSq, 9);
    EXPECT_EQ(request->value, 7);
    EXPECT_EQ(request->done, 0);
    EXPECT_EQ(request->container->goal, vec2i(4, 0));
    EXPECT_EQ(request->GetIterations(), 0) << "no maker before the first step";
    bool taken = false;
    PathStruct* found = nullptr;
    for (int i = 0; i < 50 && !taken; ++i)
    {
        NewFrame();
        // While the search is unfinished the flag stays false and the loop goes on. Once it is
        // set, the request has left the queue and belongs to the caller, which is why the test
        // deletes it at the end.
        found = man->PopFinished(taken);
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->container->points.back()->Cell(), vec2i(4, 0));
    delete found;
}

TEST_F(PathStrategiesTest, AChickenRunsToTheFirstNodeItsColumnsAway)
{
    Paint({"........................", "........................", "########################"});
    const struct
    {
        int32_t run;
        bool found;
        // The end column is the start plus the run: 20 - 4 = 16 and 20 + 3 = 23, the last column
        // of the map. A run of 0 has no goal at all, not even the start cell, so that search has
        // to fail.
        int32_t endColumn;
    } cases[] = {{-4, true, 16}, {3, true, 23}, {0, false, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.run);
        auto creature = Dwarf(20, 1);
        Ref<PathContainer> path(new PathContainer());
        path->start = vec2i(20, 1);
        PathChicken chicken(creature.get(), path.Get(), c.run);
        EXPECT_EQ(chicken.IsGoal(Node(20 + c.run, 1).Get(), nullptr) != nullptr, c.run != 0);
        EXPECT_EQ(chicken.IsGoal(Node(20, 1).Get(), nullptr), nullptr);
        bool found = false;
        RunToEnd(chicken, found);
        EXPECT_EQ(found, c.found);
        if (c.found && !path->points.empty())
        {
            EXPECT_EQ(path->points.back()->x, c.endColumn);
        }
        if (c.found)
        {
            EXPECT_FALSE(path->points.empty());
        }
    }
}

TEST_F(PathStrategiesTest, AFishSwimsOnlyThroughWaterAndNeverReachesADryGoal)
{
    Paint({"..........", "..........", "..........", "..........", ".........."});
    // The pool covers columns 1 to 6 of row 3 at level 5, with a single cell of level 1 above
    // column 3. That thin cell checks that any water above zero is enough to swim in.
    for (int32_t x = 1; x <= 6; ++x)
        Water::SetCellWater(world, CellPos{x, 3}, 5);
    Water::SetCellWater(world, CellPos{3, 2}, 1);
    pathtest::StubMover mover(&world);
    mover.cell = vec2i(1, 3);
    const struct
    {
        const char* what;
        vec2i goal;
        bool found;
    } cases[] = {{"a goal in the water", {6, 3}, true},
                 {"a goal in the water's thin top", {3, 2}, true},
                 {"a dry goal", {8, 1}, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ref<PathContainer> path(new PathContainer());
        path->SetGoal(c.goal, PathContainer::kOnGoal);
        path->start = vec2i(1, 3);
        PathFishSwim fish(&mover, path.Get());
        EXPECT_EQ(fish.AcceptCell(c.goal, c.goal), c.found);
        EXPECT_EQ(fish.CanSwimAt(c.goal), c.found);
        bool found = false;
        RunToEnd(fish, found);
        EXPECT_EQ(found, c.found);
        // This also runs for the dry goal: whatever path the failed search leaves behind must not
        // lead the fish out of the water.
        for (const Ref<PathPoint>& point : path->points)
        {
            EXPECT_GT(Water::GetWaterLevel(world, CellPos{point->x, point->y}), 0) << point->x << "," << point->y;
        }
        if (c.found && !path->points.empty())
        {
            EXPECT_EQ(path->points.back()->Cell(), c.goal);
        }
    }
}

namespace
{
TEST_F(PathStrategiesTest, ASheepWalksAsFarAsItCanToOneSideAndOverGrassOnlyToTheLastGrassCell)
{
    // Grass on the dirt of columns 3 to 7; walls of two cells at columns 1 and 11 end the walks.
    Paint({".#.........#..", ".#.........#..", "###ddddd######"});
    for (int32_t x = 3; x <= 7; ++x)
        world.GetCell(x, 2)->flags |= PathSheepGoGrass::kGrassMark;
    // Starting at column 5, the plain walk runs until the walls stop it at columns 10 and 2, while
    // the grass walk stops at the ends of the marked strip, 7 and 3. Direction 0 leaves the sheep
    // in its column.
    const struct
    {
        bool onGrass;
        int32_t direction;
        int32_t endColumn;
    } cases[] = {
        {false, 1, 10}, {false, -1, 2}, {false, 0, 5}, {true, 1, 7}, {true, -1, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.onGrass << " " << c.direction);
        auto sheep = Dwarf(5, 1);
        Ref<PathContainer> path(new PathContainer());
        path->start = vec2i(5, 1);
        // The grass walk derives from the plain one, so a single base pointer takes both kinds
        // through the same checks, and the overridden rules are reached through it.
        std::unique_ptr<PathSheepWalk> walk;
        if (c.onGrass)
            walk = std::make_unique<PathSheepWalkOnGrass>(sheep.get(), path.Get(), c.direction);
        else
            walk = std::make_unique<PathSheepWalk>(sheep.get(), path.Get(), c.direction);
        EXPECT_EQ(walk->Heuristic(Node(9, 1).Get(), nullptr), 0);
        // A step back against the walking direction is refused; one up or down its column is not.
        if (c.direction != 0)
        {
            EXPECT_FALSE(walk->AcceptCell(vec2i(5 - c.direction, 1), vec2i(5, 1)));
        }
        EXPECT_TRUE(walk->AcceptCell(vec2i(5, 0), vec2i(5, 1)));
        bool found = false;
        RunToEnd(*walk, found);
        // The plain walk reports no success yet still leaves a usable path to its furthest cell,
        // so a caller must not treat the flag as meaning that there is nowhere to go.
        EXPECT_EQ(found, c.onGrass) << "only the grass walk has a goal";
        const vec2i end = path->points.empty() ? vec2i(5, 1) : path->points.back()->Cell();
        EXPECT_EQ(end.x, c.endColumn);
        EXPECT_EQ(end.y, 1);
    }
}
} // namespace
