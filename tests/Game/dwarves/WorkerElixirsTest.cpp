// Elixirs, heals, the staff's spells, the trouble notifications, the drops and the remote copy of
// a dwarf on a small world.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/buildings/House.h"
#include "Source/Game/buildings/Houses.h"
#include "Source/Game/combat/MSpark.h"
#include "Source/Game/dwarves/ILycanthropy.h"
#include "Source/Game/dwarves/LimitationBehaviour.h"
#include "Source/Game/dwarves/Skills.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/render/AniFadeOut.h"
#include "Source/Game/render/Animation.h"
#include "Source/Game/render/AnimationEntity.h"
#include "Source/Game/render/MaskSprite.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/BlocksManager.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/Config.h"
#include "core/HashString.h"
#include "core/NetNotifyFlag.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/XmlLoader.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Session source the tests hand to GameSession. Its mode can be changed while a test runs, which
// is how NetworkOn turns a single game into a network game; the other answers are fixed, with no
// peers and no special light or level.
class ElixirSession : public GameSession::ISource
{
public:
    int32_t GetNetworkMode() const override { return mode; }
    GameSession::Peers GetPeers() const override { return {}; }
    bool IsBiomeLevel() const override { return false; }
    bool IsFullLight() const override { return false; }
    bool IsPointerLightOff() const override { return false; }
    bool IsCrasherMode() const override { return false; }
    // 0 stands for single play and NetworkOn writes 2. NetworkHelper keeps a mode of its own, so
    // the two have to be changed together.
    int32_t mode = 0;
};

// One call of the trouble hook. The pointer is borrowed from the fixture's list of dwarves and
// must not be followed after that list is cleared.
struct ElixirRaisedEvent
{
    Worker* dwarf;
    int32_t kind;
};
// The hooks are lambdas without captures, so they can't reach the fixture and write to these
// globals instead. Both lists outlive a test, which is why SetUp empties them.
std::vector<ElixirRaisedEvent> g_raised;
std::vector<int32_t> g_mana;

// The infection of a dwarf, as the werewolf behaviour carries it.
class Infection : public GameBehaviour, public ILycanthropy
{
public:
    // The starting level is stored as given; the clamp to the range 0 to 1 applies from the first
    // AddInfection on.
    explicit Infection(float level) : m_level(level) {}
    // A cure comes in as a negative delta. From 0.5, a delta of -1 gives -0.5, which is clamped to
    // 0, and IsInfected then turns false.
    void AddInfection(float delta) override { m_level = std::clamp(m_level + delta, 0.0f, 1.0f); }
    bool IsInfected() const override { return m_level > 0.0f; }
    float GetInfection() const override { return m_level; }

private:
    float m_level;
};

// Builds a small world with real managers for each test and takes it down again. The tests reach
// the dwarf's steps by calling them directly, so time moves only by the seconds a test passes in
// or the value it gives WorldClock.
class WorkerElixirsTest : public worldtest::WorldDataTest
{
protected:
    // The order matters: the resource and block texts come before the load, the load before the
    // world looks up its rock, and the managers exist before the first dwarf is registered with
    // them.
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // The properties decide what a drink does, and the tests expect these exact numbers.
        // "water" has satiety but no "elixir", so it is the plain food that Drink refuses.
        // Changing the order of the magic elixirs changes the candidate list that the spell choice
        // test compares.
        Resources(R"(
            <resource name="stone"/>
            <resource name="healing_draught" application="food" properties="elixir,healt=10"/>
            <resource name="beer" application="food" properties="elixir,speed=1.5"/>
            <resource name="stew_flask" application="food" properties="elixir,satiety=4"/>
            <resource name="quick_heal" application="food" properties="elixir,healt=10,speed=2"/>
            <resource name="strength" application="food" properties="elixir,damage=2,time=10"/>
            <resource name="mana_drop" application="food" properties="elixir,mana=7.9"/>
            <resource name="oblivion" application="food" properties="elixir,forget"/>
            <resource name="revive" application="food" properties="elixir,revival"/>
            <resource name="wolfsbane" application="food" properties="elixir,lycanthrope=-1"/>
            <resource name="water" application="food" properties="satiety=1"/>
            <resource name="staff" class="weapon" properties="missile,magic_staff,attack=1"/>
            <resource name="heal_scroll" properties="magic_elexir,attack,healt=15,time=5"/>
            <resource name="fire_scroll" properties="magic_elexir,attack,magic_item=magic_fireball"/>
            <resource name="spark" properties="magic_elexir,attack,infinity_count"/>
            <resource name="sword" class="weapon" properties="attack=3"/>
            <resource name="knife" class="weapon" properties="attack=0.5"/>
            <resource name="twig" class="weapon" properties="attack=0.4"/>
            <resource name="tunic" class="armor" properties="base_cloth"/>
            <resource name="resource_pack" properties="resource_pack"/>
            <resource name="spark_scroll" properties="magic_elexir,attack,magic_item=magic_spark"/>)");
        Blocks(R"(<block name="rock" resource="stone"/><block name="desk" through="true" properties="table"/>
                  <block name="cot" through="true" properties="bed"/>)");
        // Reads both texts above. Names can be turned into indices from here on, which the floor
        // loop and the helper Res rely on.
        LoadResourcesAndBlocks();
        // This world has no skill definitions: a monk gets none of its kind's skills (the
        // program's list may still hold those an earlier test read).
        Skills::LoadDefinitions();
        world.Create(12, 12);
        world.InitServices();
        // Row 9 becomes a floor of rock, and the nine rows above it lose their hidden flag.
        // Dwarves placed at row 8 therefore stand directly on the floor in open, visible cells.
        for (int32_t x = 0; x < 12; ++x)
        {
            world.GetCell(CellPos{x, 9})->front = static_cast<int16_t>(world.FindBlockTypeIndex(HashString("rock")));
            for (int32_t y = 0; y < 9; ++y)
                world.ClearCellFlags(x, y, CellFlags::kHidden);
        }
        // The pointer isn't kept: the object is reached through Instance() and goes away with
        // ReleaseInstance in TearDown.
        new BlocksManager();
        Config& config = *Config::Instance();
        // Expected values elsewhere repeat these numbers: the table test wants a drink cooldown of
        // 3 and the drop test a collect guard of 5 on the pack. Change them together.
        config.doagaintime = 3.0f;
        config.collectguardtime = 5.0f;
        config.eventvalidtimehunger = 90.0f;
        // The achievements are set up on top of the store, and the callbacks run last because they
        // deliver the statistics. TearDown shuts the two down in the opposite order.
        Store::Init();
        StoreAchievements::Init(nullptr);
        Store::RunCallbacks(); // the user's statistics arrive
        GameObjectManager::Instance();
        manager = AIManager::Instance();
        GameSession::SetSource(&session);
        // The list of sent messages is shared by the whole program. Tests compare its exact size,
        // so leftovers from an earlier test would break them.
        NetworkHelper::GetSentMessages().clear();
        g_raised.clear();
        g_mana.clear();
        Worker::SetTroubleEventHook([](Worker& dwarf, int32_t kind) { g_raised.push_back({&dwarf, kind}); });
        Worker::SetAddManaHook([](int32_t amount) { g_mana.push_back(amount); });
        Worker::SetScreenTestOverride(0);
        // A fixed seed makes every random choice the same on each run.
        Random::Seed(3);
        // Starting at 100 leaves room for times in the past: the spell choice test logs casts up
        // to 6 s ago, which lie at 94 and so stay positive.
        WorldClock = 100.0f;
    }
    // Undoes SetUp while the things it depends on still exist: hooks first, then the store, the
    // dwarves, the managers and, last, the base class with the world.
    void TearDown() override
    {
        Worker::SetTroubleEventHook(nullptr);
        Worker::SetAddManaHook(nullptr);
        Worker::SetScreenTestOverride(-1);
        // Needed even after tests in single play, because this also switches NetNotifyFlag on
        // again, which the heal test leaves off.
        NetworkOff();
        GameSession::SetSource(nullptr);
        NetworkHelper::GetSentMessages().clear();
        // Several tests give a beer to every dwarf present, which sets this achievement. It has to
        // be cleared while the store is still running, or the next test could find it already
        // achieved.
        Store::ClearAchievement("ACH_OCTOBERFEST");
        StoreAchievements::Shutdown();
        Store::Shutdown();
        // The list is a member of the fixture, so without this line the dwarves would be destroyed
        // only after TearDown, when the managers and the world's data are already gone.
        dwarves.clear();
        AIManager::ReleaseInstance();
        delete GameObjectManager::InstanceIfExists();
        BlocksManager::ReleaseInstance();
        Config::ReleaseInstance();
        Worker::ResetSharedTables();
        WorldClock = 0.0f;
        WorldDataTest::TearDown();
    }
    // Starts a network game in which this machine plays as localPlayer. A dwarf whose owner index
    // equals that number is run here; one with another index, such as owner 2 with local player 1,
    // is a remote copy.
    void NetworkOn(int32_t localPlayer)
    {
        session.mode = 2;
        NetworkHelper::SetGameNetworkMode(2);
        NetworkHelper::SetHlkClientExists(true);
        NetworkHelper::SetLocalPlayerIndex(localPlayer);
    }
    // Puts both holders of the network mode back to single play, along with the client flag, the
    // player index and the send switch.
    void NetworkOff()
    {
        session.mode = 0;
        NetworkHelper::SetGameNetworkMode(0);
        NetworkHelper::SetHlkClientExists(false);
        NetworkHelper::SetLocalPlayerIndex(0);
        NetNotifyFlag = true;
    }
    // Gives the index by which slots, carried units and Drink name a resource. It belongs to the
    // table loaded in SetUp and must not be kept from one test to the next.
    int32_t Res(const char* name) const { return world.FindResourceIndex(HashString(name)); }
    VoduvResource* Def(const char* name) const { return VoduvResource::Get(Res(name)); }
    void Stock(const char* name, int32_t count) { Def(name)->SetStockCount(count); }
    int32_t StockOf(const char* name) const { return Def(name)->GetStockCount(); }
    // Makes a dwarf of side 1 that stays in its cell, as gravity is off. The satiety maximum is 10
    // with a reserve of 5, and health is out of 100. The list holds pointers, so the returned
    // reference stays valid when further dwarves are added; it ends when the list is cleared.
    Worker& Dwarf(CellPos cell, float health = 100.0f)
    {
        dwarves.push_back(std::make_unique<Worker>(String("worker"), &world));
        Worker& dwarf = *dwarves.back();
        dwarf.SetGravity(false);
        dwarf.SetCell(cell.x, cell.y);
        dwarf.SetSatiety(10);
        dwarf.SetSatietyReserve(5.0f);
        dwarf.SetHealth(health, 100.0f);
        dwarf.SetTypeCode(Worker::kTypeDwarf);
        dwarf.SetSide(1);
        dwarf.SetKind(2);
        // Registration makes the dwarf visible to the others: the search for a wounded comrade and
        // the count of beer drinkers depend on who is registered at that moment.
        manager->AddWorker(&dwarf);
        return dwarf;
    }
    // Finds a running effect by the hash of its name. The result is null when no such effect runs,
    // and also when the effect found doesn't carry a float value. The dwarf owns the effect, so
    // the tests ask again after each step instead of keeping the pointer.
    static const AffecterValue<float>* Affecter(const Worker& dwarf, const char* name)
    {
        for (const auto& affecter : dwarf.GetAffecters())
            if (affecter->GetNameHash() == HashName(name))
                return dynamic_cast<const AffecterValue<float>*>(affecter.get());
        return nullptr;
    }
    // Places a block in front and reports the same cell and type to BlocksManager, so that the
    // world and the manager agree on where tables and beds stand.
    void Front(CellPos cell, const char* block)
    {
        const int32_t type = world.FindBlockTypeIndex(HashString(block));
        world.SetFrontBlock(cell.x, cell.y, type, false);
        BlocksManager::Instance()->OnBlockPlaced(cell, type, false);
    }
    // Drops one unit at the middle of the cell: for column 6 that is 6.5 cell sizes from the left
    // edge. The world owns the entity, and the caller gets a borrowed pointer for comparisons.
    DynamicEntity* Item(const char* resource, CellPos cell)
    {
        const float size = static_cast<float>(world.GetCellSize());
        DynamicEntity* item = world.SpawnDroppedResource(
            Res(resource),
            vec2f((static_cast<float>(cell.x) + 0.5f) * size, (static_cast<float>(cell.y) + 0.5f) * size), -1);
        item->SetRestState(1);
        return item;
    }

    // GameSession holds the address of this member, so TearDown has to withdraw the source before
    // the fixture is destroyed.
    ElixirSession session;
    AIManager* manager = nullptr;
    std::vector<std::unique_ptr<Worker>> dwarves;
};
} // namespace

