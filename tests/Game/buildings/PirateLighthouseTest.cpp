// The pirate lighthouse: parts rebuilt once by their books, skins by style, the light and the
// activator's recipe, ships only at night with the coast out of view, the ship level, turning off,
// and the record.
#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/buildings/PirateLighthouseEntity.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/render/AnimationContainer.h"
#include "Source/Game/render/IGameCamera.h"
#include "Source/Game/world/LevelConfig.h"
#include "core/Config.h"
#include "core/GlobalEvents.h"
#include "framework/engXml.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using testsupport::MemoryByteStream;

namespace
{
// Keeps each scroll request with its force flag instead of moving anything, so tests can count the
// requests and tell a jump from a glide. The animation container is a real one, and the camera
// shake shows up as its count.
class RecordingCamera : public IGameCamera
{
public:
    AnimationContainer& GetCameraAnimation() override { return animations; }
    void ScrollCameraTo(const vec2f& point, bool force) override { scrolls.emplace_back(point, force); }
    AnimationContainer animations;
    std::vector<std::pair<vec2f, bool>> scrolls;
};

// The prefab service is a plain function pointer and cannot carry a fixture with it, so the two
// placers report through these globals. SetUp resets them before each test.
std::vector<std::string> g_prefabs;
GameObject* g_ship = nullptr;
// Stands for a prefab that exists: notes the call as name@column,row, such as "pirate_ship@3,8",
// and returns a new object that the test can look at through g_ship.
GameObject* PlaceShip(const String& name, Transform* parent, World* world, const vec2i& cell)
{
    (void)parent, (void)world;
    g_prefabs.push_back(std::string(name.c_str()) + "@" + std::to_string(cell.x) + "," + std::to_string(cell.y));
    return g_ship = new GameObject(String("ship"), true, false);
}
// Stands for a prefab that cannot be placed: the call is noted by name alone and the lighthouse
// gets null.
GameObject* PlaceNothing(const String& name, Transform* parent, World* world, const vec2i& cell)
{
    (void)parent, (void)world, (void)cell;
    g_prefabs.push_back(std::string(name.c_str()));
    return nullptr;
}

// Sets up everything a lighthouse asks for: resources with recipes, a level with a coast, a scene,
// a blackboard, a camera and the prefab service. Make builds a lighthouse, Craft sends it the
// crafting event and Step runs a frame. Most of this is global, so TearDown has to undo it.
class LighthouseTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="recipe"/><resource name="tower_book"/><resource name="lamp_book"/>
                     <resource name="flare"/>)");
        Blocks("");
        // Each recipe has the name of the resource it produces, and RecipeOf relies on that link
        // to go from the resource to its recipe. There is no entry for "missing_book", which one
        // test names on purpose.
        dir.Write("data/recipes.xml", R"(<recipes><recipe name="tower_book" produce="tower_book"/>
            <recipe name="lamp_book" produce="lamp_book"/><recipe name="flare" produce="flare"/></recipes>)");
        // The resources are loaded before the recipes, whose "produce" attributes refer to them by
        // name.
        LoadResourcesAndBlocks();
        world.LoadRecipes(String("data/recipes.xml"));
        // With cells of 60 pixels, the 600 by 360 screen set below is 10 columns by 6 rows. Those
        // 10 columns are part of the distance at which the coast is out of view.
        Config::Instance()->blocksize = 60;
        world.Create(30, 12);
        world.SetHorizonRow(8);
        world.SetScreenSize(600, 360);
        Level("greenvale");
        // The scene exists before the first game object is made. TearDown deletes it through the
        // singleton, not through this pointer.
        m_objects = new GameObjectManager();
        board = new GameObject(String("board"), true, false);
        // The pirate ship's level is kept on the blackboard, so a Blackboard component has to
        // exist before the lighthouse or a test reads or writes it.
        board->AddComponent(new Blackboard());
        IGameCamera::Set(&camera);
        g_prefabs.clear();
        g_ship = nullptr;
        PirateLighthouseEntity::GetServices().placePrefab = &PlaceShip;
        WorldClock = 100.0f;
    }
    void TearDown() override
    {
        // The lighthouses leave the scene before their last reference goes.
        for (const Ref<PirateLighthouseEntity>& lighthouse : lighthouses)
            m_objects->RemoveObject(lighthouse.Get());
        lighthouses.clear();
        // The services, like the camera pointer below, outlive the fixture. Left set, they would
        // lead a later test to this one's placer and to a camera that has been destroyed.
        PirateLighthouseEntity::GetServices().placePrefab = nullptr;
        IGameCamera::Set(nullptr);
        WorldClock = 0.0f;
        delete GameObjectManager::InstanceIfExists();
        LevelConfig::ReleaseInstance();
        Config::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    // The level's planet type; the coastline's second value is column 3.
    void Level(const char* planet)
    {
        dir.Write("levels/pirates.xml", std::string(R"(<level name="p" horizont="8"><params><planetType value=")") +
                                            planet + R"("/><coastline value="20,3"/></params></level>)");
        // SetUp has already loaded a level when a test calls this again, so the old instance is
        // dropped and the new description is read into an empty one. The call has to come before
        // Make for the lighthouse to start on that planet.
        LevelConfig::ReleaseInstance();
        LevelConfig::Instance()->ReadDescription(String("levels/pirates.xml"));
    }
    // A lighthouse of a template with the pieces (empty: none), awoken and started.
    PirateLighthouseEntity* Make(const char* parts, const char* books)
    {
        // The parts and their books are two comma lists matched by position. A skin name is put
        // together from the planet's prefix, the part and, while it is unbuilt, the postfix:
        // "forest_" + "tower" + "_ruins" becomes "forest_tower" once the part is built.
        const std::string xml = std::string(R"(<item name="lighthouse" size="1,4"><params>
            <param name="parts" value=")") +
                                parts + R"("/><param name="parts_books" value=")" + books +
                                R"("/><param name="common_part" value="base"/>
            <param name="forest_prefix" value="forest_"/><param name="winter_prefix" value="winter_"/>
            <param name="ruins_postfix" value="_ruins"/><param name="activator" value="flare"/>
            <param name="ship" value="pirate_ship"/><param name="tutorial" value="pirate_ship"/></params>
            <states><state name="inactive" loop="true"/><state name="active" loop="true"/>
            <state name="on" loop="true"/><state name="off" loop="true"/></states></item>)";
        engXml document;
        EXPECT_TRUE(document.Parse(xml.c_str()));
        Ref<Item> item(new Item());
        item->LoadFromXml(document.GetRoot());
        // SetItem is given a bare pointer, so the fixture keeps a reference to the template for as
        // long as the lighthouse may use it.
        items.push_back(item);
        Ref<PirateLighthouseEntity> lighthouse(new PirateLighthouseEntity());
        // This reference owns the lighthouse. The pointer that Make returns is therefore good
        // until TearDown clears the list.
        lighthouses.push_back(lighthouse);
        lighthouse->SetItem(item.Get());
        lighthouse->GetTransform()->SetPosition(vec2f(150.0f, 420.0f));
        // Two frames of zero length carry the lighthouse through its awakening and its start
        // without using up any time.
        Step(0.0f);
        Step(0.0f);
        return lighthouse.Get();
    }
    // One frame of the scene, and of the lighthouses, which the world's entity pass updates.
    void Step(float dt)
    {
        m_objects->Update(dt);
        for (const Ref<PirateLighthouseEntity>& lighthouse : lighthouses)
            lighthouse->Update(dt);
    }
    void Craft(const char* name)
    {
        // Crafting reaches the lighthouse as a global event that carries the resource's index, so
        // no inventory is needed. The result of the lookup is used at once, so the name must be
        // one of the resources loaded in SetUp.
        SendGlobalEvent(HashString("Inventory_Voduv"), VoduvResource::FindByName(HashString(name))->index);
    }
    Recipe* RecipeOf(const char* name) { return VoduvResource::FindByName(HashString(name))->GetRecipe(); }
    // The -1 is the fallback when the value cannot be read as a number, which keeps it apart from
    // any level a ship would set.
    int32_t ShipLevel() { return Blackboard::GetValue(HashString("pirate_ship_level")).AsInt(-1); }
    int32_t DroppedScrolls()
    {
        // A freshly dropped scroll may still be waiting in the pending list, so both lists are
        // searched, and the set keeps an object found in both from counting twice. Destroyed drops
        // are left out, since they can stay listed for a while.
        std::set<const GameObject*> marked;
        for (const auto* list : {&m_objects->GetObjects(), &m_objects->GetPending()})
            for (GameObject* object : *list)
                if (auto* drop = dynamic_cast<DynamicEntity*>(object); drop && !drop->IsDestroyed() && drop->IsMarked())
                    marked.insert(drop);
        return static_cast<int32_t>(marked.size());
    }
    // Night, the camera's left edge past column 3 + 10, 20 s after the lighthouse turned on.
    void ReadyForAShip(PirateLighthouseEntity& lighthouse)
    {
        world.SetDayPhase(PirateLighthouseEntity::kNightPhase);
        // The offset is negative when the camera has moved right. The coast at column 3 plus 10
        // screen columns makes 13 columns, or 780 pixels, and the extra pixel takes the view just
        // past that limit.
        world.SetCameraOffset(-(13.0f * 60.0f + 1.0f), 0.0f);
        // The time is counted from the activation, so the lighthouse must have been turned on with
        // the flare before this helper is called.
        WorldClock = lighthouse.GetActivationTime() + 20.5f;
    }

    GameObjectManager* m_objects = nullptr;
    GameObject* board = nullptr;
    RecordingCamera camera;
    std::vector<Ref<Item>> items;
    std::vector<Ref<PirateLighthouseEntity>> lighthouses;
};
} // namespace

