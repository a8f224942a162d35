// The shop: the animation of its picture by the time of day and the water at its cell, kept while
// nothing changes and played again every three seconds, and nothing while it has behaviours.
#include "Source/Game/buildings/ShopEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutSpine.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Places a shop in a small world and drives its updates by hand to see which animation its spine
// plays. The picture code comes from the day phase and the water at the shop's cell, and the shop
// looks at both only when three seconds have passed. SetUp writes the layout and item files before
// loading them and creates the world last, so Place finds the template ready. Water changes the
// same cell that Place uses.
class ShopEntityTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="stone"/>)");
        dir.Write("Layouts/shop_test.xml", R"(<root>
            <obj class="group" name="shop" center="0|0" size="120|120">
                <obj class="spine" name="spine" center="0|0" size="120|120"/>
            </obj></root>)");
        dir.Write("data/items.xml", R"(<items><item name="shop" layout="shop_test" properties="shop"/></items>)");
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadItems(String("data/items.xml"));
        world.ClearContents();
        world.Create(20, 20);
    }
    ShopEntity* Place()
    {
        // The world chooses the entity class from the template, so the cast gives null if it made
        // something other than a shop.
        return dynamic_cast<ShopEntity*>(
            world.CreateItemEntity(world.FindItem(HashString("shop")), CellPos{5, 6}, nullptr, -1));
    }
    // Water is held as a run of low bits, one for each fifth: 3 gives binary 111, which is 7, and
    // 5 gives 31. The cell must be the one in Place.
    void Water(int32_t fifths) { world.GetCell(5, 6)->water = static_cast<uint8_t>((1u << fifths) - 1u); }
    static engLayoutSpine* Spine(ShopEntity& shop)
    {
        const engLayout* layout = shop.GetLayout();
        // Null when there is no layout, no root or no spine of that name, so callers check it
        // before use.
        return layout && layout->GetRoot() ? dynamic_cast<engLayoutSpine*>(layout->GetRoot()->FindByName("spine"))
                                           : nullptr;
    }
};

TEST_F(ShopEntityTest, TheCodeFollowsTheDayPhaseAndTheWater)
{
    struct Case
    {
        int32_t phase;
        int32_t water;
        int32_t code;
        const char* animation;
    };
    // Phases 0, 1 and 5 are day, and 2, 3 and 4 are night. Water up to 3 shows everyone, 4 drives
    // off the cat and 5 the orc. At 5 day and night share an animation but keep separate codes, 1
    // and 4.
    const Case cases[] = {
        {0, 0, 2, "main_day"},         {1, 3, 2, "main_day"},   {5, 4, 0, "main_day_without_cat"},
        {0, 5, 1, "main_without_orc"}, {2, 0, 5, "main_night"}, {3, 4, 3, "main_night_without_cat"},
        {4, 5, 4, "main_without_orc"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.phase) + " " + std::to_string(c.water));
        EXPECT_EQ(ShopEntity::PictureCode(c.phase, c.water), c.code);
        EXPECT_STREQ(ShopEntity::AnimationOf(c.code), c.animation);
    }
    // Codes run from 0 to 5; a code on either side has no animation.
    EXPECT_EQ(ShopEntity::AnimationOf(-1), nullptr);
    EXPECT_EQ(ShopEntity::AnimationOf(6), nullptr);
}

TEST_F(ShopEntityTest, ThePictureChangesEveryThreeSecondsWithTheDayAndTheWater)
{
    ShopEntity* shop = Place();
    ASSERT_NE(shop, nullptr) << "the world makes a shop for a \"shop\" template";
    // -1 says that no picture has been chosen yet.
    EXPECT_EQ(shop->GetPictureCode(), -1);
    EXPECT_EQ(shop->GetTimer(), 3.0f);
    world.SetDayPhase(3);
    Water(4);
    shop->Update(2.0f);
    engLayoutSpine* spine = Spine(*shop);
    ASSERT_NE(spine, nullptr);
    EXPECT_EQ(shop->GetPictureCode(), -1) << "not yet three seconds";
    // Completes the three seconds begun by the update of 2.0, and the picture is chosen for night
    // with water at 4.
    shop->Update(1.0f);
    EXPECT_EQ(shop->GetPictureCode(), 3);
    EXPECT_EQ(spine->GetAnimation(), "main_night_without_cat");
    EXPECT_TRUE(spine->GetLoop());
    EXPECT_TRUE(spine->GetPlay());

    // The water rises: by day as by night the orc leaves too.
    Water(5);
    world.SetDayPhase(0);
    // Day and water have already changed, but at 2.9 seconds the old animation must still be
    // there.
    shop->Update(2.9f);
    EXPECT_EQ(spine->GetAnimation(), "main_night_without_cat");
    shop->Update(0.1f);
    EXPECT_EQ(spine->GetAnimation(), "main_without_orc");
    EXPECT_EQ(shop->GetPictureCode(), 1);

    // Nothing changes: the animation stays and is played again.
    spine->SetPlay(false);
    shop->Update(3.0f);
    EXPECT_EQ(shop->GetPictureCode(), 1);
    EXPECT_TRUE(spine->GetPlay()) << "restarted every three seconds";
}

TEST_F(ShopEntityTest, AShopWithBehavioursLeavesItsPictureAlone)
{
    ShopEntity* shop = Place();
    ASSERT_NE(shop, nullptr);
    shop->AddComponent(new GameBehaviour());
    // Five seconds would be enough for a change. The timer still stands at 3, so a shop with
    // behaviours does not even count the time.
    shop->Update(5.0f);
    EXPECT_EQ(shop->GetPictureCode(), -1);
    EXPECT_EQ(shop->GetTimer(), 3.0f);
}
} // namespace