TEST_F(WorkerElixirsTest, EachElixirEffectAndTheRefusalsThatGiveTheUnitBack)
{
    // Immediate healing stops at the maximum.
    Stock("healing_draught", 2);
    // 90 health and the draught's 10 make exactly the maximum of 100.
    Worker& hurt = Dwarf(CellPos{2, 8}, 90.0f);
    // The second argument asks for the effect at once, without the eating animation. The third
    // takes the unit from the stock; with false a dwarf drinks even though nothing is stocked, as
    // several cases below do.
    hurt.Drink(Res("healing_draught"), true, true);
    EXPECT_FLOAT_EQ(hurt.GetHealth(), 100.0f);
    EXPECT_EQ(StockOf("healing_draught"), 1);
    EXPECT_EQ(hurt.GetTimedEffects().size(), 1u) << "the aura";

    // Not immediate: a healing affecter of the "time" (2 s by default); a second one while it
    // runs has no effect and the unit goes back.
    Worker& slow = Dwarf(CellPos{3, 8}, 50.0f);
    slow.Drink(Res("healing_draught"), false, true);
    ASSERT_NE(Affecter(slow, "healt"), nullptr);
    EXPECT_FLOAT_EQ(Affecter(slow, "healt")->GetValue(), 10.0f);
    EXPECT_FLOAT_EQ(Affecter(slow, "healt")->GetDuration(), 2.0f);
    EXPECT_EQ(slow.GetState(), AI::kStateEating);
    EXPECT_EQ(StockOf("healing_draught"), 0);
    // The first drink emptied the stock, so a new unit is needed: with none, the second drink
    // would be turned down for that reason and not because a heal is running. The state is set
    // back to standing so that a wrongly started animation would show.
    Stock("healing_draught", 1);
    slow.SetStateRaw(AI::kStateStanding);
    slow.Drink(Res("healing_draught"), false, true);
    EXPECT_EQ(StockOf("healing_draught"), 1) << "given back";
    EXPECT_EQ(slow.GetState(), AI::kStateStanding) << "no animation";

    // Healing with "speed" while a beer runs: a 2 s heal and no second beer.
    Stock("beer", 1);
    Stock("quick_heal", 1);
    Worker& merry = Dwarf(CellPos{4, 8}, 50.0f);
    merry.Drink(Res("beer"), false, true);
    ASSERT_NE(Affecter(merry, "beer"), nullptr);
    EXPECT_FLOAT_EQ(Affecter(merry, "beer")->GetValue(), 1.5f);
    EXPECT_FLOAT_EQ(Affecter(merry, "beer")->GetDuration(), 30.0f);
    EXPECT_FLOAT_EQ(merry.GetBeersDrunk(), 1.0f);
    // quick_heal carries speed=2. If it replaced the running beer, the value would become 2
    // instead of staying at 1.5.
    merry.Drink(Res("quick_heal"), false, true);
    EXPECT_FLOAT_EQ(Affecter(merry, "healt")->GetDuration(), 2.0f);
    EXPECT_FLOAT_EQ(Affecter(merry, "beer")->GetValue(), 1.5f) << "the first beer stays";

    // Damage, mana (truncated), satiety within its maximum.
    Worker& other = Dwarf(CellPos{5, 8});
    // The effect takes its strength from damage=2 and its length from time=10, where the beer
    // without a time got 30 s.
    other.Drink(Res("strength"), false, false);
    ASSERT_NE(Affecter(other, "damage"), nullptr);
    EXPECT_FLOAT_EQ(Affecter(other, "damage")->GetValue(), 2.0f);
    EXPECT_FLOAT_EQ(Affecter(other, "damage")->GetDuration(), 10.0f);
    other.Drink(Res("mana_drop"), false, false);
    // 7.9 is cut to 7; rounding would have given 8.
    EXPECT_EQ(g_mana, std::vector<int32_t>{7});
    // 8 and the flask's 4 would make 12, so the reserve stops at the maximum of 10 that the helper
    // Dwarf sets.
    other.SetSatietyReserve(8.0f);
    other.Drink(Res("stew_flask"), false, false);
    EXPECT_FLOAT_EQ(other.GetSatietyReserve(), 10.0f);

    // Revival only for a waiting soul; forgetting empties the skills.
    other.SetSoulState(2, 0.0f);
    other.Drink(Res("revive"), false, false);
    EXPECT_EQ(other.GetSoulState(), 3);
    // An empty entry is enough, since the check looks only at whether the list has been emptied.
    other.GetSkills().GetEntries().push_back({});
    other.Drink(Res("oblivion"), false, false);
    EXPECT_TRUE(other.GetSkills().GetEntries().empty());

    // Refusals: a monk and a no-drink dwarf keep "forget" in stock; an empty stock, a plain food
    // and an unknown index do nothing.
    Stock("oblivion", 1);
    Worker& monk = Dwarf(CellPos{6, 8});
    monk.SetMonkKind(1);
    monk.GetSkills().GetEntries().push_back({});
    // The count is taken after the kind is set and the entry added, because becoming a monk may
    // bring skills of its own. Comparing with a fixed number would depend on which definitions are
    // loaded.
    const size_t monkSkills = monk.GetSkills().GetEntries().size();
    monk.Drink(Res("oblivion"), false, true);
    EXPECT_EQ(StockOf("oblivion"), 1);
    EXPECT_EQ(monk.GetSkills().GetEntries().size(), monkSkills);
    Worker& limited = Dwarf(CellPos{7, 8});
    // The monk's refusal left the one unit in stock, so the same unit shows that this refusal
    // spends nothing either.
    auto* limits = new LimitationBehaviour();
    limits->noEatingOrDrinking = true;
    limited.AddComponent(limits);
    limited.Drink(Res("oblivion"), false, true);
    EXPECT_EQ(StockOf("oblivion"), 1);
    Stock("strength", 0);
    Worker& dry = Dwarf(CellPos{8, 8});
    dry.Drink(Res("strength"), false, true);
    dry.Drink(Res("water"), false, false);
    // An index past the table and a negative one: both must be turned down before any resource is
    // looked at.
    dry.Drink(9999, false, false);
    dry.Drink(-1, false, false);
    // Checked once for all four refused drinks, as any effect or animation that one of them
    // started would still be there.
    EXPECT_TRUE(dry.GetAffecters().empty());
    EXPECT_EQ(dry.GetState(), AI::kStateStanding);
}

