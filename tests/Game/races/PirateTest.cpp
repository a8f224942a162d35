// The common pirate: its parameters, the level scaling, the aggro area and its targets, the day and
// night looks, the doom and its record.
#include "Source/Game/races/Pirate.h"
#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/TaskBehaviour.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/world/World.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "core/SaveVersion.h"
#include "framework/engParticleManager.h"
#include "tests/Game/creatures/MobTestSupport.h"
#include "tests/framework/ParticleTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Checks the common pirate from his start to his doom on a flat map 40 cells wide. MakePirate
// creates him from the definitions and steps the world once, so whatever he reads at his start,
// such as the ship level and the aggro markers, must be in place before it is called. Tests of
// delays then step in tenths of a second and measure how long a change or a death takes. Scaling,
// skin choice and the straight jump are called directly with tables of cases, and the doom is also
// carried through a saved record.
constexpr const char* kPirateDefinitions = R"(
    <creature name="pirate"><params><ai value="Pirate"/><healt value="80"/><attack value="10"/><radius value="6"/><height value="50"/><width value="30"/>
        <skins value="red,blue"/><night_skins value="bones_red"/><levelup_healt value="0"/></params></creature>)";

// A dwarf on the dwarves' layer.
class DwarfDummy : public GameObject, public IEnemyBase
{
public:
    // The layer, type code, side and health make the dummy a target a pirate accepts. A test that
    // changes the type code gets an object that differs in that alone.
    DwarfDummy() : GameObject(true, false)
    {
        SetLayerMask(0x8 | 0x20);
        SetTypeCode(1);
        SetSide(kClanColony);
        SetEnemyMaxHealth(100.0f);
        SetCurrentHealth(100.0f);
        GetSizeRect().SetSize(30.0f, 40.0f);
    }
    // The transform and the size rectangle are moved together, so the dummy stands in one place
    // whichever of them a search reads.
    void MoveTo(const vec2f& point)
    {
        GetTransform()->SetPosition(point);
        GetSizeRect().SetPosition(point);
    }
};

class PirateTest : public mobtest::MobWorldTest
{
protected:
    void SetUp() override
    {
        MobWorldTest::SetUp();
        // Rows 0 to 8 are open and row 9 is rock, so a pirate made on row 8 stands on the ground.
        std::vector<std::string> rows(9, std::string(40, '.'));
        rows.push_back(std::string(40, '#'));
        Paint(rows);
        CurrentWorld = &world;
        Creatures(kPirateDefinitions);
        EnemyManager::Instance();
        // A fixed seed makes the draws from Random repeat from run to run.
        Random::Seed(7);
    }
    void TearDown() override
    {
        // The blackboard is static, so a level set by one test would otherwise scale the pirates
        // of the next.
        Blackboard::SetValue(HashString(Pirate::kShipLevel), SimpleVariant(1.0f));
        // The objects go first, while the enemy manager and the current world they may refer to
        // still exist.
        delete GameObjectManager::InstanceIfExists();
        // The manager is already deleted; the null keeps the base class from using the old
        // pointer.
        m_objects = nullptr;
        EnemyManager::ReleaseInstance();
        CurrentWorld = nullptr;
        MobWorldTest::TearDown();
    }
    // The step of no time starts the pirate without letting any of his delays run. Returns null
    // when the created object is not a Pirate.
    Pirate* MakePirate(const vec2i& cell = vec2i(10, 8))
    {
        GameObject* object = nullptr;
        MonstersManager::Instance()->CreateCreature(String("pirate"), cell, true, &object);
        Step(0.0f);
        return dynamic_cast<Pirate*>(object);
    }
    // A pirate finds markers by their name, so the object needs nothing more than that and a
    // position. Two of them at opposite corners span an aggro area.
    void Marker(const vec2f& point)
    {
        auto* marker = new GameObject(String(Pirate::kAggroMarkerName), true, false);
        marker->GetTransform()->SetPosition(point);
    }
    // The middle of a cell of 60 by 60: cell (12, 8) gives (750, 510).
    static vec2f Centre(int x, int y) { return vec2f(x * 60.0f + 30.0f, y * 60.0f + 30.0f); }
};

