// Skeleton-drawn blocks: the skeleton made on the first update, the idle, hit, tornado and waves
// states with their animations and fallbacks, time frozen out of view, and when they draw.
#include "Source/Game/world/SpineBlock.h"
#include "Source/Game/creatures/MonstersWaves.h"
#include "Source/Game/environment/TornadoEntity.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "core/Random.h"
#include "tests/Game/render/SpineTestSupport.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
using worldtest::WorldDataTest;

// A 40 x 4 world of 40-unit cells, twenty columns (800 x 240 pixels at zoom 1) in view.
class SpineBlockTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        SpineAnimator::ReleaseInstance();
        dir.Write("spine/figure/figure.json", spinetest::kFigureJson);
        dir.Write("data/SpineAnimations.xml",
                  R"(<animations><figure path="spine/figure" json="figure.json"/></animations>)");
        Resources(R"(<resource name="rock" application="block"/>)");
        Blocks(R"(<block name="bush" properties="spine_block,param1=figure,param2=idle,param3=attack,param4=walk"/>
            <block name="reed" properties="spine_block,param1=figure,param2=walk"/>
            <block name="ghost" properties="spine_block,param1=nothing,param2=idle"/>)");
        LoadResourcesAndBlocks();
        world.Create(40, 4);
        world.SetScreenSize(800, 240);
        world.SetCameraOffset(0.0f, 0.0f);
        world.UpdateView();
        Scale::Instance()->SetIndex(0);
        manager = std::make_unique<GameObjectManager>();
        Random::Seed(3);
    }
    void TearDown() override
    {
        tornadoes.clear();
        manager.reset();
        MonstersWaves::ReleaseInstance();
        Frustum::ReleaseInstance();
        Render::ReleaseInstance();
        Scale::ReleaseInstance();
        SpineAnimator::ReleaseInstance();
        WorldDataTest::TearDown();
    }

    // The type's place in the world's block table.
    int32_t Index(const char* name)
    {
        const auto& table = world.GetBlockTypes();
        for (size_t i = 0; i < table.size(); ++i)
            if (table[i].get() == &Block(name))
                return static_cast<int32_t>(i);
        return -1;
    }
    std::unique_ptr<SpineBlock> Make(const char* type, const vec2i& cell)
    {
        auto block = std::make_unique<SpineBlock>(&world, cell, Index(type));
        block->Update(0.0f);
        return block;
    }
    static std::string Playing(const SpineBlock& block)
    {
        return block.GetSkeleton()->GetCurrentAnimationName().c_str();
    }
    TornadoEntity* Tornado(const vec2i& cell, float lifetime, float size)
    {
        auto* tornado = new TornadoEntity();
        tornadoes.emplace_back(tornado);
        tornado->SetCellXY(cell.x, cell.y);
        tornado->lifetime = lifetime;
        tornado->size = size;
        return tornado;
    }

    std::unique_ptr<GameObjectManager> manager;
    // Placed entities are counted and kept by their owners.
    std::vector<Ref<TornadoEntity>> tornadoes;
};

TEST_F(SpineBlockTest, TheFirstUpdateMakesTheSkeletonAtARandomSpeedAndEntersIdle)
{
    auto block = std::make_unique<SpineBlock>(&world, vec2i(2, 1), Index("bush"));
    EXPECT_EQ(block->GetState(), -1);
    EXPECT_EQ(block->GetSkeleton(), nullptr);
    block->Draw(0.0f, 0.0f, false);
    block->Update(0.0f);
    ASSERT_NE(block->GetSkeleton(), nullptr);
    EXPECT_EQ(block->GetState(), SpineBlock::kIdle);
    EXPECT_EQ(Playing(*block), "idle");
    EXPECT_TRUE(block->GetSkeleton()->IsLooping());
    EXPECT_GE(block->GetSkeleton()->GetSpeed(), 0.8f);
    EXPECT_LE(block->GetSkeleton()->GetSpeed(), 1.2f);
    // Known to the catalogue, which advances its registered skeletons.
    const auto& registered = SpineAnimator::Instance()->GetEntities();
    EXPECT_NE(std::find(registered.begin(), registered.end(), block->GetSkeleton()), registered.end());
    EXPECT_TRUE(block->TestCell(vec2i(2, 1)));
    EXPECT_FALSE(block->TestCell(vec2i(2, 0)));

    // A skeleton the catalogue lacks: no skeleton, no state, no drawing.
    auto ghost = Make("ghost", vec2i(3, 1));
    EXPECT_EQ(ghost->GetSkeleton(), nullptr);
    EXPECT_EQ(ghost->GetState(), -1);
    ghost->OnAttack();
    ghost->UpdateOnceASecond();
    EXPECT_EQ(ghost->GetState(), -1);
}