// Checks that Drink puts the resource's icon into the "food" layer of the eating animation and
// restarts it, but only when the drink is not immediate.
TEST_F(WorkerElixirsTest, ADrinkShowsItsPictureInTheHandAnimation)
{
    // The eating animation of the dwarf is a frame animation with an element "food".
    Ref<Animation> eating(new Animation());
    AnimationLayer food;
    food.name = String("food");
    // The hash is filled in by hand beside the name, because the layer is built here and not read
    // from a data file.
    food.nameHash = HashString("food").Hash();
    eating->layers.push_back(food);
    // Set to false so the test can see that restarting the animation doesn't turn it into a
    // repeating one.
    eating->continuously = false;
    Ref<AnimationEntity> hand(new AnimationEntity(eating.Get()));
    Worker& dwarf = Dwarf(CellPos{2, 8});
    // The dwarf of this small world may have fewer animations than the index of the eating one, so
    // the list is lengthened before that place is written.
    if (dwarf.GetAnimations().size() <= static_cast<size_t>(Worker::kAnimationEat))
        dwarf.GetAnimations().resize(Worker::kAnimationEat + 1);
    dwarf.GetAnimations()[Worker::kAnimationEat] = Ref<IAnimation>(hand.Get());
    Ref<MaskSprite> picture(new MaskSprite());
    // The icon sits on the resource's definition, which all users of the resource share. It is
    // taken off again at the end of the test.
    VoduvResource::Get(Res("beer"))->icon = picture;

    // Immediate: no animation, nothing in the hand.
    dwarf.Drink(Res("beer"), true, false);
    ASSERT_EQ(hand->GetLayers().size(), 1u);
    EXPECT_NE(hand->GetLayers()[0].sprite.Get(), static_cast<Sprite*>(picture.Get()));
    EXPECT_FALSE(hand->IsPlaying());
    // Drunk with its animation: the picture shows and the animation starts again, keeping its
    // own repeat flag.
    VoduvResource::Get(Res("healing_draught"))->icon = picture;
    // A different drink from the one before, so that an effect left by the first can't stand in
    // the way. Only a drink that takes effect starts the animation.
    dwarf.Drink(Res("healing_draught"), false, false);
    EXPECT_EQ(hand->GetLayers()[0].sprite.Get(), static_cast<Sprite*>(picture.Get()));
    EXPECT_TRUE(hand->IsPlaying());
    EXPECT_FALSE(eating->continuously);
    // Both definitions let go of the picture, so nothing later in the program sees the icon of
    // this test.
    VoduvResource::Get(Res("beer"))->icon = nullptr;
    VoduvResource::Get(Res("healing_draught"))->icon = nullptr;
}

TEST_F(WorkerElixirsTest, ACureDrinkHealsTheInfectionAndAWholeCureSetsItsAchievement)
{
    Worker& infected = Dwarf(CellPos{2, 8});
    // The pointer is kept next to the component list to read the level after the drink.
    auto* infection = new Infection(0.5f);
    infected.AddComponent(infection);
    Stock("wolfsbane", 1);
    // 0.5 plus the drink's -1 is clamped to 0 by Infection, which counts as a whole cure and sets
    // the achievement.
    infected.Drink(Res("wolfsbane"), true, true);
    EXPECT_FALSE(infection->IsInfected());
    EXPECT_EQ(StockOf("wolfsbane"), 0);
    EXPECT_TRUE(StoreAchievements::IsAchieved("ACH_DEFEAT_BEAST_INSIDE"));
    // Cleared here for two reasons: the check on the healthy dwarf below would otherwise find it
    // set, and TearDown clears only the festival achievement.
    Store::ClearAchievement("ACH_DEFEAT_BEAST_INSIDE");

    // Without the infection the drink takes no effect and its unit goes back.
    Worker& healthy = Dwarf(CellPos{3, 8});
    Stock("wolfsbane", 1);
    healthy.Drink(Res("wolfsbane"), true, true);
    EXPECT_EQ(StockOf("wolfsbane"), 1);
    EXPECT_FALSE(StoreAchievements::IsAchieved("ACH_DEFEAT_BEAST_INSIDE"));
}

TEST_F(WorkerElixirsTest, AttackDamageFollowsTheBestWeaponAndANewDwarfAppearsWithAFade)
{
    Worker& dwarf = Dwarf(CellPos{2, 8});
    EXPECT_FLOAT_EQ(dwarf.GetAttackDamage(), 0.0f) << "no weapon";
    dwarf.SetSlotItem(Worker::kWeaponSlot, Res("sword"));
    EXPECT_FLOAT_EQ(dwarf.GetAttackDamage(), 3.0f);

    dwarf.AppearWithFade(2.0f);
    // The dwarf stays idle half a second longer than its fade: 2 s of fade give 2.5.
    EXPECT_FLOAT_EQ(dwarf.GetIdleTimer(), 2.5f);
    EXPECT_EQ(dwarf.GetColor()->a, 0) << "from transparent";
    EXPECT_EQ(dwarf.Count(), 1u) << "one fade";
    EXPECT_TRUE(NetworkHelper::GetSentMessages().empty()) << "single play tells nobody";

    // The first part ran in single play and left the message list empty, so the arrival's message
    // is at index 0. Owner index 1 equals the local player, which makes this dwarf one that
    // reports itself.
    NetworkOn(1);
    Worker& arrival = Dwarf(CellPos{3, 8});
    arrival.SetOwnerPlayerIndex(1);
    arrival.SetIdentity(new BaseIdentifierItem(0x55));
    arrival.AppearWithFade(1.0f);
    ASSERT_EQ(NetworkHelper::GetSentMessages().size(), 1u);
    const std::vector<uint8_t>& bytes = NetworkHelper::GetSentMessages()[0].bytes;
    // Byte 0 is the message number, the eight bytes from 1 hold the identity with the lowest byte
    // first, and the float at 13 is the length of the fade, here the 1 s passed in.
    ASSERT_EQ(bytes.size(), 21u);
    EXPECT_EQ(bytes[0], 37);
    EXPECT_EQ(bytes[1], 0x55);
    EXPECT_EQ(bytes[9], 3);
    float value = 0.0f;
    // Copied byte by byte because offset 13 isn't aligned for a float.
    std::memcpy(&value, &bytes[13], sizeof value);
    EXPECT_FLOAT_EQ(value, 1.0f);
}

