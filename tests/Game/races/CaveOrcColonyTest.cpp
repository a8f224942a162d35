// The monster colony and its cave orcs: the colony's population reused, its portals adopted from
// its scanned area and its repeating totem order; the orc's parameters, commands, talks in turns,
// waking, dances, its enemy's reach, the empty weights, its animation by movement state, the doors
// it holds open, its fade when sent back, an order at a colony that has its totem, and a save that
// keeps no state.
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/BaseMob.h"
#include "Source/Game/creatures/IMonsterPortal.h"
#include "Source/Game/creatures/MobSpeech.h"
#include "Source/Game/creatures/Monster.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/races/CaveOrcLogic.h"
#include "Source/Game/races/ColonyBehaviour.h"
#include "Source/Game/races/TotemColonyBehaviour.h"
#include "Source/Game/render/AnimationBehaviour.h"
#include "Source/Game/render/FaderBehaviour.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/world/AreaScanAsyncBehaviour.h"
#include "core/Random.h"
#include "framework/engFont.h"
#include "framework/engFontManager.h"
#include "framework/engXml.h"
#include "tests/Game/creatures/MobTestSupport.h"
#include "tests/Game/render/RecordingRenderEngine.h"
#include "tests/Game/render/SpineTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using namespace mobtest;
using testsupport::MemoryByteStream;

namespace
{
// A stub portal that reports itself active with no free places and ignores requests, so a test can
// only observe whose child its object becomes.
class StandingPortal : public GameBehaviour, public IMonsterPortal
{
public:
    float GetAge() const override { return 0.0f; }
    bool IsActive() const override { return true; }
    void MarkDiscovered() override {}
    int32_t GetFreePlaces() const override { return 0; }
    void Request(int32_t, float, float) override {}
    void Close() override {}
    int32_t GetNeighbourDistance() const override { return 0; }
};

// Keeps the commands it gets in order of arrival, so a test can compare the exact sequence a
// colony sent without running the logic of a real orc.
class Ordered : public GameBehaviour, public IOrcCommands
{
public:
    void Command(int32_t command) override { commands.push_back(command); }
    std::vector<int32_t> commands;
};

// Builds colonies and orcs on a grid of 60 units a cell and advances them with Step. A step of 0
// seconds lets freshly added objects start without time passing, so timers still stand at their
// beginning.
class CaveOrcColonyTest : public MobWorldTest
{
protected:
    void SetUp() override
    {
        MobWorldTest::SetUp();
        Creatures(
            R"(<creature name="orc"><params><ai value="BaseMob"/><healt value="40"/><radius value="4"/><width value="30"/><height value="40"/>
            <targets value="worker"/></params></creature>
            <creature name="dwarf"><params><ai value="BaseMob"/><healt value="40"/></params></creature>)");
        EnemyManager::Instance();
        // The colony's period, the orc's radius and the talking turns are drawn at random; a fixed
        // seed makes a test draw the same values on each run.
        Random::Seed(9);
        // Monsters leave a world without dwarves.
        Monster::SetLivingDwarvesSource([] { return int32_t{1}; });
    }
    void TearDown() override
    {
        // The orcs' walks counted search steps; the next test starts with a fresh frame's budget.
        PathSearchBudget::Reset();
        PathSearchBudget::Reset();
        // The source is static state that outlives the fixture, so the lambda set in SetUp is
        // taken out again before the next test.
        Monster::SetLivingDwarvesSource(nullptr);
        EnemyManager::ReleaseInstance();
        MobWorldTest::TearDown();
    }
    // Puts the colony at the centre of the cell: cell (2, 2) lies at 2 * 60 + 30 = 150 on both
    // axes. The colony is not started here; the caller has to call Step before it reads the
    // population or the scanned cells.
    GameObject* Colony(const vec2i& cell, bool scanner)
    {
        auto* colony = new GameObject(String("colony"), true, false);
        colony->GetTransform()->SetPosition(vec2f(cell.x * 60.0f + 30.0f, cell.y * 60.0f + 30.0f));
        if (scanner)
        {
            // The scan joins the object before the colony behaviour, so it is already a component
            // of the object when the colony behaviour is added and started.
            auto* scan = new AreaScanAsyncBehaviour();
            scan->SetConfigText(String(R"(<c><radius value="3"/></c>)"));
            colony->AddComponent(scan);
        }
        colony->AddComponent(new ColonyBehaviour());
        return colony;
    }
    // The params are a bare XML fragment that gets wrapped in a root element, so an empty string
    // stands for an orc with default parameters. The returned logic has already started, unlike
    // the object that Colony returns.
    CaveOrcLogic* Orc(const vec2i& cell, const std::string& params, GameObject* parent = nullptr)
    {
        auto* mob = new BaseMob(String("orc"), &world);
        mob->LoadParams();
        mob->SetCell(cell.x, cell.y);
        mob->SetLayerMask(32);
        mob->AddComponent(new AnimationBehaviour());
        auto* logic = static_cast<CaveOrcLogic*>(GameBehaviourFactory::Instance()->Create("CaveOrcLogic"));
        // The config text is set before the logic joins the mob, so the parameters are there when
        // the logic starts.
        logic->SetConfigText(String(("<c>" + params + "</c>").c_str()));
        mob->AddComponent(logic);
        // The parent is linked before the step below, so the orc already has its colony, camp or
        // leader when it starts.
        if (parent)
            mob->GetTransform()->SetParent(parent->GetTransform());
        Step(0.0f);
        return logic;
    }
    // Frames of the object manager until seconds have passed.
    void Run(float seconds, float dt = 0.1f)
    {
        // The number of frames is seconds / dt: a run of 29.5 s at 0.5 s makes 59 frames. Halves
        // and quarters add up exactly in a float, while with steps of 0.1 rounding can add a
        // frame, so tests that stop close to a limit pass 0.5 or 0.25.
        for (float t = 0.0f; t < seconds; t += dt)
        {
            // As the game does at the start of each update.
            PathSearchBudget::Reset();
            // The budget is reset before each frame and not once per run, otherwise the searches
            // of a long run would draw on a single frame's budget.
            Step(dt);
        }
    }
};
} // namespace

