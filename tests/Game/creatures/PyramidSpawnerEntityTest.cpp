// The pyramid spawner: its guardians (the vampire guard first, replacements after "time"), its
// opening on a crash, the closed-pyramid cell test, its state blob and its record across the
// versions that added the area and the guardians' ids.
#include "Source/Game/creatures/PyramidSpawnerEntity.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/SpawnerRecordVersions.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"
#include "tests/support/OldPlacedEntityRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace creaturetest;

namespace
{
// Makes pyramids with an item template, a guardian count and an area, then ticks them second by
// second and checks guardians, opening, the cell test, the network blob and the saved record. The
// first tick makes the full number of guardians; later ticks drop fallen ones and replace them
// after the template's time, until CanBeCrashed opens the pyramid. Saved guardians are kept as
// ids, and OnWorldLoaded turns these back into objects through the EnemyManager. The fixture owns
// the pyramids through references, so clearing its list is what makes them go away.
class PyramidSpawnerEntityTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        Random::Seed(5);
        std::string kinds;
        // The five kinds share one definition with a lifetime of 20, so a guardian that reads -1
        // must have been changed by the spawner.
        for (const char* kind : {"vampire_guard", "skeleton", "skeleton_boss", "mummy", "mummy_boss"})
            kinds += std::string("<creature name=\"") + kind +
                     "\"><params><ai value=\"RecordingCreature\"/><healt value=\"10\"/><lifetime "
                     "value=\"20\"/></params></creature>";
        Creatures(kinds);
        enemies = new EnemyManager();
        monsters = MonstersManager::Instance();
    }
    void TearDown() override
    {
        // The pyramids go first, while the enemy manager and the world still exist.
        pyramids.clear();
        EnemyManager::ReleaseInstance();
        CreatureWorldTest::TearDown();
    }
    PyramidSpawnerEntity* Make(const char* properties, int32_t guardians, const PyramidSpawnerEntity::Area& area = {})
    {
        Ref<Item> item(new Item());
        // The properties are parsed before the item is handed over, because the pyramid takes its
        // spawn time from them.
        item->properties.ParseText(String(properties));
        items.push_back(item);
        Ref<PyramidSpawnerEntity> pyramid(new PyramidSpawnerEntity());
        pyramid->SetItem(item.Get());
        pyramid->SetWorld(&world);
        // Guardians appear in this cell.
        pyramid->SetCellXY(4, 2);
        pyramid->SetGuardianCount(guardians);
        pyramid->SetArea(area);
        pyramids.push_back(pyramid);
        return pyramid.Get();
    }
    static std::string KindOf(GameObject* object)
    {
        // A null object also gives a null cast and ends up as "(none)".
        const auto* creature = dynamic_cast<Creature*>(object);
        return creature ? creature->GetCreatureName().Text().c_str() : "(none)";
    }

    EnemyManager* enemies = nullptr;
    MonstersManager* monsters = nullptr;
    std::vector<Ref<Item>> items;
    // Holds the test's references to the pyramids; the cell test clears it to show that a pyramid
    // no longer answers once it is gone.
    std::vector<Ref<PyramidSpawnerEntity>> pyramids;
};