// Both dwarves must be registered before the first one drinks. Otherwise the first would be the
// only dwarf, and so the last, and the achievement would come too early.
TEST_F(WorkerElixirsTest, TheLastDwarfToDrinkABeerSetsTheFestivalAchievement)
{
    Worker& first = Dwarf(CellPos{2, 8});
    Worker& second = Dwarf(CellPos{3, 8});
    first.Drink(Res("beer"), false, false);
    EXPECT_FALSE(StoreAchievements::IsAchieved("ACH_OCTOBERFEST"));
    second.Drink(Res("beer"), false, false);
    EXPECT_TRUE(StoreAchievements::IsAchieved("ACH_OCTOBERFEST"));
}

TEST_F(WorkerElixirsTest, AnIdleDwarfFetchesADrinkFromATableUnlessSlowedOrCoolingDown)
{
    Front(CellPos{6, 8}, "desk");
    // The draught lies on the same table but has no speed, so the search has to pass over it and
    // return the beer.
    Item("healing_draught", CellPos{6, 8});
    DynamicEntity* beer = Item("beer", CellPos{6, 8});
    Worker& dwarf = Dwarf(CellPos{2, 8});
    EXPECT_EQ(dwarf.FindElixirOnTable(), beer) << "only a drink with speed";

    // Under frost the dwarf stays.
    Worker& cold = Dwarf(CellPos{3, 8});
    std::unique_ptr<AffecterInterface> frost = CreateAffecter(HashName("frost"));
    frost->SetValue(0.5f);
    frost->SetDuration(10.0f);
    cold.AddAffecter(std::move(frost));
    // One tiny step lets the frost act on the dwarf before the trigger is tried. Of its 10 s
    // nearly all remains.
    cold.UpdateAffecters(0.01f);
    // The frozen dwarf is tried while the beer is still unclaimed. After the other dwarf's claim,
    // an empty result would say nothing about the frost.
    cold.UpdateDrinkTrigger(0.1f);
    EXPECT_EQ(cold.GetActivity(), Worker::kActivityNone);
    EXPECT_EQ(cold.GetClaimedItem(), nullptr);

    dwarf.UpdateDrinkTrigger(0.1f);
    EXPECT_EQ(dwarf.GetActivity(), Worker::kActivityDrinkItem);
    EXPECT_EQ(dwarf.GetClaimedItem(), beer);
    // The cooldown is the doagaintime of 3 from SetUp.
    EXPECT_FLOAT_EQ(dwarf.GetDrinkCooldown(), 3.0f);
    // The claim hides the beer even from the dwarf that made it, and the draught is still not
    // accepted in its place.
    EXPECT_EQ(dwarf.FindElixirOnTable(), nullptr) << "claimed";

    // The meal step drinks the claimed elixir.
    dwarf.SetStateRaw(26);
    dwarf.DoEatTask(1.0f);
    EXPECT_NE(Affecter(dwarf, "beer"), nullptr);
}

TEST_F(WorkerElixirsTest, AHealIsMergedAndShownOnceWithItsMessage)
{
    Worker& dwarf = Dwarf(CellPos{2, 8}, 50.0f);
    // All eight bytes differ, so the checks below can tell in which order they are written.
    dwarf.SetIdentity(new BaseIdentifierItem(0x0102030405060708ull));
    dwarf.Heal(5.0f, 3.0f, String("a_rather_long_effect_name"));
    ASSERT_NE(Affecter(dwarf, "healt"), nullptr);
    EXPECT_EQ(dwarf.GetTimedEffects().size(), 1u);
    EXPECT_FLOAT_EQ(dwarf.GetTimedEffects()[0].remaining, 5.0f);
    ASSERT_EQ(NetworkHelper::GetSentMessages().size(), 1u);
    const std::vector<uint8_t>& bytes = NetworkHelper::GetSentMessages()[0].bytes;
    // 37 bytes: the message number, 8 of identity with the lowest first, the amount at 9, the
    // duration at 13, and 20 for the effect's name from 17. The name passed in has 25 characters,
    // so it is cut to 20 and leaves no room for a closing zero.
    ASSERT_EQ(bytes.size(), 37u);
    EXPECT_EQ(bytes[0], 104);
    EXPECT_EQ(bytes[1], 0x08);
    EXPECT_EQ(bytes[8], 0x01);
    float amount = 0.0f;
    std::memcpy(&amount, &bytes[9], 4);
    EXPECT_FLOAT_EQ(amount, 5.0f);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[17]), 20), "a_rather_long_effect") << "cut, no zero";

    // The second heal merges into the first; with the aura still listed nothing new is shown or sent.
    dwarf.Heal(8.0f, 4.0f, String("glow"));
    EXPECT_EQ(dwarf.GetAffecters().size(), 1u);
    EXPECT_FLOAT_EQ(Affecter(dwarf, "healt")->GetValue(), 13.0f) << "the new heal and all of the first";
    EXPECT_FLOAT_EQ(Affecter(dwarf, "healt")->GetDuration(), 7.0f);
    EXPECT_EQ(dwarf.GetTimedEffects().size(), 1u);
    EXPECT_EQ(NetworkHelper::GetSentMessages().size(), 1u);

    // A received heal: read back with its name, and the send switch off sends nothing.
    Worker::HealMessage read;
    // The bytes are a reference into the list of sent messages and stay valid because nothing is
    // sent or cleared in between. A length of 36, one byte short, is refused.
    ASSERT_TRUE(Worker::ReadHealMessage(bytes.data(), bytes.size(), read));
    EXPECT_EQ(read.id, 0x0102030405060708ull);
    EXPECT_EQ(read.effect, "a_rather_long_effect");
    EXPECT_FALSE(Worker::ReadHealMessage(bytes.data(), 36, read));
    std::vector<uint8_t> bad = bytes;
    // The bit pattern of a float that is not a number. Written over the duration at 13, it makes
    // the reader refuse a message that is otherwise whole.
    const uint32_t nan = 0x7FC00000u;
    std::memcpy(&bad[13], &nan, 4);
    EXPECT_FALSE(Worker::ReadHealMessage(bad.data(), bad.size(), read));
    // A new dwarf is needed: on the first one the aura still listed would already hold the message
    // back, and the switch would not be tested.
    Worker& fresh = Dwarf(CellPos{3, 8}, 50.0f);
    NetNotifyFlag = false;
    fresh.Heal(1.0f, 1.0f, String("x"));
    EXPECT_EQ(NetworkHelper::GetSentMessages().size(), 1u);
    EXPECT_FALSE(fresh.NeedsHealing() && fresh.GetHealth() >= 80.0f);
}

TEST_F(WorkerElixirsTest, AStaffHealUsesTheLastScrollAndTheNextCastHealsNothing)
{
    // Exactly one scroll: the first cast brings the stock to 0 and the second finds nothing. The
    // staff itself is held in the slot and needs no stock.
    Stock("heal_scroll", 1);
    Stock("staff", 0);
    Worker& healer = Dwarf(CellPos{2, 8});
    Worker& comrade = Dwarf(CellPos{4, 8}, 20.0f);
    healer.SetSlotItem(Worker::kWeaponSlot, Res("staff"));
    healer.SetAttackTarget(&comrade);
    // HealWithStaff works from three things set beforehand: the target, the held weapon and the
    // chosen scroll. The test sets them by hand, and the next test lets the dwarf choose them.
    healer.SetHeldWeapon(Res("staff"));
    healer.SetHealingItem(Def("heal_scroll"));
    healer.HealWithStaff();
    // The comrade's effect takes both numbers from the scroll, healt=15 and time=5.
    ASSERT_NE(Affecter(comrade, "healt"), nullptr);
    EXPECT_FLOAT_EQ(Affecter(comrade, "healt")->GetValue(), 15.0f);
    EXPECT_FLOAT_EQ(Affecter(comrade, "healt")->GetDuration(), 5.0f);
    EXPECT_EQ(StockOf("heal_scroll"), 0);
    EXPECT_EQ(healer.GetAttackTarget(), nullptr) << "released";
    EXPECT_EQ(healer.GetHealingItem(), nullptr);

    Worker& second = Dwarf(CellPos{5, 8}, 20.0f);
    healer.SetAttackTarget(&second);
    healer.SetHeldWeapon(Res("staff"));
    // The scroll is chosen again although none is left. The cast gives no effect, but it still
    // releases the target, so the dwarf doesn't stay bound to it.
    healer.SetHealingItem(Def("heal_scroll"));
    healer.HealWithStaff();
    EXPECT_TRUE(second.GetAffecters().empty());
    EXPECT_EQ(healer.GetAttackTarget(), nullptr);
}

