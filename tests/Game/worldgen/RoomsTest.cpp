// Worlds assembled from room templates: the schema's lines and rows, the rooms pasted on their
// slots' bottom rows with their bound objects, and the room pass's home and shop by the rooms'
// markers or on the highest ground.
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/worldgen/SchemeWorld.h"
#include "Source/Game/worldgen/SpawnMarkerBehaviour.h"
#include "tests/Game/worldgen/GeneratorTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
// A marker in a room file: its cell in the room and its template.
struct Marker
{
    int32_t x;
    int32_t y;
    const char* item;
};

// The tests share one path. Room writes map files under levels/, Schema writes the text that picks
// them by name prefix, and RunRooms writes a level naming schema "s" and runs the generator into
// the fixture's world. The rooms and the schema have to be on disk before RunRooms.
class RoomsTest : public gentest::GeneratorTest
{
protected:
    // The base SetUp comes first, since this one already writes through dir and loads into world.
    // The files are written before the Load calls that read them, and Room later loads the same
    // two files, so room files and the generated world share one set of block and item names.
    void SetUp() override
    {
        GeneratorTest::SetUp();
        std::string blocks = gentest::kBlocks;
        blocks += R"(<block name="snow" resource="soil" properties="snow"/>)";
        Blocks(blocks);
        // The two marker templates differ only in their tag, level_warehouse or level_shop. The
        // tag is what tells a place for the home from a place for the shop.
        dir.Write("data/items.xml", R"(<items><item name="home" size="3,2"/><item name="shop" size="2,2"/>
            <item name="shop_goblin" size="2,2"/>
            <item name="home_marker"><this tags="level_warehouse"><behaviour value="SpawnMarkerBehaviour"/></this></item>
            <item name="shop_marker"><this tags="level_shop"><behaviour value="SpawnMarkerBehaviour"/></this></item>
            </items>)");
        world.LoadItems(String("data/items.xml"));
        world.LoadBlocks(String("data/blocks.xml"), String(), 0);
        world.InitServices();
    }
    // A room file of w x h cells: a floor of "pyramid" on its bottom row, walls of "pyramid" at
    // both ends, the markers on their cells.
    void Room(const std::string& name, int32_t w, int32_t h, const std::vector<Marker>& markers = {})
    {
        {
            // A scratch World builds the room, apart from the fixture's own. The inner braces end
            // its life before the object manager is deleted below, so the World never outlives the
            // manager its entities used.
            World area;
            area.LoadVoduvResources(String("data/voduv_resources.xml"));
            area.LoadBlocks(String("data/blocks.xml"), String(), 0);
            area.LoadItems(String("data/items.xml"));
            area.Create(w, h);
            const int32_t wall = area.FindBlockTypeIndex(HashString("pyramid"));
            // Rows count downwards, so h - 1 is the floor and row 0 gets no ceiling. A room of 5 x
            // 3 has its floor on row 2, walls in columns 0 and 4, and six open cells in between.
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    if (y == h - 1 || x == 0 || x == w - 1)
                        area.SetFrontBlock(x, y, wall, false);
            // Marker cells count from the room's own top left corner. In the generated world they
            // shift by the border and by the slots to the left: cell (2, 2) of the first room
            // lands on (7, 7) with borders of 5.
            for (const Marker& m : markers)
                area.CreateItemEntity(area.FindItem(HashString(m.item)), CellPos{m.x, m.y}, nullptr, -1);
            area.ComputeUsedBounds();
            std::filesystem::create_directories("levels");
            // A failed ASSERT returns from Room only, so the calling test would go on without the
            // file.
            ASSERT_TRUE(area.SaveToFile("levels/" + name + ".map"));
        }
        // The room's own entities leave no objects behind.
        delete GameObjectManager::InstanceIfExists();
    }
    void Schema(const std::string& name, const std::string& text) { dir.Write("levels/generate/" + name, text); }
    // A level of the schema "s" with 5-cell borders, run with the seed.
    bool RunRooms(const std::string& params = "", uint32_t seed = 3)
    {
        // The extra params are placed beside rooms_generator, not inside it, so a test can add
        // level elements such as <nosea/> or <underground/>.
        Level("rooms", R"(horizont="10")",
              R"(<planetType value="meadow"/><rooms_generator><schema value="s"/>
                 <horizontal_borders value="5,5"/><vertical_borders value="5,5"/></rooms_generator>)" +
                  params);
        return Run("rooms", seed);
    }
    std::vector<ItemEntity*> EntitiesOf(const char* item) const
    {
        // Destroyed entities are passed over, so a marker that the room pass has used up does not
        // count as standing.
        std::vector<ItemEntity*> out;
        for (const Ref<ItemEntity>& entity : world.GetItemEntities())
            if (entity && entity->GetItem() && entity->GetItem()->name == HashString(item) && !entity->IsDestroyed())
                out.push_back(entity.Get());
        return out;
    }
    std::vector<GameObject*> RoomBounds() const
    {
        return GameObjectManager::Instance()->FindGameObjectsWithTag(HashString(SchemeWorld::kRoomBoundTag));
    }
};