TEST_F(CaveOrcColonyTest, TheColonyReusesItsPopulationAndCountsItsCreatures)
{
    GameObject* colony = Colony(vec2i(2, 2), false);
    auto* population = new GameObject(String("population"), true, true);
    // The population is given its tag and linked under the colony before the first step, because
    // the colony looks for an existing one when it starts and makes its own if it finds none.
    population->AddTag(HashString("population"));
    population->GetTransform()->SetParent(colony->GetTransform());
    auto* creature = new GameObject(String("creature"), true, false);
    creature->GetTransform()->SetParent(population->GetTransform());
    Step(0.0f);
    auto* behaviour = colony->GetComponent<ColonyBehaviour>();
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(behaviour->GetPopulation(), population);
    EXPECT_EQ(behaviour->GetPopulationCount(), 1);
    EXPECT_EQ(colony->GetTransform()->GetChildren().size(), 1u) << "no second population";
    // The period is a random draw, so only its inclusive bounds of 30 and 50 seconds are checked.
    EXPECT_GE(behaviour->GetPeriod(), 30);
    EXPECT_LE(behaviour->GetPeriod(), 50);
}

// A colony read back from a save is awoken before its children are linked to it again: it keeps
// the population it had, with its creatures, and makes no second one beside it.
TEST_F(CaveOrcColonyTest, AColonyReadBackFromASaveKeepsItsPopulationAndItsCreatures)
{
    auto* colony = new GameObject(String("colony"), true, true);
    auto* behaviour = new ColonyBehaviour();
    behaviour->SetSaveable(true);
    colony->AddComponent(behaviour);
    // The first step makes the colony create its population, which must exist before the member
    // can be put under it.
    Step(0.0f);
    auto* member = new GameObject(String("member"), true, true);
    member->GetTransform()->SetParent(behaviour->GetPopulation()->GetTransform());
    Step(0.0f);

    MemoryByteStream stream;
    m_objects->SaveState(stream);
    // The saved objects are removed and a step is run before the load, so the colony found
    // afterwards comes from the stream and not from the first half of the test.
    m_objects->RemoveSavedObjects();
    Step(0.0f);
    // Writing left the stream's position at its end; the load has to read from the beginning.
    stream.Rewind();
    ASSERT_TRUE(m_objects->LoadState(stream));
    Step(0.0f);

    std::vector<ColonyBehaviour*> colonies;
    int populations = 0;
    // The search goes through all objects of the manager and not just the colony's children, so a
    // second population would be counted even if it hung elsewhere or had no parent.
    for (GameObject* object : m_objects->GetObjects())
    {
        // An object marked as destroyed can still be in the list and would spoil both counts.
        if (object->IsDestroyed())
            continue;
        if (auto* found = object->GetComponent<ColonyBehaviour>())
            colonies.push_back(found);
        populations += object->GetName() == String("population") ? 1 : 0;
    }
    ASSERT_EQ(colonies.size(), 1u);
    EXPECT_EQ(populations, 1) << "no second population";
    GameObject* population = colonies.front()->GetPopulation();
    ASSERT_NE(population, nullptr);
    // The link has to be restored too: a population that came back without its parent would still
    // pass the count above.
    EXPECT_EQ(population->GetParentObject(), colonies.front()->GetOwner());
    ASSERT_EQ(colonies.front()->GetPopulationCount(), 1);
    EXPECT_EQ(population->GetTransform()->GetChildren().front()->GetOwner()->GetName(), String("member"));
}

// A placed totem makes its colony under its entity from its "colony_object"; read back from a
// save, it takes the colony it made before instead of making a second one.
TEST_F(CaveOrcColonyTest, APlacedTotemMakesItsColonyOnceAndTakesItAgainAfterALoad)
{
    EnterShippedContent();
    world.LoadItems(String("data/items.xml"));
    Item* item = world.FindItem(HashString("cave_orc_colony"));
    ASSERT_NE(item, nullptr);
    // The first round places a new totem, the second one a totem as it comes out of a save. The
    // entity of the first round stays in the world, so the checks look only at the children of the
    // entity made in this round.
    for (const bool loaded : {false, true})
    {
        ItemEntity* entity = world.CreateItemEntity(item, CellPos{2, 2}, nullptr, -1);
        ASSERT_NE(entity, nullptr);
        ColonyBehaviour* before = nullptr;
        if (loaded)
        {
            // As the save brings them back: the entity and the colony it had under it.
            entity->SetLoadedFromSave(true);
            auto* colony = new GameObject(String("colony"), true, true);
            before = new ColonyBehaviour();
            colony->AddComponent(before);
            colony->GetTransform()->SetParent(entity->GetTransform());
        }
        Step(0.0f);
        auto* totem = entity->GetComponent<TotemColonyBehaviour>();
        ASSERT_NE(totem, nullptr);
        ASSERT_NE(totem->GetColony(), nullptr) << loaded;
        // In the loaded round a totem that made its own colony would have two children here, the
        // old one and the new one.
        EXPECT_EQ(entity->GetTransform()->GetChildren().size(), 1u) << loaded << ": one colony";
        EXPECT_EQ(totem->GetColony()->GetOwner()->GetParentObject(), entity) << loaded;
        // The loaded colony is recognised by its pointer. The one made afresh is recognised by its
        // area scan, which this test adds nowhere itself, so it must come from the item's colony
        // description.
        if (loaded)
            EXPECT_EQ(totem->GetColony(), before);
        else
            EXPECT_NE(totem->GetColony()->GetOwner()->GetComponent<AreaScanAsyncBehaviour>(), nullptr);
    }
}

TEST_F(CaveOrcColonyTest, TheColonyAdoptsThePortalsOfItsScannedCellsAtStart)
{
    // Places a portal at the centre of a cell without a parent, so any parent it has later was
    // given to it by a colony.
    auto portalAt = [this](const vec2i& cell) {
        auto* object = new GameObject(String("portal"), true, false);
        object->GetTransform()->SetPosition(vec2f(cell.x * 60.0f + 30.0f, cell.y * 60.0f + 30.0f));
        object->AddComponent(new StandingPortal());
        return object;
    };
    GameObject* inside = portalAt(vec2i(3, 2));
    // Cell (9, 0) is 7 columns from the colony at (2, 2), well outside its scan radius of 3.
    GameObject* outside = portalAt(vec2i(9, 0));
    // This colony is just as near to the portal at (3, 2) in columns, 3 away, but has no scan. It
    // shows that a portal is adopted through the scanned cells and not through plain distance.
    GameObject* unscanned = Colony(vec2i(6, 2), false);
    GameObject* colony = Colony(vec2i(2, 2), true);
    // One step has to be enough for the scan to finish and the portals to be adopted, since the
    // parents are checked right after it.
    Step(0.0f);
    EXPECT_EQ(inside->GetParentObject(), colony);
    EXPECT_EQ(outside->GetParentObject(), nullptr);
    EXPECT_EQ(unscanned->GetTransform()->GetChildren().size(), 1u) << "only its population";

    // The adoption is the start's alone: a portal that comes into the scanned cells later keeps
    // its place.
    const std::vector<CellPos>& cells = colony->GetComponent<AreaScanAsyncBehaviour>()->GetScannedCells();
    // Makes sure that (3, 1) really is a scanned cell; otherwise the late portal would keep its
    // place simply by being out of reach and the check below would prove nothing.
    ASSERT_NE(std::find(cells.begin(), cells.end(), CellPos{3, 1}), cells.end());
    GameObject* late = portalAt(vec2i(3, 1));
    Run(1.0f);
    EXPECT_EQ(late->GetParentObject(), nullptr);
}