TEST_F(PirateTest, LevelScalingTable)
{
    // The factor is 1 + (level - 1) * 0.5: level 0 gives 0.5, level 2 gives 1.5 and level 3 gives
    // 2. Health keeps its share of the maximum, so 40 of 80 becomes 80 of 160. A pirate that is
    // not fresh has only his damage scaled. At level 9 the factor is 5, and 800 * 5 is cut to
    // 1000. A maximum of 0 gives health 0.
    const struct
    {
        float level;
        bool fresh;
        float maxHealth, health, damage;
        float wantMax, wantHealth, wantDamage;
    } cases[] = {
        {0.0f, true, 80.0f, 80.0f, 10.0f, 40.0f, 40.0f, 5.0f},
        {1.0f, true, 80.0f, 80.0f, 10.0f, 80.0f, 80.0f, 10.0f},
        {3.0f, true, 80.0f, 80.0f, 10.0f, 160.0f, 160.0f, 20.0f},
        {3.0f, true, 80.0f, 40.0f, 10.0f, 160.0f, 80.0f, 20.0f},
        {2.0f, true, 80.0f, 40.0f, 10.0f, 120.0f, 60.0f, 15.0f},
        {3.0f, false, 80.0f, 80.0f, 10.0f, 80.0f, 80.0f, 20.0f},
        {9.0f, true, 800.0f, 800.0f, 1.0f, 1000.0f, 1000.0f, 5.0f},
        {1.0f, true, 0.0f, 5.0f, 1.0f, 0.0f, 0.0f, 1.0f},
    };
    for (const auto& c : cases)
    {
        // ScaleByLevel changes these three in place, so each case works on copies.
        float maxHealth = c.maxHealth, health = c.health, damage = c.damage;
        Pirate::ScaleByLevel(c.level, 0.5f, 0.5f, c.fresh, maxHealth, health, damage);
        EXPECT_FLOAT_EQ(maxHealth, c.wantMax) << c.level;
        EXPECT_FLOAT_EQ(health, c.wantHealth) << c.level;
        EXPECT_FLOAT_EQ(damage, c.wantDamage) << c.level;
    }
}

TEST_F(PirateTest, AStartedPirateTakesItsSkinAndTheShipLevel)
{
    Blackboard::SetValue(HashString(Pirate::kShipLevel), SimpleVariant(3.0f));
    Pirate* pirate = MakePirate();
    ASSERT_NE(pirate, nullptr);
    // The definition holds a levelup_healt of 0, which counts as not given.
    EXPECT_FLOAT_EQ(pirate->GetLevelupHealth(), 0.5f) << "0 takes the default";
    // Level 3 doubles both values: 80 becomes 160 and the attack of 10 becomes 20.
    EXPECT_FLOAT_EQ(pirate->GetMaxHealth(), 160.0f);
    EXPECT_FLOAT_EQ(pirate->GetAttack(), 20.0f);
    // The skin is drawn at random from the two of the definition, so the test accepts either
    // index.
    EXPECT_GE(pirate->GetSkinIndex(), 0);
    EXPECT_LT(pirate->GetSkinIndex(), 2);
    EXPECT_FALSE(pirate->IsNightSkin());
    EXPECT_NE(pirate->GetTasks(), nullptr);
    EXPECT_EQ(pirate->GetType(), 0x8C0A);
}

TEST_F(PirateTest, ANightListTooShortKeepsTheDaySkin)
{
    Pirate* pirate = MakePirate();
    // The night list is one shorter than the day list, so index 1 falls back to "blue". Index 5
    // lies outside both lists and gives an empty name.
    const struct
    {
        int32_t index;
        bool night;
        const char* skin;
    } cases[] = {{0, false, "red"}, {0, true, "bones_red"}, {1, false, "blue"}, {1, true, "blue"}, {5, true, ""}};
    for (const auto& c : cases)
    {
        pirate->SetSkinIndex(c.index);
        EXPECT_EQ(std::string(pirate->SkinFor(c.night).c_str()), c.skin) << c.index << c.night;
    }
}

