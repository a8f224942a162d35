// The spark: a strike's damage, place and time; chains by jump count with falling strength, steps
// that find nobody, sight and the point itself; the creation record and the load that drops it.
#include "Source/Game/combat/MSpark.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/NetRecordBytes.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/world/WorldCell.h"
#include "core/Config.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <vector>

namespace
{
// An attackable creature on the quadtree's creature layer at a cell's centre.
class SparkBody : public GameObject, public IEnemyBase
{
public:
    SparkBody(int32_t x, int32_t y) : GameObject(true, false)
    {
        // The search for the next target looks on this layer; a body without it would never be
        // jumped to.
        SetLayerMask(MSpark::kCreatureLayer);
        GetTransform()->SetCell(x, y);
        // One cell wide and anchored at its middle, so the box covers the cell around the
        // position.
        GetSizeRect() = BBox(GetTransform()->GetPosition(), vec2f(40.0f, 40.0f), vec2f(0.5f, 0.5f));
        SetTypeCode(IEnemyBase::kCategoryCreature);
    }
    void ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind) override
    {
        // The base adds up the damage that GetDamageTaken reports; the override just records the
        // kind as well.
        IEnemyBase::ApplyDamage(attacker, amount, kind);
        lastKind = kind;
    }
    bool IsPenned() const override { return penned; }
    int32_t lastKind = -1;
    bool penned = false;
};

class MSparkTest : public worldtest::WorldDataTest
{
protected:
    // The order matters: blocks and items must be loaded before the world is used, and the
    // managers come last, once the cell size is set.
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources("");
        Blocks(R"(<block name="rock"/>)");
        LoadResourcesAndBlocks();
        dir.Write("data/items.xml",
                  R"(<items><item name="spark" properties="magic_spark,creature=creature,healt=-10"/>)"
                  R"(<item name="crate"/></items>)");
        world.LoadItems(String("data/items.xml"));
        world.Create(20, 10);
        // Objects and world must agree on the cell size, or positions and cells would not match.
        Config::Instance()->blocksize = world.GetCellSize();
        manager = new GameObjectManager();
        EnemyManager::Instance();
    }
    void TearDown() override
    {
        // The world lets go of its sparks while the managers still exist, and the managers go
        // after that.
        world.ClearContents();
        delete GameObjectManager::InstanceIfExists();
        EnemyManager::ReleaseInstance();
        Config::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    Item* Spark() { return world.FindItem(HashString("spark")); }
    SparkBody* Body(int32_t x, int32_t y)
    {
        auto* body = new SparkBody(x, y);
        // New objects wait in a pending list. Without the flush a search made right after this
        // would miss the body.
        manager->FlushPending();
        return body;
    }
    std::vector<MSpark*> Sparks() const
    {
        std::vector<MSpark*> found;
        // The world owns the sparks; the raw pointers returned are good only while it holds them.
        // Finished ones are left out, those merely marked for removal are not.
        for (const Ref<ItemEntity>& entity : world.GetItemEntities())
            if (auto* spark = dynamic_cast<MSpark*>(entity.Get()); spark && !spark->IsFinished())
                found.push_back(spark);
        return found;
    }
    // With cells of 40, cell (1, 2) has its centre at (60, 100).
    vec2f Centre(int32_t x, int32_t y) const { return vec2f((x + 0.5f) * 40.0f, (y + 0.5f) * 40.0f); }
    GameObjectManager* manager = nullptr;
};

