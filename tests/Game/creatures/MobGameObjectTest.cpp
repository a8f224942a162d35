// Component-built creatures and behaviour-based mobs: the definition, the icon and the bestiary,
// spawn points, the difficulty applied once, the life time, the world's edge and the records.
#include "Source/Game/creatures/MobGameObject.h"
#include "Source/Game/creatures/CreatureGameObject.h"
#include "Source/Game/creatures/CreatureSpawnBehaviour.h"
#include "Source/Game/creatures/MobFactory.h"
#include "Source/Game/items/ResourceDropBehaviour.h"
#include "Source/Game/render/DrawSimpleIconBehaviour.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "tests/Game/creatures/MobTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

using namespace mobtest;
using objtest::Bytes;
using testsupport::MemoryByteStream;

namespace
{
// The hook is a free function without access to the fixture, so its reports go to a global, which
// SetUp empties to keep the tests apart.
std::vector<std::pair<vec2i, uint32_t>> g_discovered;
void RecordDiscovery(const vec2i& cell, const HashString& name) { g_discovered.emplace_back(cell, name.Hash()); }

class MobTest : public MobWorldTest
{
protected:
    void SetUp() override
    {
        MobWorldTest::SetUp();
        g_discovered.clear();
        MonstersManager::SetDiscoverHook(&RecordDiscovery);
    }
    void TearDown() override
    {
        // The hook is removed before the base fixture takes the world down, so that nothing
        // happening there is recorded.
        MonstersManager::SetDiscoverHook(nullptr);
        MobWorldTest::TearDown();
    }
    static std::vector<DrawSimpleIconBehaviour*> Icons(const GameObject& object)
    {
        return object.GetComponents<DrawSimpleIconBehaviour>();
    }
};
} // namespace

