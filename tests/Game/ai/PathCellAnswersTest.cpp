// The cell answers a path search keeps for a slice: inside a scope the creature's enter, gap,
// ladder, climb and ground tests answer exactly as without one, for its own rules only, and a
// new slice asks the world again.
#include "Source/Game/ai/PathCellAnswers.h"
#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/PassRights.h"
#include "tests/Game/world/GridTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class PathCellAnswersTest : public worldtest::GridTableTest
{
protected:
    // Every kept test of the creature at every cell of the world and one cell round it, in one
    // string: a character per answer.
    static std::string Answers(const AI& creature, const World& grid, bool backwards)
    {
        std::vector<vec2i> cells;
        for (int32_t y = -1; y <= grid.GetHeight(); ++y)
            for (int32_t x = -1; x <= grid.GetWidth(); ++x)
                cells.emplace_back(x, y);
        std::string out(cells.size() * 7, '?');
        for (size_t n = 0; n < cells.size(); ++n)
        {
            const size_t i = backwards ? cells.size() - 1 - n : n;
            const vec2i& c = cells[i];
            const bool answers[7] = {creature.CanEnterCell(c.x, c.y, true, true),
                                     creature.CanEnterCell(c.x, c.y, false, true),
                                     creature.IsGapAt(c.x, c.y),
                                     creature.IsLadderAt(c.x, c.y),
                                     creature.CanClimbAt(c.x, c.y),
                                     creature.IsGroundAt(c.x, c.y),
                                     creature.HasPlatformAt(c.x, c.y)};
            for (size_t k = 0; k < 7; ++k)
                out[i * 7 + k] = answers[k] ? '1' : '0';
        }
        return out;
    }
};

TEST_F(PathCellAnswersTest, InsideAScopeEveryTestAnswersAsWithoutOneForItsOwnCreatureOnly)
{
    // Rock, ladders, planks, doors open and shut, a hatch, a fence, a gate, back walls and an
    // open background: every rule of the enter and climb tests meets a cell.
    Paint({"..l..w.x..", ".#l=.<.>h.", "..l|g.ww..", "###.##=###", "..<....l.."},
          {"..........", ".....o....", "..........", "..........", "..o......."}, 1);
    world.GetBackgroundCell(4, 2)->open = 1;
    AI plain(String("probe"), &world);
    // A creature that a door holds up: its enter answers differ from the plain one's.
    AI beetle(String("beetle"), &world);
    beetle.GetSolidRules().Add(new PassRightsBlockDoor());
    const std::string plainAlone = Answers(plain, world, false);
    const std::string beetleAlone = Answers(beetle, world, false);
    ASSERT_NE(plainAlone, beetleAlone) << "the fixture tells the two creatures apart";
    for (AI* owner : {&plain, &beetle})
    {
        SCOPED_TRACE(owner == &plain ? "the plain creature's slice" : "the beetle's slice");
        const PathCellAnswers::Scope scope(owner, &world);
        // A scope opened inside it (another search of the same thread) leaves it in charge.
        const PathCellAnswers::Scope inner(owner == &plain ? &beetle : &plain, &world);
        const std::string& own = owner == &plain ? plainAlone : beetleAlone;
        // The first pass keeps the answers, the second (in the other order) reads them back.
        EXPECT_EQ(Answers(*owner, world, false), own);
        EXPECT_EQ(Answers(*owner, world, true), own);
        // The other creature is asked afresh, whatever the owner kept for the same cells.
        AI& other = owner == &plain ? beetle : plain;
        EXPECT_EQ(Answers(other, world, false), owner == &plain ? beetleAlone : plainAlone);
    }
    // After the scopes, and in a scope over another world, the tests are asked of the world.
    World elsewhere;
    const PathCellAnswers::Scope otherWorld(&plain, &elsewhere);
    EXPECT_EQ(Answers(plain, world, false), plainAlone);
}

TEST_F(PathCellAnswersTest, TheNextSliceAsksTheWorldAgain)
{
    Paint({"...", "...", "..."}, {}, 1);
    AI creature(String("probe"), &world);
    const CellPos above = At(1, 0);
    const CellPos below = At(1, 1);
    {
        const PathCellAnswers::Scope slice(&creature, &world);
        EXPECT_TRUE(creature.IsGapAt(above.x, above.y));
        EXPECT_FALSE(creature.IsGroundAt(below.x, below.y));
    }
    // Between two slices the world changes: rock under the cell.
    world.GetCell(below.x, below.y)->front = Index("rock");
    for (int slice = 0; slice < 2; ++slice)
    {
        const PathCellAnswers::Scope next(&creature, &world);
        EXPECT_FALSE(creature.IsGapAt(above.x, above.y)) << "slice " << slice;
        EXPECT_TRUE(creature.CanEnterCell(above.x, above.y, true, true)) << "slice " << slice;
        EXPECT_TRUE(creature.IsGroundAt(below.x, below.y)) << "slice " << slice;
    }
}
} // namespace
