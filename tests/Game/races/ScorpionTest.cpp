// The scorpion: sand's chance, cool-down and depth, targets behind walls, retaliation, the walk
// home and its record.
#include "Source/Game/races/Scorpion.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "core/SaveVersion.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace creaturetest;
using testsupport::MemoryByteStream;

namespace
{
// Runs scorpions on small painted maps, with dwarves the fixture owns and registers with the
// AIManager. Digging tests call Scorpion::OnSandDug and count the creatures in the
// MonstersManager, while the targeting and record tests build a Scorpion on the stack and load its
// parameters themselves. The cool-down and spawn chance are static and outlive a test, so they are
// put to zero before and after each one. CurrentWorld is set by the digging tests after painting
// and is cleared at the end.
class ScorpionTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        // The sand block is added to the shared block list before loading, because the legend
        // below looks up its index by name.
        Blocks(std::string(worldtest::kGridBlocks) + R"(<block name="sand" properties="sand"/>
            )");
        LoadResourcesAndBlocks();
        // The legend ties the map's letters to block indices, so it must be filled before a test
        // paints. Sand and rock go in the front layer, the wall in the back one.
        legendFront['#'] = Index("rock");
        legendBack['w'] = Index("wall");
        legendFront['s'] = Index("sand");
        // The positions in the tests rest on this size: the centre of column 6 is 6 * 60 + 30 =
        // 390.
        Config::Instance()->blocksize = 60;
        Creatures(R"(<creature name="scorpion"><params><ai value="scorpion"/><healt value="20"/><attack value="2"/>
            <width value="40"/><height value="30"/><radius value="5"/></params></creature>
            <creature name="plain"><params><healt value="50"/><height value="40"/><width value="30"/></params></creature>)");
        EnemyManager::Instance();
        MonstersManager::Instance();
        Random::Seed(5);
        Scorpion::SetCooldown(0.0f);
        Scorpion::SetSpawnChance(0.0f);
    }
    void TearDown() override
    {
        dwarves.clear();
        AIManager::ReleaseInstance();
        EnemyManager::ReleaseInstance();
        Scorpion::SetCooldown(0.0f);
        Scorpion::SetSpawnChance(0.0f);
        CurrentWorld = nullptr;
        CreatureWorldTest::TearDown();
    }
    // The fixture keeps ownership and the AIManager gets the bare pointer. The returned pointer
    // stays good when more dwarves are added, since the vector moves its unique_ptrs and not the
    // workers.
    Worker* Dwarf(const vec2i& cell)
    {
        dwarves.push_back(std::make_unique<Worker>());
        dwarves.back()->SetCell(cell.x, cell.y);
        dwarves.back()->SetTypeCode(1);
        AIManager::Instance()->AddWorker(dwarves.back().get());
        return dwarves.back().get();
    }
    // Counts by type, so other creatures in the manager do not disturb the numbers.
    size_t Scorpions() const
    {
        size_t n = 0;
        for (const Creature* creature : MonstersManager::Instance()->GetCreatures())
            n += creature->IsType(Scorpion::kTypeScorpion) ? 1 : 0;
        return n;
    }
    std::vector<std::unique_ptr<Worker>> dwarves;
};
} // namespace

TEST_F(ScorpionTest, SandDugAtTheSurfaceLetsOneOutByChanceThenCoolsDown)
{
    // The horizon at row 2: sand at rows 2 and 3.
    Paint({"......", "......", "sss#..", "ss####"});
    world.SetHorizonRow(2);
    CurrentWorld = &world;
    const struct
    {
        float chance;
        vec2i cell;
        bool spawns;
        const char* why;
    } cases[] = {
        {0.0f, {0, 2}, false, "no chance"},
        {100.0f, {0, 3}, false, "one row below the horizon"},
        {100.0f, {3, 2}, false, "not sand"},
        {100.0f, {2, 2}, true, "sand at the horizon row"},
    };
    for (const auto& c : cases)
    {
        // Without this the cool-down left by a spawn could refuse a dig that the case means to
        // judge by chance, depth or block.
        Scorpion::SetCooldown(0.0f);
        // Even a chance of 100 leaves one draw in a hundred without a scorpion, so the spawns
        // expected here also rest on the seed. Drawing more random numbers earlier in the test can
        // change them.
        Scorpion::SetSpawnChance(c.chance);
        const size_t before = Scorpions();
        Scorpion::OnSandDug(c.cell);
        EXPECT_EQ(Scorpions(), before + (c.spawns ? 1 : 0)) << c.why;
        // A refused dig leaves the cool-down at zero, so it does not delay the next one.
        EXPECT_FLOAT_EQ(Scorpion::GetCooldown(), c.spawns ? Scorpion::kSpawnCooldown : 0.0f) << c.why;
    }
    // Within the minute nothing more comes out; after it, sand gives again.
    Scorpion::OnSandDug(vec2i(0, 2));
    EXPECT_EQ(Scorpions(), 1u);
    // Sixty seconds passed in one call run the whole cool-down off, and the same cell gives a
    // second scorpion.
    Scorpion::UpdateSpawning(60.0f);
    Scorpion::OnSandDug(vec2i(0, 2));
    EXPECT_EQ(Scorpions(), 2u);
    // A draw that calls for a scorpion cools down even when none can be made.
    Creatures(R"(<creature name="plain"><params><healt value="50"/></params></creature>)");
    Scorpion::SetCooldown(0.0f);
    Scorpion::OnSandDug(vec2i(1, 2));
    EXPECT_EQ(Scorpions(), 2u);
    EXPECT_FLOAT_EQ(Scorpion::GetCooldown(), Scorpion::kSpawnCooldown);
    // With the kind disabled nothing comes out.
    Scorpion::SetCooldown(0.0f);
    // The kind is switched off by the hash of its name. The cool-down was just cleared, so it is
    // not what holds the scorpion back.
    MonstersManager::Instance()->SetCreatureEnabled(HashString("scorpion"), false);
    Scorpion::OnSandDug(vec2i(1, 2));
    EXPECT_EQ(Scorpions(), 2u);
    m_objects->FlushPending();
}

