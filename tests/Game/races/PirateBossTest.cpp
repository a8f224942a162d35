// The pirate captain: its scaling once, its night skin, its orders and their dances, its record with
// the scaled byte, and its death that ends the pirate episode: the lighthouse turns off, the ships'
// cannons fall silent, the pirates are doomed, the spawners go and the ship starts to leave.
#include "Source/Game/races/PirateBoss.h"
#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/buildings/PirateLighthouseEntity.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/ShipCannonBehaviour.h"
#include "Source/Game/combat/SpellForbidBehaviour.h"
#include "Source/Game/creatures/PirateShipDestroyer.h"
#include "Source/Game/creatures/PirateSpawner.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/Pirate.h"
#include "Source/Game/world/World.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "tests/Game/creatures/MobTestSupport.h"
#include "tests/Game/dwarves/FakeAnimation.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// Runs the pirate captain through his start, his orders, his record and his death in a small mob
// world. Tests of his start, skins and orders make him from the XML definitions through
// MakeCaptain, which puts the ship level on the blackboard and then steps the world once so that
// he is started and scaled. Tests of the record and the death build him directly and call
// SaveState, LoadState or Die themselves, with surrounding objects set up first. The ship level
// and the order delay generator are static state shared between tests, so the level is put back
// after a test and the generator is seeded by the tests that depend on it.
constexpr const char* kCaptainDefinitions = R"(
    <creature name="captain"><params><ai value="PirateBoss"/><healt value="100"/><attack value="10"/><height value="50"/><width value="30"/>
        <skins value="red,blue"/><night_skins value="bones_red"/></params>
        <sounds><order value="shout"/><die value="groan"/></sounds></creature>)";

class PirateBossTest : public mobtest::MobWorldTest
{
protected:
    void TearDown() override
    {
        // The blackboard outlives the fixture: a level of 3 left here would scale the captain of
        // the next test that relies on the ship level. 1 is the level MakeCaptain takes by
        // default.
        Blackboard::SetValue(HashString(Pirate::kShipLevel), SimpleVariant(1.0f));
        MobWorldTest::TearDown();
    }
    // The level has to be on the blackboard before the step, because the captain is scaled as he
    // starts. Returns null when nothing was created or the object is not a PirateBoss, so callers
    // that need him assert on the result first.
    PirateBoss* MakeCaptain(float shipLevel = 1.0f)
    {
        Creatures(kCaptainDefinitions);
        Blackboard::SetValue(HashString(Pirate::kShipLevel), SimpleVariant(shipLevel));
        GameObject* object = nullptr;
        MonstersManager::Instance()->CreateCreature(String("captain"), vec2i(2, 2), true, &object);
        Step(0.0f);
        return dynamic_cast<PirateBoss*>(object);
    }
    // Fake animations in the captain's slots, so that a dance plays until the test ends it.
    std::vector<Ref<FakeAnimation>> Fakes(PirateBoss& boss, std::initializer_list<int32_t> slots)
    {
        std::vector<Ref<FakeAnimation>> fakes;
        // The slots are indexed directly below, so the list must reach past the highest animation
        // index before a fake is put in.
        if (boss.GetAnimations().size() < 40u)
            boss.GetAnimations().resize(40u);
        for (int32_t slot : slots)
        {
            Ref<FakeAnimation> fake(new FakeAnimation());
            // The slot and the returned list refer to the same fake, which lets a test end a dance
            // through its own Ref. The fakes come back in the order of the slots asked for, not by
            // slot number.
            boss.GetAnimations()[static_cast<size_t>(slot)] = Ref<IAnimation>(fake.Get());
            fakes.push_back(fake);
        }
        return fakes;
    }
};
} // namespace

