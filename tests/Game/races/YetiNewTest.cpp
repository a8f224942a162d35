// The yeti: its identity captive and freed (and hostile in an older lobby's match) and the colours
// it is drawn in, freeing on normal and "pvp" levels, the release and "you_free", cages with and
// without skins and the liberator counted where the yeti is driven, the collect order, delivery and
// its throttle, death with cargo, the dig search and its messages, thinking, and the save and
// network records.
#include "Source/Game/races/YetiNew.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/AI_TaskDig.h"
#include "Source/Game/ai/AI_TaskGoto.h"
#include "Source/Game/ai/AI_TaskMoves.h"
#include "Source/Game/ai/CharTask.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/ai/PathPoint.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/buildings/MainWarehouseEntity.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/MPortal.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/Lobby.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/MaskSprite.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/WorldCell.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "core/SaveVersion.h"
#include "framework/engDraw.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/Game/dwarves/FakeAnimation.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace creaturetest;

namespace
{
// The fixture gives each test a fresh painted world, three creature kinds and the managers a yeti
// needs. A test places yetis with MakeYeti, picks the level with Level, and then calls the yeti's
// methods directly instead of running a game loop. Level parameters must be set before Free,
// because freeing looks at them to decide between a pet and a free yeti.
class YetiNewTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        // The base set-up goes first because world, Paint, Creatures and dir are all inherited
        // from it and used in the lines below.
        CreatureWorldTest::SetUp();
        // A 40 by 30 world: open above row 20, rock below; the centre is (20, 15).
        std::vector<std::string> rows(30, std::string(40, '.'));
        // Rows count downwards, so rows 20 to 29 are rock and row 19 is the lowest open one. That
        // is why nearly all creatures here are placed at y = 19: they stand on the floor there.
        for (size_t y = 20; y < rows.size(); ++y)
            rows[y] = std::string(40, '#');
        Paint(rows);
        CurrentWorld = &world;
        // The numbers and skins come back in the expectations: an attack of 3 gives a dig strike
        // of 6, and "wild" and "tame" tell a free yeti from a pet. Only yeti_skins has a skins
        // list, which decides what a cage does to it. The dwarfish kind is a plain monster that
        // stands in for a dwarf.
        Creatures(R"(
            <creature name="yeti_new"><params><ai value="yeti_new"/><healt value="60"/><height value="50"/>
                <width value="40"/><attack value="3"/><walk_speed value="50"/><climbs_speed value="30"/><free_skin value="wild"/>
                <pet_skin value="tame"/></params>
                <animations><ani name="stop_cargo" ani="none"/></animations></creature>
            <creature name="yeti_skins"><params><ai value="yeti_new"/><skins value="grey,brown"/></params></creature>
            <creature name="dwarfish"><params><healt value="50"/><height value="40"/><width value="30"/></params></creature>)");
        EnemyManager::Instance();
        // The delivery timer is half of this value, so the tests that order a delivery expect
        // exactly 2.0. Changing it here means changing those expectations as well.
        Config::Instance()->doagaintime = 4.0f;
        Random::Seed(3);
    }
    void TearDown() override
    {
        // The singletons are released while the fixture's world still exists, and the base tears
        // down last. CurrentWorld is a global, so it is cleared here; otherwise it would go on
        // pointing into a fixture that is destroyed once the test ends.
        LevelConfig::ReleaseInstance();
        EnemyManager::ReleaseInstance();
        CurrentWorld = nullptr;
        CreatureWorldTest::TearDown();
    }
    // Creates a creature by its kind name and flushes the pending objects before handing it out,
    // so the caller gets one that is already in the object list. The cast gives null when the
    // creature is of another class, which is why callers assert on the result. Callers do not
    // delete the yetis, so several made in one test share the world.
    YetiNew* MakeYeti(const vec2i& cell = vec2i(20, 19), const char* kind = "yeti_new")
    {
        Creature* made = MonstersManager::Instance()->CreateCreature(String(kind), cell, true, nullptr);
        m_objects->FlushPending();
        return dynamic_cast<YetiNew*>(made);
    }
    // Writes a one-level file with the given parameters and loads it as the current level. The old
    // instance is released first. The new object's pointer is not kept here, since it is reached
    // and released through the class itself, as TearDown does. Calling it again within a test
    // replaces the level.
    void Level(const std::string& params)
    {
        dir.Write("levels/yeti.xml", "<level name=\"y\"><params>" + params + "</params></level>");
        LevelConfig::ReleaseInstance();
        new LevelConfig(String("levels/yeti.xml"));
    }
};
} // namespace

// Compares one yeti before and after Free. Hostility turns to hostile while the clan becomes the
// dwarfs', so hostility alone does not tell whose side a yeti is on; the clan has to be read with
// it.
TEST_F(YetiNewTest, ACaptiveIsANeutralPrisonerAndAFreedYetiIsOnTheColonysSide)
{
    YetiNew* yeti = MakeYeti();
    ASSERT_NE(yeti, nullptr);
    EXPECT_EQ(yeti->GetType(), YetiNew::kTypeYeti);
    EXPECT_EQ(yeti->GetHostility(), IEnemyBase::kNeutral);
    EXPECT_EQ(yeti->GetClan(), YetiNew::kClanCaptive);
    EXPECT_EQ(yeti->GetCargo(), -1);
    EXPECT_EQ(yeti->GetRoamCell(), vec2i(20, 19)) << "the skin put on at creation notes the cell";
    EXPECT_EQ(yeti->GetFreeSkin(), String("wild"));
    EXPECT_EQ(yeti->GetPetSkin(), String("tame"));
    EXPECT_TRUE(EnemyManager::Instance()->IsActive(yeti));

    yeti->Free();
    EXPECT_EQ(yeti->GetFreedState(), 1);
    EXPECT_EQ(yeti->GetHostility(), IEnemyBase::kHostile);
    EXPECT_EQ(yeti->GetClan(), Monster::kClanDwarfs);
    EXPECT_FALSE(EnemyManager::Instance()->IsActive(yeti)) << "a freed yeti leaves the attackables";
    // No level is loaded here, so freeing draws by chance whether the yeti becomes free or a pet.
    // The expected skin therefore follows the outcome instead of being fixed.
    EXPECT_EQ(yeti->GetSkin(), yeti->IsFree() ? String("wild") : String("tame"));
    EXPECT_FALSE(yeti->IsHostileHere()) << "only another machine's yeti in a lobby match";
}