TEST_F(CaveOrcColonyTest, TheColonyOrdersOneOrcAtEachPeriodUnlessItHasATotem)
{
    GameObject* colony = Colony(vec2i(2, 2), false);
    auto* orcObject = new GameObject(String("orc"), true, false);
    auto* orc = new Ordered();
    orcObject->AddComponent(orc);
    // The orc hangs directly under the colony and not under its population, and the orders still
    // have to reach it.
    orcObject->GetTransform()->SetParent(colony->GetTransform());
    Step(0.0f);
    auto* behaviour = colony->GetComponent<ColonyBehaviour>();
    const float period = static_cast<float>(behaviour->GetPeriod());
    // With a period of 30 this stops at 29.5 s, one frame before the order is due. The next run of
    // 1 s goes to 30.5 s and crosses the limit once.
    Run(period - 0.5f, 0.5f);
    EXPECT_TRUE(orc->commands.empty());
    Run(1.0f, 0.5f);
    // Command 1 is the one that puts a CaveOrcLogic into StateBuildTotem.
    EXPECT_EQ(orc->commands, std::vector<int32_t>{1});
    // The timer starts over after an order: with a period of 30 this run goes from 30.5 s to 60.5
    // s and so contains just the second order, at about 60 s.
    Run(period, 0.5f);
    EXPECT_EQ(orc->commands.size(), 2u) << "the same period again";

    auto* totemObject = new GameObject(String("totem"), true, false);
    totemObject->AddComponent(new TotemColonyBehaviour());
    totemObject->GetTransform()->SetParent(colony->GetTransform());
    // Two full periods would bring two more orders, so an unchanged count shows that the totem
    // stops them and not a timer that has yet to run out.
    Run(2.0f * period, 0.5f);
    EXPECT_EQ(orc->commands.size(), 2u) << "a colony with a totem gives no orders";

    std::vector<IOrcCommands*> found;
    // Collecting still finds the orc although the colony now has a totem, so the missing orders do
    // not come from a missing receiver. The totem object itself is not in the result.
    IOrcCommands::Collect(colony, found);
    EXPECT_EQ(found, std::vector<IOrcCommands*>{orc});
}

TEST_F(CaveOrcColonyTest, TheOrcReadsItsWeightsAndOneOfItsRadii)
{
    struct Row
    {
        std::string params;
        std::vector<int32_t> radii;
    };
    // A list of radii gives one of its values, a single value gives itself, and a missing
    // parameter gives 15.
    const Row rows[] = {
        {R"(<activity_radius value="4,8"/>)", {4, 8}},
        {"", {15}},
        {R"(<activity_radius value="7"/>)", {7}},
    };
    for (const Row& row : rows)
        for (int i = 0; i < 6; ++i)
        {
            CaveOrcLogic* orc = Orc(vec2i(2, 2), row.params);
            EXPECT_NE(std::find(row.radii.begin(), row.radii.end(), orc->GetActivityRadius()), row.radii.end())
                << row.params;
        }
    CaveOrcLogic* orc = Orc(vec2i(2, 2), R"(<weight_patrol value="1.5"/><weight_dig value="2"/>
        <totem_item value="orc_totem"/>)");
    // The weights are read by index: 0 is the patrol's and 4 the digging's. Index 2 was not in the
    // parameters and must read as 0, not as some default that would let the orc choose it.
    EXPECT_FLOAT_EQ(orc->GetWeight(0), 1.5f);
    EXPECT_FLOAT_EQ(orc->GetWeight(2), 0.0f);
    EXPECT_FLOAT_EQ(orc->GetWeight(4), 2.0f);
    EXPECT_EQ(orc->GetTotemItem(), "orc_totem");
    EXPECT_EQ(orc->GetState(), CaveOrcLogic::StatePatrol);
    EXPECT_EQ(orc->GetStateObject()->GetStateName(CaveOrcLogic::StateDig), "StateDig");
}

TEST_F(CaveOrcColonyTest, CommandsSendTheOrcBackOrToTheTotemAndOthersAreIgnored)
{
    CaveOrcLogic* orc = Orc(vec2i(2, 2), "");
    struct Row
    {
        int32_t command;
        int32_t state;
    };
    // The rows share one orc, so their order matters. The first row brings it into
    // StateBuildTotem, and the unknown commands 7 and -1 must leave it there. The withdrawal comes
    // last, because after it the ignored commands would have a different state to keep.
    const Row rows[] = {{1, CaveOrcLogic::StateBuildTotem},
                        {7, CaveOrcLogic::StateBuildTotem},
                        {-1, CaveOrcLogic::StateBuildTotem},
                        {0, CaveOrcLogic::StateReturnToPortal}};
    for (const Row& row : rows)
    {
        orc->Command(row.command);
        EXPECT_EQ(orc->GetState(), row.state) << row.command;
    }
}

namespace
{
// Held outside the test because the sayer below is a lambda without captures. It keeps its content
// between uses, so the test clears it first.
std::vector<std::pair<const GameObject*, std::string>> s_said;
} // namespace

