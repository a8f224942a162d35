// The vampire guard: dormancy and waking with its light, the damage factors, the raise timer and
// the raising limit, the target search's sight rule, the band checks at the "pre" event, shooting
// from where it stands, its death loot, its record with the older layouts, and the placement of
// the guards in single and networked play with the repair after a load.
#include "Source/Game/races/VampireGuard.h"
#include "Source/Game/buildings/PortalShardEntity.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/world/World.h"
#include "core/FileUtils.h"
#include "core/HashNoCaseSdbm.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/Game/dwarves/FakeAnimation.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace creaturetest;

namespace
{
// Guards are placed on a map whose ground begins at row 10, so row 9 is where they stand, and they
// start out dormant, which is why many tests first call SetDormant(false). Fight tests then give
// them foes, damage or animation events and read state, timer and target. Placement tests mark
// portal areas, ask for a spawn and read the guards back from the monsters manager. The hooks, the
// pending flag and the network mode are static and shared by all guards, so the fixture resets
// them around each test.
constexpr const char* kGuardDefinitions = R"(
    <creature name="vampire_guard"><params><ai value="vampire_guard"/><healt value="1000"/><height value="40"/>
        <width value="30"/><radius value="6"/><attack value="10"/><beastiary_name value="vampire_guard"/>
        </params></creature>
    <creature name="vampire_lord"><params><ai value="vampire_guard"/><healt value="1000"/><height value="40"/>
        <width value="30"/><radius value="6"/><dead_lord value="false"/></params></creature>
    <creature name="zombie_solder"><params><ai value="zombie"/><healt value="50"/><height value="40"/>
        <width value="30"/></params></creature>
    <creature name="plain"><params><healt value="50"/><height value="40"/><width value="30"/></params></creature>)";

// An attackable creature of a given type and side (a dwarf when 1).
class GuardFoe : public RecordingCreature
{
public:
    // Side 1 is what makes the creature an enemy: a guard passes over objects of side 2, its own.
    // The type code is chosen by the caller and is 1 for a dwarf.
    explicit GuardFoe(int32_t type, World* world) : RecordingCreature(String("plain"), world)
    {
        SetTypeCode(type);
        SetSide(1);
    }
};

// A game of the second network layer without peers, for what the guard sends.
struct GuardNetworkGame : GameSession::ISource
{
    // This mode is enough to make a guard send. The peer list stays empty, and the tests read the
    // messages back from the list of sent ones.
    int32_t GetNetworkMode() const override { return GameSession::kNetworkSecondLayer; }
    GameSession::Peers GetPeers() const override { return {}; }
    bool IsBiomeLevel() const override { return false; }
    bool IsFullLight() const override { return false; }
    bool IsPointerLightOff() const override { return false; }
    bool IsCrasherMode() const override { return false; }
};

// Collects the names handed to the boss death hook; emptied in SetUp so that a test sees its own
// deaths only.
std::vector<std::string> s_banners;
// The answer given to each question whether a dwarf is near. Tests switch it by hand, so the wake
// can be checked without placing a dwarf.
bool s_dwarfNear = false;

class VampireGuardTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        // Resources are loaded before the recipes below, which name one of them as their product.
        Resources(R"(<resource name="meat"/><resource name="recipe"/><resource name="rune_a" properties="rune"/>
            <resource name="silver_axe"/><resource name="mithril_axe" properties="mithril"/>)");
        // One group name differs only in its capitals, and its recipe still has to be guarded like
        // the other two. The recipe without a group must never reach a guard.
        dir.Write("data/recipes.xml", R"(<recipes>
            <recipe name="portal_a" produce="meat" ingredients="" search_group="portal_block"/>
            <recipe name="portal_b" produce="meat" ingredients="" search_group="Portal_Block"/>
            <recipe name="portal_c" produce="meat" ingredients="" search_group="portal_block"/>
            <recipe name="coal" produce="meat" ingredients=""/></recipes>)");
        LoadResourcesAndBlocks();
        world.LoadRecipes(String("data/recipes.xml"));
        std::vector<std::string> rows(20, std::string(40, '.'));
        rows[10] = std::string(40, '#');
        for (size_t y = 11; y < rows.size(); ++y)
            rows[y] = std::string(40, '#');
        Paint(rows);
        CurrentWorld = &world;
        Creatures(kGuardDefinitions);
        // Asking for the instances creates both managers before the first guard is made.
        EnemyManager::Instance();
        MonstersManager::Instance();
        VampireGuard::SetSpawnPending(false);
        s_banners.clear();
        s_dwarfNear = false;
        VampireGuard::SetBossDeathHook([](const String& name) { s_banners.emplace_back(name.c_str()); });
        // The source ignores the cell and distance it is asked about and returns the switch alone.
        Creature::SetDwarfNearSource([](const vec2i&, int64_t) { return s_dwarfNear; });
    }
    void TearDown() override
    {
        // The hooks would outlive the fixture and go on acting in later tests, so they are taken
        // back first.
        VampireGuard::SetBossDeathHook(nullptr);
        Creature::SetDwarfNearSource(nullptr);
        VampireGuard::SetSpawnPending(false);
        NetworkHelper::SetHlkClientExists(false);
        NetworkHelper::SetGameNetworkMode(0);
        // The dwarfs belong to this fixture and not to the object manager, so they are deleted
        // here while the world and the enemy manager still exist.
        dwarves.clear();
        EnemyManager::ReleaseInstance();
        CurrentWorld = nullptr;
        CreatureWorldTest::TearDown();
    }
    VampireGuard* Guard(const vec2i& cell, const char* kind = "vampire_guard")
    {
        auto* guard = new VampireGuard(String(kind), &world);
        // The constructor only takes the name; health, radius and the other values of the
        // definition arrive with LoadParams.
        guard->LoadParams();
        guard->SetCell(cell.x, cell.y);
        // Flushing registers the new guard without running a frame, so it is still dormant and its
        // timers are untouched on return.
        m_objects->FlushPending();
        return guard;
    }
    GuardFoe* Foe(const vec2i& cell, int32_t type = 1)
    {
        auto* foe = new GuardFoe(type, &world);
        foe->LoadParams();
        foe->SetCell(cell.x, cell.y);
        m_objects->FlushPending();
        return foe;
    }
    Worker* Dwarf(const vec2i& cell, const char* weapon)
    {
        // Each dwarf is held by its own pointer, so the address returned here stays valid when the
        // vector grows.
        dwarves.push_back(std::make_unique<Worker>());
        Worker* dwarf = dwarves.back().get();
        dwarf->SetCell(cell.x, cell.y);
        dwarf->SetTypeCode(1);
        // The weapon is kept as a resource index. Whether it counts as mithril is read from that
        // resource's properties.
        dwarf->SetHeldWeapon(world.FindResourceIndex(HashString(weapon)));
        return dwarf;
    }
    std::vector<VampireGuard*> Guards() const
    {
        std::vector<VampireGuard*> out;
        // The order of the manager's list is kept. The placement tests rely on it to tell the
        // guard placed first from the later ones.
        for (Creature* creature : MonstersManager::Instance()->GetCreatures())
            if (auto* guard = dynamic_cast<VampireGuard*>(creature))
                out.push_back(guard);
        return out;
    }
    // The recipe must exist, as the result of the search is dereferenced without a check.
    Recipe& RecipeNamed(const char* name) { return *world.FindRecipe(HashString(name)); }
    // The cells of a portal area: a pasted room of the width on the floor row 9, its cell listed.
    void PortalArea(int32_t left, int32_t width)
    {
        // With left 10 and width 6 this marks columns 10 to 15 from row 6 down to the floor row
        // 10, and the listed cell is (13, 9).
        for (int32_t x = left; x < left + width; ++x)
            for (int32_t y = 6; y <= 10; ++y)
                world.SetCellFlags(x, y, VampireGuard::kCellPasted);
        world.GetLairs().push_back(CellPos{left + width / 2, 9});
    }

    std::vector<std::unique_ptr<Worker>> dwarves;
};

TEST_F(VampireGuardTest, ADormantGuardWaitsUnseenAndWakesWhenUncoveredOrApproached)
{
    struct Case
    {
        const char* what;
        bool uncovered;
        bool dwarfNear;
        bool wave;
        bool awake;
    };
    const Case cases[] = {
        {"hidden and alone", false, false, false, false},
        {"its cell uncovered", true, false, false, true},
        {"a dwarf within its radius + 2", false, true, false, true},
        {"in a wave", false, false, true, true},
    };
    int32_t column = 2;
    for (const Case& c : cases)
    {
        const vec2i cell(column, 9);
        // Eight columns between the cases keep a guard woken earlier apart from the next one.
        column += 8;
        // The hidden flag has to be set before the guard appears, or the guard would count as
        // uncovered from its first frame.
        world.SetCellFlags(cell.x, cell.y, VampireGuard::kCellHidden);
        VampireGuard* guard = Guard(cell);
        if (c.wave)
            guard->SetBornInPortal(true);
        ASSERT_TRUE(guard->IsDormant());
        EXPECT_FALSE(guard->IsAlive()) << c.what << ": a dormant guard is no target";
        // While dormant the light is kept at a point outside the map, so it cannot give the guard
        // away.
        EXPECT_EQ(guard->GetLight().GetPosition(40), vec2f(-100.0f, -100.0f)) << c.what;
        if (c.uncovered)
            world.ClearCellFlags(cell.x, cell.y, VampireGuard::kCellHidden);
        s_dwarfNear = c.dwarfNear;
        // Two frames pass before the checks, time enough for the wake and for the light to move to
        // the guard.
        guard->Update(0.1f);
        guard->Update(0.1f);
        EXPECT_EQ(!guard->IsDormant(), c.awake) << c.what;
        EXPECT_EQ(guard->IsAlive(), c.awake) << c.what;
        if (c.awake)
        {
            EXPECT_EQ(guard->GetLight().GetPosition(40), guard->GetPosition()) << c.what;
        }
        // The switch is shared, and left on it would wake the next guard as well.
        s_dwarfNear = false;
    }
}