// Four things must hold together for a hostile yeti: it is freed, it is another machine's copy, a
// lobby exists that is not dismissed, and this machine does not own the lobby's world. The first
// case meets all four and each of the others breaks exactly one.
TEST_F(YetiNewTest, AnotherMachinesFreedYetiIsHostileOnlyInAnOlderLobbysMatchAwayFromItsServer)
{
    enum LobbyKind
    {
        kNoLobby,
        kAtAPeer,
        kAtTheServer,
        kClosed
    };
    struct Case
    {
        bool freed, replica;
        LobbyKind lobby;
        bool hostile;
        const char* what;
    };
    const Case cases[] = {
        {true, true, kAtAPeer, true, "another machine's freed yeti in a match, seen by a peer"},
        {true, true, kAtTheServer, false, "the same seen by the lobby's server"},
        {true, true, kClosed, false, "after the game closed the lobby"},
        {true, true, kNoLobby, false, "without a lobby"},
        {true, false, kAtAPeer, false, "this machine's own freed yeti"},
        {false, true, kAtAPeer, false, "another machine's captive"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Without a lobby nothing is created at all, so that case checks that the yeti copes with
        // an absent instance. It relies on the previous pass having destroyed its lobby at the end
        // of the loop.
        if (c.lobby != kNoLobby)
        {
            Lobby* lobby = Lobby::CreateInstance();
            lobby->SetWorldOwner(c.lobby == kAtTheServer);
            lobby->SetDismissed(c.lobby == kClosed);
        }
        YetiNew* yeti = MakeYeti(vec2i(20, 19));
        ASSERT_NE(yeti, nullptr);
        if (c.freed)
            yeti->Free();
        // The copy flag is set only after Free, so the yeti is freed as this machine's own and
        // then passed off as another machine's. The questions below are answered from the flag's
        // present value.
        yeti->SetNetworkReplica(c.replica);
        EXPECT_EQ(yeti->IsHostileHere(), c.hostile);
        EXPECT_EQ(yeti->GetType(), c.hostile ? YetiNew::kTypeHostileYeti : YetiNew::kTypeYeti);
        // The clan has three outcomes and hostility towards this machine is tested first: a
        // hostile yeti counts with the monsters although it is freed. Only then does being freed
        // put it with the dwarfs, and what is left is a captive.
        const int32_t side = c.hostile ? Monster::kClanMonsters
                             : c.freed ? Monster::kClanDwarfs
                                       : YetiNew::kClanCaptive;
        EXPECT_EQ(yeti->GetClan(), side);
        EXPECT_EQ(yeti->GetHostility(), c.freed ? IEnemyBase::kHostile : IEnemyBase::kNeutral);
        Lobby::DestroyInstance();
    }
}

namespace
{
// An animation that notes the drawing colour it is drawn with.
class ColourNotingAnimation : public FakeAnimation
{
public:
    // The colour has to be noted during the draw itself, because the yeti restores the drawing
    // colour afterwards and nothing of the tint could be read once Draw has returned.
    void Draw(const vec2f&, float, bool, int32_t) override { colours.push_back(engDraw::Instance()->GetColor()); }
    std::vector<Color4i> colours;
};
} // namespace

TEST_F(YetiNewTest, AHostileYetiIsDrawnReddishAndAnotherMachinesPetGreenOnTheLobbysServer)
{
    enum Kind
    {
        kCaptive,
        kHostileCopy,
        kPetCopyAtTheServer,
        kOwnPetAtTheServer,
        kFreeCopyAtTheServer
    };
    struct Case
    {
        Kind kind;
        Color4i drawn;
        const char* what;
    };
    // The yeti's colour is multiplied into the drawing colour, which is given back afterwards.
    const Color4i before(200, 200, 200, 255);
    // Starting from 200 instead of full white tells multiplying from replacing. The reddish tint
    // leaves red at 200 and lowers green to 86 and blue to 64; the green one leaves green at 200
    // and takes red and blue to 0. A colour that was simply set would not keep the 200.
    const Case cases[] = {
        {kCaptive, before, "a captive: as it is"},
        {kHostileCopy, Color4i(200, 86, 64, 255), "another machine's freed yeti on a peer: reddish"},
        {kPetCopyAtTheServer, Color4i(0, 200, 0, 255), "another machine's pet on the lobby's server: green"},
        {kOwnPetAtTheServer, before, "the server's own pet: as it is"},
        {kFreeCopyAtTheServer, before, "another machine's free yeti on the server: as it is"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.kind != kCaptive)
        {
            Lobby* lobby = Lobby::CreateInstance();
            // Only the hostile copy is looked at from a peer. In the other lobby cases this
            // machine owns the world, which keeps a freed copy from being hostile, so the pet and
            // free colours can be told apart there.
            lobby->SetWorldOwner(c.kind != kHostileCopy);
        }
        YetiNew* yeti = nullptr;
        // Freeing draws its outcome, so yetis are made until one of the wanted sort appears. With
        // about two in five becoming free, 50 tries practically always suffice, and the assert
        // after the loop reports the case where they do not. A captive needs no draw and is taken
        // at once.
        for (int attempt = 0; attempt < 50 && !yeti; ++attempt)
        {
            YetiNew* made = MakeYeti(vec2i(20, 19));
            ASSERT_NE(made, nullptr);
            if (c.kind == kCaptive)
            {
                yeti = made;
                break;
            }
            made->Free();
            // A free yeti for the free case, a pet for the others (freeing draws which it becomes).
            if (made->IsFree() == (c.kind == kFreeCopyAtTheServer))
                yeti = made;
        }
        ASSERT_NE(yeti, nullptr);
        yeti->SetNetworkReplica(c.kind != kOwnPetAtTheServer && c.kind != kCaptive);
        auto* noting = new ColourNotingAnimation();
        // The list is held by reference, so the loop really replaces the yeti's own animations.
        // Every slot gets the same noting object, which means the test need not know which
        // animation the yeti happens to be playing when it is drawn.
        std::vector<Ref<IAnimation>>& animations = yeti->GetAnimations();
        for (Ref<IAnimation>& animation : animations)
            animation = Ref<IAnimation>(noting);
        engDraw::Instance()->SetColor(before);
        yeti->Draw(vec2f(0.0f, 0.0f));
        ASSERT_FALSE(noting->colours.empty());
        EXPECT_EQ(noting->colours.back(), c.drawn);
        EXPECT_EQ(engDraw::Instance()->GetColor(), before) << "the drawing colour is given back";
        Lobby::DestroyInstance();
    }
}

// With two in five free, 200 yetis give about 80. The bounds of 50 and 110 lie more than four
// standard deviations from that, so they catch a wrong chance without depending on the exact
// sequence the seed produces.
TEST_F(YetiNewTest, FreeingGivesFreeYetisByChanceButOnlyPetsOnAPvpLevel)
{
    int free = 0;
    for (int i = 0; i < 200; ++i)
    {
        // The column runs from 2 to 31 and starts over, which keeps all the yetis inside the 40
        // columns and on the floor however many are made.
        YetiNew* yeti = MakeYeti(vec2i(2 + i % 30, 19));
        yeti->Free();
        free += yeti->IsFree() ? 1 : 0;
    }
    EXPECT_GT(free, 50);
    EXPECT_LT(free, 110) << "about two in five";

    Level("<pvp/>");
    for (int i = 0; i < 40; ++i)
    {
        YetiNew* yeti = MakeYeti(vec2i(2 + i % 30, 19));
        // This half frees through the message instead of calling Free, so the message path is
        // covered too. At the usual chance, 40 pets in a row would come up about once in a billion
        // runs, so a pass shows that the level's rule was applied.
        yeti->OnMessage(String("you_free"), SimpleVariant(0));
        EXPECT_EQ(yeti->GetFreedState(), 1);
        EXPECT_TRUE(yeti->IsPet()) << "never free on a pvp level";
        EXPECT_EQ(yeti->GetSkin(), String("tame"));
    }
}

TEST_F(YetiNewTest, ACaptiveHoldsStillForADwarfOnItsWayToFreeIt)
{
    // The dwarf has only taken the job: its own captive id is still unset on the way.
    struct Case
    {
        const char* what;
        int32_t dwarfX;
        bool namesTheYeti;
        int32_t activity;
        bool held;
    } cases[] = {
        {"a dwarf three cells off whose release job names it", 23, true, Worker::kActivityFree, true},
        {"the same dwarf four cells off", 24, true, Worker::kActivityFree, false},
        {"a release job for another captive", 23, false, Worker::kActivityFree, false},
        {"a dwarf that has put the job aside", 23, true, AI::kActivityNone, false},
    };
    // The first case meets all the conditions: a release job that carries this yeti's id, the
    // release activity, and a distance of three cells. Each later case spoils one of them, for
    // example column 24, which is four cells from the yeti at 20.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        YetiNew* yeti = MakeYeti(vec2i(20, 19));
        // The job finds its captive by network id, so the yeti must have a real one before the
        // match means anything. The case with another captive simply uses the next id.
        ASSERT_NE(yeti->GetNetworkId(), 0u);
        yeti->SetMark(true, IEnemyBase::kMarkRelease);
        Worker dwarf(String("worker"), &world);
        dwarf.SetCell(c.dwarfX, 19);
        AIManager::Instance()->AddWorker(&dwarf);
        Ref<CharTask> job(new CharTask(20, 19, CharTask::kFree));
        job->objectId = c.namesTheYeti ? yeti->GetNetworkId() : yeti->GetNetworkId() + 1;
        dwarf.SetTask(job.Get());
        dwarf.SetActivity(c.activity);
        EXPECT_EQ(yeti->IsBeingFreed(), c.held);
        // The yeti is given an activity of its own first, so a timed idle seen after Update can
        // only have been put there by the hold. IsBeingFreed is asked before this and checks the
        // decision; the activity checks its effect.
        yeti->SetActivity(39);
        yeti->Update(0.1f);
        EXPECT_EQ(yeti->GetActivity() == AI::kActivityTimedIdle, c.held) << "held, it waits where it stands";
        // The worker lives on this block's stack while the manager was given its address. It has
        // to let go of the job and leave the manager before the block ends, or the next pass would
        // meet a pointer to a destroyed worker.
        dwarf.SetTask(nullptr);
        AIManager::Instance()->RemoveWorker(&dwarf);
    }
    AIManager::ReleaseInstance();
}

