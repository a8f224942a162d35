// The dwarf's limitation record: found on the dwarf's object or absent, empty when attached, and
// the hero's fill by its tags.
#include "Source/Game/dwarves/LimitationBehaviour.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "core/PropertyEnum.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Covers how a dwarf's limitation record is found, made and filled. Find answers null for a dwarf
// without the record and for a null dwarf, and a record made by the factory is found once
// attached, with its lists empty and its flags clear. FillForHero then overwrites a record: most
// of it comes out the same for every hero, and three flags follow the tags.
TEST(LimitationBehaviourTest, ADwarfWithoutTheRecordHasNoneAndAnAttachedOneStartsEmpty)
{
    Worker dwarf;
    EXPECT_EQ(LimitationBehaviour::Find(&dwarf), nullptr);
    EXPECT_EQ(LimitationBehaviour::Find(nullptr), nullptr);

    // Data can attach one by name.
    GameBehaviour* made = GameBehaviourFactory::Instance()->Create("LimitationBehaviour");
    ASSERT_NE(made, nullptr);
    dwarf.AddComponent(made);
    const LimitationBehaviour* record = LimitationBehaviour::Find(&dwarf);
    ASSERT_EQ(record, made);
    EXPECT_TRUE(record->lockedSlots.empty());
    EXPECT_TRUE(record->forbiddenProperties.empty());
    EXPECT_FALSE(record->skillsLocked || record->noSoulKeeping || record->noSleep || record->noEatingOrDrinking ||
                 record->noSpirit || record->noEquipmentPass || record->noSatiety);
}

TEST(LimitationBehaviourTest, TheHeroFillLocksEverySlotAndReadsItsTags)
{
    struct Case
    {
        const char* tags;
        bool noEat, noSleep, noSatiety;
    };
    // The order of the tags does not matter, and a tag counts only as a whole word: "no_sleeping"
    // begins with "no_sleep" and still sets nothing.
    const Case cases[] = {
        {"", false, false, false},
        {"no_sleep", false, true, false},
        {"no_eat_drink,no_satiety", true, false, true},
        {"no_satiety,no_sleep,no_eat_drink", true, true, true},
        {"no_sleeping,sleep", false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tags);
        LimitationBehaviour record;
        // In the rows without "no_sleep" this true must end as false, so a fill that only switched
        // flags on would fail here.
        record.noSleep = true; // replaced by the fill
        record.FillForHero(String(c.tags));
        // Comparing vectors fixes the order as well as the eight slots.
        EXPECT_EQ(record.lockedSlots, (std::vector<int32_t>{1, 2, 0, 7, 6, 3, 4, 5}));
        EXPECT_EQ(record.forbiddenProperties, (std::vector<int32_t>{Prop_revival}));
        EXPECT_TRUE(record.skillsLocked);
        EXPECT_TRUE(record.noSoulKeeping);
        EXPECT_TRUE(record.noSpirit);
        EXPECT_TRUE(record.noEquipmentPass);
        EXPECT_EQ(record.noEatingOrDrinking, c.noEat);
        EXPECT_EQ(record.noSleep, c.noSleep);
        EXPECT_EQ(record.noSatiety, c.noSatiety);
    }
}
} // namespace