TEST_F(PirateBossTest, TheCaptainReadsItsParametersAndSounds)
{
    PirateBoss* boss = MakeCaptain();
    ASSERT_NE(boss, nullptr);
    // The same type code as the common pirate's.
    EXPECT_EQ(boss->GetType(), 0x8C0A);
    // The definition gives no level-up values, so 0.5 for health and 0.3 for damage are the
    // defaults.
    EXPECT_FLOAT_EQ(boss->GetLevelupHealth(), 0.5f);
    EXPECT_FLOAT_EQ(boss->GetLevelupDamage(), 0.3f);
    EXPECT_EQ(std::string(boss->GetSound("order").c_str()), "shout");
    // An event without a sound gives an empty string, not an error.
    EXPECT_EQ(std::string(boss->GetSound("none").c_str()), "");
    ASSERT_EQ(boss->GetNightSkins().size(), 1u);
    EXPECT_NE(boss->GetTasks(), nullptr) << "the order task's behaviour";
    EXPECT_FALSE(boss->HasHold());
}

// At ship level 3 the max health doubles once; the damage grows by 1.6 at every start.
TEST_F(PirateBossTest, TheCaptainIsScaledOnceAndItsDamageAtEveryStart)
{
    PirateBoss* boss = MakeCaptain(3.0f);
    ASSERT_NE(boss, nullptr);
    EXPECT_TRUE(boss->IsScaled());
    // Two levels above 1 at 0.5 each make a factor of 2, so 100 becomes 200. The damage factor is
    // 1 + 2 * 0.3 = 1.6, so 10 becomes 16.
    EXPECT_FLOAT_EQ(boss->GetMaxHealth(), 200.0f);
    EXPECT_FLOAT_EQ(boss->GetHealth(), 200.0f);
    EXPECT_FLOAT_EQ(boss->GetAttack(), 16.0f);
    // Half health before the second start: a repeated scaling would show in the health as well as
    // in the maximum.
    boss->SetHealth(100.0f);
    boss->Start();
    EXPECT_FLOAT_EQ(boss->GetMaxHealth(), 200.0f) << "not scaled again";
    EXPECT_FLOAT_EQ(boss->GetHealth(), 100.0f);
    // 16 * 1.6 = 25.6. The scaled flag guards the health alone, so the damage compounds with each
    // start.
    EXPECT_FLOAT_EQ(boss->GetAttack(), 25.6f);
    // With the flag cleared the next start scales the health again: 800 * 2 would be 1600, and the
    // limit of 1000 cuts it.
    boss->SetScaled(false);
    boss->SetMaxHealth(800.0f);
    boss->Start();
    EXPECT_FLOAT_EQ(boss->GetMaxHealth(), 1000.0f) << "capped";
}

TEST_F(PirateBossTest, TheCaptainsSkinFollowsTheNightAtOnce)
{
    // The phases of the cases alternate, starting from day here, so each case brings a real change
    // of phase.
    world.SetDayPhase(World::kPhaseDay);
    PirateBoss* boss = MakeCaptain();
    // The night list has one entry. Index 1 has no night skin and stays "blue", though the captain
    // still counts as being in his night look.
    const struct
    {
        int32_t index;
        int32_t phase;
        const char* skin;
    } cases[] = {{0, World::kPhaseNight, "bones_red"}, {0, World::kPhaseDay, "red"}, {1, World::kPhaseNight, "blue"}};
    for (const auto& c : cases)
    {
        boss->SetSkinIndex(c.index);
        world.SetDayPhase(c.phase);
        // One short step is enough: the captain has none of the common pirate's delay of 1 to 20
        // seconds.
        Step(0.1f);
        EXPECT_EQ(boss->IsNightSkin(), c.phase == World::kPhaseNight) << c.index;
        EXPECT_EQ(std::string(boss->GetSkin().c_str()), c.skin) << c.index;
    }
}

TEST_F(PirateBossTest, OrderDelaysAreWholeSecondsOfTheCaptainsOwnGenerator)
{
    try
    {
        // Reversed bounds throw instead of being swapped, and the line after this one is reached
        // only when nothing was thrown.
        PirateBoss::DrawOrderDelay(15, 5);
        ADD_FAILURE() << "no error";
    }
    catch (const std::invalid_argument& error)
    {
        EXPECT_EQ(std::string(error.what()), "min > max");
    }
    PirateBoss::SeedOrderDelay(9);
    std::vector<int32_t> first;
    // There are 11 possible values, so 200 draws are ample to meet both ends, and the fixed seed
    // makes the result the same in each run.
    for (int i = 0; i < 200; ++i)
    {
        const int32_t delay = PirateBoss::DrawOrderDelay(5, 15);
        EXPECT_GE(delay, 5);
        EXPECT_LE(delay, 15);
        first.push_back(delay);
    }
    // Both bounds are inclusive: 5 and 15 themselves have to turn up.
    EXPECT_NE(std::find(first.begin(), first.end(), 5), first.end());
    EXPECT_NE(std::find(first.begin(), first.end(), 15), first.end());
    PirateBoss::SeedOrderDelay(9);
    EXPECT_EQ(PirateBoss::DrawOrderDelay(5, 15), first[0]) << "seedable";
    // Equal bounds are a valid range of one value.
    EXPECT_EQ(PirateBoss::DrawOrderDelay(7, 7), 7);
}