TEST_F(LighthouseTest, WithoutPartsItShinesAtOnce)
{
    PirateLighthouseEntity* lighthouse = Make("", "");
    // With an empty parts list there is nothing left to rebuild, so the two frames inside Make
    // already bring it to the active state with its light on.
    EXPECT_TRUE(lighthouse->IsState(PirateLighthouseEntity::kActive));
    ASSERT_NE(lighthouse->GetLightObject(), nullptr);
    EXPECT_TRUE(lighthouse->GetLightObject()->IsActiveSelf());
    EXPECT_TRUE(lighthouse->HasTag(HashString("dig_obstacle")));
}

TEST_F(LighthouseTest, EachBookBuildsItsPartOnceAndTheLastDropsTheActivatorsRecipe)
{
    // The middle book has no resource and is dropped before the lists are matched, so "lamp_book"
    // belongs to "lamp" and not to a third piece.
    PirateLighthouseEntity* lighthouse = Make("tower,lamp", "tower_book,missing_book,lamp_book");
    ASSERT_EQ(lighthouse->GetPartBooks().size(), 2u) << "a book without a definition is left out";
    EXPECT_FALSE(lighthouse->IsState(PirateLighthouseEntity::kActive));
    EXPECT_EQ(lighthouse->GetSkinNames(),
              (std::vector<String>{String("forest_base"), String("forest_tower_ruins"), String("forest_lamp_ruins")}));

    // The recipe is opened first; otherwise the check that it is unavailable after crafting could
    // pass without the lighthouse having locked it.
    RecipeOf("tower_book")->SetEnabled(true);
    Craft("tower_book");
    EXPECT_EQ(lighthouse->GetBuilt(), (std::vector<uint8_t>{1, 0}));
    EXPECT_FALSE(RecipeOf("tower_book")->IsAvailable()) << "the book is locked";
    EXPECT_EQ(VoduvResource::FindByName(HashString("tower_book"))->enabled, 0) << "and no longer usable";
    ASSERT_EQ(camera.scrolls.size(), 1u);
    EXPECT_TRUE(camera.scrolls[0].second) << "forced";

    // Again: nothing more is built, but the book is locked and the camera scrolls all the same.
    RecipeOf("tower_book")->SetEnabled(true);
    // The part is already built, so the flags stay {1, 0}. Locking the book and scrolling the
    // camera don't depend on whether something was built, and the scroll count goes from 1 to 2.
    Craft("tower_book");
    EXPECT_EQ(lighthouse->GetBuilt(), (std::vector<uint8_t>{1, 0}));
    EXPECT_FALSE(RecipeOf("tower_book")->IsAvailable());
    EXPECT_EQ(camera.scrolls.size(), 2u);
    EXPECT_EQ(DroppedScrolls(), 0);

    // The activator is made unusable here so that the 1 found after the last part can only have
    // come from the lighthouse.
    VoduvResource::FindByName(HashString("flare"))->enabled = 0;
    // This is the last missing part. The skins lose their postfix, and the activator's recipe is
    // opened and dropped as a scroll.
    Craft("lamp_book");
    EXPECT_EQ(lighthouse->GetSkinNames(),
              (std::vector<String>{String("forest_base"), String("forest_tower"), String("forest_lamp")}));
    EXPECT_TRUE(RecipeOf("flare")->IsAvailable()) << "the activator's recipe is open";
    EXPECT_EQ(VoduvResource::FindByName(HashString("flare"))->enabled, 1) << "and the activator usable";
    EXPECT_EQ(DroppedScrolls(), 1);
    // The recipe is open by now, so a direct call adds nothing and the count stays at 1.
    lighthouse->DropRecipe();
    EXPECT_EQ(DroppedScrolls(), 1) << "an open recipe drops no second scroll";
}