TEST_F(CaveOrcColonyTest, TwoIdleOrcsTalkInTurnsAndAnOrcNeverTalksToItself)
{
    s_said.clear();
    const MobSpeech::Sayer installed = MobSpeech::GetSayer();
    MobSpeech::SetSayer([](GameObject& owner, const String& key) {
        s_said.emplace_back(&owner, key.c_str());
        return true;
    });
    // Puts the earlier sayer back in its destructor, so this also happens when a failed ASSERT
    // leaves the test early.
    struct Restore
    {
        MobSpeech::Sayer sayer;
        ~Restore() { MobSpeech::SetSayer(sayer); }
    } restore{installed};
    CaveOrcLogic* lone = Orc(vec2i(1, 2), "");
    lone->SetState(CaveOrcLogic::StateTalk);
    lone->SearchTalkPartners();
    EXPECT_EQ(lone->GetTalkPartner(), nullptr) << "never itself";
    Step(0.1f);
    EXPECT_EQ(lone->GetState(), CaveOrcLogic::StateIdle) << "nobody to talk with";

    // Seen from the talker in column 1, this orc is 2 cells away and the next one 8 cells, so only
    // this one lies within the reach of 5 cells.
    CaveOrcLogic* other = Orc(vec2i(3, 2), "");
    CaveOrcLogic* far = Orc(vec2i(9, 2), "");
    // A new orc starts in StatePatrol, so both candidates are made idle first; the distance alone
    // then tells them apart.
    other->SetState(CaveOrcLogic::StateIdle);
    far->SetState(CaveOrcLogic::StateIdle);
    lone->SetState(CaveOrcLogic::StateTalk);
    lone->SearchTalkPartners();
    EXPECT_EQ(lone->GetTalkPartner(), other) << "the nearest within 5 cells";
    Step(0.1f);
    EXPECT_EQ(other->GetState(), CaveOrcLogic::StateTalkListen);
    EXPECT_EQ(lone->GetState(), CaveOrcLogic::StateTalk);
    // The talker asks its speaker at every step of its turn: a speaker that is speaking lets it go.
    ASSERT_EQ(s_said.size(), 1u) << "the talker speaks as it starts";
    EXPECT_EQ(s_said[0].first, lone->GetOwner());
    EXPECT_EQ(s_said[0].second, "dialog");
    // Only what is said during the rest of the turn should be in the list for the check after the
    // run.
    s_said.clear();
    // The listener may pass through several states during the run, so its final state says little.
    // The callback keeps the order of the changes, and the first entry shows that listening was
    // followed by talking.
    std::vector<int32_t> entered;
    other->GetStateObject()->SetCallback(IStateMachine::kChangeCallback,
                                         [&entered](int32_t state) { entered.push_back(state); });
    // 3.6 s is just longer than the longest turn of 3.45 s, so the change of turns has happened
    // whatever length was drawn.
    Run(3.6f);
    ASSERT_FALSE(entered.empty());
    EXPECT_EQ(entered.front(), CaveOrcLogic::StateTalk) << "the listener takes its turn after 2.55 to 3.45 s";
    EXPECT_EQ(lone->GetState(), CaveOrcLogic::StateIdle);
    ASSERT_FALSE(s_said.empty());
    for (const auto& [speaker, key] : s_said)
    {
        EXPECT_EQ(speaker, lone->GetOwner()) << "the listener keeps quiet";
        EXPECT_EQ(key, "dialog");
    }
}

TEST_F(CaveOrcColonyTest, SleepersAndDancersWakeAndAHitOrcWakesItsCompanionsOncePerCell)
{
    // The shared parent is what makes these four orcs companions.
    auto* camp = new GameObject(String("camp"), true, false);
    CaveOrcLogic* hit = Orc(vec2i(2, 2), "", camp);
    CaveOrcLogic* sleeper = Orc(vec2i(3, 2), "", camp);
    CaveOrcLogic* dancer = Orc(vec2i(4, 2), "", camp);
    CaveOrcLogic* patrol = Orc(vec2i(5, 2), "", camp);
    sleeper->SetState(CaveOrcLogic::StateSleep);
    dancer->SetState(CaveOrcLogic::StateDance);
    // A hit of 1 against 40 points of health leaves the orc alive, so the test sees the reaction
    // to damage and not to death.
    hit->GetMob()->ApplyDamage(nullptr, 1.0f, 0);
    EXPECT_EQ(sleeper->GetState(), CaveOrcLogic::StateIdle);
    EXPECT_EQ(dancer->GetState(), CaveOrcLogic::StateIdle);
    EXPECT_EQ(patrol->GetState(), CaveOrcLogic::StatePatrol) << "only sleepers and dancers wake";
    EXPECT_TRUE(hit->HasWoken());

    // The sleeper is put to sleep again without the hit orc changing its cell, so the waking that
    // was already spent must not happen a second time.
    sleeper->SetState(CaveOrcLogic::StateSleep);
    hit->GetMob()->ApplyDamage(nullptr, 1.0f, 0);
    EXPECT_EQ(sleeper->GetState(), CaveOrcLogic::StateSleep) << "woken once in this cell";
    // Called directly in place of a real move. Entering a cell also renews the orc's right to wake
    // its companions, which is why the same hit works again below.
    hit->HoldDoorsOpen(); // the orc entered another cell
    hit->GetMob()->ApplyDamage(nullptr, 1.0f, 0);
    EXPECT_EQ(sleeper->GetState(), CaveOrcLogic::StateIdle);
}

TEST_F(CaveOrcColonyTest, AWaveMakesTheOrcDanceOnlyAfterItsCooldownAndMotionStopsTheDance)
{
    // The wave is a value on the shared blackboard and not a property of an orc, so the test has
    // to set it back itself.
    const HashString wave("monsters_wave_sound_play");
    CaveOrcLogic* orc = Orc(vec2i(2, 2), "");
    orc->SetState(CaveOrcLogic::StateIdle);
    Blackboard::SetValue(wave, SimpleVariant(int32_t{1}));
    Step(0.1f);
    EXPECT_EQ(orc->GetState(), CaveOrcLogic::StateIdle) << "not within its first 30 s";
    // The wave is switched off while the time passes, so that the orc does not begin to dance
    // somewhere within the run.
    Blackboard::SetValue(wave, SimpleVariant(int32_t{0}));
    Run(30.0f, 0.5f);
    // The orc can have left StateIdle during those 30 seconds, so it is put back before the wave
    // starts.
    orc->SetState(CaveOrcLogic::StateIdle);
    Blackboard::SetValue(wave, SimpleVariant(int32_t{1}));
    Step(0.1f);
    EXPECT_EQ(orc->GetState(), CaveOrcLogic::StateDance);
    // The cooldown reads its full 300 s after the frame that began the dance, so that frame's 0.1
    // s has not been taken off it.
    EXPECT_FLOAT_EQ(orc->GetDanceCooldown(), 300.0f);
    orc->GetMob()->SetVelocity(vec2f(0.5f, 0.0f));
    // A step without time is enough: the dance ends because of the velocity and not because its
    // time has run out.
    Step(0.0f);
    EXPECT_EQ(orc->GetState(), CaveOrcLogic::StateIdle) << "pushed into motion";
    // The blackboard is static, so a wave left on would make the orcs of later tests dance.
    Blackboard::SetValue(wave, SimpleVariant(int32_t{0}));
}

