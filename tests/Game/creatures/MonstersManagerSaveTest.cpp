// The creatures' block of the world file: creatures written and read back, kinds the factory now
// refuses skipped by their end offsets, dead and NaN creatures dropped, species' states in their
// order with their version gates, the waves' record inside, and broken blocks refused.
#include "Source/Game/creatures/HostedWavesRecord.h"
#include "Source/Game/creatures/MonstersWaves.h"
#include "core/FileUtils.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/support/CoreLogCapture.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace creaturetest;
using WaveBytes = testsupport::Bytes;
using testsupport::CoreLogCapture;
using testsupport::MemoryByteStream;

namespace
{
class CreatureBlockTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        Creatures(R"(
            <creature name="grunt"><params><ai value="RecordingCreature"/><healt value="10"/></params></creature>
            <creature name="brute"><params><ai value="RecordingCreature"/><healt value="30"/></params></creature>)");
        monsters = MonstersManager::Instance();
        s_written.clear();
        s_read.clear();
    }
    void TearDown() override
    {
        MonstersManager::ClearSpawnStates();
        MonstersWaves::ReleaseInstance();
        CreatureWorldTest::TearDown();
    }
    Creature* Create(const char* kind, const vec2i& cell)
    {
        return monsters->CreateCreature(String(kind), cell, false, nullptr);
    }
    std::vector<uint8_t> Save()
    {
        MemoryByteStream stream;
        EXPECT_TRUE(monsters->SaveState(stream));
        return stream.Bytes();
    }
    std::vector<std::string> Kinds() const
    {
        std::vector<std::string> kinds;
        for (const Creature* creature : monsters->GetCreatures())
            kinds.emplace_back(creature->GetCreatureName().Text().c_str());
        return kinds;
    }

    // A species' spawning state: one int32, its order number.
    template <int N>
    static bool SaveOrder(IByteStream& stream)
    {
        s_written.push_back(N);
        return FileUtils::WriteInt(stream, N);
    }
    template <int N>
    static bool LoadOrder(IByteStream& stream)
    {
        int32_t value = 0;
        if (!FileUtils::ReadInt(stream, value) || value != N)
            return false;
        s_read.push_back(N);
        return true;
    }

    MonstersManager* monsters = nullptr;
    static inline std::vector<int> s_written;
    static inline std::vector<int> s_read;
};
} // namespace

TEST_F(CreatureBlockTest, CreaturesAndTheWavesReadBackAndSaveTheSameBytes)
{
    Creature* grunt = Create("grunt", vec2i(2, 2));
    Create("brute", vec2i(5, 2))->SetLifeTime(40.0f);
    Create("grunt", vec2i(7, 2))->ArmRemoval(1.0f);
    MonstersWaves::Instance()->SetState(true, MonstersWaves::kPhaseAttack, 30.0f);
    MonstersWaves::Instance()->AddLive(grunt);
    const std::vector<uint8_t> bytes = Save();

    MonstersWaves::ReleaseInstance();
    MemoryByteStream in(bytes);
    ASSERT_TRUE(monsters->LoadState(in));
    EXPECT_EQ(in.Position(), bytes.size());
    EXPECT_EQ(Kinds(), (std::vector<std::string>{"grunt", "brute"})) << "a creature pending removal is not saved";
    EXPECT_EQ(monsters->GetCreatures()[0]->GetCell(), vec2i(2, 2));
    EXPECT_FLOAT_EQ(monsters->GetCreatures()[1]->GetLifeTime(), 40.0f);
    ASSERT_EQ(MonstersWaves::Instance()->GetLiveCount(), 1u);
    EXPECT_EQ(MonstersWaves::Instance()->GetLive(0), monsters->GetCreatures()[0]);
    EXPECT_EQ(MonstersWaves::Instance()->GetPhase(), MonstersWaves::kPhaseAttack);
    EXPECT_EQ(Save(), bytes);
}