TEST_F(MSparkTest, AStrikeHurtsOnceFromTheExactPointAndLastsATenthOfASecondThrice)
{
    SparkBody* target = Body(6, 2);
    // Off the cell's centre, which would be (100, 100), so a spark snapped to its cell would show
    // below.
    const vec2f from(83.0f, 95.0f);
    ASSERT_TRUE(MSpark::Strike(from, target, Spark(), nullptr, true, 1.5f));
    // The template's -10 counts by its size: 10 * 1.5 = 15.
    EXPECT_FLOAT_EQ(target->GetDamageTaken(), 15.0f) << "|healt| x factor";
    EXPECT_EQ(target->lastKind, MSpark::kDamageKind);
    ASSERT_EQ(Sparks().size(), 1u);
    MSpark* spark = Sparks()[0];
    EXPECT_EQ(spark->GetTransform()->GetPosition(), from);
    EXPECT_EQ(spark->GetTarget(), target);
    EXPECT_FLOAT_EQ(spark->GetCountdown(), MSpark::kStrikeSeconds);
    // The light stands at the target.
    EXPECT_EQ(spark->GetPosition(40), target->GetPosition());
    spark->Update(0.1f);
    EXPECT_NE(spark->GetStrip(), nullptr);
    EXPECT_FALSE(spark->IsRemoveMarked());
    // 0.1 + 0.25 = 0.35 s is past the strike's time. The damage stays at 15 because it is dealt by
    // the strike itself and not by updates.
    spark->Update(0.25f);
    EXPECT_TRUE(spark->IsRemoveMarked());
    EXPECT_FLOAT_EQ(target->GetDamageTaken(), 15.0f) << "the strip only shows";
    // No target, no template, or a template of another class: nothing.
    EXPECT_FALSE(MSpark::Strike(from, nullptr, Spark(), nullptr, false, 1.0f));
    EXPECT_FALSE(MSpark::Strike(from, target, nullptr, nullptr, false, 1.0f));
    EXPECT_FALSE(MSpark::Strike(from, target, world.FindItem(HashString("crate")), nullptr, false, 1.0f));
    // The one left is the first strike's spark, marked but still in the world; the three refused
    // strikes added none.
    EXPECT_EQ(Sparks().size(), 1u);
}

TEST_F(MSparkTest, AChainJumpsToTheNearestNewTargetsWithFallingStrength)
{
    struct Case
    {
        // Counts the strikes including the first, so 1 hits the first target alone.
        int32_t jumps;
        std::vector<float> damage; // of first, second, third
    };
    // Each case in its own rows, three rows apart: out of each other's reach of 2 cells.
    int32_t row = 0;
    // Runs on over the cases, since sparks of earlier rows are still in the world.
    size_t sparks = 0;
    // Each jump keeps 0.8 of the strength: 10, 8, 6.4. Five jumps with three bodies end after the
    // third, as nobody is struck twice.
    for (const Case& c : {Case{1, {10.0f, 0.0f, 0.0f}}, Case{2, {10.0f, 8.0f, 0.0f}}, Case{3, {10.0f, 8.0f, 6.4f}},
                          Case{5, {10.0f, 8.0f, 6.4f}}})
    {
        SparkBody* first = Body(3, row);
        SparkBody* second = Body(5, row);
        SparkBody* third = Body(7, row);
        // The bodies stand two cells apart, just in reach of the next. From the first, the third
        // is four cells away and can only be reached through the second.
        ASSERT_TRUE(MSpark::Chain(Centre(1, row), first, Spark(), nullptr, c.jumps, 2, 1.0f));
        const std::vector<float> dealt{first->GetDamageTaken(), second->GetDamageTaken(), third->GetDamageTaken()};
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(dealt[i], c.damage[i], 1e-4f) << c.jumps << " " << i;
        sparks += static_cast<size_t>(std::min(c.jumps, 3));
        EXPECT_EQ(Sparks().size(), sparks) << "one spark per strike";
        row += 3;
    }
}

