// The elf mine table: the resources it takes and refuses, its work time by the resource's value
// and its elf's distance, the scan and the light at the nearest deposit, an empty scan, its elf's
// speech by distance, a click while it works, and its record with a load during work.
#include "Source/Game/buildings/ElfMineTableBehaviour.h"
#include "Source/Game/buildings/IElfMineTableHost.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/AnimationBehaviour.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "framework/engXml.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::Bytes;
using testsupport::MemoryByteStream;

namespace
{
// "on" and "off" last half a second; "idle" and "active" loop.
const char* const kTableJson = R"({
  "bones": [{"name": "root"}],
  "animations": [
    {"name": "idle", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}]},
    {"name": "on", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 0}]}]},
    {"name": "active", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}]},
    {"name": "off", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 0}]}]}
  ]
})";

// The durations are seconds for a resource of value 1, and the radius is in cells. The name
// "unknown" has no definition in the test's resources, which lets a test see that such a name is
// dropped from the list.
const char* const kTableParams = R"(<config>
    <elf_near_duration value="10"/><common_duration value="60"/><operator_radius value="3"/>
    <valid_resources value="ore,gold,unknown"/><operator_tag value="table_elf"/>
    <operator_hint value="hint"/><operator_error value="error"/><light_magic value="light"/>
    <slots value="resource"/></config>)";

// Both 32-bit halves are non-zero, so an id cut to four bytes on its way through the table or its
// record would no longer compare equal.
constexpr uint64_t kElfId = 0x0000000500000003ull;
// A quarter of a second is exact in binary, so sums of steps carry no rounding: 80 steps are
// exactly 20 seconds. The half-second animations take two steps.
constexpr float kTableFrame = 0.25f;

// What the table asked of the game.
class RecordingTableHost final : public IElfMineTableHost
{
public:
    bool Say(GameObject& speaker, const String& text, bool force) override
    {
        (void)speaker;
        // A forced line is marked with a trailing "!", so one comparison of the list checks both
        // the text and the force flag.
        said.push_back(std::string(text.c_str()) + (force ? "!" : ""));
        return true;
    }
    // Only the target is noted and the elf is not moved. An elf placed outside the radius
    // therefore stays outside for the whole run, and the expected work time does not change on the
    // way.
    void SetTargetCell(GameObject& creature, const CellPos& cell) override
    {
        (void)creature;
        targets.push_back(cell);
    }
    void ScrollCameraToCell(const CellPos& cell) override { camera.push_back(cell); }

    std::vector<std::string> said;
    std::vector<CellPos> targets;
    std::vector<CellPos> camera;
};

// Being both a behaviour and an enemy, it can be attached to a game object and also entered in the
// enemy manager's active list, which is what PlaceElf does with it.
class TableElf : public GameBehaviour, public IEnemyBase
{
};

