// Block prefabs stamped into a world: their names and refused files, the anchor at the start
// point, land matched to the destination's layer with its variants, dirt kept over dirt, blocks
// that never break, lights and entities, and the lighthouse's ship loader.
#include "Source/Game/worldgen/BlocksPrefab.h"
#include "Source/Game/buildings/PirateLighthouseEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/StaticLight.h"
#include "Source/Game/world/BlocksPrefabBehaviuor.h"
#include "tests/Game/worldgen/GeneratorTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
// One prefab cell: its place and its front and back block names (empty for none).
struct PrefabCell
{
    int32_t x;
    int32_t y;
    const char* front;
    const char* back;
};

// Saves small prefab worlds to disk and stamps them into a 40 x 40 world, then compares the cells,
// the cell list kept by the prefab's behaviour, the lights and the entities with what was there
// before.
class BlocksPrefabTest : public gentest::GeneratorTest
{
protected:
    void SetUp() override
    {
        GeneratorTest::SetUp();
        // A child block is found under its parent's name and its own, as in "dirt_cracked". "dirt"
        // and "stone" both carry "land" and a child of the same name, so one can be exchanged for
        // the other; "plank" has no such property and stays itself at any depth.
        Blocks(
            R"(<block name="dirt" resource="soil" properties="dirt,land"><childs><block name="cracked"/></childs></block>
            <block name="stone" resource="rubble" properties="stone,land"><childs><block name="cracked"/></childs></block>
            <block name="granite" properties="no_break"/>
            <block name="plank" resource="soil"/>
            <block name="lamp" through="true" resource="soil" properties="light=5,color=255|190|110,intensity=0.5"/>)");
        dir.Write("data/items.xml", R"(<items><item name="home" size="3,2"/><item name="crate"/></items>)");
        world.LoadItems(String("data/items.xml"));
        world.LoadBlocks(String("data/blocks.xml"), String(), 0);
        // Two land layers split at row 25 of a 40-row world with its horizon at row 10, no wave.
        Level("prefab", R"(horizont="10")",
              R"(<planetType value="meadow"/><dirtWaveFreq value="0"/><dirtWaveAmp value="0"/>
                 <dirtWaveSlope value="0"/><dirtWaveNoise value="0"/>)");
        // The config reads the file that Level has just written, so it has to come after it.
        new LevelConfig(String("levels/prefab.xml"));
        world.Resize(40, 40);
        world.SetHorizonRow(10);
    }
    // Writes "levels/NAME" with the cells, the start point and the entities (template names at
    // cells).
    void Prefab(const std::string& name, const std::vector<PrefabCell>& cells, CellPos start,
                const std::vector<std::pair<const char*, CellPos>>& entities = {})
    {
        {
            World prefab;
            prefab.LoadVoduvResources(String("data/voduv_resources.xml"));
            prefab.LoadBlocks(String("data/blocks.xml"), String(), 0);
            prefab.LoadItems(String("data/items.xml"));
            // Cells passed to Prefab must lie inside this 8 x 6 grid, because the pointers from
            // GetCell are used without a check.
            prefab.Create(8, 6);
            for (const PrefabCell& c : cells)
            {
                prefab.GetCell(c.x, c.y)->front = static_cast<int16_t>(IndexIn(prefab, c.front));
                prefab.GetCell(c.x, c.y)->back = static_cast<int16_t>(IndexIn(prefab, c.back));
            }
            for (const auto& [item, cell] : entities)
                prefab.CreateItemEntity(prefab.FindItem(HashString(item)), cell, nullptr, -1);
            prefab.SetStartCell(start);
            prefab.ComputeUsedBounds();
            std::filesystem::create_directories("levels");
            ASSERT_TRUE(prefab.SaveToFile("levels/" + name));
        }
        // Creating entities for the file can bring a scene into being. It is dropped so that the
        // test starts without them, which is why Prefab has to be called before a Load whose
        // objects are still needed.
        delete GameObjectManager::InstanceIfExists();
    }
    // An empty name gives -1, the index of a cell without a block.
    static int32_t IndexIn(const World& w, const char* name)
    {
        return *name ? w.FindBlockTypeIndex(HashString(name)) : -1;
    }
    // The object must come from a prefab load, since the behaviour is used without a null check.
    const std::vector<CellPos>& CellsOf(GameObject* object) const
    {
        return object->GetComponent<BlocksPrefabBehaviuor>()->GetCells();
    }
};