// Every 5 to 15 s an order: a dance plays once, then "stop"; the next order comes after it.
TEST_F(PirateBossTest, TheCaptainShoutsOrdersWithADance)
{
    // Seeded before the captain exists, so that his first delay already comes from the known
    // sequence.
    PirateBoss::SeedOrderDelay(4);
    PirateBoss* boss = MakeCaptain();
    // The order matters below: entry 1 is kAnimDance and entry 2 is kAnimDance1.
    std::vector<Ref<FakeAnimation>> fakes =
        Fakes(*boss, {PirateBoss::kAnimStop, PirateBoss::kAnimDance, PirateBoss::kAnimDance1});
    auto dancing = [&] {
        return boss->GetAnimationIndex() == PirateBoss::kAnimDance ||
               boss->GetAnimationIndex() == PirateBoss::kAnimDance1;
    };
    for (int round = 0; round < 2; ++round)
    {
        float waited = 0.0f;
        // The limit lies above the longest delay of 15 s, so a captain who gives no order fails
        // the assertion instead of looping forever.
        while (!dancing() && waited < 16.0f)
        {
            Step(0.1f);
            waited += 0.1f;
        }
        ASSERT_TRUE(dancing()) << round;
        // The bounds leave room for the 0.1 s steps and for rounding in the summed float.
        EXPECT_GE(waited, 4.9f) << round;
        EXPECT_LE(waited, 15.2f) << round;
        EXPECT_TRUE(boss->IsOrderPending());
        FakeAnimation* dance = fakes[boss->GetAnimationIndex() == PirateBoss::kAnimDance ? 1 : 2].Get();
        EXPECT_EQ(dance->plays, 1);
        EXPECT_FALSE(dance->looping) << "played once";
        Step(0.1f);
        EXPECT_TRUE(dancing()) << "the dance plays on";
        // The fake does not end by itself, so the test decides when the dance is over. The next
        // step then clears the order and returns to "stop".
        dance->finished = true;
        Step(0.1f);
        EXPECT_FALSE(boss->IsOrderPending());
        EXPECT_EQ(boss->GetAnimationIndex(), PirateBoss::kAnimStop);
        // The second round may pick the same dance, and its count must start from 0 to be 1 again.
        dance->plays = 0;
    }
}

TEST_F(PirateBossTest, AnOrderDuringADanceWaitsForItsEnd)
{
    PirateBoss* boss = MakeCaptain();
    std::vector<Ref<FakeAnimation>> fakes = Fakes(*boss, {PirateBoss::kAnimStop, PirateBoss::kAnimDance});
    // Sets the index without playing the fake, so a count above 0 later could only come from the
    // event starting the dance again.
    boss->SetAnimation(PirateBoss::kAnimDance);
    boss->SetOrderPending(true);
    boss->OnAnimationEvent(0.1f);
    EXPECT_EQ(fakes[1]->plays, 0) << "not started again";
    EXPECT_EQ(boss->GetAnimationIndex(), PirateBoss::kAnimDance);
    EXPECT_TRUE(boss->IsOrderPending());
    fakes[1]->finished = true;
    boss->OnAnimationEvent(0.1f);
    // The end of the running dance uses up the waiting order: the captain goes to "stop" and no
    // second dance begins.
    EXPECT_FALSE(boss->IsOrderPending());
    EXPECT_EQ(boss->GetAnimationIndex(), PirateBoss::kAnimStop);
}

