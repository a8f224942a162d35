// Starting worlds: the description file of each campaign level, the stand-in generator's world,
// the starting stock and the stock top-up, the managers, zoom and tutorial of a new world, and
// the achievement rewards of a ready world.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/buildings/LevelPortal.h"
#include "Source/Game/buildings/MainWarehouseEntity.h"
#include "Source/Game/buildings/SignEntity.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/dwarves/DwarfSpawner.h"
#include "Source/Game/dwarves/HeroStatuesShopBehaviour.h"
#include "Source/Game/dwarves/InitialEquipmentManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/hud/Helper.h"
#include "Source/Game/items/DynamicEntityNotify.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/OpenTechnologiesOnStart.h"
#include "Source/Game/items/ParcelEntity.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/lua/LuaGameScript.h"
#include "Source/Game/menus/InventoryDialog.h"
#include "Source/Game/net/ExpeditionHost.h"
#include "Source/Game/net/GameChat.h"
#include "Source/Game/net/Lobby.h"
#include "Source/Game/net/MatchNetHost.h"
#include "Source/Game/net/NetAnnouncements.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/quests/Beastiary.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/InfoEvent.h"
#include "Source/Game/quests/NotifyManager.h"
#include "Source/Game/quests/PackageEvent.h"
#include "Source/Game/quests/QuestsManager.h"
#include "Source/Game/races/Troll.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/saves/GameXmlDataSource.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/LevelPrism.h"
#include "Source/Game/world/WorldCell.h"
#include "Source/Game/world/WorldFrameState.h"
#include "Source/Game/worldgen/LevelGenerator.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/Config.h"
#include "core/Random.h"
#include "core/Utf8.h"
#include "core/XmlLoader.h"
#include "tests/Game/app/FolderGameTest.h"
#include "tests/Game/app/WorldFileFixture.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <type_traits>

namespace
{
// Starts worlds in a temporary game folder and checks what the world, colony, HUD, profile and
// match host look like afterwards. SetUp writes a minimal set of data files and a level of known
// size; a test overwrites the files it cares about and then calls Loaded, which reads resources
// and blocks into a playing game. Items and recipes are not read there, so tests that need them
// load them afterwards. Most of the state lives in singletons, which is why tests release loaders
// after rewriting their files, empty queues before counting and put back the hooks and globals
// they changed. Joined and hosted matches are driven through IMatchNetHost and IExpeditionHost in
// place of a network.
class StartTest : public gametest::FolderGameTest
{
protected:
    void SetUp() override
    {
        FolderGameTest::SetUp();
        GameXmlDataSource::Install();
        dir.Write("data/resource_bind.xml", "<binds/>");
        // The order matters here: both "trap" and "alarm" carry "beware", and the starting stock
        // is expected to pick the first of them.
        dir.Write("data/voduv_resources.xml", R"(<resources>
            <resource name="mportal"/><resource name="torch"/><resource name="wood"/>
            <resource name="idol" properties="totem"/><resource name="trap" properties="beware"/>
            <resource name="alarm" properties="beware"/></resources>)");
        dir.Write("data/blocks.xml", R"(<blocks><block name="dirt"/><block name="stone" properties="land"/>
            <block name="water"/><block name="copper_vein"/><block name="granite"/><block name="lava"/></blocks>)");
        // The generator test counts with these figures: "small" is 128 by 96 cells and the dirt is
        // six rows thick. With the level's horizon at row 30, the ground is 96 - 30 = 66 rows
        // deep.
        dir.Write("data/templates.xml", R"(<templates><sizes><small value="128,96"/></sizes>
            <surfaces><surface block="dirt" range="6"/></surfaces></templates>)");
        dir.Write("levels/1.xml", R"(<level name="One" horizont="30"><params><sizeTemplate value="small"/>
            <caveArea value="12%"/></params>
            <blocks><block name="copper_vein" points="10%" count="4-8" range="-5%,-80%"/></blocks></level>)");
        // The template document of this folder, read anew.
        XmlLoader::ReleaseInstance();
        // A fixed seed keeps the random draws the same from run to run.
        Random::Seed(7);
    }
    // The kit table and the data source are dropped before the base class cleans up. Otherwise the
    // next test could still find equipment read from this test's folder.
    void TearDown() override
    {
        InitialEquipmentManager::ReleaseInstance();
        IXmlDataSource::Install(nullptr);
        FolderGameTest::TearDown();
    }
    // Resources are read here, so a test with its own resource file must write it before this
    // call. A file written later has no effect until something loads it again.
    Game* Loaded()
    {
        Game* game = PlayingGame();
        game->GetWorld()->LoadVoduvResources(String("data/voduv_resources.xml"));
        game->GetWorld()->LoadBlocks(String("data/blocks.xml"), String(), 0);
        return game;
    }
    // The index is looked up by name on each call and not kept, so the helper stays right
    // whichever resource file a test has loaded.
    int32_t Stock(Game* game, const char* name)
    {
        return game->GetWorld()->GetStockCount(game->GetWorld()->FindResourceIndex(HashString(String(name))));
    }
};
} // namespace

TEST(ChooseLevelFileTest, EachLevelNumberHasItsFile)
{
    // Numbers outside the campaign still give a file: 9 and -3 fall to level 1's description,
    // while 0 and -1 take the default one. Level 7 shares the file of INT32_MAX. No number may
    // lead to an empty name, since a world file can carry any int32.
    const std::pair<int32_t, const char*> cases[] = {
        {1, "levels/1.xml"},
        {2, "levels/2.xml"},
        {4, "levels/4.xml"},
        {5, "levels/temple_world.xml"},
        {6, "levels/lonely_mountain.xml"},
        {7, "levels/3.xml"},
        {9, "levels/1.xml"},
        {0, "levels/default.xml"},
        {-3, "levels/1.xml"},
        {-1, "levels/default.xml"},
        // The ends of the int32 range, as a world file may give them.
        {INT32_MIN, "levels/default.xml"},
        {INT32_MAX, "levels/3.xml"},
    };
    for (const auto& [level, file] : cases)
        EXPECT_EQ(std::string(Game::ChooseLevelFile(level)), std::string(file)) << level;
}

// A new world from the level description: the size template's grid, sky above the rolling
// surface, the surface template's six rows of dirt, the land layer (stone) below it, lava in the
// three bottom rows, veins, caves and water.
TEST_F(StartTest, TheGeneratorBuildsSkyDirtStoneVeinsCavesAndWater)
{
    Game* game = Loaded();
    World* world = game->GetWorld();
    const LevelConfig level(String("levels/1.xml"));
    LevelGenerator generator;
    generator.SetSeed(7);
    int32_t status = 0;
    ASSERT_TRUE(generator.Generate(world, "levels/1.xml", status));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(world->GetWidth(), 128);
    EXPECT_EQ(world->GetHeight(), 96);
    EXPECT_EQ(world->GetHorizonRow(), 30);
    const int32_t dirt = world->FindBlockTypeIndex(HashString(String("dirt")));
    const int32_t stone = world->FindBlockTypeIndex(HashString(String("stone")));
    const int32_t vein = world->FindBlockTypeIndex(HashString(String("copper_vein")));
    const int32_t lava = world->FindBlockTypeIndex(HashString(String("lava")));
    // With a width of 128 the loop covers columns 20 to 107, which is 88 columns. The side walls
    // would otherwise spoil the sky and surface checks.
    int32_t open = 0, veins = 0, wet = 0;
    // The columns well inside the side walls.
    for (int32_t x = 20; x < world->GetWidth() - 20; ++x)
    {
        // Sky above the rolling surface (at most five rows above the horizon), six rows of dirt,
        // then stone; the level's copper veins begin 5 % of the ground below the horizon, so
        // they may reach into the lower dirt rows.
        int32_t surface = 0;
        // A negative index means that the cell has no front block. The height bound ends the
        // search in a column that is open all the way down, and the range check below then reports
        // it.
        while (surface < world->GetHeight() && world->GetFrontBlockIndex(x, surface) < 0)
            ++surface;
        // The horizon is row 30 and the surface may rise five rows above it, so its row number
        // lies between 25 and 30.
        EXPECT_GE(surface, 25);
        EXPECT_LE(surface, 30);
        for (int32_t y = surface; y < surface + 6; ++y)
        {
            const int32_t block = world->GetFrontBlockIndex(x, y);
            // The vein range starts at 5 % of the 66 ground rows, which is 3.3, so copper can
            // first appear at row 30 + 3 = 33. In a column whose surface is row 30, dirt fills
            // rows 30 to 35 and copper may replace it in the last three.
            EXPECT_TRUE(block == dirt || (block == vein && y >= 33)) << x << "," << y;
        }
        const int32_t below = world->GetFrontBlockIndex(x, surface + 6);
        EXPECT_TRUE(below == stone || below == vein) << x;
        for (int32_t y = world->GetHeight() - 3; y < world->GetHeight(); ++y)
            EXPECT_EQ(world->GetFrontBlockIndex(x, y), lava) << x << "," << y;
        // Dirt ends at row 35 at the latest, so from row 41 down an open cell is a cave and not
        // sky. These rows, 41 to 95, times 88 columns give 4840 cells.
        for (int32_t y = 41; y < world->GetHeight(); ++y)
        {
            const int32_t block = world->GetFrontBlockIndex(x, y);
            // Each comparison adds 0 or 1, so the three sums are cell counts.
            open += block < 0;
            veins += block == vein;
            wet += world->GetCell(x, y)->water != 0;
        }
    }
    // The level asks for 12 % of cave area; more than 500 of the 4840 cells is a little over 10 %.
    // The limit is kept loose because the sample leaves out the side walls and the upper rows.
    EXPECT_GT(open, 500);
    EXPECT_GT(veins, 0);
    EXPECT_GT(wet, 0);
    // Generating a world also builds the land outline, and it must have the new world's width.
    EXPECT_EQ(LevelPrism::Instance()->GetWidth(), 128);
}

