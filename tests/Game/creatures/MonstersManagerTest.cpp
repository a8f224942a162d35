// The creature registry: the factory's holiday, binding and fauna rules and its refusals, the
// spawn height and the difficulty row, the queries' match rules, the removal of the monsters, and
// the update pass (frame skipping, the wyvern boss, replicas, removal, the density cull).
#include "Source/Game/app/Game.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/combat/NetRecordBytes.h"
#include "Source/Game/creatures/EnemyDifficultChanger.h"
#include "Source/Game/items/FarmManager.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/SaveableGameObject.h"
#include "Source/Game/render/Frustum.h"
#include "core/FileUtils.h"
#include "core/NetNotifyFlag.h"
#include "tests/Game/creatures/CreatureTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace creaturetest;

namespace
{
// Drives the creature registry through its factory, its queries and its frame update, and checks
// what comes back, what stays registered and what is sent to network peers. The base fixture
// builds a small world with one definition per rule under test; helpers create creatures through
// the real factory and then overwrite their type codes, so one recording class can stand for many
// species. A derived fixture adds a hosted network game and reads the log of sent messages.
// Seasons, hooks, services and the session source are global, so whatever a test replaces has to
// be put back before the next one runs.
class MonstersManagerTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        Creatures(R"(
            <creature name="zombie"><params><ai value="RecordingCreature"/><height value="45"/><healt value="10"/>
                <attack value="2"/></params></creature>
            <creature name="zombie_halloween1"><params><ai value="RecordingCreature"/></params></creature>
            <creature name="zombie_halloween2"><params><ai value="RecordingCreature"/></params></creature>
            <creature name="walk_pumpkin"><params><ai value="RecordingCreature"/></params></creature>
            <creature name="slug2"><params><ai value="RecordingCreature"/></params></creature>
            <creature name="zombie_boss"><params><ai value="RecordingCreature"/></params></creature>
            <creature name="zombie_boss_santa"><params><ai value="RecordingCreature"/></params></creature>
            <creature name="goblin"><params><ai value="RecordingCreature"/></params></creature>
            <creature name="goblin_elf"><params><ai value="RecordingCreature"/></params></creature>
            <creature name="imp_cargo"><params><ai value="RecordingCreature"/></params></creature>
            <creature name="rat"><params><ai value="RecordingCreature"/></params></creature>
            <creature name="old"><disabled/><params><ai value="RecordingCreature"/></params></creature>
            <creature name="crate"><params><ai value="SaveableGameObject"/></params></creature>
            <creature name="troll"><params><ai value="troll"/></params></creature>
            <creature name="octopus"><params><ai value="octopus"/></params></creature>)");
        // Static members outlive each fixture object, so a season switched on by one test would
        // carry over into the next without this reset.
        s_halloween = false;
        s_newYear = false;
        MonstersManager::Services& services = MonstersManager::GetServices();
        // The copy is taken before the two season hooks are replaced through the reference; in the
        // other order TearDown would restore the test's own hooks.
        m_saved = services;
        // The hook reads the static flag at each call, so a test can change the season in its
        // middle without installing anything again.
        services.isHalloweenSeason = [] { return s_halloween; };
        services.isNewYearSeason = [] { return s_newYear; };
        monsters = MonstersManager::Instance();
    }
    void TearDown() override
    {
        // Undoes the global changes before the base fixture takes the world apart: the season
        // services, the Game instance whose network mode one test sets, and the dwarf lookup that
        // the density test replaces.
        MonstersManager::GetServices() = m_saved;
        Game::ReleaseInstance();
        Creature::SetDwarfNearSource(nullptr);
        CreatureWorldTest::TearDown();
    }
    // Takes the same path as the game's own spawns, so the result is null when the factory refuses
    // the kind, and the creature made may be of another kind than the one asked for. With bind
    // false the kind bindings and the fauna switches are left out.
    Creature* Create(const char* kind, const vec2i& cell = vec2i(2, 2), bool bind = true)
    {
        return monsters->CreateCreature(String(kind), cell, bind, nullptr);
    }
    static String Kind(const Creature* creature)
    {
        // A refused creation becomes the text "(none)", so a comparison of kinds fails with a
        // readable message instead of reading through a null pointer.
        return creature ? String(creature->GetCreatureName().Text()) : String("(none)");
    }
    // A creature of the type on the cell.
    RecordingCreature* Typed(int32_t type, const vec2i& cell)
    {
        // The cast relies on the zombie definition naming RecordingCreature as its ai. The type
        // code is set only after the factory has returned, so whatever the factory decides by type
        // still sees the class's own code.
        auto* creature = static_cast<RecordingCreature*>(Create("zombie", cell));
        creature->SetTypeCode(type);
        return creature;
    }

    static inline bool s_halloween = false;
    static inline bool s_newYear = false;
    MonstersManager* monsters = nullptr;
    MonstersManager::Services m_saved;
};

class RecordingFish : public RecordingCreature
{
public:
    // The type is set in the constructor because the factory decides about the announcement while
    // it creates the creature; a code set afterwards, as Typed does, would come too late for the
    // fish rule.
    RecordingFish() { SetTypeCode(MonstersManager::kCategoryFish | 0x1); }
};

// Stands for a running network game without any peer. The network mode alone is enough for
// messages to be logged as sent, so the tests need no connection.
struct HostedGame : GameSession::ISource
{
    int32_t GetNetworkMode() const override { return GameSession::kNetworkSecondLayer; }
    GameSession::Peers GetPeers() const override { return {}; }
    bool IsBiomeLevel() const override { return false; }
    bool IsFullLight() const override { return false; }
    bool IsPointerLightOff() const override { return false; }
    bool IsCrasherMode() const override { return false; }
};

