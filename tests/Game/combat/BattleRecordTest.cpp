// The combat record of a creature: the round trip, the older layouts as literal bytes (no lists
// and no target id at version 60, 4-byte ids before 64-bit ids, no combat record in the versions
// this game wrote before it kept one), counts that do not fit, and a target id that names nothing.
#include "Source/Game/combat/Battle.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/objects/WorldClock.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "tests/Game/objects/ObjectTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using testsupport::MemoryByteStream;

namespace
{
struct RecordBytes
{
    std::vector<uint8_t> data;
    RecordBytes& I32(int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        return *this;
    }
    // An id: 4 bytes before 64-bit ids, else 8, low word first.
    RecordBytes& Id(uint64_t v, bool wide)
    {
        return wide ? I32(static_cast<int32_t>(v)).I32(static_cast<int32_t>(v >> 32)) : I32(static_cast<int32_t>(v));
    }
    RecordBytes& Raw(const std::vector<uint8_t>& more)
    {
        data.insert(data.end(), more.begin(), more.end());
        return *this;
    }
};

class BattleRecordTest : public objtest::ObjectTest
{
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        // Every attackable joins the registry as it is made.
        EnemyManager::Instance();
        WorldClock = 40.0f;
        Config::Instance()->doagaintime = 2.0f;
    }
    void TearDown() override
    {
        WorldClock = 0.0f;
        EnemyManager::ReleaseInstance();
        ObjectTest::TearDown();
    }
    static std::vector<uint8_t> Save(Battle& creature)
    {
        MemoryByteStream out;
        creature.SaveState(out);
        return out.Bytes();
    }
};
} // namespace

TEST_F(BattleRecordTest, TheRecordLoadsBackAndSavesTheSameBytes)
{
    Battle creature;
    creature.SetIdentity(new BaseIdentifierItem(0x500));
    Battle given(String(), nullptr);
    given.SetIdentity(new BaseIdentifierItem(0x1122334455ull));
    Battle target;
    target.SetIdentity(new BaseIdentifierItem(0x77));
    creature.IgnoreTarget(&given);
    creature.NoteFleeSeen(&given);
    creature.SetAttackTarget(&target);
    creature.SetCandidateCount(3);
    // It was attacking when saved: the target it finds again is kept.
    creature.SetActivity(AI::kActivityAttack);
    creature.SetStateRaw(AI::kStateAttacking);
    const std::vector<uint8_t> bytes = Save(creature);

    Battle loaded;
    MemoryByteStream in(bytes);
    ASSERT_TRUE(loaded.LoadState(in));
    EXPECT_TRUE(loaded.GetIgnoreList().empty()) << "the given-up entries are read and dropped";
    ASSERT_EQ(loaded.GetFleeList().size(), 1u);
    EXPECT_EQ(loaded.GetFleeList()[0].id, 0x1122334455ull);
    EXPECT_EQ(loaded.GetFleeList()[0].object, nullptr);
    EXPECT_FLOAT_EQ(loaded.GetFleeList()[0].time, 40.0f);
    EXPECT_FLOAT_EQ(loaded.GetFleeList()[0].keepTime, 2.0f);
    EXPECT_EQ(loaded.GetSavedTargetId(), 0x77u);
    EXPECT_EQ(loaded.GetCandidateCount(), 3);

    // Saved again before its first cycle, the record is the same but for the given-up entries.
    Battle expected;
    expected.SetIdentity(new BaseIdentifierItem(0x500));
    expected.NoteFleeSeen(&given);
    expected.SetAttackTarget(&target);
    expected.SetCandidateCount(3);
    expected.SetActivity(AI::kActivityAttack);
    expected.SetStateRaw(AI::kStateAttacking);
    // The combat part: two counts, one flee entry, the target id, the candidates, the end value.
    constexpr size_t kCombatPart = 4 + 4 + 16 + 8 + 4 + 4;
    const std::vector<uint8_t> again = Save(loaded);
    const std::vector<uint8_t> wanted = Save(expected);
    ASSERT_GE(again.size(), kCombatPart);
    ASSERT_GE(wanted.size(), kCombatPart);
    EXPECT_TRUE(std::equal(again.begin(), again.begin() + kCombatPart, wanted.begin()));

    // The first cycle finds the target again by its id.
    loaded.UpdateBattle(Battle::kDefaultThinkInterval);
    EXPECT_EQ(loaded.GetAttackTarget(), &target);
}

