// A placed entity's skeleton drawn in two layers split at a slot: the two draw ranges, the layers
// from the parameters, the entity's own drawing turned off, and a split slot the skeleton lacks.
#include "Source/Game/items/SpineSpliter.h"
#include "Source/Game/buildings/SpineSimplyDrawer.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "tests/Game/render/RenderTestSupport.h"
#include "tests/Game/render/SpineTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
class SpineSpliterTest : public spinetest::SpineFixture
{
protected:
    void SetUp() override
    {
        SpineFixture::SetUp();
        manager = std::make_unique<GameObjectManager>();
        new Frustum(&world);
        skeleton = Instance(Figure().Get());
    }
    void TearDown() override
    {
        entities.clear();
        manager.reset();
        Frustum::ReleaseInstance();
        Render::ReleaseInstance();
        SpineFixture::TearDown();
    }

    // A placed entity at (300, 200) with a splitter of the parameters; with animated set, the
    // entity's skeleton adapter wraps the figure.
    SpineSpliter* Entity(const std::string& values, bool animated = true)
    {
        auto* entity = new ItemEntity();
        entities.emplace_back(entity);
        entity->GetTransform()->SetPosition(vec2f(300.0f, 200.0f));
        entity->SyncSizeToTransform();
        if (animated)
            entity->SetAnimation(std::make_unique<SpineAniWrapper>(skeleton.Get(), String("walk")));
        auto* spliter = new SpineSpliter();
        spliter->SetConfigText(String("<c>" + values + "</c>"));
        entity->AddComponent(spliter);
        return spliter;
    }
    // The (first, last) draw range queued in the layer, one pair per drawer.
    static std::vector<std::pair<int32_t, int32_t>> Ranges(int32_t layer)
    {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const DrawItem& item : Render::Instance()->GetItems(layer))
            if (const auto* drawer = dynamic_cast<const SpineSimplyDrawer*>(item.drawer))
                out.emplace_back(drawer->GetFirst(), drawer->GetLast());
        return out;
    }

    // Placed entities are counted and kept by their owners (the world, here the test), and
    // updated by the world's entity pass rather than the object manager's.
    void Frame()
    {
        manager->Update(0.0f);
        for (const Ref<ItemEntity>& entity : entities)
            entity->Update(0.0f);
    }

    std::unique_ptr<GameObjectManager> manager;
    std::vector<Ref<ItemEntity>> entities;
    rendertest::LightGridWorld world;
    Ref<SpineAnimationEntity> skeleton;
};

using RangeList = std::vector<std::pair<int32_t, int32_t>>;

TEST_F(SpineSpliterTest, TheSlotsBeforeTheSplitSlotAndTheRestGoToTwoLayers)
{
    // The figure's slots: body, cloak, arm, hit, Shield, hat.
    struct Case
    {
        const char* values;
        int32_t first, second;
        int32_t splitIndex;
        RangeList inFirst, inSecond;
    };
    const Case cases[] = {
        {R"(<split_slot value="arm"/>)", 76, 88, 2, {{0, 1}}, {{2, 0}}},
        {R"(<split_slot value="HAT"/><first_layer value="0"/><second_layer value="90"/>)",
         76,
         90,
         5,
         {{0, 4}},
         {{5, 0}}},
        // Splitting at the first slot draws the whole skeleton in the first layer too.
        {R"(<split_slot value="body"/><first_layer value="70"/><second_layer value="x"/>)",
         70,
         88,
         0,
         {{0, -1}},
         {{0, 0}}},
        // A slot the skeleton lacks: the whole skeleton, once, in the first layer.
        {R"(<split_slot value="tail"/>)", 76, 88, -1, {{0, 0}}, {}},
        {"", 76, 88, -1, {{0, 0}}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.values);
        SpineSpliter* spliter = Entity(c.values);
        Frame();
        EXPECT_EQ(spliter->GetFirstLayer(), c.first);
        EXPECT_EQ(spliter->GetSecondLayer(), c.second);
        EXPECT_EQ(spliter->GetSkeleton(), skeleton.Get());
        EXPECT_EQ(spliter->GetSplitIndex(), c.splitIndex);
        EXPECT_FALSE(spliter->GetEntity()->IsOwnDrawing());
        spliter->Render();
        EXPECT_EQ(Ranges(c.first), c.inFirst);
        EXPECT_EQ(Ranges(c.second), c.inSecond);
        Render::Instance()->DrawLayers(0, 98, nullptr);
        GameObject::Destroy(spliter->GetOwner());
        Frame();
    }
}

TEST_F(SpineSpliterTest, TheDrawersDrawTheirRangeAtTheEntityAndSkipAGoneSkeleton)
{
    SpineSpliter* spliter = Entity(R"(<split_slot value="arm"/>)");
    Frame();
    Scale::Instance()->SetZoomEntry(Scale::kLiveZoomIndex, 0.5f);
    Scale::Instance()->SetIndex(Scale::kLiveZoomIndex);
    // The first draw of a new skeleton shows nothing; the second one draws each slot range once.
    for (int frame = 0; frame < 2; ++frame)
    {
        engine.shapes.clear();
        spliter->Render();
        Render::Instance()->DrawLayers(0, 98, nullptr);
    }
    EXPECT_FLOAT_EQ(skeleton->GetScale(), 0.5f);
    // Body and cloak (two triangles) before the split, the arm after it: no slot twice.
    EXPECT_EQ(engine.shapes.size(), 4u);

    // The drawers hold the skeleton weakly: one that went is skipped.
    Ref<SpineAnimationEntity> other = Instance(Figure().Get());
    SpineSimplyDrawer drawer(other.Get(), vec2f(0.0f, 0.0f), 1.0f, false, 0, 0);
    drawer.Draw();
    EXPECT_EQ(other->GetDrawCount(), 1);
    other = nullptr;
    EXPECT_EQ(drawer.GetSkeleton(), nullptr);
    drawer.Draw();
}

TEST_F(SpineSpliterTest, OutOfViewWithoutAnAdapterOrOnAnotherObjectNothingIsQueued)
{
    SpineSpliter* spliter = Entity(R"(<split_slot value="arm"/>)");
    Frame();
    world.view.cameraOffset = vec2f(-100000.0f, 0.0f);
    spliter->Render();
    EXPECT_TRUE(Render::Instance()->GetItems(76).empty());
    world.view.cameraOffset = vec2f(0.0f, 0.0f);

    // The adapter comes later: the skeleton is taken at the first update that finds it.
    SpineSpliter* waiting = Entity(R"(<split_slot value="arm"/>)", false);
    Frame();
    EXPECT_EQ(waiting->GetSkeleton(), nullptr);
    waiting->Render();
    EXPECT_TRUE(Render::Instance()->GetItems(76).empty());
    waiting->GetEntity()->SetAnimation(std::make_unique<SpineAniWrapper>(skeleton.Get(), String("walk")));
    Frame();
    EXPECT_EQ(waiting->GetSplitIndex(), 2);

    auto* plain = new GameObject(true, false);
    auto* idle = new SpineSpliter();
    plain->AddComponent(idle);
    Frame();
    EXPECT_EQ(idle->GetEntity(), nullptr);
    idle->Render();
    EXPECT_TRUE(Render::Instance()->GetItems(76).empty());
    Render::Instance()->DrawLayers(0, 98, nullptr);
}
} // namespace