TEST_F(WorkerElixirsTest, AnIdleDwarfWithAStaffTurnsToAWoundedComradeAndHealsItOnTheStrike)
{
    Stock("heal_scroll", 1);
    Worker& healer = Dwarf(CellPos{2, 8});
    // 20 of 100 lies below the 0.3 of the maximum at which a comrade counts as wounded.
    Worker& comrade = Dwarf(CellPos{4, 8}, 20.0f);
    healer.SetSlotItem(Worker::kWeaponSlot, Res("staff"));

    // Idle for less than a second: nothing yet.
    healer.SetStandingTime(0.5f);
    // A step of 0 s runs the decision without letting time pass, so only the standing time set
    // above counts.
    healer.UpdateFightFrame(0.0f);
    EXPECT_EQ(healer.GetAttackTarget(), nullptr);

    healer.SetStandingTime(2.0f);
    healer.UpdateFightFrame(0.0f);
    EXPECT_EQ(healer.GetAttackTarget(), &comrade);
    EXPECT_EQ(healer.GetActivity(), Worker::kActivityFight);
    EXPECT_EQ(healer.GetState(), AI::kStateAttacking);
    EXPECT_EQ(healer.GetHeldWeapon(), Res("staff"));
    EXPECT_EQ(healer.GetHealingItem(), Def("heal_scroll"));
    EXPECT_TRUE(healer.IsRangedStance());

    // Time alone casts nothing; the attack marker of the cast heals the comrade with the scroll
    // and ends the cast.
    Ref<AnimationEntity> cast(new AnimationEntity(nullptr));
    healer.GetAnimations().push_back(Ref<IAnimation>(cast.Get()));
    healer.AI::SetAnimation(static_cast<int32_t>(healer.GetAnimations().size()) - 1);
    // Far more time than a cast would need, yet without a marker nothing is healed and the dwarf
    // stays in its attacking state.
    healer.UpdateFightFrame(5.0f);
    healer.UpdateWorkMarkers();
    EXPECT_EQ(Affecter(comrade, "healt"), nullptr);
    EXPECT_EQ(healer.GetState(), AI::kStateAttacking) << "the cast waits for its marker";
    // UpdateWorkMarkers reads the event of the current animation, heals through the staff and
    // empties the event, so one marker gives one heal.
    cast->SetEvent(String("attack"));
    healer.UpdateWorkMarkers();
    EXPECT_TRUE(cast->GetEvent().empty()) << "the marker is used up";
    ASSERT_NE(Affecter(comrade, "healt"), nullptr);
    EXPECT_EQ(StockOf("heal_scroll"), 0);
    EXPECT_EQ(healer.GetAttackTarget(), nullptr);
    EXPECT_EQ(healer.GetActivity(), AI::kActivityNone);
    EXPECT_EQ(healer.GetState(), AI::kStateStanding);
    EXPECT_GT(healer.GetHealCountdown(), 0.0f) << "the next cast waits";
}

TEST_F(WorkerElixirsTest, AStaffHealOnAComradeTwoCellsAwayWaitsForItsMarkerThroughTheAttackCycle)
{
    // The game's data lets a shooter's target go after three unanswered shots.
    Config::Instance()->cancelmisscount = 3;
    Stock("heal_scroll", 1);
    Worker& healer = Dwarf(CellPos{2, 8});
    Worker& comrade = Dwarf(CellPos{4, 8}, 20.0f);
    healer.SetSlotItem(Worker::kWeaponSlot, Res("staff"));
    healer.SetStandingTime(2.0f);
    healer.UpdateFightFrame(0.0f);
    ASSERT_EQ(healer.GetAttackTarget(), &comrade);
    Ref<AnimationEntity> cast(new AnimationEntity(nullptr));
    healer.GetAnimations().push_back(Ref<IAnimation>(cast.Get()));
    healer.AI::SetAnimation(static_cast<int32_t>(healer.GetAnimations().size()) - 1);

    // Two seconds of frames: the cycle keeps the comrade, out of a blow's reach, as the target.
    for (int32_t frame = 0; frame < 20; ++frame)
        healer.Update(0.1f);
    EXPECT_EQ(healer.GetAttackTarget(), &comrade);
    EXPECT_EQ(healer.GetState(), AI::kStateAttacking);
    cast->SetEvent(String("attack"));
    healer.UpdateWorkMarkers();
    EXPECT_NE(Affecter(comrade, "healt"), nullptr);
    EXPECT_EQ(StockOf("heal_scroll"), 0);
}

TEST_F(WorkerElixirsTest, AHostileDwarfInReachIsHitNotHealed)
{
    Worker& fighter = Dwarf(CellPos{2, 8});
    Worker& foe = Dwarf(CellPos{3, 8});
    // Both the type and the side differ from the fighter's, which makes the neighbour an enemy.
    foe.SetTypeCode(Worker::kTypeOpposingDwarf);
    foe.SetSide(2);
    fighter.SetSlotItem(Worker::kWeaponSlot, Res("sword"));
    fighter.SetHeldWeapon(Res("sword"));
    fighter.SetAttackTarget(&foe);
    fighter.SetActivity(Worker::kActivityFight);
    fighter.SetState(AI::kStateAttacking);
    Ref<AnimationEntity> swing(new AnimationEntity(nullptr));
    fighter.GetAnimations().push_back(Ref<IAnimation>(swing.Get()));
    fighter.AI::SetAnimation(static_cast<int32_t>(fighter.GetAnimations().size()) - 1);
    // The same marker as in the staff tests. With a sword in hand and no scroll chosen it leads to
    // a blow, and unlike a heal the blow does not release the target.
    swing->SetEvent(String("attack"));
    fighter.UpdateWorkMarkers();
    EXPECT_LT(foe.GetHealth(), 100.0f);
    EXPECT_EQ(fighter.GetAttackTarget(), &foe) << "the fight goes on";
}

TEST_F(WorkerElixirsTest, NoStaffNoStockOrNoWoundedComradeStartsNoHeal)
{
    // Each case takes away one of the conditions for a staff heal and leaves the others met, so a
    // failure points to the condition that was ignored.
    struct Case
    {
        const char* name;
        bool staff;
        int32_t scrolls;
        float comradeHealth;
    };
    const Case cases[] = {
        {"no staff", false, 1, 20.0f},
        {"no scroll in stock", true, 0, 20.0f},
        {"comrade above 0.3 of its maximum", true, 1, 40.0f},
    };
    for (const Case& c : cases)
    {
        Stock("heal_scroll", c.scrolls);
        Worker& healer = Dwarf(CellPos{2, 8});
        Dwarf(CellPos{4, 8}, c.comradeHealth);
        if (c.staff)
            healer.SetSlotItem(Worker::kWeaponSlot, Res("staff"));
        // Idle for longer than the second required, so that waiting can't be the reason why no
        // heal starts.
        healer.SetStandingTime(2.0f);
        healer.UpdateFightFrame(0.0f);
        EXPECT_EQ(healer.GetAttackTarget(), nullptr) << c.name;
        EXPECT_EQ(healer.GetActivity(), AI::kActivityNone) << c.name;
        // The manager has to forget the dwarves before they are destroyed. It also leaves the next
        // case with just its own healer and comrade.
        for (auto& dwarf : dwarves)
            manager->RemoveWorker(dwarf.get());
        dwarves.clear();
    }
}

