// Pass rules and collisions: the rule lists of a creature, the collision registry, the body's
// collision with the grid around it, the moving-box sweep and the segment crossings.
#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/CollideBoxWithCells.h"
#include "Source/Game/ai/CollideWithGrid.h"
#include "Source/Game/ai/PassRights.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/CollisionManager.h"
#include "core/BBox.h"
#include "core/SegmentsIntersect.h"
#include "tests/Game/world/GridTable.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
class PassRulesTest : public worldtest::GridTableTest
{
protected:
    vec2i Cell(int32_t x, int32_t y) const
    {
        const CellPos c = At(x, y);
        return vec2i(c.x, c.y);
    }
    float Size() const { return static_cast<float>(world.GetCellSize()); }
    // A box of the size centred at (dx, dy) units from the top-left corner of the table cell.
    BBox BoxIn(int32_t x, int32_t y, float dx, float dy, float w, float h) const
    {
        const vec2i c = Cell(x, y);
        const vec2f centre(static_cast<float>(c.x) * Size() + dx, static_cast<float>(c.y) * Size() + dy);
        return BBox::FromCornerSize(vec2f(centre.x - w / 2, centre.y - h / 2), vec2f(w, h));
    }
};

TEST_F(PassRulesTest, AnEmptyListSaysNoAndTheDoorRuleSaysYesForDoorsAndClosedSides)
{
    Paint({"<.|", "..."}, {"o..", "..."}, 1);
    PassRights none;
    EXPECT_FALSE(none.CanPass(world, nullptr, Cell(0, 0), Cell(0, 1)));

    PassRights rules;
    rules.Add(new PassRightsBlockDoor());
    EXPECT_TRUE(rules.CanPass(world, nullptr, Cell(0, 0), Cell(0, 1))) << "an open door is still a door";
    EXPECT_FALSE(rules.CanPass(world, nullptr, Cell(1, 0), Cell(0, 0))) << "an empty cell";
    EXPECT_TRUE(rules.CanPass(world, nullptr, Cell(2, 0), Cell(1, 0))) << "the fence's closed left side";
    EXPECT_FALSE(rules.CanPass(world, nullptr, Cell(2, 0), Cell(2, 1))) << "the fence from below";
    rules.Clear();
    EXPECT_TRUE(rules.IsEmpty());
}

// A creature with an entity rule of its own: it passes no entity, and says that the enter test
// must ask it.
class EntityShy : public AI
{
public:
    using AI::AI;
    bool TestsEntitiesOnEnter() const override { return true; }
    bool CanPassEntity(int32_t, int32_t, bool flag, const ItemEntity* entity) const override
    {
        lastFlag = flag;
        return entity == nullptr;
    }
    mutable bool lastFlag = false;
};