// The two halves are the two ends of one exchange. A copy's UpdateReplica turns a dwarf at work
// here into a named boolean on the yeti, and on the driving machine Update reads that boolean and
// holds the yeti. The test sets the value by hand in the second half, as no network runs between
// them.
TEST_F(YetiNewTest, ACopyBeingFreedHereTellsTheDrivingMachineWhichHoldsItStill)
{
    const uint32_t freeing = HashName(YetiNew::kFreeingParamName);
    // The copy: a dwarf of this machine at work on it sets the parameter, none clears it.
    for (const bool working : {true, false})
    {
        SCOPED_TRACE(working ? "a dwarf frees it" : "nobody frees it");
        YetiNew* copy = MakeYeti(vec2i(20, 19));
        copy->SetNetworkReplica(true);
        copy->SetMark(true, IEnemyBase::kMarkRelease);
        Worker dwarf(String("worker"), &world);
        dwarf.SetCell(21, 19);
        AIManager::Instance()->AddWorker(&dwarf);
        Ref<CharTask> job(new CharTask(20, 19, CharTask::kFree));
        job->objectId = copy->GetNetworkId();
        dwarf.SetTask(job.Get());
        dwarf.SetActivity(working ? Worker::kActivityFree : AI::kActivityNone);
        copy->UpdateReplica(0.1f);
        // The second argument is the answer given when the parameter is not set, and it is
        // deliberately the opposite of what is expected. With nobody at work the default would be
        // true, so the check passes only if the copy really wrote false.
        EXPECT_EQ(copy->GetBool(freeing, !working), working);
        dwarf.SetTask(nullptr);
        AIManager::Instance()->RemoveWorker(&dwarf);
    }
    AIManager::ReleaseInstance();
    // The driving machine: the parameter alone holds its yeti, with no dwarf of its own near.
    for (const bool told : {true, false})
    {
        SCOPED_TRACE(told ? "told" : "not told");
        YetiNew* yeti = MakeYeti(vec2i(10, 19));
        yeti->SetBool(freeing, told);
        yeti->SetActivity(39);
        yeti->Update(0.1f);
        EXPECT_EQ(yeti->GetActivity() == AI::kActivityTimedIdle, told);
        // The queue is only examined for the yeti that was told to wait. The other may think
        // during its update and queue something, so nothing is demanded of it.
        EXPECT_TRUE(!told || yeti->GetQueue().empty()) << "its queue is cleared";
    }
}

TEST_F(YetiNewTest, ACageWithSkinsDressesTheCaptiveAndItsOpeningFreesIt)
{
    struct Case
    {
        const char* kind;
        bool skins;
    };
    // The two kinds take different routes to the same end. With a skins list the first update only
    // dresses the captive, and it takes the opening plus another update to free it. Without one,
    // the first update frees it even though SetCaged(true) was just called, and it clears the
    // caged flag as well.
    for (const Case& c : {Case{"yeti_skins", true}, Case{"yeti_new", false}})
    {
        YetiNew* yeti = MakeYeti(vec2i(10, 19), c.kind);
        ASSERT_NE(yeti, nullptr) << c.kind;
        yeti->SetCaged(true);
        yeti->Update(0.0f);
        if (c.skins)
        {
            EXPECT_EQ(yeti->GetFreedState(), 0) << "caged with skins: still a captive";
            EXPECT_TRUE(yeti->GetSkin() == String("grey") || yeti->GetSkin() == String("brown"));
            yeti->SetCaged(false);
            yeti->Update(0.0f);
        }
        EXPECT_EQ(yeti->GetFreedState(), 1) << c.kind << ": an opened cage (or one without skins) frees it";
        EXPECT_FALSE(yeti->IsCaged());
    }
}

TEST_F(YetiNewTest, APetTakesItsItemAndDeliversOneUnitOnTheWarehouseThrottled)
{
    // The delivery goal is a warehouse entity at (25, 19), five cells along the floor from the
    // yeti. Its item is recognised by the "warehouse" property text. The entity is handed to the
    // world here and taken out again at the end of the test.
    Ref<Item> item(new Item());
    item->properties.ParseText(String("warehouse"));
    Ref<MainWarehouseEntity> warehouse(new MainWarehouseEntity());
    warehouse->SetItem(item.Get());
    warehouse->SetCellXY(25, 19);
    world.ReturnItemEntity(warehouse.Get());
    const int32_t wool = world.FindResourceIndex(HashString("wool"));
    ASSERT_GE(wool, 0);

    YetiNew* yeti = MakeYeti(vec2i(20, 19));
    ASSERT_NE(yeti, nullptr);
    EXPECT_FALSE(yeti->IsFreeForCarry()) << "a captive carries nothing";
    // The pvp level makes sure that Free gives a pet; otherwise the test would hang on a random
    // draw. The captive was asked about carrying before this, while it was still a prisoner.
    Level("<pvp/>");
    yeti->Free();
    EXPECT_TRUE(yeti->IsFreeForCarry());

    // Taken up: the cargo and one delivery order home; a second order waits for the timer.
    yeti->SetCargo(wool);
    yeti->OrderDelivery();
    EXPECT_FLOAT_EQ(yeti->GetCargoTimer(), 2.0f) << "half of doagaintime";
    ASSERT_EQ(yeti->GetQueue().size(), 1u);
    EXPECT_NE(dynamic_cast<AI_TaskGoto*>(yeti->GetQueue().front()), nullptr);
    yeti->OrderDelivery();
    EXPECT_EQ(yeti->GetQueue().size(), 1u) << "throttled";
    EXPECT_FALSE(yeti->IsFreeForCarry()) << "a pet with cargo takes no more";

    // Away from the warehouse nothing is delivered; on its cell exactly one unit.
    const int32_t before = world.GetStockCount(wool);
    EXPECT_FALSE(yeti->TryDeliver());
    // The yeti is put on the warehouse cell directly instead of walking its queued order, since
    // only the delivery is under test. TryDeliver gives one unit and sets the cargo back to -1, so
    // the second call finds nothing to hand over and the stock stays at one more than before.
    yeti->SetCell(25, 19);
    EXPECT_TRUE(yeti->TryDeliver());
    EXPECT_EQ(world.GetStockCount(wool), before + 1);
    EXPECT_EQ(yeti->GetCargo(), -1);
    EXPECT_FALSE(yeti->TryDeliver());
    EXPECT_EQ(world.GetStockCount(wool), before + 1);
    world.TakeItemEntity(warehouse.Get());
}

TEST_F(YetiNewTest, TheCarriedResourceIsDrawnAtItsSlotLitAsTheYetiIs)
{
    // The picture is 32 by 16 and resourcesize is set to 24 below. The larger side decides the
    // scale, 24 / 32 = 0.75, and both axes use it, so the icon is drawn 24 by 12 and keeps its
    // shape.
    engine.AddPicture(u"gfx/icons/wool", 32, 16);
    engine.existing.insert(u"gfx/icons/wool.png");
    const int32_t wool = world.FindResourceIndex(HashString("wool"));
    VoduvResource* resource = VoduvResource::Get(wool);
    ASSERT_NE(resource, nullptr);
    // The resource comes from a shared table that outlives this test, so its icon is kept here and
    // put back at the end. Without that, later users would draw this test's picture.
    const Ref<MaskSprite> kept = resource->icon;
    resource->icon = MaskSprite::Create("gfx/icons/wool", "");
    Config::Instance()->resourcesize = 24;
    YetiNew* yeti = MakeYeti(vec2i(20, 19));
    ASSERT_NE(yeti, nullptr);
    SpineAnimationEntity::SlotGeom geom;
    geom.x = 100.0f;
    geom.y = 50.0f;
    engine.calls.clear();
    yeti->DrawCargo(geom);
    EXPECT_TRUE(engine.Calls("Draw").empty()) << "nothing without cargo";

    yeti->SetCargo(wool);
    // The same cargo is drawn once in the open row 19 and once inside the rock at row 25. The
    // expected colour is read from the world's light at the yeti's position after each move, and
    // the darker second cell shows that the light is really applied.
    for (const vec2i cell : {vec2i(20, 19), vec2i(20, 25)})
    {
        SCOPED_TRACE(cell.y);
        yeti->SetCell(cell.x, cell.y);
        const Color3i light = world.GetRenderLight(yeti->GetPosition());
        if (cell.y == 25)
        {
            ASSERT_LT(light.r + light.g + light.b, 3 * 255) << "inside the rock it is darker";
        }
        engine.calls.clear();
        yeti->DrawCargo(geom);
        const std::vector<std::string> colours = engine.Calls("SetColor");
        ASSERT_FALSE(colours.empty());
        EXPECT_EQ(colours.back(), "SetColor " + std::to_string(light.r) + " " + std::to_string(light.g) + " " +
                                      std::to_string(light.b) + " 255");
        ASSERT_EQ(engine.Calls("DrawImageEx").size(), 1u);
        // Searching backwards from position 0 and finding the text at 0 means that the call starts
        // with it. Only the frame, place, angle and scale arguments are compared, and whatever
        // follows them is left open.
        EXPECT_EQ(engine.Calls("DrawImageEx")[0].rfind("DrawImageEx 1 100 50 0 0.75 0.75", 0), 0u)
            << engine.Calls("DrawImageEx")[0] << ": fitted to 24 by its larger side";
        EXPECT_EQ(*resource->icon->GetColor(), Color4i(255, 255, 255, 255)) << "the shared icon keeps its colour";
    }
    resource->icon = kept;
}