// Runs a real table with its animation in a small world, while the recording host stands in for
// speech, creature targets and the camera. A click with an accepted resource takes the animation
// from "idle" through "on" to "active", then "off" and back to "idle"; the tests measure the work
// by stepping between these states. PlaceElf comes before MakeTable when the table should find its
// operator at the start.
class ElfMineTableTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // Drops an animator left from before, so that the next one is created after this test's
        // animation files have been written.
        SpineAnimator::ReleaseInstance();
        dir.Write("spine/table/table.json", kTableJson);
        dir.Write("data/SpineAnimations.xml",
                  R"(<animations><table path="spine/table" json="table.json"/></animations>)");
        // The shop cost is the value that sets the work time, 3 for ore and 1 for gold. Stone is
        // defined but missing from the table's valid resources, which makes it the one to refuse.
        Resources(R"(<resource name="ore" shop_cost="3"/><resource name="gold" shop_cost="1"/>
                     <resource name="stone"/>)");
        Blocks(R"(<block name="orevein" resource="ore" properties="resource"/><block name="rock"/>)");
        LoadResourcesAndBlocks();
        world.Create(40, 40);
        // The host is a global setting; the earlier one is kept here so that TearDown can put it
        // back.
        m_previous = IElfMineTableHost::Get();
        IElfMineTableHost::Set(&host);
        GameObjectManager::Instance();
        // Every resource starts with a stock of five, so a test can tell a click that took one
        // from a click that took nothing.
        VoduvResource::FindByName(HashString("ore"))->SetStockCount(5);
        VoduvResource::FindByName(HashString("gold"))->SetStockCount(5);
        VoduvResource::FindByName(HashString("stone"))->SetStockCount(5);
    }
    void TearDown() override
    {
        // The elf leaves the active list while its object still exists, because the next step
        // deletes the object manager.
        if (elf)
            EnemyManager::Instance()->RemoveActive(elf);
        delete GameObjectManager::InstanceIfExists();
        EnemyManager::ReleaseInstance();
        // The skeleton reference is given up before the animator is released.
        skeleton = nullptr;
        SpineAnimator::ReleaseInstance();
        // The recording host is a member of this fixture, so the global pointer must stop
        // referring to it before the fixture is destroyed.
        IElfMineTableHost::Set(m_previous);
        WorldDataTest::TearDown();
    }
    // The centre of a cell in pixels at 60 a cell; column 10 gives 10 * 60 + 30 = 630.
    static vec2f Centre(int32_t x, int32_t y) { return vec2f(x * 60.0f + 30.0f, y * 60.0f + 30.0f); }
    // The elf operator at the cell.
    void PlaceElf(int32_t x, int32_t y)
    {
        auto* object = new GameObject(String("elf"), true, false);
        object->SetWorld(&world);
        // This tag equals operator_tag in the table's parameters and is how the table tells its
        // operator from other creatures.
        object->AddTag(HashString("table_elf"));
        object->SetLayerMask(0x18);
        // The table stores this identity as its operator id and writes it to its record.
        object->SetIdentity(new BaseIdentifierItem(kElfId));
        object->GetTransform()->SetPosition(Centre(x, y));
        elf = new TableElf();
        object->AddComponent(elf);
        EnemyManager::Instance()->AddActive(elf);
    }
    void MoveElf(int32_t x, int32_t y) { elf->GetOwner()->GetTransform()->SetPosition(Centre(x, y)); }
    // The table at (10, 10) with its animation, awoken and started.
    ElfMineTableBehaviour* MakeTable(bool start = true)
    {
        auto* object = new GameObject(String("table"), true, true);
        object->SetWorld(&world);
        object->GetTransform()->SetPosition(Centre(10, 10));
        skeleton = Ref<SpineAnimationEntity>(new SpineAnimationEntity(String("table")));
        // The skeleton has no place on a screen here, so it is told to update regardless.
        skeleton->SetAlwaysUpdate(true);
        animation = new AnimationBehaviour();
        // The idle refuses to interrupt a work, so that a table loaded while working goes on.
        engXml states;
        EXPECT_TRUE(states.Parse(R"(<states>
            <state name="idle" ani="idle" loop="true" denied="on,active"/>
            <state name="on" ani="on" next="active"/>
            <state name="active" ani="active" loop="true"/>
            <state name="off" ani="off" next="idle"/></states>)"));
        animation->LoadStates(states.GetRoot());
        animation->SetSkeleton(skeleton.Get());
        // The animation is attached before the table, so it is already on the object when the
        // table awakes and looks for it.
        object->AddComponent(animation);
        auto* table = new ElfMineTableBehaviour();
        table->SetConfigText(String(kTableParams));
        object->AddComponent(table);
        // A step of no time awakes and starts the table without using up any of its timers. With
        // start false the caller does this work itself, which leaves room to load a record before
        // the first update.
        if (start)
            Step(0.0f);
        return table;
    }
    void Step(float dt = kTableFrame)
    {
        // The skeleton advances before the game objects, so an animation that ends in this step is
        // already finished when the behaviours look at it.
        if (skeleton)
            skeleton->Update(dt, true);
        GameObjectManager::Instance()->Update(dt);
    }
    // Steps until the animation is in the state; the seconds it took (-1 when it never got there).
    float StepUntil(const char* state, float limit = 400.0f)
    {
        float t = 0.0f;
        // Gives 0 when the state is already current. The limit of 400 seconds is far above the
        // longest work time used here, 90 seconds, so a table that hangs makes the test fail
        // instead of running on.
        while (animation->GetCurrentState().Hash() != HashString(state).Hash())
        {
            if (t > limit)
                return -1.0f;
            Step();
            t += kTableFrame;
        }
        return t;
    }
    void Hide(int32_t x, int32_t y, const char* block)
    {
        WorldCell* cell = world.GetCell(x, y);
        // A block in the front layer is what makes the cell hidden; for "orevein" it also carries
        // the ore that the scan looks for.
        cell->front = static_cast<int16_t>(Block(block).id);
    }
    int32_t Index(const char* name) const { return world.FindResourceIndex(HashString(name)); }
    int32_t Stock(const char* name) const { return VoduvResource::FindByName(HashString(name))->GetStockCount(); }

    RecordingTableHost host;
    TableElf* elf = nullptr;
    Ref<SpineAnimationEntity> skeleton;
    AnimationBehaviour* animation = nullptr;

private:
    IElfMineTableHost* m_previous = nullptr;
};

