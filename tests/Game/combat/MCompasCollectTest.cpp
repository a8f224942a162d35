// The compass and the collect spell: the compass's cast, its angles, its search among tagged
// objects and portal rooms and its record; the collect spell's gathering, its icons' spiral, its
// life and the record that ends it.
#include "Source/Game/combat/AniSpiral.h"
#include "Source/Game/combat/MCollect.h"
#include "Source/Game/combat/MCompas.h"
#include "Source/Game/combat/SpellRecordVersions.h"
#include "Source/Game/hud/Helper.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/Sprite.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCell.h"
#include "core/FileUtils.h"
#include "core/NetNotifyFlag.h"
#include "core/RecordIo.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using worldtest::WorldDataTest;

class SpellFindTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="stone"/><resource name="gem"/>)");
        // The properties carry the numbers the tests expect: 30 s for the compass, radius 3 and 3
        // s for the collect spell. The plain one gives neither, so it falls back on the defaults.
        dir.Write("data/items.xml", R"(<items><item name="compass" properties="magic_compas,time=30"/>)"
                                    R"(<item name="collect" properties="magic_collect,radius=3,time=3"/>)"
                                    R"(<item name="collect_plain" properties="magic_collect"/></items>)");
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadItems(String("data/items.xml"));
        world.ClearContents();
        world.Create(16, 6);
        // No cell starts out hidden, so each test hides just the cells it names.
        for (int32_t x = 0; x < 16; ++x)
            for (int32_t y = 0; y < 6; ++y)
                world.GetCell(x, y)->flags = 0;
        // The list of portal rooms is static and would otherwise carry rooms from one test to the
        // next. TearDown empties it again for the same reason.
        MCompas::PortalRoomCells().clear();
    }
    void TearDown() override
    {
        world.ClearContents();
        MCompas::PortalRoomCells().clear();
        Helper::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    Item* Spell(const char* name) { return world.FindItem(HashString(name)); }
    // EXPECT is used because ASSERT needs a function without a result. After a failed cast the
    // pointer may be null, so callers check it first.
    MCompas* CastCompass(const CellPos& cell)
    {
        EXPECT_TRUE(MCompas::Cast(world, cell, Spell("compass")));
        return dynamic_cast<MCompas*>(world.FindItemEntityAt(cell, Prop_magic_compas));
    }
    // Runs the compass past its search time in small steps.
    static void RunPastSearch(MCompas& compass)
    {
        // Sixty steps of 0.25 s make 15 s, which is half of the compass's 30 s, so it is still
        // alive afterwards.
        for (int i = 0; i < 60; ++i)
            compass.Update(0.25f);
    }
    // The world keeps its own reference to the entity, so the plain pointer remains usable once
    // the local Ref is gone.
    DynamicEntity* Drop(int32_t resource, const CellPos& cell)
    {
        Ref<DynamicEntity> drop(new DynamicEntity(resource));
        drop->SetCell(vec2i(cell.x, cell.y));
        drop->SetReady(true);
        world.AddDroppedEntity(drop.Get());
        return drop.Get();
    }
};

TEST(MCompas, TheArrowPointsDownLeftRightAndUpAsATable)
{
    struct Case
    {
        CellPos to;
        int32_t angle;
    };
    // The y axis runs downwards, so a larger y is below. The angle is 0 straight down, positive to
    // the left and negative to the right: three cells right and three down give -45. Straight up
    // is -180, not 180.
    const CellPos from{10, 10};
    for (const Case& c : {Case{{10, 15}, 0}, Case{{4, 10}, 90}, Case{{16, 10}, -90}, Case{{10, 2}, -180},
                          Case{{13, 13}, -45}, Case{{7, 13}, 45}})
        EXPECT_EQ(MCompas::AngleTo(from, c.to), c.angle) << c.to.x << "," << c.to.y;
}