TEST_F(StartTest, TheHomeStandsOnTheSurfaceInTheMiddleAndTheViewOpensOnIt)
{
    Game* game = Loaded();
    World* world = game->GetWorld();
    // The item list has to be in place before Generate runs, because the generator looks up "home"
    // to place the start object. The second half of this test shows what happens without it.
    dir.Write("data/items.xml", R"(<items><item name="home" size="3,2"/></items>)");
    world->LoadItems(String("data/items.xml"));
    const LevelConfig level(String("levels/1.xml"));
    LevelGenerator generator;
    int32_t status = 0;
    ASSERT_TRUE(generator.Generate(world, "levels/1.xml", status));
    const CellPos start = world->GetStartCell();
    // The middle of 128 columns is 64. A home three cells wide therefore covers columns 63 to 65.
    EXPECT_EQ(start.x, 64);
    // The three columns of the home are open over two rows and the ground lies beneath.
    for (int32_t x = 63; x <= 65; ++x)
    {
        // The start cell is the middle of the home's bottom row, so the two rows that must be open
        // are start.y and the one above it.
        EXPECT_LT(world->GetFrontBlockIndex(x, start.y), 0) << x;
        EXPECT_LT(world->GetFrontBlockIndex(x, start.y - 1), 0) << x;
    }
    // The surface rolls, so the three columns need not all rest on ground. One solid cell beneath
    // the home is enough.
    bool groundBelow = false;
    for (int32_t x = 63; x <= 65; ++x)
        groundBelow |= world->GetFrontBlockIndex(x, start.y + 1) >= 0;
    EXPECT_TRUE(groundBelow);
    const ItemEntity* home = world->FindItemEntityByGuid(world->GetStartObjectId());
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->GetCellPos(), vec2i(start.x, start.y));
    // The view opens with the home's cell in its middle.
    world->SetScreenSize(800, 600);
    world->CenterCameraOnStart();
    const float cell = static_cast<float>(world->GetCellSize());
    const float zoom = Scale::GetZoom();
    // The screen's middle, 400 by 300 pixels, is divided by the zoom and rounded to a whole
    // number, then the start cell's pixel position is taken off. At a zoom of 1 the x offset would
    // be 400 - 64 * cell.
    EXPECT_FLOAT_EQ(world->GetCameraOffset().x, std::floor(400.0f / zoom + 0.5f) - static_cast<float>(start.x) * cell);
    EXPECT_FLOAT_EQ(world->GetCameraOffset().y, std::floor(300.0f / zoom + 0.5f) - static_cast<float>(start.y) * cell);

    // Without a "home" item the space is still cleared and no start object is set.
    dir.Write("data/items.xml", R"(<items><item name="chest"/></items>)");
    world->LoadItems(String("data/items.xml"));
    // The first generation left an id here. Clearing it makes the later zero mean that the second
    // run set none, and not merely that the old id was lost.
    world->SetStartObjectId(0);
    ASSERT_TRUE(generator.Generate(world, "levels/1.xml", status));
    // Only the object is missing: the start cell is still column 64 and its space is still opened.
    EXPECT_EQ(world->GetStartObjectId(), 0u);
    EXPECT_EQ(world->GetStartCell().x, 64);
    EXPECT_LT(world->GetFrontBlockIndex(64, world->GetStartCell().y), 0);
}

TEST_F(StartTest, AJoinedMatchWorldGetsItsOwnHomeAndTheOpponentsAtTheOtherStartCells)
{
    Game* game = Loaded();
    World* world = game->GetWorld();
    dir.Write("data/items.xml", R"(<items><item name="home" size="3,2"/><item name="home_enemy" size="3,2"/>)"
                                R"(<item name="notice" properties="sign"/></items>)");
    world->LoadItems(String("data/items.xml"));
    // A sign of the level stands where the opponent's name goes.
    ItemEntity* old = world->CreateItemEntity(world->FindItem(HashString("notice")), CellPos{40, 21}, nullptr, -1);
    ASSERT_NE(old, nullptr);
    // Entities marked for removal are counted too, because the list is searched by item name
    // alone. That is harmless for the homes, but the sign search further down has to filter them
    // out.
    const auto homesAt = [&](const char* name) {
        std::vector<CellPos> cells;
        for (const Ref<ItemEntity>& entity : world->GetItemEntities())
            if (entity && entity->GetItem() && entity->GetItem()->name == HashString(name))
                cells.push_back(CellPos{entity->GetCellPos().x, entity->GetCellPos().y});
        return cells;
    };
    // The host's message names the home cell and the start cells, the own one first.
    world->SetHomeCell(CellPos{10, 20});
    IMatchNetHost& host = IMatchNetHost::Get();
    host.AddStartCell(10, 20);
    host.AddStartCell(40, 22);
    // Dropping the outline first means that finding one after the set-up proves the set-up built
    // it.
    LevelPrism::ReleaseInstance();
    host.SetUpMatchWorld(u"Bo");
    // The land outline for the received world's size.
    ASSERT_NE(LevelPrism::InstanceIfExists(), nullptr);
    EXPECT_EQ(LevelPrism::InstanceIfExists()->GetWidth(), world->GetWidth());
    EXPECT_EQ(LevelPrism::InstanceIfExists()->GetRows(), world->GetHeight());
    EXPECT_EQ(homesAt("home"), std::vector<CellPos>{(CellPos{10, 20})});
    EXPECT_EQ(homesAt("home_enemy"), std::vector<CellPos>{(CellPos{40, 22})});
    // The level's own sign is only marked and still stands in the entity list. The loop below
    // therefore skips marked signs, and must then find just the new one.
    EXPECT_TRUE(old->IsRemoveMarked());
    std::vector<SignEntity*> signs;
    for (const Ref<ItemEntity>& entity : world->GetItemEntities())
        if (auto* sign = dynamic_cast<SignEntity*>(entity.Get());
            sign && !sign->IsRemoveMarked() && sign->GetCellPos() == vec2i(40, 21))
            signs.push_back(sign);
    ASSERT_EQ(signs.size(), 1u);
    EXPECT_EQ(signs[0]->GetText(), u"Bo") << "the opponent's name";
    // With one start cell (a single match) there is no opponent's home; the cells of a set-up are
    // not kept for the next.
    game->PlaceLobbyHomes({CellPos{10, 20}}, u"Bo");
    // This is still the home made by the set-up above; the call with a single start cell has added
    // none.
    EXPECT_EQ(homesAt("home_enemy").size(), 1u);
    // No start cell was added before this second set-up. Had the first two been kept, another
    // opponent's home would appear and the count would be 2.
    host.SetUpMatchWorld(u"Bo");
    EXPECT_EQ(homesAt("home_enemy").size(), 1u);
}

// The partner's gifts arrive as a parcel "parcel_mp" holding them, told of in the event log; a
// world without that item makes nothing.
TEST_F(StartTest, TheOtherPlayersGiftsArriveAsAParcelWithTheirItemsAndItsEvent)
{
    Game* game = Loaded();
    World* world = game->GetWorld();
    const auto parcels = [&] {
        std::vector<ParcelEntity*> found;
        for (const Ref<ItemEntity>& entity : world->GetItemEntities())
            if (auto* parcel = dynamic_cast<ParcelEntity*>(entity.Get()); parcel && !parcel->IsRemoveMarked())
                found.push_back(parcel);
        return found;
    };
    // The log need not be empty at this point, so the test compares against the count taken here.
    const size_t events = EventsManager::Instance()->GetEvents().size();
    dir.Write("data/items.xml", R"(<items><item name="crate"/></items>)");
    world->LoadItems(String("data/items.xml"));
    // The item list has only "crate", so there is nothing to make the parcel from. The call must
    // then leave no entity and no event, since an event without a parcel would point at nothing.
    IMatchNetHost::Get().DeliverParcel(14, 20, {4});
    EXPECT_TRUE(parcels().empty());
    EXPECT_EQ(EventsManager::Instance()->GetEvents().size(), events);

    dir.Write("data/items.xml", R"(<items><item name="crate"/><item name="parcel_mp" properties="parcel"/></items>)");
    world->LoadItems(String("data/items.xml"));
    // The resource 7 is given twice on purpose: the contents are a list in which duplicates and
    // order are kept, not a set.
    IMatchNetHost::Get().DeliverParcel(12, 20, {4, 7, 7});
    const std::vector<ParcelEntity*> made = parcels();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->GetItem()->name, HashString("parcel_mp"));
    EXPECT_EQ(made[0]->GetCellPos(), vec2i(12, 20));
    EXPECT_EQ(made[0]->GetContents(), (std::vector<int32_t>{4, 7, 7}));
    const std::vector<Ref<InfoEvent>>& log = EventsManager::Instance()->GetEvents();
    ASSERT_EQ(log.size(), events + 1);
    EXPECT_EQ(log.back()->GetKind(), PackageEvent::kKind);
    // The event refers to the very entity that was made, so the log entry can lead the player to
    // it.
    EXPECT_EQ(log.back()->GetSubject(), made[0]);
}