TEST_F(MobTest, BuildsFromTheDefinitionWithDefaultsForMissingValues)
{
    struct Case
    {
        const char* kind;
        float health, attack, walkSpeed, shotTime, width, height;
        const char* icon;
        const char* bestiary;
    };
    // "plain" names only its class, so its row lists the defaults, while "brute" gives every value
    // itself.
    const Case cases[] = {
        {"brute", 100.0f, 3.0f, 70.0f, 2.0f, 80.0f, 150.0f, "gfx/ico/brute", "brute_entry"},
        {"plain", 10.0f, 0.5f, 50.0f, 1.0f, 60.0f, 60.0f, "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        MobGameObject* mob = dynamic_cast<MobGameObject*>(MobFactory::CreateMob(c.kind, vec2f(150.0f, 150.0f)));
        ASSERT_NE(mob, nullptr);
        // A step of no time lets the manager set the mob up; before it the maximum health is still
        // 0.
        Step(0.0f);
        EXPECT_EQ(mob->GetCreatureName(), c.kind);
        EXPECT_FLOAT_EQ(mob->GetMaxHealt(), c.health);
        EXPECT_FLOAT_EQ(mob->GetHealt(), c.health);
        EXPECT_FLOAT_EQ(mob->GetDamage(), c.attack);
        EXPECT_FLOAT_EQ(mob->GetWalkSpeed(), c.walkSpeed);
        EXPECT_FLOAT_EQ(mob->GetShotTime(), c.shotTime);
        EXPECT_EQ(mob->GetSizeRect().GetSize(), vec2f(c.width, c.height));
        EXPECT_EQ(mob->GetBestiaryName(), c.bestiary);
        // A kind without an icon still gets the icon behaviour, with an empty image name.
        ASSERT_EQ(Icons(*mob).size(), 1u);
        EXPECT_EQ(Icons(*mob)[0]->GetIconName(), c.icon);
        EXPECT_NE(mob->GetComponent<ResourceDropBehaviour>(), nullptr);
        // Both bits of 0x18 must be set; the other bits of the mask are left open.
        EXPECT_EQ(mob->GetLayerMask() & 0x18, 0x18);
    }
}

TEST_F(MobTest, PivotKeepsTheFeetOnTheCellForTallMobs)
{
    // Half a block is 30: a mob taller than 60 stands with its pivot 30 units above its foot.
    MobGameObject* tall = Spawn("brute");
    ASSERT_NE(tall, nullptr);
    // 1 - 30 / 150 is 0.8, which leaves 120 units above the pivot and 30 below it.
    EXPECT_FLOAT_EQ(tall->GetSizeRect().GetPivot().y, 1.0f - 30.0f / 150.0f);
    MobGameObject* small = Spawn("plain");
    ASSERT_NE(small, nullptr);
    // The default height is 60, where the rule for tall mobs gives the same 1 - 30 / 60 = 0.5, so
    // the pivot does not jump at the limit.
    EXPECT_FLOAT_EQ(small->GetSizeRect().GetPivot().y, 0.5f);
}

TEST_F(MobTest, ReadsTheMapsOfTheDefinition)
{
    MobGameObject* mob = Spawn("brute");
    ASSERT_NE(mob, nullptr);
    EXPECT_EQ(mob->GetParamValue(HashString("healt")), "100");
    // The maps are keyed by the name's hash. at() throws for a missing key, so an entry that was
    // not read fails the test.
    EXPECT_EQ(mob->GetAnimations().at(HashString("walk").Hash()), "walk_1");
    EXPECT_EQ(mob->GetSounds().at(HashString("hit").Hash()), "s_hit");
    EXPECT_EQ(mob->GetParamValue(HashString("nothing")), "");
}

TEST_F(MobTest, DifficultyIsAppliedOnceWhicheverWayTheMobIsMade)
{
    // Rows of (attack factor, health factor); the running game's difficulty is 2 by default.
    MonstersManager::Instance()->SetDifficultyTable({{1.0f, 1.0f}, {1.0f, 1.0f}, {2.0f, 1.5f}});
    MobGameObject* registered = Spawn("brute");
    ASSERT_NE(registered, nullptr);
    auto* direct = dynamic_cast<MobGameObject*>(MobFactory::CreateMob("brute", vec2f(150.0f, 150.0f)));
    ASSERT_NE(direct, nullptr);
    // Several frames give a repeated scaling the chance to show: health goes from 100 to 150 once,
    // but a second time would make it 225, and the attack would be 12 instead of 6.
    for (int frame = 0; frame < 3; ++frame)
        Step();
    for (MobGameObject* mob : {registered, direct})
    {
        EXPECT_FLOAT_EQ(mob->GetMaxHealt(), 150.0f);
        EXPECT_FLOAT_EQ(mob->GetHealt(), 150.0f);
        EXPECT_FLOAT_EQ(mob->GetDamage(), 6.0f);
    }
    // An index outside the table changes nothing.
    MonstersManager::Instance()->SetDifficultyTable({{2.0f, 1.5f}});
    // The table now has one row, so difficulty 2 points past its end.
    MobGameObject* outside = Spawn("brute");
    ASSERT_NE(outside, nullptr);
    EXPECT_FLOAT_EQ(outside->GetMaxHealt(), 100.0f);
}

TEST_F(MobTest, FadesOutInTheLastTwoSecondsOfItsLifeAndThenGoes)
{
    MobGameObject* mob = Spawn("plain");
    ASSERT_NE(mob, nullptr);
    EXPECT_FLOAT_EQ(mob->GetDrawAlpha(), 1.0f);
    // The alpha is half the seconds left, at most 1. With 2.5 s left it stays 1, with 1 s left it
    // is 0.5, and at 0 the mob is destroyed.
    mob->SetLifeTime(3.0f);
    Step(0.5f);
    EXPECT_FLOAT_EQ(mob->GetLifeTime(), 2.5f);
    EXPECT_FLOAT_EQ(mob->GetDrawAlpha(), 1.0f);
    Step(1.5f);
    EXPECT_FLOAT_EQ(mob->GetDrawAlpha(), 0.5f);
    EXPECT_FALSE(mob->IsDestroyed());
    Step(1.0f);
    EXPECT_TRUE(mob->IsDestroyed());
}

TEST_F(MobTest, DiesOutsideTheWorldButNotOnItsLastColumn)
{
    struct Case
    {
        const char* what;
        vec2f position;
        bool alive;
    };
    const float size = Size();
    const float width = static_cast<float>(world.GetWidth());
    // One column past the edge is tolerated: a cell x equal to the width lives, width + 1 dies.
    // The mob at -10 is less than a cell outside, where a cell cut toward zero would be column 0,
    // so its death cannot rest on such a cell alone.
    const Case cases[] = {
        {"inside", vec2f(2.5f * size, 2.5f * size), true},
        {"cell x equal to the width", vec2f((width + 0.5f) * size, 2.5f * size), true},
        {"cell x one beyond the width", vec2f((width + 1.5f) * size, 2.5f * size), false},
        {"left of the world", vec2f(-10.0f, 2.5f * size), false},
        {"below the world", vec2f(2.5f * size, (static_cast<float>(world.GetHeight()) + 1.5f) * size), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MobGameObject* mob = Spawn("plain");
        ASSERT_NE(mob, nullptr);
        // The mob is moved only after it has started on a valid cell, so its death comes from the
        // frame that follows.
        mob->GetTransform()->SetPosition(c.position);
        Step();
        EXPECT_EQ(mob->GetHealt() > 0.0f, c.alive);
    }
}

TEST_F(MobTest, DiesOnABlockedCellOnlyWhenItIsOneThatDoes)
{
    MobGameObject* mob = Spawn("plain");
    ASSERT_NE(mob, nullptr);
    // Row 3 is rock.
    mob->GetTransform()->SetPosition(vec2f(2.5f * Size(), 3.5f * Size()));
    Step();
    EXPECT_GT(mob->GetHealt(), 0.0f);
    // The mob stays on the same cell, so the flag alone makes the difference, and it is off by
    // default.
    mob->SetDiesWhenBlocked(true);
    Step();
    EXPECT_EQ(mob->GetHealt(), 0.0f);
}

TEST_F(MobTest, ReportsToTheBestiaryAndDropsItsIconAtDeath)
{
    MobGameObject* mob = Spawn("brute", vec2i(4, 2));
    ASSERT_NE(mob, nullptr);
    Step();
    ASSERT_FALSE(g_discovered.empty());
    EXPECT_EQ(g_discovered.back().first, vec2i(4, 2));
    // The report carries the hash of the bestiary name, not of the kind "brute".
    EXPECT_EQ(g_discovered.back().second, HashString("brute_entry").Hash());
    mob->ApplyDamage(nullptr, 500.0f, 0);
    EXPECT_EQ(mob->GetHealt(), 0.0f);
    // Two frames are given for the death to be handled and the icon behaviour to leave. The mob
    // itself is read afterwards, so it has to outlast both.
    Step();
    Step();
    EXPECT_TRUE(Icons(*mob).empty());
}

TEST_F(MobTest, SpawnPointMakesItsCreatureAndGoesEvenForAKindTheRegistryRefuses)
{
    MonstersManager::Instance()->SetCreatureEnabled(HashString("imp"), false);
    struct Case
    {
        const char* kind;
        bool made;
    };
    for (const Case& c : {Case{"gob", true}, Case{"imp", false}})
    {
        SCOPED_TRACE(c.kind);
        auto* point = new GameObject(String("spawn_point"), true, true);
        // The reference turns null when the point is deleted, which a raw pointer could not show.
        SafeRef<GameObject> alive(point);
        point->GetTransform()->SetPosition(vec2f(5.5f * Size(), 1.5f * Size()));
        auto* spawn = new CreatureSpawnBehaviour();
        // The kind is filled in before the behaviour is attached, so it is there whenever the
        // behaviour first looks for it.
        spawn->GetParams().Get(HashString("mob")) = String(c.kind);
        point->AddComponent(spawn);
        Step();
        // A new object is first only pending, so more than one frame is needed before the creature
        // is listed and the point is gone.
        Step();
        EXPECT_EQ(alive.Get(), nullptr);
        size_t mobs = 0;
        // The "gob" of the first round is still in the world during the second, so mobs are
        // counted by kind and not in total.
        for (GameObject* object : m_objects->GetObjects())
            if (auto* mob = dynamic_cast<MobGameObject*>(object); mob && mob->GetCreatureName() == c.kind)
            {
                ++mobs;
                EXPECT_EQ(mob->GetTransform()->GetCell(), vec2i(5, 1));
            }
        EXPECT_EQ(mobs, c.made ? 1u : 0u);
    }
}

TEST_F(MobTest, RecordRoundTripsAndOldRecordsKeepWhatTheyLack)
{
    MonstersManager::Instance()->SetDifficultyTable({{1.0f, 1.0f}, {1.0f, 1.0f}, {2.0f, 1.5f}});
    MobGameObject* mob = Spawn("brute");
    ASSERT_NE(mob, nullptr);
    // The difficulty makes the maximum 150, so 20 damage leaves 130. Health and maximum must
    // differ here, or a mix-up of the two would go unnoticed.
    mob->ApplyDamage(nullptr, 20.0f, 0);
    MemoryByteStream saved;
    mob->SaveState(saved);

    // Read back as the loading manager does: awoken, loaded, then built from the definition.
    auto* again = new TestMob();
    // The mob is marked as loaded before anything is read or built. The 130 and 150 below then
    // show that Instantiate neither refills the health nor scales the maximum again.
    again->SetLoadedFromSave(true);
    saved.Rewind();
    ASSERT_TRUE(again->LoadState(saved));
    again->Instantiate();
    EXPECT_EQ(again->GetCreatureName(), "brute");
    EXPECT_FLOAT_EQ(again->GetHealt(), 130.0f);
    EXPECT_FLOAT_EQ(again->GetMaxHealt(), 150.0f);
    MemoryByteStream resaved;
    again->SaveState(resaved);
    // Equal bytes show that what was loaded is written back in the same order and with the same
    // values.
    EXPECT_EQ(resaved.Bytes(), saved.Bytes());

    // A file of version 531 has no maximum health: the definition's stays.
    Bytes old;
    // The record has no field names, so the pieces must follow the order in which LoadState reads
    // them. The version given to AppendObjectPart must match the scope below, because it decides
    // which bytes are present.
    old.F32(42.0f).Str("brute").Str("brute");
    AppendObjectPart(old, 531);
    old.F32(42.0f);
    auto* older = new TestMob();
    older->SetLoadedFromSave(true);
    {
        // The scope sets the version for reading only while it lives, so it is closed before the
        // mob is built.
        FileUtils::LoadVersionScope scope(531);
        MemoryByteStream in(old.Get());
        ASSERT_TRUE(older->LoadState(in));
    }
    older->Instantiate();
    EXPECT_FLOAT_EQ(older->GetHealt(), 42.0f);
    // This is the definition's plain 100, although the difficulty row above would make it 150: a
    // loaded mob is not scaled.
    EXPECT_FLOAT_EQ(older->GetMaxHealt(), 100.0f);
}

TEST_F(MobTest, AMobSavedInTheFrameItWasMadeIsReadBackAsANewMobAndLives)
{
    MonstersManager::Instance()->SetDifficultyTable({{1.0f, 1.0f}, {1.0f, 1.0f}, {2.0f, 1.5f}});
    // Made and saved before the scene's next pass set it up: no health and no maximum yet.
    auto* fresh = dynamic_cast<MobGameObject*>(MobFactory::CreateMob("brute", vec2f(150.0f, 150.0f)));
    ASSERT_NE(fresh, nullptr);
    // A maximum of 0 is what tells a mob that was never set up from a dead one, which has health 0
    // but keeps its maximum.
    ASSERT_FLOAT_EQ(fresh->GetMaxHealt(), 0.0f);
    MemoryByteStream saved;
    fresh->SaveState(saved);

    auto* again = new TestMob();
    again->SetLoadedFromSave(true);
    saved.Rewind();
    ASSERT_TRUE(again->LoadState(saved));
    again->Instantiate();
    // Start is called by hand, since no frame of the manager runs in this test.
    again->Start();
    EXPECT_FLOAT_EQ(again->GetMaxHealt(), 150.0f) << "the definition's, scaled by the difficulty once";
    EXPECT_FLOAT_EQ(again->GetHealt(), 150.0f);
    EXPECT_TRUE(again->IsAlive());
    // A mob that was set up and then killed stays dead.
    again->ApplyDamage(nullptr, 1000.0f, 0);
    MemoryByteStream dead;
    again->SaveState(dead);
    // The corpse is saved with health 0 and maximum 150, so loading must not take it for a new mob
    // and fill it up.
    auto* corpse = new TestMob();
    corpse->SetLoadedFromSave(true);
    dead.Rewind();
    ASSERT_TRUE(corpse->LoadState(dead));
    corpse->Instantiate();
    corpse->Start();
    EXPECT_FLOAT_EQ(corpse->GetHealt(), 0.0f);
    EXPECT_FLOAT_EQ(corpse->GetMaxHealt(), 150.0f);
}

TEST_F(MobTest, CreatureObjectHealthIsReadOnlyFromFilesThatCarryIt)
{
    // The two versions lie on either side of the change: 514 has no health at the end of its
    // record, 515 does.
    for (const int version : {514, 515})
    {
        SCOPED_TRACE(version);
        Bytes record;
        record.Str("gob");
        AppendObjectPart(record, version);
        if (version > 514)
            record.F32(7.0f);
        CreatureGameObject creature;
        // No record here holds -1, so finding it afterwards proves that the health was not
        // touched.
        creature.SetHealt(-1.0f);
        FileUtils::LoadVersionScope scope(version);
        MemoryByteStream in(record.Get());
        ASSERT_TRUE(creature.LoadState(in));
        EXPECT_EQ(creature.GetCreatureName(), "gob");
        // The object's name comes from the object part and the creature's from the front of the
        // record, so the two must not be confused.
        EXPECT_EQ(creature.GetName(), "mob");
        EXPECT_FLOAT_EQ(creature.GetHealt(), version > 514 ? 7.0f : -1.0f);
    }
    // A record cut short fails.
    Bytes cut;
    // Only the creature's name is there; the stream ends where the object part should begin, and
    // LoadState has to report that.
    cut.Str("gob");
    CreatureGameObject creature;
    MemoryByteStream in(cut.Get());
    EXPECT_FALSE(creature.LoadState(in));
}