TEST_F(SpellFindTest, ACompassRefusesHiddenCellsAndIsCastWithoutTellingThePeers)
{
    world.GetCell(3, 3)->flags = CellFlags::kHidden;
    EXPECT_FALSE(MCompas::Cast(world, CellPos{3, 3}, Spell("compass")));
    ASSERT_EQ(Helper::Instance()->GetHints().size(), 1u);
    EXPECT_EQ(Helper::Instance()->GetHints()[0].text, "TooFar");

    // The flag is switched on first so that the check after the cast can tell whether it was
    // restored.
    NetNotifyFlag = true;
    MCompas* compass = CastCompass(CellPos{4, 3});
    ASSERT_NE(compass, nullptr);
    EXPECT_TRUE(NetNotifyFlag) << "the switch is back as it was";
    EXPECT_FLOAT_EQ(compass->GetCountdown(), 30.0f);
    EXPECT_EQ(compass->GetArrow()->Count(), 1u) << "its fade-in waits";
}

TEST_F(SpellFindTest, WithNothingHiddenTheCompassWobblesUntilItsTimeRunsOut)
{
    MCompas::PortalRoomCells() = {CellPos{12, 3}};
    // The room's cell belongs to an area but is not hidden, so it is no target. The search drops
    // it from the list and the compass has nothing left to find.
    world.GetCell(12, 3)->flags = CellFlags::kAreaCell;
    MCompas* compass = CastCompass(CellPos{4, 3});
    ASSERT_NE(compass, nullptr);
    RunPastSearch(*compass);
    EXPECT_FALSE(compass->IsFound());
    EXPECT_TRUE(MCompas::PortalRoomCells().empty()) << "a room found explored leaves the list for good";
    // Eighty more steps add 20 s. With the 15 s before, that is 35 s, past the 30 s the spell
    // lives.
    for (int i = 0; i < 80; ++i)
        compass->Update(0.25f);
    EXPECT_TRUE(compass->IsRemoveMarked());
}

TEST_F(SpellFindTest, TheCompassPointsToTheNearestHiddenTargetThenToAHiddenPortalRoom)
{
    auto* objects = new GameObjectManager();
    // A tagged object on an explored cell does not count; the hidden one to the left does.
    auto* seen = new GameObject(true, false);
    seen->AddTag(HashString(MCompas::kTargetTag));
    // This object is nearer to the compass at (6, 3) than the hidden one at (1, 3), so picking by
    // distance alone would choose it.
    seen->GetTransform()->SetCell(5, 5);
    auto* hidden = new GameObject(true, false);
    hidden->AddTag(HashString(MCompas::kTargetTag));
    hidden->GetTransform()->SetCell(1, 3);
    world.GetCell(1, 3)->flags = CellFlags::kHidden;
    objects->Update(0.0f);

    MCompas* compass = CastCompass(CellPos{6, 3});
    ASSERT_NE(compass, nullptr);
    RunPastSearch(*compass);
    ASSERT_TRUE(compass->IsFound());
    EXPECT_EQ(compass->GetTargetCell(), (CellPos{1, 3}));
    // The target lies in the same row to the left, which is 90 in the arrow's angles.
    EXPECT_EQ(compass->GetArrowAngle(), 90);
    // With its cell explored, the tagged object no longer counts and the next compass has to turn
    // to the rooms.
    world.GetCell(1, 3)->flags = 0;

    // No tagged target: the nearest room whose area is mostly hidden; the spent one goes.
    for (int32_t x = 9; x <= 11; ++x)
        for (int32_t y = 0; y <= 1; ++y)
            world.GetCell(x, y)->flags = CellFlags::kAreaCell;
    for (int32_t x = 12; x <= 14; ++x)
        world.GetCell(x, 5)->flags = CellFlags::kAreaCell | CellFlags::kHidden;
    // From (10, 3) the room at (10, 1) is two cells away and the other more than three. The nearer
    // one is explored, so it is dropped and the farther one becomes the target.
    MCompas::PortalRoomCells() = {CellPos{13, 5}, CellPos{10, 1}};
    EXPECT_FALSE(MCompas::IsHiddenArea(*IGameWorld::Of(&world), CellPos{10, 1}));
    EXPECT_TRUE(MCompas::IsHiddenArea(*IGameWorld::Of(&world), CellPos{13, 5}));
    MCompas* second = CastCompass(CellPos{10, 3});
    ASSERT_NE(second, nullptr);
    RunPastSearch(*second);
    ASSERT_TRUE(second->IsFound());
    EXPECT_EQ(second->GetTargetCell(), (CellPos{13, 5}));
    EXPECT_EQ(MCompas::PortalRoomCells(), (std::vector<CellPos>{{13, 5}}));
    // The world's contents, the two compasses among them, go before the object manager does.
    world.ClearContents();
    delete objects;
}