// The creature messages (43) sent so far, in order.
std::vector<std::vector<uint8_t>> SentAnnouncements()
{
    // Returns copies, so a result stays usable after the log is cleared. Other messages in the log
    // are passed over by their first byte, and empty ones are ruled out before that byte is read.
    std::vector<std::vector<uint8_t>> found;
    for (const NetworkHelper::SentMessage& sent : NetworkHelper::GetSentMessages())
        if (!sent.bytes.empty() && sent.bytes[0] == Battle::kAnnounceMessage)
            found.push_back(sent.bytes);
    return found;
}

class MonstersManagerNetTest : public MonstersManagerTest
{
protected:
    void SetUp() override
    {
        MonstersManagerTest::SetUp();
        // Cleared after the base set-up, so the counts in a test start from zero whatever was sent
        // before.
        NetworkHelper::GetSentMessages().clear();
        GameSession::SetSource(&game);
    }
    void TearDown() override
    {
        // The session holds a pointer to this fixture's member, so it must be detached before the
        // fixture is destroyed.
        GameSession::SetSource(nullptr);
        NetworkHelper::GetSentMessages().clear();
        MonstersManagerTest::TearDown();
    }
    HostedGame game;
};
} // namespace

TEST_F(MonstersManagerTest, HolidayVariantsReplaceTheKindAndSkipBindingAndFauna)
{
    // Both the plain kind and its Halloween variant are switched off in the fauna. That way the
    // null result below shows the fauna at work, and the later walk_pumpkin shows that the holiday
    // replacement passes it by.
    monsters->SetCreatureEnabled(HashString("slug2"), false);
    monsters->SetCreatureEnabled(HashString("walk_pumpkin"), false);
    EXPECT_EQ(Create("slug2"), nullptr) << "outside the season the fauna decides";

    s_halloween = true;
    std::map<String, int> zombies;
    // Forty draws are split between two variants. The sum of 40 proves that no plain zombie came
    // out, and the lower bounds only show that both variants occur, leaving wide room for chance.
    for (int n = 0; n < 40; ++n)
        ++zombies[Kind(Create("zombie"))];
    EXPECT_GT(zombies["zombie_halloween1"], 5);
    EXPECT_GT(zombies["zombie_halloween2"], 5);
    EXPECT_EQ(zombies["zombie_halloween1"] + zombies["zombie_halloween2"], 40);
    EXPECT_EQ(Kind(Create("slug2")), "walk_pumpkin") << "even disabled in the fauna";

    // New Year only outside Halloween.
    s_newYear = true;
    EXPECT_EQ(Kind(Create("goblin")), "goblin") << "Halloween is tested first";
    s_halloween = false;
    EXPECT_EQ(Kind(Create("goblin")), "goblin_elf");
    // With the plain boss disabled, a roll that keeps it would give null if the fauna were asked.
    // The loop accepts "zombie_boss" but not "(none)", so it also proves that the holiday rule
    // skips the fauna when it leaves the kind unchanged.
    monsters->SetCreatureEnabled(HashString("zombie_boss"), false);
    int santas = 0;
    for (int n = 0; n < 200; ++n)
    {
        const String kind = Kind(Create("zombie_boss"));
        ASSERT_TRUE(kind == "zombie_boss" || kind == "zombie_boss_santa") << kind;
        santas += kind == "zombie_boss_santa";
    }
    // At 30 % the mean of 200 rolls is 60 with a deviation of about 6.5, so both bounds lie more
    // than four deviations away and a failure by bad luck is very unlikely.
    EXPECT_GT(santas, 30) << "about 30 %";
    EXPECT_LT(santas, 95);
}

TEST_F(MonstersManagerTest, BindingsFaunaAndTheFactorysRefusals)
{
    // The binding stays in force for the rest of the test, so each later zombie made with binding
    // is really a rat, and switching off the rat refuses it while the unbound zombie still
    // appears.
    monsters->SetBinding(HashString("zombie"), HashString("rat"));
    EXPECT_EQ(Kind(Create("zombie")), "rat");
    EXPECT_EQ(Kind(Create("zombie", vec2i(2, 2), false)), "zombie") << "without the binding";

    // The fauna is tested on the bound kind.
    monsters->SetCreatureEnabled(HashString("rat"), false);
    EXPECT_EQ(Create("zombie"), nullptr);
    EXPECT_EQ(Kind(Create("zombie", vec2i(2, 2), false)), "zombie");

    // The cargo imp ignores both.
    monsters->SetBinding(HashString("imp_cargo"), HashString("rat"));
    monsters->SetCreatureEnabled(HashString("imp_cargo"), false);
    EXPECT_EQ(Kind(Create("imp_cargo")), "imp_cargo");

    // A network game makes holiday kinds whatever the fauna says.
    monsters->SetCreatureEnabled(HashString("goblin_elf"), false);
    EXPECT_EQ(Create("goblin_elf"), nullptr);
    // The same disabled kind was refused one line earlier, so only the network mode can explain
    // the different result. The mode goes back to 0 so that the refusals below are those of a
    // single game.
    Game::Instance()->SetNetworkMode(2);
    EXPECT_EQ(Kind(Create("goblin_elf")), "goblin_elf");
    Game::Instance()->SetNetworkMode(0);

    EXPECT_EQ(Create("old"), nullptr) << "a definition marked disabled";
    EXPECT_EQ(Create("nobody"), nullptr) << "no definition";
    EXPECT_EQ(Create("troll"), nullptr) << "an ai value outside the table";
    EXPECT_EQ(Kind(Create("octopus")), "octopus") << "the sky octopus's row of the table";
    // The six are the rat, the two unbound zombies, the cargo imp, the elf made in network mode
    // and the octopus. Each refused call left nothing behind in the registry.
    EXPECT_EQ(monsters->GetCreatures().size(), 6u);
}

