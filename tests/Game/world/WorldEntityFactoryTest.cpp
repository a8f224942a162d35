// The placed-entity factory: which entity class a template's properties choose, in the fixed order
// of the properties, and what a template that names a class of its own gets.
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/world/World.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A game object class that is not a placed entity.
class FactoryLooseObject : public GameObject
{
public:
    FactoryLooseObject() : GameObject(false, true) {}
};
REGISTER_GAME_OBJECT(FactoryLooseObject)

Ref<Item> Template(const char* properties, const char* gameObject = "")
{
    Ref<Item> item(new Item());
    item->name = HashString("thing");
    item->properties.ParseText(String(properties));
    item->gameObject = String(gameObject);
    return item;
}

TEST(WorldEntityFactory, TheFirstListedPropertyChoosesTheClass)
{
    struct Case
    {
        const char* properties;
        const char* expected;
    } cases[] = {
        {"chest,device", "ChestEntity"}, // the chest comes earlier in the order
        {"device,chest", "ChestEntity"}, // the order of the list, not of the text
        {"magic_portal_biome_green", "MPortalBiome"},
        {"magic_portal_biome", "MPortalBiome"},
        {"staging", "UserEntity"},
        {"user_entity,temple", "TempleEntity"},
        {"trap,magic_icearrow", "MIceArrow"},
        {"tornado,totem", "TotemEntity"},
        {"msg_controlled,msg_controlled_v2", "MsgStateEntity"},
        {"elevator,trolley", "ElevatorFunicularEntity"},
        {"door,light", "ItemEntity"}, // none of the listed properties
        {"", "ItemEntity"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(World::ChooseEntityClass(*Template(c.properties))), c.expected) << c.properties;
}

TEST(WorldEntityFactory, TemplatesWithoutARegisteredClassStillGetTheirTemplate)
{
    World world;
    // No class of the list is registered yet: the entity stands in as a plain one.
    const Ref<Item> plain = Template("shop");
    Ref<ItemEntity> entity = world.NewEntityForTemplate(plain.Get());
    ASSERT_TRUE(entity);
    EXPECT_EQ(entity->GetItem(), plain.Get());
    EXPECT_EQ(entity->GetWorld(), &world);
    // A named class that is not a placed entity gives none, whatever properties come with it.
    EXPECT_FALSE(world.NewEntityForTemplate(Template("chest", "FactoryLooseObject").Get()));
    EXPECT_FALSE(world.NewEntityForTemplate(Template("chest", "NoSuchClass").Get()));
}
} // namespace