TEST_F(ElfMineTableTest, ReadsItsParametersFindsItsElfAndStandsIdle)
{
    PlaceElf(11, 10);
    ElfMineTableBehaviour* table = MakeTable();
    // The list holds world resource indices in the order of the parameter text.
    EXPECT_EQ(table->GetValidResources(), (std::vector<int32_t>{Index("ore"), Index("gold")}))
        << "a name without a definition is dropped";
    EXPECT_EQ(table->GetAnimation(), animation);
    EXPECT_EQ(animation->GetCurrentState().Text(), String("idle"));
    EXPECT_EQ(table->GetOperatorId(), kElfId);
    EXPECT_FALSE(table->IsActive());
    EXPECT_TRUE(table->GetOwner()->HasTag(HashString("dig_obstacle")) == false)
        << "the tag belongs to the table's placed entity, which this object is not";
}

TEST_F(ElfMineTableTest, ClicksOnOtherCellsOrWithoutResourceAreNotTaken)
{
    ElfMineTableBehaviour* table = MakeTable();
    // An index of -1 stands for a click with no resource in hand. The second click has a valid
    // resource but hits the cell next to the table.
    EXPECT_FALSE(table->OnClickCell(CellPos{10, 10}, -1));
    EXPECT_FALSE(table->OnClickCell(CellPos{11, 10}, Index("ore")));
    EXPECT_EQ(Stock("ore"), 5);
}

TEST_F(ElfMineTableTest, ARefusedResourceMakesTheElfComplainAndTakesNothing)
{
    PlaceElf(11, 10);
    ElfMineTableBehaviour* table = MakeTable();
    // The click is taken even though the resource is refused; only the stock, the empty choice and
    // the forced error line show the refusal.
    EXPECT_TRUE(table->OnClickCell(CellPos{10, 10}, Index("stone")));
    EXPECT_EQ(Stock("stone"), 5);
    EXPECT_EQ(table->GetChosenResource(), nullptr);
    EXPECT_EQ(host.said, (std::vector<std::string>{"error!"}));
    // Without stock the click is still taken, and nothing starts.
    VoduvResource::FindByName(HashString("gold"))->SetStockCount(0);
    EXPECT_TRUE(table->OnClickCell(CellPos{10, 10}, Index("gold")));
    EXPECT_EQ(table->GetChosenResource(), nullptr);
    EXPECT_EQ(animation->GetCurrentState().Text(), String("idle"));
}

