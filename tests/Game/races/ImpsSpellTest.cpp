// The imps spell: imps by count at an open cell, none but the cast with count 0, refused cells,
// and the count of a machine's own imps that caps networked games.
#include "Source/Game/races/ImpsSpell.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/BaseMob.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/hud/Helper.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCell.h"
#include "tests/Game/creatures/CreatureTestSupport.h"

#include <gtest/gtest.h>

using namespace creaturetest;

namespace
{
// Fixture for casting the imps spell in a small test world. SetUp loads two creature templates and
// two spell items that differ only in name and count, and the tests then judge a cast by its
// return value and by how many mobs EnemyManager holds as active.
class ImpsSpellTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        Creatures(R"(<creature name="imp"><params><ai value="BaseMob"/><healt value="5"/></params></creature>
            <creature name="dwarf"><params><healt value="50"/></params></creature>)");
        dir.Write("data/items.xml", R"(<items><item name="imps" properties="magic_imp,count=3"/>)"
                                    R"(<item name="no_imps" properties="magic_imp,count=0"/></items>)");
        world.LoadItems(String("data/items.xml"));
        EnemyManager::Instance();
    }
    void TearDown() override
    {
        // Both singletons outlive a test unless released, and leftover mobs or hints would upset
        // the exact counts expected by the next one.
        EnemyManager::ReleaseInstance();
        Helper::ReleaseInstance();
        CreatureWorldTest::TearDown();
    }
    Item* Spell(const char* name) { return world.FindItem(HashString(name)); }
    size_t Registered() const { return EnemyManager::Instance()->GetActive().size(); }
};

TEST_F(ImpsSpellTest, ImpsComeByCountAtAnOpenCellAndRefusedCellsTakeNone)
{
    EXPECT_FALSE(ImpsSpell::Cast(world, CellPos{2, 2}, nullptr)) << "no template";
    EXPECT_FALSE(ImpsSpell::Cast(world, CellPos{2, 3}, Spell("imps"))) << "a blocked cell";
    // Assignment replaces all of the cell's flags, so hidden is the only one left to cause the
    // refusal.
    world.GetCell(5, 2)->flags = CellFlags::kHidden;
    EXPECT_FALSE(ImpsSpell::Cast(world, CellPos{5, 2}, Spell("imps"))) << "a hidden cell";
    // Three casts were refused but only two hints are expected, so one refusal is silent.
    ASSERT_EQ(Helper::Instance()->GetHints().size(), 2u);
    EXPECT_EQ(Helper::Instance()->GetHints()[0].text, "TooFar");
    EXPECT_EQ(Registered(), 0u);

    EXPECT_TRUE(ImpsSpell::Cast(world, CellPos{2, 2}, Spell("imps")));
    EXPECT_EQ(Registered(), 3u);
    // True means the cast was accepted, not that imps appeared: the total stays at 3.
    EXPECT_TRUE(ImpsSpell::Cast(world, CellPos{3, 2}, Spell("no_imps"))) << "count 0 still casts";
    EXPECT_EQ(Registered(), 3u);
    // Single play has no cap.
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(ImpsSpell::Cast(world, CellPos{2, 2}, Spell("imps")));
    // 3 from the first cast plus 8 casts of 3 gives 27, all accepted at the same cell.
    EXPECT_EQ(Registered(), 27u);
}

TEST_F(ImpsSpellTest, OnlyTheImpTypeCountsTowardTheCap)
{
    // All three mobs share the "dwarf" template and the cell, so only the type code can separate
    // them.
    for (int32_t type : {ImpsSpell::kImpType, ImpsSpell::kImpType, 0x8000})
    {
        auto* mob = new BaseMob(String("dwarf"), &world);
        mob->LoadParams();
        mob->SetCell(2, 2);
        mob->SetTypeCode(type);
        EnemyManager::Instance()->AddActive(mob);
    }
    // Three mobs are active, but the one with 0x8000 is left out.
    EXPECT_EQ(ImpsSpell::CountOwnImps(), 2);
}
} // namespace