TEST_F(MonstersManagerTest, AnObjectThatIsNoCreatureGoesOutWithADifficultyChanger)
{
    // The null return value alone does not tell a refusal from an object that is no creature; the
    // out parameter does. The object is made and handed out but never enters the registry.
    GameObject* object = nullptr;
    EXPECT_EQ(monsters->CreateCreature(String("crate"), vec2i(3, 1), true, &object), nullptr);
    ASSERT_NE(object, nullptr);
    EXPECT_NE(object->GetComponent<EnemyDifficultChanger>(), nullptr);
    EXPECT_TRUE(monsters->GetCreatures().empty());
    m_objects->Update(0.1f);
    m_objects->Update(0.1f);
    EXPECT_EQ(object->GetComponent<EnemyDifficultChanger>(), nullptr) << "it removes itself";
}

TEST_F(MonstersManagerTest, ANewCreatureStandsOnTheFloorOfItsCellScaledByTheDifficulty)
{
    GameObject* object = nullptr;
    Creature* zombie = monsters->CreateCreature(String("zombie"), vec2i(4, 1), true, &object);
    ASSERT_NE(zombie, nullptr);
    EXPECT_EQ(object, zombie);
    EXPECT_EQ(zombie->GetCell(), vec2i(4, 1));
    // The middle of column 4 is 4.5 cells. Vertically, y grows downwards, so the floor of row 1
    // lies at 2 cells, and the height of 45 is halved to 22 rather than 22.5 before it is taken
    // off.
    EXPECT_FLOAT_EQ(zombie->GetPosition().x, 4.5f * Size());
    EXPECT_FLOAT_EQ(zombie->GetPosition().y, 2.0f * Size() - 22.0f) << "the halved height truncates";
    EXPECT_FLOAT_EQ(zombie->GetHealth(), 10.0f) << "an empty table changes nothing";
    EXPECT_EQ(monsters->GetCreatures(), (std::vector<Creature*>{zombie}));

    // Difficulty 2 (no running level) picks the third row.
    monsters->SetDifficultyTable({{1.0f, 1.0f}, {1.0f, 1.0f}, {1.5f, 3.0f}});
    Creature* hard = Create("zombie");
    EXPECT_FLOAT_EQ(hard->GetMaxHealth(), 30.0f);
    EXPECT_FLOAT_EQ(hard->GetHealth(), 30.0f);
    EXPECT_FLOAT_EQ(hard->GetAttack(), 3.0f);
    // The difficulty index is still 2 while the table has one row. The health stays at 10 and not
    // 20, so a missing row means no scaling; the nearest row is not used in its place.
    monsters->SetDifficultyTable({{1.0f, 2.0f}});
    EXPECT_FLOAT_EQ(Create("zombie")->GetMaxHealth(), 10.0f) << "an index outside the table";
}

TEST_F(MonstersManagerTest, ANewCreatureIsAttackableUntilItDiesOrGoes)
{
    EnemyManager* registry = EnemyManager::Instance();
    Creature* zombie = Create("zombie");
    Creature* other = Create("zombie", vec2i(3, 2));
    ASSERT_NE(zombie, nullptr);
    EXPECT_TRUE(registry->IsActive(zombie)) << "traps, fighters and look-ups by id find it";
    zombie->SetIdentity(new BaseIdentifierItem(41));
    EXPECT_EQ(registry->FindByIdRef(41), zombie);

    zombie->Kill();
    EXPECT_FALSE(registry->IsActive(zombie)) << "a dead creature leaves the registry";
    EXPECT_EQ(registry->FindByIdRef(41), nullptr);
    zombie->Die();
    EXPECT_FALSE(registry->IsActive(zombie)) << "a second death changes nothing";

    EXPECT_TRUE(registry->IsActive(other)) << "the other one stays";

    // A creature that goes without dying leaves too: the registry never holds a freed object.
    const IEnemyBase* gone = nullptr;
    {
        // Built directly and not by the factory, yet active at once: a creature registers during
        // its own construction, and leaving the scope has to take it out again without any call to
        // Kill or Die.
        RecordingCreature local(String("zombie"), nullptr);
        gone = &local;
        EXPECT_TRUE(registry->IsActive(gone));
    }
    EXPECT_FALSE(registry->IsActive(gone));
}

