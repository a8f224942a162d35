// The cave beast: big jumps only onto ledges two or three cells up, the weaker jump in deep
// water, the target choice of peaceful, aggressive and guarding beasts, and the guardian's post.
#include "Source/Game/races/CaveBeast.h"
#include "Source/Game/combat/EnemyManager.h"
#include "tests/Game/creatures/CreatureTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace creaturetest;

namespace
{
class CaveBeastTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        Paint(std::vector<std::string>(16, std::string(20, '.')));
        CurrentWorld = &world;
        Creatures(R"(
            <creature name="cave_beast"><params><ai value="cave_beast"/><healt value="80"/><height value="50"/>
                <width value="50"/><radius value="6"/><over_high value="1"/><climbs_speed value="40"/></params></creature>
            <creature name="angry_beast"><params><ai value="cave_beast"/><healt value="80"/><height value="50"/>
                <width value="50"/><radius value="6"/><aggressive/><climbs_speed value="40"/></params></creature>
            <creature name="stiff_beast"><params><ai value="cave_beast"/><healt value="80"/><height value="50"/>
                <width value="50"/><radius value="6"/></params></creature>
            <creature name="dwarfish"><params><healt value="50"/><height value="40"/><width value="30"/></params></creature>)");
        EnemyManager::Instance();
    }
    void TearDown() override
    {
        for (Creature* made : m_made)
            delete made;
        EnemyManager::ReleaseInstance();
        CurrentWorld = nullptr;
        CreatureWorldTest::TearDown();
    }
    CaveBeast* MakeBeast(const vec2i& cell, const char* kind = "cave_beast")
    {
        auto* beast = new CaveBeast(&world, String(kind));
        beast->LoadParams();
        beast->SetCell(cell.x, cell.y);
        m_objects->FlushPending();
        m_made.push_back(beast);
        return beast;
    }
    Monster* Dwarf(const vec2i& cell)
    {
        auto* other = new Monster(String("dwarfish"), &world);
        other->LoadParams();
        other->SetTypeCode(1);
        other->SetCell(cell.x, cell.y);
        m_objects->FlushPending();
        m_made.push_back(other);
        return other;
    }
    // A path from the beast's cell straight up the rise, then one cell to the side.
    static void Rise(CaveBeast& beast, int32_t rise, int32_t side)
    {
        const vec2i own = beast.GetCell();
        std::vector<vec2i> points;
        for (int32_t i = 0; i <= rise; ++i)
            points.push_back(vec2i(own.x, own.y - i));
        points.push_back(vec2i(own.x + side, own.y - rise));
        beast.SetPath(points, points.back(), 1, true);
        beast.SetPathIndex(0);
    }

    std::vector<Creature*> m_made;
};
} // namespace

TEST_F(CaveBeastTest, BigJumpsTakeOnlyRisesOfTwoOrThreeCells)
{
    const struct
    {
        int32_t rise;
        int32_t side;
        bool jumps;
        float speed;
    } cases[] = {
        {1, 1, false, 0.0f},
        {2, 1, true, -300.0f * 1.312f},
        {3, -1, true, -370.0f * 1.312f},
        {4, 1, false, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rise);
        CaveBeast* beast = MakeBeast(vec2i(10, 12));
        Rise(*beast, c.rise, c.side);
        EXPECT_EQ(beast->VerticalRun(c.side), c.rise);
        EXPECT_EQ(beast->VerticalRun(-c.side), 0);
        EXPECT_EQ(beast->TryBigJump(), c.jumps);
        EXPECT_EQ(beast->IsBigJumping(), c.jumps);
        if (!c.jumps)
            continue;
        EXPECT_FLOAT_EQ(beast->GetJumpSpeed(), c.speed);
        EXPECT_EQ(beast->GetFacing(), c.side);
        const float size = Size();
        EXPECT_FLOAT_EQ(beast->GetJumpTarget().x, (c.side < 0 ? 10.0f : 11.0f) * size);
        EXPECT_FLOAT_EQ(beast->GetJumpTarget().y, static_cast<float>(12 - c.rise + 1) * size);
        // Without a jump animation the leap ends on the ledge at once.
        beast->UpdateMovement();
        EXPECT_FALSE(beast->IsBigJumping());
        EXPECT_EQ(beast->GetCell(), vec2i(10 + c.side, 12 - c.rise));
        EXPECT_EQ(beast->GetState(), CaveBeast::kStateWalking);
    }
}

TEST_F(CaveBeastTest, ABeastThatCannotClimbNeverJumps)
{
    CaveBeast* beast = MakeBeast(vec2i(10, 12), "stiff_beast");
    Rise(*beast, 2, 1);
    EXPECT_EQ(beast->VerticalRun(1), 0);
    EXPECT_FALSE(beast->TryBigJump());
}

TEST_F(CaveBeastTest, InDeepWaterTheJumpIsWeaker)
{
    const struct
    {
        int32_t rise;
        bool deep;
        float speed;
    } cases[] = {{2, false, -300.0f * 1.312f},
                 {2, true, -300.0f / 1.5f * 1.312f},
                 {3, false, -370.0f * 1.312f},
                 {3, true, -370.0f / 1.5f * 1.312f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rise);
        EXPECT_FLOAT_EQ(CaveBeast::BigJumpSpeed(c.rise, c.deep), c.speed);
    }
    // A beast out of the water jumps at full strength.
    CaveBeast* beast = MakeBeast(vec2i(10, 12));
    Rise(*beast, 2, 1);
    ASSERT_TRUE(beast->TryBigJump());
    EXPECT_FLOAT_EQ(beast->GetJumpSpeed(), -300.0f * 1.312f);
}

TEST_F(CaveBeastTest, OnlyGuardiansAndAggressiveBeastsChooseTargets)
{
    const struct
    {
        const char* what;
        const char* kind;
        bool guardian;
        bool targets;
        int32_t hostility;
    } cases[] = {
        {"a peaceful beast", "cave_beast", false, false, CaveBeast::kNeutral},
        {"an aggressive beast", "angry_beast", false, true, CaveBeast::kHostile},
        {"a guardian", "cave_beast", true, true, CaveBeast::kHostile},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CaveBeast* beast = MakeBeast(vec2i(5, 5), c.kind);
        Monster* dwarf = Dwarf(vec2i(8, 5));
        if (c.guardian)
            beast->OnMessage(String(CaveBeast::kGuardianMessage), SimpleVariant());
        EXPECT_EQ(beast->GetHostility(), c.hostility);
        EXPECT_EQ(beast->FindTarget(), c.targets ? static_cast<IEnemyBase*>(dwarf) : nullptr);
        EXPECT_EQ(beast->GetType(), CaveBeast::kTypeCaveBeast);
        dwarf->SetCell(18, 14);
    }
}

TEST_F(CaveBeastTest, TheGuardianKeepsItsPostAndAPostAtTheZeroCellIsNone)
{
    CaveBeast* beast = MakeBeast(vec2i(6, 14));
    beast->OnMessage(String(CaveBeast::kGuardianMessage), SimpleVariant());
    EXPECT_TRUE(beast->IsGuardian());
    EXPECT_EQ(beast->GetGuardCell(), vec2i(6, 14));

    // A guardian whose post is the zero cell stands where it is.
    CaveBeast* lost = MakeBeast(vec2i(9, 14));
    lost->SetBornInPortal(true);
    lost->SetPortalTarget(vec2i(0, 0));
    for (int i = 0; i < 20; ++i)
        lost->Update(0.1f);
    EXPECT_NE(lost->GetActivity(), CaveBeast::kActivityWalkTo);
}