TEST_F(PirateTest, TargetsOnlyInsideTheAggroAreaAndOnlyDwarves)
{
    auto* dwarf = new DwarfDummy();
    dwarf->MoveTo(Centre(12, 8));
    auto* other = new DwarfDummy();
    // This one stands nearer to the pirate than the dwarf does but carries the pirates' own type
    // code, so it must be passed over.
    other->SetTypeCode(0x8C0A);
    other->MoveTo(Centre(11, 8));
    Pirate* outside = MakePirate();
    // The area is taken when the pirate starts. This one started before there were markers, so his
    // area stays invalid and he finds nobody.
    EXPECT_FALSE(outside->GetAggroArea().IsValid());
    EXPECT_EQ(outside->FindTarget(), nullptr) << "no markers";

    // The corners are cells (5, 5) and (15, 9); the pirate on (10, 8) and the dwarf on (12, 8)
    // both lie between them.
    Marker(Centre(5, 5));
    Marker(Centre(15, 9));
    Pirate* inside = MakePirate(vec2i(10, 8));
    EXPECT_EQ(inside->FindTarget(), dwarf);
    dwarf->SetAlive(false);
    EXPECT_EQ(inside->FindTarget(), nullptr) << "a dead dwarf is none";

    Marker(Centre(5, 5));
    Pirate* row = MakePirate(vec2i(20, 8));
    EXPECT_EQ(row->FindTarget(), nullptr) << "outside the area";
}

TEST_F(PirateTest, DoomIsTakenOnce)
{
    Pirate pirate;
    EXPECT_FALSE(pirate.IsDoomed());
    pirate.Doom();
    EXPECT_TRUE(pirate.IsDoomed());
    // A second doom must leave him doomed and do no harm.
    pirate.Doom();
    EXPECT_TRUE(pirate.IsDoomed());
}

TEST_F(PirateTest, RecordCarriesTheDoomedByte)
{
    Pirate* pirate = new Pirate();
    pirate->Doom();
    testsupport::MemoryByteStream out;
    pirate->SaveState(out);
    const std::vector<uint8_t> bytes = out.Bytes();
    ASSERT_FALSE(bytes.empty());
    // The doomed byte closes the record, whereas the captain's scaled byte opens his.
    EXPECT_EQ(bytes.back(), 1);

    Pirate read;
    testsupport::MemoryByteStream in(bytes);
    ASSERT_TRUE(read.LoadState(in));
    EXPECT_TRUE(read.IsDoomed());
    Pirate cut;
    // Only the doomed byte is missing here, and the record must still be refused rather than read
    // as not doomed.
    testsupport::MemoryByteStream shortened(std::vector<uint8_t>(bytes.begin(), bytes.end() - 1));
    EXPECT_FALSE(cut.LoadState(shortened));
}