TEST_F(YetiNewTest, TheDigSearchFindsHiddenRockNearTheYetiAndTheDigMessageKeepsToItsNeighbours)
{
    YetiNew* yeti = MakeYeti(vec2i(20, 19));
    ASSERT_NE(yeti, nullptr);
    // The cell (0, 0) stands for "nothing found" in this search, so a caller must compare with it
    // before digging.
    EXPECT_EQ(yeti->FindDigTarget(), vec2i(0, 0)) << "no rock is hidden";
    // One hidden rock cell below the floor, beside the yeti's reach; one hidden beyond 10 cells.
    world.GetCell(22, 20)->flags |= CellFlags::kHidden;
    world.GetCell(35, 20)->flags |= CellFlags::kHidden;
    // The search is repeated so that a random pick among candidates would show. The other hidden
    // cell at column 35 lies 15 columns from the yeti, beyond its reach, and must not turn up in
    // any of the ten answers.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(yeti->FindDigTarget(), vec2i(22, 20));
    // A rock that is not hidden is not dug.
    world.GetCell(22, 20)->flags &= static_cast<uint16_t>(~CellFlags::kHidden);
    EXPECT_EQ(yeti->FindDigTarget(), vec2i(0, 0));

    // The message carries its cell as a float pair. (23, 20) is three columns from the yeti at
    // (20, 19) and queues nothing, while (21, 20) touches it diagonally and is accepted.
    yeti->OnMessage(String("dig"), SimpleVariant(vec2f(23.0f, 20.0f)));
    EXPECT_TRUE(yeti->IsEmpty()) << "a cell farther than the neighbours is ignored";
    yeti->OnMessage(String("dig"), SimpleVariant(vec2f(21.0f, 20.0f)));
    ASSERT_EQ(yeti->GetQueue().size(), 1u);
    auto* dig = dynamic_cast<AI_TaskDig*>(yeti->GetQueue().front());
    ASSERT_NE(dig, nullptr);
    EXPECT_EQ(dig->cell, vec2i(21, 20));
    EXPECT_EQ(dig->strikeStrength, 6) << "twice the attack";
}

TEST_F(YetiNewTest, ACagedCaptiveNeverDigsAndAPetWithCargoOrdersItsDelivery)
{
    // A hidden rock right beside the yeti gives it something it could dig. Without it the loop
    // below would pass merely for lack of a target and prove nothing about the cage.
    world.GetCell(21, 20)->flags |= CellFlags::kHidden;
    YetiNew* yeti = MakeYeti(vec2i(20, 19));
    ASSERT_NE(yeti, nullptr);
    yeti->SetCaged(true);
    // Thinking can choose differently each time, so it is run thirty times, and both the queue and
    // the activity are searched for digging. The queue is emptied after each round with the task
    // manager's own Clear, named explicitly, so leftovers do not influence the next choice.
    for (int i = 0; i < 30; ++i)
    {
        yeti->Think();
        for (AI_TaskInterface* task : yeti->GetQueue())
            EXPECT_EQ(dynamic_cast<AI_TaskDig*>(task), nullptr);
        EXPECT_FALSE(yeti->GetActivity() == Activities::kActivityDig);
        yeti->AI_TaskManagerV2::Clear();
    }
    yeti->SetCaged(false);
    Level("<pvp/>");
    yeti->Free();
    yeti->SetCargo(world.FindResourceIndex(HashString("meat")));
    yeti->Think();
    EXPECT_FLOAT_EQ(yeti->GetCargoTimer(), 2.0f) << "the delivery order";
}

TEST_F(YetiNewTest, DeathWithCargoDropsItAndACaptiveDropsItsTarget)
{
    YetiNew* yeti = MakeYeti(vec2i(20, 19));
    ASSERT_NE(yeti, nullptr);
    auto* dwarf = new Monster(String("dwarfish"), &world);
    dwarf->LoadParams();
    dwarf->SetTypeCode(1);
    dwarf->SetCell(21, 19);
    m_objects->FlushPending();
    // One point of damage out of 60 health leaves the yeti alive, so the only thing observed is
    // whether the blow makes it pick the attacker as its target. The dwarf is deleted once that
    // has been checked.
    yeti->ApplyDamage(dwarf, 1.0f, 0);
    EXPECT_EQ(yeti->GetAttackTarget(), nullptr) << "a captive never fights";
    delete dwarf;

    yeti->SetCargo(world.FindResourceIndex(HashString("bone")));
    // The count is taken just before the death and compared with one more afterwards, so the test
    // shows exactly one drop whatever the world already held. The cargo goes back to -1, which
    // keeps the same load from being dropped twice.
    const size_t dropped = world.GetDroppedEntities().size();
    yeti->Die();
    EXPECT_EQ(yeti->GetCargo(), -1);
    EXPECT_EQ(world.GetDroppedEntities().size(), dropped + 1);
}

TEST_F(YetiNewTest, TheSaveRecordRoundTripsAndOlderOwnFilesHoldTheCreaturesAlone)
{
    YetiNew* yeti = MakeYeti(vec2i(12, 19));
    ASSERT_NE(yeti, nullptr);
    Level("<pvp/>");
    yeti->Free();
    yeti->SetCargo(world.FindResourceIndex(HashString("wool")));
    yeti->OrderDelivery();
    testsupport::MemoryByteStream out;
    yeti->SaveState(out);

    // The loading yeti starts as a captive without cargo in another cell, so each value checked
    // after the load must have come from the stream. Its roaming cell, for instance, changes from
    // its own to the saver's (12, 19).
    YetiNew* loaded = MakeYeti(vec2i(3, 19));
    {
        testsupport::MemoryByteStream in(out.Bytes());
        ASSERT_TRUE(loaded->LoadState(in));
    }
    EXPECT_EQ(loaded->GetCargo(), yeti->GetCargo());
    EXPECT_EQ(loaded->GetFreedState(), 1);
    EXPECT_FALSE(loaded->IsFree());
    EXPECT_EQ(loaded->GetRoamCell(), vec2i(12, 19));
    EXPECT_FLOAT_EQ(loaded->GetCargoTimer(), 2.0f);
    testsupport::MemoryByteStream again;
    loaded->SaveState(again);
    // Saving the loaded yeti again must give the same bytes. This catches a field that is written
    // but not read back, or read in another order, even if none of the getters above shows it.
    EXPECT_EQ(again.Bytes(), out.Bytes());

    // A cargo that names no resource reads as none; a cut record fails the load.
    std::vector<uint8_t> bad = out.Bytes();
    // The cargo stands at the head of the record, so changing the first two bytes turns it into a
    // value that matches no resource. The rest of the record stays intact, and the load must still
    // succeed.
    bad[0] = 0x77;
    bad[1] = 0x77;
    {
        testsupport::MemoryByteStream in(bad);
        YetiNew* odd = MakeYeti(vec2i(4, 19));
        ASSERT_TRUE(odd->LoadState(in));
        EXPECT_EQ(odd->GetCargo(), -1);
    }
    {
        testsupport::MemoryByteStream cut(std::vector<uint8_t>(out.Bytes().begin(), out.Bytes().begin() + 10));
        EXPECT_FALSE(MakeYeti(vec2i(5, 19))->LoadState(cut));
    }
    // This project's files from before the yeti's record: the creature's record alone.
    {
        // The scope makes loading behave as for a file one version older than the yeti's own
        // record, and it ends with this block. The qualified call below writes only the Monster
        // part, and the stream is rewound because writing left it at its end. The new yeti keeps
        // its starting values although the saver was a freed pet with wool.
        const FileUtils::LoadVersionScope scope(SaveVersion::kYetiRecord - 1);
        testsupport::MemoryByteStream creature;
        yeti->Monster::SaveState(creature);
        creature.Rewind();
        YetiNew* old = MakeYeti(vec2i(6, 19));
        ASSERT_TRUE(old->LoadState(creature));
        EXPECT_EQ(old->GetFreedState(), 0);
        EXPECT_EQ(old->GetCargo(), -1);
    }
}