TEST_F(MonstersManagerTest, QueriesAnswerByTheirMatchRules)
{
    RecordingCreature* a = Typed(0x8001, vec2i(2, 2));
    RecordingCreature* diagonal = Typed(0x8001, vec2i(3, 3));
    RecordingCreature* far = Typed(0x8001, vec2i(4, 2));
    RecordingCreature* animal = Typed(0x4001, vec2i(2, 2));
    RecordingCreature* dying = Typed(0x8001, vec2i(2, 2));
    // A running lifetime is what marks this one as dying. It shares type and cell with the first
    // creature, so any query that forgets to leave out the dying returns one match too many.
    dying->SetLifeTime(1.0f);

    std::vector<Creature*> found;
    // Distances are compared squared: the diagonal neighbour is at 1 + 1 = 2 and is taken, the one
    // two columns away is at 4 and is not. The animal on the same cell shares the lowest bit with
    // the wanted code, which is not enough for a match.
    monsters->CollectCreaturesNear(0x8001, vec2i(2, 2), found, 2);
    EXPECT_EQ(found, (std::vector<Creature*>{a, diagonal})) << "squared radius 2 takes the diagonal, not 2 steps";
    found.clear();
    monsters->CollectCreaturesNear(0x8001, vec2i(2, 2), found, 0);
    EXPECT_EQ(found, (std::vector<Creature*>{a}));
    found.clear();
    // A negative radius matches nothing, not even a creature on the cell itself, whose squared
    // distance is 0.
    monsters->CollectCreaturesNear(0x8001, vec2i(2, 2), found, -1);
    EXPECT_TRUE(found.empty());
    monsters->CollectCreaturesOfType(0x8000, found);
    EXPECT_EQ(found, (std::vector<Creature*>{a, diagonal, far}));
    EXPECT_EQ(monsters->CountCreaturesOfType(0x8001), 4) << "the count takes the dying too";

    EXPECT_EQ(monsters->FindCreatureAt(vec2i(2, 2), nullptr), a);
    // The second argument leaves out one creature, normally the one asking, and the search then
    // goes on to the next in registry order.
    EXPECT_EQ(monsters->FindCreatureAt(vec2i(2, 2), a), animal);
    EXPECT_EQ(monsters->FindMonsterAtCell(vec2i(2, 2), a), nullptr) << "the animal is no monster; the other dies";
    a->SetStateRaw(AI::kStateWalking);
    // The list names the states that are accepted: a walking creature fails against a list with
    // only the attacking state, while the empty list in the last call accepts any state.
    EXPECT_EQ(monsters->FindCreatureAtCell(vec2i(2, 2), 0x8001, nullptr, {AI::kStateAttacking}), nullptr);
    EXPECT_EQ(monsters->FindCreatureAtCell(vec2i(2, 2), 0x8001, nullptr, {AI::kStateWalking}), a);
    EXPECT_EQ(monsters->FindCreatureAtCell(vec2i(2, 2), 0x8001, nullptr, {}), a);

    // Rats do not occupy a cell.
    Typed(MonstersManager::kTypeRat, vec2i(6, 1));
    EXPECT_FALSE(monsters->IsCellOccupied(vec2i(6, 1), 0x8000, nullptr));
    EXPECT_TRUE(monsters->IsCellOccupied(vec2i(4, 2), 0x8000, nullptr));
    // Without leaving out the asker, a creature would find its own cell taken by itself.
    EXPECT_FALSE(monsters->IsCellOccupied(vec2i(4, 2), 0x8000, far));
}

TEST_F(MonstersManagerTest, RemovingTheMonstersKeepsTheOthersInOrder)
{
    RecordingCreature* sheep = Typed(0x4001, vec2i(1, 1));
    Typed(0x8001, vec2i(2, 1));
    RecordingCreature* fish = Typed(0x2001, vec2i(3, 1));
    Typed(0x8C2F, vec2i(4, 1));
    monsters->DropFlaggedCreatures(0x8000);
    EXPECT_EQ(monsters->GetCreatures(), (std::vector<Creature*>{sheep, fish}));
    // Two creatures were dropped but the count is 1: it counts the calls that dropped something by
    // flag, not the creatures.
    EXPECT_EQ(monsters->GetFlagDropCount(), 1);
}

TEST_F(MonstersManagerTest, FarCreaturesSkipFramesByTheFrameTime)
{
    struct Case
    {
        float dt;
        int32_t limit;
    };
    // 60 frames per second: every 6th frame; 10 per second: every 2nd; a frame time of 0 gives the
    // upper limit instead of an infinite count.
    const Case cases[] = {{1.0f / 60.0f, 6}, {0.1f, 2}, {0.04f, 3}, {0.0f, 6}};
    for (const Case& c : cases)
    {
        RecordingCreature* far = Typed(0x8001, vec2i(5, 2));
        RecordingCreature* boss = Typed(MonstersManager::kTypeWyvernBoss, vec2i(6, 2));
        // Twice the limit gives exactly two full updates. At 60 frames per second that is 12
        // frames, with full steps on two of them and light steps on the other ten.
        for (int32_t frame = 0; frame < c.limit * 2; ++frame)
            monsters->Update(c.dt);
        ASSERT_EQ(far->steps.size(), 2u) << c.dt;
        // The skipped time is added up and not lost: at 60 frames per second the full step
        // receives 6/60 = 0.1 seconds, so a far creature's timers run at the same speed as a near
        // one's.
        EXPECT_FLOAT_EQ(far->steps[0], static_cast<float>(c.limit) * c.dt) << c.dt;
        EXPECT_EQ(far->lightSteps, 2 * (c.limit - 1)) << c.dt;
        EXPECT_EQ(boss->steps.size(), static_cast<size_t>(c.limit * 2)) << "the wyvern boss is never skipped";
        far->Dismiss();
        boss->Dismiss();
        // Both must be gone before the next case, which makes its own pair and checks at its end
        // that the registry is empty.
        far->AI::Die();
        boss->AI::Die();
        monsters->Update(c.dt);
        EXPECT_TRUE(monsters->GetCreatures().empty());
    }
}

// Near the view means within the margin times half the view's size of its centre: with the view on
// the whole world, ten cells wide, a creature 4.5 cells from the centre is far (0.55 x 5 cells)
// and skips frames; one 1.5 cells away is not.
TEST_F(MonstersManagerTest, NearTheViewIsWithinTheMarginOfHalfTheView)
{
    world.SetScreenSize(static_cast<int32_t>(10.0f * Size()), static_cast<int32_t>(4.0f * Size()));
    world.SetCameraOffset(0.0f, 0.0f);
    // The view is worked out from the screen size and the camera offset set above, so this call
    // has to come after both.
    world.UpdateView();
    RecordingCreature* near = Typed(0x8001, vec2i(6, 2));
    RecordingCreature* far = Typed(0x8001, vec2i(9, 2));
    ASSERT_TRUE(near->IsNearView(0.55f, false));
    ASSERT_FALSE(far->IsNearView(0.55f, false));
    for (int32_t frame = 0; frame < 6; ++frame)
        monsters->Update(1.0f / 60.0f);
    EXPECT_EQ(far->steps.size(), 1u) << "every sixth frame";
    EXPECT_EQ(near->steps.size(), 6u);
}