// The fuzz corpus of the record, written by the game: the whole one reads doomed, the cut one fails.
TEST_F(PirateTest, TheRecordCorpusReads)
{
    const struct
    {
        const char* file;
        bool reads;
    } cases[] = {{"doomed", true}, {"cut", false}};
    for (const auto& c : cases)
    {
        const char* source = std::getenv("QM_SOURCE_DIR");
        std::ifstream in(std::string(source ? source : ".") + "/fuzz/corpus/pirate_record/" + c.file, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // Two bytes of version come before the record; a missing file is empty and fails here,
        // before it is indexed.
        ASSERT_GT(bytes.size(), 2u) << c.file;
        FileUtils::LoadVersionScope scope(bytes[0] | (bytes[1] << 8));
        // The record proper starts after the version bytes.
        testsupport::MemoryByteStream record(std::vector<uint8_t>(bytes.begin() + 2, bytes.end()));
        auto* pirate = new Pirate();
        EXPECT_EQ(pirate->LoadState(record), c.reads) << c.file;
        if (c.reads)
        {
            EXPECT_TRUE(pirate->IsDoomed());
        }
    }
}

// The jump straight up: only while walking on the ground, with the next point straight above, the
// path not going on sideways at that height and the pirate off its goal. Paths are given as steps
// from the pirate's cell.
TEST_F(PirateTest, JumpsStraightUpOnlyWhereThePathGoesStraightUp)
{
    // Rows count downwards, so a step of (0, -1) goes up. State 4 is the walking one the jump asks
    // for. In the last case the path ends on the pirate's own cell, so he already stands on his
    // goal and does not jump, though the next point is right above him.
    const struct
    {
        const char* what;
        std::vector<vec2i> steps;
        int32_t state;
        bool onGround;
        bool jumps;
    } cases[] = {
        {"straight up twice", {{0, 0}, {0, -1}, {0, -2}}, 4, true, true},
        {"straight up, then the end", {{0, 0}, {0, -1}}, 4, true, true},
        {"up, then sideways at that height", {{0, 0}, {0, -1}, {1, -1}}, 4, true, false},
        {"sideways", {{0, 0}, {1, 0}}, 4, true, false},
        {"not walking", {{0, 0}, {0, -1}}, 0, true, false},
        {"in the air", {{0, 0}, {0, -1}}, 4, false, false},
        {"on its goal", {{0, 0}, {0, -1}, {0, 0}}, 4, true, false},
    };
    for (const auto& c : cases)
    {
        // A new pirate for each case, so that no velocity or state is left from the jump before.
        Pirate* pirate = MakePirate();
        ASSERT_NE(pirate, nullptr);
        std::vector<vec2i> path;
        for (const vec2i& step : c.steps)
            path.push_back(vec2i(pirate->GetCell().x + step.x, pirate->GetCell().y + step.y));
        pirate->SetPath(path, path.back(), BaseMob::kArriveOnGoal, true);
        // State and ground are set after SetPath, so that the values of the case are the ones the
        // jump sees.
        pirate->SetStateRaw(c.state);
        pirate->SetOnGround(c.onGround);
        EXPECT_EQ(Pirate::StartStraightJump(*pirate), c.jumps) << c.what;
        // A negative y velocity points up; without a jump there must be none.
        EXPECT_EQ(pirate->GetJumpVelocity().y < 0.0f, c.jumps) << c.what;
        EXPECT_FALSE(pirate->IsOnLadder()) << c.what;
        EXPECT_FALSE(pirate->HasHold()) << c.what;
    }
}

// At dusk the look changes 1 to 20 s after the phase, at dawn it changes back.
TEST_F(PirateTest, TheNightLookComesWithinTwentySecondsOfTheChange)
{
    world.SetDayPhase(World::kPhaseDay);
    Pirate* pirate = MakePirate();
    // Lets the pirate settle into the day, so that the change seen later comes from the new phase
    // alone.
    Step(0.1f);
    EXPECT_FALSE(pirate->IsChangePending());
    // The night list names only the first skin: the second keeps its day skin at night.
    const bool first = pirate->GetSkinIndex() == 0;
    EXPECT_EQ(std::string(pirate->GetSkin().c_str()), first ? "red" : "blue");

    const struct
    {
        int32_t phase;
        bool night;
        const char* skin;
    } cases[] = {{World::kPhaseNight, true, first ? "bones_red" : "blue"},
                 {World::kPhaseDay, false, first ? "red" : "blue"}};
    for (const auto& c : cases)
    {
        world.SetDayPhase(c.phase);
        Step(0.1f);
        EXPECT_TRUE(pirate->IsChangePending()) << c.phase;
        // The change is noted in the first step, but the look is still the old one.
        EXPECT_NE(pirate->IsNightSkin(), c.night) << "not before a second has passed";
        float waited = 0.0f;
        // The limit lies above the longest delay of 20 s, so a change that never comes ends in a
        // failure and not in an endless loop.
        while (pirate->IsChangePending() && waited < 25.0f)
        {
            Step(0.1f);
            waited += 0.1f;
        }
        // The step that noticed the new phase is not counted in the wait, hence 0.9 and not 1.
        EXPECT_GE(waited, 0.9f) << c.phase;
        EXPECT_LE(waited, 20.1f) << c.phase;
        // The flag follows the phase even for the second skin, whose name stays "blue" by night
        // and by day.
        EXPECT_EQ(pirate->IsNightSkin(), c.night) << c.phase;
        EXPECT_EQ(std::string(pirate->GetSkin().c_str()), c.skin) << c.phase;
    }
}

// The transformation effect starts a second before the look changes and follows the pirate.
TEST_F(PirateTest, TheTransformationEffectComesASecondBeforeTheChangeAndFollowsThePirate)
{
    // The effect's picture has to be known to the engine, and its description written, before the
    // catalogue is made.
    engine.AddPicture(u"gfx/particles/dot", 16, 16);
    engine.existing.insert(u"gfx/particles/dot.png");
    particletest::EffectText effect;
    dir.Write("gfx/particles/transform_undead.xml", effect.Text());
    auto catalogue = std::make_unique<engParticleManager>();
    // The constructor registers the object as the instance, which the next line already uses.
    new Effecter();
    Effecter::Instance()->SetCatalogue(catalogue.get());
    // Runs even when an assertion leaves the test early. Declared after the catalogue, it is
    // destroyed before it, so the Effecter never outlives the catalogue it points to.
    struct Release
    {
        ~Release() { Effecter::ReleaseInstance(); }
    } release;

    world.SetDayPhase(World::kPhaseDay);
    Pirate* pirate = MakePirate();
    Step(0.1f);
    world.SetDayPhase(World::kPhaseNight);
    Step(0.1f);
    float waited = 0.0f;
    // The index is negative until the effect has been started.
    while (pirate->GetEffectIndex() < 0 && waited < 21.0f)
    {
        Step(0.1f);
        waited += 0.1f;
    }
    ASSERT_GE(pirate->GetEffectIndex(), 0);
    EXPECT_TRUE(pirate->IsChangePending()) << "the effect comes first";
    EXPECT_FALSE(pirate->IsNightSkin());
    const Effecter::Record* record = Effecter::Instance()->GetRecord(pirate->GetEffectIndex());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->layer, Pirate::kTransformEffectLayer);
    EXPECT_FLOAT_EQ(record->lifeTime, Pirate::kTransformEffectLife);

    // The position is copied, because the record is expected to move with the pirate.
    const float startX = record->position.x;
    // Four cells to the side, which is 4 * 60 = 240 in position.
    pirate->SetCell(pirate->GetCell().x + 4, pirate->GetCell().y);
    float later = 0.0f;
    while (pirate->IsChangePending() && later < 3.0f)
    {
        Step(0.1f);
        later += 0.1f;
    }
    // The effect was already running when this count began, so about one second is left; the
    // tolerance covers two steps of 0.1 s.
    EXPECT_NEAR(later, 1.0f, 0.21f);
    EXPECT_TRUE(pirate->IsNightSkin());
    // Fetched anew after the steps instead of using the pointer taken before them.
    record = Effecter::Instance()->GetRecord(pirate->GetEffectIndex());
    ASSERT_NE(record, nullptr);
    EXPECT_NEAR(record->position.x, pirate->GetTransform()->GetPosition().x, 1.0f) << "the effect follows";
    EXPECT_NEAR(record->position.x - startX, 4 * 60.0f, 1.0f);
}