TEST_F(MSparkTest, AStepThatFindsNobodyEndsTheJumpsAndWallsAndPensKeepTargetsOut)
{
    SparkBody* first = Body(3, 2);
    SparkBody* far = Body(8, 2);    // beyond 3 cells
    SparkBody* behind = Body(3, 5); // 3 rows down, behind rock
    SparkBody* penned = Body(2, 2);
    // The nearest body of all, so it would be struck next if pens were not respected.
    penned->penned = true;
    const int32_t rock = world.FindBlockTypeIndex(HashString("rock"));
    // The whole row is filled so that no line of sight passes beside the rock.
    for (int32_t x = 0; x < 20; ++x)
        world.GetCell(x, 4)->front = static_cast<int16_t>(rock);
    // Three jumps are left after the first strike, but with nobody to take the next one the chain
    // stops instead of searching on.
    ASSERT_TRUE(MSpark::Chain(Centre(1, 2), first, Spark(), nullptr, 4, 3, 1.0f));
    EXPECT_FLOAT_EQ(first->GetDamageTaken(), 10.0f);
    for (SparkBody* other : {far, behind, penned})
        EXPECT_FLOAT_EQ(other->GetDamageTaken(), 0.0f);
    EXPECT_EQ(Sparks().size(), 1u);
    // Without the rock the one below is in sight and in reach.
    for (int32_t x = 0; x < 20; ++x)
        world.GetCell(x, 4)->front = -1;
    // Exactly three rows away still counts as in reach. The penned body is nearer and is passed
    // over again.
    EXPECT_EQ(MSpark::FindNextTarget(first->GetPosition(), 3, {first}, Spark()), behind);
    // A candidate at the very point is taken without the sight test.
    std::vector<IEnemyBase*> hit{first};
    // With a reach of 0 only a body at the point itself can match, so the pen alone decides
    // between this result and the one after it is opened.
    EXPECT_EQ(MSpark::FindNextTarget(penned->GetPosition(), 0, hit, Spark()), nullptr) << "penned";
    penned->penned = false;
    EXPECT_EQ(MSpark::FindNextTarget(penned->GetPosition(), 0, hit, Spark()), penned);
}

TEST_F(MSparkTest, TheCreationRecordCarriesTargetAndCountdownAndRefusesBadNumbers)
{
    SparkBody* target = Body(6, 2);
    target->SetIdentity(new BaseIdentifierItem());
    target->GetIdentity()->SetIdentifier(0x0000000200000007ull);
    // The id was set after the body had joined the registry, so the order is renewed before the
    // record's id is looked up.
    EnemyManager::Instance()->SortRegistry();
    ASSERT_TRUE(MSpark::Strike(Centre(1, 1), target, Spark(), nullptr, false, 1.0f));
    std::array<uint8_t, 16> record{};
    // One byte short of the record: nothing is written and 0 comes back, not a partial record.
    EXPECT_EQ(Sparks()[0]->WriteSpawnData(record.data(), 15), 0u);
    ASSERT_EQ(Sparks()[0]->WriteSpawnData(record.data(), record.size()), MSpark::kSpawnDataSize);
    // The layout is 8 bytes of id, 4 of countdown and 4 of a number that is 0 here, 16 in all.
    EXPECT_EQ(NetBytes::GetU64(record.data()), 0x0000000200000007ull);
    EXPECT_FLOAT_EQ(NetBytes::GetF32(record.data() + 8), MSpark::kStrikeSeconds);
    EXPECT_EQ(NetBytes::GetI32(record.data() + 12), 0);

    Ref<MSpark> copy(new MSpark());
    ASSERT_TRUE(copy->ReadSpawnData(record.data(), record.size()));
    EXPECT_EQ(copy->GetTarget(), target);
    EXPECT_FLOAT_EQ(copy->GetCountdown(), MSpark::kStrikeSeconds);
    EXPECT_FALSE(copy->ReadSpawnData(record.data(), 15));
    // A countdown that is not a number would never compare as run out, so the record is refused
    // and the old countdown stays.
    NetBytes::PutF32(record.data() + 8, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(copy->ReadSpawnData(record.data(), record.size()));
    EXPECT_FLOAT_EQ(copy->GetCountdown(), MSpark::kStrikeSeconds);
    // A valid countdown again, so that only the id is in question.
    NetBytes::PutF32(record.data() + 8, 0.2f);
    NetBytes::PutU64(record.data(), 99);
    ASSERT_TRUE(copy->ReadSpawnData(record.data(), record.size()));
    // The copy held a target from the first read; it must be cleared, not kept.
    EXPECT_EQ(copy->GetTarget(), nullptr) << "an unknown id is no target";

    // A loaded spark goes at once.
    testsupport::MemoryByteStream stream;
    Sparks()[0]->SaveState(stream);
    testsupport::MemoryByteStream in(stream.Bytes());
    Ref<MSpark> loaded(new MSpark());
    // The load succeeds and only marks the spark, so a saved spark does not make the loading of a
    // game fail.
    EXPECT_TRUE(loaded->LoadState(in));
    EXPECT_TRUE(loaded->IsRemoveMarked());
}
} // namespace