TEST_F(StartTest, TheHostAnnouncesItsPlacedEntitiesAtTheMatchStartButNotHomesSignsOrOwnOnes)
{
    Game* game = Loaded();
    World* world = game->GetWorld();
    dir.Write("data/items.xml", R"(<items><item name="crate"/><item name="crate_fake"/><item name="rock"/>
        <item name="home" properties="warehouse"/><item name="home_enemy"/><item name="notice" properties="sign"/>
        <item name="trap" properties="user_entity"/></items>)");
    world->LoadItems(String("data/items.xml"));
    const char* const placed[] = {"crate", "rock", "home", "home_enemy", "notice", "trap"};
    std::vector<uint64_t> ids;
    // The objects stand four cells apart, at x = 4, 8, 12 and so on up to 24, so none is in
    // another's way. Their ids are kept in the same order as the names.
    for (size_t i = 0; i < std::size(placed); ++i)
    {
        ItemEntity* entity = world->CreateItemEntity(world->FindItem(HashString(placed[i])),
                                                     CellPos{4 + 4 * static_cast<int32_t>(i), 20}, nullptr, -1);
        ASSERT_NE(entity, nullptr) << placed[i];
        ids.push_back(entity->GetIdentifier());
    }
    // Emptied so that the entries counted below come from the announcement and not from making the
    // objects.
    world->GetEntityChangeQueue().clear();
    IMatchNetHost::Get().AnnounceMatchWorld(u"Bo");
    const std::vector<WorldEntityChange>& queue = world->GetEntityChangeQueue();
    // Of the six objects only the crate and the rock are told. The two homes, the sign and the
    // "user_entity" trap are left out, as each side sets up its own homes and name signs.
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0].id, ids[0]);
    EXPECT_EQ(queue[0].templateHash, HashString("crate_fake").Hash()) << "the stand-in where the data has one";
    EXPECT_EQ(queue[0].kind, WorldEntityChange::kCreated);
    // Positions travel in pixels, not in cells: the crate in column 4 is sent as 4 times the cell
    // size.
    EXPECT_EQ(queue[0].x, 4.0f * static_cast<float>(world->GetCellSize()));
    EXPECT_EQ(queue[1].id, ids[1]);
    // The data has no "rock_fake", so the rock goes out under its own name.
    EXPECT_EQ(queue[1].templateHash, HashString("rock").Hash());
    world->GetEntityChangeQueue().clear();
}

TEST_F(StartTest, TheHostsCreaturesAndDwarvesAnnounceThemselvesAtTheMatchStart)
{
    dir.Write("data/creatures.xml",
              R"(<creatures><creature name="worker"><params><ai value="worker"/><healt value="40"/>)"
              R"(<height value="50"/><width value="30"/></params></creature>)"
              R"(<creature name="hen"><params><ai value="chicken"/><healt value="15"/><height value="30"/>)"
              R"(<width value="28"/></params></creature></creatures>)");
    // The loader keeps the documents it has read. It is released and made again after the creature
    // file is written, so the new creatures are known before anything is spawned.
    XmlLoader::ReleaseInstance();
    XmlLoader::Instance();
    Game* game = Loaded();
    (void)game;
    // The scene of a running game owns the dwarf made here (made without one, it would be
    // nobody's).
    GameObjectManager::Instance();
    Worker* dwarf = AIManager::Instance()->CreateWorker(String("worker"), CellPos{6, 20}, true);
    ASSERT_NE(dwarf, nullptr);
    Creature* hen = MonstersManager::Instance()->CreateCreature(String("hen"), vec2i(20, 20), false, nullptr);
    ASSERT_NE(hen, nullptr);
    // The queue is emptied after the dwarf and the hen are made, which leaves only what the match
    // start sends.
    NetworkHelper::GetQueue().Clear();
    IMatchNetHost::Get().AnnounceMatchWorld(u"Bo");
    struct Sent
    {
        std::vector<uint8_t> bytes;
        int32_t type = 0;
    };
    std::vector<Sent> sent;
    // Drain lends each message for the length of the call, so the bytes are copied out for the
    // checks that follow.
    NetworkHelper::GetQueue().Drain([&](const uint8_t* data, uint32_t size, int32_t type) {
        sent.push_back(Sent{std::vector<uint8_t>(data, data + size), type});
    });
    // Reads eight bytes from the given offset as a number with its lowest byte first; byte i is
    // shifted up by 8 * i bits.
    const auto id64 = [](const std::vector<uint8_t>& b, size_t at) {
        uint64_t v = 0;
        for (size_t i = 0; i < 8; ++i)
            v |= static_cast<uint64_t>(b[at + i]) << (8 * i);
        return v;
    };
    uint8_t packed[NetAnnouncements::kCreatureStateBytes] = {};
    // Whether a creature has a state to send is asked of the creature itself. The expected list
    // then holds either four messages or three, and the test does not depend on which kind of
    // creature the hen is.
    const bool hasState = hen->WriteNetState(packed, sizeof packed) > 0;
    // The creature (made, its state when it has one, its animation), then the dwarf, in order and
    // reliable.
    std::vector<uint8_t> expected{NetAnnouncements::kCreatureMade};
    if (hasState)
        expected.push_back(NetAnnouncements::kCreatureState);
    expected.push_back(NetAnnouncements::kObjectState);
    expected.push_back(NetAnnouncements::kDwarfAppearance);
    std::vector<uint8_t> ids;
    for (const Sent& s : sent)
    {
        // The first byte of a message names its kind, so these bytes in order are the whole
        // announcement sequence.
        ids.push_back(s.bytes[0]);
        EXPECT_GE(s.type, 2) << "reliable";
    }
    ASSERT_EQ(ids, expected);
    const std::vector<uint8_t>& made = sent.front().bytes;
    ASSERT_EQ(made.size(), NetAnnouncements::kCreatureMadeSize);
    // After the kind byte come the eight bytes of the network id, and the name starts at offset 9.
    // Reading it as a C string relies on the zero byte that ends it.
    EXPECT_EQ(id64(made, 1), hen->GetNetworkId());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(made.data() + 9)), "hen");
    EXPECT_EQ(made[39], 1) << "made";
    EXPECT_EQ(made[40], 0);
    // The animation message follows the creature's state if there is one, so it is at index 2 with
    // a state and at index 1 without.
    const std::vector<uint8_t>& animation = sent[hasState ? 2 : 1].bytes;
    EXPECT_EQ(id64(animation, 1), hen->GetNetworkId());
    EXPECT_EQ(animation[9], hen->GetAnimationIndex());
    const std::vector<uint8_t>& appearance = sent.back().bytes;
    ASSERT_EQ(appearance.size(), NetAnnouncements::kDwarfAppearanceSize);
    EXPECT_EQ(id64(appearance, 1), dwarf->GetNetworkId());
    Game::Instance()->GetWorld()->GetEntityChangeQueue().clear();
}

TEST_F(StartTest, TheHostsAwardCountsTravelAndTheJoinerTakesThoseInsideItsRanges)
{
    Game* game = Loaded();
    (void)game;
    dir.Write("levels/awards.xml", R"(<level><mp_awards><award res="wood" count="2 5"/>)"
                                   R"(<award res="torch" count="7 7" winner="1"/></mp_awards></level>)");
    // A newly made LevelConfig becomes the current one, so it is not stored here and is reached
    // through Instance afterwards.
    new LevelConfig(String("levels/awards.xml"));
    IMatchNetHost& host = IMatchNetHost::Get();
    // This is a reference to the level's own list, so the changes made through the host below show
    // up in it without asking again.
    const std::vector<LevelConfig::Award>& awards = LevelConfig::Instance()->GetAwards();
    ASSERT_EQ(awards.size(), 2u);
    MatchWorldExtras extras;
    ASSERT_TRUE(host.GetWorldExtras(extras));
    // The first count is drawn from the range 2 to 5, so it is compared with the drawn value. The
    // range "7 7" leaves only 7 for the second.
    EXPECT_EQ(extras.levelValues, (std::vector<int32_t>{awards[0].count, 7}));
    EXPECT_EQ(host.GetLevelRecordCount(), 2);
    struct Case
    {
        int32_t index;
        int32_t value;
        int32_t first;
        int32_t second;
    };
    // The cases run one after another on the same two awards, so a refused value must leave what
    // the case before it set. The 2 accepted in the third case is still there when 6 and 1 are
    // turned down.
    const Case cases[] = {
        {0, 4, 4, 7},  // inside the first range
        {0, 5, 5, 7},  // its upper end
        {0, 2, 2, 7},  // its lower end
        {0, 6, 2, 7},  // above: refused
        {0, 1, 2, 7},  // below: refused
        {1, 8, 2, 7},  // the second's range is 7 only
        {2, 3, 2, 7},  // no such award
        {-1, 3, 2, 7}, // no such award
    };
    for (const Case& c : cases)
    {
        host.SetLevelRecordValue(c.index, c.value);
        EXPECT_EQ(awards[0].count, c.first) << c.index << " " << c.value;
        EXPECT_EQ(awards[1].count, c.second) << c.index << " " << c.value;
    }
}