TEST_F(CreatureBlockTest, ALoadedBlockKeepsTheRegistrysOrderAndTheScenesOrder)
{
    Creature* first = Create("grunt", vec2i(1, 2));
    Create("brute", vec2i(3, 2));
    Create("grunt", vec2i(5, 2));
    Create("brute", vec2i(7, 2));
    // The first one's removal puts the last creature in its place: the registry no longer runs in
    // the order the creatures were made, the scene still does.
    first->AI::Die();
    monsters->Update(1.0f / 60.0f);
    const auto cells = [](const std::vector<const Creature*>& creatures) {
        std::vector<int32_t> columns;
        for (const Creature* creature : creatures)
            columns.push_back(creature->GetCell().x);
        return columns;
    };
    const auto registry = [this] {
        return std::vector<const Creature*>(monsters->GetCreatures().begin(), monsters->GetCreatures().end());
    };
    // The registry's creatures as the scene's lists hold them.
    const auto scene = [this](const std::vector<GameObject*>& list) {
        std::vector<const Creature*> found;
        for (const GameObject* object : list)
            for (const Creature* creature : monsters->GetCreatures())
                if (object == creature && !object->IsDestroyed())
                    found.push_back(creature);
        return found;
    };
    m_objects->Update(1.0f / 60.0f);
    const std::vector<int32_t> registryBefore = cells(registry());
    const std::vector<int32_t> sceneBefore = cells(scene(m_objects->GetObjects()));
    const std::vector<int32_t> bruteBefore = cells(scene(m_objects->FindGameObjectsOfType(typeid(RecordingCreature))));
    ASSERT_EQ(registryBefore, (std::vector<int32_t>{7, 3, 5}));
    ASSERT_EQ(sceneBefore, (std::vector<int32_t>{3, 5, 7}));
    const std::vector<uint8_t> bytes = Save();

    MemoryByteStream in(bytes);
    ASSERT_TRUE(monsters->LoadState(in));
    EXPECT_EQ(cells(registry()), registryBefore) << "the records come back in the registry's order";
    EXPECT_EQ(cells(scene(m_objects->GetObjects())), sceneBefore) << "the scene runs them as before the save";
    EXPECT_EQ(Save(), bytes);
    m_objects->Update(1.0f / 60.0f);
    EXPECT_EQ(cells(scene(m_objects->GetObjects())), sceneBefore) << "and keeps that order once sorted";
    EXPECT_EQ(cells(scene(m_objects->FindGameObjectsOfType(typeid(RecordingCreature)))), bruteBefore);
}

TEST_F(CreatureBlockTest, TheEmptyBlockOfEarlierBuildsStillReads)
{
    Create("grunt", vec2i(2, 2));
    // No record, then the end marker at once: what the world files of earlier builds hold.
    const std::vector<uint8_t> earlier = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0xAB};
    MemoryByteStream in(earlier);
    ASSERT_TRUE(monsters->LoadState(in));
    EXPECT_EQ(in.Position(), 8u) << "the next section starts after the marker";
    EXPECT_TRUE(Kinds().empty());
    EXPECT_FALSE(MonstersWaves::Instance()->IsScheduled());
}

TEST_F(CreatureBlockTest, RefusedKindsAreSkippedAndDeadOrNaNCreaturesDropped)
{
    Create("grunt", vec2i(1, 2));
    Create("brute", vec2i(2, 2));
    Creature* broken = Create("grunt", vec2i(3, 2));
    broken->SetPosition(vec2f(std::numeric_limits<float>::quiet_NaN(), 10.0f));
    Creature* dead = Create("grunt", vec2i(4, 2));
    dead->SetState(AI::kStateDead);
    Creature* last = Create("grunt", vec2i(6, 2));
    MonstersWaves::Instance()->AddLive(last);
    const std::vector<uint8_t> bytes = Save();

    monsters->SetCreatureEnabled(HashString("brute"), false);
    CoreLogCapture log;
    MemoryByteStream in(bytes);
    ASSERT_TRUE(monsters->LoadState(in));
    EXPECT_EQ(Kinds(), (std::vector<std::string>{"grunt", "grunt"}));
    EXPECT_EQ(monsters->GetCreatures()[1]->GetCell(), vec2i(6, 2));
    const std::string hash = std::to_string(HashString("grunt").Hash());
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"MonstersManager::LoadState: object is unavailable 'brute'",
                                        "remove NaN creature: " + hash + ".", "remove NaN creature: " + hash + "."}));
    // The wave's creature is the one its record made, not the one now at its old place.
    ASSERT_EQ(MonstersWaves::Instance()->GetLiveCount(), 1u);
    EXPECT_EQ(MonstersWaves::Instance()->GetLive(0), monsters->GetCreatures()[1]);
}

TEST_F(CreatureBlockTest, AStateThatCannotBeReadIsLoggedAndTheCreatureKept)
{
    // A record whose skin name is longer than any name may be: the creature's fields up to the
    // skin (49 bytes), then a length of 5000.
    WaveBytes block;
    block.I32(1);
    const int32_t start = static_cast<int32_t>(block.v.size());
    block.I32(start + 4 + 10 + 49 + 4).Str("grunt").Zeros(49).I32(5000);
    WaveBytes waves;
    {
        MemoryByteStream stream;
        MonstersWaves::Instance()->SaveState(stream);
        // The hosted game's wave record follows where the running game registered it.
        if (HostedWavesRecord::save)
            HostedWavesRecord::save(stream);
        waves.Append(stream.Bytes());
    }
    block.Append(waves.v).I32(0x7FFFFFFF);
    CoreLogCapture log;
    MemoryByteStream in(block.v);
    ASSERT_TRUE(monsters->LoadState(in));
    EXPECT_EQ(Kinds(), (std::vector<std::string>{"grunt"}));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"MonstersManager::LoadState: Can`t load state for item 'grunt'"}));
}