TEST_F(MonstersManagerTest, ReplicasOnlyStepAndRemovedCreaturesLeaveAtOnce)
{
    RecordingCreature* replica = Typed(0x8001, vec2i(5, 2));
    // Marked as a copy after its creation. From then on the update pass gives it the replica step
    // on every frame and never the full or light step, however far from the view it is.
    replica->SetNetworkReplica(true);
    RecordingCreature* other = Typed(0x8001, vec2i(6, 2));
    for (int n = 0; n < 12; ++n)
        monsters->Update(1.0f / 60.0f);
    EXPECT_EQ(replica->replicaSteps, 12);
    EXPECT_EQ(replica->replicaUpdates, 12) << "each step runs the copy's own update";
    EXPECT_TRUE(replica->steps.empty());
    EXPECT_EQ(replica->lightSteps, 0) << "a replica is never frame-skipped";

    // The qualified call runs the base death directly instead of any override, and the next update
    // pass is what takes the creature out of the registry.
    replica->AI::Die();
    monsters->Update(1.0f / 60.0f);
    EXPECT_EQ(monsters->GetCreatures(), (std::vector<Creature*>{other}));
    EXPECT_FALSE(replica->IsActiveSelf());
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "    !!!!! Remove enemy player attention.."),
              log.lines.end());

    // The armed delayed removal counts down first.
    other->ArmRemoval(0.05f);
    monsters->Update(0.1f);
    EXPECT_EQ(monsters->GetCreatures().size(), 1u);
    monsters->Update(0.1f);
    EXPECT_TRUE(monsters->GetCreatures().empty());
}

TEST_F(MonstersManagerTest, TheDensityCullThinsUnseenCrowdsOnceASecond)
{
    // Everyone is near a dwarf, so that nobody dozes; there is no view, so nothing is visible.
    Creature::SetDwarfNearSource([](const vec2i&, int64_t) { return true; });
    // Slugs closer than squared distance 10 are thinned; fluffies at
    // 4 both stay (the limit is 3); rats only on the same cell.
    RecordingCreature* slugA = Typed(MonstersManager::kTypeSlug, vec2i(1, 2));
    RecordingCreature* slugB = Typed(MonstersManager::kTypeSlug, vec2i(3, 2));
    RecordingCreature* fluffyA = Typed(MonstersManager::kTypeBlackFluffy, vec2i(5, 2));
    RecordingCreature* fluffyB = Typed(MonstersManager::kTypeBlackFluffy, vec2i(7, 2));
    RecordingCreature* ratA = Typed(MonstersManager::kTypeRat, vec2i(8, 1));
    RecordingCreature* ratB = Typed(MonstersManager::kTypeRat, vec2i(8, 1));
    RecordingCreature* ratC = Typed(MonstersManager::kTypeRat, vec2i(9, 1));
    // 200 frames are a little over three seconds, so a check made once a second is sure to have
    // run.
    for (int n = 0; n < 200; ++n)
        monsters->Update(1.0f / 60.0f);
    EXPECT_FALSE(slugA->IsRemovable());
    EXPECT_TRUE(slugB->IsRemovable());
    EXPECT_FALSE(fluffyA->IsRemovable());
    EXPECT_FALSE(fluffyB->IsRemovable());
    EXPECT_FALSE(ratA->IsRemovable());
    EXPECT_TRUE(ratB->IsRemovable());
    EXPECT_FALSE(ratC->IsRemovable());
    monsters->Update(1.0f / 60.0f);
    EXPECT_EQ(monsters->CountCreaturesOfType(MonstersManager::kTypeSlug), 1) << "removed by a later frame";
}

TEST_F(MonstersManagerTest, UpdateCreaturesOnlyRestoresTheSwitches)
{
    static int s_spawnCalls = 0;
    s_spawnCalls = 0;
    // The hook cannot capture, so its counter is a static local, and it is set to zero by hand
    // because a static's initialiser runs only once per process.
    MonstersManager::RegisterSpawnHook(MonstersManager::SpawnGroup::Spawning, 0, [](float) { ++s_spawnCalls; });
    monsters->Update(0.1f);
    EXPECT_EQ(s_spawnCalls, 1);
    // Switched off beforehand on purpose: if the call simply turned both switches on at its end
    // instead of restoring them, the last check would fail.
    monsters->SetWavesEnabled(false);
    monsters->UpdateCreaturesOnly(0.1f);
    EXPECT_EQ(s_spawnCalls, 1) << "no spawning while only the creatures update";
    EXPECT_TRUE(monsters->IsSpawnEnabled());
    EXPECT_FALSE(monsters->AreWavesEnabled()) << "the waves' switch comes back as it was";
}

