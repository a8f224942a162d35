// Drop lists: their text forms, ranges in either order, chances, replacement by a second text, the
// creature definition's "params/resources", and the drops they throw out at the owner.
#include "Source/Game/items/ResourceDropBehaviour.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "core/Random.h"
#include "framework/engXml.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// The tests give a drop behaviour its list as plain text, as component configuration or from a
// creature's XML, then compare the parsed entries or count the entities thrown into a small world.
// The fixture sets up two resources, a ten by ten world and an owner at a fixed position with the
// behaviour attached. Parsing replaces the list, which lets one behaviour serve many cases. The
// owner must go before the world's contents are cleared.
class ResourceDropTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="bone"/><resource name="hide"/>)");
        Blocks("");
        // Names are turned into resource indices while a list is parsed, so the tables have to be
        // loaded before the first ParseResources.
        LoadResourcesAndBlocks();
        world.Create(10, 10);
        owner = std::make_unique<GameObject>(true, false);
        owner->SetWorld(&world);
        owner->GetTransform()->SetPosition(vec2f(150.0f, 150.0f));
        // After AddComponent the behaviour lives with its owner; this pointer is just for access
        // and is not deleted by the test.
        drops = new ResourceDropBehaviour();
        owner->AddComponent(drops);
    }
    void TearDown() override
    {
        owner.reset();
        world.ClearContents();
        WorldDataTest::TearDown();
    }
    size_t Dropped() const { return world.GetDroppedEntities().size(); }

    std::unique_ptr<GameObject> owner;
    ResourceDropBehaviour* drops = nullptr;
};
} // namespace

TEST_F(ResourceDropTest, TextFormsGiveTheirEntries)
{
    struct Case
    {
        const char* text;
        int32_t minimum, maximum;
        float chance;
    };
    // In "bone-2|4-50" the parts are name, range and percentage, giving 2 to 4 pieces at 50 / 100
    // = 0.5. A missing count means 1 and a missing chance 1.0. In "bone--75" the empty part is
    // skipped, so 75 becomes the count and not the chance. Parts that are not numbers read as 0,
    // and "4|2" is kept in the order written.
    const Case cases[] = {
        {"bone-2|4-50", 2, 4, 0.5f}, {"bone", 1, 1, 1.0f},       {"bone-3", 3, 3, 1.0f},   {" bone - 5 ", 5, 5, 1.0f},
        {"bone-4|2", 4, 2, 1.0f},    {"bone--75", 75, 75, 1.0f}, {"bone-x-y", 0, 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        drops->ParseResources(String(c.text));
        ASSERT_EQ(drops->GetDrops().size(), 1u) << c.text;
        const ResourceDropBehaviour::Drop& d = drops->GetDrops()[0];
        EXPECT_EQ(d.resource, ResourceIndex("bone")) << c.text;
        EXPECT_EQ(d.minimum, c.minimum) << c.text;
        EXPECT_EQ(d.maximum, c.maximum) << c.text;
        EXPECT_FLOAT_EQ(d.chance, c.chance) << c.text;
    }
    // Of the five items the empty one and the lone dash vanish. The unknown name keeps its place
    // in the list, so "hide" is third.
    drops->ParseResources(String("bone,,-,nothing-2,hide-1|3"));
    ASSERT_EQ(drops->GetDrops().size(), 3u) << "empty items add nothing";
    EXPECT_EQ(drops->GetDrops()[1].resource, -1) << "an unknown name keeps -1";
    EXPECT_EQ(drops->GetDrops()[2].resource, ResourceIndex("hide"));
    drops->ParseResources(String("hide"));
    EXPECT_EQ(drops->GetDrops().size(), 1u) << "a second text replaces the list";
}

TEST_F(ResourceDropTest, DropsRollChancesAndCountsAtTheOwner)
{
    // A fixed seed makes the random counts repeat from run to run.
    Random::Seed(7);
    drops->ParseResources(String("bone-4|2,hide-1-0,nothing-3"));
    for (int i = 0; i < 20; ++i)
    {
        // The world is emptied and created again each round, so the count below belongs to a
        // single DropResources call.
        world.ClearContents();
        world.Create(10, 10);
        drops->DropResources();
        const size_t n = Dropped();
        // Only bone can fall: "4|2" draws 2 to 4 pieces although the larger number comes first,
        // "hide" has chance 0 and "nothing" has no resource.
        EXPECT_GE(n, 2u);
        EXPECT_LE(n, 4u) << "the range drawn in either order; chance 0 and unknown names drop nothing";
        for (const Ref<DynamicEntity>& e : world.GetDroppedEntities())
        {
            EXPECT_EQ(e->GetResource(), ResourceIndex("bone"));
            EXPECT_EQ(e->GetTransform()->GetPosition(), vec2f(150.0f, 150.0f));
        }
    }
    // The counter goes up once per DropResources call, not once per piece thrown out.
    EXPECT_EQ(drops->GetDropCount(), 20);
}

TEST_F(ResourceDropTest, ConfigurationAndCreatureDefinitionsGiveTheList)
{
    GameBehaviour* made = GameBehaviourFactory::Instance()->Create("ResourceDropBehaviour");
    ASSERT_NE(dynamic_cast<ResourceDropBehaviour*>(made), nullptr);
    // The text is only stored here; the list is checked after the behaviour has an owner and
    // LoadConfig and Awake have run, in that order.
    made->SetConfigText(R"(<c><resources value="hide-2"/></c>)");
    auto holder = std::make_unique<GameObject>(true, false);
    holder->SetWorld(&world);
    holder->AddComponent(made);
    made->LoadConfig();
    made->Awake();
    auto* configured = static_cast<ResourceDropBehaviour*>(made);
    ASSERT_EQ(configured->GetDrops().size(), 1u);
    EXPECT_EQ(configured->GetDrops()[0].minimum, 2);

    engXml creature;
    ASSERT_TRUE(creature.Parse(R"(<mob><params><resources value="bone-1|2-40"/></params></mob>)"));
    // The element passed in is the creature's root, and the list is found below it under "params",
    // unlike the component configuration above where "resources" lies directly under the root.
    drops->LoadResources(creature.GetRoot());
    ASSERT_EQ(drops->GetDrops().size(), 1u);
    EXPECT_FLOAT_EQ(drops->GetDrops()[0].chance, 0.4f);
    drops->LoadResources(nullptr);
    EXPECT_EQ(drops->GetDrops().size(), 1u) << "no element leaves the list";
}