TEST_F(RoomsTest, SchemaLinesMakeRowsSlotsAndTheEntranceRow)
{
    // Two files are enough for the variant counts below: the prefix "room_" matches room_a alone
    // and "hall_entrance" matches its own file, one variant each.
    Room("room_a", 4, 3);
    Room("hall_entrance", 6, 4);
    // One size stands for both sides, so "5" is 5 x 5, and "2.5,1.4" rounds to 3 x 1. Sizes and
    // counts are held between 0 and 500. Neighbouring lines with one id share a row, while an id
    // that returns after another starts a new row, as in 1, 2, 1. An empty prefix or one starting
    // with "../" finds no variants.
    const struct
    {
        const char* text;
        std::vector<std::pair<int32_t, std::vector<int32_t>>> rows; // id, then per slot w, h, count, variants
        // The width is that of the widest row, at most 500, and the height is the sum of the rows.
        // The entrance is the bottom of the row whose prefix names an entrance. In the fourth case
        // the rows are 4, 6 and 3 x 3 = 9 wide and 3, 4 and 1 high, giving 9, 8 and 3 + 4 = 7;
        // without such a row it is 0.
        int32_t width, height, entrance;
    } cases[] = {
        {"header only", {}, 0, 0, 0},
        {"header\n1;;5;2\n", {{1, {5, 5, 2, 0}}}, 10, 5, 0},
        // Fewer than four fields, counting an empty last one as none; fields after the fourth.
        {"header\r\n1;room_;3;\n1;room_;3\n2;room_;4,6;1;extra\r\n", {{2, {4, 6, 1, 1}}}, 4, 6, 0},
        {"h\n1;room_;4,3;1\n2;hall_entrance;6,4;1\n1;;2.5,1.4;3\n",
         {{1, {4, 3, 1, 1}}, {2, {6, 4, 1, 1}}, {1, {3, 1, 3, 0}}},
         9,
         8,
         7},
        {"h\n1;;9999,-4;900\n1;../room_;3;1\n", {{1, {500, 0, 500, 0, 3, 3, 1, 0}}}, 500, 3, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        SchemeWorld scheme;
        scheme.Parse(c.text);
        ASSERT_EQ(scheme.GetRows().size(), c.rows.size());
        for (size_t r = 0; r < c.rows.size(); ++r)
        {
            const SchemeWorld::RoomRow& row = *scheme.GetRows()[r];
            EXPECT_EQ(row.id, c.rows[r].first);
            const std::vector<int32_t>& slots = c.rows[r].second;
            // Each expected slot is four numbers in a flat list. The size has to match first, or
            // the indexing below would run past its end.
            ASSERT_EQ(row.slots.size() * 4, slots.size());
            for (size_t s = 0; s < row.slots.size(); ++s)
            {
                EXPECT_EQ(row.slots[s].width, slots[s * 4]);
                EXPECT_EQ(row.slots[s].height, slots[s * 4 + 1]);
                EXPECT_EQ(row.slots[s].count, slots[s * 4 + 2]);
                EXPECT_EQ(static_cast<int32_t>(row.slots[s].variants.size()), slots[s * 4 + 3]);
            }
        }
        EXPECT_EQ(scheme.GetWidth(), c.width);
        EXPECT_EQ(scheme.GetHeight(), c.height);
        EXPECT_EQ(scheme.GetEntranceY(), c.entrance);
        // Clear has to take the sizes and the entrance back to 0 along with the rows, so that a
        // scheme can be parsed again without leftovers.
        scheme.Clear();
        EXPECT_TRUE(scheme.GetRows().empty());
        EXPECT_EQ(scheme.GetWidth() + scheme.GetHeight() + scheme.GetEntranceY(), 0);
    }
    // A schema that does not exist and a name that leads out of the schema folder end alike, with
    // no rows and no failure.
    SchemeWorld missing;
    missing.Load("no_such_schema");
    EXPECT_TRUE(missing.GetRows().empty());
    missing.Load("../outside");
    EXPECT_TRUE(missing.GetRows().empty());
}

TEST_F(RoomsTest, RoomsStandOnTheirSlotsBottomRowAndEachFileIsReadOnce)
{
    Room("room_a", 5, 3);
    Room("room_b", 5, 3);
    Room("room_c", 5, 3);
    Room("narrow_x", 3, 2);
    // All three lines have id 1 and so form one row: three slots of 6 columns, then two of 4. The
    // row is as high as its tallest slot, 5. No file matches "missing_", so that slot stays
    // without a room.
    Schema("s", "header\n1;room_;6,5;3\n1;narrow_;4,2;1\n1;missing_;4,2;1\n");
    ASSERT_TRUE(RunRooms());
    const int32_t wall = Index("pyramid");
    for (int32_t copy = 0; copy < 3; ++copy)
    {
        // The room's floor lies on the slot's bottom row (row 5 + 5 - 1), its left wall on the
        // slot's first column; the slot's top rows keep what the builder made.
        const int32_t left = 5 + copy * 6;
        for (int32_t x = left; x < left + 5; ++x)
            EXPECT_EQ(world.GetFrontBlockIndex(x, 9), wall) << x;
        // A room of 3 rows with its floor on row 9 begins on row 7. The wall is therefore there on
        // row 7 and gone on row 6.
        EXPECT_EQ(world.GetFrontBlockIndex(left, 7), wall);
        EXPECT_NE(world.GetFrontBlockIndex(left + 1, 7), wall);
        EXPECT_NE(world.GetFrontBlockIndex(left, 6), wall) << "the room is lower than its slot";
    }
    // The narrow slot begins at 5 + 3 * 6 = 23. Slots hang from the top of their row, so this one
    // of 2 rows covers rows 5 and 6, and its room's floor is on row 6, not on row 9 like its
    // taller neighbours.
    EXPECT_EQ(world.GetFrontBlockIndex(23, 6), wall) << "the narrow room after the three copies";
    const std::vector<GameObject*> bounds = RoomBounds();
    ASSERT_EQ(bounds.size(), 3u) << "rooms of three cells or less get no bound object";
    // The columns go into a set because the order in which the bound objects are found does not
    // matter here.
    std::set<float> columns;
    for (GameObject* bound : bounds)
    {
        EXPECT_FALSE(bound->IsActiveSelf());
        const float cell = static_cast<float>(world.GetCellSize());
        EXPECT_FLOAT_EQ(bound->GetSizeRect().GetSize().x, 5 * cell);
        EXPECT_FLOAT_EQ(bound->GetSizeRect().GetSize().y, 3 * cell);
        // The position is the room's centre: its top row 7 plus half of its 3 rows. The next line
        // goes the other way and takes half of the 5 columns off to get the left column.
        EXPECT_FLOAT_EQ(bound->GetTransform()->GetPosition().y, 7 * cell + 1.5f * cell);
        columns.insert(bound->GetTransform()->GetPosition().x / cell - 2.5f);
        EXPECT_EQ(bound->GetName().c_str()[0], 'r');
    }
    EXPECT_EQ(columns, (std::set<float>{5.0f, 11.0f, 17.0f}));
}

TEST_F(RoomsTest, RepeatedVariantsAreReadOnce)
{
    Room("room_a", 4, 3);
    Room("room_b", 4, 3);
    Room("room_c", 4, 3);
    Schema("s", "header\n1;room_;5,4;12\n");
    Level("rooms", R"(horizont="10")", R"(<rooms_generator><schema value="s"/></rooms_generator>)");
    new LevelConfig(String("levels/rooms.xml"));
    // PlaceRooms is called directly here, without the generator sizing the world, so the world has
    // to be large enough beforehand: 12 slots of 5 columns need 60 of the 100.
    world.Resize(100, 40);
    SchemeWorld scheme;
    scheme.Load("s");
    ASSERT_EQ(scheme.GetRows().size(), 1u);
    ASSERT_EQ(scheme.GetRows()[0]->slots[0].variants.size(), 3u);
    scheme.PlaceRooms(world, 0, 0);
    // The variants are drawn at random, so one may not come up at all. With 12 rooms from 3 files
    // the count is between 1 and 3, where reading for each room would give 12.
    EXPECT_LE(scheme.GetFilesRead(), 3);
    EXPECT_GE(scheme.GetFilesRead(), 1);
    EXPECT_EQ(RoomBounds().size(), 12u);
}

TEST_F(RoomsTest, AHeaderOnlySchemaGivesAWorldOfTheBorders)
{
    Schema("s", "just the header");
    ASSERT_TRUE(RunRooms());
    // The schema adds 0 columns and 0 rows, so only the borders are left, 5 + 5 each way. The
    // horizon is the top border plus an entrance of 0, not the level's horizont of 10.
    EXPECT_EQ(world.GetWidth(), 10);
    EXPECT_EQ(world.GetHeight(), 10);
    EXPECT_EQ(world.GetHorizonRow(), 5);
}

TEST_F(RoomsTest, TheHomeGoesToAWarehouseMarkerAndTheShopToAShopMarker)
{
    // The entrance room starts at (5, 5), so its markers land on (7, 7) and (10, 7). The store's
    // slot starts at column 5 + 8 = 13, which puts the shop marker on (16, 7).
    Room("entrance_a", 8, 4, {{2, 2, "home_marker"}, {5, 2, "home_marker"}});
    Room("store_a", 8, 4, {{3, 2, "shop_marker"}});
    Schema("s", "header\n1;entrance_;8,4;1\n1;store_;8,4;1\n");
    std::set<std::pair<int32_t, int32_t>> homes;
    // Each run draws one of the two home markers. Twelve seeds are gathered so that the set at the
    // end shows both being chosen and no other cell.
    for (uint32_t seed = 1; seed <= 12; ++seed)
    {
        ASSERT_TRUE(RunRooms("", seed));
        EXPECT_EQ(world.GetHorizonRow(), 9) << "the entrance row's bottom";
        homes.insert({world.GetStartCell().x, world.GetStartCell().y});
        EXPECT_EQ(world.GetShopCell(), (CellPos{16, 7}));
        ASSERT_EQ(EntitiesOf("home").size(), 1u);
        EXPECT_EQ(EntitiesOf("home")[0]->GetIdentifier(), world.GetStartObjectId());
        EXPECT_EQ(EntitiesOf("shop").size(), 1u);
        // The markers go away with the run, including the home marker that was not drawn.
        for (const char* marker : {"home_marker", "shop_marker"})
            for (ItemEntity* entity : EntitiesOf(marker))
                ADD_FAILURE() << marker << " still stands at " << entity->GetTransform()->GetCell().x;
    }
    EXPECT_EQ(homes, (std::set<std::pair<int32_t, int32_t>>{{7, 7}, {10, 7}}));
}

TEST_F(RoomsTest, WithoutMarkersTheHomeAndTheShopTakeTheHighestGround)
{
    Room("entrance_a", 30, 4);
    Schema("s", "header\n1;entrance_;30,4;1\n");
    ASSERT_TRUE(RunRooms(R"(<nosea/>)"));
    const CellPos home = world.GetStartCell();
    const CellPos shop = world.GetShopCell();
    // Nothing stands higher than the two.
    for (const CellPos& cell : {home, shop})
    {
        // A cell counts as ground when the one below it blocks. Both cells pass this and then the
        // scan of the rows above, so the home and the shop are on one row: a higher one would fail
        // the other's scan.
        EXPECT_TRUE(world.IsCellBlocked(cell.x, cell.y + 1, false, false, cell));
        for (int32_t y = 0; y < cell.y; ++y)
            for (int32_t x = 0; x < world.GetWidth(); ++x)
                EXPECT_FALSE(world.IsCellBlocked(x, y + 1, false, false, CellPos{x, y})) << x << "," << y;
    }
    EXPECT_GE(std::abs(shop.x - home.x), 6);
    EXPECT_EQ(EntitiesOf("home").size(), 1u);
    EXPECT_EQ(EntitiesOf("shop").size(), 1u);
}

TEST_F(RoomsTest, TheShopTemplateByLevelAndItsGround)
{
    // A shop marker in the air of a tall slot: nothing below it, so no ground is added.
    Room("entrance_a", 8, 4, {{2, 2, "home_marker"}});
    // The store's slot starts at column 13, so the marker at (2, 0) lands on (15, 5), on the top
    // row of the room and well above its floor on row 9.
    Room("store_a", 5, 5, {{2, 0, "shop_marker"}});
    Schema("s", "header\n1;entrance_;8,4;1\n1;store_;5,5;1\n");
    const struct
    {
        const char* params;
        const char* shop;
    } cases[] = {
        {"", "shop"},
        {"<underground/>", "shop_goblin"},
        {R"(<levelShopItem value="shop_goblin"/>)", "shop_goblin"},
        {R"(<levelShopItem value="no_such_shop"/>)", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.params);
        ASSERT_TRUE(RunRooms(c.params));
        const CellPos shop = world.GetShopCell();
        EXPECT_EQ(shop, (CellPos{15, 5})) << "the second point is set in every case";
        // Both templates are counted together, so a case fails if the wrong shop is there, even
        // beside the right one. A template name missing from the items gives no shop entity at
        // all, though its cell is still set.
        EXPECT_EQ(EntitiesOf("shop").size() + EntitiesOf("shop_goblin").size(), c.shop ? 1u : 0u);
        if (c.shop)
        {
            EXPECT_EQ(EntitiesOf(c.shop).size(), 1u);
        }
        // The cells below the marker are the room's open inside: b = -1 adds nothing there.
        for (int32_t dx = -1; dx <= 1; ++dx)
            EXPECT_LT(world.GetFrontBlockIndex(shop.x + dx, shop.y + 1), 0);
    }
}

TEST_F(RoomsTest, ShopGroundIsFilledFromTheBlockBelow)
{
    Room("entrance_a", 8, 4, {{2, 2, "home_marker"}});
    // The marker stands on the floor next to the wall; the fill takes the floor's block.
    Room("store_a", 6, 4, {{1, 2, "shop_marker"}});
    Schema("s", "header\n1;entrance_;8,4;1\n1;store_;6,4;1\n");
    ASSERT_TRUE(RunRooms());
    const CellPos shop = world.GetShopCell();
    const int32_t floor = Index("pyramid");
    // This pins the setup: the shop at (14, 7) stands right on the room's floor, row 8. The loop
    // then covers columns 12 to 16 and rows 8 to 11, past the store's wall and below its floor.
    ASSERT_EQ(world.GetFrontBlockIndex(shop.x, shop.y + 1), floor);
    for (int32_t dy = 0; dy <= 3; ++dy)
        for (int32_t dx = -2; dx <= 2; ++dx)
            EXPECT_GE(world.GetFrontBlockIndex(shop.x + dx, shop.y + 1 + dy), 0) << dx << "," << dy;
}

TEST_F(RoomsTest, OneSeedMakesTheSameRoomWorldTwice)
{
    Room("room_a", 4, 3);
    Room("room_b", 5, 3);
    Schema("s", "header\n1;room_;6,4;5\n2;room_;6,4;5\n");
    // The front and back block of a cell are folded into one number, so one comparison covers both
    // layers: front 3 over an open back of -1 gives 299. Different pairs stay apart as long as the
    // table has fewer than 100 blocks.
    const auto cells = [this] {
        std::vector<int32_t> out;
        for (int32_t y = 0; y < world.GetHeight(); ++y)
            for (int32_t x = 0; x < world.GetWidth(); ++x)
                out.push_back(world.GetFrontBlockIndex(x, y) * 100 + world.GetBackBlockIndex(x, y));
        return out;
    };
    ASSERT_TRUE(RunRooms("", 77));
    const std::vector<int32_t> first = cells();
    // The second run goes into the same world, so it would also show anything that the first one
    // left behind.
    ASSERT_TRUE(RunRooms("", 77));
    EXPECT_EQ(cells(), first);
}
} // namespace