TEST_F(YetiNewTest, TheNetworkRecordIsTwentyBytesAndAnImpossibleRecordIsIgnored)
{
    YetiNew* yeti = MakeYeti(vec2i(12, 19));
    ASSERT_NE(yeti, nullptr);
    uint8_t record[YetiNew::kNetRecordSize] = {};
    EXPECT_EQ(yeti->WriteNetState(record, 19), 0u) << "too small a buffer";
    ASSERT_EQ(yeti->WriteNetState(record, sizeof(record)), YetiNew::kNetRecordSize);

    const int32_t wool = world.FindResourceIndex(HashString("wool"));
    // Builds a record by hand with the layout the reader expects: the freed state at byte 0, the
    // cargo at 4, the free flag at 8, and the roaming cell's x at 12 and y at 16. Bytes 9 to 11
    // stay zero. That makes 12 + 4 + 4 = 20 bytes, and the numbers are in the machine's own byte
    // order.
    const auto make = [](int32_t freed, int32_t cargo, uint8_t free, int32_t x, int32_t y) {
        std::vector<uint8_t> r(YetiNew::kNetRecordSize, 0);
        std::memcpy(r.data(), &freed, 4);
        std::memcpy(r.data() + 4, &cargo, 4);
        r[8] = free;
        std::memcpy(r.data() + 12, &x, 4);
        std::memcpy(r.data() + 16, &y, 4);
        return r;
    };
    struct Case
    {
        std::vector<uint8_t> bytes;
        size_t size;
        bool taken;
        const char* what;
    };
    const Case cases[] = {
        {make(2, -1, 0, 1, 1), YetiNew::kNetRecordSize, false, "a freed state other than 0 or 1"},
        {make(1, 9999, 0, 1, 1), YetiNew::kNetRecordSize, false, "a cargo that names no resource"},
        {make(1, -1, 0, 1, 1), YetiNew::kNetRecordSize - 1, false, "a short record"},
        {make(1, wool, 0, 7, 8), YetiNew::kNetRecordSize, true, "a pet with wool"},
    };
    // A captive's record keeps the roaming cell it carries.
    const std::vector<uint8_t> captive = make(0, -1, 0, 5, 6);
    EXPECT_TRUE(yeti->ReadNetState(captive.data(), captive.size()));
    EXPECT_EQ(yeti->GetRoamCell(), vec2i(5, 6));
    // The order of the cases matters. The refused records come first, while the yeti is still a
    // captive, and the only accepted one comes last, so the checks after the loop see its values.
    for (const Case& c : cases)
    {
        EXPECT_EQ(yeti->ReadNetState(c.bytes.data(), c.size), c.taken) << c.what;
        if (!c.taken)
        {
            // Two of the refused records say "freed", so a state that is still 0 shows that a
            // record is checked as a whole before any of it is applied.
            EXPECT_EQ(yeti->GetFreedState(), 0) << c.what;
        }
    }
    EXPECT_EQ(yeti->GetFreedState(), 1);
    EXPECT_EQ(yeti->GetCargo(), wool);
    EXPECT_EQ(yeti->GetRoamCell(), vec2i(7, 8));
    // The free flag changed: the yeti is freed as the owner chose and wears that skin.
    const std::vector<uint8_t> wild = make(1, -1, 1, 7, 8);
    EXPECT_TRUE(yeti->ReadNetState(wild.data(), wild.size()));
    EXPECT_TRUE(yeti->IsFree());
    EXPECT_EQ(yeti->GetSkin(), String("wild"));
    uint8_t back[YetiNew::kNetRecordSize] = {};
    yeti->WriteNetState(back, sizeof(back));
    // The whole record is compared, including the unused bytes 9 to 11, which are zero in both
    // buffers. Reading and writing must therefore agree on every field and its place.
    EXPECT_EQ(std::vector<uint8_t>(back, back + sizeof(back)), wild);
}

TEST_F(YetiNewTest, TheJobPassHandsAPetADroppedItemWhichItTakesUpOnlyBesideIt)
{
    Level("<pvp/>");
    YetiNew* yeti = MakeYeti(vec2i(20, 19));
    ASSERT_NE(yeti, nullptr);
    yeti->Free();
    const int32_t wool = world.FindResourceIndex(HashString("wool"));
    std::vector<DynamicEntity*> dropped;
    // The item is dropped at the left edge of column 26 in the middle of row 19, so its cell is
    // read back from its transform instead of being assumed. It is about six columns from the
    // yeti, too far to be picked up from where the yeti stands.
    world.DropResources(dropped, wool, 1, 26.0f * Size(), 19.5f * Size(), 0);
    ASSERT_EQ(dropped.size(), 1u);
    DynamicEntity* item = dropped[0];
    const vec2i at = item->GetTransform()->GetCell();

    // Taking the job claims the item and queues the walk and the pick-up, but no cargo is held
    // yet. The test then sends the pick-up message itself without walking, which is what a failed
    // walk looks like. The claim is given up at that point, so the same item can be handed out a
    // second time below.
    yeti->TakeCarryJob(item, CellPos{at.x, at.y});
    EXPECT_EQ(item->GetClaimant(), static_cast<GameObject*>(yeti));
    ASSERT_EQ(yeti->GetQueue().size(), 2u) << "the walk to the item, then the pick-up";
    // The walk failed: the yeti is far from the item and takes nothing, and lets the item go.
    yeti->OnMessage(String(YetiNew::kPickUpMessage), SimpleVariant());
    EXPECT_EQ(yeti->GetCargo(), -1);
    EXPECT_EQ(item->GetClaimant(), nullptr);

    // Beside the item it takes it up and heads home with it.
    yeti->TakeCarryJob(item, CellPos{at.x, at.y});
    yeti->SetCell(at.x, at.y);
    yeti->OnMessage(String(YetiNew::kPickUpMessage), SimpleVariant());
    EXPECT_EQ(yeti->GetCargo(), wool);
    EXPECT_NE(item->GetCollectState(), 0) << "the item is taken";
    EXPECT_FLOAT_EQ(yeti->GetCargoTimer(), 2.0f) << "the delivery order";
    EXPECT_FALSE(yeti->IsFreeForCarry());
}

TEST_F(YetiNewTest, ADamageMessageHoldsItAndPlaysItsHurtAnimationOnceToTheEnd)
{
    YetiNew* yeti = MakeYeti(vec2i(20, 19));
    ASSERT_NE(yeti, nullptr);
    std::vector<Ref<IAnimation>>& animations = yeti->GetAnimations();
    ASSERT_GT(animations.size(), static_cast<size_t>(YetiNew::kAnimHurt));
    auto* hurt = new FakeAnimation();
    // The fake is put into the hurt slot, which then holds it; the raw pointer is kept only to
    // read its counters and to end it by hand.
    animations[static_cast<size_t>(YetiNew::kAnimHurt)] = Ref<IAnimation>(hurt);
    yeti->SetVelocity(vec2f(80.0f, 0.0f));
    yeti->OnMessage(String("damage"), SimpleVariant());
    // The message acts in two steps: it stops the yeti at once and only notes that a hurt
    // animation is wanted. The next animation event starts the animation and clears the note, so a
    // test must run an event before looking at the index.
    EXPECT_EQ(yeti->GetVelocity().x, 0.0f);
    EXPECT_TRUE(yeti->IsHurtPending());
    yeti->OnAnimationEvent(0.05f);
    EXPECT_EQ(yeti->GetAnimationIndex(), YetiNew::kAnimHurt);
    EXPECT_EQ(hurt->plays, 1);
    EXPECT_FALSE(hurt->looping) << "played once";
    EXPECT_FALSE(yeti->IsHurtPending());
    // Five more events pass while the fake reports that it is not finished. The play count must
    // stay at 1, since restarting the animation on each event would keep it at its first frame.
    for (int i = 0; i < 5; ++i)
        yeti->OnAnimationEvent(0.05f);
    EXPECT_EQ(yeti->GetAnimationIndex(), YetiNew::kAnimHurt) << "held while it plays";
    EXPECT_EQ(hurt->plays, 1);
    hurt->finished = true;
    yeti->OnAnimationEvent(0.05f);
    EXPECT_NE(yeti->GetAnimationIndex(), YetiNew::kAnimHurt) << "the usual choice once it ended";

    // Without a hurt animation the request is dropped.
    animations[static_cast<size_t>(YetiNew::kAnimHurt)] = Ref<IAnimation>();
    // The slot has just been emptied, and its reference may have been the last one, so the hurt
    // pointer is not used from here on. The request must be cleared even though nothing can play,
    // or it would stay pending for good.
    yeti->OnMessage(String("damage"), SimpleVariant());
    yeti->OnAnimationEvent(0.05f);
    EXPECT_FALSE(yeti->IsHurtPending());
    EXPECT_NE(yeti->GetAnimationIndex(), YetiNew::kAnimHurt);
}