TEST_F(ElfMineTableTest, TheWorkTimeFollowsTheValueAndTheElfsDistance)
{
    struct Case
    {
        const char* what;
        const char* resource;
        int32_t elfX;
        float nearTotal;
        float commonTotal;
        float expected;
    };
    // The near time grows with the value, 10 * 3 = 30 for ore. The common time does not triple,
    // going from 60 at value 1 to 90 at value 3. With the table in column 10 and a radius of 3,
    // columns 11 and 12 are near and column 15, five cells away, is not.
    const Case cases[] = {
        {"value 3, elf beside the table", "ore", 11, 30.0f, 90.0f, 30.0f},
        {"value 3, elf outside its radius", "ore", 15, 30.0f, 90.0f, 90.0f},
        {"value 1, elf beside the table", "gold", 12, 10.0f, 60.0f, 10.0f},
        {"value 1, elf outside its radius", "gold", 15, 10.0f, 60.0f, 60.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        delete GameObjectManager::InstanceIfExists();
        if (elf)
            EnemyManager::Instance()->RemoveActive(elf);
        // Each case starts with a new object manager, so the table and elf of the case before
        // cannot take part.
        GameObjectManager::Instance();
        PlaceElf(c.elfX, 10);
        ElfMineTableBehaviour* table = MakeTable();
        ASSERT_TRUE(table->OnClickCell(CellPos{10, 10}, Index(c.resource)));
        EXPECT_EQ(table->GetNearTotal(), c.nearTotal);
        EXPECT_EQ(table->GetCommonTotal(), c.commonTotal);
        // The opening animation is waited out separately, because the work time is measured from
        // "active" only.
        const float before = StepUntil("active");
        ASSERT_GE(before, 0.0f);
        EXPECT_TRUE(table->IsActive());
        const float worked = StepUntil("off");
        EXPECT_NEAR(worked, c.expected, 2 * kTableFrame);
        // The elf is sent beside the table every five seconds while it works.
        ASSERT_FALSE(host.targets.empty());
        for (const CellPos& target : host.targets)
            EXPECT_TRUE(target == (CellPos{9, 10}) || target == (CellPos{11, 10}));
        // Emptied so that the next case cannot pass on the targets of this one.
        host.targets.clear();
    }
}

TEST_F(ElfMineTableTest, TheFinishedWorkLightsTheNearestDepositAndGlidesThere)
{
    // Seen from the table at (10, 10), the squared distances are 800 for (30, 30), 20 for (14, 12)
    // and 674 for (3, 35), so the second deposit is the nearest. It is neither first nor last, so
    // picking by order of placement would fail.
    Hide(30, 30, "orevein");
    Hide(14, 12, "orevein");
    Hide(3, 35, "orevein");
    PlaceElf(11, 10);
    ElfMineTableBehaviour* table = MakeTable();
    ASSERT_TRUE(table->OnClickCell(CellPos{10, 10}, Index("ore")));
    // One unit is taken as soon as the click is accepted, and the scan begins in the same call.
    EXPECT_EQ(Stock("ore"), 4);
    EXPECT_TRUE(table->IsScanning());
    // A click while the table works is taken without effect.
    Step();
    EXPECT_TRUE(table->OnClickCell(CellPos{10, 10}, Index("ore")));
    EXPECT_EQ(Stock("ore"), 4);
    ASSERT_GE(StepUntil("off"), 0.0f);
    EXPECT_FALSE(table->IsScanning());
    // The result is handled in an update after the state has changed to "off", so one more step is
    // needed before the camera and the light can be checked.
    Step();
    EXPECT_EQ(host.camera, (std::vector<CellPos>{CellPos{14, 12}}));
    EXPECT_FALSE(world.IsCellHidden(CellPos{14, 12})) << "the light uncovers the deposit";
    // Only the nearest deposit is uncovered, and the farther one keeps its cover.
    EXPECT_TRUE(world.IsCellHidden(CellPos{30, 30}));
    EXPECT_EQ(table->GetChosenResource(), nullptr);
    EXPECT_TRUE(table->GetFoundCells().empty());
    EXPECT_FALSE(table->IsDone());
    ASSERT_GE(StepUntil("idle"), 0.0f);
}

TEST_F(ElfMineTableTest, AnEmptyScanLightsNothingAndClearsTheChoice)
{
    ElfMineTableBehaviour* table = MakeTable();
    // No vein is hidden in this world and no elf is placed, so the scan finds nothing and the work
    // lasts the common 60 seconds.
    ASSERT_TRUE(table->OnClickCell(CellPos{10, 10}, Index("gold")));
    ASSERT_GE(StepUntil("off"), 0.0f);
    // The minute's new scan may still run: the choice goes once it has reported.
    for (int i = 0; i < 20 && table->GetChosenResource(); ++i)
        Step();
    EXPECT_TRUE(host.camera.empty());
    EXPECT_EQ(table->GetChosenResource(), nullptr);
    EXPECT_FALSE(table->IsElfNear()) << "no operator: the common time applies";
}

TEST_F(ElfMineTableTest, TheElfSpeaksOnlyWithinTwentyFourSquaredCells)
{
    struct Case
    {
        int32_t dx;
        int32_t dy;
        bool speaks;
    };
    // 24 = 4² + 2² + 2²... as cells: (4, 2) is 20, (3, 4) is 25, (2, 4) is 20, (0, 5) is 25.
    const Case cases[] = {{4, 2, true}, {3, 4, false}, {0, 4, true}, {0, 5, false}, {1, 0, true}};
    // The elf has to be there before the table starts, so that the table has an operator; the
    // cases then only move it, by an offset from the table's cell.
    PlaceElf(11, 10);
    ElfMineTableBehaviour* table = MakeTable();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        MoveElf(10 + c.dx, 10 + c.dy);
        // Clears what earlier cases, or the table on its own, may have said, so the count covers
        // this one call.
        host.said.clear();
        table->Say(String("hint"), false);
        EXPECT_EQ(host.said.size(), c.speaks ? 1u : 0u);
    }
    // The idle table hints every forty seconds.
    MoveElf(11, 10);
    host.said.clear();
    // 160 steps of 0.25 are 40 seconds, just enough for one hint. The elf stands one cell away,
    // within speaking distance, and the missing "!" shows that the hint is not forced.
    for (int i = 0; i < 160; ++i)
        Step();
    EXPECT_EQ(host.said, (std::vector<std::string>{"hint"}));
}