// The scaled byte goes before the mob's record; files of 517 to 531 and from the captain's own
// version on hold it, this project's files written before it do not.
TEST_F(PirateBossTest, TheRecordCarriesTheScaledByteWhereTheFileHasIt)
{
    const struct
    {
        int version;
        bool hasByte;
    } gates[] = {{516, false},
                 {517, true},
                 {531, true},
                 {532, false},
                 {SaveVersion::kPirateBossScaledAgain - 1, false},
                 {SaveVersion::kPirateBossScaledAgain, true},
                 {SaveVersion::kCurrent, true}};
    // The versions lie on both sides of each border: 516 and 517, 531 and 532, and the last one
    // before the captain's own version and that version itself.
    for (const auto& g : gates)
        EXPECT_EQ(PirateBoss::RecordHasScaledByte(g.version), g.hasByte) << g.version;

    auto* boss = new PirateBoss(String("plain"), &world);
    boss->SetScaled(true);
    testsupport::MemoryByteStream out;
    boss->SaveState(out);
    const std::vector<uint8_t> bytes = out.Bytes();
    ASSERT_FALSE(bytes.empty());
    // The flag is the first byte of the record, ahead of everything the mob writes.
    EXPECT_EQ(bytes.front(), 1);
    // The captain's old layout: the mob's record alone (its frames hold offsets in the stream, so it
    // is written on its own, not cut out of the new one).
    testsupport::MemoryByteStream oldOut;
    // The qualified call passes over the captain's override, so no scaled byte is written.
    boss->BaseMob::SaveState(oldOut);
    const std::vector<uint8_t> oldBytes = oldOut.Bytes();

    const struct
    {
        const char* what;
        int version;
        bool withByte;
        bool reads;
        bool scaled;
    } cases[] = {
        {"a file of today", SaveVersion::kCurrent, true, true, true},
        {"the captain's old layout", SaveVersion::kPirateBossScaledAgain - 1, false, true, false},
        {"a short record", SaveVersion::kCurrent, false, false, false},
    };
    for (const auto& c : cases)
    {
        // LoadState picks the layout by the version of the file being loaded, so the scope must be
        // open before the read and last until it is done.
        FileUtils::LoadVersionScope scope(c.version);
        std::vector<uint8_t> record = c.withByte ? bytes : oldBytes;
        // Under today's version the first of these three bytes is taken as the flag, which leaves
        // two for the mob's record, and the read must fail.
        if (!c.reads)
            record.resize(3);
        auto* read = new PirateBoss(String("plain"), &world);
        testsupport::MemoryByteStream in(record);
        EXPECT_EQ(read->LoadState(in), c.reads) << c.what;
        if (c.reads)
        {
            EXPECT_EQ(read->IsScaled(), c.scaled) << c.what;
        }
    }
}

TEST_F(PirateBossTest, TheCaptainsDeathTurnsTheLighthouseOff)
{
    Ref<PirateLighthouseEntity> lighthouse(new PirateLighthouseEntity());
    Step(0.0f);
    lighthouse->SetState(PirateLighthouseEntity::kOn);
    auto* boss = new PirateBoss(String("plain"), &world);
    boss->SetCell(2, 2);
    // No step runs between the captain's construction and this call, so the light has to go out
    // within Die itself.
    boss->Die();
    EXPECT_TRUE(lighthouse->IsState(PirateLighthouseEntity::kOff));

    // Taken out of the object manager while the local Ref still keeps the lighthouse alive.
    m_objects->RemoveObject(lighthouse.Get());
}

TEST_F(PirateBossTest, TheCaptainsDeathSilencesTheShipsCannons)
{
    std::vector<GameObject*> ships;
    // Two ships, so that a death which silenced only the first one found would be noticed.
    for (int i = 0; i < 2; ++i)
    {
        auto* ship = new GameObject(true, false);
        ship->AddComponent(new ShipCannonBehaviour());
        ships.push_back(ship);
    }
    // An object without a cannon, which the death must leave alone.
    auto* other = new GameObject(true, false);
    Step(0.0f);
    auto* boss = new PirateBoss(String("plain"), &world);
    boss->SetCell(2, 2);
    boss->Die();
    // Switched off and left in place: disabled, and awoken so that nothing wakes them again.
    for (GameObject* ship : ships)
    {
        EXPECT_FALSE(ship->IsDestroyed());
        auto* cannon = ship->GetComponent<ShipCannonBehaviour>();
        ASSERT_NE(cannon, nullptr);
        EXPECT_FALSE(cannon->IsEnabled());
        EXPECT_TRUE(cannon->IsAwoken());
    }
    EXPECT_FALSE(other->IsDestroyed());
}

