// Supply parcels in the running game: a click on a parcel's cell opens it and throws its contents
// out as ready drops; a parcel that waits for its host does not take the click.
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/ParcelEntity.h"
#include "tests/Game/app/PaintedGameTest.h"

#include <vector>

namespace
{
// Puts two parcels on the open row of one painted world and drives both through OnWorldClick. The
// flagged parcel at column 3 is clicked first and must leave the world without drops, so the two
// drops counted after the click on column 1 can only come from the second parcel.
class GameParcelClickTest : public gametest::PaintedGameTest
{
protected:
    // The cast gives null when the item factory makes some other kind of entity, so a non-null
    // result also proves the type.
    ParcelEntity* PlaceParcel(World* world, int32_t x)
    {
        return dynamic_cast<ParcelEntity*>(
            world->CreateItemEntity(world->FindItem(HashString("supply")), CellPos{x, 0}, nullptr, -1));
    }
};

TEST_F(GameParcelClickTest, AClickOnAParcelOpensItAndDropsItsContentsReady)
{
    dir.Write("data/items.xml", R"(<items><item name="supply" properties="parcel"/></items>)");
    Game* game = Paint({"....", "####"});
    World* world = game->GetWorld();
    const int32_t stone = world->FindResourceIndex(HashString("stone"));
    const auto click = [&](int32_t x) {
        const vec2i p = Centre(x, 0);
        return game->OnWorldClick(static_cast<float>(p.x), static_cast<float>(p.y), true);
    };

    ParcelEntity* waiting = PlaceParcel(world, 3);
    ASSERT_NE(waiting, nullptr) << "a template with \"parcel\" makes a parcel";
    waiting->SetContents({stone});
    waiting->SetFlag(1);
    click(3);
    EXPECT_FALSE(waiting->IsRemoveMarked()) << "a copy waiting for its host stays shut";
    EXPECT_TRUE(world->GetDroppedEntities().empty());

    ParcelEntity* parcel = PlaceParcel(world, 1);
    parcel->SetContents({stone, stone});
    EXPECT_TRUE(click(1));
    EXPECT_TRUE(parcel->IsRemoveMarked());
    ASSERT_EQ(world->GetDroppedEntities().size(), 2u);
    for (const Ref<DynamicEntity>& drop : world->GetDroppedEntities())
    {
        EXPECT_EQ(drop->GetResource(), stone);
        EXPECT_TRUE(drop->IsReady()) << "the colony knows what a parcel brings";
        // The position is mapped back to a cell and only its column compared, so a drop may move
        // vertically without failing.
        EXPECT_EQ(world->PointToCell(drop->GetTransform()->GetPosition()).x, 1);
    }
}
} // namespace