TEST_F(MonstersManagerTest, CreaturesInDarknessOrOnHiddenCellsAreNotDrawn)
{
    Paint({"..........", "..........", "..........", "##########"},
          {"..........", "..H.......", "..........", ".........."});
    world.SetHorizonRow(10);
    world.SetScreenSize(600, 240);
    world.SetCameraOffset(0.0f, 0.0f);
    world.UpdateView();
    new Frustum(&world);
    RecordingCreature* seen = Typed(0x8001, vec2i(4, 2));
    RecordingCreature* hidden = Typed(0x8001, vec2i(2, 1));
    RecordingCreature* otherLayer = Typed(0x8001, vec2i(5, 2));
    otherLayer->SetBaseDrawLayer(7);
    RecordingCreature* farAway = Typed(0x8001, vec2i(4, 2));
    farAway->SetPosition(vec2f(5000.0f, 5000.0f));
    // The expected draws are worked out from the world's own light at that place: one draw if any
    // colour channel is above 1, otherwise none. The test therefore holds whatever brightness the
    // fixture's world has.
    const Color3i light = world.GetLightAt(seen->GetPosition(), 0, -1);
    monsters->DrawCreatures(4);
    EXPECT_EQ(hidden->draws, 0) << "a hidden cell draws black";
    EXPECT_EQ(otherLayer->draws, 0);
    EXPECT_EQ(farAway->draws, 0) << "outside the view";
    EXPECT_EQ(seen->draws, light.r > 1 || light.g > 1 || light.b > 1 ? 1 : 0);
    // The farm mark outranks the base layer: the same creature that was left out of pass 4 because
    // of its layer 7 is now drawn in the farm pass.
    otherLayer->SetCaughtByFarm(true);
    monsters->DrawCreatures(Creature::kLayerFarm);
    EXPECT_EQ(otherLayer->draws, light.r > 1 || light.g > 1 || light.b > 1 ? 1 : 0);
    Frustum::ReleaseInstance();
}

TEST_F(MonstersManagerTest, CloserAttackersOnTheSameSideAreCounted)
{
    RecordingCreature* target = Typed(0x0001, vec2i(5, 2));
    const float y = target->GetPosition().y;
    const float x = target->GetPosition().x;
    RecordingCreature* near = Typed(0x8001, vec2i(4, 2));
    RecordingCreature* far = Typed(0x8001, vec2i(3, 2));
    RecordingCreature* level = Typed(0x8001, vec2i(3, 2));
    RecordingCreature* otherSide = Typed(0x8001, vec2i(6, 2));
    RecordingCreature* idle = Typed(0x8001, vec2i(4, 2));
    // Distances to the target are 50 and twice 120 on the left, 10 on the right, and 10 on the
    // left for the one without a target. The last two are the closest of all, so counting either
    // by mistake would change the results.
    near->SetPosition(vec2f(x - 50.0f, y));
    far->SetPosition(vec2f(x - 120.0f, y));
    level->SetPosition(vec2f(x - 120.0f, y));
    otherSide->SetPosition(vec2f(x + 10.0f, y));
    idle->SetPosition(vec2f(x - 10.0f, y));
    for (RecordingCreature* c : {near, far, level, otherSide})
        c->SetAttackTarget(target);
    // At equal distance the state decides: the attacking one counts ahead of the other, but not
    // the other way round, so two creatures at the same spot never both wait for each other.
    level->SetStateRaw(AI::kStateAttacking);
    EXPECT_EQ(monsters->CountCloserAttackers(far), 2) << "the nearer one and the attacker at the same distance";
    EXPECT_EQ(monsters->CountCloserAttackers(level), 1) << "the other at its distance does not attack";
    EXPECT_EQ(monsters->CountCloserAttackers(near), 0) << "one without the same target does not count";
    EXPECT_EQ(monsters->CountCloserAttackers(otherSide), 0);
    EXPECT_EQ(monsters->CountCloserAttackers(idle), 0) << "no target";
    near->AI::Die();
    EXPECT_EQ(monsters->CountCloserAttackers(far), 1) << "a dead attacker does not count";
}

TEST_F(MonstersManagerTest, TheBestiaryHearsOfTheKindsMetEveryFrame)
{
    // Static because the hook is a lambda without captures; it is emptied first so that a repeated
    // run starts clean.
    static std::vector<std::pair<vec2i, uint32_t>> s_met;
    s_met.clear();
    MonstersManager::SetDiscoverHook(
        [](const vec2i& cell, const HashString& name) { s_met.emplace_back(cell, name.Hash()); });
    // Nothing is in view here: only the scorpions and spiders count as met anywhere.
    RecordingCreature* scorpion = Typed(0x8C18, vec2i(3, 2));
    Typed(0x8001, vec2i(5, 2));
    // At 0.1 seconds a far creature is updated on every second frame, so four frames give at least
    // two reports. The plain monster is updated as well, and a report from its cell would fail the
    // loop below.
    for (int frame = 0; frame < 4; ++frame)
        monsters->Update(0.1f);
    // Told on every frame the creature is updated in (a far one skips frames): the bestiary
    // decides by the dwarves near it.
    ASSERT_GE(s_met.size(), 2u);
    for (const auto& met : s_met)
    {
        EXPECT_EQ(met.first, vec2i(3, 2));
        EXPECT_EQ(met.second, HashString(scorpion->GetBestiaryName()).Hash());
    }
    // The hook is global, so leaving it installed would keep collecting the creatures of later
    // tests.
    MonstersManager::SetDiscoverHook(nullptr);
}