TEST_F(BlocksPrefabTest, NamesAndRefusedFiles)
{
    Prefab("prefab_boat.map", {{1, 1, "plank", ""}}, CellPos{1, 1});
    // Without a name the object is called "prefab_" plus the file name, hence the doubled prefix
    // here.
    GameObject* unnamed = BlocksPrefab::Load("", nullptr, "prefab_boat.map", world, CellPos{5, 5});
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(std::string(unnamed->GetName().c_str()), "prefab_prefab_boat.map");
    EXPECT_TRUE(unnamed->IsForceSaveable());
    GameObject* named = BlocksPrefab::Load("boat", unnamed->GetTransform(), "prefab_boat.map", world, CellPos{7, 5});
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(std::string(named->GetName().c_str()), "boat");
    EXPECT_EQ(named->GetTransform()->GetParent(), unnamed->GetTransform());

    // Besides a file that does not exist, these are a path that climbs out of the folder, an
    // absolute path and an empty name. None may give an object or touch the world.
    for (const char* refused : {"missing.map", "../prefab_boat.map", "/tmp/prefab_boat.map", ""})
    {
        SCOPED_TRACE(refused);
        EXPECT_EQ(BlocksPrefab::Load("x", nullptr, refused, world, CellPos{20, 5}), nullptr);
    }
    EXPECT_EQ(world.GetFrontBlockIndex(20, 5), -1) << "nothing was written";
    // A null for either of the two worlds gives no object.
    EXPECT_EQ(BlocksPrefab::Build("x", nullptr, nullptr, &world, CellPos{1, 1}), nullptr);
    EXPECT_EQ(BlocksPrefab::Build("x", nullptr, &world, nullptr, CellPos{1, 1}), nullptr);

    const struct
    {
        const char* name;
        const char* file;
    } files[] = {{"pirate_ship", "prefab_pirate_ship.map"},
                 {"raft.map", "prefab_raft.map"},
                 {"a.b/boat", "prefab_a.b/boat.map"}};
    // The ending is added only if the name lacks it, so "raft.map" keeps a single one. The dot in
    // "a.b/boat" belongs to the folder and does not count as an ending.
    for (const auto& f : files)
        EXPECT_EQ(BlocksPrefab::FileOfName(f.name), f.file);
}

TEST_F(BlocksPrefabTest, CellsLandByTheStartPointWithLandMatchedToTheLayer)
{
    // Front and back of land, a child of land, and plain planks; anchored at (2, 1).
    Prefab("prefab_hull.map",
           {{2, 1, "plank", ""}, {3, 1, "dirt", "dirt"}, {4, 1, "dirt_cracked", ""}, {2, 2, "", "plank"}},
           CellPos{2, 1});
    // The prefab holds dirt only. Row 15 lies above the split at row 25 and keeps it, while row 32
    // lies below, so dirt becomes stone and the cracked child becomes stone's cracked child.
    const struct
    {
        int32_t row;
        const char* land;
        const char* child;
    } depths[] = {{15, "dirt", "dirt_cracked"}, {32, "stone", "stone_cracked"}};
    for (const auto& d : depths)
    {
        SCOPED_TRACE(d.row);
        world.Resize(40, 40);
        world.SetHorizonRow(10);
        GameObject* object = BlocksPrefab::Load("hull", nullptr, "prefab_hull.map", world, CellPos{20, d.row});
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetTransform()->GetCell(), vec2i(20, d.row));
        // The start cell (2, 1) lands on the target and the rest keep their distance from it:
        // prefab cell (3, 1) goes to column 21, and (2, 2) to column 20 one row lower.
        EXPECT_EQ(world.GetFrontBlockIndex(20, d.row), Index("plank"));
        EXPECT_EQ(world.GetFrontBlockIndex(21, d.row), Index(d.land));
        EXPECT_EQ(world.GetBackBlockIndex(21, d.row), Index(d.land));
        EXPECT_EQ(world.GetFrontBlockIndex(22, d.row), Index(d.child));
        EXPECT_EQ(world.GetBackBlockIndex(20, d.row + 1), Index("plank"));
        EXPECT_EQ(world.GetFrontBlockIndex(20, d.row + 1), -1);
        // The prefab's object remembers each cell it wrote, including the last one, which has only
        // a back block.
        EXPECT_EQ(CellsOf(object), (std::vector<CellPos>{{20, d.row}, {21, d.row}, {22, d.row}, {20, d.row + 1}}));
    }
}