TEST_F(VampireGuardTest, ADormantGuardSendsItsKeepAliveInANetworkGameAndItsWalkTimersStartEachFrame)
{
    const auto keepAlives = [] {
        int count = 0;
        // Messages of other kinds share the list, so only those with the right first byte count.
        // An empty message is skipped before its first byte is read.
        for (const NetworkHelper::SentMessage& message : NetworkHelper::GetSentMessages())
            if (!message.bytes.empty() && message.bytes[0] == Battle::kKeepAliveMessage)
                ++count;
        return count;
    };
    world.SetCellFlags(4, 9, VampireGuard::kCellHidden);
    world.SetCellFlags(12, 9, VampireGuard::kCellHidden);
    // The list of sent messages is shared, so whatever earlier guards sent is dropped.
    NetworkHelper::GetSentMessages().clear();
    VampireGuard* alone = Guard(vec2i(4, 9));
    for (int i = 0; i < 30; ++i)
        alone->Update(0.1f);
    EXPECT_EQ(keepAlives(), 0) << "a game without peers sends nothing";

    GuardNetworkGame game;
    // The source points to a local object and is therefore taken back before the test ends.
    GameSession::SetSource(&game);
    VampireGuard* guard = Guard(vec2i(12, 9));
    // The timer, not the frame, decides when to send: 45 frames give two messages. The first guard
    // is no longer updated and adds none.
    for (int i = 0; i < 45; ++i)
        guard->Update(0.1f);
    EXPECT_TRUE(guard->IsDormant());
    EXPECT_EQ(keepAlives(), 2) << "4.5 s dormant";
    GameSession::SetSource(nullptr);

    // Awake and walking, the time spent moving never builds up past one frame.
    guard->SetDormant(false);
    for (int i = 0; i < 20; ++i)
    {
        // An update may leave the falling state, so it is set again before each frame. If the time
        // moving were not restarted, it would reach 2 s by the last round.
        guard->SetStateRaw(VampireGuard::kStateFalling);
        guard->Update(0.1f);
        EXPECT_LE(guard->GetTimeMoving(), 0.1f + 1e-4f);
    }
}

TEST_F(VampireGuardTest, TheDeadLordWakesForADwarfWithinSixCellsAndTakesTheSelectionAway)

{
    VampireGuard* lord = Guard(vec2i(20, 9), "vampire_lord");
    // The definition gives dead_lord the value false, and the guard is a dead lord all the same,
    // so the value does not decide.
    ASSERT_TRUE(lord->IsDeadLord());
    int cleared = 0;
    // The hook captures a local counter and has to be removed again before the test returns.
    VampireGuard::SetSelectionClearHook([&cleared] { ++cleared; });
    // Column 27 is seven cells from the lord at column 20, one more than its wake distance.
    GuardFoe* far = Foe(vec2i(27, 9));
    lord->Update(0.1f);
    EXPECT_TRUE(lord->IsDormant()) << "seven cells away";
    EXPECT_EQ(lord->GetFacing(), -1) << "its dormant pose faces left";
    EXPECT_EQ(lord->GetAnimationIndex(), VampireGuard::kAnimDormant);
    // A dwarf on a hidden cell does not wake it either.
    GuardFoe* hidden = Foe(vec2i(22, 9));
    world.SetCellFlags(22, 9, VampireGuard::kCellHidden);
    lord->Update(0.1f);
    EXPECT_TRUE(lord->IsDormant());
    // Uncovering the cell is the only change before the next frame, so the wake must come from the
    // dwarf two cells away having become visible.
    world.ClearCellFlags(22, 9, VampireGuard::kCellHidden);
    EXPECT_EQ(cleared, 0);
    lord->Update(0.1f);
    EXPECT_FALSE(lord->IsDormant());
    EXPECT_EQ(lord->GetState(), VampireGuard::kStateWakeScene);
    EXPECT_EQ(cleared, 1) << "its wake clears the selected dwarf";
    // The scene is already running, so another frame must not clear the selection a second time.
    lord->Update(0.1f);
    EXPECT_EQ(cleared, 1);
    VampireGuard::SetSelectionClearHook(nullptr);
    // Within the ranged band it still goes for melee.
    lord->SetStateRaw(VampireGuard::kStateStanding);
    // The target is seven cells away, which for an ordinary guard of radius 6 lies in the bow's
    // band of more than 3 and up to 8 cells.
    lord->SetAttackTarget(far);
    lord->ChaseTarget();
    EXPECT_FALSE(lord->IsRanged());
    (void)hidden;
}