TEST_F(ElfMineTableTest, TheRecordAndALoadDuringWork)
{
    // Five cells away is outside the radius of 3, so the common time of 60 seconds applies to the
    // gold.
    PlaceElf(15, 10);
    ElfMineTableBehaviour* table = MakeTable();
    ASSERT_TRUE(table->OnClickCell(CellPos{10, 10}, Index("gold")));
    ASSERT_GE(StepUntil("active"), 0.0f);
    for (int i = 0; i < 80; ++i)
        Step();
    const float spent = table->GetElapsed();
    EXPECT_NEAR(spent, 20.0f, 0.01f);
    MemoryByteStream out;
    table->SaveState(out);
    // The record is 17 bytes: the enabled byte, the operator in eight bytes, the resource index in
    // four and the elapsed seconds in four.
    EXPECT_EQ(out.Bytes(), Bytes().U8(1).U64(kElfId).I32(Index("gold")).F32(spent).v);

    // A new table loads the record and the animation its state; the work goes on where it was.
    delete GameObjectManager::InstanceIfExists();
    EnemyManager::Instance()->RemoveActive(elf);
    elf = nullptr;
    GameObjectManager::Instance();
    // No elf is placed for the new table, so the operator id checked below can only come from the
    // record.
    ElfMineTableBehaviour* loaded = MakeTable(false);
    // These calls do by hand what the first update would do. The parameters and the animation must
    // be in place before LoadState, which works out the total time again and resumes the work.
    loaded->LoadConfig();
    loaded->Awake();
    loaded->SetAwoken(true);
    MemoryByteStream in(out.Bytes());
    ASSERT_TRUE(loaded->LoadState(in));
    EXPECT_EQ(loaded->GetOperatorId(), kElfId);
    EXPECT_EQ(loaded->GetChosenResource(), VoduvResource::FindByName(HashString("gold")));
    EXPECT_EQ(loaded->GetCommonTotal(), 60.0f);
    EXPECT_TRUE(loaded->IsScanning());
    Step(0.0f);
    const float left = StepUntil("off");
    // With 20 seconds spent, 40 remain, and the half second of the "on" animation is played again
    // before "active": 60 - 20 + 0.5 = 40.5.
    EXPECT_NEAR(left, 60.0f - spent + 0.5f, 2 * kTableFrame) << "the time spent before the save counts";

    // Files before 64-bit ids store the operator in four bytes (and behaviours no enabled byte);
    // a record without a resource starts nothing.
    const FileUtils::LoadVersionScope scope(SaveVersion::kObjectId64 - 1);
    // Four bytes each for the operator, the resource and the elapsed time, 12 in all, with no
    // enabled byte in front. The position check proves that no more and no less was read.
    MemoryByteStream old(Bytes().I32(9).I32(-1).F32(0.0f).v);
    // This table belongs to no game object, so loading a record without a resource must work
    // without an owner or an animation.
    ElfMineTableBehaviour fresh;
    ASSERT_TRUE(fresh.LoadState(old));
    EXPECT_EQ(old.Position(), 12u);
    EXPECT_EQ(fresh.GetOperatorId(), 9u);
    EXPECT_EQ(fresh.GetChosenResource(), nullptr);
    // The elapsed time is missing here, and a record that ends early must make the load fail.
    MemoryByteStream cut(Bytes().I32(9).I32(-1).v);
    EXPECT_FALSE(fresh.LoadState(cut));
}
} // namespace