TEST_F(CreatureBlockTest, SpeciesStatesRunInTheirOrderAndByTheirVersions)
{
    MonstersManager::RegisterSpawnState(MonstersManager::kSpawnStateLarva, 151, &SaveOrder<14>, &LoadOrder<14>);
    MonstersManager::RegisterSpawnState(MonstersManager::kSpawnStateAnimal, 0, &SaveOrder<3>, &LoadOrder<3>);
    MonstersManager::RegisterSpawnState(MonstersManager::kSpawnStateFrostling, 134, &SaveOrder<13>, &LoadOrder<13>);
    const std::vector<uint8_t> bytes = Save();
    EXPECT_EQ(s_written, (std::vector<int>{3, 13, 14}));
    MemoryByteStream in(bytes);
    ASSERT_TRUE(monsters->LoadState(in));
    EXPECT_EQ(s_read, (std::vector<int>{3, 13, 14}));

    // A file of version 150 has no Larva state: the waves follow the Frostling's.
    MemoryByteStream waves;
    MonstersWaves::Instance()->SaveState(waves);
    WaveBytes old;
    old.I32(0).I32(3).I32(13);
    // The waves' record of version 150: the two skipped fields, no speeds and no groups.
    old.I32(0).I32(0).I32(0).I32(0).Zeros(8).U8(0).I32(0).F32(0.0f).F32(0.0f).Zeros(8).I32(0).I32(0).U8(0);
    old.I32(0).I32(0).I32(0x7FFFFFFF).I32(0x7FFFFFFF);
    s_read.clear();
    FileUtils::LoadVersionScope version(150);
    MemoryByteStream oldIn(old.v);
    ASSERT_TRUE(monsters->LoadState(oldIn));
    EXPECT_EQ(oldIn.Position(), old.v.size());
    EXPECT_EQ(s_read, (std::vector<int>{3, 13}));
}

TEST_F(CreatureBlockTest, BrokenBlocksAreRefused)
{
    struct Case
    {
        const char* what;
        WaveBytes bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", WaveBytes{}});
    cases.push_back({"a count beyond the stream", WaveBytes().I32(1000).I32(0)});
    cases.push_back({"a negative count", WaveBytes().I32(-1).I32(0)});
    cases.push_back({"an end offset beyond the stream", WaveBytes().I32(1).I32(5000).Str("grunt").Zeros(8)});
    cases.push_back({"an end offset before its record", WaveBytes().I32(1).I32(2).Str("grunt").Zeros(8)});
    cases.push_back({"a kind name too long", WaveBytes().I32(1).I32(5030).I32(5000).Zeros(5022)});
    cases.push_back({"no waves' record", WaveBytes().I32(0)});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MemoryByteStream in(c.bytes.v);
        EXPECT_FALSE(monsters->LoadState(in));
    }
}

// The start menu drops the monsters from the registry while they still stand in its world; a
// block read afterwards (the menu's "Continue") switches them off with the registry's own, so no
// copy stands frozen beside the loaded record. The rest of the world is left as it is.
TEST_F(CreatureBlockTest, MonstersTheMenuDroppedGoWhenABlockIsRead)
{
    auto* monster = static_cast<RecordingCreature*>(Create("grunt", vec2i(2, 2)));
    monster->SetTypeCode(MonstersManager::kCategoryMonster | 1);
    Creature* animal = Create("brute", vec2i(4, 2));
    const std::vector<uint8_t> bytes = Save();

    monsters->DropFlaggedCreatures(static_cast<uint32_t>(MonstersManager::kCategoryMonster));
    ASSERT_EQ(monsters->GetCreatures(), (std::vector<Creature*>{animal}));
    EXPECT_TRUE(monster->IsActiveSelf()) << "the menu's world keeps showing it";

    MemoryByteStream in(bytes);
    ASSERT_TRUE(monsters->LoadState(in));
    EXPECT_FALSE(monster->IsActiveSelf()) << "the dropped monster went with the old world";
    EXPECT_FALSE(animal->IsActiveSelf());
    EXPECT_EQ(Kinds(), (std::vector<std::string>{"grunt", "brute"})) << "the file's creatures, once each";
    // A second read finds no dropped monster left to remove.
    MemoryByteStream again(bytes);
    ASSERT_TRUE(monsters->LoadState(again));
    EXPECT_EQ(Kinds(), (std::vector<std::string>{"grunt", "brute"}));
}