TEST_F(VampireGuardTest, DamageIsMultipliedForMithrilAndForShortRange)
{
    struct Case
    {
        const char* what;
        const char* weapon;
        int32_t kind;
        float factor;
    };
    // The factors multiply: mithril gives 3 and melee 1.5, together 4.5. Kind 0 is melee and kind
    // 183 an arrow, which keeps the mithril factor but not the melee one.
    const Case cases[] = {
        {"a mithril blade in melee", "mithril_axe", 0, 4.5f},
        {"another blade in melee", "silver_axe", 0, 1.5f},
        {"a mithril weapon at range", "mithril_axe", 183, 3.0f},
        {"an arrow of another weapon", "silver_axe", 183, 1.0f},
    };
    for (const Case& c : cases)
    {
        VampireGuard* guard = Guard(vec2i(20, 9));
        guard->SetDormant(false);
        // A timer this high keeps the hit from starting a raising, so only the loss of health is
        // measured.
        guard->SetRaiseTimer(100.0f);
        Worker* dwarf = Dwarf(vec2i(21, 9), c.weapon);
        const float before = guard->GetHealth();
        guard->ApplyDamage(dwarf, 10.0f, c.kind);
        EXPECT_NEAR(before - guard->GetHealth(), 10.0f * c.factor, 0.01f) << c.what;
        // Moved out of the way, since the next case puts a new guard on the same cell.
        guard->SetCell(35, 2);
    }
}

TEST_F(VampireGuardTest, HitsStartARaisingOnlyOnceTheTimerRanOutAndFewerThanTwoStillCount)
{
    VampireGuard* guard = Guard(vec2i(20, 9), "vampire_lord");
    ASSERT_TRUE(guard->IsDeadLord());
    guard->SetDormant(false);
    GuardFoe* foe = Foe(vec2i(22, 9));
    // One second is left and the attacker is in plain sight, so the hit neither shortens the timer
    // nor starts a raising.
    guard->SetRaiseTimer(1.0f);
    guard->ApplyDamage(foe, 1.0f, 0);
    EXPECT_NE(guard->GetState(), VampireGuard::kStateRaising) << "the timer still runs";
    // A hit from where the guard cannot see lowers the timer by 2 s.
    for (int32_t x = 0; x < 40; ++x)
        world.GetCell(x, 8)->front = static_cast<int16_t>(Index("rock"));
    foe->SetCell(20, 12);
    // From 1.5 the unseen hit takes 2 and leaves -0.5. The timer has then run out, so the same hit
    // also starts the raising.
    guard->SetRaiseTimer(1.5f);
    guard->ApplyDamage(foe, 1.0f, 0);
    EXPECT_FLOAT_EQ(guard->GetRaiseTimer(), -0.5f);
    EXPECT_EQ(guard->GetState(), VampireGuard::kStateRaising);
    EXPECT_EQ(guard->GetRaiseCell(), vec2i(20, 12)) << "around the attacker";
    // The row is opened again, since the raised soldiers need free cells to stand on.
    for (int32_t x = 0; x < 40; ++x)
        world.GetCell(x, 8)->front = -1;

    // A raising makes up to three of the dead lord's soldiers on standable cells.
    guard->RaiseUndead(vec2i(20, 9));
    m_objects->FlushPending();
    EXPECT_EQ(guard->CountRaised(), 3u);
    EXPECT_GE(guard->GetRaiseTimer(), 15.0f);
    EXPECT_LE(guard->GetRaiseTimer(), 40.0f);
    // With two or more that still count, no new raising happens.
    guard->RaiseUndead(vec2i(20, 9));
    EXPECT_EQ(guard->CountRaised(), 3u);
    guard->SetStateRaw(VampireGuard::kStateStanding);
    // The timer has run out, so only the three soldiers that still count hold the raising back.
    guard->SetRaiseTimer(-1.0f);
    guard->ApplyDamage(foe, 1.0f, 0);
    EXPECT_NE(guard->GetState(), VampireGuard::kStateRaising);
}

TEST_F(VampireGuardTest, TheTargetSearchNeedsSightExceptForAnOrthogonalNeighbour)
{
    VampireGuard* guard = Guard(vec2i(20, 9));
    guard->SetDormant(false);
    // Walled in: rock all around the guard's two cells.
    for (const vec2i& cell : {vec2i(19, 8), vec2i(21, 8), vec2i(20, 7), vec2i(19, 9)})
        world.GetCell(cell.x, cell.y)->front = static_cast<int16_t>(Index("rock"));
    // Four cells away is inside the radius of 6, so it is the missing sight alone that rules this
    // foe out.
    GuardFoe* beyond = Foe(vec2i(16, 9));
    EXPECT_EQ(guard->FindTarget(), nullptr) << "behind the wall";
    GuardFoe* neighbour = Foe(vec2i(21, 9));
    EXPECT_EQ(guard->FindTarget(), neighbour);
    // An object of the guard's own side is no target.
    neighbour->SetSide(2);
    beyond->SetSide(2);
    EXPECT_EQ(guard->FindTarget(), nullptr);
}