TEST_F(MonstersManagerTest, TheFarmsFindTheirAnimalsInTheRegistryAndBreedThroughTheFactory)
{
    // Puts the registry behind the interface through which the farms look up animals. It is global
    // too, and the last line of the test takes it out again.
    MonstersManager::InstallFarmAnimals();
    IFarmAnimals* animals = FarmManager::GetAnimals();
    ASSERT_NE(animals, nullptr);
    Creature* penned = Create("zombie", vec2i(3, 2));
    Create("zombie", vec2i(4, 2));
    Creature* dead = Create("zombie", vec2i(5, 2));
    penned->SetCaughtByFarm(true);
    dead->SetCaughtByFarm(true);
    dead->Kill();

    std::vector<IFarmAnimals::Animal> found;
    animals->CollectFarmAnimals(found);
    ASSERT_EQ(found.size(), 1u) << "only the living farm animal";
    EXPECT_EQ(found[0].creature, penned);
    EXPECT_EQ(found[0].kind, HashString("zombie"));
    EXPECT_EQ(found[0].farmCell, vec2i(3, 2));

    animals->ClearFarmMark(penned);
    EXPECT_FALSE(penned->IsCaughtByFarm());

    EXPECT_TRUE(animals->CreateFarmAnimal(HashString("zombie"), vec2i(6, 2)));
    // A new creature is appended to the registry, so the last entry is the one just born.
    Creature* born = monsters->GetCreatures().back();
    EXPECT_EQ(born->GetCell(), vec2i(6, 2));
    EXPECT_TRUE(born->IsCaughtByFarm()) << "a farm's new animal is a farm animal";
    EXPECT_FALSE(animals->CreateFarmAnimal(HashString("old"), vec2i(6, 2))) << "a refused kind makes none";
    FarmManager::SetAnimals(nullptr);
}

TEST_F(MonstersManagerNetTest, ANewCreatureIsAnnouncedToThePeersExceptAFishOrACopyMadeForAReceivedMessage)
{
    Creature* zombie = Create("zombie", vec2i(4, 2), true);
    ASSERT_NE(zombie, nullptr);
    std::vector<std::vector<uint8_t>> sent = SentAnnouncements();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), Battle::kAnnounceMessageSize);
    // The fields checked here are the id in bytes 1 to 8, the kind's name from byte 9, the create
    // and remove flags at 39 and 40, the position from 45 and 49 as two floats, and the spawn
    // option at 53. A change to this layout has to be made here as well.
    EXPECT_EQ(NetBytes::GetU64(sent[0].data() + 1), zombie->GetNetworkId());
    EXPECT_STREQ(reinterpret_cast<const char*>(sent[0].data() + 9), "zombie");
    EXPECT_EQ(sent[0][39], 1) << "create";
    EXPECT_EQ(sent[0][40], 0);
    EXPECT_FLOAT_EQ(NetBytes::GetF32(sent[0].data() + 45), zombie->GetPosition().x);
    EXPECT_FLOAT_EQ(NetBytes::GetF32(sent[0].data() + 49), zombie->GetPosition().y) << "where it stands, not (0, 0)";
    EXPECT_EQ(sent[0][53], 1) << "the spawn option asked for";
    ASSERT_NE(Create("goblin", vec2i(5, 2), false), nullptr);
    sent = SentAnnouncements();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1][53], 0);

    NetworkHelper::GetSentMessages().clear();
    // The class must be known to the object factory before a definition whose ai names it is used,
    // otherwise the carp could not be made.
    GameObjectFactory::RegisterClass<RecordingFish>("RecordingFish");
    Creatures(R"(<creature name="carp"><params><ai value="RecordingFish"/></params></creature>
                 <creature name="zombie"><params><ai value="RecordingCreature"/></params></creature>)");
    Creature* carp = Create("carp", vec2i(7, 2), false);
    ASSERT_NE(carp, nullptr);
    ASSERT_TRUE(carp->IsType(MonstersManager::kCategoryFish));
    EXPECT_TRUE(SentAnnouncements().empty()) << "a fish";

    NetworkHelper::GetSentMessages().clear();
    // While the switch is pushed, creating a creature sends nothing; without it a copy made for a
    // received message would be announced back to its sender. Each push needs its pop, or later
    // sends stay silent.
    PushNetworkSendSwitch();
    EXPECT_NE(Create("zombie", vec2i(8, 2)), nullptr);
    PopNetworkSendSwitch();
    EXPECT_TRUE(SentAnnouncements().empty()) << "a copy made while a message is applied";

    GameSession::SetSource(nullptr);
    EXPECT_NE(Create("zombie", vec2i(9, 2)), nullptr);
    EXPECT_TRUE(SentAnnouncements().empty()) << "a single game";
}

TEST_F(MonstersManagerNetTest, ADeadCreatureTakenOutOfPlayIsRemovedFromThePeersAndACopyLeavesWhenItsOwnerRemovesIt)
{
    Creature* owned = Create("zombie", vec2i(4, 2));
    Creature* expiring = Create("zombie", vec2i(5, 2));
    Creature* copy = Create("zombie", vec2i(6, 2));
    copy->SetNetworkReplica(true);
    NetworkHelper::GetSentMessages().clear();

    // A timed removal of a living creature is no death.
    expiring->ArmRemoval(0.0f);
    owned->AI::Die();
    monsters->Update(1.0f / 60.0f);
    EXPECT_EQ(monsters->GetCreatures(), (std::vector<Creature*>{copy}));
    std::vector<std::vector<uint8_t>> sent = SentAnnouncements();
    ASSERT_EQ(sent.size(), 1u);
    // The creature has left the registry but can still be read: removal from play switches the
    // object off and does not free it at once.
    EXPECT_EQ(NetBytes::GetU64(sent[0].data() + 1), owned->GetNetworkId());
    EXPECT_EQ(sent[0][39], 0);
    EXPECT_EQ(sent[0][40], 1) << "remove";
    EXPECT_EQ(sent[0][53], 1);

    // The owner's removal reaches the copy: it leaves here and nothing goes back.
    NetworkHelper::GetSentMessages().clear();
    for (int n = 0; n < 3; ++n)
        monsters->Update(1.0f / 60.0f);
    ASSERT_EQ(monsters->GetCreatures().size(), 1u) << "a living copy stays";
    PushNetworkSendSwitch();
    // Stands in for the owner's removal message being applied. The copy only leaves the registry
    // in the next update pass, which runs after the switch is popped, and even then nothing is
    // sent.
    static_cast<IEnemyBase*>(copy)->Remove();
    PopNetworkSendSwitch();
    monsters->Update(1.0f / 60.0f);
    EXPECT_TRUE(monsters->GetCreatures().empty());
    EXPECT_FALSE(copy->IsActiveSelf());
    EXPECT_TRUE(SentAnnouncements().empty());

    // In a single game a death sends nothing.
    GameSession::SetSource(nullptr);
    Create("zombie", vec2i(4, 2))->AI::Die();
    monsters->Update(1.0f / 60.0f);
    EXPECT_TRUE(monsters->GetCreatures().empty());
    EXPECT_TRUE(SentAnnouncements().empty());
}