TEST_F(YetiNewTest, APetGoesThroughAPortalOnAPortalStepOfItsPath)
{
    Level("<pvp/>");
    YetiNew* yeti = MakeYeti(vec2i(10, 19));
    ASSERT_NE(yeti, nullptr);
    yeti->Free();
    Ref<MPortal> entry(new MPortal(CellPos{10, 19}));
    Ref<MPortal> exit(new MPortal(CellPos{30, 19}));
    entry->Link(exit.Get());
    // Sets up a walk whose first step is marked as a portal step, then lets the yeti handle it.
    // The mark goes on the path's own point, so it must follow SetPath. The activity and state are
    // set again on each call because passing or failing a portal changes them.
    const auto walkThrough = [&](const vec2i& far) {
        yeti->SetPath({vec2i(10, 19), far}, far, AI::kArriveOnGoal, true);
        yeti->GetPath()->GetPoints()[0]->moveFlags |= PathPoint::kThroughPortal;
        yeti->SetPathIndex(0);
        yeti->SetActivity(Activities::kActivityWalkTo);
        yeti->SetState(Activities::kStateWalking);
        yeti->UsePortals();
    };
    // Events are only recorded as sent while the game believes it is in a network match, so the
    // mode is switched on for this walk and off again below. Messages left from earlier are
    // cleared so that the comparison sees this walk alone.
    NetworkHelper::SetHlkClientExists(true);
    NetworkHelper::SetGameNetworkMode(2);
    NetworkHelper::GetSentMessages().clear();
    // The position is taken before the walk because the first event reports where the yeti went
    // in. The second reports the centre of the exit's cell, 30.5 and 19.5 cells.
    const vec2f at = yeti->GetExactPosition();
    walkThrough(vec2i(30, 19));
    EXPECT_EQ(yeti->GetState(), YetiNew::kStatePortalPassed);
    const float cell = yeti->CellSize();
    EXPECT_EQ(creaturetest::SentNetEvents(yeti->GetNetworkId()),
              (std::vector<creaturetest::NetEvent>{{IEnemyBase::kNetEventPortal, at.x, at.y},
                                                   {IEnemyBase::kNetEventPortal, 30.5f * cell, 19.5f * cell}}));
    NetworkHelper::SetHlkClientExists(false);
    NetworkHelper::SetGameNetworkMode(0);
    EXPECT_EQ(entry->GetPassages(), 1);
    ASSERT_GE(yeti->GetQueue().size(), 2u);
    EXPECT_NE(dynamic_cast<AI_TaskTeleporting*>(yeti->GetQueue().front()), nullptr);

    // A portal step whose portal leads elsewhere ends the walk.
    yeti->AI_TaskManagerV2::Clear();
    // The portal at column 10 leads to column 30 while this path expects to come out at 25. The
    // yeti must not go through, which the passage count staying at 1 confirms.
    walkThrough(vec2i(25, 19));
    EXPECT_EQ(yeti->GetState(), Activities::kStateStanding);
    EXPECT_EQ(yeti->GetActivity(), Activities::kActivityNone);
    EXPECT_EQ(entry->GetPassages(), 1);
}

namespace
{
struct NetworkGame : GameSession::ISource
{
    int32_t GetNetworkMode() const override { return GameSession::kNetworkSecondLayer; }
    GameSession::Peers GetPeers() const override { return {}; }
    bool IsBiomeLevel() const override { return false; }
    bool IsFullLight() const override { return false; }
    bool IsPointerLightOff() const override { return false; }
    bool IsCrasherMode() const override { return false; }
};
} // namespace

TEST_F(YetiNewTest, InANetworkGameTheLiberatorsMachineTakesOverAnotherMachinesYeti)
{
    NetworkGame network;
    GameSession::SetSource(&network);
    NetworkHelper::GetSentMessages().clear();
    YetiNew* yeti = MakeYeti(vec2i(12, 19));
    ASSERT_NE(yeti, nullptr);
    yeti->SetNetworkReplica(true);
    // The message's value is the player index of the liberator. Freeing a copy this way makes this
    // machine its driver: the copy flag is dropped, player 3 becomes the owner, and an owner
    // message goes out.
    yeti->OnMessage(String("you_free"), SimpleVariant(3));
    EXPECT_EQ(yeti->GetFreedState(), 1);
    EXPECT_FALSE(yeti->IsNetworkReplica()) << "this machine drives it now";
    EXPECT_EQ(yeti->GetOwnerPlayerIndex(), 3);
    bool owner = false;
    // Other messages may have been sent as well, so the list is searched for one whose first byte
    // is the owner message's kind. The player index is read as four bytes from offset 9, after the
    // size has been checked.
    for (const NetworkHelper::SentMessage& sent : NetworkHelper::GetSentMessages())
        if (!sent.bytes.empty() && sent.bytes[0] == YetiNew::kOwnerMessage)
        {
            owner = true;
            ASSERT_EQ(sent.bytes.size(), YetiNew::kOwnerMessageSize);
            int32_t player = 0;
            std::memcpy(&player, sent.bytes.data() + 9, 4);
            EXPECT_EQ(player, 3);
        }
    EXPECT_TRUE(owner) << "message 52 tells the others";
    GameSession::SetSource(nullptr);
    NetworkHelper::GetSentMessages().clear();
}

TEST_F(YetiNewTest, AnOpenedCageCountsTheLiberatorOnlyOnTheMachineThatDrivesTheYeti)
{
    Store::Init();
    StoreAchievements::Init(nullptr);
    Store::RunCallbacks(); // the user's statistics arrive
    // Reads the running total from the store. The value starts at 0 and the total grows from case
    // to case, so the test compares the difference across one opening instead of the total itself.
    const auto liberated = [] {
        int32_t value = 0;
        Store::Backend()->GetStat(Store::GetCurrentUser(), "stat_ach_liberator", value);
        return value;
    };
    struct Case
    {
        bool network, dwarfOfAnotherMachine;
        int32_t counted;
        bool replica;
        const char* what;
    };
    const Case cases[] = {
        {false, false, 1, false, "a dwarf of this game opens the cage"},
        {true, false, 1, false, "a network game, this machine's dwarf"},
        {true, true, 0, true, "another machine's dwarf: that machine drives the yeti and counts it"},
        {false, true, 1, false, "outside a network game no machine takes it over"},
    };
    // Only the third case hands the yeti over, as it needs both a network game and a dwarf of
    // another machine. There this machine counts nothing, keeps the yeti as a copy and names the
    // dwarf's owner in a message. The last case has the foreign dwarf without the network and
    // counts as usual.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        NetworkGame network;
        GameSession::SetSource(c.network ? &network : nullptr);
        NetworkHelper::GetSentMessages().clear();
        auto* dwarf = new Monster(String("dwarfish"), &world);
        dwarf->LoadParams();
        dwarf->SetTypeCode(1);
        dwarf->SetCell(21, 19);
        dwarf->SetOwnerPlayerIndex(4);
        dwarf->SetNetworkReplica(c.dwarfOfAnotherMachine);
        // The yeti is never told who opened its cage. The dwarf stands in the next cell among the
        // active creatures, and its owner index 4 is what must appear in the message. It is taken
        // off the list at the end of the pass so the next case sees only its own dwarf.
        EnemyManager::Instance()->AddActive(dwarf);
        YetiNew* yeti = MakeYeti(vec2i(20, 19), "yeti_skins");
        ASSERT_NE(yeti, nullptr);
        yeti->SetCaged(true);
        // This update runs with the cage closed and only dresses the captive. The total is read
        // after it, so what is counted comes from the opening and the second update alone.
        yeti->Update(0.0f);
        ASSERT_EQ(yeti->GetFreedState(), 0);
        const int32_t before = liberated();
        yeti->SetCaged(false);
        yeti->Update(0.0f);
        EXPECT_EQ(yeti->GetFreedState(), 1);
        EXPECT_EQ(liberated() - before, c.counted);
        EXPECT_EQ(yeti->IsNetworkReplica(), c.replica);
        bool owner = false;
        for (const NetworkHelper::SentMessage& sent : NetworkHelper::GetSentMessages())
            if (!sent.bytes.empty() && sent.bytes[0] == YetiNew::kOwnerMessage)
            {
                owner = true;
                ASSERT_EQ(sent.bytes.size(), YetiNew::kOwnerMessageSize);
                int32_t player = 0;
                std::memcpy(&player, sent.bytes.data() + 9, 4);
                EXPECT_EQ(player, 4) << "the owner of the dwarf who opened it";
            }
        EXPECT_EQ(owner, c.replica);
        EnemyManager::Instance()->RemoveActive(dwarf);
        GameSession::SetSource(nullptr);
    }
    NetworkHelper::GetSentMessages().clear();
    StoreAchievements::Shutdown();
    Store::Shutdown();
    // The yetis' first thoughts queued path searches that used up this frame's search budget.
    PathSearchBudget::Reset();
}