TEST_F(VampireGuardTest, ThePreEventEndsAnAttackWhoseTargetLeftTheBand)
{
    struct Case
    {
        const char* what;
        bool ranged;
        int32_t column;
        bool stops;
    };
    // Radius 6: melee up to 3 cells, the ranged band above 3 up to 8.
    const Case cases[] = {
        {"melee, the target beside it", false, 21, false},
        {"ranged, the target 3 cells away", true, 23, true},
        {"ranged, the target 8 cells away", true, 28, false},
        {"ranged, the target 9 cells away", true, 29, true},
    };
    for (const Case& c : cases)
    {
        VampireGuard* guard = Guard(vec2i(20, 9));
        guard->SetDormant(false);
        GuardFoe* foe = Foe(vec2i(c.column, 9));
        guard->SetAttackTarget(foe);
        guard->SetActivity(VampireGuard::kActivityAttack);
        guard->SetStateRaw(VampireGuard::kStateAttacking);
        guard->SetRanged(c.ranged);
        auto* animation = new FakeAnimation();
        // The list has to be long enough before the bow and action entries are set by index.
        guard->GetAnimations().resize(40);
        guard->GetAnimations()[VampireGuard::kAnimBow] = Ref<IAnimation>(animation);
        guard->GetAnimations()[VampireGuard::kAnimAction] = Ref<IAnimation>(new FakeAnimation());
        // The index decides which entry GetCurrentAnimation returns, so it must be set before the
        // event is placed on that animation.
        guard->SetAnimationIndex(c.ranged ? VampireGuard::kAnimBow : VampireGuard::kAnimAction);
        static_cast<FakeAnimation*>(guard->GetCurrentAnimation())->SetEvent(String("pre"));
        guard->SetRaiseTimer(100.0f);
        // A very short frame is enough to handle the event and leaves guard and foe practically
        // where they were. An attack that stops drops its activity.
        guard->Update(0.01f);
        EXPECT_EQ(guard->GetActivity() == VampireGuard::kActivityNone, c.stops) << c.what;
        // Guard and foe leave the row, so they cannot become targets or obstacles in the next
        // case.
        guard->SetCell(38, 2);
        foe->SetCell(1, 2);
    }
}

TEST_F(VampireGuardTest, AGuardThatCannotReachItsTargetShootsFromPlaceWithinItsRadius)
{
    VampireGuard* guard = Guard(vec2i(20, 9));
    guard->SetDormant(false);
    // Five cells is beyond melee but within the radius of 6.
    GuardFoe* near = Foe(vec2i(25, 9));
    guard->SetAttackTarget(near);
    // False reports that no path was found. The guard then shoots from where it stands instead of
    // going on to walk.
    guard->OnPathDone(false);
    EXPECT_EQ(guard->GetState(), VampireGuard::kStateAttacking);
    EXPECT_TRUE(guard->IsRanged());

    GuardFoe* far = Foe(vec2i(27, 9));
    // The first half left the guard in ranged mode, so it is reset before the second target, seven
    // cells away, is tried.
    guard->SetRanged(false);
    guard->SetAttackTarget(far);
    guard->OnPathDone(false);
    EXPECT_EQ(guard->GetState(), VampireGuard::kStateStanding);
    // Remembering the target keeps the guard from choosing the same unreachable foe again at once.
    EXPECT_TRUE(guard->IsRememberedAttacker(far)) << "given up until it moves";
}

TEST_F(VampireGuardTest, DeathUnlocksTheGuardedRecipesOnceAndShowsTheBanner)
{
    RecipeNamed("portal_b").enabled = true;
    VampireGuard* guard = Guard(vec2i(20, 9));
    guard->SetDormant(false);
    // The list mixes a locked recipe, one that is already available and a name without a recipe;
    // only the first can be unlocked.
    guard->GetGuardedRecipes() = {"portal_a", "portal_b", "gone"};
    // The world may hold dropped things already, so only those added after this count are taken as
    // loot.
    const size_t before = world.GetDroppedEntities().size();
    guard->Kill();
    EXPECT_TRUE(RecipeNamed("portal_a").IsAvailable());
    const int32_t scroll = world.FindResourceIndex(HashString("recipe"));
    // This is the only resource with the rune property, so a rune dropped by that property has to
    // be this one.
    const int32_t rune = world.FindResourceIndex(HashString("rune_a"));
    int32_t scrolls = 0;
    int32_t runes = 0;
    for (size_t i = before; i < world.GetDroppedEntities().size(); ++i)
    {
        scrolls += world.GetDroppedEntities()[i]->GetResource() == scroll ? 1 : 0;
        runes += world.GetDroppedEntities()[i]->GetResource() == rune ? 1 : 0;
    }
    EXPECT_EQ(scrolls, 1) << "portal_b was available already; gone names no recipe";
    EXPECT_EQ(runes, 1);
    EXPECT_EQ(s_banners, (std::vector<std::string>{"vampire_guard"}));
}