TEST_F(StartTest, TheHostsSpotListsAndStartCellsAreWhatItSendsAndWhatTheJoinerKeeps)
{
    Game* game = Loaded();
    World* world = game->GetWorld();
    IMatchNetHost& host = IMatchNetHost::Get();
    dir.Write("data/items.xml", R"(<items><item name="notice" properties="sign"/></items>)");
    world->LoadItems(String("data/items.xml"));
    // The host's world: two grave points (the second woken already), an elf point, two start
    // cells.
    World::RunningState& running = world->GetRunningState();
    World::ZombiePoint grave;
    // The last byte is set to 4, which differs from the other fields, so a mix-up of the fields
    // would show in the record that is sent.
    grave.cell = CellPos{5, 6};
    grave.value = 2;
    grave.active = 1;
    grave.second = 4;
    running.zombiePoints = {grave};
    grave.cell = CellPos{7, 8};
    grave.value = 9;
    grave.active = 0;
    grave.second = 0;
    running.zombiePoints.push_back(grave);
    running.elfPoints = {WorldElfPoint{CellPos{3, 4}, 1, 7}};
    world->GetStartPoints() = {CellPos{10, 20}, CellPos{40, 22}};
    MatchWorldExtras extras;
    ASSERT_TRUE(host.GetWorldExtras(extras));
    // Flattens a record into an array so that one comparison covers all six fields and a failure
    // prints them together.
    const auto first = [](const MatchSpot& s) {
        return std::array<int32_t, 6>{s.x, s.y, s.value, s.effect, s.active, s.extra};
    };
    ASSERT_EQ(extras.spots.size(), 2u);
    // No effect was started for these points, so the record carries -1 as its effect, the value
    // for none.
    EXPECT_EQ(first(extras.spots[0]), (std::array<int32_t, 6>{5, 6, 2, -1, 1, 4})) << "the second byte is the point's";
    EXPECT_EQ(first(extras.spots[1]), (std::array<int32_t, 6>{7, 8, 9, -1, 0, 0}));
    ASSERT_EQ(extras.secondSpots.size(), 1u);
    EXPECT_EQ((std::array<int32_t, 4>{extras.secondSpots[0].x, extras.secondSpots[0].y, extras.secondSpots[0].active,
                                      extras.secondSpots[0].extra}),
              (std::array<int32_t, 4>{3, 4, 1, 7}));
    EXPECT_EQ(extras.startCells, (std::vector<std::pair<int32_t, int32_t>>{{10, 20}, {40, 22}}));

    // The host's match start puts the opponent's name on the sign above the second start cell.
    host.AnnounceMatchWorld(u"Bo");
    size_t named = 0;
    for (const Ref<ItemEntity>& entity : world->GetItemEntities())
        if (auto* sign = dynamic_cast<SignEntity*>(entity.Get());
            sign && !sign->IsRemoveMarked() && sign->GetCellPos() == vec2i(40, 21))
        {
            EXPECT_EQ(sign->GetText(), u"Bo");
            ++named;
        }
    EXPECT_EQ(named, 1u);
    world->GetEntityChangeQueue().clear();
    NetworkHelper::GetQueue().Clear();

    // A joining player's world gains the records in order as its own ambush points; a cell's
    // record is switched off once found, a cell of no record is refused.
    running.zombiePoints.clear();
    running.elfPoints.clear();
    world->GetStartPoints().clear();
    // The effect numbers 77 and 78 belong to the sending machine. They are given here to show that
    // they are not taken over.
    host.AddSpot(MatchSpot{5, 6, 2, 77, 1, 4});
    host.AddSpot(MatchSpot{7, 8, 9, 78, 0, 0});
    host.AddSecondSpot(MatchSpot{3, 4, 0, 0, 1, 7});
    ASSERT_EQ(running.zombiePoints.size(), 2u);
    EXPECT_EQ(running.zombiePoints[0].cell, (CellPos{5, 6}));
    EXPECT_EQ(running.zombiePoints[0].value, 2);
    EXPECT_EQ(running.zombiePoints[0].second, 4);
    EXPECT_EQ(running.zombiePoints[0].extra, -1) << "the host's effect handle is no effect here";
    EXPECT_EQ(running.zombiePoints[1].active, 0);
    // Switching a point off finds it by its cell and clears its active mark; the record itself
    // stays in the list. The return value tells whether the cell had a record.
    EXPECT_TRUE(host.DeactivateSpot(5, 6));
    EXPECT_EQ(running.zombiePoints[0].active, 0);
    EXPECT_FALSE(host.DeactivateSpot(50, 60));
    ASSERT_EQ(running.elfPoints.size(), 1u);
    EXPECT_EQ(running.elfPoints[0].second, 7);
    EXPECT_TRUE(host.DeactivateSecondSpot(3, 4));
    EXPECT_EQ(running.elfPoints[0].active, 0);
    // Cell 5,6 has a record in the first list only. The two lists are searched apart, so this call
    // must find nothing.
    EXPECT_FALSE(host.DeactivateSecondSpot(5, 6));
    // Added in the reverse order of before, which shows that the cells are kept as they arrive and
    // are not sorted.
    host.AddStartCell(40, 22);
    host.AddStartCell(10, 20);
    EXPECT_EQ(world->GetStartPoints(), (std::vector<CellPos>{CellPos{40, 22}, CellPos{10, 20}}));
    // A new world forgets both lists.
    world->ClearContents();
    EXPECT_TRUE(world->GetRunningState().zombiePoints.empty());
    EXPECT_TRUE(world->GetRunningState().elfPoints.empty());
    // The set-up uses the two start cells added above. As it does not keep them for the next one,
    // a later test does not begin with them.
    host.SetUpMatchWorld(u"Bo");
}

TEST_F(StartTest, TheExpeditionsPartyCopiesTheLivingDwarvesWithTheirNames)
{
    Game* game = Loaded();
    dir.Write("data/creatures.xml",
              R"(<creatures><creature name="worker"><params><ai value="worker"/><healt value="40"/>)"
              R"(<height value="50"/><width value="30"/></params></creature></creatures>)");
    GameXmlDataSource::Install();
    XmlLoader::ReleaseInstance();
    XmlLoader::Instance();
    (void)game;
    // The scene of a running game owns the dwarves made here and deletes them when the game's
    // singletons go (made without one, a dwarf would be nobody's).
    GameObjectManager::Instance();
    AIManager* colony = AIManager::Instance();
    Worker* named = colony->CreateWorker(String("worker"), CellPos{6, 20}, true);
    Worker* other = colony->CreateWorker(String("worker"), CellPos{8, 20}, true);
    ASSERT_TRUE(named && other);
    named->SetNameText("Brokk");
    // The party has to be collected before the biome starts, while the dwarves still belong to the
    // old colony. What is copied is enough to queue them again in the new one.
    ASSERT_EQ(IExpeditionHost::Get().CollectParty(), 2);
    // The party arrives in the biome as the new colony's queued dwarves.
    IExpeditionHost::Get().StartBiome("levels/1.xml", true);
    // The manager is asked for again and not taken from the pointer above, because starting the
    // biome sets up a new colony.
    const std::vector<AIManager::QueuedDwarf>& queued = AIManager::Instance()->GetLobbyQueue();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].name, "Brokk");
    // The second dwarf was given no name, so the name it shows is the one that travels, turned
    // into UTF-8.
    EXPECT_EQ(queued[1].name, std::string(WideToUtf8(other->GetDisplayName()).c_str()));
}

TEST_F(StartTest, AWorldFileOfTheLowestLevelNumberLoadsAndTheNextLevelStarts)
{
    Game* game = Loaded();
    CharLevels::Instance()->SetLevel(1);
    // An older world file, which picks its level description by the level number, with the lowest
    // int32 as the world's level and as its header's.
    const int32_t version = 182;
    std::vector<uint8_t> bytes = gametest::BuildOlder(version);
    // Writes INT32_MIN at the given offset, lowest byte first: three zero bytes and then 0x80.
    const auto lowest = [&](size_t at) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = i == 3 ? 0x80 : 0;
    };
    lowest(4);
    // The seven numbers that open the header, used as a search pattern. It is looked for in the
    // bytes because the header's place depends on what the builder puts before it.
    const std::vector<uint8_t> header = gametest::Bytes().I32(version).I32(2).I32(0).I32(2).I32(0).I32(2).I32(2).v;
    const auto at = std::search(bytes.begin(), bytes.end(), header.begin(), header.end());
    ASSERT_NE(at, bytes.end());
    // Five numbers of four bytes come before the sixth, hence the offset of 20. The seventh stays
    // 2, which is why the opened level is still 2 after loading.
    lowest(static_cast<size_t>(at - bytes.begin()) + 20);
    dir.Write("low/game1.sav", std::string(bytes.begin(), bytes.end()));

    ASSERT_TRUE(game->LoadGame(dir / "low/game1.sav"));
    EXPECT_EQ(game->GetCurrentLevel(), INT32_MIN);
    EXPECT_EQ(LevelConfig::Instance()->GetHeader()->levelNumber, INT32_MIN);
    EXPECT_EQ(LevelConfig::Instance()->GetHeader()->openedLevel, 2);
    EXPECT_EQ(std::string(LevelConfig::Instance()->GetLevelId()), "levels/4.xml");

    // The next level keeps the number and takes the description of a level out of range.
    game->StartLevel(false, false);
    EXPECT_EQ(LevelConfig::Instance()->GetHeader()->levelNumber, INT32_MIN);
    EXPECT_EQ(std::string(LevelConfig::Instance()->GetLevelId()), "levels/default.xml");
}

TEST_F(StartTest, StartingANewLevelGeneratesItsWorldWithTheStartingStock)
{
    Game* game = Loaded();
    // A counter other than zero is set first, so that its survival can be told from a reset.
    game->GetWorld()->SetPortalCounter(4);
    game->StartLevel(true, false);
    EXPECT_EQ(game->GetCurrentLevel(), 1);
    EXPECT_EQ(game->GetWorld()->GetWidth(), 128);
    // The world's portal is reset; its counter stays.
    EXPECT_EQ(game->GetWorld()->GetPortalState(), World::kPortalStateReset);
    EXPECT_EQ(game->GetWorld()->GetPortalRef(0), 0u);
    EXPECT_EQ(game->GetWorld()->GetPortalCounter(), 4);
    const GameSaveHeader* header = LevelConfig::Instance()->GetHeader();
    EXPECT_EQ(header->gameKind, 2);
    EXPECT_EQ(header->customWorld, 0);
    EXPECT_EQ(header->levelNumber, 1);
    EXPECT_FLOAT_EQ(game->GetMana(), game->GetMaxMana());
    // No multiplayer flag: the portal spell and three of the first "beware" item, no table.
    EXPECT_EQ(Stock(game, "mportal"), 1);
    // Two resources carry "beware" and only the first in the file is given, so there are three
    // traps and no alarm. The torch stays at zero because this folder has no equipment file, and
    // the totem is for the other kind of game.
    EXPECT_EQ(Stock(game, "trap"), 3);
    EXPECT_EQ(Stock(game, "alarm"), 0);
    EXPECT_EQ(Stock(game, "torch"), 0);
    EXPECT_EQ(Stock(game, "idol"), 0);
    // The level's start owes the colony its first-level dwarf.
    EXPECT_EQ(DwarfSpawner::GetOwedCount(), 1);
}