TEST_F(SpellFindTest, TheCompassRecordKeepsItsAngleFromTheVersionThatHasIt)
{
    MCompas* compass = CastCompass(CellPos{4, 3});
    ASSERT_NE(compass, nullptr);
    testsupport::MemoryByteStream saved;
    compass->SaveState(saved);
    saved.Rewind();
    Ref<MCompas> loaded(new MCompas());
    ASSERT_TRUE(loaded->LoadState(saved));
    // The load must use up the whole record, since other records follow it in a save.
    EXPECT_EQ(saved.Position(), saved.Bytes().size());
    EXPECT_FLOAT_EQ(loaded->GetCountdown(), 30.0f);

    // Found, angle 90, then the timed spell's record, written into one stream (the placed
    // entity's record keeps offsets into its stream).
    testsupport::MemoryByteStream found;
    {
        RecordIo io = RecordIo::Writer(found);
        uint8_t one = 1;
        int32_t angle = 90;
        io.Byte(one).Int(angle);
        // The qualified call passes by the compass's own SaveState and writes just the base part.
        // The found byte and the angle above therefore have to come first, in the order LoadState
        // reads them.
        compass->MTimeredSpell::SaveState(found);
        found.Rewind();
    }
    Ref<MCompas> pointing(new MCompas());
    ASSERT_TRUE(pointing->LoadState(found));
    EXPECT_TRUE(pointing->IsFound());
    EXPECT_EQ(pointing->GetArrowAngle(), 90);
    EXPECT_EQ(pointing->GetArrow()->Count(), 1u) << "the arrow turns back to its target";

    // Before the version the record holds only the timed spell's part.
    testsupport::MemoryByteStream old;
    compass->MTimeredSpell::SaveState(old);
    old.Rewind();
    {
        // The scope makes the load behave as for a file one version older, in which the found byte
        // and the angle do not exist.
        const FileUtils::LoadVersionScope older(SaveVersion::kCompassArrow - 1);
        Ref<MCompas> oldCompass(new MCompas());
        ASSERT_TRUE(oldCompass->LoadState(old));
        EXPECT_FALSE(oldCompass->IsFound());
        EXPECT_FLOAT_EQ(oldCompass->GetCountdown(), 30.0f);
    }
    // The record says found but ends before the angle, so the load must report failure.
    testsupport::MemoryByteStream cut(testsupport::Bytes().U8(1).v);
    Ref<MCompas> broken(new MCompas());
    EXPECT_FALSE(broken->LoadState(cut));
}