TEST_F(CaveOrcColonyTest, AnEnemyBeyondTheActivityRadiusIsDropped)
{
    CaveOrcLogic* orc = Orc(vec2i(1, 2), R"(<activity_radius value="4"/>)");
    auto* near = new BaseMob(String("dwarf"), &world);
    near->LoadParams();
    // The orc is in column 1 with a radius of 4: column 4 is 3 cells away and keeps the target,
    // column 8 below is 7 cells away and loses it.
    near->SetCell(4, 2);
    orc->GetMob()->SetAttackTarget(near);
    Step(0.0f);
    EXPECT_EQ(orc->GetMob()->GetAttackTarget(), near);
    EXPECT_EQ(orc->GetState(), CaveOrcLogic::StateIdle) << "a fighting orc is idle";
    near->SetCell(8, 2);
    // The target is set again after the move, so the orc certainly has one at the start of the
    // frame that must drop it.
    orc->GetMob()->SetAttackTarget(near);
    Step(0.0f);
    EXPECT_EQ(orc->GetMob()->GetAttackTarget(), nullptr);
}

TEST_F(CaveOrcColonyTest, WithoutWeightsTheOrcStaysInItsDecision)
{
    CaveOrcLogic* orc = Orc(vec2i(2, 2), "");
    // Without parameters no activity has a weight, so the decision has nothing to choose from. It
    // must then wait where it is, even over 20 s, instead of falling into the first activity.
    orc->SetState(CaveOrcLogic::StateDecision);
    Run(20.0f, 0.5f);
    EXPECT_EQ(orc->GetState(), CaveOrcLogic::StateDecision);

    CaveOrcLogic* idler = Orc(vec2i(3, 2), R"(<weight_idle value="1"/>)");
    idler->SetState(CaveOrcLogic::StateDecision);
    Run(7.0f, 0.5f);
    // Idling is the only activity that can be chosen here, but it may already be over after 7 s,
    // so the test asks only that the decision was left.
    EXPECT_NE(idler->GetState(), CaveOrcLogic::StateDecision);
}

// The orc patrols to a cell of the scanned area it stands in, else to the standable cell nearest
// its leader, else nowhere; its sleeping cell stays its own until another orc stands on it.
TEST_F(CaveOrcColonyTest, ThePatrolAndSleepingCellsComeFromTheAreaOrTheLeader)
{
    CaveOrcLogic* alone = Orc(vec2i(2, 2), "");
    // The cell (0, 0) is the answer for "nowhere", so a caller cannot tell it apart from a real
    // choice of that cell.
    EXPECT_EQ(alone->ChoosePatrolPoint(), vec2i(0, 0)) << "no area and no leader";
    auto* leader = new GameObject(String("leader"), true, false);
    leader->GetTransform()->SetPosition(vec2f(5 * 60.0f + 30.0f, 2 * 60.0f + 30.0f));
    CaveOrcLogic* led = Orc(vec2i(2, 2), "", leader);
    EXPECT_EQ(led->ChoosePatrolPoint(), vec2i(5, 2)) << "where the leader stands";

    // The colony at (3, 2) scans a radius of 3, which includes the orc's own cell (2, 2). From
    // here on the area takes precedence over the leader at (5, 2).
    GameObject* colony = Colony(vec2i(3, 2), true);
    Step(0.0f);
    const std::vector<CellPos>& cells = colony->GetComponent<AreaScanAsyncBehaviour>()->GetScannedCells();
    // At least one other cell must be free for the choice further down, when the first bed is
    // taken.
    ASSERT_GT(cells.size(), 2u);
    const auto scanned = [&cells](const vec2i& cell) {
        return std::find(cells.begin(), cells.end(), CellPos{cell.x, cell.y}) != cells.end();
    };
    // The point is drawn at random, so one draw inside the area would prove little.
    for (int draw = 0; draw < 8; ++draw)
        EXPECT_TRUE(scanned(led->ChoosePatrolPoint())) << "a cell of the area it stands in";

    const vec2i bed = led->ChooseActivityPoint();
    EXPECT_TRUE(scanned(bed));
    EXPECT_EQ(led->ChooseActivityPoint(), bed) << "kept";
    // The other orc is moved onto the bed, which is the only thing that changes between the two
    // choices.
    alone->GetMob()->SetCell(bed.x, bed.y);
    const vec2i moved = led->ChooseActivityPoint();
    EXPECT_NE(moved, bed) << "another orc lies there";
    EXPECT_TRUE(scanned(moved));
    // The newly chosen cell replaces the old one, so later reads of the activity point do not lead
    // back to the occupied bed.
    EXPECT_EQ(led->GetActivityPoint(), moved);
}