TEST_F(LighthouseTest, OnAColdPlanetEverySkinIsAWinterOne)
{
    Level("usual_cold");
    // The prefix comes from the planet, so the common part and the ruined one both switch to
    // "winter_"; only the unbuilt part has the postfix.
    PirateLighthouseEntity* lighthouse = Make("tower", "tower_book");
    EXPECT_TRUE(lighthouse->IsWinter());
    EXPECT_EQ(lighthouse->GetSkinNames(), (std::vector<String>{String("winter_base"), String("winter_tower_ruins")}));
}

TEST_F(LighthouseTest, AShipComesOnlyAtNightWithTheCoastOutOfView)
{
    PirateLighthouseEntity* lighthouse = Make("", "");
    // The flare is the template's activator. Crafting it takes the active lighthouse to the on
    // state and starts the wait for a ship.
    Craft("flare");
    ASSERT_TRUE(lighthouse->IsState(PirateLighthouseEntity::kOn));
    ASSERT_TRUE(lighthouse->IsActivated());

    struct Case
    {
        const char* what;
        int32_t phase;
        float cameraX;
        float wait;
    };
    // Each row breaks exactly one condition and meets the other two. Phase 3 is night, the offset
    // -780 lies right on the 13-column limit and still counts as in view while -781 is past it,
    // and 19.5 s is just short of the wait that 20.5 s satisfies.
    const Case blocked[] = {
        {"by day", 0, -781.0f, 20.5f},
        {"the coast in view", 3, -780.0f, 20.5f},
        {"too soon", 3, -781.0f, 19.5f},
    };
    for (const Case& c : blocked)
    {
        SCOPED_TRACE(c.what);
        world.SetDayPhase(c.phase);
        world.SetCameraOffset(c.cameraX, 0.0f);
        WorldClock = lighthouse->GetActivationTime() + c.wait;
        Step(0.1f);
        EXPECT_TRUE(g_prefabs.empty());
        // A blocked frame must not use up the activation, or the later rows and the ship at the
        // end could not work.
        EXPECT_TRUE(lighthouse->IsActivated());
    }

    // A ship that is still there keeps the next one away.
    auto* old = new GameObject(String("old"), true, false);
    // The lighthouse recognises a ship by this tag, so any object that carries it holds the next
    // one back even though night, view and wait are all right.
    old->AddTag(HashString("pirate_ship"));
    ReadyForAShip(*lighthouse);
    Step(0.1f);
    EXPECT_TRUE(g_prefabs.empty());
    GameObject::Destroy(old);
    // Nothing but the old ship has changed since the last frame, so its removal alone lets the new
    // one come.
    Step(0.1f);

    // The column is the coast's 3 and the row is the horizon's 8.
    EXPECT_EQ(g_prefabs, (std::vector<std::string>{"pirate_ship@3,8"}));
    EXPECT_FALSE(lighthouse->IsActivated());
    // The blackboard held no level before, and the first ship raises it to 1.
    EXPECT_EQ(ShipLevel(), 1);
    ASSERT_NE(g_ship, nullptr);
    EXPECT_TRUE(g_ship->HasTag(HashString("pirate_ship")));
    EXPECT_EQ(camera.animations.Count(), 1u) << "the camera shakes";
    // The glide to the ship after 2 s.
    const size_t scrolls = camera.scrolls.size();
    // Twenty-five frames of 0.1 s are 2.5 s, safely past the 2 s delay. The single new scroll is
    // not forced, unlike the one after building a part. The conditions for a ship still hold
    // during these frames, yet none follows.
    for (int i = 0; i < 25; ++i)
        Step(0.1f);
    ASSERT_EQ(camera.scrolls.size(), scrolls + 1);
    EXPECT_FALSE(camera.scrolls.back().second);
    EXPECT_EQ(g_prefabs.size(), 1u) << "one ship for one activation";
}