TEST_F(PyramidSpawnerEntityTest, TheFullCountComesAtOnceWithTheVampireGuardFirst)
{
    PyramidSpawnerEntity* pyramid = Make("time=30", 4);
    EXPECT_FLOAT_EQ(pyramid->GetSpawnTimer(), 30.0f) << "the template's time replaces the first 60 s";
    // One second is far short of the 30 s timer, so the first set does not wait for it.
    pyramid->OnSecondTick(1.0f);
    const std::vector<GameObject*> guardians = pyramid->GetGuardians();
    ASSERT_EQ(guardians.size(), 4u);
    EXPECT_EQ(KindOf(guardians[0]), "vampire_guard");
    const std::set<std::string> drawn{"skeleton", "skeleton_boss", "mummy", "mummy_boss"};
    for (size_t i = 1; i < guardians.size(); ++i)
        EXPECT_EQ(drawn.count(KindOf(guardians[i])), 1u) << KindOf(guardians[i]);
    for (GameObject* guardian : guardians)
    {
        EXPECT_FLOAT_EQ(dynamic_cast<Creature*>(guardian)->GetLifeTime(), -1.0f) << "guardians never expire";
        EXPECT_EQ(dynamic_cast<Creature*>(guardian)->GetPositionCell(), vec2i(4, 2));
    }
    EXPECT_TRUE(pyramid->IsGuardSpawned());

    // Later draws cover the four kinds, never the guard again.
    std::set<std::string> seen;
    // 200 draws are far more than four kinds need to appear. SpawnGuardian is called directly and
    // goes beyond the count of 4.
    for (int i = 0; i < 200; ++i)
    {
        pyramid->SpawnGuardian();
        seen.insert(KindOf(pyramid->GetGuardians().back()));
    }
    // Equality checks both directions: no kind is missing and the guard does not come again.
    EXPECT_EQ(seen, drawn);
}

TEST_F(PyramidSpawnerEntityTest, AFallenGuardianIsReplacedOnlyAfterTimeWhileClosed)
{
    PyramidSpawnerEntity* pyramid = Make("time=30", 2);
    pyramid->OnSecondTick(1.0f);
    ASSERT_EQ(pyramid->GetGuardians().size(), 2u);
    // A dead creature whose object still exists is the first of two ways to fall; the destroyed
    // object below is the second.
    dynamic_cast<Creature*>(pyramid->GetGuardians()[0])->MarkDead();
    pyramid->OnSecondTick(1.0f);
    EXPECT_EQ(pyramid->GetGuardians().size(), 1u) << "the dead guardian leaves the list";
    // The tick that removes the dead guardian does not count towards the wait, so the full 30 s
    // are still ahead.
    EXPECT_FLOAT_EQ(pyramid->GetSpawnTimer(), 30.0f) << "the timer waits while the count is full";
    // After 29 ticks one second remains, so the replacement must come on the next tick and not
    // before.
    for (int i = 0; i < 29; ++i)
        pyramid->OnSecondTick(1.0f);
    EXPECT_EQ(pyramid->GetGuardians().size(), 1u);
    pyramid->OnSecondTick(1.0f);
    EXPECT_EQ(pyramid->GetGuardians().size(), 2u) << "one replacement after 30 s";
    // The timer is set back for the next replacement.
    EXPECT_FLOAT_EQ(pyramid->GetSpawnTimer(), 30.0f);

    // A guardian whose object is gone counts as fallen too.
    GameObject::Destroy(pyramid->GetGuardians()[1]);
    // The update carries out the destruction, so the next tick meets a guardian whose object is
    // gone.
    GameObjectManager::Instance()->Update(0.0f);
    pyramid->OnSecondTick(1.0f);
    EXPECT_EQ(pyramid->GetGuardians().size(), 1u);

    // Crashed open: the world keeps it, its prize goes, and nothing is replaced any more.
    pyramid->SetSecondFlag(1);
    // The question has side effects: it answers false, so the world does not remove the pyramid,
    // and at the same time marks it open and clears the second flag. Calling it merely to ask
    // would open a closed pyramid.
    EXPECT_FALSE(pyramid->CanBeCrashed());
    EXPECT_TRUE(pyramid->IsOpened());
    EXPECT_EQ(pyramid->GetSecondFlag(), 0);
    // 100 s would have brought three replacements in a closed pyramid.
    for (int i = 0; i < 100; ++i)
        pyramid->OnSecondTick(1.0f);
    EXPECT_EQ(pyramid->GetGuardians().size(), 1u) << "the living guardian stays";
}