TEST_F(CaveOrcColonyTest, AnOrcThatEntersACellHoldsTheDoorsAroundItOpen)
{
    legendFront['<'] = Index("doorl");
    // Doors above, left, right and below the cell (2, 1), and one two cells off.
    Paint({"..<.......", ".<.<<.....", "..<.......", "##########"});
    CaveOrcLogic* orc = Orc(vec2i(7, 1), "");
    constexpr uint16_t kKept = 0x08;
    constexpr uint16_t kOpen = 0x40;
    // The door on the right is marked as kept shut before the orc comes, so it is the one
    // neighbour that must not open.
    world.SetCellFlags(3, 1, kKept);
    orc->Update(0.0f);
    EXPECT_FALSE(world.TestCellFlags(1, 1, kOpen)) << "nothing opens while the orc stays in its cell";

    orc->GetMob()->SetCell(2, 1);
    // The orc's cell is now (2, 1) and no longer (7, 1). The update notices the change and handles
    // the four neighbouring cells, not the diagonal ones or the cell itself.
    orc->Update(0.0f);
    struct Row
    {
        vec2i cell;
        bool open;
        const char* what;
    };
    const Row rows[] = {
        {{2, 0}, true, "the door above"},    {{1, 1}, true, "the door on the left"},
        {{2, 2}, true, "the door below"},    {{3, 1}, false, "a door kept shut stays shut"},
        {{4, 1}, false, "two cells off"},    {{2, 1}, false, "no door in its own cell"},
        {{7, 1}, false, "the cell it left"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(world.TestCellFlags(row.cell.x, row.cell.y, kOpen), row.open) << row.what;
    // Passing by must not clear the mark either, or the door would open for the next orc.
    EXPECT_TRUE(world.TestCellFlags(3, 1, kKept));
}

TEST_F(CaveOrcColonyTest, AnOrcReadBackFromASaveStartsItsLogicAfreshInPatrol)
{
    CaveOrcLogic* orc = Orc(vec2i(2, 2), R"(<weight_idle value="1"/>)");
    // Sleeping is neither the starting state nor the state of the orc that loads below, so a state
    // carried by the save would show up at once.
    orc->SetState(CaveOrcLogic::StateSleep);
    orc->SetSaveable(true);
    MemoryByteStream stream;
    orc->SaveState(stream);
    const size_t written = stream.Bytes().size();

    CaveOrcLogic* again = Orc(vec2i(3, 2), R"(<weight_idle value="1"/>)");
    again->SetState(CaveOrcLogic::StateIdle);
    stream.Rewind();
    ASSERT_TRUE(again->LoadState(stream));
    // Reading fewer or more bytes than were written would shift everything that follows this logic
    // in a save.
    EXPECT_EQ(stream.Position(), written) << "the load reads what the save wrote";
    EXPECT_EQ(again->GetState(), CaveOrcLogic::StateIdle) << "the load brings no state";

    // As the game reads an orc back: a new logic on the loaded mob, started again.
    auto* fresh = static_cast<CaveOrcLogic*>(GameBehaviourFactory::Instance()->Create("CaveOrcLogic"));
    fresh->SetConfigText(String(R"(<c><weight_idle value="1"/></c>)"));
    stream.Rewind();
    // The load comes before the logic has a mob, so it must not rely on an owner.
    ASSERT_TRUE(fresh->LoadState(stream));
    auto* mob = new BaseMob(String("orc"), &world);
    mob->LoadParams();
    mob->SetCell(4, 2);
    mob->AddComponent(new AnimationBehaviour());
    mob->AddComponent(fresh);
    Step(0.0f);
    // The start after the load chooses the state, and it is the same one as for a new orc,
    // although the saved orc was asleep.
    EXPECT_EQ(fresh->GetState(), CaveOrcLogic::StatePatrol);
    // The states must be registered again after a load; without them the logic would have a state
    // number but no state behind it.
    EXPECT_EQ(fresh->GetStateObject()->GetStateName(CaveOrcLogic::StateSleep), "StateSleep");
}

TEST_F(CaveOrcColonyTest, AnOrderedOrcAtAColonyWithATotemWaitsThereAndBuildsNothing)
{
    EnterShippedContent();
    world.LoadItems(String("data/items.xml"));
    ASSERT_NE(world.FindItem(HashString("monster_colony_totem")), nullptr);
    GameObject* colony = Colony(vec2i(2, 2), false);
    auto* totemObject = new GameObject(String("totem"), true, false);
    totemObject->AddComponent(new TotemColonyBehaviour());
    totemObject->GetTransform()->SetParent(colony->GetTransform());
    CaveOrcLogic* orc = Orc(vec2i(2, 2), R"(<totem_item value="monster_colony_totem"/>)", colony);
    // Counted after the orc has been made, because its step also starts the colony, which then has
    // its population as a child besides the totem and the orc.
    const size_t children = colony->GetTransform()->GetChildren().size();
    orc->Command(IOrcCommands::kBuildTotem);
    // The orc already stands in the colony's cell, so the wait begins almost at once. 7 s is below
    // its minimum of 7.5 s, and the 13 s reached by the next run is above its maximum of 12.5 s.
    Run(7.0f, 0.25f);
    EXPECT_EQ(orc->GetState(), CaveOrcLogic::StateBuildTotem) << "the wait lasts 7.5 s at least";
    Run(6.0f, 0.25f);
    // The orc has no weights, so once the wait is over it stays in StateDecision and the state can
    // be checked at any later time.
    EXPECT_EQ(orc->GetState(), CaveOrcLogic::StateDecision);
    EXPECT_EQ(colony->GetTransform()->GetChildren().size(), children) << "no second totem";
}

TEST_F(CaveOrcColonyTest, AnOrcSentBackFadesOutOnceAtItsLeader)
{
    auto* leader = new GameObject(String("leader"), true, false);
    // The leader is in the orc's own cell, so the way back is already done and the fade begins
    // within a few frames.
    leader->GetTransform()->SetPosition(vec2f(2 * 60.0f + 30.0f, 2 * 60.0f + 30.0f));
    CaveOrcLogic* orc = Orc(vec2i(2, 2), "", leader);
    BaseMob* mob = orc->GetMob();
    orc->Command(IOrcCommands::kWithdraw);
    // The loop stops at the first frame in which the orc is out of play, or after 20 frames, 0.2
    // s, so a withdrawal that never ends fails the check below instead of hanging the test.
    for (int frame = 0; frame < 20 && !mob->IsOutOfPlay(); ++frame)
        Step(0.01f);
    ASSERT_TRUE(mob->IsOutOfPlay()) << "marked for removal at its leader";
    EXPECT_TRUE(mob->IsRemovalArmed());
    EXPECT_TRUE(static_cast<Behaviour::Root*>(orc->GetTreeRoot())->Variable("fading").AsBool(false));
    // The orc is still at its leader in these frames, so the branch that starts the fade could run
    // again. The "fading" variable checked above is already set by then, and one fader must remain
    // the only one.
    Step(0.01f);
    Step(0.01f);
    EXPECT_EQ(mob->GetComponents<FaderBehaviour>().size(), 1u) << "one fade";
}

// The colony's debug view: an arrow from the colony to each creature of its population, with a
// filled head 10 pixels long at 15 degrees to either side of the line.
TEST_F(CaveOrcColonyTest, TheDebugViewArrowsPointAtThePopulation)
{
    GameObject* colony = Colony(vec2i(2, 2), false);
    auto* population = new GameObject(String("population"), true, true);
    population->AddTag(HashString("population"));
    population->GetTransform()->SetParent(colony->GetTransform());
    auto* creature = new GameObject(String("creature"), true, false);
    creature->GetTransform()->SetParent(population->GetTransform());
    creature->GetTransform()->SetPosition(vec2f(150.0f, 330.0f));
    Step(0.0f);
    auto* behaviour = colony->GetComponent<ColonyBehaviour>();
    ASSERT_NE(behaviour, nullptr);
    // An offset other than zero makes an arrow drawn in world coordinates differ from one drawn in
    // screen coordinates.
    world.SetCameraOffset(-20.0f, -10.0f);
    const vec2f camera = world.GetCameraOffset();
    RecordingRenderEngine recorder;
    // The recorder is in place only for the one call, so it holds nothing but the colony's
    // drawing. The fixture's engine must be back before the recorder goes out of scope.
    engSetEngine(&recorder);
    behaviour->DrawDebug();
    engSetEngine(&engine);
    const vec2f from = colony->GetTransform()->GetPosition() + camera;
    const vec2f to = creature->GetTransform()->GetPosition() + camera;
    char line[160];
    std::snprintf(line, sizeof line, "DrawLine %g %g %g %g", double(from.x), double(from.y), double(to.x),
                  double(to.y));
    EXPECT_EQ(recorder.Calls("DrawLine"), std::vector<std::string>{line});
    const std::vector<std::string> heads = recorder.Calls("DrawTriangle ");
    ASSERT_EQ(heads.size(), 1u);
    // The 13 characters cut off are "DrawTriangle " with its space, so the numbers of the three
    // corners follow directly.
    std::istringstream in(heads[0].substr(13));
    float tip[2], side1[2], side2[2];
    in >> tip[0] >> tip[1] >> side1[0] >> side1[1] >> side2[0] >> side2[1];
    EXPECT_NEAR(tip[0], to.x, 0.01f);
    EXPECT_NEAR(tip[1], to.y, 0.01f);
    for (const float* side : {side1, side2})
        EXPECT_NEAR(std::hypot(side[0] - to.x, side[1] - to.y), 10.0f, 0.01f);
    // Two sides of 10 pixels that stand 15 degrees to either side of the line are 2 * 10 *
    // sin(15°) apart, about 5.18 pixels. The factor 0.017453292 turns degrees into radians.
    EXPECT_NEAR(std::hypot(side1[0] - side2[0], side1[1] - side2[1]), 20.0f * std::sin(15.0f * 0.017453292f), 0.01f);
}

TEST_F(CaveOrcColonyTest, TheShippedOrcRaisesItsColonysLostTotemThereAndTheTotemWakesTheColony)
{
    EnterShippedContent();
    // The shipped cave orc names the totem it raises, and the items hold it.
    TiXmlDocument creatures;
    ASSERT_TRUE(creatures.LoadFile("data/creatures.xml"));
    std::string named;
    // Reads the file as it stands: it looks through the behaviours of "cave_orc" for one with a
    // "totem_item" and keeps the name found there. The name stays empty if none has it, and the
    // next ASSERT then stops the test.
    for (const TiXmlElement* creature = creatures.RootElement()->FirstChildElement("creature"); creature;
         creature = creature->NextSiblingElement("creature"))
        if (creature->Attribute("name") && std::string(creature->Attribute("name")) == "cave_orc")
            for (const TiXmlElement* behaviour = creature->FirstChildElement("behaviours")->FirstChildElement();
                 behaviour; behaviour = behaviour->NextSiblingElement())
                if (const TiXmlElement* item = behaviour->FirstChildElement("totem_item"))
                    named = item->Attribute("value");
    ASSERT_EQ(named, "monster_colony_totem");
    world.LoadItems(String("data/items.xml"));
    ASSERT_NE(world.FindItem(HashString(named.c_str())), nullptr);

    GameObject* colony = Colony(vec2i(2, 2), false);
    CaveOrcLogic* orc = Orc(vec2i(2, 2), "<totem_item value=\"" + named + "\"/>", colony);
    orc->Command(1);
    ASSERT_EQ(orc->GetState(), CaveOrcLogic::StateBuildTotem);
    // The walk to the colony's cell, then 7.5 to 12.5 s of waiting.
    Run(6.0f);
    EXPECT_EQ(colony->GetComponentInChildren<TotemColonyBehaviour>(), nullptr) << "still waiting";
    Run(8.0f);
    auto* totem = colony->GetComponentInChildren<TotemColonyBehaviour>();
    ASSERT_NE(totem, nullptr);
    EXPECT_TRUE(totem->IsColonyActive()) << "woken at once";
    // The totem must hang under the colony, since that is where the colony looks when it decides
    // whether to give further orders.
    EXPECT_EQ(totem->GetTransform()->GetParent(), colony->GetTransform());
    EXPECT_EQ(totem->GetTransform()->GetCell(), vec2i(2, 2));
    EXPECT_NE(orc->GetState(), CaveOrcLogic::StateBuildTotem);

    // A second order at a colony that has its totem builds nothing more.
    orc->Command(1);
    // Another 14 s lets the second order run through its whole wait, up to the moment when it
    // would build.
    Run(14.0f);
    EXPECT_EQ(colony->GetComponents<TotemColonyBehaviour>().size(), 1u);
}

// The orc's animation follows its mob's movement state while it patrols, idles or walks to a task:
// one row a movement state, with the climb's direction, the run's speed and the wait for a path
// after a climb or a walk.
TEST_F(CaveOrcColonyTest, TheOrcsAnimationFollowsItsMovementState)
{
    dir.Write("data/SpineAnimations.xml",
              R"(<animations><figure path="spine/figure" json="figure.json"/></animations>)");
    dir.Write("spine/figure/figure.json", spinetest::kFigureJson);
    // The animator is a single shared instance, so it is released here to have the next one read
    // the figure file just written.
    SpineAnimator::ReleaseInstance();
    Ref<SpineAnimationEntity> skeleton = SpineAnimator::Instance()->CreateEntityByName("figure", 1);
    ASSERT_TRUE(skeleton);
    CaveOrcLogic* orc = Orc(vec2i(3, 2), "");
    BaseMob* mob = orc->GetMob();
    auto* animation = orc->GetOwner()->GetComponent<AnimationBehaviour>();
    animation->SetSkeleton(skeleton.Get());
    // All states play the same clip, since only the name of the chosen state is compared. The
    // state "mark" is one that the logic does not choose in any row.
    for (const char* name : {"idle", "walk", "run", "sleep", "jump", "climb", "climb_down", "climb_idle", "die",
                             "attack", "dance", "mark"})
        animation->AddState(HashString(name), "walk", true, HashString());
    orc->SetState(CaveOrcLogic::StateIdle);
    struct Row
    {
        int32_t movement;
        float vertical;
        bool fighting; // a fighting mob runs (its speed factor 1.3)
        const char* expected;
    };
    // The order of the rows matters for waiting: the same movement state gives "climb_idle" after
    // a climb and "idle" after a walk, so each of these rows needs the one before it. A negative
    // vertical speed is upwards, which gives "climb", and a positive one gives "climb_down".
    const Row rows[] = {
        {AI::kStateWalking, 0.0f, false, "walk"},
        {AI::kStateWalking, 0.0f, true, "run"},
        {AI::kStateSleeping, 0.0f, false, "sleep"},
        {AI::kStateJumpUp, 0.0f, false, "jump"},
        {AI::kStateJumpAcross, 0.0f, false, "jump"},
        {AI::kStateLongJump, 0.0f, false, "jump"},
        {AI::kStateClimbing, -5.0f, false, "climb"},
        {AI::kStateWaitingForPath, 0.0f, false, "climb_idle"}, // after a climb
        {AI::kStateClimbing, 5.0f, false, "climb_down"},
        {AI::kStateClimbing, 0.0f, false, "climb_idle"},
        {AI::kStateWalking, 0.0f, false, "walk"},
        {AI::kStateWaitingForPath, 0.0f, false, "idle"}, // after a walk
        {AI::kStateAttacking, 0.0f, false, "attack"},
        {0, 0.0f, false, "idle"},
        {17, 0.0f, false, "idle"},
    };
    for (const Row& row : rows)
    {
        // Several neighbouring rows expect the same name, such as the three jumps. Setting "mark"
        // first shows that the update chose the animation in this row and did not just leave the
        // last one.
        animation->SetState(HashString("mark"), 0.0f, true);
        mob->SetActivity(row.fighting ? 25 : 0);
        mob->SetSpeedFactor(row.fighting ? 1.3f : 1.0f);
        mob->SetStateRaw(row.movement);
        mob->SetVelocity(vec2f(0.0f, row.vertical));
        // Only the logic is updated and not the whole world, so the movement state and velocity
        // set above are still there when it reads them.
        orc->Update(0.0f);
        EXPECT_EQ(orc->GetState(), CaveOrcLogic::StateIdle);
        EXPECT_EQ(animation->GetCurrentState(), HashString(row.expected))
            << row.movement << " " << row.vertical << " wants " << row.expected;
    }

    // Dancing and dying choose their own.
    orc->SetState(CaveOrcLogic::StateDance);
    // Walking would give "walk" for an idle orc, so this shows that the dance does not follow the
    // movement state.
    mob->SetStateRaw(AI::kStateWalking);
    mob->SetVelocity(vec2f(0.0f, 0.0f));
    orc->Update(0.0f);
    EXPECT_EQ(animation->GetCurrentState(), HashString("dance"));
    mob->SetStateRaw(AI::kStateDead);
    orc->Update(0.0f);
    EXPECT_EQ(orc->GetState(), CaveOrcLogic::StateDeath);
    EXPECT_EQ(animation->GetCurrentState(), HashString("die"));
    // The test's own reference to the skeleton is given up before the animator that made it is
    // released.
    skeleton = nullptr;
    SpineAnimator::ReleaseInstance();
}

// The debug view writes the state of the orc's animation behaviour at the orc's screen point with
// the first font, a glyph a letter; a logic without an animation behaviour writes nothing.
TEST_F(CaveOrcColonyTest, TheDebugTextWritesTheAnimationStateAtTheOrc)
{
    const char* source = std::getenv("QM_SOURCE_DIR");
    const std::filesystem::path shipped(source ? source : ".");
    // The fonts are copied into the working directory because they are loaded by relative paths.
    std::filesystem::copy(shipped / "content/fonts", "fonts", std::filesystem::copy_options::recursive);
    engXml description;
    ASSERT_TRUE(description.LoadFile(std::string("fonts/font_000.fnt")));
    // The engine is a test double that knows only the pictures it is told of, so the font's
    // picture is registered with the size its description gives.
    int32_t width = 0, height = 0;
    description.GetRoot().GetAttributeInt("imgWidth", width);
    description.GetRoot().GetAttributeInt("imgHeight", height);
    engine.AddPicture(u"fonts/font_000", width, height);
    engine.existing.insert(u"fonts/font_000.png");
    engFontManager::Instance()->LoadFonts();
    ASSERT_GT(engFontManager::Instance()->GetFontCount(), 0);
    // Done before the calls are counted: written clears the list right before it draws, so
    // whatever the preparation recorded does not count as text.
    engFontManager::Instance()->GetFont(0)->Precache();
    dir.Write("data/SpineAnimations.xml",
              R"(<animations><figure path="spine/figure" json="figure.json"/></animations>)");
    dir.Write("spine/figure/figure.json", spinetest::kFigureJson);
    SpineAnimator::ReleaseInstance();
    Ref<SpineAnimationEntity> skeleton = SpineAnimator::Instance()->CreateEntityByName("figure", 1);
    ASSERT_TRUE(skeleton);

    CaveOrcLogic* orc = Orc(vec2i(3, 2), "");
    auto* animation = orc->GetOwner()->GetComponent<AnimationBehaviour>();
    ASSERT_NE(animation, nullptr);
    animation->SetSkeleton(skeleton.Get());
    animation->AddState(HashString("walk"), "walk", true, HashString());
    animation->AddState(HashString("dialog"), "walk", true, HashString());
    world.SetCameraOffset(-20.0f, -10.0f);
    const vec2f point = orc->GetTransform()->GetPosition() + world.GetCameraOffset();
    // Switches the animation to a state and returns only the calls that the debug view made for
    // it.
    const auto written = [&](const char* state) {
        animation->SetState(HashString(state), 0.0f, true);
        EXPECT_EQ(animation->GetCurrentState(), HashString(state));
        engine.calls.clear();
        orc->DrawDebug();
        std::vector<std::string> drawn = engine.calls;
        return drawn;
    };
    const std::vector<std::string> walk = written("walk");
    ASSERT_EQ(walk.size(), 4u) << "a glyph for each letter of the state";
    // A second name with a different length shows that the text follows the current state: 4
    // letters for "walk", then 6 for "dialog".
    EXPECT_EQ(written("dialog").size(), 6u);
    // The first glyph lies at the orc's screen point.
    std::istringstream first(walk[0].substr(walk[0].find(' ', walk[0].find(' ') + 1) + 1));
    float x = 0.0f, y = 0.0f;
    first >> x >> y;
    // The 10 pixels leave room for the distance between a glyph's picture and the point at which
    // the text begins.
    EXPECT_NEAR(x, point.x, 10.0f);
    EXPECT_NEAR(y, point.y, 10.0f);

    GameObject bare(String("bare"), true, false);
    auto* lone = static_cast<CaveOrcLogic*>(GameBehaviourFactory::Instance()->Create("CaveOrcLogic"));
    // The logic is drawn without having been started and without a mob, so the debug view must
    // cope with an owner that has nothing but this component.
    bare.AddComponent(lone);
    engine.calls.clear();
    lone->DrawDebug();
    EXPECT_TRUE(engine.calls.empty()) << "no animation behaviour, no text";
    skeleton = nullptr;
    SpineAnimator::ReleaseInstance();
}