TEST_F(StartTest, ABiomeMatchOwesTheColonyTheDwarvesItSends)
{
    Game* game = Loaded();
    // The owed dwarves are counted in a place that all tests share, so the count is cleared before
    // and after.
    DwarfSpawner::ResetCounts();
    // A size of -1 stands for a party that is not known yet and must not change the count.
    game->OpenLobbyHome(-1);
    EXPECT_EQ(DwarfSpawner::GetOwedCount(), 0) << "no party named yet";
    game->OpenLobbyHome(4);
    game->OpenLobbyHome(4);
    EXPECT_EQ(DwarfSpawner::GetOwedCount(), 4) << "the party once, however often the match names it";
    // A size above the limit is cut to kLargestParty. It replaces the 4 owed so far: the result is
    // the limit, not 4 more than that.
    game->OpenLobbyHome(9);
    EXPECT_EQ(DwarfSpawner::GetOwedCount(), Lobby::kLargestParty);
    DwarfSpawner::ResetCounts();
}

TEST_F(StartTest, AMatchIsLostWhenTheLastOfItsArrivedDwarvesDies)
{
    Game* game = Loaded();
    dir.Write("data/creatures.xml",
              R"(<creatures><creature name="worker"><params><ai value="worker"/><healt value="40"/>)"
              R"(<height value="50"/><width value="30"/></params></creature></creatures>)");
    GameXmlDataSource::Install();
    XmlLoader::ReleaseInstance();
    XmlLoader::Instance();
    // The text is emptied so that the level does not count as a biome, and the rules of a single
    // match apply.
    LevelConfig::Instance()->SetText("params/isBiome", String());
    IExpeditionHost& host = IExpeditionHost::Get();
    (void)game;
    // A single match's start sends a party of two on its way.
    AIManager::Instance()->SetWorkersOnTheWay(AIManager::kMatchDwarvesOnTheWay, 2);
    EXPECT_EQ(host.CountArrivingWorkers(), 2);
    Ref<Item> item(new Item());
    Ref<MainWarehouseEntity> warehouse(new MainWarehouseEntity());
    warehouse->SetItem(item.Get());
    // Each arrival moves one dwarf from "on the way" to "living": after the first the counts are 1
    // and 1, after the second 2 and 0. The defeat check needs both, since a party still on its way
    // is not lost.
    for (int32_t arrived = 1; arrived <= 2; ++arrived)
    {
        ASSERT_TRUE(warehouse->RequestArrival("worker"));
        warehouse->SpawnArrival();
        EXPECT_EQ(host.CountLivingWorkers(), arrived);
        EXPECT_EQ(host.CountArrivingWorkers(), 2 - arrived) << "the portal let a dwarf of the party out";
    }
    Lobby::CreateInstance();
    Lobby* lobby = Lobby::Instance();
    MatchKind = MatchStatistics::kMatchSingle;
    // A result other than defeat is set first, so that a defeat found later was surely written by
    // the lobby.
    MatchResult = MatchStatistics::kResultReturnHome;
    // A copy of the list, so the two pointers can still be reached by index if the manager's own
    // list changes when a dwarf dies.
    const std::vector<Worker*> party = AIManager::Instance()->GetWorkers();
    ASSERT_EQ(party.size(), 2u);
    party[0]->Die();
    lobby->Update(0.1f);
    EXPECT_NE(MatchResult, MatchStatistics::kResultDefeat) << "one dwarf still lives";
    party[1]->Die();
    lobby->Update(0.1f);
    // Living and arriving are now both zero, and this is the first update at which that holds.
    EXPECT_EQ(MatchResult, MatchStatistics::kResultDefeat) << "the last one died and none is on its way";
    Lobby::DestroyInstance();
    // The match kind and the result are globals, so they are put back for the tests that follow.
    MatchKind = MatchStatistics::kMatchNone;
    MatchStatistics::Reset();
    LevelConfig::ReleaseInstance();
}

TEST_F(StartTest, PermanentDeathGetsTheFirstAvailableTotemInstead)
{
    Game* game = Loaded();
    new LevelConfig(String("levels/1.xml"));
    // With secondValue at 1 the stock holds one totem item in place of the three traps. The first
    // resource with the "totem" property is taken, here "idol".
    LevelConfig::Instance()->GetHeader()->secondValue = 1;
    game->GiveStartingStock(true);
    EXPECT_EQ(Stock(game, "idol"), 1);
    EXPECT_EQ(Stock(game, "trap"), 0);
    game->GiveStartingStock(false);
    // A second call adds to the stock and does not set it: the portal spell goes from 1 to 2. The
    // totem is not given twice.
    EXPECT_EQ(Stock(game, "mportal"), 2);
    EXPECT_EQ(Stock(game, "idol"), 1);
}

TEST_F(StartTest, EnsureStockAtLeastAddsTheWholeCountWhenBelow)
{
    Game* game = Loaded();
    const int32_t torch = game->GetWorld()->FindResourceIndex(HashString(String("torch")));
    game->GetWorld()->GetResource(torch)->SetStockCount(10);
    EXPECT_EQ(game->EnsureStockAtLeast("torch", 40), torch);
    // The check and the addition use the same number: 10 is below 40, so the whole 40 is added and
    // the stock is 50, not 40. The next call finds 50 and adds nothing. Both return the resource's
    // index.
    EXPECT_EQ(Stock(game, "torch"), 50);
    EXPECT_EQ(game->EnsureStockAtLeast("torch", 40), torch);
    EXPECT_EQ(Stock(game, "torch"), 50);
    EXPECT_EQ(game->EnsureStockAtLeast("no_such_thing", 5), -1);
}

TEST_F(StartTest, ANewWorldGetsFreshManagersTheFirstZoomAndTheAutosaveInterval)
{
    Game* game = Loaded();
    Config::Instance()->autosavetime = 300.0f;
    // From here each manager is given something to forget: a zoom step, a raised quest event, a
    // log entry, a dug resource and the siege mode. Without that, the checks for empty and zero
    // would also pass if nothing had been reset.
    Scale::Instance()->SetIndex(3);
    QuestsManager::Instance()->OnEvent(1, {});
    EventsManager::Instance()->AddEvent(new InfoEvent(1, vec2i(0, 0)));
    Reciper::Instance()->OnResourceDug(1, 2, 3);
    game->SetSiegeMode(1, true);
    game->StartLevel(true, false);
    EXPECT_EQ(Scale::Instance()->GetIndex(), 0);
    EXPECT_TRUE(QuestsManager::Instance()->GetRaisedEvents().empty());
    EXPECT_TRUE(EventsManager::Instance()->GetEvents().empty());
    EXPECT_EQ(Reciper::Instance()->GetDugCounter(), 0);
    EXPECT_EQ(game->GetSiegeMode(), 0);
    // The countdown starts at the full configured interval, so a new world is not saved right
    // after it was made.
    EXPECT_FLOAT_EQ(game->GetAutosaveCountdown(), 300.0f);
    // The scene's own helpers of every world: the statue shop and the drops' pointer icons, once.
    const GameObjectManager* objects = GameObjectManager::Instance();
    EXPECT_NE(objects->FindObjectOfType<HeroStatuesShopBehaviour>(), nullptr);
    EXPECT_NE(objects->FindObjectOfType<DynamicEntityNotify>(), nullptr);
    // A second start must not add another set of helpers to the scene, which would show each
    // notice twice.
    game->StartLevel(false, false);
    // The argument is a null pointer that is never followed. Only its type is used, to choose the
    // component that is counted.
    const auto count = [&](auto* sample) {
        using Type = std::remove_pointer_t<decltype(sample)>;
        return std::count_if(objects->GetObjects().begin(), objects->GetObjects().end(),
                             [](GameObject* object) { return object->GetComponent<Type>() != nullptr; });
    };
    EXPECT_EQ(count(static_cast<DynamicEntityNotify*>(nullptr)), 1);
    EXPECT_EQ(count(static_cast<HeroStatuesShopBehaviour*>(nullptr)), 1);
}

TEST_F(StartTest, TheQuestsOfEveryNewWorldStartAfterTheQuestDelay)
{
    dir.Write("data/quests.xml", R"(<quests><quest name="one"><require><shop/></require></quest>)"
                                 R"(<quest name="two"><require><shop/></require></quest></quests>)");
    Game* game = Loaded();
    // The two updates below add up to 1.9 + 0.2 = 2.1 seconds, so the first stays short of this
    // delay and the second passes it.
    Config::Instance()->questactivatedelay = 2.0f;
    for (const bool initialLoad : {true, false})
    {
        game->StartLevel(initialLoad, false);
        // Fetched after the start, because the new world brings its own quest manager; one taken
        // earlier would belong to the world before.
        QuestsManager* quests = QuestsManager::Instance();
        ASSERT_EQ(quests->GetTasks().size(), 2u) << "the new world's tasks come from the quest file";
        ASSERT_TRUE(quests->GetActive().empty()) << initialLoad;
        // A campaign world plays the technology tree, where no task starts on its own; the
        // craft-tree mode starts the first task of the file.
        ASSERT_EQ(LevelConfig::Instance()->GetHeader()->gameKind, 2);
        // The mode is changed after the level has started and still counts, since it is looked at
        // when the delay ends and not when the delay is set up.
        if (!initialLoad)
            LevelConfig::Instance()->GetHeader()->gameKind = 0;
        NotifyManager::Instance()->Update(1.9f);
        EXPECT_TRUE(quests->GetActive().empty()) << "the delay runs first";
        NotifyManager::Instance()->Update(0.2f);
        EXPECT_EQ(QuestsManager::Instance(), quests) << "the manager that started them stays";
        ASSERT_EQ(quests->GetActive().size(), initialLoad ? 0u : 1u) << "initial load " << initialLoad;
        if (!initialLoad)
        {
            EXPECT_EQ(quests->GetActive()[0]->GetName(), "one");
        }
    }
}