TEST_F(VampireGuardTest, InNetworkedPlayItDropsOneNumberedShardPerNumberInsteadOfRecipes)
{
    // The shard's item is recognised by its property, so an item with that property must be loaded
    // before the guard dies.
    dir.Write("data/items.xml", R"(<items><item name="shard" size="1,1" properties="portal_shard"/></items>)");
    world.LoadItems(String("data/items.xml"));
    // Both settings together make the game count as networked; no connection is opened.
    NetworkHelper::SetHlkClientExists(true);
    NetworkHelper::SetGameNetworkMode(2);
    VampireGuard* guard = Guard(vec2i(20, 9));
    guard->SetDormant(false);
    // The numbers choose the shards, one for each entry, and they come out in the order of the
    // list.
    guard->GetLootSkins() = {4, 7};
    guard->GetGuardedRecipes() = {"portal_a"};
    guard->Kill();
    std::vector<int32_t> numbers;
    for (const Ref<ItemEntity>& entity : world.GetItemEntities())
        if (const auto* shard = dynamic_cast<const PortalShardEntity*>(entity.Get()))
            numbers.push_back(shard->GetNumber());
    EXPECT_EQ(numbers, (std::vector<int32_t>{4, 7}));
    EXPECT_FALSE(RecipeNamed("portal_a").IsAvailable()) << "no recipes in networked play";
}