TEST_F(PirateBossTest, TheCaptainsDeathDoomsTheCrewAndSendsTheShipAway)
{
    auto* spawnerObject = new GameObject(true, false);
    spawnerObject->AddComponent(new PirateSpawner());
    auto* ship = new GameObject(true, false);
    // The ship is recognised by this tag; it has no PirateShipDestroyer yet, so the one found
    // below was added by the death.
    ship->AddTag(HashString(PirateBoss::kShipTag));
    ship->AddComponent(new SpellForbidBehaviour());
    Step(0.0f);
    auto* pirate = new Pirate();
    // The pirate hangs below the spawner, which the death destroys. He must be doomed and cut
    // loose from it, to die by his own doom.
    pirate->GetTransform()->SetParent(spawnerObject->GetTransform());
    auto* boss = new PirateBoss(String("plain"), &world);
    boss->SetCell(2, 2);
    boss->Die();
    EXPECT_TRUE(pirate->IsDoomed());
    EXPECT_EQ(pirate->GetTransform()->GetParent(), nullptr);
    EXPECT_TRUE(spawnerObject->IsDestroyed());
    auto* destroyer = ship->GetComponent<PirateShipDestroyer>();
    ASSERT_NE(destroyer, nullptr);
    // No time has passed since the death, so the countdown still holds its full value.
    EXPECT_FLOAT_EQ(destroyer->GetCountdown(), PirateBoss::kShipLeaves);
    // A step of no time lets the removal of the component take effect before it is looked for.
    Step(0.0f);
    EXPECT_EQ(ship->GetComponent<SpellForbidBehaviour>(), nullptr);
}

// Each step of the death is skipped when its object is missing.
TEST_F(PirateBossTest, TheCaptainsDeathWithNothingAroundDoesNoHarm)
{
    auto* boss = new PirateBoss(String("plain"), &world);
    boss->SetCell(2, 2);
    boss->Die();
    // A second death on the same captain must pass without a crash as well; there is nothing else
    // to check.
    boss->Die();
    SUCCEED();
}

// The fuzz corpus of the record, written by the game: today's record reads scaled, the captain's
// old layout (the mob's record alone, from this project's files before the byte) reads unscaled,
// and the cut one fails.
TEST_F(PirateBossTest, TheRecordCorpusReads)
{
    const struct
    {
        const char* file;
        bool reads;
        bool scaled;
    } cases[] = {{"scaled", true, true}, {"old_layout", true, false}, {"cut", false, false}};
    for (const auto& c : cases)
    {
        // Without the variable the corpus is looked for below the working directory.
        const char* source = std::getenv("QM_SOURCE_DIR");
        std::ifstream in(std::string(source ? source : ".") + "/fuzz/corpus/pirate_boss_record/" + c.file,
                         std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // The first two bytes hold the version. A file that cannot be opened gives an empty list
        // and stops here, before bytes[0] is read.
        ASSERT_GT(bytes.size(), 2u) << c.file;
        // The low byte comes first: 0x05 followed by 0x02 gives 0x0205, which is version 517.
        FileUtils::LoadVersionScope scope(bytes[0] | (bytes[1] << 8));
        testsupport::MemoryByteStream record(std::vector<uint8_t>(bytes.begin() + 2, bytes.end()));
        auto* boss = new PirateBoss(String("plain"), &world);
        EXPECT_EQ(boss->LoadState(record), c.reads) << c.file;
        if (c.reads)
        {
            EXPECT_EQ(boss->IsScaled(), c.scaled) << c.file;
            // The cell belongs to the mob's part of the record, so it must come out the same with
            // and without the byte before it.
            EXPECT_EQ(boss->GetCell(), vec2i(3, 2)) << c.file;
        }
    }
}