TEST_F(SpineBlockTest, AHitPlaysOnceThenIdleReturnsAndATypeWithoutItPlaysIdleOnce)
{
    struct Case
    {
        const char* type;
        const char* idle;
        const char* hit;
    };
    const Case cases[] = {{"bush", "idle", "attack"}, {"reed", "walk", "walk"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        auto block = Make(c.type, vec2i(2, 1));
        block->OnAttack();
        EXPECT_EQ(block->GetState(), SpineBlock::kHit);
        EXPECT_EQ(Playing(*block), c.hit);
        EXPECT_FALSE(block->GetSkeleton()->IsLooping());
        // Slower than 0.8 would need more than 1.25 s for a 1 s animation.
        block->Update(1.6f);
        EXPECT_EQ(block->GetState(), SpineBlock::kIdle);
        EXPECT_EQ(Playing(*block), c.idle);
        EXPECT_TRUE(block->GetSkeleton()->IsLooping());
    }

    // Hits on a block out of view change nothing.
    auto far = Make("bush", vec2i(30, 1));
    far->OnAttack();
    EXPECT_EQ(far->GetState(), SpineBlock::kIdle);
}

TEST_F(SpineBlockTest, ATornadoNearbyAndRunningWavesHaveTheirStates)
{
    auto block = Make("bush", vec2i(10, 1));
    // Six times the size reaches three columns.
    TornadoEntity* tornado = Tornado(vec2i(13, 0), 1.0f, 0.5f);
    block->OnAttack();
    block->Update(0.0f);
    EXPECT_EQ(block->GetState(), SpineBlock::kTornado) << "over the hit";
    EXPECT_EQ(Playing(*block), "walk");
    EXPECT_TRUE(block->GetSkeleton()->IsLooping());
    // Waves do not take over from the tornado state.
    MonstersWaves::Instance()->SetState(true, MonstersWaves::kPhaseAttack, 100.0f);
    block->UpdateOnceASecond();
    EXPECT_EQ(block->GetState(), SpineBlock::kTornado);

    struct Step
    {
        const char* what;
        vec2i cell;
        float lifetime;
        int32_t state;
    };
    const Step steps[] = {
        {"four columns away", vec2i(14, 0), 1.0f, SpineBlock::kIdle},
        {"back in reach, the other side", vec2i(7, 3), 1.0f, SpineBlock::kTornado},
        {"spent", vec2i(7, 3), 0.0f, SpineBlock::kIdle},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        tornado->SetCellXY(s.cell.x, s.cell.y);
        tornado->lifetime = s.lifetime;
        block->Update(0.0f);
        EXPECT_EQ(block->GetState(), s.state);
    }

    // Waves: from idle only, and back when they end.
    block->UpdateOnceASecond();
    EXPECT_EQ(block->GetState(), SpineBlock::kWaves);
    EXPECT_EQ(Playing(*block), "idle") << "no fifth parameter: the idle animation";
    MonstersWaves::Instance()->SetState(false, MonstersWaves::kPhaseCountdown, 0.0f);
    block->UpdateOnceASecond();
    EXPECT_EQ(block->GetState(), SpineBlock::kIdle);
}

TEST_F(SpineBlockTest, TimeStandsStillOutOfViewOrWithDetailsHiddenAndSoDoesDrawing)
{
    auto block = Make("bush", vec2i(2, 1));
    SpineAnimationEntity* skeleton = block->GetSkeleton();
    const float speed = skeleton->GetSpeed();
    block->Update(0.5f);
    EXPECT_NEAR(skeleton->GetTime(), 0.5f * speed, 0.0001f);
    // Each real drawing of the body slot tells where the skeleton stands.
    std::vector<vec2f> drawnAt;
    skeleton->AddSlotListener(
        "body",
        [&drawnAt](SpineAnimationEntity::SlotGeom* geom) { drawnAt.emplace_back(geom->originX, geom->originY); }, true);
    // The first draw of a new skeleton shows nothing.
    block->Draw(0.0f, 0.0f, false);
    block->Draw(10.0f, 20.0f, false);
    // On the bottom centre of the cell of 40 units, moved by the offset.
    EXPECT_EQ(drawnAt, (std::vector<vec2f>{vec2f(110.0f, 100.0f)}));
    EXPECT_FLOAT_EQ(skeleton->GetScale(), 1.0f);
    block->Draw(0.0f, 0.0f, true);
    EXPECT_EQ(drawnAt.size(), 1u) << "skipped";

    // Details hidden (zoom 0.3), then the cell out of view.
    Scale::Instance()->SetIndex(3);
    block->Update(0.5f);
    block->Draw(0.0f, 0.0f, false);
    EXPECT_NEAR(skeleton->GetTime(), 0.5f * speed, 0.0001f);
    EXPECT_EQ(drawnAt.size(), 1u);
    Scale::Instance()->SetIndex(0);
    world.SetCameraOffset(-800.0f, 0.0f);
    world.UpdateView();
    block->Update(0.5f);
    block->Draw(0.0f, 0.0f, false);
    EXPECT_NEAR(skeleton->GetTime(), 0.5f * speed, 0.0001f);
    EXPECT_EQ(drawnAt.size(), 1u);
    // Back in view, time goes on from where it stood.
    world.SetCameraOffset(0.0f, 0.0f);
    world.UpdateView();
    block->Update(0.5f);
    EXPECT_NEAR(skeleton->GetTime(), 1.0f * speed, 0.0001f);
}
} // namespace