TEST_F(LighthouseTest, AMissingPrefabRaisesTheLevelButLeavesTheLighthouseOn)
{
    // SetUp has installed the placer that succeeds, so it is replaced before the lighthouse makes
    // its call.
    PirateLighthouseEntity::GetServices().placePrefab = &PlaceNothing;
    Blackboard::SetValue(HashString("pirate_ship_level"), SimpleVariant(2));
    PirateLighthouseEntity* lighthouse = Make("", "");
    Craft("flare");
    ReadyForAShip(*lighthouse);
    Step(0.1f);
    EXPECT_EQ(g_prefabs, (std::vector<std::string>{"pirate_ship"}));
    // The level goes from 2 to 3 although no ship came. The activation is used up as well, so the
    // lighthouse stays on without asking for another one.
    EXPECT_EQ(ShipLevel(), 3);
    EXPECT_FALSE(lighthouse->IsActivated());
    EXPECT_TRUE(lighthouse->IsState(PirateLighthouseEntity::kOn));
}

TEST_F(LighthouseTest, TurningOffDropsTheRecipeAgain)
{
    PirateLighthouseEntity* lighthouse = Make("", "");
    Craft("flare");
    EXPECT_FALSE(RecipeOf("flare")->IsAvailable()) << "the activator is used up";
    // Crafting the flare locked its recipe, so turning off finds it closed, opens it again and
    // drops one scroll. The player can then craft another flare.
    lighthouse->TurnOff();
    EXPECT_TRUE(lighthouse->IsState(PirateLighthouseEntity::kOff));
    EXPECT_TRUE(RecipeOf("flare")->IsAvailable());
    EXPECT_EQ(DroppedScrolls(), 1);
    // A lighthouse that is off must still be found by the static lookup.
    EXPECT_EQ(PirateLighthouseEntity::Find(), lighthouse);
}