TEST_F(YetiNewTest, ClimbingUpAndDownFollowsTheWallBesideThePath)
{
    // A cliff: rock at x <= 5 from row 5 down, a wall column at x = 14 from row 5 down, the floor
    // at row 20 everywhere. Open elsewhere.
    for (int y = 5; y < 20; ++y)
    {
        // The rock leaves row 4 open above both shapes, so the cliff can be walked on at (5, 4)
        // and the wall column has a top at (14, 4). The climbing paths below lead to or from these
        // two places.
        for (int x = 0; x <= 5; ++x)
            world.GetCell(x, y)->front = Index("rock");
        world.GetCell(14, y)->front = Index("rock");
    }
    struct Up
    {
        vec2i start;
        std::vector<vec2i> path;
        int32_t direction;
        bool found;
        vec2i top;
        const char* what;
    };
    // The first path goes up column 13 beside the wall at 14 and turns onto (14, 4). The top
    // reported is (13, 5), the last cell of the straight climb and not the cell stepped onto. The
    // third path has no rock in column 16, and the fourth turns to column 12, away from the wall.
    const Up ups[] = {
        {vec2i(13, 19),
         {{13, 19},
          {13, 18},
          {13, 17},
          {13, 16},
          {13, 15},
          {13, 14},
          {13, 13},
          {13, 12},
          {13, 11},
          {13, 10},
          {13, 9},
          {13, 8},
          {13, 7},
          {13, 6},
          {13, 5},
          {14, 4}},
         WallClimbingCreature::kRight,
         true,
         vec2i(13, 5),
         "up the wall on the right, then onto its top"},
        {vec2i(15, 19),
         {{15, 19},
          {15, 18},
          {15, 17},
          {15, 16},
          {15, 15},
          {15, 14},
          {15, 13},
          {15, 12},
          {15, 11},
          {15, 10},
          {15, 9},
          {15, 8},
          {15, 7},
          {15, 6},
          {15, 5},
          {14, 4}},
         WallClimbingCreature::kLeft,
         true,
         vec2i(15, 5),
         "up the wall on the left"},
        {vec2i(15, 19),
         {{15, 19}, {15, 18}, {15, 17}, {16, 16}},
         WallClimbingCreature::kRight,
         false,
         vec2i(0, 0),
         "no wall on the right side"},
        {vec2i(13, 19),
         {{13, 19}, {13, 18}, {13, 17}, {12, 16}},
         WallClimbingCreature::kRight,
         false,
         vec2i(0, 0),
         "the path leaves the column away from the wall"},
        {vec2i(10, 19),
         {{10, 19}, {10, 18}, {11, 17}},
         WallClimbingCreature::kRight,
         false,
         vec2i(0, 0),
         "open air on both sides"},
    };
    for (const Up& c : ups)
    {
        YetiNew* yeti = MakeYeti(c.start);
        ASSERT_NE(yeti, nullptr) << c.what;
        yeti->SetPath(c.path, c.path.back(), AI::kArriveOnGoal, true);
        yeti->SetPathIndex(0);
        vec2i top(0, 0);
        EXPECT_EQ(yeti->FindClimbUp(c.direction, top), c.found) << c.what;
        if (c.found)
        {
            EXPECT_EQ(top, c.top) << c.what;
            yeti->SetState(Activities::kStateWalking);
            EXPECT_TRUE(yeti->TryClimbUp()) << c.what;
            EXPECT_TRUE(yeti->IsClimbing()) << c.what;
            EXPECT_EQ(yeti->GetQueue().size(), 4u) << c.what << ": climb, over the edge, the state, the end";
        }
    }

    struct Down
    {
        int8_t facing;
        float x;
        std::vector<vec2i> path;
        bool climbs;
        const char* what;
    };
    // This path walks off the cliff top from (5, 4) to (6, 4) and then runs down column 6 to the
    // floor, with the rock of column 5 on its left all the way.
    const float cell = Size();
    std::vector<vec2i> overRight{{5, 4}, {6, 4}};
    for (int y = 5; y < 20; ++y)
        overRight.emplace_back(6, y);
    // Column 5 ends at 6.0 cells, so that is where the climb may begin, while 5.5 is only the
    // middle of the cell. Facing and path must agree as well: the yeti has to look towards the
    // edge and the path has to lead down behind it.
    const Down downs[] = {
        {1, 6.0f * cell, overRight, true, "over the right edge of the cliff and down its face"},
        {1, 5.5f * cell, overRight, false, "not yet at the edge of its cell"},
        {-1, 6.0f * cell, overRight, false, "facing away from the edge"},
        {1, 6.0f * cell, {{5, 4}, {6, 4}, {7, 4}, {8, 4}}, false, "the path does not go down"},
    };
    for (const Down& c : downs)
    {
        YetiNew* yeti = MakeYeti(vec2i(5, 4));
        ASSERT_NE(yeti, nullptr) << c.what;
        yeti->SetPath(c.path, c.path.back(), AI::kArriveOnGoal, true);
        yeti->SetPathIndex(0);
        yeti->SetState(Activities::kStateWalking);
        yeti->SetFacing(c.facing);
        yeti->SetExactPosition(vec2f(c.x, 4.5f * cell));
        EXPECT_EQ(yeti->TryClimbDown(), c.climbs) << c.what;
        if (c.climbs)
        {
            EXPECT_EQ(yeti->GetState(), Activities::kStateClimbing) << c.what;
            // The yeti walked to the right over the edge, and from column 6 the rock lies on its
            // left, so it has to turn round to face the wall.
            EXPECT_EQ(yeti->GetFacing(), -1) << c.what << ": it faces the wall";
            EXPECT_EQ(yeti->GetQueue().size(), 4u) << c.what;
            yeti->OnMessage(String("rcf"), SimpleVariant());
            EXPECT_FALSE(yeti->IsClimbing());
        }
    }
}

TEST_F(YetiNewTest, OnAWallTheClimbAnimationFollowsTheDirectionAndTheLoad)
{
    YetiNew* yeti = MakeYeti(vec2i(13, 15));
    ASSERT_NE(yeti, nullptr);
    struct Case
    {
        float vertical;
        int32_t cargo;
        int32_t animation;
        const char* what;
    };
    // One yeti goes through all the cases in order, since each depends on the animation the last
    // one left. Negative speed is upwards. Changing the cargo while the direction stays the same
    // keeps the animation, 48 on the way up and 51 on the way down; turning from up to down picks
    // a new one.
    const Case cases[] = {
        {-30.0f, -1, 48, "up without a load"},
        {-30.0f, 0, 48, "a climb up already playing stays"},
        {30.0f, 0, 51, "down with a load"},
        {30.0f, -1, 51, "a climb down already playing stays"},
    };
    for (const Case& c : cases)
    {
        yeti->SetState(Activities::kStateClimbing);
        // A cargo of 0 is a real resource index and counts as a load; only -1 means empty hands.
        yeti->SetCargo(c.cargo);
        yeti->SetVelocity(vec2f(0.0f, c.vertical));
        yeti->OnAnimationEvent(0.0f);
        EXPECT_EQ(yeti->GetAnimationIndex(), c.animation) << c.what;
    }
    // Off the wall a climbing animation goes back to the stand.
    yeti->SetState(Activities::kStateStanding);
    yeti->SetCargo(-1);
    yeti->OnAnimationEvent(0.0f);
    EXPECT_LT(yeti->GetAnimationIndex(), YetiNew::kClimbBase);
}