TEST_F(WorkerElixirsTest, EachNotificationIsRaisedOncePerEpisode)
{
    // Hunger: no table, no food: one event until satiety climbs above 3.
    Worker& hungry = Dwarf(CellPos{2, 8});
    hungry.SetSatietyReserve(2.0f);
    hungry.SetActivity(Worker::kActivityFight);
    hungry.UpdateHunger();
    // The second call falls into the same episode and must not raise the event again.
    hungry.UpdateHunger();
    ASSERT_EQ(g_raised.size(), 1u);
    EXPECT_EQ(g_raised[0].kind, Worker::kEventHungry);
    // 3.5 is above 3 and ends the episode, so the next drop to 2 raises a second event.
    hungry.SetSatietyReserve(3.5f);
    hungry.UpdateHunger();
    hungry.SetSatietyReserve(2.0f);
    hungry.UpdateHunger();
    EXPECT_EQ(g_raised.size(), 2u);

    // With food on a table: no event.
    g_raised.clear();
    // The table and its food come after the first half, which needed a world without either.
    Front(CellPos{6, 8}, "desk");
    Item("water", CellPos{6, 8});
    Worker& fed = Dwarf(CellPos{3, 8});
    fed.SetSatietyReserve(2.0f);
    fed.SetActivity(Worker::kActivityFight);
    fed.UpdateHunger();
    EXPECT_TRUE(g_raised.empty());

    // Low health: not while asleep, exactly 3 neither raises nor re-arms.
    struct Case
    {
        const char* what;
        int32_t state;
        std::vector<float> healths;
        size_t raised;
    };
    const std::vector<Case> cases = {
        {"awake at 2", AI::kStateStanding, {2.0f, 2.0f}, 1},
        {"asleep at 2", AI::kStateSleeping, {2.0f, 2.0f}, 0},
        {"exactly 3", AI::kStateStanding, {3.0f}, 0},
        {"3 does not re-arm", AI::kStateStanding, {2.0f, 3.0f, 2.0f}, 1},
        {"above 3 re-arms", AI::kStateStanding, {2.0f, 3.5f, 2.0f}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        g_raised.clear();
        // Each row gets a new dwarf, because the memory of an event already raised belongs to the
        // dwarf and would carry over.
        Worker& dwarf = Dwarf(CellPos{4, 8});
        dwarf.SetStateRaw(c.state);
        for (float health : c.healths)
        {
            dwarf.SetHealth(health, 100.0f);
            dwarf.UpdateLowHealthEvent();
        }
        EXPECT_EQ(g_raised.size(), c.raised);
        for (const ElixirRaisedEvent& e : g_raised)
            EXPECT_EQ(e.kind, Worker::kEventLowHealth);
    }
}

TEST_F(WorkerElixirsTest, DrowningRaisesTheInWaterEventByHealth)
{
    // At 30 of 100 the event comes, at 40 it doesn't. Two frames in the water still give a single
    // event.
    for (const auto& [health, raised] : std::vector<std::pair<float, size_t>>{{30.0f, 1u}, {40.0f, 0u}})
    {
        SCOPED_TRACE(health);
        g_raised.clear();
        Worker& dwarf = Dwarf(CellPos{2, 8}, health);
        world.GetCell(CellPos{2, 8})->water = 0x1F;
        // The water level is measured from the cells, so it has to be refreshed after the cell is
        // filled. The check that follows makes sure the dwarf is deep enough for the result to
        // mean something.
        dwarf.UpdateLiquidMeasures();
        ASSERT_GT(dwarf.GetWaterLevel(), 3);
        dwarf.UpdateWishesAndWater(0.1f);
        dwarf.UpdateWishesAndWater(0.1f);
        EXPECT_EQ(g_raised.size(), raised);
        if (raised)
        {
            EXPECT_EQ(g_raised[0].kind, Worker::kEventInWater);
        }
    }
}

TEST_F(WorkerElixirsTest, SpellChoiceAsATableOfCandidates)
{
    Worker& caster = Dwarf(CellPos{2, 8});
    Worker& comrade = Dwarf(CellPos{3, 8});
    // One row of the table. A negative castAgo means the scroll has no entry in the log, and a
    // null expected means that no spell may be chosen.
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, int32_t>> stock;
        float countdown;
        bool target;
        float castAgo;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"healing scroll for a fighter target", {{"heal_scroll", 1}}, 0.0f, true, -1.0f, "heal_scroll"},
        {"no stock, no spell", {}, 0.0f, true, -1.0f, nullptr},
        {"countdown running: only infinite", {{"heal_scroll", 1}, {"spark", 1}}, 2.0f, true, -1.0f, "spark"},
        {"no target: only infinite", {{"heal_scroll", 1}, {"spark", 1}}, 0.0f, false, -1.0f, "spark"},
        {"cast 3 s ago with time 5: not chosen", {{"heal_scroll", 1}}, 0.0f, true, 3.0f, nullptr},
        {"cast exactly 5 s ago: not chosen", {{"heal_scroll", 1}}, 0.0f, true, 5.0f, nullptr},
        {"cast 6 s ago: chosen again", {{"heal_scroll", 1}}, 0.0f, true, 6.0f, "heal_scroll"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Whatever the row before stocked is taken away first. The spark scroll isn't stocked at
        // any point in this test.
        for (const char* name : {"heal_scroll", "fire_scroll", "spark"})
            Stock(name, 0);
        for (const auto& [name, count] : c.stock)
            Stock(name, count);
        caster.SetHealCountdown(c.countdown);
        caster.SetAttackTarget(c.target ? &comrade : nullptr);
        caster.GetHealingLog().clear();
        // The clock stands at 100 and the scroll has time=5. A cast 3 s ago blocks until 102; one
        // 5 s ago blocks until exactly 100, which still counts; one 6 s ago ended at 99 and no
        // longer blocks.
        if (c.castAgo >= 0.0f)
            caster.GetHealingLog().push_back({Def("heal_scroll"), WorldClock - c.castAgo});
        const bool chosen = caster.ChooseSpell(Def("staff"), 1.0f);
        EXPECT_EQ(chosen, c.expected != nullptr);
        EXPECT_EQ(caster.GetHealingItem(), c.expected ? Def(c.expected) : nullptr);
        // Applies to the row with 6 s. Choosing a spell also tidies the log, so an entry that has
        // run out is dropped there.
        if (c.castAgo > 5.0f)
        {
            EXPECT_TRUE(caster.GetHealingLog().empty()) << "the expired entry goes";
        }
    }
    // An empty "ammo" takes every magic elixir with attack, in table order.
    EXPECT_EQ(caster.GetSpellCandidates(),
              (std::vector<int32_t>{Res("heal_scroll"), Res("fire_scroll"), Res("spark"), Res("spark_scroll")}));
}