TEST_F(BlocksPrefabTest, DirtOverDirtAndUnbreakableCellsAreKeptButTheirLightsShine)
{
    Prefab("prefab_keep.map", {{0, 0, "dirt", "dirt"}, {1, 0, "dirt", "dirt"}, {2, 0, "lamp", ""}, {3, 0, "lamp", ""}},
           CellPos{0, 0});
    // The four prefab cells meet four cases in row 12: dirt at column 5, nothing at 6, unbreakable
    // granite at 7 and breakable stone at 8.
    world.SetFrontBlock(5, 12, Index("dirt"), false);
    world.SetFrontBlock(7, 12, Index("granite"), false);
    world.SetFrontBlock(8, 12, Index("stone"), false);
    const size_t lightsBefore = world.GetStaticLights().size();
    GameObject* object = BlocksPrefab::Load("keep", nullptr, "prefab_keep.map", world, CellPos{5, 12});
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(world.GetBackBlockIndex(5, 12), -1) << "dirt over dirt is left as it is";
    EXPECT_EQ(world.GetFrontBlockIndex(6, 12), Index("dirt")) << "dirt over nothing is written";
    EXPECT_EQ(world.GetFrontBlockIndex(7, 12), Index("granite"));
    EXPECT_EQ(world.GetFrontBlockIndex(8, 12), Index("lamp"));
    // Only written cells belong to the object: column 5 kept its dirt and column 7 its granite, so
    // both are missing from the list.
    EXPECT_EQ(CellsOf(object), (std::vector<CellPos>{{6, 12}, {8, 12}}));
    ASSERT_EQ(world.GetStaticLights().size(), lightsBefore + 2) << "the lamp on granite shines too";
    // The first new light is the one on the granite at column 7. Its values come from the block's
    // properties: radius 5, the 190 of 255|190|110 as green, and intensity 0.5.
    const StaticLight& light = world.GetStaticLights()[lightsBefore];
    EXPECT_EQ(light.x, 7);
    EXPECT_EQ(light.radius, 5);
    EXPECT_EQ(light.green, 190);
    EXPECT_FLOAT_EQ(light.intensity, 0.5f);

    // Destroying the prefab's object clears the cells it took.
    CurrentWorld = &world;
    // Destroy is followed by a pass of the scene, and the cells are checked only after it;
    // CurrentWorld stays set until then. Column 8 ends up empty, as the stone that stood there
    // before is not brought back.
    GameObject::Destroy(object);
    GameObjectManager::Instance()->Update(0.0f);
    EXPECT_EQ(world.GetFrontBlockIndex(8, 12), -1);
    EXPECT_EQ(world.GetFrontBlockIndex(7, 12), Index("granite"));
    CurrentWorld = nullptr;
}

TEST_F(BlocksPrefabTest, EntitiesHangUnderThePrefabAndTheLighthouseLoadsItsShip)
{
    // The start cell (1, 3) will land on (15, 10), so the entity at (2, 2), one column right and
    // one row up, is expected at (16, 9).
    Prefab("prefab_pirate_ship.map", {{1, 3, "plank", ""}, {2, 3, "plank", ""}}, CellPos{1, 3},
           {{"home", CellPos{2, 2}}});
    auto& services = PirateLighthouseEntity::GetServices();
    ASSERT_NE(services.placePrefab, nullptr) << "installed at program start";
    // The service takes the bare name and finds "prefab_pirate_ship.map" from it. The object is
    // called "ship", whatever prefab was asked for.
    GameObject* ship = services.placePrefab(String("pirate_ship"), nullptr, &world, vec2i(15, 10));
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(std::string(ship->GetName().c_str()), "ship");
    EXPECT_EQ(world.GetFrontBlockIndex(15, 10), Index("plank"));
    const std::vector<ItemEntity*> homes = world.FindEntitiesByTemplate(HashString("home"));
    ASSERT_EQ(homes.size(), 1u);
    EXPECT_EQ(homes[0]->GetCellPos(), vec2i(16, 9));
    EXPECT_EQ(homes[0]->GetTransform()->GetParent(), ship->GetTransform());
    // A prefab without a file and a missing world both give null instead of an object.
    EXPECT_EQ(services.placePrefab(String("no_ship"), nullptr, &world, vec2i(15, 10)), nullptr);
    EXPECT_EQ(services.placePrefab(String("pirate_ship"), nullptr, nullptr, vec2i(15, 10)), nullptr);
}
} // namespace
