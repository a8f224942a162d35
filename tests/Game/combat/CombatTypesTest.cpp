// Type codes of creatures and buildings: exact kinds and category masks.
#include "Source/Game/combat/CombatTypes.h"

#include <gtest/gtest.h>

// The two questions are not opposites: a code of 0 is neither an exact kind nor a mask, so testing
// one is no substitute for testing the other.
TEST(CombatTypes, ExactKindsAndCategoryMasks)
{
    struct Case
    {
        int32_t code;
        bool exact;
        bool mask;
    };
    const Case cases[] = {
        {Combat::kCategoryAll, false, true},
        {Combat::kCategoryCreature | Combat::kCategoryMonster, false, true},
        {Combat::kCategoryBuilding, false, true},
        {Combat::kTypeZombie, true, false},
        {Combat::kTypeWorker, true, false},
        {Combat::kTypeBaseCreature, true, false},
        {Combat::kTypeArrowTower, true, false},
        {0, false, false},
        // Only the low 16 bits are a code.
        {0x10000 | Combat::kCategoryAnimal, false, true},
    };
    // Both answers are checked for the same code, so a kind that also passed as a mask would be
    // caught.
    for (const Case& c : cases)
    {
        EXPECT_EQ(Combat::IsExactKind(c.code), c.exact) << std::hex << c.code;
        EXPECT_EQ(Combat::IsCategoryMask(c.code), c.mask) << std::hex << c.code;
    }
}

TEST(CombatTypes, CodesOfNamedKinds)
{
    // The numbers are pinned because code also meets them as plain values: the 4121 of the
    // catapult's test is this 0x1019.
    EXPECT_EQ(Combat::kTypeZombie, 0x8C03);
    EXPECT_EQ(Combat::kTypeSlug, 0x0C09);
    EXPECT_EQ(Combat::kTypeFriend, 0x0029);
    EXPECT_EQ(Combat::kTypeTeslaTower, 0x1019);
    // Every exact kind carries the categories it belongs to.
    EXPECT_EQ(Combat::kTypeZombie & Combat::kCategoryBits,
              Combat::kCategoryMonster | Combat::kCategoryWorkersEnemy | Combat::kCategoryCreature);
    // A tower carries the building category and no other, unlike the zombie, which belongs to
    // three.
    EXPECT_EQ(Combat::kTypeArrowTower & Combat::kCategoryBits, Combat::kCategoryBuilding);
}