TEST_F(MonstersManagerNetTest, ABodyKeepingCreaturesDeathReachesItsCopyAsItsStateAndBothKeepTheirBodies)
{
    auto* owned = static_cast<RecordingCreature*>(Create("zombie", vec2i(4, 2)));
    auto* copy = static_cast<RecordingCreature*>(Create("zombie", vec2i(6, 2)));
    // Both sides have to keep their bodies; otherwise the update pass would take the dead one out
    // and announce a removal, as in the test before.
    owned->keepsBody = true;
    copy->keepsBody = true;
    copy->SetNetworkReplica(true);
    NetworkHelper::GetSentMessages().clear();
    owned->Kill();

    // The owner's state and activity record carries the death (queued for the network layer).
    std::vector<uint8_t> death;
    EnemyManager* registry = EnemyManager::Instance();
    // The state record is not queued at once, so the loop waits for it, for at most 600 frames or
    // ten seconds, and stops at the first match. The size is tested before the bytes, so the fixed
    // offsets are always inside the message.
    for (int n = 0; n < 600 && death.empty(); ++n)
    {
        monsters->Update(1.0f / 60.0f);
        for (const EnemyManager::QueuedMessage& queued : registry->GetQueuedMessages())
            if (queued.bytes.size() == Battle::kStateActivityMessageSize &&
                queued.bytes[0] == Battle::kStateActivityMessage &&
                NetBytes::GetU64(queued.bytes.data() + 1) == owned->GetNetworkId() &&
                queued.bytes[10] == AI::kStateDead)
                death = queued.bytes;
    }
    ASSERT_FALSE(death.empty()) << "the death goes out as the creature's state";

    // The copy dies with it and, as its owner, keeps its body: nobody takes either out of play
    // and no removal goes out.
    ASSERT_TRUE(copy->IsAlive());
    PushNetworkSendSwitch();
    EXPECT_TRUE(copy->HandleNetMessage(death.data(), death.size()));
    PopNetworkSendSwitch();
    EXPECT_EQ(copy->GetState(), AI::kStateDead);
    EXPECT_FALSE(copy->IsAlive()) << "no target any longer";
    // Ten more seconds give a delayed removal on either side time to show up as a missing registry
    // entry or a sent announcement.
    for (int n = 0; n < 600; ++n)
        monsters->Update(1.0f / 60.0f);
    EXPECT_EQ(monsters->GetCreatures(), (std::vector<Creature*>{owned, copy}));
    EXPECT_FALSE(owned->IsAlive());
    EXPECT_FALSE(copy->IsAlive());
    EXPECT_TRUE(SentAnnouncements().empty());
}

// A copy stands where this machine's world would kill a creature of its own (in rock, below the
// world: a joining game's world is still empty or being filled when the copies arrive). The
// frame's two passes run as in play; the creature of this machine beside it dies there, the copy
// lives on until its owner's state says it died.
TEST_F(MonstersManagerNetTest, ACopyOutlivesThisMachinesDeathChecksAndDiesWithItsOwner)
{
    struct Case
    {
        const char* where;
        vec2i owned;
        vec2i copy;
    };
    for (const Case& c : {Case{"in rock", vec2i(2, 3), vec2i(5, 3)}, Case{"below the world", vec2i(2, 6), vec2i(5, 6)}})
    {
        SCOPED_TRACE(c.where);
        Creature* owned = Create("zombie", c.owned);
        Creature* copy = Create("zombie", c.copy);
        ASSERT_NE(owned, nullptr);
        ASSERT_NE(copy, nullptr);
        copy->SetNetworkReplica(true);
        for (int n = 0; n < 30; ++n)
        {
            // The scene's pass comes first and the registry's second, in the same frame, so the
            // copy faces the death checks of both.
            GameObjectManager::Instance()->Update(1.0f / 60.0f);
            monsters->Update(1.0f / 60.0f);
        }
        EXPECT_EQ(owned->GetState(), AI::kStateDead) << "this machine's creature dies there";
        EXPECT_NE(copy->GetState(), AI::kStateDead);
        EXPECT_FALSE(copy->IsDead());
        EXPECT_TRUE(copy->IsAlive());
        // Looks for this one pointer instead of comparing the whole registry, because the dead
        // copy of the first case can still be registered when the second begins.
        EXPECT_NE(std::find(monsters->GetCreatures().begin(), monsters->GetCreatures().end(), copy),
                  monsters->GetCreatures().end());

        // The owner's word that it died reaches the copy.
        std::array<uint8_t, Battle::kStateActivityMessageSize> death{};
        // Only the message code, the copy's id and the state at byte 10 are filled in; the rest
        // stays zero. The id has to be the copy's own for the message to apply to it.
        death[0] = Battle::kStateActivityMessage;
        NetBytes::PutU64(death.data() + 1, copy->GetNetworkId());
        death[10] = AI::kStateDead;
        PushNetworkSendSwitch();
        EXPECT_TRUE(copy->HandleNetMessage(death.data(), death.size()));
        PopNetworkSendSwitch();
        EXPECT_FALSE(copy->IsAlive());
    }
}
