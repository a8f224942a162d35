// The look object on its own, with a host of plain fields: the display name from the name lists,
// the action icon by activity, the armed poses without a gun, and the ranged animation speed.
#include "Source/Game/ai/Activities.h"
#include "Source/Game/dwarves/WorkerLook.h"
#include "core/PropertyEnum.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Feeds a WorkerLook from a host whose answers are public fields, so a test sets the inputs a
// question depends on and checks the answer. LookFixture joins the two by handing the host's
// address to the look, which is why a field changed later shows in the next query. The table tests
// build a new fixture for each row so that nothing carries over, while the last test keeps one and
// changes the archer skill between calls. Slots and held weapon are fixed at -1 throughout.
class LookHost final : public WorkerLook::IHost
{
public:
    int32_t activity = Activities::kActivityNone;
    int32_t gender = 0;
    std::vector<std::string> male{"Borin", "Dwalin", "Gimrek"};
    std::vector<std::string> female{"Hilda"};
    bool clickTarget = false;
    bool tree = false;
    bool sharedStock = false;
    bool hunting = false;
    float archer = 0.0f;

    int32_t GetActivity() const override { return activity; }
    int32_t GetGender() const override { return gender; }
    // Any gender but 0 gets the female list, never null. The empty name expected for gender 2
    // therefore has to come from the look's own check of the gender, since the list returned here
    // would offer Hilda.
    const std::vector<std::string>* GetNames(int32_t g) const override { return g == 0 ? &male : &female; }
    bool HasClickTarget() const override { return clickTarget; }
    bool IsDiggingTree() const override { return tree; }
    bool IsSharedStockLoad() const override { return sharedStock; }
    bool IsHunting() const override { return hunting; }
    int32_t GetSlotItem(int32_t) const override { return -1; }
    int32_t GetHeldWeapon() const override { return -1; }
    float GetSkillValue(int32_t skill) const override { return skill == Prop_archer ? archer : 0.0f; }
};

// The host is declared before the look, so it is built first and destroyed last, and the pointer
// set in the constructor stays valid for the look's whole life.
struct LookFixture
{
    LookHost host;
    WorkerLook look;
    LookFixture() { look.SetHost(&host); }
};
} // namespace

TEST(WorkerLookHost, TheDisplayNameComesFromTheListsByGenderAndIndex)
{
    struct Row
    {
        int32_t gender;
        int32_t index;
        std::u16string name;
    };
    // The index wraps by the list's length, also below zero: with three names 4 gives 1 and -2
    // gives -2 + 3 = 1, both Dwalin, and with one name 7 gives 0. Index -1 is the exception: it
    // means no name, although wrapping would lead to Gimrek.
    const std::vector<Row> rows{
        {0, 0, u"Borin"}, {0, 4, u"Dwalin"}, {0, -2, u"Dwalin"}, {1, 7, u"Hilda"}, {0, -1, u""}, {2, 0, u""},
    };
    for (const Row& row : rows)
    {
        LookFixture f;
        f.host.gender = row.gender;
        f.look.nameIndex = row.index;
        EXPECT_EQ(f.look.GetDisplayName(), row.name) << "gender " << row.gender << ", index " << row.index;
    }
    LookFixture empty;
    empty.host.male.clear();
    // With index 1 the empty result can only be due to the empty list, not to the -1 mark.
    // Wrapping by a length of 0 would divide by zero, so the length has to be tested first.
    empty.look.nameIndex = 1;
    EXPECT_EQ(empty.look.GetDisplayName(), u"") << "an empty list names nobody";
}

TEST(WorkerLookHost, TheActionIconFollowsTheClickTargetAndTheActivity)
{
    struct Row
    {
        const char* what;
        int32_t activity;
        bool tree;
        bool sharedStock;
        bool hunting;
        int32_t icon;
    };
    // Three activities depend on a flag as well: digging goes from 5 to 4 at a tree, unloading
    // from 10 to 9 for the shared stock, and fighting from 1 to 11 on a hunt.
    const std::vector<Row> rows{
        {"idle", Activities::kActivityNone, false, false, false, 0},
        {"digging", Activities::kActivityDig, false, false, false, 5},
        {"felling", Activities::kActivityDig, true, false, false, 4},
        {"building", Activities::kActivityBuild, false, false, false, 2},
        {"crafting", Activities::kActivityCraft, false, false, false, 2},
        {"to bed", Activities::kActivityGoToBed, false, false, false, 8},
        {"asleep", Activities::kActivitySleep, false, false, false, 8},
        {"unloading", Activities::kActivityUnload, false, false, false, 10},
        {"unloading to the shared stock", Activities::kActivityUnload, false, true, false, 9},
        {"fetching", Activities::kActivityFetchForBuild, false, false, false, 7},
        {"fighting", Activities::kActivityFight, false, false, false, 1},
        {"hunting", Activities::kActivityFight, false, false, true, 11},
        {"eating", Activities::kActivityEatItem, false, false, false, 6},
        {"drinking", Activities::kActivityDrinkItem, false, false, false, 6},
    };
    for (const Row& row : rows)
    {
        LookFixture f;
        f.host.activity = row.activity;
        f.host.tree = row.tree;
        f.host.sharedStock = row.sharedStock;
        f.host.hunting = row.hunting;
        EXPECT_EQ(f.look.GetActionIcon(), row.icon) << row.what;
        // The same look is asked again, so its first answer must not stick. Icon 3 wins over every
        // row, even idle.
        f.host.clickTarget = true;
        EXPECT_EQ(f.look.GetActionIcon(), 3) << row.what << " with a click target";
    }
}

TEST(WorkerLookHost, ArmedPosesShieldAndTheRangedAnimationSpeed)
{
    LookFixture f;
    for (int32_t index : {1, 2, 12, 20, 23, 25, 36, 40, 55, 57, 96, 110})
        EXPECT_TRUE(f.look.IsArmedPose(index)) << index;
    // These indices sit at the edges of the armed ones: 3 follows 2, 22 and 26 enclose 23 to 25,
    // 56 is a gap between 55 and 57, and 95 and 111 lie just outside 96 and 110.
    for (int32_t index : {0, 3, 22, 26, 56, 58, 95, 111})
        EXPECT_FALSE(f.look.IsArmedPose(index)) << index;
    EXPECT_FALSE(f.look.HasShield()) << "empty accessory slots hold no shield";

    // The skill is held within 0 to 100 before it counts: -20 acts like 0 and 250 like 100.
    // Without the lower bound the square root would get a negative number.
    const std::vector<std::pair<float, float>> speeds{{0.0f, 1.0f}, {-20.0f, 1.0f}, {100.0f, 1.8f}, {250.0f, 1.8f}};
    for (const auto& [archer, speed] : speeds)
    {
        f.host.archer = archer;
        EXPECT_FLOAT_EQ(f.look.GetRangedAnimationSpeed(), speed) << archer;
    }
    // Halfway tells the root curve from a straight line: the root of 0.5 is about 0.707, which
    // gives about 1.566, where a linear rise would give 1.4.
    f.host.archer = 50.0f;
    EXPECT_NEAR(f.look.GetRangedAnimationSpeed(), 1.0f + 0.8f * std::sqrt(0.5f), 1e-5f);
}