TEST_F(ScorpionTest, AtFullChanceNinetyNineDigsInAHundredLetOneOut)
{
    Paint({"......", "ssssss"});
    world.SetHorizonRow(1);
    CurrentWorld = &world;
    Scorpion::SetSpawnChance(100.0f);
    int32_t made = 0;
    for (int32_t i = 0; i < 400; ++i)
    {
        // Cleared before each dig, or the first scorpion would block the ones after it and the
        // count would say nothing about the draw.
        Scorpion::SetCooldown(0.0f);
        const size_t before = Scorpions();
        Scorpion::OnSandDug(vec2i(i % 6, 1));
        const bool one = Scorpions() > before;
        made += one ? 1 : 0;
        EXPECT_FLOAT_EQ(Scorpion::GetCooldown(), one ? Scorpion::kSpawnCooldown : 0.0f);
    }
    // 99 in 100 of 400 digs is 396. More than 380 leaves room for luck, and fewer than 400 asks
    // for at least one draw that fails.
    EXPECT_GT(made, 380);
    EXPECT_LT(made, 400) << "a draw of 100 makes none";
    m_objects->FlushPending();
}

TEST_F(ScorpionTest, ItTargetsTheNearestDwarfInSightAndOneBehindAWallOnlyWhenAdjacent)
{
    // The rock at (4, 1) stands directly between the scorpion at (3, 1) and the dwarf at (5, 1).
    Paint({"........", "....#...", "########"});
    Scorpion scorpion(String("scorpion"), &world);
    scorpion.LoadParams();
    scorpion.SetCell(3, 1);
    // The home is the cell it was placed on, without a separate call to set it.
    EXPECT_EQ(scorpion.GetHomeCell(), vec2i(3, 1));
    Worker* behindWall = Dwarf(vec2i(5, 1));
    EXPECT_EQ(scorpion.FindTarget(), nullptr) << "the wall hides it";
    Worker* far = Dwarf(vec2i(0, 1));
    // This dwarf is three cells away and the hidden one two, so sight decides before distance
    // does.
    EXPECT_EQ(scorpion.FindTarget(), far);
    EXPECT_EQ(scorpion.GetCandidateCount(), 1);
    // At (4, 0) both column and row differ by one from the scorpion's cell, and the dwarf three
    // cells off is still preferred.
    behindWall->SetCell(4, 0);
    EXPECT_EQ(scorpion.FindTarget(), far) << "a diagonal is not adjacent";
    // Directly above the scorpion, one row away in the same column, so it now beats the distant
    // dwarf.
    Worker* adjacent = Dwarf(vec2i(3, 0));
    EXPECT_EQ(scorpion.FindTarget(), adjacent);
    Worker* outOfRange = Dwarf(vec2i(8, 1));
    (void)outOfRange;
    EXPECT_LE(scorpion.GetCandidateCount(), 3);
    // A hit makes the attacker its target.
    scorpion.ApplyDamage(far, 1.0f, 0);
    // The attacker is three cells away and another dwarf stands next to the scorpion: being hit
    // outweighs distance.
    EXPECT_EQ(scorpion.GetAttackTarget(), far);
    EXPECT_EQ(scorpion.GetActivity(), Scorpion::kActivityFight);
}

TEST_F(ScorpionTest, WithTheColonyGoneItWalksHomeAndItsRecordKeepsItsHome)
{
    Paint({"........", "########"});
    Scorpion scorpion(String("scorpion"), &world);
    scorpion.LoadParams();
    scorpion.SetCell(1, 0);
    // x = 390 is the centre of column 6. Moving the exact position leaves the home at (1, 0), so
    // there is a way to walk.
    scorpion.SetExactPosition(vec2f(6.0f * 60.0f + 30.0f, 30.0f));
    scorpion.SetStateRaw(0);
    scorpion.Dismiss();
    EXPECT_FALSE(scorpion.IsDead()) << "it does not leave";
    EXPECT_EQ(scorpion.GetActivity(), Scorpion::kActivityHome);
    // A second dismissal changes nothing: it is still on its way home.
    scorpion.Dismiss();
    EXPECT_EQ(scorpion.GetActivity(), Scorpion::kActivityHome);

    MemoryByteStream stream;
    scorpion.SaveState(stream);
    EXPECT_EQ(stream.Bytes()[0], 1u);
    Scorpion copy(String("scorpion"), &world);
    copy.LoadParams();
    stream.Rewind();
    // The scope lasts to the end of the test, so the shortened record below is read with the
    // current layout too.
    FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
    ASSERT_TRUE(copy.LoadState(stream));
    // The copy was never placed on a cell, so its home comes from the record.
    EXPECT_EQ(copy.GetHomeCell(), vec2i(1, 0));
    // Starts with the same first byte as a real record and then ends, so the load fails on missing
    // data.
    MemoryByteStream cut(std::vector<uint8_t>{1, 0, 0});
    EXPECT_FALSE(copy.LoadState(cut));
}
