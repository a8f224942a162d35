// The kraken's body: its definition and limbs, the pivot, the wake by uncovered cells and by dwarves
// near, the lair's disc, the attack gate, the death once and the record with a dead kraken on load.
#include "Source/Game/objects/Transform.h"
#include "Source/Game/quests/Beastiary.h"
#include "Source/Game/races/TentaclesSpawner.h"
#include "Source/Game/render/AnimationBehaviour.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/world/WorldCell.h"
#include "core/FileUtils.h"
#include "tests/Game/races/KrakenTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace
{
using krakentest::KrakenWorldTest;
using krakentest::TestDwarf;

// Checks a kraken from its creation through waking and attacking to its death, then its saved
// record. Most tests make one with MakeKraken in a world of hidden rock, where it stays asleep
// until a cell is uncovered or a dwarf comes near. Events only raise requests or set values; a
// following Step acts on them, so the order of setting, stepping and checking matters throughout.
// Later tests build the kraken from the content files and read stored records from the source
// tree.
class KrakenTest : public KrakenWorldTest
{
};

TEST_F(KrakenTest, DefinitionPartsAndSpawner)
{
    Kraken* kraken = MakeKraken();
    ASSERT_NE(kraken, nullptr);
    EXPECT_FLOAT_EQ(kraken->GetMaxHealt(), 200.0f);
    EXPECT_FLOAT_EQ(kraken->GetHealt(), 200.0f);
    EXPECT_FLOAT_EQ(kraken->GetDamage(), 3.0f);
    EXPECT_FLOAT_EQ(kraken->GetEatDamage(), 20.0f);
    EXPECT_FLOAT_EQ(kraken->GetAttackCooldown(), 4.0f);
    ASSERT_NE(kraken->GetSkeleton(), nullptr);
    EXPECT_TRUE(kraken->IsInState(Kraken::kIdle));
    // The unknown class is skipped without a track of its own: eye 1, tentacles 2 and 3, eye 4.
    const auto eyes = Limbs<KrakenEye>(*kraken);
    const auto tentacles = kraken->GetTentacles();
    ASSERT_EQ(eyes.size(), 2u);
    ASSERT_EQ(tentacles.size(), 2u);
    EXPECT_EQ(eyes[0]->GetAnimation()->GetTrack(), 1);
    EXPECT_EQ(tentacles[0]->GetAnimation()->GetTrack(), 2);
    EXPECT_EQ(tentacles[1]->GetAnimation()->GetTrack(), 3);
    EXPECT_EQ(eyes[1]->GetAnimation()->GetTrack(), 4);
    EXPECT_EQ(eyes[0]->GetType(), 0x8C3E);
    EXPECT_EQ(eyes[0]->GetClan(), 2);
    EXPECT_EQ(tentacles[0]->GetHostility(), 4);
    // The spawner is made once and hangs below the kraken; a second kraken adopts it.
    GameObject* spawner = kraken->GetSpawnerObject();
    ASSERT_NE(spawner, nullptr);
    EXPECT_TRUE(spawner->IsSaveable());
    EXPECT_TRUE(spawner->GetComponent<TentaclesSpawner>()->IsSaveable());
    // There is one spawner object at a time: making the second kraken moves it over, and the first
    // is left with null, so code that holds a kraken can't count on having a spawner.
    Kraken* second = MakeKraken("kraken_plain", vec2i(5, 5));
    EXPECT_EQ(second->GetSpawnerObject(), spawner);
    EXPECT_EQ(kraken->GetSpawnerObject(), nullptr);
}

// The kinds differ in height: 120 gives a pivot of 0.75 and 60 gives 0.5. The plain kind sets no
// health, damage or cooldown, so the values below are the defaults.
TEST_F(KrakenTest, PivotByHeightAndThePlainKind)
{
    EXPECT_FLOAT_EQ(MakeKraken()->GetSizeRect().GetPivot().y, 0.75f);
    Kraken* plain = MakeKraken("kraken_plain", vec2i(5, 5));
    EXPECT_FLOAT_EQ(plain->GetSizeRect().GetPivot().y, 0.5f);
    EXPECT_FLOAT_EQ(plain->GetMaxHealt(), 10.0f);
    EXPECT_FLOAT_EQ(plain->GetDamage(), 0.5f);
    EXPECT_FLOAT_EQ(plain->GetEatDamage(), 0.1f);
    EXPECT_FLOAT_EQ(plain->GetAttackCooldown(), 10.0f);
    EXPECT_EQ(plain->GetSkeleton(), nullptr);
    EXPECT_FALSE(plain->CanAttack()) << "no state without a skeleton";
}

// Each number is the widest reach in a row at that distance from the centre: five rows up or down
// the disc extends 8 cells sideways, nine rows away only 2.
TEST_F(KrakenTest, TheLairDiscHalfWidths)
{
    std::vector<vec2i> cells;
    Kraken::CollectLairCells(vec2i(0, 0), cells);
    std::map<int, int> widths;
    // Absolute values fold the four quarters into one, so this measures the reach but does not
    // prove that both sides are filled.
    for (const vec2i& c : cells)
        widths[std::abs(c.y)] = std::max(widths[std::abs(c.y)], std::abs(c.x));
    const int expected[] = {9, 9, 9, 9, 9, 8, 7, 6, 5, 2};
    for (int dy = 0; dy <= 9; ++dy)
        EXPECT_EQ(widths[dy], expected[dy]) << dy;
    // A cell ten or more rows away would add an eleventh key, so this also bounds the disc's
    // height.
    EXPECT_EQ(widths.size(), 10u);
}

// A report carries the cell and the flags it had before it was uncovered. It only raises a
// request; the next Step wakes the kraken and clears the request, so the request has to be read
// before stepping.
TEST_F(KrakenTest, UncoveredCellsWakeWithinFifteenCells)
{
    Kraken* kraken = MakeKraken();
    ASSERT_FALSE(kraken->IsAwake());
    struct Case
    {
        vec2i cell;
        uint16_t flags;
        bool wakes;
    };
    const Case cases[] = {
        {{20 + 9, 15 + 12}, CellFlags::kHidden, true},  // 81 + 144 = 225
        {{20 + 1, 15 + 15}, CellFlags::kHidden, false}, // 226
        {{20, 15 + 3}, 0, false},                       // not hidden before
        {{20 - 15, 15}, CellFlags::kHidden, true},
    };
    for (const Case& c : cases)
    {
        kraken->OnRemoveBlockOption(c.cell, c.flags);
        EXPECT_EQ(kraken->IsWakeRequested(), c.wakes) << c.cell.x << "," << c.cell.y;
        // The request is consumed by the next frame, which wakes the kraken; undo for the next row.
        if (c.wakes)
        {
            Step();
            EXPECT_TRUE(kraken->IsAwake());
            EXPECT_FALSE(kraken->IsWakeRequested());
            break;
        }
    }
    // An awake kraken ignores further cells.
    kraken->OnRemoveBlockOption(vec2i(20, 16), CellFlags::kHidden);
    // The cell is hidden and one row away, so it would have raised a request in a sleeping kraken;
    // being awake is the only thing that holds it back.
    EXPECT_FALSE(kraken->IsWakeRequested());
}

// The kraken sits at (20, 15) with its own cell hidden, so distance alone decides here: column 36
// is 16 cells away, column 35 is 15 and counts as near.
TEST_F(KrakenTest, DwarvesNearOrAnOpenCellWake)
{
    // A dwarf 16 cells away leaves the hidden kraken asleep; one at 15 wakes it.
    Kraken* kraken = MakeKraken();
    TestDwarf* far = Dwarf(CellCentre(36, 15));
    Step();
    Step();
    EXPECT_FALSE(kraken->IsAwake());
    // The far dwarf goes first, so that only the one at 15 cells can be the cause of waking.
    GameObject::Destroy(far);
    Dwarf(CellCentre(35, 15));
    Step();
    Step();
    EXPECT_TRUE(kraken->IsAwake());
}

// The flags are cleared before the kraken is made, so it finds its own cell open and needs neither
// a report nor a dwarf. Waking also empties front and back of the lair's cells.
TEST_F(KrakenTest, AnOpenCellWakesAtOnceAndTheLairIsCarved)
{
    world.GetCell(20, 15)->flags = 0;
    Kraken* kraken = MakeKraken();
    Step();
    ASSERT_TRUE(kraken->IsAwake());
    std::vector<vec2i> disc;
    Kraken::CollectLairCells(vec2i(20, 15), disc);
    for (const vec2i& c : disc)
    {
        EXPECT_EQ(world.GetCell(c.x, c.y)->front, -1) << c.x << "," << c.y;
        EXPECT_EQ(world.GetCell(c.x, c.y)->back, -1) << c.x << "," << c.y;
    }
    // These lie just outside the disc: (23, 24) is 3 columns off in a row that reaches 2, and (29,
    // 20) is 9 off in a row that reaches 8. The other two mirror them.
    for (const vec2i& kept : {vec2i(23, 24), vec2i(17, 6), vec2i(29, 20), vec2i(11, 10)})
        EXPECT_NE(world.GetCell(kept.x, kept.y)->front, -1) << kept.x << "," << kept.y;
    // The surroundings within two cells are revealed: two beyond the disc's edge, not three.
    EXPECT_FALSE(world.IsCellHidden(20, 15 + 9 + 2));
    EXPECT_TRUE(world.IsCellHidden(20, 15 + 9 + 3));
}

// An attack needs an awake kraken, a timer that has run out and a fitting state. Idle and
// "eat_idle" allow it, "eat" does not.
TEST_F(KrakenTest, TheAttackTimerAndState)
{
    Kraken* kraken = MakeKraken();
    kraken->OnRemoveBlockOption(vec2i(20, 16), CellFlags::kHidden);
    Step();
    kraken->SetAttackTimer(0.5f);
    EXPECT_FALSE(kraken->CanAttack());
    Step(0.5f);
    EXPECT_TRUE(kraken->CanAttack());
    kraken->ResetAttackCooldown();
    EXPECT_FLOAT_EQ(kraken->GetAttackTimer(), 4.0f);
    // The timer is put back to zero so that the state alone decides the next two checks.
    kraken->SetAttackTimer(0.0f);
    kraken->GetAnimation()->SetState(HashString("eat_idle"));
    EXPECT_TRUE(kraken->CanAttack());
    kraken->GetAnimation()->SetState(HashString("eat"));
    EXPECT_FALSE(kraken->CanAttack());
    // The swallow event fired by the skeleton turns the body to "eat".
    kraken->GetAnimation()->SetState(HashString("feed"));
    // The "feeding" animation fires its "eat" event at 0.1 seconds, and the kind names that event
    // as its eat_event. Five steps of 0.05 cover 0.25 seconds; the loop stops as soon as the state
    // turns, before "eat" can run on to its next state.
    for (int i = 0; i < 5 && !kraken->IsInState(Kraken::kEat); ++i)
        Step(0.05f);
    EXPECT_TRUE(kraken->IsInState(Kraken::kEat));
}

// The achievement serves as a witness: the death sets it, the test clears it, and if the death ran
// again in a later frame it would be set once more. The body stays as an object although its
// children go.
TEST_F(KrakenTest, DeathOnceRemovesTheLimbsAndKeepsTheBody)
{
    Kraken* kraken = MakeKraken();
    kraken->OnRemoveBlockOption(vec2i(20, 16), CellFlags::kHidden);
    Step();
    ASSERT_FALSE(kraken->GetTransform()->GetChildren().empty());
    kraken->SetHealt(0.0f);
    Step();
    EXPECT_TRUE(kraken->IsDead());
    EXPECT_TRUE(kraken->IsInState(Kraken::kDie));
    EXPECT_TRUE(Store::IsAchievementSet(Kraken::kAchievement));
    EXPECT_EQ(Beastiary::GetLastBossDeath(), String("kraken_entry"));
    Store::ClearAchievement(Kraken::kAchievement);
    // The children are counted only after further frames, since removed objects are not expected
    // to be gone within the frame of the death.
    Step();
    Step();
    EXPECT_TRUE(kraken->GetTransform()->GetChildren().empty());
    EXPECT_FALSE(kraken->IsDestroyed());
    EXPECT_FALSE(Store::IsAchievementSet(Kraken::kAchievement)) << "the death runs once";

    // Without a "die" state (no skeleton) the death still runs once.
    Kraken* plain = MakeKraken("kraken_plain", vec2i(5, 5));
    plain->OnRemoveBlockOption(vec2i(5, 6), CellFlags::kHidden);
    Step();
    plain->SetHealt(0.0f);
    Step();
    EXPECT_TRUE(plain->IsDead());
    Store::ClearAchievement(Kraken::kAchievement);
    Step();
    EXPECT_FALSE(Store::IsAchievementSet(Kraken::kAchievement));
}

// The record ends with the awake byte. A loaded kraken with health left stays, while one saved at
// zero health reads without error and is then removed in the next frames.
TEST_F(KrakenTest, RecordAndTheDeadKrakenOnLoad)
{
    Kraken* kraken = MakeKraken();
    kraken->OnRemoveBlockOption(vec2i(20, 16), CellFlags::kHidden);
    Step();
    testsupport::MemoryByteStream stream;
    kraken->SaveState(stream);
    const std::vector<uint8_t> bytes = stream.Bytes();
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), 1u) << "the awake byte ends the record";

    // Zero comes last because the original keeps the health set here and would itself die in the
    // Steps of that pass. The bytes for the cut record were copied before the loop.
    for (const float health : {150.0f, 0.0f})
    {
        auto* loaded = new Kraken();
        testsupport::MemoryByteStream in;
        kraken->SetHealt(health);
        kraken->SaveState(in);
        in.Rewind();
        ASSERT_TRUE(loaded->LoadState(in));
        EXPECT_TRUE(loaded->IsAwake());
        EXPECT_FLOAT_EQ(loaded->GetHealt(), health);
        // A SafeRef turns null when its object is destroyed, so it can be asked after the Steps
        // where the raw pointer could not.
        SafeRef<GameObject> kept(loaded);
        Step();
        Step();
        EXPECT_EQ(kept.Get() == nullptr, health <= 0.0f) << health;
    }
    // A record cut short fails.
    testsupport::MemoryByteStream cut(std::vector<uint8_t>(bytes.begin(), bytes.end() - 1));
    // Just the awake byte is missing, which shows that the very last read is checked as well.
    auto* again = new Kraken();
    EXPECT_FALSE(again->LoadState(cut));
    GameObject::Destroy(again);
}
} // namespace