TEST_F(WorkerElixirsTest, AStaffFightsFromAfarOnlyWithASpellAndEachCastChoosesAndSpendsOne)
{
    // A null stocked leaves the dwarf without any spell, and spent is how much the stock of the
    // named one falls with a single cast.
    struct Case
    {
        const char* what;
        const char* stocked;
        bool ranged;
        int32_t spent; // units of the stocked scroll the cast takes
    } cases[] = {
        {"nothing to cast: the dwarf closes in", nullptr, false, 0},
        {"an endless spark: cast without spending it", "spark", true, 0},
        {"a fire scroll: cast and spent", "fire_scroll", true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        dwarves.clear();
        for (const char* name : {"heal_scroll", "fire_scroll", "spark"})
            Stock(name, 0);
        if (c.stocked)
            Stock(c.stocked, 1);
        Worker& caster = Dwarf(CellPos{2, 8});
        caster.SetSlotItem(Worker::kWeaponSlot, Res("staff"));
        // The enemy stands five cells away, out of reach of a blow, so attacking from there needs
        // a spell.
        Worker& foe = Dwarf(CellPos{7, 8}, 5.0f);
        foe.SetTypeCode(IEnemyBase::kCategoryCreature | IEnemyBase::kCategoryMonster | 9);
        foe.SetSide(2);
        foe.SetSlotItem(Worker::kWeaponSlot, Res("knife"));
        caster.SetAttackTarget(&foe);
        // Settles the stance and the spell together: with something to cast the dwarf stays at
        // range, otherwise it has to walk up to its target.
        caster.EngageTarget();
        EXPECT_EQ(caster.IsRangedStance(), c.ranged);
        EXPECT_EQ(caster.GetHealingItem(), c.stocked ? Def(c.stocked) : nullptr);
        if (!c.ranged)
            continue;
        // A running countdown would leave only endless spells to choose from, so it is cleared
        // before the cast.
        caster.SetHealCountdown(0.0f);
        // Read after EngageTarget, so that the difference belongs to the cast alone.
        const int32_t before = Def(c.stocked)->GetStockCount();
        caster.Hit();
        EXPECT_EQ(before - Def(c.stocked)->GetStockCount(), c.spent);
        EXPECT_EQ(caster.GetHealingItem(), nullptr) << "the cast used the chosen spell";
        ASSERT_FALSE(caster.GetHealingLog().empty());
        // The cast is logged for the endless spark as well. It is this entry that the spell choice
        // consults to hold a spell back for its time.
        EXPECT_EQ(caster.GetHealingLog().back().resource, Def(c.stocked));
    }
}

TEST_F(WorkerElixirsTest, AStaffsSparkScrollStrikesTheTargetFromTheStaff)
{
    // The spark's template takes the foe's kind.
    dir.Write("data/items.xml",
              R"(<items><item name="zap" properties="magic_spark,healt=4,creature=monster"/></items>)");
    world.LoadItems(String("data/items.xml"));
    // With the other spells out of stock, the spark scroll is the one left to choose.
    for (const char* name : {"heal_scroll", "fire_scroll", "spark"})
        Stock(name, 0);
    Stock("spark_scroll", 1);
    Worker& caster = Dwarf(CellPos{2, 8});
    caster.SetSlotItem(Worker::kWeaponSlot, Res("staff"));
    Worker& foe = Dwarf(CellPos{7, 8}, 5.0f);
    foe.SetTypeCode(IEnemyBase::kCategoryCreature | IEnemyBase::kCategoryMonster | 9);
    foe.SetSide(2);
    foe.SetSlotItem(Worker::kWeaponSlot, Res("knife"));
    caster.SetAttackTarget(&foe);
    caster.EngageTarget();
    ASSERT_TRUE(caster.IsRangedStance());
    caster.SetHealCountdown(0.0f);
    caster.Hit();
    EXPECT_EQ(Def("spark_scroll")->GetStockCount(), 0);
    // The spark isn't returned by the cast, so it is searched for among the world's item entities.
    const MSpark* spark = nullptr;
    for (const Ref<ItemEntity>& entity : world.GetItemEntities())
        if (const auto* found = dynamic_cast<const MSpark*>(entity.Get()))
            spark = found;
    ASSERT_NE(spark, nullptr) << "the scroll's spark struck";
    EXPECT_EQ(spark->GetTarget(), static_cast<const IEnemyBase*>(&foe));
    EXPECT_EQ(spark->GetTransform()->GetPosition(), caster.GetExactPosition()) << "no cast animation: from the dwarf";
}

TEST_F(WorkerElixirsTest, DropsOnAFreeAndABlockedCell)
{
    // Exactly the capacity drops unit by unit; one more drops a single pack.
    Worker& carrier = Dwarf(CellPos{2, 8});
    // The limit is asked from the dwarf, so the test keeps its meaning if the capacity changes.
    const int32_t capacity = carrier.GetCarryCapacity();
    for (int32_t extra : {0, 1})
    {
        SCOPED_TRACE(extra);
        // Drops of the round before still lie in the world, so each round counts only what it
        // adds.
        const size_t before = world.GetDroppedEntities().size();
        carrier.GetCarried().assign(static_cast<size_t>(capacity + extra), Res("stone"));
        carrier.DropCarried();
        EXPECT_TRUE(carrier.GetCarried().empty());
        const size_t made = world.GetDroppedEntities().size() - before;
        if (extra == 0)
            EXPECT_EQ(made, static_cast<size_t>(capacity));
        else
        {
            ASSERT_EQ(made, 1u);
            const DynamicEntity& pack = *world.GetDroppedEntities().back();
            EXPECT_EQ(pack.GetResource(), Res("resource_pack"));
            EXPECT_EQ(pack.GetContents().size(), static_cast<size_t>(capacity + 1));
            EXPECT_FLOAT_EQ(pack.GetCollectGuard(), 5.0f);
        }
    }

    // Death on a free cell drops the equipment; on a blocked one it goes to the stock; base
    // clothes stay, the headgear goes to the stock.
    for (bool blocked : {false, true})
    {
        SCOPED_TRACE(blocked);
        Stock("sword", 0);
        Worker& dead = Dwarf(CellPos{5, 8});
        if (blocked)
            world.SetFrontBlock(5, 8, world.FindBlockTypeIndex(HashString("rock")), false);
        dead.SetSlotItem(Worker::kWeaponSlot, Res("sword"));
        dead.SetSlotItem(1, Res("tunic"));
        const size_t before = world.GetDroppedEntities().size();
        dead.DropEquipmentAtDeath();
        EXPECT_EQ(dead.GetSlotItem(Worker::kWeaponSlot), -1);
        EXPECT_EQ(dead.GetSlotItem(1), Res("tunic"));
        EXPECT_EQ(StockOf("sword"), blocked ? 1 : 0);
        // The sword goes one way or the other: one new drop and no stock, or no drop and one unit
        // in stock. The tunic is in neither count because it stays on.
        EXPECT_EQ(world.GetDroppedEntities().size() - before, blocked ? 0u : 1u);
    }
}

TEST_F(WorkerElixirsTest, SmallQueries)
{
    Worker& dwarf = Dwarf(CellPos{2, 8});
    dwarf.GetActivityHistory() = {5, 2, 2, 2};
    // The count runs from the newest entry backwards and stops at the first other activity: 2, 2,
    // 2 and then 5 give 3. A second argument of 2 ends it at two, and 0 sets no limit. Activity 5
    // gives 0 because it isn't the newest.
    EXPECT_EQ(dwarf.CountTrailingActivity(2, 0), 3);
    EXPECT_EQ(dwarf.CountTrailingActivity(2, 2), 2);
    EXPECT_EQ(dwarf.CountTrailingActivity(5, 0), 0);
    dwarf.GetActivityHistory().clear();
    EXPECT_EQ(dwarf.CountTrailingActivity(2, 0), 0);

    dwarf.SetSlotItem(6, Res("sword"));
    EXPECT_EQ(dwarf.FindEquipmentSlot(Res("sword")), 6);
    EXPECT_EQ(dwarf.FindEquipmentSlot(Res("staff")), -1);

    // No reached cell and no houses: (0, 0) and an empty list; with houses the nearer first.
    EXPECT_EQ(dwarf.FindShelter(), (CellPos{0, 0}));
    EXPECT_EQ(dwarf.GetShelterCount(), 0u);
    dwarf.SetReachedCell(CellPos{10, 8});
    Ref<House> house(new House());
    house->start = CellPos{3, 8};
    house->cells = {house->start};
    world.GetHouses()->AddRoom(house.Get());
    EXPECT_EQ(dwarf.FindShelter(), (CellPos{3, 8}));
    // The list holds the house and the reached cell. From column 2 the house at column 3 is one
    // cell away and the reached cell at column 10 is eight, so the house comes first.
    EXPECT_EQ(dwarf.GetShelterCount(), 2u);
}

TEST_F(WorkerElixirsTest, ARemoteCopyFollowsItsSamplesAndDiesOnZeroHealth)
{
    NetworkOn(1);
    Worker& remote = Dwarf(CellPos{2, 8});
    // Player 2 owns it while this machine is player 1, which makes it a copy moved by received
    // samples.
    remote.SetOwnerPlayerIndex(2);
    ASSERT_TRUE(remote.IsRemoteReplica());

    // One sample: standing on it.
    remote.AddRemoteSample(50.0f, 60.0f, 0.1f);
    remote.UpdateRemote(0.1f);
    EXPECT_FLOAT_EQ(remote.GetExactPosition().x, 50.0f);
    EXPECT_FLOAT_EQ(remote.GetExactPosition().y, 60.0f);

    // Many samples averaging 0.8 s: distance / 0.5 per second.
    remote.AddRemoteSample(60.0f, 60.0f, 0.6f);
    remote.AddRemoteSample(150.0f, 60.0f, 1.0f);
    remote.UpdateRemote(0.1f);
    EXPECT_NEAR(remote.GetExactPosition().x, 50.0f + 100.0f / 0.5f * 0.1f, 1e-3f);
    // No positive step: jumps to the last sample and clears the list.
    Worker& jumper = Dwarf(CellPos{3, 8});
    jumper.SetOwnerPlayerIndex(2);
    // Steps of zero give no time to spread the distance over, so no speed can be worked out and
    // the copy is put straight onto the newest sample.
    jumper.AddRemoteSample(10.0f, 10.0f, 0.0f);
    jumper.AddRemoteSample(80.0f, 20.0f, 0.0f);
    jumper.UpdateRemote(0.1f);
    EXPECT_FLOAT_EQ(jumper.GetExactPosition().x, 80.0f);
    EXPECT_TRUE(jumper.GetRemoteSamples().empty());

    // Health 0: state 22 on the next frame, then the death once the body's animations (the
    // owner's fade-out) have ended.
    remote.SetHealth(0.0f, 100.0f);
    remote.UpdateRemote(0.1f);
    EXPECT_EQ(remote.GetState(), AI::kStateDead);
    // A fade of 1 s: after 0.5 s it still runs, and after 0.6 s more it has ended. One further
    // frame is given before the copy is checked for death.
    remote.AddAnimation(new AniFadeOut(1.0f), 0.0f, false);
    remote.UpdateRemote(0.5f);
    EXPECT_FALSE(remote.IsDead()) << "the fade still runs";
    remote.UpdateRemote(0.6f);
    remote.UpdateRemote(0.1f);
    EXPECT_TRUE(remote.IsDead());

    // An owned dwarf does nothing here.
    Worker& owned = Dwarf(CellPos{4, 8});
    owned.SetOwnerPlayerIndex(1);
    // The sample is stored but must not move a dwarf that this machine controls itself.
    owned.AddRemoteSample(99.0f, 99.0f, 0.1f);
    const vec2f before = owned.GetExactPosition();
    owned.UpdateRemote(0.1f);
    EXPECT_EQ(owned.GetExactPosition().x, before.x);
}

TEST_F(WorkerElixirsTest, TheAppearanceRecordRoundTripsAndABadOneIsDropped)
{
    NetworkOn(1);
    Worker& owner = Dwarf(CellPos{2, 8});
    owner.SetIdentity(new BaseIdentifierItem(0x1122334455667788ull));
    // A monk kind clears the equipment it was given before: the kind first.
    owner.SetMonkKind(2);
    owner.SetSlotItem(Worker::kWeaponSlot, Res("sword"));
    owner.SetSlotDefault(1, Res("tunic"));
    owner.GetCarried() = {Res("stone"), Res("stone")};
    owner.SendAppearance(1, 0, 0);
    ASSERT_EQ(NetworkHelper::GetSentMessages().size(), 1u);
    const std::vector<uint8_t>& bytes = NetworkHelper::GetSentMessages()[0].bytes;
    // One byte of message number, 8 of identity and a record of 120.
    ASSERT_EQ(bytes.size(), 129u);
    EXPECT_EQ(bytes[0], 31);
    EXPECT_EQ(bytes[1], 0x88);
    // Points into the stored message. It is valid until the message list is cleared further down,
    // so every use of the record has to come before that.
    const uint8_t* record = bytes.data() + 9;
    EXPECT_EQ(record[0], 1);
    int32_t third = 0;
    // The carried units start at offset 4 with four bytes each. Two stones fill the first two
    // places, so the third is the first one missing.
    std::memcpy(&third, record + 4 + 8, 4);
    EXPECT_EQ(third, -1) << "missing carried units are -1";
    int32_t owner32 = 0;
    std::memcpy(&owner32, record + 112, 4);
    EXPECT_EQ(owner32, 1) << "no owner: this machine's player";
    EXPECT_EQ(record[118], 2);
    EXPECT_EQ(record[98], 0xFF);

    Worker& copy = Dwarf(CellPos{3, 8});
    // Starts with another owner, to show that the record's owner replaces it.
    copy.SetOwnerPlayerIndex(3);
    ASSERT_TRUE(copy.ApplyAppearanceRecord(record, 120));
    EXPECT_EQ(copy.GetSlotItem(Worker::kWeaponSlot), Res("sword"));
    EXPECT_EQ(copy.GetSlotDefault(1), Res("tunic"));
    // The places filled with -1 are left out when the record is read, so two units come back.
    EXPECT_EQ(copy.GetCarried().size(), 2u);
    EXPECT_EQ(copy.GetMonkKind(), 2);
    EXPECT_EQ(copy.GetOwnerPlayerIndex(), 1);

    // Bad records change nothing.
    struct Bad
    {
        const char* what;
        size_t offset;
        uint8_t value;
    };
    for (const Bad& bad : std::vector<Bad>{{"unknown slot resource", 24 + 4 * 5, 0x70},
                                           {"unknown carried unit", 4, 0x70},
                                           {"gender 2", 116, 2},
                                           {"monk kind 9", 118, 9}})
    {
        SCOPED_TRACE(bad.what);
        // A copy is damaged, so the original stays whole for the next case.
        std::vector<uint8_t> broken(record, record + 120);
        broken[bad.offset] = bad.value;
        Worker& other = Dwarf(CellPos{4, 8});
        EXPECT_FALSE(other.ApplyAppearanceRecord(broken.data(), broken.size()));
        // The broken record still holds a valid sword and, in most cases, a valid monk kind.
        // Neither may be taken over, so the whole record has to be checked before the first field
        // is written.
        EXPECT_EQ(other.GetSlotItem(Worker::kWeaponSlot), -1);
        EXPECT_EQ(other.GetMonkKind(), Worker::kMonkNone);
    }
    EXPECT_FALSE(copy.ApplyAppearanceRecord(record, 119));

    // A remote copy sends nothing; neither does anyone with sending switched off.
    copy.SetOwnerPlayerIndex(3);
    // From here on the bytes and the record above no longer exist.
    NetworkHelper::GetSentMessages().clear();
    copy.SendAppearance(1, 0, 0);
    NetNotifyFlag = false;
    owner.SendAppearance(1, 0, 0);
    EXPECT_TRUE(NetworkHelper::GetSentMessages().empty());

    // Message 30 of an owned dwarf in a network game.
    owner.SetHeldWeapon(Res("sword"));
    ASSERT_EQ(NetworkHelper::GetSentMessages().size(), 1u);
    EXPECT_EQ(NetworkHelper::GetSentMessages()[0].bytes.size(), 17u);
    EXPECT_EQ(NetworkHelper::GetSentMessages()[0].bytes[0], 30);
}

TEST_F(WorkerElixirsTest, ARemoteCopySleepsLowerInABed)
{
    NetworkOn(1);
    Worker& remote = Dwarf(CellPos{2, 8});
    remote.SetOwnerPlayerIndex(2);
    remote.SetStateRaw(AI::kStateSleeping);
    remote.RefreshRemoteSleepPose();
    EXPECT_FLOAT_EQ(remote.GetSleepHeight(), static_cast<float>(world.GetCellSize()) / 4.0f);
    Front(CellPos{2, 8}, "cot");
    // The pose is worked out from the block at the dwarf's cell when this is called. Placing the
    // bed alone changes nothing, so it is refreshed again: a quarter of a cell on the floor, -10
    // in the bed.
    remote.RefreshRemoteSleepPose();
    EXPECT_FLOAT_EQ(remote.GetSleepHeight(), -10.0f);
}

TEST_F(WorkerElixirsTest, AFireballIsCastOnlyWhereItIsWorthIt)
{
    dir.Write("data/items.xml", R"(<items><item name="fireball" size="1,1"
        properties="magic_fireball,creature=animal|monster,radius=2"/></items>)");
    world.LoadItems(String("data/items.xml"));
    // Without an item carrying the fireball property there would be nothing to judge the targets
    // by, so the test stops here if the item didn't load.
    ASSERT_NE(world.FindItemWithProperty(Prop_magic_fireball), nullptr);
    Stock("fire_scroll", 1);
    Worker& caster = Dwarf(CellPos{2, 8});
    // The targets are staged as dwarves of other type codes: a dwarf's attack damage is its
    // weapon's.
    struct Case
    {
        const char* what;
        int32_t type;
        float maxHealth;
        const char* weapon;
        bool chosen;
    };
    const std::vector<Case> cases = {
        {"an animal alone", IEnemyBase::kCategoryCreature | IEnemyBase::kCategoryAnimal | 7, 50.0f, "sword", false},
        {"a monster of 5 health and 0.5 damage", IEnemyBase::kCategoryCreature | IEnemyBase::kCategoryMonster | 9, 5.0f,
         "knife", true},
        {"a weaker monster", IEnemyBase::kCategoryCreature | IEnemyBase::kCategoryMonster | 9, 4.0f, "knife", false},
        {"a harmless monster", IEnemyBase::kCategoryCreature | IEnemyBase::kCategoryMonster | 9, 5.0f, "twig", false},
        {"a dwarf is of no listed kind", Worker::kTypeDwarf, 50.0f, "sword", false},
    };
    // Each target far from the others, so that it stands alone in the spell's radius.
    int32_t column = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Three columns five cells apart, beyond the radius of 2: (1,1), (6,1), (11,1), (1,6),
        // (6,6). There is room for one more case; a seventh would land in row 11, under the floor.
        Worker& target = Dwarf(CellPos{1 + 5 * (column % 3), 1 + 5 * (column / 3)}, c.maxHealth);
        ++column;
        // The helper sets the maximum to 100, so health and maximum are both set again to the
        // value of the row.
        target.SetHealth(c.maxHealth, c.maxHealth);
        target.SetTypeCode(c.type);
        target.SetSlotItem(Worker::kWeaponSlot, Res(c.weapon));
        caster.SetAttackTarget(&target);
        EXPECT_EQ(caster.ChooseSpell(Def("staff"), 1.0f), c.chosen);
        EXPECT_EQ(caster.GetHealingItem(), c.chosen ? Def("fire_scroll") : nullptr);
        // Earlier targets stay in the world for the later cases, which is why they need the
        // distance; the caster just lets go of them.
        caster.SetAttackTarget(nullptr);
    }
}