TEST_F(VampireGuardTest, TheRecordKeepsItsListsAndReadsTheOlderLayouts)
{
    VampireGuard* guard = Guard(vec2i(20, 9));
    guard->GetGuardedRecipes() = {"portal_a", "portal_c"};
    guard->GetLootSkins() = {3, 4};
    guard->SetRaiseTimer(12.5f);
    guard->SetDormant(false);
    testsupport::MemoryByteStream saved;
    guard->SaveState(saved);
    {
        VampireGuard* loaded = Guard(vec2i(5, 9));
        testsupport::MemoryByteStream in(saved.Bytes());
        ASSERT_TRUE(loaded->LoadState(in));
        EXPECT_EQ(loaded->GetGuardedRecipes(), guard->GetGuardedRecipes());
        EXPECT_EQ(loaded->GetLootSkins(), guard->GetLootSkins());
        EXPECT_FLOAT_EQ(loaded->GetRaiseTimer(), 12.5f);
        EXPECT_FALSE(loaded->IsDormant());
        EXPECT_TRUE(loaded->HasTag(HashString(VampireGuard::kGuardianTag)));
        // Saving the loaded guard again must give the same bytes, which shows that no field is
        // lost and both lists keep their order.
        testsupport::MemoryByteStream again;
        loaded->SaveState(again);
        EXPECT_EQ(again.Bytes(), saved.Bytes());
    }
    // The creature's own record, after the fields of a guard with empty lists.
    const size_t guardBytes = 4 + 4 + 4 + 8 + 1;
    testsupport::MemoryByteStream plain;
    Guard(vec2i(8, 9))->SaveState(plain);
    const std::vector<uint8_t> base(plain.Bytes().begin() + static_cast<std::ptrdiff_t>(guardBytes),
                                    plain.Bytes().end());
    // Writes the lowest byte first, so 7 becomes the bytes 7, 0, 0, 0.
    const auto le32 = [](std::vector<uint8_t>& out, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    // The older layouts name a recipe by the hash of its name, so the name has to be found again
    // among the loaded recipes.
    const uint32_t recipeHash = HashNoCaseSdbm("portal_c");
    struct Case
    {
        const char* what;
        int version;
        int idBytes;
    };
    const Case cases[] = {{"ids of 4 bytes", 300, 4}, {"ids of 8 bytes", 420, 8}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes;
        le32(bytes, 4);
        // The old layouts hold one mixed list. On loading, 7 and 19 become loot numbers, the hash
        // becomes its recipe, and 123456, which matches none, is dropped.
        for (const uint32_t id : {7u, recipeHash, 123456u, 19u})
        {
            le32(bytes, id);
            if (c.idBytes == 8)
                le32(bytes, 0);
        }
        // These four bytes are the float 10.0, whose bits are 0x41200000, for the raise timer. The
        // raise cell (3, 4) and the dormant byte follow.
        bytes.insert(bytes.end(), {0, 0, 0x20, 0x41});
        le32(bytes, 3);
        le32(bytes, 4);
        bytes.push_back(1);
        bytes.insert(bytes.end(), base.begin(), base.end());
        // The version applies only while this object lives, so guards made after the block read
        // the current layout again.
        FileUtils::LoadVersionScope scope(c.version);
        VampireGuard* loaded = Guard(vec2i(5, 9));
        testsupport::MemoryByteStream in(bytes);
        // The creature's own record of that version follows (its layouts are the creature's, and
        // the current one read here fails); the guard's fields come before it.
        loaded->LoadState(in);
        EXPECT_EQ(loaded->GetLootSkins(), (std::vector<int32_t>{7, 19})) << c.what;
        EXPECT_EQ(loaded->GetGuardedRecipes(), (std::vector<std::string>{"portal_c"})) << c.what;
        EXPECT_FLOAT_EQ(loaded->GetRaiseTimer(), 10.0f) << c.what;
        EXPECT_EQ(loaded->GetRaiseCell(), vec2i(3, 4)) << c.what;
        EXPECT_TRUE(loaded->IsDormant()) << c.what;
    }
    {
        // Below 168: one id that is dropped, the fields keep their start values.
        std::vector<uint8_t> bytes;
        le32(bytes, 99);
        bytes.insert(bytes.end(), base.begin(), base.end());
        FileUtils::LoadVersionScope scope(150);
        VampireGuard* loaded = Guard(vec2i(5, 9));
        testsupport::MemoryByteStream in(bytes);
        loaded->LoadState(in);
        EXPECT_TRUE(loaded->GetGuardedRecipes().empty());
        EXPECT_FLOAT_EQ(loaded->GetRaiseTimer(), 10.0f);
    }
    {
        // The project's own files before the guards: the plain mob's home cell, then the record.
        // The record keeps offsets within the stream, so it stands where it was written: the
        // stream starts with bytes read before the guard's record.
        const size_t before = guardBytes - 8;
        std::vector<uint8_t> bytes(before, 0);
        le32(bytes, 5);
        le32(bytes, 9);
        bytes.insert(bytes.end(), base.begin(), base.end());
        // One below the version that brought the guard's own fields is the last one to use the
        // plain layout.
        FileUtils::LoadVersionScope scope(SaveVersion::kVampireGuardRecords - 1);
        VampireGuard* loaded = Guard(vec2i(5, 9));
        testsupport::MemoryByteStream in(bytes);
        std::vector<uint8_t> skipped(before);
        // Reading the padding moves the stream to the home cell, where the load has to begin.
        ASSERT_TRUE(in.Read(skipped.data(), static_cast<int>(before)));
        ASSERT_TRUE(loaded->LoadState(in));
        // Every byte is used up, so the old layout took neither too much nor too little.
        EXPECT_EQ(in.Position(), bytes.size());
        EXPECT_TRUE(loaded->IsDormant());
    }
    // A list longer than what remains, and a record cut short, fail.
    for (const size_t cut : {size_t{2}, size_t{10}, guardBytes - 1})
    {
        std::vector<uint8_t> bytes(saved.Bytes().begin(), saved.Bytes().begin() + static_cast<std::ptrdiff_t>(cut));
        testsupport::MemoryByteStream in(bytes);
        EXPECT_FALSE(Guard(vec2i(5, 9))->LoadState(in)) << cut;
    }
}

TEST_F(VampireGuardTest, SinglePlayPutsOneGuardPerRecipeFarthestAreaFirstAndTheRestToTheLast)
{
    world.SetHomeCell(CellPos{2, 9});
    PortalArea(10, 6);
    PortalArea(26, 6);
    VampireGuard::RequestSpawn(nullptr);
    // The request only sets the flag; the placing itself, which clears the flag, happens in
    // UpdateSpawn.
    ASSERT_TRUE(VampireGuard::IsSpawnPending());
    VampireGuard::UpdateSpawn(0.0f);
    EXPECT_FALSE(VampireGuard::IsSpawnPending());
    std::vector<VampireGuard*> guards = Guards();
    // Three recipes are to be guarded but there are two areas, so the third recipe has no place of
    // its own.
    ASSERT_EQ(guards.size(), 2u);
    EXPECT_GE(guards[0]->GetCell().x, 26) << "the farther area first";
    EXPECT_EQ(guards[0]->GetGuardedRecipes(), (std::vector<std::string>{"portal_a"}));
    EXPECT_EQ(guards[1]->GetGuardedRecipes(), (std::vector<std::string>{"portal_b", "portal_c"}))
        << "the recipe without a cell goes to the last guard";
    EXPECT_TRUE(guards[1]->HasTag(HashString(VampireGuard::kGuardianTag)));
    EXPECT_EQ(guards[0]->GetCell().y, 9) << "standing on the floor";
}

TEST_F(VampireGuardTest, TheLevelPortalGetsTheFirstGuardAndItsAreaNoSecond)
{
    dir.Write("data/items.xml", R"(<items><item name="exit" size="1,1" properties="level_portal"/></items>)");
    world.LoadItems(String("data/items.xml"));
    // The exit stands in columns 4 to 9, the first area, which is why that area gets no further
    // guard.
    ASSERT_NE(world.CreateItemEntity(world.FindItem(HashString("exit")), CellPos{6, 9}, nullptr, -1), nullptr);
    world.SetHomeCell(CellPos{2, 9});
    PortalArea(4, 6);
    PortalArea(14, 6);
    PortalArea(28, 6);
    struct Case
    {
        const char* what;
        bool nearAreaFull;
        size_t guards;
    };
    const Case cases[] = {{"both areas have room", false, 3}, {"the nearer area is full", true, 2}};
    for (const Case& c : cases)
    {
        // Rock fills the nearer area in the second case; in the first, -1 leaves its cells empty.
        for (int32_t x = 14; x < 20; ++x)
            for (int32_t y = 6; y <= 9; ++y)
                world.GetCell(x, y)->front = c.nearAreaFull ? static_cast<int16_t>(Index("rock")) : -1;
        // A fresh registry: the guards of the case before are no longer listed.
        MonstersManager::ReleaseInstance();
        MonstersManager::Instance();
        // Called directly, so neither the pending flag nor UpdateSpawn takes part.
        VampireGuard::SpawnGuards();
        const std::vector<VampireGuard*> guards = Guards();
        ASSERT_EQ(guards.size(), c.guards) << c.what;
        EXPECT_EQ(guards[0]->GetCell(), vec2i(6, 9)) << c.what << ": at the level portal";
        EXPECT_EQ(guards[0]->GetGuardedRecipes(), (std::vector<std::string>{"portal_a"})) << c.what;
        EXPECT_GE(guards[1]->GetCell().x, 28) << c.what << ": the farther area first";
        // With room in both areas the three recipes go to three guards. With the nearer one full,
        // the guard of the farther area is the last and takes the recipe left over.
        if (c.guards == 3)
        {
            EXPECT_GE(guards[2]->GetCell().x, 14) << c.what;
            EXPECT_LT(guards[2]->GetCell().x, 20) << c.what;
            EXPECT_EQ(guards[2]->GetGuardedRecipes(), (std::vector<std::string>{"portal_c"})) << c.what;
        }
        else
        {
            EXPECT_EQ(guards[1]->GetGuardedRecipes(), (std::vector<std::string>{"portal_b", "portal_c"})) << c.what;
        }
    }
}

TEST_F(VampireGuardTest, NetworkedPlayHandsOutTheTenShardNumbers)
{
    NetworkHelper::SetHlkClientExists(true);
    NetworkHelper::SetGameNetworkMode(2);
    world.SetHomeCell(CellPos{2, 9});
    PortalArea(4, 5);
    PortalArea(12, 5);
    PortalArea(20, 5);
    PortalArea(30, 5);
    VampireGuard::RequestSpawn(nullptr);
    VampireGuard::UpdateSpawn(0.0f);
    std::vector<VampireGuard*> guards = Guards();
    ASSERT_EQ(guards.size(), 4u);
    // In networked play the areas are served from the nearest outwards, the reverse of single
    // play. The first three guards take the numbers 1 to 3 and the last takes the remaining seven.
    EXPECT_EQ(guards[0]->GetLootSkins(), (std::vector<int32_t>{1}));
    EXPECT_LT(guards[0]->GetCell().x, 10) << "the nearest area first";
    EXPECT_EQ(guards[3]->GetLootSkins(), (std::vector<int32_t>{4, 5, 6, 7, 8, 9, 10}));
    for (const VampireGuard* guard : guards)
        EXPECT_TRUE(guard->GetGuardedRecipes().empty());
}

TEST_F(VampireGuardTest, AnAreaWithoutRoomYieldsNoGuard)
{
    world.SetHomeCell(CellPos{2, 9});
    PortalArea(10, 6);
    // The floor row is flooded with rock: no free box of 3 x 2 cells.
    for (int32_t x = 10; x < 16; ++x)
        for (int32_t y = 6; y <= 9; ++y)
            world.GetCell(x, y)->front = static_cast<int16_t>(Index("rock"));
    vec2i cell;
    EXPECT_FALSE(VampireGuard::FindSpawnCell(&world, vec2i(13, 9), cell));
    // The recipes are there to be guarded, but without a single guard there is no last one to pass
    // them to, and nothing is made.
    VampireGuard::SpawnGuards();
    EXPECT_TRUE(Guards().empty());
}

TEST_F(VampireGuardTest, TheRepairGuardsTheRecipesNotObtainedYet)
{
    // One recipe crafted, one already carried by a guard: the unassigned guard gets the third.
    RecipeNamed("portal_a").craftedCount = 1;
    // Both guards are made through the manager, whose list the repair goes through.
    auto* carrier = dynamic_cast<VampireGuard*>(
        MonstersManager::Instance()->CreateCreature(String("vampire_guard"), vec2i(10, 9), true, nullptr));
    auto* empty = dynamic_cast<VampireGuard*>(
        MonstersManager::Instance()->CreateCreature(String("vampire_guard"), vec2i(20, 9), true, nullptr));
    ASSERT_TRUE(carrier && empty);
    carrier->GetGuardedRecipes() = {"portal_b"};
    // The saved state is a single byte, here 1 for a spawn that is still pending. Loading it also
    // starts the repair.
    testsupport::MemoryByteStream state(std::vector<uint8_t>{1});
    ASSERT_TRUE(VampireGuard::LoadSpawnState(state));
    EXPECT_TRUE(VampireGuard::IsSpawnPending());
    // A guard that already carries a recipe keeps its list as it was; the missing recipe goes to
    // the guard with an empty one.
    EXPECT_EQ(carrier->GetGuardedRecipes(), (std::vector<std::string>{"portal_b"}));
    EXPECT_EQ(empty->GetGuardedRecipes(), (std::vector<std::string>{"portal_c"}));

    // A failed read reports failure.
    testsupport::MemoryByteStream none;
    EXPECT_FALSE(VampireGuard::LoadSpawnState(none));
    // The project's own files before the guards hold no byte.
    FileUtils::LoadVersionScope scope(SaveVersion::kVampireGuardRecordsMissing);
    testsupport::MemoryByteStream older;
    EXPECT_TRUE(VampireGuard::LoadSpawnState(older));
    EXPECT_FALSE(VampireGuard::IsSpawnPending());
}
} // namespace