namespace
{
// Reads from the tree named by QM_SOURCE_DIR, or from the working directory when it is not set. A
// file that can't be opened gives an empty string and no error, so callers have to check what they
// got.
std::string ShippedFile(const std::string& relative)
{
    const char* source = std::getenv("QM_SOURCE_DIR");
    std::ifstream in(std::string(source ? source : ".") + "/content/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The shipped kraken: its kind, the limb configs and the placeholder skeleton build two eyes over
// the first tentacle of their groups and four tentacles with their own tracks and areas.
TEST_F(KrakenTest, TheShippedKrakenBuildsItsParts)
{
    const std::string creatures = ShippedFile("data/creatures.xml");
    const size_t begin = creatures.find(R"(<creature name="kraken">)");
    ASSERT_NE(begin, std::string::npos);
    const size_t end = creatures.find("</creature>", begin);
    // Only the kraken's element is taken out of the file. The 11 is the length of "</creature>",
    // which has to stay in for the piece to be complete XML.
    Creatures(creatures.substr(begin, end + 11 - begin));
    for (const char* limb : {"Eye1", "Eye2", "Tentacle1", "Tentacle2", "Tentacle3", "Tentacle4"})
        dir.Write(std::string("data/components/Kraken/") + limb + ".xml",
                  ShippedFile(std::string("data/components/Kraken/") + limb + ".xml"));
    dir.Write("data/SpineAnimations.xml",
              R"(<animations><kraken path="spine/kraken" json="kraken.json"/></animations>)");
    dir.Write("spine/kraken/kraken.json", ShippedFile("gfx/spine/kraken/kraken.json"));
    // SetUp has already made the animator with the small test skeleton; it is released and made
    // again so that it reads the files just written.
    SpineAnimator::ReleaseInstance();
    SpineAnimator::Instance();

    Kraken* kraken = MakeKraken();
    ASSERT_NE(kraken, nullptr);
    ASSERT_NE(kraken->GetSkeleton(), nullptr);
    EXPECT_FLOAT_EQ(kraken->GetMaxHealt(), 600.0f);
    const auto eyes = kraken->GetComponents<KrakenEye>();
    const auto tentacles = kraken->GetTentacles();
    ASSERT_EQ(eyes.size(), 2u);
    ASSERT_EQ(tentacles.size(), 4u);
    for (KrakenEye* eye : eyes)
        EXPECT_EQ(eye->GetTentacles().size(), 2u);
    for (size_t i = 0; i < tentacles.size(); ++i)
    {
        // Tracks are numbered from 1 in the order of the parts. The two eyes come first, so the
        // four tentacles have 3 to 6.
        EXPECT_EQ(tentacles[i]->GetAnimation()->GetTrack(), static_cast<int32_t>(i + 3));
        EXPECT_EQ(tentacles[i]->GetActions().size(), 2u);
    }
    // The body is woken before the sides are checked, so that the frames that follow can place the
    // limbs at their bones.
    kraken->OnRemoveBlockOption(vec2i(20, 16), CellFlags::kHidden);
    Step();
    Step();
    EXPECT_TRUE(kraken->IsInState(Kraken::kIdle));
    // The tentacles hang at their bones, two on each side of the body.
    EXPECT_LT(tentacles[0]->GetSide(), 0.0f);
    EXPECT_LT(tentacles[1]->GetSide(), 0.0f);
    EXPECT_GT(tentacles[2]->GetSide(), 0.0f);
    EXPECT_GT(tentacles[3]->GetSide(), 0.0f);
    EXPECT_TRUE(tentacles[0]->IsInState(KrakenTentacles::kIdle));
}
} // namespace

namespace
{
// The fuzz corpus of the kraken's record: the version in the first two bytes, then the record; the
// whole ones read, the cut one fails.
TEST_F(KrakenTest, TheRecordCorpusReads)
{
    struct Case
    {
        const char* file;
        bool reads;
        bool awake;
    };
    const Case cases[] = {{"awake", true, true}, {"dormant", true, false}, {"cut", false, false}};
    for (const Case& c : cases)
    {
        const char* source = std::getenv("QM_SOURCE_DIR");
        std::ifstream in(std::string(source ? source : ".") + "/fuzz/corpus/kraken_record/" + c.file, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // A missing file leaves the vector empty; stopping here keeps the reads of the two version
        // bytes within range.
        ASSERT_GT(bytes.size(), 2u) << c.file;
        // The low byte comes first: 0x2C then 0x01 would give 300. The version applies as long as
        // the scope lives, so each pass of the loop reads under its own.
        FileUtils::LoadVersionScope scope(bytes[0] | (bytes[1] << 8));
        testsupport::MemoryByteStream record(std::vector<uint8_t>(bytes.begin() + 2, bytes.end()));
        auto* kraken = new Kraken();
        EXPECT_EQ(kraken->LoadState(record), c.reads) << c.file;
        if (c.reads)
        {
            // A failed read may leave the object partly filled, so its awake flag is compared only
            // for the whole records.
            EXPECT_EQ(kraken->IsAwake(), c.awake) << c.file;
        }
        GameObject::Destroy(kraken);
    }
}
} // namespace
