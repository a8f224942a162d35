// The cave beast: big jumps only onto ledges two or three cells up, the weaker jump in deep
// water, the target choice of peaceful, aggressive and guarding beasts, the guardian's post, the
// grab of the ledge by the leaping beast's edge bone and its body hanging from an open parachute.
#include "Source/Game/races/CaveBeast.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/Game/dwarves/FakeAnimation.h"
#include "tests/Game/dwarves/ParachuteSkeleton.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace creaturetest;

namespace
{
// An animation that notes where it was last drawn.
class DrawnAnimation : public FakeAnimation
{
public:
    void Draw(const vec2f& position, float, bool, int32_t) override
    {
        ++draws;
        lastPosition = position;
    }
    int draws = 0;
    vec2f lastPosition{0.0f, 0.0f};
};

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

TEST_F(CaveBeastTest, TheLeapGrabsTheLedgeWhenItsEdgeReachesItAndEndsOnTheLedge)
{
    CaveBeast* beast = MakeBeast(vec2i(10, 12));
    auto* leap = new FakeAnimation();
    auto* stand = new FakeAnimation();
    const int32_t bigJump = CaveBeast::AnimationNumber(String("big_jump"));
    ASSERT_GT(bigJump, 0);
    beast->GetAnimations()[static_cast<size_t>(bigJump)] = Ref<IAnimation>(leap);
    beast->GetAnimations()[CaveBeast::kAnimStop] = Ref<IAnimation>(stand);
    Rise(*beast, 2, 1);
    beast->SetOnGround(true);
    beast->SetStateRaw(CaveBeast::kStateWalking);

    // The walk starts the leap: the leap plays once.
    beast->UpdateMovement();
    ASSERT_TRUE(beast->IsBigJumping());
    EXPECT_EQ(beast->GetState(), CaveBeast::kStateJumpUp);
    EXPECT_EQ(beast->GetAnimationIndex(), bigJump);
    EXPECT_EQ(leap->plays, 1);
    EXPECT_FALSE(leap->looping);
    const vec2f target = beast->GetJumpTarget();

    // Below the ledge (no skeleton: the edge is the body's point) it rises on; its "jump_end"
    // marker does not hold the leap.
    beast->SetExactPosition(vec2f(target.x - 20.0f, target.y + 50.0f));
    leap->SetEvent(String("jump_end"));
    beast->UpdateMovement();
    EXPECT_FALSE(beast->HasGrabbed());
    EXPECT_TRUE(beast->IsBigJumping());
    EXPECT_TRUE(leap->event.empty());
    EXPECT_FALSE(leap->paused);

    // Level with the ledge it grabs: the leap holds and the body hangs at the corner.
    beast->SetExactPosition(vec2f(target.x - 20.0f, target.y - 1.0f));
    beast->UpdateMovement();
    EXPECT_TRUE(beast->HasGrabbed());
    EXPECT_TRUE(leap->paused);
    EXPECT_FALSE(beast->IsOnGround());
    EXPECT_EQ(beast->GetExactPosition(), target);

    // The next frame the leap is over: on the ledge, walking on along the path.
    beast->UpdateMovement();
    EXPECT_FALSE(beast->IsBigJumping());
    EXPECT_EQ(beast->GetCell(), vec2i(11, 10));
    EXPECT_EQ(beast->GetState(), CaveBeast::kStateWalking);
    EXPECT_EQ(beast->GetAnimationIndex(), CaveBeast::kAnimStop);
    EXPECT_EQ(beast->GetPathIndex(), 3) << "the ledge's point of the path";
}

TEST_F(CaveBeastTest, UnderAnOpenParachuteItIsDrawnHangingFromTheCanopy)
{
    LoadParachuteSkeleton(dir);
    ASSERT_FALSE(HasFailure());
    CaveBeast* beast = MakeBeast(vec2i(6, 6));
    auto* body = new DrawnAnimation();
    beast->GetAnimations()[CaveBeast::kAnimStop] = Ref<IAnimation>(body);
    beast->SetAnimationIndex(CaveBeast::kAnimStop);
    // Folded: drawn where it stands.
    beast->Draw(vec2f(0.0f, 0.0f));
    ASSERT_EQ(body->draws, 1);
    const vec2f standing = body->lastPosition;

    ParachuteImpl& chute = beast->GetParachute();
    chute.SetActive(true);
    chute.LoadParams(nullptr);
    chute.UpdateFall(0.0f);
    ASSERT_NE(chute.GetSkeleton(), nullptr);
    chute.PlayIdle();
    const vec2f end = chute.GetSkeleton()->GetBonePosition("end", 1, 1.0f);
    ASSERT_FALSE(end == vec2f(0.0f, 0.0f));
    beast->Draw(vec2f(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(body->lastPosition.x, standing.x + end.x);
    EXPECT_FLOAT_EQ(body->lastPosition.y, standing.y + end.y);
    SpineAnimator::ReleaseInstance();
}

namespace
{
std::string ShippedFile(const std::string& relative)
{
    const char* source = std::getenv("QM_SOURCE_DIR");
    std::ifstream in(std::string(source ? source : ".") + "/content/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
// Moves the skeleton of the beast's current animation on by the seconds, as its drawing does.
void Pose(CaveBeast& beast, float seconds)
{
    auto* skeleton = dynamic_cast<SpineAniWrapper*>(beast.GetCurrentAnimation());
    ASSERT_NE(skeleton, nullptr);
    skeleton->GetInstance()->Update(seconds, true);
}
} // namespace

// The shipped beast's own skeleton: in the leap its front paw ("edge") reaches up and ahead of its
// body, so it catches the ledge's corner while the body is still below it and then hangs by the
// paw; under the parachute it hangs by the middle of its back ("end").
TEST_F(CaveBeastTest, TheShippedBeastCatchesTheLedgeWithItsPawAndHangsByItsBack)
{
    const std::string creatures = ShippedFile("data/creatures.xml");
    const size_t begin = creatures.find(R"(<creature name="cave_beast")");
    ASSERT_NE(begin, std::string::npos);
    const size_t list = creatures.find("<animations>", begin);
    const size_t listEnd = creatures.find("</animations>", begin);
    ASSERT_LT(list, creatures.find("</creature>", begin));
    Creatures(R"(<creature name="shipped_beast"><params><ai value="cave_beast"/><healt value="80"/><height value="50"/>
        <width value="50"/><radius value="6"/><over_high value="1"/><climbs_speed value="40"/></params>)" +
              creatures.substr(list, listEnd + 13 - list) + "</creature>");
    const std::string catalogue = ShippedFile("data/SpineAnimations.xml");
    ASSERT_NE(catalogue.find(R"(<cave_beast path="gfx/spine/figure" json="cave_beast.json")"), std::string::npos);
    dir.Write("data/SpineAnimations.xml",
              R"(<animations><cave_beast path="spine/figure" json="cave_beast.json"/></animations>)");
    dir.Write("spine/figure/cave_beast.json", ShippedFile("gfx/spine/figure/cave_beast.json"));
    SpineAnimator::ReleaseInstance();
    SpineAnimator::Instance();

    CaveBeast* beast = MakeBeast(vec2i(10, 12), "shipped_beast");
    const int32_t bigJump = CaveBeast::AnimationNumber(String("big_jump"));
    const int32_t fly = CaveBeast::AnimationNumber(String("fly"));
    for (int32_t number : {int32_t{CaveBeast::kAnimStop}, bigJump, fly})
        ASSERT_NE(dynamic_cast<const SpineAniWrapper*>(beast->GetAnimation(number)), nullptr) << number;

    // Hanging under the canopy: the back is above the body's point.
    beast->SetAnimation(fly);
    beast->PlayCurrentAnimation(true);
    Pose(*beast, 0.1f);
    const vec2f back = beast->GetBonePoint(String(CaveBeast::kEndBone)) - beast->GetPosition();
    EXPECT_LT(back.y, -10.0f) << "the back is above the feet";

    Rise(*beast, 2, 1);
    beast->SetOnGround(true);
    beast->SetStateRaw(CaveBeast::kStateWalking);
    beast->UpdateMovement();
    ASSERT_TRUE(beast->IsBigJumping());
    const vec2f target = beast->GetJumpTarget();
    // Into the rise: the paw reaches up and ahead.
    Pose(*beast, 0.45f);
    const vec2f paw = beast->EdgeOffset();
    EXPECT_LT(paw.y, back.y) << "the paw reaches higher than the back";
    EXPECT_GT(paw.x, 10.0f) << "ahead, on the side the beast leaps to";

    // The body a little below the ledge, the paw over its corner: the beast catches it.
    beast->SetExactPosition(vec2f(target.x - 20.0f, target.y - paw.y - 2.0f));
    ASSERT_GT(beast->GetExactPosition().y, target.y) << "the body is below the ledge";
    beast->UpdateMovement();
    EXPECT_TRUE(beast->HasGrabbed());
    EXPECT_TRUE(beast->GetCurrentAnimation()->IsPaused());
    EXPECT_NEAR(beast->GetExactPosition().x, target.x - paw.x, 0.01f);
    EXPECT_NEAR(beast->GetExactPosition().y, target.y - paw.y, 0.01f);
    beast->UpdateMovement();
    EXPECT_FALSE(beast->IsBigJumping());
    EXPECT_EQ(beast->GetCell(), vec2i(11, 10)) << "on the ledge";
}