TEST_F(LighthouseTest, TheRecordKeepsThePiecesAndTheCall)
{
    PirateLighthouseEntity* lighthouse = Make("tower,lamp", "tower_book,lamp_book");
    // Only the second part is built, so the saved flags are 0, 1, and a record that mixed up the
    // order would show. The flare is accepted although the tower is still a ruin.
    Craft("lamp_book");
    Craft("flare");
    MemoryByteStream saved;
    lighthouse->SaveState(saved);
    const std::vector<uint8_t>& bytes = saved.Bytes();
    ASSERT_GE(bytes.size(), 7u);
    // The lighthouse writes its own data last, in seven bytes: the number of parts as four bytes
    // with the lowest first (2, 0, 0, 0), one byte for each part (0, 1), and the activation (1).
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 7, bytes.end()), (std::vector<uint8_t>{2, 0, 0, 0, 0, 1, 1}))
        << "two parts, the lamp built, activated";

    // This lighthouse has no template, so its two part flags can have come from the record alone.
    Ref<PirateLighthouseEntity> again(new PirateLighthouseEntity());
    // Reading has to begin at the first byte, and the stream still stands where saving left it.
    saved.Rewind();
    ASSERT_TRUE(again->LoadState(saved));
    EXPECT_EQ(again->GetBuilt(), (std::vector<uint8_t>{0, 1}));
    EXPECT_TRUE(again->IsActivated());
    MemoryByteStream resaved;
    again->SaveState(resaved);
    // The state comes back as the one to enter at the next frame; the lighthouse's own part
    // is written again as it was read.
    EXPECT_EQ(again->GetPendingState().Hash(), PirateLighthouseEntity::kOn.Hash());
    const std::vector<uint8_t>& againBytes = resaved.Bytes();
    ASSERT_GE(againBytes.size(), 7u);
    EXPECT_EQ(std::vector<uint8_t>(againBytes.end() - 7, againBytes.end()),
              std::vector<uint8_t>(bytes.end() - 7, bytes.end()));

    // Cut anywhere in the lighthouse's own part, the record is refused.
    for (size_t cut = bytes.size() - 7; cut < bytes.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        Ref<PirateLighthouseEntity> shortened(new PirateLighthouseEntity());
        MemoryByteStream in(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
        EXPECT_FALSE(shortened->LoadState(in));
    }
}
