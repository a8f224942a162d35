// The carrying object on its own, with a host of plain fields: the base capacity, the collecting
// rule, the load drawn on the back, the skill scale, the workplaces' skills and the stolen count.
#include "Source/Game/ai/Activities.h"
#include "Source/Game/dwarves/WorkerCarry.h"
#include "core/PropertyEnum.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The two capacities differ on purpose, 4 for the creature and 6 for carrying, so a result shows
// which of them the carrying object asked for.
class CarryHost final : public WorkerCarry::IHost
{
public:
    int32_t state = Activities::kStateStanding;
    int32_t creatureCapacity = 4;
    int32_t carryCapacity = 6;
    size_t carried = 0;
    bool creature = false;
    bool mayCollect = true;
    float efficiency = 0.0f;

    int32_t GetState() const override { return state; }
    int32_t GetCreatureCapacity() const override { return creatureCapacity; }
    int32_t GetCarryCapacity() const override { return carryCapacity; }
    size_t GetCarriedCount() const override { return carried; }
    bool HasCreatureInTow() const override { return creature; }
    bool MayCollectOnThisMachine() const override { return mayCollect; }
    // The skill index is ignored: every skill has the same efficiency, so a difference between
    // skills can only come from the carrying object itself.
    float GetSkillEfficiency(int32_t) const override { return efficiency; }
};

// The host stands before the carrying object because members are destroyed in reverse order, which
// keeps the host alive as long as the object that points to it.
struct CarryFixture
{
    CarryHost host;
    WorkerCarry carry;
    CarryFixture() { carry.SetHost(&host); }
};
} // namespace

TEST(WorkerCarryHost, TheBaseCapacityIsTheCreaturesUnlessChosen)
{
    CarryFixture f;
    EXPECT_EQ(f.carry.GetBaseCapacity(), 4);
    // Since 0 counts as a choice, the unset state of this field must be some other value; testing
    // it for zero would bring the creature's 4 back.
    f.carry.baseCapacity = 0;
    EXPECT_EQ(f.carry.GetBaseCapacity(), 0) << "a chosen capacity of 0 holds";
    // Without a host the queries answer 0 or false, so a carrying object may be asked before
    // SetHost.
    WorkerCarry alone;
    EXPECT_EQ(alone.GetBaseCapacity(), 0);
    EXPECT_FALSE(alone.CanCollectMore());
    EXPECT_FALSE(alone.HasRoomForMore());
    EXPECT_EQ(alone.CountDrawnUnits(), 0u);
}

TEST(WorkerCarryHost, CollectingAndTheDrawnLoadFollowTheCapacity)
{
    struct Row
    {
        const char* what;
        int32_t state;
        size_t carried;
        bool creature;
        bool mayCollect;
        bool collects;
        bool room;
        size_t drawn;
    };
    // The capacity is 6 in every row. A load of 5 leaves room, 6 does not, and 7 draws nothing
    // instead of being cut to 6. A creature in tow blocks collecting, room and drawing alike,
    // while sleep only hides the load.
    const std::vector<Row> rows{
        {"empty", Activities::kStateStanding, 0, false, true, true, true, 0},
        {"below the capacity", Activities::kStateWalking, 5, false, true, true, true, 5},
        {"at the capacity", Activities::kStateWalking, 6, false, true, false, false, 6},
        {"over the capacity", Activities::kStateWalking, 7, false, true, false, false, 0},
        {"a creature in tow", Activities::kStateWalking, 2, true, true, false, false, 0},
        {"asleep", Activities::kStateSleeping, 2, false, true, true, true, 0},
        // Collecting waits for the warehouse; the hands still have room (no full load).
        {"no shared warehouse", Activities::kStateStanding, 2, false, false, false, true, 2},
        {"no shared warehouse, empty", Activities::kStateStanding, 0, false, false, false, true, 0},
    };
    for (const Row& row : rows)
    {
        // A new fixture for each row keeps one row's fields from reaching the next.
        CarryFixture f;
        f.host.state = row.state;
        f.host.carried = row.carried;
        f.host.creature = row.creature;
        f.host.mayCollect = row.mayCollect;
        // In every row collecting equals having room and being allowed to collect on this machine;
        // room alone ignores that permission.
        EXPECT_EQ(f.carry.CanCollectMore(), row.collects) << row.what;
        EXPECT_EQ(f.carry.HasRoomForMore(), row.room) << row.what;
        EXPECT_EQ(f.carry.CountDrawnUnits(), row.drawn) << row.what;
    }
}

TEST(WorkerCarryHost, TheSkillScaleAndTheWorkplacesSkills)
{
    CarryFixture f;
    EXPECT_FLOAT_EQ(f.carry.ScaleBySkill(Prop_smith, 3.0f), 3.0f) << "no efficiency: the base";
    f.host.efficiency = 0.5f;
    // The efficiency is added to one: 3 * (1 + 0.5) = 4.5.
    EXPECT_FLOAT_EQ(f.carry.ScaleBySkill(Prop_smith, 3.0f), 4.5f);
    // The host still answers 0.5 here, so the unchanged 3 shows that skill 0 bypasses the
    // efficiency.
    EXPECT_FLOAT_EQ(f.carry.ScaleBySkill(0, 3.0f), 3.0f) << "skill 0 scales nothing";

    // Several workplaces may share a skill, as the lab and the library do. The table gives 0, the
    // value that ScaleBySkill leaves unscaled.
    const std::vector<std::pair<int32_t, int32_t>> skills{
        {Prop_kitchen, Prop_cook},         {Prop_lab, Prop_mage},     {Prop_library, Prop_mage},
        {Prop_workshop, Prop_stonecutter}, {Prop_smithy, Prop_smith}, {Prop_workbench, Prop_carpenter},
        {Prop_millstone, Prop_miller},     {Prop_table, 0},
    };
    for (const auto& [kind, skill] : skills)
        EXPECT_EQ(WorkerCarry::SkillOfWorkplace(kind), skill) << kind;
    EXPECT_EQ(WorkerCarry::WorkplaceKindOf(nullptr), 0);
}

TEST(WorkerCarryHost, TheStolenCountRunsOverEveryDwarfUntilReset)
{
    // The count is static and outlives a single test, so it is cleared first; otherwise counts
    // from earlier in the same process would shift the expected 1 and 2. The reset at the end
    // leaves 0 behind for later tests.
    WorkerCarry::ResetStolenCount();
    EXPECT_EQ(WorkerCarry::CountStolen(), 1);
    EXPECT_EQ(WorkerCarry::CountStolen(), 2);
    EXPECT_EQ(WorkerCarry::GetStolenCount(), 2);
    WorkerCarry::ResetStolenCount();
    EXPECT_EQ(WorkerCarry::GetStolenCount(), 0);
}