TEST_F(PassRulesTest, AnEntityKeepsOutOnlyACreatureWithAnEntityRuleAndNeverOffALadder)
{
    // A floor of rock under a row of three cells: empty, a stool, a ladder with a stool on it.
    Paint({".=l", "###"});
    dir.Write("data/items.xml", R"(<items><item name="stool"/></items>)");
    world.LoadItems(String("data/items.xml"));
    for (const vec2i& at : {Cell(1, 0), Cell(2, 0)})
        ASSERT_NE(world.CreateItemEntity(world.FindItem(HashString("stool")), CellPos{at.x, at.y}, nullptr, -1),
                  nullptr);
    AI dwarf(String("dwarf"), &world);
    EntityShy shy(String("shy"), &world);
    const struct
    {
        vec2i cell;
        bool dwarf, shy;
        const char* what;
    } cases[] = {
        {Cell(0, 0), true, true, "nothing in the cell"},
        {Cell(1, 0), true, false, "a stool on a plank"},
        {Cell(2, 0), true, true, "a stool on a ladder"},
        {Cell(0, 1), false, false, "rock"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(dwarf.CanEnterCell(c.cell.x, c.cell.y, false, false), c.dwarf) << c.what;
        EXPECT_EQ(shy.CanEnterCell(c.cell.x, c.cell.y, false, true), c.shy) << c.what;
    }
    EXPECT_TRUE(shy.lastFlag) << "the flag reaches the entity rule";
    EXPECT_TRUE(shy.CanPassEntity(0, 0, false, nullptr));
    EXPECT_TRUE(dwarf.CanPassEntity(Cell(1, 0).x, Cell(1, 0).y, false,
                                    world.FindItemEntityAt(CellPos{Cell(1, 0).x, Cell(1, 0).y}, 0)))
        << "the base passes every entity";
}

TEST_F(PassRulesTest, ADoorHoldsUpACreatureWithTheDoorRuleOnly)
{
    // An open door below the cell: the world lets everything through it.
    Paint({"...", ".<.", "..."}, {"...", ".o.", "..."}, 1);
    AI dwarf(String("dwarf"), &world);
    AI beetle(String("beetle"), &world);
    beetle.GetSolidRules().Add(new PassRightsBlockDoor());
    beetle.GetDenyRules().Add(new PassRightsBlockDoor());
    const vec2i above = Cell(1, 0);
    EXPECT_FALSE(dwarf.CanEnterCell(above.x, above.y, false, true));
    EXPECT_TRUE(beetle.CanEnterCell(above.x, above.y, false, true));
    EXPECT_TRUE(beetle.GetDenyRules().CanPass(world, nullptr, Cell(1, 1), Cell(0, 1)));

    // The body in the door's cell collides with the door for the beetle only.
    // Its bottom 13 units into the door's cell.
    const BBox box = BoxIn(1, 0, Size() / 2, Size() - 2.0f, 20.0f, 30.0f);
    for (AI* creature : {&dwarf, &beetle})
    {
        vec2f push(0.0f, 0.0f);
        vec2i side(0, 0);
        const bool hit = CollideWithGrid(Cell(1, 0), box, push, side, &world, false, creature, false);
        EXPECT_EQ(hit, creature == &beetle);
        if (hit)
        {
            EXPECT_EQ(side.y, 1);
            EXPECT_NEAR(push.y, 13.0f, 0.01f);
        }
    }
}

TEST_F(PassRulesTest, TheRegistryAnswersInOrderAndFloorsCarryBodies)
{
    struct Lift : CollisionObject
    {
        Lift(vec2i at, int32_t c) : cell(at), code(c) {}
        CollisionHit Query(const vec2i& c) const override
        {
            return c == cell ? CollisionHit{code, 7, 9} : CollisionHit{};
        }
        vec2i cell;
        int32_t code;
    };
    Paint({"...", "...", "..."}, {}, 1);
    Lift first(Cell(1, 1), CollisionHit::kFloor);
    Lift second(Cell(1, 1), CollisionHit::kCellTaken);
    EXPECT_EQ(CollisionManager::Query(Cell(1, 1)).code, 0);
    EXPECT_EQ(CollisionManager::Add(&first), 0);
    EXPECT_EQ(CollisionManager::Add(&second), 1);
    EXPECT_EQ(CollisionManager::Add(&first), 0) << "registered once";
    const CollisionHit hit = CollisionManager::Query(Cell(1, 1));
    EXPECT_EQ(hit.code, CollisionHit::kFloor);
    EXPECT_EQ(hit.a, 7);
    EXPECT_EQ(hit.b, 9);

    // A body in the lift's cell stands on the row below it.
    const BBox box = BoxIn(1, 1, Size() / 2, Size() - 4.0f, 20.0f, 30.0f);
    vec2f push(0.0f, 0.0f);
    vec2i side(0, 0);
    EXPECT_FALSE(CollideWithGrid(Cell(1, 1), box, push, side, &world, false, nullptr, false));
    EXPECT_TRUE(CollideWithGrid(Cell(1, 1), box, push, side, &world, false, nullptr, true));
    EXPECT_EQ(side.y, 1);

    CollisionManager::Remove(&first);
    EXPECT_EQ(CollisionManager::Query(Cell(1, 1)).code, CollisionHit::kCellTaken);
    CollisionManager::Remove(&second);
    CollisionManager::Remove(&second);
    EXPECT_TRUE(CollisionManager::IsEmpty());
}

TEST_F(PassRulesTest, OneWaySidesOfTheOwnBlockMoveTheNeighboursByTheOffset)
{
    // The body stands in a fence cell (left side closed) between a rock on its left and an open
    // cell on its right; a closed side makes the neighbour behind it solid as well.
    struct Case
    {
        const char* what;
        std::vector<std::string> flags;
        float dx;
        bool hit;
        float push;
        int32_t side;
    };
    const Case cases[] = {
        {"clear of the moved rock", {"...", "...", "..."}, 25.0f, false, 0.0f, 0},
        {"the offset moves the rock 10 units in", {"...", "...", "..."}, 15.0f, true, 5.0f, -1},
        {"mirrored: the rock stays where it is", {"...", ".m.", "..."}, 15.0f, false, 0.0f, 0},
        {"mirrored: the closed right side moves the right cell in",
         {"...", ".m.", "..."},
         Size() - 15.0f,
         true,
         5.0f,
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Paint({"...", "#|.", "..."}, c.flags, 1);
        // A 20-wide box: its edges lie 10 units from its centre.
        const BBox box = BoxIn(1, 1, c.dx, Size() / 2, 20.0f, 20.0f);
        vec2f push(0.0f, 0.0f);
        vec2i side(0, 0);
        EXPECT_EQ(CollideWithGrid(Cell(1, 1), box, push, side, &world, false, nullptr, false), c.hit);
        EXPECT_NEAR(push.x, c.push, 0.01f);
        EXPECT_EQ(side.x, c.side);
        EXPECT_EQ(push.y, 0.0f) << "the middle row pushes sideways only";
    }
    vec2f push(0.0f, 0.0f);
    vec2i side(0, 0);
    EXPECT_FALSE(CollideWithGrid(Cell(0, 0), BBox(), push, side, nullptr, true, nullptr, false)) << "no world";
}

TEST_F(PassRulesTest, TheSweepStartsFromZeroAndReportsTheLeadingSide)
{
    Paint({"...", "..#", "..."}, {}, 1);
    // Its right edge 9 units into the rock's cell.
    const BBox box = BoxIn(1, 1, Size() - 6.0f, Size() / 2, 30.0f, 20.0f);
    vec2i direction(5, 5);
    vec2f depth(9.0f, 9.0f);
    EXPECT_TRUE(SweepBoxAgainstGrid(box, vec2f(10.0f, 0.0f), direction, depth, world));
    EXPECT_EQ(direction, vec2i(1, 0));
    EXPECT_NEAR(depth.x, 9.0f, 0.01f);
    EXPECT_EQ(depth.y, 0.0f);
    EXPECT_FALSE(SweepBoxAgainstGrid(box, vec2f(-10.0f, 0.0f), direction, depth, world));
    EXPECT_EQ(direction, vec2i(0, 0));
}

TEST_F(PassRulesTest, SegmentsCrossTouchOrStayApart)
{
    struct Case
    {
        const char* what;
        vec2f a1, a2, b1, b2;
        bool cross;
        vec2f point;
    };
    const Case cases[] = {
        {"an X", {0, 0}, {10, 10}, {0, 10}, {10, 0}, true, {5, 5}},
        {"ends touching", {0, 0}, {4, 4}, {4, 4}, {8, 0}, true, {4, 4}},
        {"parallel and overlapping", {0, 0}, {10, 0}, {5, 0}, {15, 0}, false, {0, 0}},
        {"parallel apart", {0, 0}, {10, 10}, {0, 1}, {10, 11}, false, {0, 0}},
        {"short of each other", {0, 0}, {4, 4}, {10, 0}, {6, 4.1f}, false, {0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        vec2f point(-1.0f, -1.0f);
        EXPECT_EQ(SegmentsIntersect(c.a1, c.a2, c.b1, c.b2), c.cross);
        EXPECT_EQ(SegmentIntersection(c.a1, c.a2, c.b1, c.b2, point), c.cross);
        if (c.cross)
        {
            EXPECT_NEAR(point.x, c.point.x, 1e-4f);
            EXPECT_NEAR(point.y, c.point.y, 1e-4f);
        }
        else
            EXPECT_EQ(point, vec2f(-1.0f, -1.0f)) << "left alone";
    }
}
} // namespace