TEST_F(PyramidSpawnerEntityTest, NoCountNoTemplateOrAReplicaMakeNoGuardians)
{
    PyramidSpawnerEntity* none = Make("", 0);
    EXPECT_FLOAT_EQ(none->GetSpawnTimer(), PyramidSpawnerEntity::kDefaultSpawnTime);
    none->OnSecondTick(1.0f);
    EXPECT_TRUE(none->GetGuardians().empty());

    PyramidSpawnerEntity* replica = Make("", 3);
    // This flag marks the pyramid as a network copy, which must not make guardians of its own.
    replica->SetFlag(1);
    replica->OnSecondTick(1.0f);
    EXPECT_TRUE(replica->GetGuardians().empty()) << "a network copy follows the host";

    // An unknown kind is skipped; the next replacement tries again.
    Creatures("");
    PyramidSpawnerEntity* empty = Make("time=2", 1);
    empty->OnSecondTick(1.0f);
    EXPECT_TRUE(empty->GetGuardians().empty());
    // The guard's turn is used up even though no creature came of it.
    EXPECT_TRUE(empty->IsGuardSpawned());
}

TEST_F(PyramidSpawnerEntityTest, TheCellTestNeedsAClosedPyramidsBoxAndAPyramidBlockOnTheCircle)
{
    // The extra block carries the property that the cell test looks for; it has to be loaded
    // before the world uses its id.
    Blocks(std::string(worldtest::kGridBlocks) + R"(<block name="pyramid" properties="pyramid_block"/>)");
    LoadResourcesAndBlocks();
    world.Create(40, 30);
    const int32_t stone = Block("pyramid").id;
    // Pyramid stone in the whole of column 20.
    for (int32_t y = 0; y < 30; ++y)
        world.SetFrontBlock(20, y, stone, false);
    // The box starts at column 18 and row 10 and is 4 by 4. A margin of 3 moves its left edge to
    // column 15, so (15, 12) is inside and (14, 12) is not.
    PyramidSpawnerEntity* pyramid = Make("", 0, {18, 10, 4, 4});
    struct Case
    {
        CellPos cell;
        // The margin both widens the box and sets how far around the cell the stone is looked for:
        // from (17, 12) a margin of 3 reaches 17 + 3 = 20, the stone column.
        int32_t margin;
        bool inside;
        const char* why;
    };
    const Case cases[] = {
        {{17, 12}, 3, true, "the stone lies 3 columns to the right, on the circle"},
        {{23, 12}, 3, true, "3 columns to the left"},
        {{15, 12}, 3, false, "at the left edge of the grown box the circle reaches column 18 only"},
        {{14, 12}, 3, false, "one column outside the grown box"},
        {{20, 18}, 3, false, "below the grown box, although it stands on the stone"},
        {{20, 12}, 1, true, "a margin of 1 tests the cell alone"},
        {{19, 12}, 1, false, "the cell alone holds no stone"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PyramidSpawnerEntity::IsCellInClosedPyramid(c.cell, c.margin), c.inside) << c.why;

    // Called for its side effect of opening the pyramid; the answer is not needed.
    pyramid->CanBeCrashed();
    EXPECT_FALSE(PyramidSpawnerEntity::IsCellInClosedPyramid(CellPos{17, 12}, 3)) << "an open pyramid never answers";
    // Dropping the references ends the pyramid, so the pointer above must not be used after this.
    pyramids.clear();
    EXPECT_FALSE(PyramidSpawnerEntity::IsCellInClosedPyramid(CellPos{17, 12}, 3)) << "nor one that is gone";
}

TEST_F(PyramidSpawnerEntityTest, TheBlobIsTheSixteenByteArea)
{
    PyramidSpawnerEntity* pyramid = Make("", 0, {3, -4, 10, 7});
    // One byte less than the four 32-bit numbers need.
    uint8_t small[15] = {};
    EXPECT_EQ(pyramid->WriteNetState(small, sizeof small), 0u);
    EXPECT_EQ(std::count(small, small + 15, 0), 15) << "nothing is written into a smaller buffer";
    uint8_t blob[20] = {};
    // The result is the number of bytes written, not the size of the buffer.
    ASSERT_EQ(pyramid->WriteNetState(blob, sizeof blob), 16u);
    // The order is column, row, width and height, low byte first; the -4 shows that the sign
    // survives.
    EXPECT_EQ(std::vector<uint8_t>(blob, blob + 16), testsupport::Bytes().I32(3).I32(-4).I32(10).I32(7).v);

    PyramidSpawnerEntity* peer = Make("", 0);
    EXPECT_FALSE(peer->ReadNetState(blob, 15)) << "a short blob is ignored";
    // A refused blob must leave the area as it was, not half filled.
    EXPECT_EQ(peer->GetArea(), PyramidSpawnerEntity::Area{});
    EXPECT_TRUE(peer->ReadNetState(blob, 16));
    EXPECT_EQ(peer->GetArea(), (PyramidSpawnerEntity::Area{3, -4, 10, 7}));
}

TEST_F(PyramidSpawnerEntityTest, TheRecordKeepsTheGuardiansByIdAcrossALoad)
{
    PyramidSpawnerEntity* pyramid = Make("time=30", 2, {1, 2, 3, 4});
    pyramid->OnSecondTick(1.0f);
    const std::vector<GameObject*> guardians = pyramid->GetGuardians();
    ASSERT_EQ(guardians.size(), 2u);
    for (GameObject* guardian : guardians)
        enemies->AddActive(dynamic_cast<IEnemyBase*>(guardian));
    // Opening the pyramid puts a 1 into the record's opened flag, which a new pyramid would not
    // have by itself.
    pyramid->CanBeCrashed();
    testsupport::MemoryByteStream first;
    pyramid->SaveState(first);
    // The record begins with the guardian count, the guard flag, one more byte, the timer, the
    // opened flag and the area, followed by the number of ids and the ids at 64 bits each. The
    // placed entity's own data comes after this head and is not compared here.
    const std::vector<uint8_t> head = testsupport::Bytes()
                                          .I32(2)
                                          .U8(1)
                                          .U8(0)
                                          .F32(30.0f)
                                          .U8(1)
                                          .I32(1)
                                          .I32(2)
                                          .I32(3)
                                          .I32(4)
                                          .I32(2)
                                          .U64(guardians[0]->GetIdentity()->GetIdentifier())
                                          .U64(guardians[1]->GetIdentity()->GetIdentifier())
                                          .v;
    ASSERT_GE(first.Bytes().size(), head.size());
    EXPECT_EQ(std::vector<uint8_t>(first.Bytes().begin(), first.Bytes().begin() + static_cast<long>(head.size())),
              head);

    first.Rewind();
    // Made with a count of 0 and no area, so what it holds later can only come from the record.
    PyramidSpawnerEntity* loaded = Make("time=30", 0);
    ASSERT_TRUE(loaded->LoadState(first));
    EXPECT_EQ(loaded->GetPendingIds().size(), 2u);
    // Saved again before the world has loaded, the ids are kept.
    testsupport::MemoryByteStream second;
    loaded->SaveState(second);
    // Pending ids are written just like those of living guardians; a save made before
    // OnWorldLoaded would otherwise lose them.
    EXPECT_EQ(second.Bytes(), first.Bytes());

    // One guardian is unregistered to stand for a creature that did not come back with the world.
    enemies->RemoveActive(dynamic_cast<IEnemyBase*>(guardians[1]));
    loaded->OnWorldLoaded();
    EXPECT_TRUE(loaded->GetPendingIds().empty());
    ASSERT_EQ(loaded->GetGuardians().size(), 1u) << "an id no longer registered is dropped";
    EXPECT_EQ(loaded->GetGuardians()[0], guardians[0]);
    EXPECT_TRUE(loaded->IsOpened());
    EXPECT_EQ(loaded->GetArea(), (PyramidSpawnerEntity::Area{1, 2, 3, 4}));
    for (GameObject* guardian : guardians)
        enemies->RemoveActive(dynamic_cast<IEnemyBase*>(guardian));
}

TEST_F(PyramidSpawnerEntityTest, OlderRecordsLackTheAreaOrTheIdsAndCutRecordsFail)
{
    // The placed entity's record of these files (block index, no owner colour, a 32-bit id,
    // position, size and flags in the entity part).
    const testsupport::Bytes placed = testsupport::OldPlacedEntityRecord();
    // These are the guardian count, the guard flag, one more byte and the timer, the part that the
    // tested versions share.
    const testsupport::Bytes own = testsupport::Bytes().I32(5).U8(1).U8(0).F32(12.5f);
    // The opened flag comes in front of the four numbers of the area, and both entered the record
    // together.
    const testsupport::Bytes area = testsupport::Bytes().U8(1).I32(6).I32(7).I32(8).I32(9);
    struct Case
    {
        int version;
        std::vector<uint8_t> bytes;
        bool opened;
        PyramidSpawnerEntity::Area area;
        // The ids in the file are 32 bits wide and are widened without sign: -2 becomes
        // 0xFFFFFFFE, not a 64-bit value with its upper half set.
        std::vector<uint64_t> ids;
    };
    // Each version constant names the first version with that part, so one less gives a record
    // without it. The first case has neither opened flag nor area, the second lacks the ids, and
    // the third has them.
    const Case cases[] = {
        {SaveVersion::kPyramidArea - 1, testsupport::Bytes(own).Append(placed.v).v, false, {11, 12, 13, 14}, {}},
        {SaveVersion::kPyramidGuardians - 1,
         testsupport::Bytes(own).Append(area.v).Append(placed.v).v,
         true,
         {6, 7, 8, 9},
         {}},
        {SaveVersion::kPyramidGuardians,
         testsupport::Bytes(own).Append(area.v).I32(3).I32(21).I32(0).I32(-2).Append(placed.v).v,
         true,
         {6, 7, 8, 9},
         {21u, 0xFFFFFFFEu}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        // The scope sets the version that LoadState reads by and lasts for this pass of the loop.
        const FileUtils::LoadVersionScope scope(c.version);
        // The starting area differs from the one in the records, so the test can tell a kept area
        // from a loaded one.
        PyramidSpawnerEntity* old = Make("", 0, {11, 12, 13, 14});
        testsupport::MemoryByteStream stream(c.bytes);
        ASSERT_TRUE(old->LoadState(stream));
        EXPECT_EQ(old->GetGuardianCount(), 5);
        EXPECT_TRUE(old->IsGuardSpawned());
        EXPECT_FLOAT_EQ(old->GetSpawnTimer(), 12.5f);
        EXPECT_EQ(old->IsOpened(), c.opened);
        EXPECT_EQ(old->GetArea(), c.area) << "older files keep the starting area";
        EXPECT_EQ(old->GetPendingIds(), c.ids) << "zero ids are skipped";
        // The id sits in the placed part at the end, so reading 77 shows that the parts before it
        // were read at their right length.
        EXPECT_EQ(old->GetIdentifier(), 77u);
    }
    // Cut inside the area, and inside the ids (a count beyond what remains).
    const FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
    // The first record stops after one number of the area, the second announces a million ids with
    // 8 bytes left, and the third has a negative count.
    for (const std::vector<uint8_t>& cut :
         {testsupport::Bytes(own).U8(1).I32(6).v, testsupport::Bytes(own).Append(area.v).I32(1000000).U64(5).v,
          testsupport::Bytes(own).Append(area.v).I32(-1).v})
    {
        testsupport::MemoryByteStream stream(cut);
        EXPECT_FALSE(Make("", 0)->LoadState(stream));
    }
}
} // namespace