TEST_F(StartTest, TheStartTutorialOpensOnlyForACampaignLevelThatAsksForItWithoutMods)
{
    // Both level files are written before any level starts. Only the first has the startTutorial
    // parameter, and that is what the third case relies on.
    dir.Write("levels/1.xml", R"(<level name="One" horizont="30"><params><sizeTemplate value="small"/>
        <startTutorial value="1"/></params></level>)");
    dir.Write("levels/2.xml",
              R"(<level name="Two" horizont="30"><params><sizeTemplate value="small"/></params></level>)");
    Game* game = Loaded();
    struct Case
    {
        const char* name;
        bool initialLoad;
        const char* levelFile; // null: a custom world made from the first file
        const char* mod;       // enabled when not null
        bool starts;
    };
    const Case cases[] = {
        {"a campaign level that asks", false, "levels/1.xml", nullptr, true},
        {"the loading sequence's world", true, "levels/1.xml", nullptr, false},
        {"a level that does not ask", false, "levels/2.xml", nullptr, false},
        {"a custom world", false, nullptr, nullptr, false},
        {"a mod is enabled", false, "levels/1.xml", "extra", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir / "mods");
        // A mod counts as enabled when its folder is there. The list is cached, so it has to be
        // cleared after the folders change and before the level starts.
        if (c.mod)
            dir.Write(std::string("mods/") + c.mod + "/data/voduv_resources.xml", "<resources/>");
        ModSystem::ClearModList();
        // The byte is set to the opposite of what is expected: 1 where the tutorial starts and
        // must leave 0, and 0 where it must leave 1. Either way the start has to write it.
        Profile::Instance()->SetFlagByte(c.starts ? 1 : 0);
        const size_t requests = game->GetWindowRequests().size();
        if (c.levelFile)
        {
            game->SetCurrentLevel(std::string(c.levelFile) == "levels/1.xml" ? 1 : 2);
            game->StartLevel(c.initialLoad, false);
        }
        else
        {
            // The level is made by hand here and marked as custom. The second argument of
            // StartLevel then keeps this description instead of choosing one by number.
            new LevelConfig(String("levels/1.xml"));
            LevelConfig::Instance()->GetHeader()->customWorld = 1;
            game->StartLevel(c.initialLoad, true);
            EXPECT_EQ(LevelConfig::Instance()->GetHeader()->customWorld, 1);
        }
        EXPECT_EQ(Profile::Instance()->GetFlagByte(), c.starts ? 0 : 1);
        // A level with tutorials lets the ordinary ones start; every other start switches them off.
        EXPECT_EQ(Profile::Instance()->GetOrdinaryTutorialsOff(), !c.starts);
        // Opening the tutorial does not go through the game's window requests, so their number
        // stays as it was.
        EXPECT_EQ(game->GetWindowRequests().size(), requests);
    }
}

TEST_F(StartTest, AReadyWorldGrantsTheItemsOfReachedAchievementsOnce)
{
    dir.Write("data/voduv_resources.xml", R"(<resources><resource name="mportal"/>
        <resource name="golden_pick" properties="achievement=golden_pick"/>
        <resource name="silver_bell" properties="achievement=silver_bell"/></resources>)");
    // The property is written in capitals while the resource has small letters, so the last part
    // of this test also covers matching without regard to case.
    dir.Write("data/items.xml", R"(<items><item name="pick_on_a_stand" size="1,1"
        properties="achievement=GOLDEN_PICK"/></items>)");
    Game* game = Loaded();
    World* world = game->GetWorld();
    world->LoadItems(String("data/items.xml"));
    // The order is needed: the store comes up first, then the achievements on top of it, and the
    // callbacks deliver the user's statistics before an achievement is set.
    Store::Init();
    StoreAchievements::Init(nullptr);
    Store::RunCallbacks(); // the user's statistics arrive
    Store::SetAchievement("golden_pick");
    VoduvResource* pick = world->GetResource(world->FindResourceIndex(HashString(String("golden_pick"))));
    VoduvResource* bell = world->GetResource(world->FindResourceIndex(HashString(String("silver_bell"))));
    ASSERT_TRUE(pick && bell);

    // Reached: available and one in stock; not reached: unavailable.
    game->OnWorldReady();
    EXPECT_EQ(pick->enabled, 1);
    EXPECT_EQ(pick->GetStockCount(), 1);
    EXPECT_EQ(bell->enabled, 0);
    EXPECT_EQ(bell->GetStockCount(), 0);
    // One in stock: nothing more.
    game->OnWorldReady();
    // The grant looks at the stock first. A world becomes ready each time it is loaded, so without
    // this check each load would add another pick.
    EXPECT_EQ(pick->GetStockCount(), 1);
    // Placed in the world (its name in any case): not granted again.
    pick->SetStockCount(0);
    // The world needs a grid before an item can stand at cell 2,2.
    world->Create(8, 8);
    ASSERT_TRUE(
        world->CreateItemEntity(world->FindItem(HashString(String("pick_on_a_stand"))), CellPos{2, 2}, nullptr, -1));
    game->OnWorldReady();
    EXPECT_EQ(pick->GetStockCount(), 0);

    // The achievement is cleared while the store is still running, then the two layers are shut
    // down in the reverse order of their start.
    Store::ClearAchievement("golden_pick");
    StoreAchievements::Shutdown();
    Store::Shutdown();
}