TEST_F(SpellFindTest, TheCollectSpellTakesTheLooseResourcesInItsRadiusIntoStock)
{
    const int32_t stone = world.FindResourceIndex(HashString("stone"));
    // The stock starts from 0, so the count after the cast is exactly what the spell gathered.
    VoduvResource::Get(stone)->SetStockCount(0);
    // Of the five drops only this one is loose, active, known and within three cells of the cast
    // at (4, 4). That is why both the stock and the icons end at 1.
    DynamicEntity* near = Drop(stone, CellPos{5, 3});
    DynamicEntity* carried = Drop(stone, CellPos{4, 3});
    carried->SetCollectState(3);
    DynamicEntity* far = Drop(stone, CellPos{12, 3});
    // No resource has this index, so there is no stock to add to and no picture for an icon.
    DynamicEntity* unknown = Drop(9999, CellPos{3, 3});
    DynamicEntity* inactive = Drop(stone, CellPos{4, 2});
    inactive->SetActive(false);

    world.GetCell(9, 3)->flags = CellFlags::kHidden;
    EXPECT_FALSE(MCollect::Cast(world, CellPos{9, 3}, Spell("collect"))) << "a hidden cell";
    EXPECT_EQ(Helper::Instance()->GetHints().size(), 1u);

    ASSERT_TRUE(MCollect::Cast(world, CellPos{4, 4}, Spell("collect")));
    auto* spell = dynamic_cast<MCollect*>(world.FindItemEntityAt(CellPos{4, 4}, Prop_magic_collect));
    ASSERT_NE(spell, nullptr);
    EXPECT_EQ(VoduvResource::Get(stone)->GetStockCount(), 1);
    EXPECT_FALSE(near->IsActive());
    EXPECT_TRUE(carried->IsActive()) << "carried items stay";
    EXPECT_TRUE(far->IsActive()) << "out of the radius";
    EXPECT_FALSE(unknown->IsActive()) << "taken out of play without stock or icon";
    EXPECT_EQ(spell->GetIcons().size(), 1u);
    EXPECT_FLOAT_EQ(spell->GetCountdown(), 3.0f);

    // With "time" 3 the icons spiral for 3 s, fading during the last second, and the spell lives
    // 3 s.
    Sprite* icon = spell->GetIcons()[0].sprite.Get();
    EXPECT_EQ(icon->Count(), 3u);
    // After 2.5 s the icon is half a second into its fade, so it is no longer opaque, while the
    // spell still has half a second to live.
    spell->Update(2.5f);
    EXPECT_LT(icon->GetColor()->a, 255);
    EXPECT_FALSE(spell->IsRemoveMarked());
    // This brings the total to 3 s. The icon reaches the centre in the same update that marks the
    // spell for removal.
    spell->Update(0.5f);
    const vec2f centre = spell->GetTransform()->GetPosition();
    EXPECT_NEAR(icon->GetPosition().x, centre.x, 0.01f);
    EXPECT_NEAR(icon->GetPosition().y, centre.y, 0.01f);
    EXPECT_TRUE(spell->IsRemoveMarked());
}

TEST_F(SpellFindTest, ACollectSpellIsNeverSavedRunning)
{
    // The item without a time is used, so the countdown comes from the class's default.
    ASSERT_TRUE(MCollect::Cast(world, CellPos{4, 4}, Spell("collect_plain")));
    auto* spell = dynamic_cast<MCollect*>(world.FindItemEntityAt(CellPos{4, 4}, Prop_magic_collect));
    ASSERT_NE(spell, nullptr);
    EXPECT_FLOAT_EQ(spell->GetCountdown(), MCollect::kDefaultSeconds);
    testsupport::MemoryByteStream saved;
    spell->SaveState(saved);
    saved.Rewind();
    Ref<MCollect> loaded(new MCollect());
    ASSERT_TRUE(loaded->LoadState(saved));
    // The spell was saved with its full time ahead, yet it comes back finished with a countdown of
    // 0. One update without any elapsed time is then enough to mark it for removal.
    EXPECT_TRUE(loaded->IsDone());
    EXPECT_FLOAT_EQ(loaded->GetCountdown(), 0.0f);
    loaded->Update(0.0f);
    EXPECT_TRUE(loaded->IsRemoveMarked());
}

TEST(AniSpiral, TheIconSpiralsIntoTheCentreWithTheRadiusShrinkingLinearly)
{
    Sprite icon;
    icon.SetPosition(vec2f(0.0f, 10.0f));
    // The spiral is given a centre, a turn and a time but no radius. That comes from where the
    // icon stands, here 10 below the centre, so the position is set before the animation runs.
    icon.AddAnimation(new AniSpiral(vec2f(0.0f, 0.0f), 360.0f, 2.0f));
    icon.UpdateAnimations(1.0f);
    // Half way: half the radius, half a turn from straight below: straight above.
    EXPECT_NEAR(icon.GetPosition().x, 0.0f, 1e-3f);
    EXPECT_NEAR(icon.GetPosition().y, -5.0f, 1e-3f);
    // At the full 2 s the radius has shrunk to 0, so the icon sits on the centre whatever its
    // angle.
    icon.UpdateAnimations(1.0f);
    EXPECT_NEAR(icon.GetPosition().y, 0.0f, 1e-3f);
}
} // namespace