TEST_F(YetiNewTest, AYetiCloseBehindAnotherGoingTheSameWayWaitsAMomentAndGoesOnWithItsWalk)
{
    struct Case
    {
        const char* name;
        vec2f aheadVelocity;
        int32_t activity;
        bool waits;
    };
    // Only the first case waits: the yeti ahead moves the same way and the one behind has an
    // activity of its own to return to. The others stop the one ahead, turn it round, or take that
    // activity away.
    const Case cases[] = {
        {"the other walks the same way", vec2f(10.0f, 0.0f), 39, true},
        {"the other stands", vec2f(0.0f, 0.0f), 39, false},
        {"the other walks the other way", vec2f(-10.0f, 0.0f), 39, false},
        {"no activity of its own", vec2f(10.0f, 0.0f), 0, false},
    };
    int32_t column = 4;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        YetiNew* behind = MakeYeti(vec2i(column, 19));
        YetiNew* ahead = MakeYeti(vec2i(column + 1, 19));
        ASSERT_NE(behind, nullptr);
        ASSERT_NE(ahead, nullptr);
        const float cell = static_cast<float>(world.GetCellSize());
        behind->SetPosition(vec2f((static_cast<float>(column) + 0.5f) * cell, 19.5f * cell));
        // The second yeti was made one cell on but is set exactly 20 units ahead of the first in
        // the same direction, which puts it close in front whatever the cell size.
        ahead->SetPosition(vec2f((static_cast<float>(column) + 0.5f) * cell + 20.0f, 19.5f * cell));
        behind->SetPath({vec2i(column, 19), vec2i(column + 3, 19)}, vec2i(column + 3, 19), AI::kArriveOnGoal, true);
        behind->AI::SetState(AI::kStateWalking);
        behind->SetActivity(c.activity);
        behind->SetVelocity(vec2f(10.0f, 0.0f));
        ahead->AI::SetState(AI::kStateWalking);
        ahead->SetVelocity(c.aheadVelocity);
        EXPECT_EQ(behind->WaitBehindSameKind(), c.waits);
        if (c.waits)
        {
            EXPECT_EQ(behind->GetState(), AI::kStateTimedIdle);
            EXPECT_FLOAT_EQ(behind->GetIdleTimer(), YetiNew::kCrowdPause);
            // The wait must remember both what the yeti was doing and that it was walking. Without
            // the stored activity and state it would stand there after the pause with its path
            // unfinished.
            EXPECT_EQ(behind->GetResumeActivity(), c.activity) << "the walk goes on after the wait";
            EXPECT_EQ(behind->GetResumeState(), AI::kStateWalking);
        }
        else
        {
            EXPECT_NE(behind->GetState(), AI::kStateTimedIdle);
        }
        // Earlier pairs stay in the world, so each case moves six columns on, to 4, 10, 16 and 22.
        // The pairs are then too far apart to be taken for one another's neighbours.
        column += 6;
    }
}

namespace
{
// A search node at a cell with its parent chain (oldest first), its wall marks and its count of
// upward wall steps; the cells the yeti's search offers from it with their records.
struct Offered
{
    // Only the two wall bits are kept here, and the helper masks off any other move flags. The
    // upward count beside them says how many wall steps up were made in a row to reach the cell.
    uint32_t marks;
    int32_t upward;
};
// Builds a chain of nodes, each with the one before as its parent, because the search looks at
// where it came from as well as where it is. The marks and the count go on the last node only. The
// results are keyed by their offset from that node, so {0, -1} is the step up. The vector of
// references keeps the parents alive while the neighbours are collected.
std::map<std::pair<int, int>, Offered> OfferedSteps(YetiNew& yeti, const std::vector<vec2i>& chain, uint32_t marks,
                                                    int32_t upward)
{
    PathMaker maker(&yeti, new PathContainer());
    std::vector<Ref<PathPoint>> nodes;
    for (const vec2i& cell : chain)
        nodes.emplace_back(new PathPoint(cell.x, cell.y, nodes.empty() ? nullptr : nodes.back().Get()));
    PathPoint* cur = nodes.back().Get();
    cur->moveFlags = marks;
    cur->chainCount2 = upward;
    std::vector<PathPoint*> out;
    yeti.CollectPathNeighbours(out, cur, nullptr, maker);
    std::map<std::pair<int, int>, Offered> offered;
    for (const PathPoint* point : out)
        offered[{point->x - cur->x, point->y - cur->y}] = {point->moveFlags & 3u, point->chainCount2};
    return offered;
}
} // namespace

TEST_F(YetiNewTest, TheSearchClimbsBesideAWallAlongItsMarksAndAtMostTwoUpwardWallStepsInARow)
{
    // A wall at x = 25 from row 12 down to the floor; open air at x = 24 beside it.
    for (int y = 12; y < 20; ++y)
        world.GetCell(25, y)->front = Index("rock");
    YetiNew* yeti = MakeYeti(vec2i(20, 19));
    ASSERT_NE(yeti, nullptr);
    const std::pair<int, int> up{0, -1};
    struct Case
    {
        const char* what;
        std::vector<vec2i> chain;
        uint32_t marks;
        int32_t upward;
        bool offersUp;
        uint32_t upMarks;
        int32_t upCount;
    };
    // Read together, these show how the count runs. The step up from the floor still carries 0; in
    // the air along a marked wall the count goes from 0 to 1 and from 1 to 2. At 2 the node offers
    // nothing any more, which is checked after the loop.
    const Case cases[] = {
        {"on the floor beside the wall", {{23, 19}, {24, 19}}, 0, 0, true, 0, 0},
        {"on the floor far from any wall", {{19, 19}, {20, 19}}, 0, 0, false, 0, 0},
        {"in the air along the marked right wall", {{24, 15}}, PathPoint::kWallRight, 0, true, 2, 1},
        {"in the air along the marked wall, one upward step made", {{24, 15}}, PathPoint::kWallRight, 1, true, 2, 2},
        {"in the air beside the wall without its mark", {{24, 16}, {24, 15}}, PathPoint::kWallLeft, 0, false, 0, 0},
        {"in the air after a sideways step from a cell to stand on", {{23, 14}, {24, 14}}, 0, 0, true, 0, 1},
    };
    // A step from the node sideways from a cell it stands on needs that cell to hold it.
    world.GetCell(23, 15)->front = Index("rock");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto offered = OfferedSteps(*yeti, c.chain, c.marks, c.upward);
        // Whether the step exists is asserted first, since at() on an absent key would throw
        // instead of reporting the case.
        ASSERT_EQ(offered.count(up) != 0, c.offersUp);
        if (c.offersUp)
        {
            EXPECT_EQ(offered.at(up).marks, c.upMarks);
            EXPECT_EQ(offered.at(up).upward, c.upCount);
        }
    }
    // Two upward wall steps in a row: no step at all is taken from the node.
    EXPECT_TRUE(OfferedSteps(*yeti, {{24, 15}}, PathPoint::kWallRight, 2).empty());
    // A step down after a sideways step off a cell it stands on marks the walls beside the node's
    // cell afresh; further down a mark only goes on along its wall; the count starts again.
    world.GetCell(23, 11)->front = Index("rock");
    // The node (24, 11) was reached sideways from (25, 11), on top of the wall. Beside it there is
    // rock at column 23 and open air at 25, so the step down is marked left only. The walls beside
    // the node decide, not those beside the lower cell (24, 12), which has its rock on the right.
    const auto fromLedge = OfferedSteps(*yeti, {{25, 11}, {24, 11}}, 0, 1);
    ASSERT_EQ(fromLedge.count({0, 1}), 1u);
    EXPECT_EQ(fromLedge.at({0, 1}).marks, PathPoint::kWallLeft);
    EXPECT_EQ(fromLedge.at({0, 1}).upward, 0);
    // Here the node was reached from above with both marks set. Going on down, the left mark stays
    // because (23, 11) is rock, and the right one is dropped because (25, 11) is open.
    const auto down = OfferedSteps(*yeti, {{24, 10}, {24, 11}}, PathPoint::kWallLeft | PathPoint::kWallRight, 1);
    ASSERT_EQ(down.count({0, 1}), 1u);
    EXPECT_EQ(down.at({0, 1}).marks, PathPoint::kWallLeft) << "no wall on the right to go on along";
    EXPECT_TRUE(OfferedSteps(*yeti, {{24, 10}, {24, 11}}, 0, 2).empty()) << "the count binds steps down as well";
    // A sideways step onto a ledge clears the marks and the count.
    const auto side = OfferedSteps(*yeti, {{24, 14}}, PathPoint::kWallRight, 1);
    // The cell to the left, (23, 14), has rock below it at (23, 15), so the yeti can stand there.
    // Standing ends the climb, and a new one may begin from there with the full number of steps.
    ASSERT_EQ(side.count({-1, 0}), 1u);
    EXPECT_EQ(side.at({-1, 0}).marks, 0u);
    EXPECT_EQ(side.at({-1, 0}).upward, 0);

    // A yeti that cannot climb takes no wall step.
    yeti->SetClimbSpeed(0);
    // The same chain offered a step up in the first case of the table, so the climb speed of 0 is
    // the only thing that can have removed it.
    EXPECT_EQ(OfferedSteps(*yeti, {{23, 19}, {24, 19}}, 0, 0).count(up), 0u);
}