TEST_F(StartTest, NetworkStartsMakeTheWorldOnlyWhenTheyGenerateIt)
{
    dir.Write("data/voduv_resources.xml",
              R"(<resources><resource name="mportal"/><resource name="coin" properties="money"/>
        <resource name="trap" properties="beware"/></resources>)");
    Game* game = Loaded();
    new LevelConfig(String("levels/1.xml"));
    const int32_t coin = game->GetWorld()->FindResourceIndex(HashString(String("coin")));
    struct Case
    {
        const char* name;
        bool lobby;
        bool generate;
    };
    const Case cases[] = {
        {"the older lobby's host", true, true},
        {"a peer of the older lobby", true, false},
        {"the second layer's host", false, true},
        {"a client of the second layer", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Seven coins are put in before each start, so finding none afterwards means they were
        // taken away. The portal spell, which is index 0 as the first resource in the file, is set
        // to zero, so one of them can only come from this start.
        game->GetWorld()->GetResource(coin)->SetStockCount(7);
        game->GetWorld()->GetResource(0)->SetStockCount(0);
        game->SetMaxMana(30.0f);
        GameChat::Instance()->AddLine(u"from the game before", u"");
        if (c.lobby)
            game->StartLobbyGame(c.generate);
        else
            game->StartNetworkWorld(c.generate);
        EXPECT_EQ(game->GetNetworkMode(), c.lobby ? Game::kNetworkOlderLobby : Game::kNetworkSecondLayer);
        // A machine that does not generate is left with a world of width 0, which its host fills
        // later.
        EXPECT_EQ(game->GetWorld()->GetWidth(), c.generate ? 128 : 0);
        // The starting stock only where the world is made; no money either way.
        EXPECT_EQ(Stock(game, "mportal"), c.generate ? 1 : 0);
        EXPECT_EQ(Stock(game, "coin"), 0);
        if (c.lobby)
        {
            EXPECT_EQ(LevelConfig::Instance()->GetHeader()->customWorld, 1);
            EXPECT_EQ(LevelConfig::Instance()->GetHeader()->difficulty, 2);
            // A lobby game begins with a third of the mana: with the maximum of 30 set above, that
            // is 10.
            EXPECT_FLOAT_EQ(game->GetMana(), game->GetMaxMana() / 3.0f);
        }
        else
        {
            EXPECT_NE(HLK_Client::Instance(), nullptr);
            EXPECT_TRUE(GameChat::Instance()->GetLines().empty()) << "the new game's chat starts empty";
        }
    }
    HLK_Client::DestroyInstance();
    // The client has been destroyed on the line before, so there is no multiplayer world to load
    // and the call says so.
    EXPECT_FALSE(game->LoadMultiplayerWorld());
}

TEST_F(StartTest, AJoiningClientsWorldStartsWithoutTheCreaturesOfTheWorldBeforeAndNoneOfThemDies)
{
    // The world shown before joining (the start menu's) holds a living troll and a creature of
    // the registry; the joining machine's world is emptied for the host to fill.
    dir.Write(
        "data/creatures.xml",
        R"(<creatures><creature name="troll"><params><ai value="Troll"/><healt value="400"/>)"
        R"(<beastiary_name value="troll"/></params></creature>)"
        R"(<creature name="hen"><params><ai value="chicken"/><healt value="15"/></params></creature></creatures>)");
    // The loader is made anew so that the troll and the hen of the file just written can be
    // created.
    XmlLoader::ReleaseInstance();
    XmlLoader::Instance();
    Game* game = Loaded();
    new LevelConfig(String("levels/1.xml"));
    game->GetWorld()->Resize(40, 30);
    GameObjectManager* objects = GameObjectManager::Instance();
    const auto trolls = [objects] {
        return std::count_if(objects->GetObjects().begin(), objects->GetObjects().end(),
                             [](const GameObject* object) { return dynamic_cast<const Troll*>(object) != nullptr; });
    };
    GameObject* made = nullptr;
    MonstersManager::Instance()->CreateCreature(String("troll"), vec2i(15, 20), false, &made);
    ASSERT_NE(dynamic_cast<Troll*>(made), nullptr);
    ASSERT_NE(MonstersManager::Instance()->CreateCreature(String("hen"), vec2i(5, 20), false, nullptr), nullptr);
    objects->Update(0.1f);
    ASSERT_EQ(trolls(), 1);
    // The troll must be alive at this point, or the later check that no death was announced would
    // prove nothing.
    ASSERT_GT(dynamic_cast<Troll*>(made)->GetHealt(), 0.0f) << "alive in the world it was made in";

    // Static, so that the hook can reach the list without capturing anything. It is cleared
    // because a static keeps its contents if the test runs again in the same process.
    static std::vector<std::string> s_banners;
    s_banners.clear();
    Troll::SetBossDeathHook([](const String& name) { s_banners.emplace_back(name.c_str()); });
    game->StartNetworkWorld(false);
    // Several frames are run, since a creature that was wrongly left to die would announce it in
    // an update and not during the start itself.
    for (int frame = 0; frame < 3; ++frame)
        objects->Update(0.1f);
    EXPECT_TRUE(s_banners.empty()) << "no troll died on the joining machine";
    EXPECT_EQ(trolls(), 0);
    EXPECT_TRUE(MonstersManager::Instance()->GetCreatures().empty());
    // The game's own hook goes back in, because the setting outlives this test.
    Troll::SetBossDeathHook(&Beastiary::ShowBossDeath);
    HLK_Client::DestroyInstance();
}

TEST_F(StartTest, AJoiningClientsWorldStartsWithoutTheSavedObjectsOfTheWorldBefore)
{
    // The world shown before joining keeps a saved object of its scene (a spawner's, say) and one
    // that is not saved; the joining machine's world is emptied for the host to fill, as a world
    // read from a file brings its own saved objects.
    Game* game = Loaded();
    new LevelConfig(String("levels/1.xml"));
    game->GetWorld()->Resize(40, 30);
    GameObjectManager* objects = GameObjectManager::Instance();
    // The two objects differ only in the last argument, which marks an object as saved with the
    // world. That mark alone decides which one leaves.
    new GameObject(String("previous_spawner"), true, true);
    new GameObject(String("previous_helper"), true, false);
    objects->Update(0.1f);
    const auto named = [objects](const char* name) {
        return std::count_if(objects->GetObjects().begin(), objects->GetObjects().end(),
                             [name](const GameObject* object) { return object->GetName() == String(name); });
    };
    ASSERT_EQ(named("previous_spawner"), 1);

    game->StartNetworkWorld(false);
    objects->Update(0.1f);
    EXPECT_EQ(named("previous_spawner"), 0) << "the previous world's saved object left with it";
    EXPECT_EQ(named("previous_helper"), 1) << "an object that is not saved stays, as over a loaded world";
    HLK_Client::DestroyInstance();

    // The hosting machine makes its world itself and keeps what it has.
    new GameObject(String("previous_spawner"), true, true);
    objects->Update(0.1f);
    game->StartNetworkWorld(true);
    objects->Update(0.1f);
    EXPECT_EQ(named("previous_spawner"), 1);
    HLK_Client::DestroyInstance();
}

TEST_F(StartTest, ANewLevelResetsTheColonyRunsTheScriptsAndRefreshesTheHud)
{
    Game* game = Loaded();
    CharLevels::Instance()->SetLevel(20);
    Helper::Instance()->AddHint(String("dig"), String("Dig here"), vec2f(1.0f, 2.0f), 5.0f);
    for (bool initialLoad : {true, false})
    {
        SCOPED_TRACE(initialLoad);
        // A new script object for each round starts with an empty call list, so the lists below
        // hold the calls of one start only.
        new LuaGameScript();
        game->StartLevel(initialLoad, false);
        EXPECT_EQ(CharLevels::Instance()->GetLevel(), 1);
        EXPECT_TRUE(Helper::Instance()->GetHints().empty());
        EXPECT_EQ(game->GetHud()->GetObjectHint("siege_mode"), "NormalModeEnabled");
        // The scripts are loaded and created; a world made ready loads them again and starts them.
        const std::vector<std::string> calls = initialLoad
                                                   ? std::vector<std::string>{"load", "create"}
                                                   : std::vector<std::string>{"load", "create", "load", "start"};
        EXPECT_EQ(LuaGameScript::Instance()->GetCalls(), calls);
        // Still exactly one in the second round, so a new start does not pile up a second helper.
        EXPECT_EQ(GameObjectManager::Instance()->FindObjectsOfType(typeid(OpenTechnologiesOnStart)).size(), 1u);
    }
    FastPanelDialog* hud = game->GetHud();
    for (const char* view : {"RemoveObjectHints", "UpdateZombieScoreVisibility", "UpdateZombieMeter",
                             "UpdateItemPanels", "UpdateMarksList"})
        EXPECT_EQ(hud->GetRefreshCount(view), 2) << view;
    // Only the world made ready shows the siege indicator.
    EXPECT_EQ(hud->GetRefreshCount("ShowModeIndicator"), 1);
    EXPECT_FALSE(hud->IsSiegeIndicatorShown());
}

TEST_F(StartTest, TheInitialEquipmentOfLevelOneFillsTheStockRecipesAndQuickSlots)
{
    dir.Write("data/voduv_resources.xml", R"(<resources><resource name="mportal"/><resource name="torch"/>
        <resource name="pick"/><resource name="rope"/><resource name="lamp"/><resource name="gem"/>
        <resource name="trap" properties="beware"/></resources>)");
    dir.Write("data/recipes.xml", R"(<recipes><recipe name="mportal" produce="mportal"/>
        <recipe name="torch" produce="torch"/><recipe name="pick" produce="pick"/></recipes>)");
    // Each entry covers one rule. The torch has all its fields; the pick leaves out the count and
    // gets 1; the rope is for levels 2 and 5; "01" is not taken for level 1; the gem is switched
    // off below; the last one names no known resource.
    dir.Write("data/initial_equipment.xml", R"(<equipment>
        <equip name="torch" count="20" slot="4" enable_recipe="true"/>
        <item name="pick" slot="18" enable_recipe="1"/>
        <equip name="rope" count="2" levels="2,5"/>
        <equip name="lamp" levels="01"/>
        <equip name="gem" slot="2"/>
        <equip name="no_such_thing" count="9" slot="3"/></equipment>)");
    Game* game = Loaded();
    World* world = game->GetWorld();
    world->LoadRecipes(String("data/recipes.xml"));
    // Not on this planet: skipped whole.
    world->GetResource(world->FindResourceIndex(HashString(String("gem"))))->enabled = 0;
    InitialEquipmentManager::Instance()->Load();
    // Resetting the panel empties its slots, so an index found in one later was put there by the
    // kit.
    game->GetHud()->Reset();
    game->GiveStartingStock(true);
    EXPECT_EQ(Stock(game, "mportal"), 1);
    EXPECT_EQ(Stock(game, "torch"), 20);
    EXPECT_EQ(Stock(game, "pick"), 1);
    EXPECT_EQ(Stock(game, "rope"), 0);
    EXPECT_EQ(Stock(game, "lamp"), 0);
    EXPECT_EQ(Stock(game, "gem"), 0);
    EXPECT_EQ(Stock(game, "trap"), 3);
    const auto recipeEnabled = [world](const char* name) {
        return world->FindRecipe(HashString(String(name)))->enabled;
    };
    // The portal spell has no entry in the equipment file, yet its recipe is opened as well.
    EXPECT_TRUE(recipeEnabled("mportal"));
    EXPECT_TRUE(recipeEnabled("torch"));
    EXPECT_TRUE(recipeEnabled("pick"));
    FastPanelDialog* hud = game->GetHud();
    EXPECT_EQ(hud->GetSlot(4), world->FindResourceIndex(HashString(String("torch"))));
    // Slot 2 was meant for the gem and slot 3 for the unknown resource. A skipped entry must not
    // claim its slot, so both still read -1.
    for (int32_t slot : {2, 3})
        EXPECT_EQ(hud->GetSlot(slot), -1) << slot;
}

TEST_F(StartTest, ReloadingTheGameDataReadsTheStartingKitAgain)
{
    dir.Write("data/initial_equipment.xml", R"(<equipment><equip name="torch" count="20"/></equipment>)");
    Game* game = Loaded();
    // Nothing has called Load here: the table reads its file on first use. That makes the reload
    // below work by just letting the object go.
    ASSERT_EQ(InitialEquipmentManager::Instance()->GetEntries().size(), 1u);
    // A mod list change rewrites the kit; the reload lets the old table go, and the next use reads
    // the new one.
    dir.Write("data/initial_equipment.xml", R"(<equipment><equip name="wood" count="5"/>
        <equip name="idol"/></equipment>)");
    game->ReloadGameData();
    // InstanceIfExists does not create the table, so it can show that the reload released it.
    // Calling Instance here would make a new one and hide that.
    EXPECT_EQ(InitialEquipmentManager::InstanceIfExists(), nullptr);
    const std::vector<InitialEquipmentEntry>& kit = InitialEquipmentManager::Instance()->GetEntries();
    ASSERT_EQ(kit.size(), 2u);
    EXPECT_EQ(kit[0].name, "wood");
    EXPECT_EQ(kit[0].count, 5);
}

TEST_F(StartTest, EquipmentEntriesApplyByLevelAndPlanetType)
{
    // The level list allows a space after the comma, and "01" matches no level at all. The other
    // three entries have no level list, so they are open to each level and only the planet
    // decides.
    dir.Write("data/initial_equipment.xml", R"(<equipment>
        <equip name="first_and_fifth" levels="1, 5"/>
        <equip name="leading_zero" levels="01"/>
        <equip name="all_but_moon" include="all" exclude="moon"/>
        <equip name="only_exclude" exclude="moon"/>
        <equip name="moon_but_all" include="moon" exclude="all"/></equipment>)");
    Loaded();
    InitialEquipmentManager* table = InitialEquipmentManager::Instance();
    table->Load();
    ASSERT_EQ(table->GetEntries().size(), 5u);
    // An entry without count and slot gets one piece and no quick slot, written as -1.
    EXPECT_EQ(table->GetEntries()[0].count, 1);
    EXPECT_EQ(table->GetEntries()[0].slot, -1);
    const auto names = [table](int32_t level, const char* planet) {
        std::string out;
        for (const InitialEquipmentEntry* entry : table->GetForLevel(level, planet))
            out += entry->name + " ";
        return out;
    };
    // On the moon the entry with include "all" is held back by its exclude. The one with only an
    // exclude is still given, because an exclude without an include has no effect.
    EXPECT_EQ(names(1, "moon"), "first_and_fifth only_exclude ");
    EXPECT_EQ(names(5, "mars"), "first_and_fifth all_but_moon only_exclude moon_but_all ");
    // Level 2 is not in "1, 5", so the first entry drops out; the others are the same as for level
    // 5 on this planet.
    EXPECT_EQ(names(2, "mars"), "all_but_moon only_exclude moon_but_all ");
}

TEST_F(StartTest, TheSeasonalRecipesAreOpenOnlyAroundNewYear)
{
    dir.Write("data/voduv_resources.xml", R"(<resources><resource name="garland"/><resource name="rudolf"/>
        </resources>)");
    dir.Write("data/recipes.xml", R"(<recipes><recipe name="garland" produce="garland"/>
        <recipe name="reindeer" produce="rudolf"/></recipes>)");
    Game* game = Loaded();
    World* world = game->GetWorld();
    world->LoadRecipes(String("data/recipes.xml"));
    // The first two dates are the ends of the season, both included, and the next two are the days
    // just outside it. The span runs over the turn of the year, so a simple check of day and month
    // within one year would not cover it.
    const std::pair<std::pair<int, int>, bool> dates[] = {
        {{24, 12}, true}, {{7, 1}, true}, {{23, 12}, false}, {{8, 1}, false}, {{15, 6}, false}};
    for (const auto& [date, open] : dates)
    {
        engine.today.day = date.first;
        engine.today.month = date.second;
        // The same world is made ready for each date, so the recipes must be closed again as well
        // as opened.
        game->OnWorldReady();
        EXPECT_EQ(world->FindRecipe(HashString(String("garland")))->enabled, open) << date.first << "." << date.second;
        // A seasonal item named by its product finds the recipe that makes it.
        EXPECT_EQ(world->FindRecipe(HashString(String("reindeer")))->enabled, open);
    }
}

TEST_F(StartTest, TheStartingMoneyTopsUpTheFirstMoneyResourceWhenTheProfileAsks)
{
    dir.Write("data/voduv_resources.xml", R"(<resources><resource name="mportal"/>
        <resource name="coin" properties="money"/><resource name="gold" properties="money"/></resources>)");
    Game* game = Loaded();
    // The minimum is what the stock is raised to. The 10 coins become 50 and not 60, unlike
    // EnsureStockAtLeast, which adds its whole count; 70 coins stay as they are.
    Config::Instance()->minmoneystart = 50;
    World* world = game->GetWorld();
    VoduvResource* coin = world->GetResource(world->FindResourceIndex(HashString(String("coin"))));
    struct Case
    {
        bool flag;
        int32_t before;
        int32_t after;
    };
    for (const Case& c : {Case{false, 10, 10}, Case{true, 10, 50}, Case{true, 70, 70}})
    {
        Profile::Instance()->SetStartMoneyFlag(c.flag);
        coin->SetStockCount(c.before);
        game->GiveStartingMoney(true);
        EXPECT_EQ(coin->GetStockCount(), c.after) << c.flag << " " << c.before;
    }
    // The flag is cleared again so that the shared profile does not ask for starting money in a
    // later test.
    Profile::Instance()->SetStartMoneyFlag(false);
}

TEST_F(StartTest, TheInventorysSelectionGoesToTheLevelPortalPartByPart)
{
    dir.Write("data/voduv_resources.xml", R"(<resources><resource name="mportal"/><resource name="gear"/>
        <resource name="crystal"/><resource name="rope"/></resources>)");
    dir.Write("data/recipes.xml", R"(<recipes><recipe name="gear" produce="gear"/>
        <recipe name="rope" produce="rope"/></recipes>)");
    dir.Write("data/items.xml", R"(<items><item name="exit" size="1,1" properties="level_portal"/></items>)");
    Game* game = Loaded();
    World* world = game->GetWorld();
    world->LoadRecipes(String("data/recipes.xml"));
    world->LoadItems(String("data/items.xml"));
    world->Create(8, 8);
    const auto index = [world](const char* name) { return world->FindResourceIndex(HashString(String(name))); };
    EXPECT_FALSE(game->SendSelectionToPortal()); // no inventory window

    game->ShowInventory();
    auto* inventory = dynamic_cast<InventoryDialog*>(game->GetDialog(Game::kSlotInventory));
    ASSERT_NE(inventory, nullptr);
    inventory->Select(index("gear"), vec2f(10.0f, 20.0f));
    EXPECT_FALSE(game->SendSelectionToPortal()); // no portal: the selection goes, nothing is handed over
    EXPECT_TRUE(inventory->GetSelection().empty());

    // The portal wants two parts, the gear and the crystal, so one hand-over cannot complete it.
    auto* portal = new LevelPortal();
    portal->AddComponentSlot(index("gear"));
    portal->AddComponentSlot(index("crystal"));
    Item* exit = world->FindItem(HashString(String("exit")));
    // The portal is made by hand and passed in as a finished entity, so it gets its world and its
    // item before it is placed.
    portal->SetWorld(world);
    portal->SetItem(exit);
    ASSERT_TRUE(world->CreateItemEntity(exit, CellPos{3, 3}, portal, -1));
    ASSERT_EQ(LevelPortal::Find(world), portal);
    inventory->Select(index("rope"), vec2f(1.0f, 1.0f)); // not a component: stays in the inventory
    inventory->Select(index("gear"), vec2f(10.0f, 20.0f));
    // Two pieces are held at the pointer as well as selected. Both the selection and the held
    // pieces must be gone after the hand-over, or the player would keep parts that the portal
    // already has.
    inventory->Pick(index("gear"), 2);
    EXPECT_TRUE(game->SendSelectionToPortal());
    EXPECT_TRUE(portal->GetComponents()[0].placed);
    EXPECT_FALSE(portal->GetComponents()[1].placed);
    EXPECT_FALSE(portal->IsComplete());
    // The place of the gear's selection is passed along, not that of the rope, which the portal
    // did not take.
    EXPECT_EQ(portal->GetLastHandOver(), vec2f(10.0f, 20.0f));
    EXPECT_TRUE(inventory->GetSelection().empty());
    EXPECT_EQ(inventory->GetPickedIndex(), -1);
    EXPECT_EQ(inventory->GetPickCount(), 0);
    // Once placed, the part can be used only from stock and its recipe is no longer allowed.
    EXPECT_TRUE(world->GetResource(index("gear"))->inStockOnly);
    EXPECT_FALSE(world->FindRecipe(HashString(String("gear")))->allowed);

    // The crystal has no recipe in the file, so this also shows that a hand-over works without
    // one.
    inventory->Select(index("crystal"), vec2f(5.0f, 5.0f));
    EXPECT_TRUE(game->SendSelectionToPortal());
    EXPECT_TRUE(portal->IsComplete());
}

TEST_F(StartTest, ClosingTheInventoryOrSwitchingToTheCharacterWindowHandsThePickedItemsOver)
{
    dir.Write("data/voduv_resources.xml", R"(<resources><resource name="mportal"/><resource name="gear"/>
        <resource name="rope"/></resources>)");
    dir.Write("data/items.xml", R"(<items><item name="exit" size="1,1" properties="level_portal"/></items>)");
    Game* game = Loaded();
    World* world = game->GetWorld();
    world->LoadItems(String("data/items.xml"));
    world->Create(8, 8);
    const int32_t gear = world->FindResourceIndex(HashString(String("gear")));
    const int32_t rope = world->FindResourceIndex(HashString(String("rope")));
    auto* portal = new LevelPortal();
    // Three slots of the same part leave room for one hand-over after another, so the number of
    // placed parts tells how many took place.
    for (int i = 0; i < 3; ++i)
        portal->AddComponentSlot(gear);
    Item* exit = world->FindItem(HashString(String("exit")));
    portal->SetWorld(world);
    portal->SetItem(exit);
    ASSERT_TRUE(world->CreateItemEntity(exit, CellPos{3, 3}, portal, -1));
    // The screen goes back to free play first, so each round opens a new inventory whatever the
    // round before left on the screen.
    const auto openWith = [&](int32_t resource) {
        game->SetScreenState(Game::kScreenPlay);
        game->ShowInventory();
        auto* inventory = dynamic_cast<InventoryDialog*>(game->GetDialog(Game::kSlotInventory));
        inventory->Select(resource, vec2f(10.0f, 20.0f));
        return inventory;
    };
    const auto placed = [&]() {
        int n = 0;
        for (const LevelPortal::Component& c : portal->GetComponents())
            n += c.placed;
        return n;
    };

    // The inventory answers "ok": the picked component goes to the portal as it closes.
    openWith(gear)->SetResult(HashString("ok"));
    game->Update(0.01f);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
    EXPECT_EQ(placed(), 1);

    // E over the inventory: a component handed over returns to free play, running.
    openWith(gear);
    game->ToggleCharacterInfo();
    EXPECT_EQ(placed(), 2);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
    EXPECT_EQ(game->GetDialog(Game::kSlotCharacter), nullptr);
    EXPECT_FALSE(game->IsPaused());

    // Nothing the portal takes: the character window opens in the inventory's place.
    openWith(rope);
    game->ToggleCharacterInfo();
    // The rope is no part of this portal, so the count stays at 2 although one slot is still free.
    // With nothing handed over, the key keeps its plain meaning and opens the character window.
    EXPECT_EQ(placed(), 2);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenCharacter);
}