TEST_F(BattleRecordTest, ATargetIdThatNamesNothingIsDropped)
{
    Battle creature;
    Battle target;
    target.SetIdentity(new BaseIdentifierItem(0x99));
    creature.SetAttackTarget(&target);
    creature.SetActivity(AI::kActivityAttack);
    creature.SetStateRaw(AI::kStateAttacking);
    const std::vector<uint8_t> bytes = Save(creature);
    EnemyManager::Instance()->RemoveActive(&target);
    Battle loaded;
    MemoryByteStream in(bytes);
    ASSERT_TRUE(loaded.LoadState(in));
    loaded.UpdateBattle(Battle::kDefaultThinkInterval);
    EXPECT_EQ(loaded.GetAttackTarget(), nullptr);
    EnemyManager::Instance()->AddActive(&target);
}

TEST_F(BattleRecordTest, OlderLayoutsReadTheCombatPartTheirVersionWrote)
{
    // The combat part alone: the creature record after it is missing, so the load fails there,
    // having read exactly the combat part.
    struct Case
    {
        const char* what;
        int version;
        bool lists;
        bool wideIds;
    };
    const Case cases[] = {
        {"version 60: no lists, no target id", SaveVersion::kCombatLists - 1, false, false},
        {"version 61: lists and the target id", SaveVersion::kCombatLists, true, false},
        {"version 62: the attackable record follows (empty before its identity)", SaveVersion::kCombatEnemyRecord, true,
         false},
        {"64-bit ids", SaveVersion::kObjectId64, true, true},
    };
    for (const Case& c : cases)
    {
        RecordBytes b;
        if (c.lists)
        {
            b.I32(1).Id(5, c.wideIds).I32(1).I32(2);
            b.I32(2).Id(6, c.wideIds).I32(3).I32(4).Id(7, c.wideIds).I32(5).I32(6);
            b.Id(0x44, c.wideIds);
        }
        b.I32(9).I32(0x7FFFFFFF);
        if (c.version >= SaveVersion::kEnemyIdentity)
        {
            MemoryByteStream enemy;
            Battle blank;
            blank.SaveEnemyState(enemy);
            b.Raw(enemy.Bytes());
        }
        Battle creature;
        FileUtils::LoadVersionScope scope(c.version);
        MemoryByteStream in(b.data);
        EXPECT_FALSE(creature.LoadState(in)) << c.what;
        EXPECT_EQ(in.Position(), b.data.size()) << c.what;
        EXPECT_EQ(creature.GetCandidateCount(), 9) << c.what;
        EXPECT_TRUE(creature.GetIgnoreList().empty()) << c.what;
        EXPECT_EQ(creature.GetFleeList().size(), c.lists ? 2u : 0u) << c.what;
        EXPECT_EQ(creature.GetSavedTargetId(), c.lists ? 0x44u : 0u) << c.what;
        if (c.lists)
        {
            EXPECT_EQ(creature.GetFleeList()[1].cell, vec2i(5, 6)) << c.what;
        }
    }
}

TEST_F(BattleRecordTest, ThisProjectsFilesBeforeTheRecordCarryTheCreatureRecordAlone)
{
    Battle original;
    original.SetHealth(7.0f);
    MemoryByteStream creatureOnly;
    original.AI::SaveState(creatureOnly);
    for (const int version : {SaveVersion::kCombatRecordMissing, SaveVersion::kCombatRecord - 1})
    {
        Battle loaded;
        FileUtils::LoadVersionScope scope(version);
        MemoryByteStream in(creatureOnly.Bytes());
        ASSERT_TRUE(loaded.LoadState(in)) << version;
        EXPECT_FLOAT_EQ(loaded.AI::GetHealth(), 7.0f) << version;
    }
}

TEST_F(BattleRecordTest, ACountThatDoesNotFitTheRecordFailsTheLoad)
{
    for (const int32_t count : {-1, 2, 0x7FFFFFFF})
    {
        RecordBytes b;
        b.I32(count).Id(5, true).I32(1).I32(2);
        Battle creature;
        MemoryByteStream in(b.data);
        EXPECT_FALSE(creature.LoadState(in)) << count;
        EXPECT_TRUE(creature.GetFleeList().empty());
    }
}