TEST_F(PirateTest, ADoomedPirateDiesWithinOneToTenSeconds)
{
    Pirate* pirate = MakePirate();
    pirate->Doom();
    // Half a second is below the shortest delay of 1 s, so he must still be there.
    Step(0.5f);
    EXPECT_FALSE(pirate->IsGone()) << "not within the first second";
    // Starts from the half second already spent, so that the limit below counts from the doom.
    float waited = 0.5f;
    while (!pirate->IsGone() && waited < 12.0f)
    {
        Step(0.1f);
        waited += 0.1f;
    }
    EXPECT_TRUE(pirate->IsGone());
    // Dying of the doom has to count as being killed, not just as being removed.
    EXPECT_TRUE(pirate->IsKilled()) << "credited as a kill";
    EXPECT_LE(waited, 10.1f);
}

TEST_F(PirateTest, APirateLoadedDoomedDiesAsItStarts)
{
    Pirate* doomed = MakePirate();
    doomed->Doom();
    testsupport::MemoryByteStream out;
    doomed->SaveState(out);
    // Built under the name of the definition and not through the manager, so that the record is
    // loaded before he starts.
    auto* loaded = new Pirate(String("pirate"), &world);
    testsupport::MemoryByteStream in(out.Bytes());
    ASSERT_TRUE(loaded->LoadState(in));
    // The parameters are read after the record and before the step that starts him.
    loaded->LoadParams();
    Step(0.0f);
    // A doom that comes from a record takes effect at the start, without the delay of 1 to 10
    // seconds.
    EXPECT_TRUE(loaded->IsGone());
}
} // namespace
