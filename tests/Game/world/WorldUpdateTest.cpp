// The world's frame update: the lava-bottom heat, timed block removals, the resource-marker scan,
// blink markers, sound anchors, cell marks, the placed entities' updates and removal, and the
// scroll step of the view.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/app/Game.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/environment/FireManager.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/Sound.h"
#include "Source/Game/render/SoundInstance.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/StaticLight.h"
#include "Source/Game/render/StaticLightsTree.h"
#include "Source/Game/world/BAEContainer.h"
#include "Source/Game/world/BAEQuake.h"
#include "Source/Game/world/WorldFrameState.h"
#include "core/Config.h"
#include "framework/engParticleManager.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/framework/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// A placed entity that counts its frame calls.
class CountingEntity : public ItemEntity
{
public:
    void Update(float dt) override
    {
        ItemEntity::Update(dt);
        ++updates;
    }
    void LateUpdate(float dt) override
    {
        ItemEntity::LateUpdate(dt);
        ++lateUpdates;
    }
    void UpdateOnceASecond(float dt) override
    {
        (void)dt;
        ++seconds;
    }
    int updates = 0, lateUpdates = 0, seconds = 0;
};

class WorldUpdateTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="iron"/><resource name="gold"/>)");
        Blocks(R"(<block name="lava" properties="lava"/>
            <block name="wood" properties="wooden"/>
            <block name="granite" properties="stone"/>
            <block name="steel" properties="metallic"/>
            <block name="clay"/>
            <block name="seawater" properties="sea_water"/>
            <block name="iron_ore" properties="resource" resource="iron"/>
            <block name="gold_ore" properties="resource" resource="gold"/>)");
        dir.Write("data/items.xml", R"(<items><item name="crate" size="1,1"/>
            <item name="lamp" size="1,1" light="3"/>
            <item name="stall" size="1,1" properties="need_to_stay"/></items>)");
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadItems(String("data/items.xml"));
        world.LoadBlocks(String("data/blocks.xml"), String(), 0);
        Config::Instance()->blocksize = 60;
        // The effect of a fire on a block that does not burn by itself.
        engine.AddPicture(u"gfx/particles/dot", 16, 16);
        engine.existing.insert(u"gfx/particles/dot.png");
        particletest::EffectText fire;
        fire.systems[0].number = 2;
        dir.Write("gfx/particles/fire_block.xml", fire.Text());
        catalogue = std::make_unique<engParticleManager>();
        new Effecter();
        Effecter::Instance()->SetCatalogue(catalogue.get());
    }
    void TearDown() override
    {
        WorldClock = 0.0f;
        Game::ReleaseInstance();
        AIManager::ReleaseInstance();
        Sounds::ReleaseInstance();
        FireManager::ReleaseInstance();
        EnemyManager::ReleaseInstance();
        Effecter::ReleaseInstance();
        catalogue.reset();
        Config::ReleaseInstance();
        Scale::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    std::unique_ptr<engParticleManager> catalogue;

    // An open world (no cell hidden) of the size with nothing in it.
    void Make(int32_t width, int32_t height)
    {
        world.Reset();
        world.Create(width, height);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                world.GetCell(x, y)->flags = 0;
    }
    void Put(int32_t x, int32_t y, const char* name)
    {
        world.GetCell(x, y)->front = static_cast<int16_t>(Block(name).id);
    }
    // A counting entity of the template placed at the cell.
    Ref<CountingEntity> Place(const char* item, int32_t x, int32_t y)
    {
        Ref<CountingEntity> entity(new CountingEntity());
        Item* kind = world.FindItem(HashString(item));
        entity->SetItem(kind);
        EXPECT_EQ(world.CreateItemEntity(kind, CellPos{x, y}, entity.Get(), -1), entity.Get());
        return entity;
    }
    bool IsPlaced(const ItemEntity* entity) const
    {
        for (const Ref<ItemEntity>& placed : world.GetItemEntities())
            if (placed.Get() == entity)
                return true;
        return false;
    }
    void RunSeconds(float seconds, float step)
    {
        for (float t = 0.0f; t < seconds; t += step)
            world.Update(step);
    }
};

TEST_F(WorldUpdateTest, LavaBurnsTheBlocksAboveItFasterTheLowerTheyLie)
{
    // Rows 6 (height - 4) down to 3 (height - 7) are heated; a wooden block loses 0.1 of its
    // reserve a second in row 6, half of that in each row above. Its last ten seconds set every
    // block but a metallic one alight.
    struct Case
    {
        const char* block;
        int32_t row;
        float seconds;
        bool burns = true;
    };
    const Case cases[] = {{"wood", 6, 10.0f},
                          {"wood", 5, 20.0f},
                          {"wood", 3, 80.0f},
                          {"granite", 6, 1.0f / 0.033f},
                          {"steel", 6, 1.0f / 0.016f, false},
                          {"clay", 6, 20.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.block) + " in row " + std::to_string(c.row));
        Make(5, 10);
        Put(2, 9, "lava");
        Put(1, c.row, c.block);
        RunSeconds(c.seconds - 0.5f, 0.5f);
        EXPECT_EQ(world.GetFrontBlockIndex(1, c.row), Block(c.block).id);
        EXPECT_EQ(FireManager::Instance()->IsBurning(vec2i(1, c.row)), c.burns);
        RunSeconds(1.0f, 0.5f);
        EXPECT_EQ(world.GetFrontBlockIndex(1, c.row), -1);
        EXPECT_FALSE(FireManager::Instance()->IsBurning(vec2i(1, c.row)));
        // The next block starts from a full reserve.
        EXPECT_FLOAT_EQ(world.GetCell(1, c.row)->burnLeft, 1.0f);
    }
}

TEST_F(WorldUpdateTest, AHeatedCellCatchesFireOnlyInItsLastTenSeconds)
{
    Make(5, 10);
    Put(2, 9, "lava");
    Put(0, 5, "wood"); // 0.05 a second: 20 s in all
    Put(3, 6, "wood");
    world.GetCell(3, 6)->flags = CellFlags::kHidden;
    RunSeconds(9.5f, 0.5f);
    EXPECT_FALSE(FireManager::Instance()->IsBurning(vec2i(0, 5)));
    RunSeconds(1.0f, 0.5f);
    EXPECT_TRUE(FireManager::Instance()->IsBurning(vec2i(0, 5)));
    // A hidden cell burns out without showing fire.
    EXPECT_FALSE(FireManager::Instance()->IsBurning(vec2i(3, 6)));
    EXPECT_EQ(world.GetFrontBlockIndex(3, 6), -1);
}

TEST_F(WorldUpdateTest, NoHeatWithoutLavaBelowTheMiddleOrWithTheFogOfWarOff)
{
    for (bool lava : {false, true})
    {
        Make(5, 10);
        if (lava)
        {
            Put(2, 9, "lava");
            world.SetFogOfWar(false);
        }
        else
            Put(1, 9, "lava");
        Put(1, 6, "wood");
        Put(3, 6, "seawater");
        RunSeconds(30.0f, 0.5f);
        EXPECT_EQ(world.GetFrontBlockIndex(1, 6), Block("wood").id);
        EXPECT_FLOAT_EQ(world.GetCell(1, 6)->burnLeft, 1.0f);
        EXPECT_EQ(FireManager::Instance()->GetBurningCount(), 0u);
        world.SetFogOfWar(true);
    }
}

TEST_F(WorldUpdateTest, TwoRemovalsDueInOneFrameRunInTwoFrames)
{
    Make(6, 6);
    Put(1, 1, "clay");
    Put(2, 1, "clay");
    Put(3, 1, "granite");
    world.GetCell(4, 1)->back = static_cast<int16_t>(Block("clay").id);
    const int32_t clay = Block("clay").id;
    TimedRemovals& removals = world.GetRunningState().timedRemovals;
    for (int32_t x : {1, 2, 3, 4})
        removals.Insert({clay, world.CellToIndex(x, 1), 0, 5.0f});
    WorldClock = 4.5f;
    world.Update(0.1f);
    EXPECT_EQ(removals.size(), 4u);
    EXPECT_EQ(removals[0].started, 1);
    EXPECT_EQ(world.GetFrontBlockIndex(1, 1), clay);

    WorldClock = 6.0f;
    world.Update(0.1f);
    EXPECT_EQ(world.GetFrontBlockIndex(1, 1), -1);
    EXPECT_EQ(world.GetFrontBlockIndex(2, 1), clay);
    ASSERT_EQ(removals.size(), 3u);
    world.Update(0.1f);
    EXPECT_EQ(world.GetFrontBlockIndex(2, 1), -1);
    ASSERT_EQ(removals.size(), 2u);
    // The cell holds another block now: the record goes, the cell stays.
    world.Update(0.1f);
    EXPECT_EQ(world.GetFrontBlockIndex(3, 1), Block("granite").id);
    ASSERT_EQ(removals.size(), 1u);
    // A block in the back layer is removed there.
    world.Update(0.1f);
    EXPECT_EQ(world.GetBackBlockIndex(4, 1), -1);
    EXPECT_TRUE(removals.empty());
}

TEST_F(WorldUpdateTest, TimedRemovalsKeepOneRecordACellAndFindEachByItsCell)
{
    TimedRemovals removals;
    for (int32_t cell : {10, 20, 30, 40})
        removals.Insert({1, cell, 0, static_cast<float>(cell)});
    // A second record for a cell replaces the first in its place.
    removals.Insert({2, 20, 0, 99.0f});
    ASSERT_EQ(removals.size(), 4u);
    EXPECT_EQ(removals[1].blockIndex, 2);
    EXPECT_FLOAT_EQ(removals[1].time, 99.0f);
    // Taking one out moves the map entries of the later records with them.
    removals.RemoveAt(1);
    removals.RemoveAt(7); // past the end: nothing
    ASSERT_EQ(removals.size(), 3u);
    EXPECT_EQ(removals.Find(20), nullptr);
    struct Case
    {
        int32_t cell;
        int32_t position;
    };
    for (const Case& c : {Case{10, 0}, Case{30, 1}, Case{40, 2}, Case{20, -1}})
    {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(removals.PositionOf(c.cell), c.position);
        const WorldTimedRemoval* found = removals.Find(c.cell);
        EXPECT_EQ(found ? found->index : -1, c.position >= 0 ? c.cell : -1);
    }
    // A record appended after a removal is found at the new end.
    removals.Insert({3, 50, 0, 1.0f});
    EXPECT_EQ(removals.PositionOf(50), 3);
    EXPECT_EQ(removals.Find(40)->time, 40.0f);
}

TEST_F(WorldUpdateTest, APlacedEntityLeavesTheWorldWhenItsLifeRunsOut)
{
    struct Case
    {
        const char* what;
        bool marked;
        float delay;
        bool active;
        // The frame of 0.25 s after which it is gone; 0 when it stays.
        int goneAfter;
    };
    const Case cases[] = {{"unmarked", false, 0.0f, true, 0},
                          {"marked without a delay", true, 0.0f, true, 1},
                          {"marked with a second left", true, 1.0f, true, 4},
                          {"marked but inactive", true, 0.0f, false, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Make(6, 6);
        Ref<CountingEntity> entity = Place("crate", 2, 2);
        if (c.marked)
            entity->MarkRemoved();
        entity->SetRemovalDelay(c.delay);
        entity->SetActive(c.active);
        for (int frame = 1; frame <= 6; ++frame)
        {
            world.Update(0.25f);
            EXPECT_EQ(IsPlaced(entity.Get()), c.goneAfter == 0 || frame < c.goneAfter) << "frame " << frame;
        }
    }
}

TEST_F(WorldUpdateTest, ARemovedEntityTakesItsLightItsJobAndItsPlaceInTheListWithIt)
{
    Make(8, 8);
    // The running game makes a world of its own current: this test's world stays the current one.
    Game::Instance()->SetNetworkMode(2);
    CurrentWorld = &world;
    Ref<CountingEntity> lamp = Place("lamp", 2, 2);
    Ref<CountingEntity> crate = Place("crate", 4, 2);
    Ref<CountingEntity> other = Place("lamp", 6, 2);
    Ref<CountingEntity> last = Place("crate", 5, 5);
    // The networked game announced the four as they were placed.
    ASSERT_EQ(world.GetEntityChangeQueue().size(), 4u);
    EXPECT_EQ(world.GetEntityChangeQueue()[0].kind, WorldEntityChange::kCreated);
    world.GetEntityChangeQueue().clear();
    ASSERT_EQ(world.GetStaticLights().size(), 2u);
    CharTask* lampJob = AIManager::Instance()->AddDigEntityTask(CellPos{2, 2}, lamp.Get());
    AIManager::Instance()->AddDigEntityTask(CellPos{4, 2}, crate.Get());
    ASSERT_NE(lampJob, nullptr);
    ASSERT_EQ(AIManager::Instance()->GetTasks().size(), 2u);
    lamp->MarkRemoved();
    crate->MarkRemoved();
    crate->SetLocalOnly(true);
    lamp->SetFrameMark(true);
    world.Update(0.25f);

    // The last entity took the lamp's place and still had its turn in this frame; the crate's
    // place went to the other lamp.
    const std::vector<Ref<ItemEntity>>& placed = world.GetItemEntities();
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0].Get(), last.Get());
    EXPECT_EQ(placed[1].Get(), other.Get());
    EXPECT_EQ(last->updates, 1);
    EXPECT_EQ(other->updates, 1);
    EXPECT_FALSE(lamp->HasFrameMark());
    // The lamp's light went and the tree was built again over the other one.
    ASSERT_EQ(world.GetStaticLights().size(), 1u);
    EXPECT_EQ(world.GetStaticLights()[0].x, 6);
    EXPECT_EQ(world.GetStaticLightsTree().GetLightIndices(), std::vector<uint32_t>{0});
    // Both jobs went with their entities, and with them the marks of their cells.
    EXPECT_TRUE(AIManager::Instance()->GetTasks().empty());
    EXPECT_FALSE(world.TestCellFlags(2, 2, CellFlags::kOrdered));
    // Only the lamp's removal is announced: the crate is the local player's alone.
    const std::vector<WorldEntityChange>& changes = world.GetEntityChangeQueue();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].id, lamp->GetIdentifier());
    EXPECT_EQ(changes[0].kind, WorldEntityChange::kRemoved);
}

TEST_F(WorldUpdateTest, SoundAnchorsGoWhenOutOfViewReleasedOrFadingAndAShareMovesTheAmbientSound)
{
    Make(60, 60);
    world.SetScreenSize(1280, 720);
    world.UpdateView();
    world.SetCameraOffset(0.0f, 0.0f);
    Ref<Sound> ambient(new Sound());
    ambient->name = HashString("ambient");
    Ref<Sound> drip(new Sound());
    drip->name = HashString("drip");
    Ref<SoundInstance> shared(new SoundInstance(ambient.Get()));
    Ref<SoundInstance> released(new SoundInstance(drip.Get()));
    Ref<SoundInstance> far(new SoundInstance(drip.Get()));
    Ref<SoundInstance> kept(new SoundInstance(drip.Get()));
    std::vector<WorldSoundAnchor>& anchors = world.GetFrameState().soundAnchors;
    anchors.push_back({1, 1, shared, 1});   // released, but its ambient sound moves to (2, 2)
    anchors.push_back({2, 2, shared, 0});   // stays
    anchors.push_back({3, 3, released, 1}); // released
    anchors.push_back({50, 50, far, 0});    // out of view
    anchors.push_back({4, 4, kept, 0});     // stays
    world.Update(0.1f);
    ASSERT_EQ(anchors.size(), 2u);
    EXPECT_EQ(anchors[0].sound.Get(), kept.Get());
    EXPECT_EQ(anchors[1].sound.Get(), shared.Get());
    EXPECT_EQ(shared->GetPosition(), vec2f(150.0f, 150.0f));
    EXPECT_FALSE(kept->IsPositioned());
    anchors.clear();
}

TEST_F(WorldUpdateTest, ResourceMarkersAreClustersOfMoreThanTwoCellsThinnedByNearness)
{
    Make(30, 30);
    world.SetHorizonRow(0);
    // Square (0, 0): three iron cells, the cluster ending at (8, 1).
    for (int32_t x : {7, 8, 9})
        Put(x, 1, "iron_ore");
    // Square (10, 0): four iron cells, ending at (12, 1), 4 cells from the first: it stays.
    for (int32_t x : {10, 11, 12, 13})
        Put(x, 1, "iron_ore");
    // Square (20, 0): gold, three cells, one in the back layer, and a hidden fourth.
    Put(20, 2, "gold_ore");
    Put(21, 2, "gold_ore");
    world.GetCell(22, 2)->back = static_cast<int16_t>(Block("gold_ore").id);
    Put(23, 2, "gold_ore");
    world.GetCell(23, 2)->flags = CellFlags::kHidden;
    // Square (0, 10): only two iron cells, no marker.
    Put(1, 11, "iron_ore");
    Put(2, 11, "iron_ore");
    world.Update(0.1f);

    struct Expected
    {
        int32_t x, y;
        const char* block;
        const char* resource;
        int32_t cells;
        uint8_t removed;
    };
    const Expected expected[] = {
        {8, 1, "iron_ore", "iron", 3, 1}, {12, 1, "iron_ore", "iron", 4, 0}, {21, 2, "gold_ore", "gold", 3, 0}};
    const std::vector<WorldResourceMarker>& markers = world.GetFrameState().resourceMarkers;
    ASSERT_EQ(markers.size(), std::size(expected));
    for (size_t i = 0; i < markers.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(markers[i].x, expected[i].x);
        EXPECT_EQ(markers[i].y, expected[i].y);
        EXPECT_EQ(markers[i].blockIndex, Block(expected[i].block).id);
        EXPECT_EQ(markers[i].resourceIndex, ResourceIndex(expected[i].resource));
        EXPECT_EQ(markers[i].cells, expected[i].cells);
        EXPECT_EQ(markers[i].removed, expected[i].removed);
    }
}

TEST_F(WorldUpdateTest, ASquarePastTheRightEdgeGoesOnInTheNextGridRow)
{
    // Width 15: the square at column 10 reads 10 cells a row, the last 5 of them from the start
    // of the next grid row, so (1, 1) counts for it (and for the square at column 0).
    Make(15, 20);
    world.SetHorizonRow(0);
    Put(13, 0, "iron_ore");
    Put(14, 0, "iron_ore");
    Put(1, 1, "iron_ore");
    world.Update(0.1f);
    const std::vector<WorldResourceMarker>& markers = world.GetFrameState().resourceMarkers;
    ASSERT_EQ(markers.size(), 1u);
    // (13, 0), then (13, 0), then ((13 + 1) / 2, (0 + 1) / 2).
    EXPECT_EQ(markers[0].x, 7);
    EXPECT_EQ(markers[0].y, 0);
    EXPECT_EQ(markers[0].cells, 3);
}

TEST_F(WorldUpdateTest, TheResourceScanRunsEveryTenSecondsBelowTheHorizon)
{
    Make(10, 20);
    world.SetHorizonRow(10);
    for (int32_t x : {1, 2, 3})
        Put(x, 5, "iron_ore"); // above the horizon: never counted
    world.Update(0.5f);
    EXPECT_TRUE(world.GetFrameState().resourceMarkers.empty());
    for (int32_t x : {1, 2, 3})
        Put(x, 15, "iron_ore");
    world.Update(9.0f);
    EXPECT_TRUE(world.GetFrameState().resourceMarkers.empty());
    world.Update(1.0f);
    ASSERT_EQ(world.GetFrameState().resourceMarkers.size(), 1u);
    EXPECT_EQ(world.GetFrameState().resourceMarkers[0].y, 15);
}

TEST_F(WorldUpdateTest, BlinkMarkersBlinkTheirCountThenGo)
{
    Make(4, 4);
    Config::Instance()->blinktime = 0.5f;
    std::vector<WorldBlinkMarker>& markers = world.GetFrameState().blinkMarkers;
    markers = {{vec2f(1.0f, 1.0f), 0.25f, 2, 0}, {vec2f(2.0f, 2.0f), 5.0f, 1, 0}};
    world.Update(0.25f); // the first blinks: 1 left
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_FLOAT_EQ(markers[0].timeLeft, 0.5f);
    EXPECT_EQ(markers[0].blinksLeft, 1);
    world.Update(0.5f); // its last blink: the second marker takes its place
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0].position, vec2f(2.0f, 2.0f));
    EXPECT_FLOAT_EQ(markers[0].timeLeft, 4.25f);
}

TEST_F(WorldUpdateTest, CellMarksEndWhenDoneTimedOutOrLeftUnstruck)
{
    Make(4, 4);
    CellMarks& marks = world.GetCellMarks();
    CellMark done;
    done.done = 1;
    CellMark timed;
    timed.startTime = 1.0f;
    timed.duration = 5;
    CellMark dug;
    dug.strength = 4.0f;
    dug.initialStrength = 10.0f;
    dug.shownStrength = 10.0f;
    dug.strikeDelay = 0.5f;
    dug.breakEffect = 1;
    marks[world.CellToIndex(1, 1)] = done;
    marks[world.CellToIndex(2, 1)] = timed;
    marks[world.CellToIndex(3, 1)] = dug;
    world.SetCellFlags(1, 1, CellFlags::kMarked);
    WorldClock = 4.5f;
    world.Update(0.5f);
    EXPECT_EQ(marks.count(world.CellToIndex(1, 1)), 0u);
    EXPECT_FALSE(world.TestCellFlags(1, 1, CellFlags::kMarked));
    EXPECT_EQ(marks.at(world.CellToIndex(2, 1)).done, 0);
    const CellMark& shown = marks.at(world.CellToIndex(3, 1));
    EXPECT_EQ(shown.breakEffect, 0);
    EXPECT_FLOAT_EQ(shown.strikeDelay, 0.0f);
    EXPECT_FLOAT_EQ(shown.shownStrength, 10.0f);
    world.Update(0.5f); // falls by 10 x 0.5 x 0.5
    EXPECT_FLOAT_EQ(shown.shownStrength, 7.5f);
    world.Update(1.0f); // stops at the remaining strength
    EXPECT_FLOAT_EQ(shown.shownStrength, 4.0f);
    // 5 s - (5 s - 1 s) - 1 = 0: the timed mark is done, and removed in the next frame.
    WorldClock = 5.0f;
    world.Update(0.5f);
    EXPECT_EQ(marks.at(world.CellToIndex(2, 1)).done, 1);
    world.Update(1.0f); // 3.5 s without a strike
    EXPECT_EQ(marks.count(world.CellToIndex(2, 1)), 0u);
    EXPECT_EQ(marks.at(world.CellToIndex(3, 1)).done, 1);
}

TEST_F(WorldUpdateTest, ABreakEffectMissingFromTheDataIsAskedForOnceAWorld)
{
    Make(6, 4);
    CellMarks& marks = world.GetCellMarks();
    const auto breakAt = [&](int32_t x) {
        CellMark dug;
        dug.breakEffect = 1;
        dug.strength = 4.0f;
        dug.initialStrength = 10.0f;
        dug.shownStrength = 10.0f;
        marks[world.CellToIndex(x, 1)] = dug;
        world.Update(0.1f);
        EXPECT_EQ(marks.at(world.CellToIndex(x, 1)).breakEffect, 0);
    };
    breakAt(1);
    EXPECT_EQ(Effecter::Instance()->GetSlotCount(), 0) << "the data has no breaking effect";
    // Once missing, the world does not ask again: the file that comes later is not read, where
    // every break would search the data folders (and warn) again.
    particletest::EffectText dust;
    dust.systems[0].number = 2;
    dir.Write("gfx/particles/tile_break_ground.xml", dust.Text());
    breakAt(2);
    EXPECT_EQ(Effecter::Instance()->GetSlotCount(), 0);
}

TEST_F(WorldUpdateTest, ABreakEffectInTheDataPlaysAtEveryBreak)
{
    particletest::EffectText dust;
    dust.systems[0].number = 2;
    dir.Write("gfx/particles/tile_break_ground.xml", dust.Text());
    Make(6, 4);
    CellMarks& marks = world.GetCellMarks();
    for (int32_t x = 1; x <= 3; ++x)
    {
        CellMark dug;
        dug.breakEffect = 1;
        dug.strength = 4.0f;
        dug.initialStrength = 10.0f;
        dug.shownStrength = 10.0f;
        marks[world.CellToIndex(x, 1)] = dug;
        world.Update(0.1f);
        EXPECT_EQ(Effecter::Instance()->GetSlotCount(), x) << "break " << x;
    }
}

TEST_F(WorldUpdateTest, TheShippedBreakEffectPlaysWhereABlockBreaks)
{
    // The game's own effect file.
    const char* source = std::getenv("QM_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::ifstream file(std::filesystem::path(source) / "content/gfx/particles/tile_break_ground.xml");
    ASSERT_TRUE(file) << "the content ships the break effect";
    std::stringstream text;
    text << file.rdbuf();
    dir.Write("gfx/particles/tile_break_ground.xml", text.str());
    Make(6, 4);
    CellMark dug;
    dug.breakEffect = 1;
    dug.strength = 4.0f;
    dug.initialStrength = 10.0f;
    dug.shownStrength = 10.0f;
    world.GetCellMarks()[world.CellToIndex(2, 1)] = dug;
    world.Update(0.1f);
    ASSERT_EQ(Effecter::Instance()->GetSlotCount(), 1);
    const Effecter::Record* record = Effecter::Instance()->GetRecord(0);
    ASSERT_NE(record, nullptr);
    const float size = static_cast<float>(world.GetCellSize());
    EXPECT_NEAR(record->position.x, 2.5f * size, 1.0f) << "at the centre of the broken cell";
    EXPECT_NEAR(record->position.y, 1.5f * size, 1.0f);
}

TEST_F(WorldUpdateTest, PlacedEntitiesGetTheirOnceASecondCallInTheFirstFrameAndEverySecond)
{
    Make(6, 6);
    Item* crate = world.FindItem(HashString("crate"));
    ASSERT_NE(crate, nullptr);
    Ref<CountingEntity> active(new CountingEntity());
    Ref<CountingEntity> inactive(new CountingEntity());
    ASSERT_EQ(world.CreateItemEntity(crate, CellPos{1, 1}, active.Get(), -1), active.Get());
    ASSERT_EQ(world.CreateItemEntity(crate, CellPos{3, 1}, inactive.Get(), -1), inactive.Get());
    inactive->SetActive(false);
    for (int i = 0; i < 5; ++i)
        world.Update(0.25f);
    EXPECT_EQ(active->updates, 5);
    EXPECT_EQ(active->lateUpdates, 5);
    EXPECT_EQ(active->seconds, 2); // frames 1 and 5
    EXPECT_EQ(inactive->updates, 0);
    EXPECT_EQ(inactive->seconds, 0);
}

TEST_F(WorldUpdateTest, PendingScrollMovesTheCameraOverTheZoomAndStaysOverTheGrid)
{
    Make(100, 50);
    world.SetScreenSize(1280, 720);
    Scale::Instance()->SetZoomEntry(Scale::kLiveZoomIndex, 2.0f);
    Scale::Instance()->SetIndex(Scale::kLiveZoomIndex);
    world.UpdateView();
    world.SetCameraOffset(-100.0f, -100.0f);
    // Nothing pending: nothing changes, not even the totals.
    const vec2f previous = world.GetPreviousCameraOffset();
    world.ApplyPendingScroll();
    EXPECT_EQ(world.GetScrollTotal(), vec2f(0.0f, 0.0f));
    EXPECT_EQ(world.GetPreviousCameraOffset(), previous);

    world.ScrollBy(-40.0f, 20.0f);
    world.ApplyPendingScroll();
    EXPECT_EQ(world.GetCameraOffset(), vec2f(-120.0f, -90.0f));
    EXPECT_EQ(world.GetPreviousCameraOffset(), vec2f(-100.0f, -100.0f));
    EXPECT_EQ(world.GetScrollTotal(), vec2f(-40.0f, 20.0f));
    EXPECT_EQ(world.GetPendingScroll(), vec2f(0.0f, 0.0f));
    // Clamped: at most 0, at least -(60 x 100 - 640) and -(60 x 50 - 360).
    world.ScrollBy(1000.0f, -100000.0f);
    world.ApplyPendingScroll();
    EXPECT_EQ(world.GetCameraOffset(), vec2f(0.0f, -2640.0f));
    // The editor's worlds are not clamped.
    world.SetFogOfWar(false);
    world.ScrollBy(1000.0f, 0.0f);
    world.ApplyPendingScroll();
    EXPECT_EQ(world.GetCameraOffset(), vec2f(500.0f, -2640.0f));
    EXPECT_EQ(world.GetScrollTotal(), vec2f(1960.0f, -99980.0f));
}

TEST_F(WorldUpdateTest, TheScreenCentreCell)
{
    Make(100, 50);
    world.SetScreenSize(1280, 720);
    world.UpdateView();
    world.SetCameraOffset(-600.0f, -300.0f);
    // ((-600 - 640) / -60 + 0.5) = 21.17, ((-300 - 360) / -60 + 0.5) = 11.5.
    EXPECT_EQ(world.GetScreenCenterCell(), (CellPos{21, 11}));
}
TEST_F(WorldUpdateTest, TheBlockShakesRunOutWithTheFrames)
{
    Make(6, 6);
    world.GetBlockEffects().AddEffect(CellPos{2, 2}, Ref<BlocksAniEffect>(new BAEQuake(2)));
    world.Update(0.3f);
    EXPECT_EQ(world.GetBlockEffects().GetEffectsAt(CellPos{2, 2}).size(), 1u);
    world.Update(0.3f);
    EXPECT_TRUE(world.GetBlockEffects().GetEffectsAt(CellPos{2, 2}).empty());
}
} // namespace

namespace
{
// An attackable object of the dwarves' type on the colony's side.
class StandingDwarf final : public GameObject, public IEnemyBase
{
public:
    StandingDwarf() : GameObject(false, false)
    {
        SetTypeCode(1);
        SetSide(1);
    }
};
} // namespace

TEST_F(WorldUpdateTest, ARegisteredDwarfInTheWayHoldsTimedRemovalsAndEntitiesThatMustStay)
{
    Make(6, 6);
    Put(2, 2, "clay");
    const int32_t clay = Block("clay").id;
    TimedRemovals& removals = world.GetRunningState().timedRemovals;
    removals.Insert({clay, world.CellToIndex(2, 2), 0, 5.0f});
    Ref<CountingEntity> stall = Place("stall", 2, 2);
    stall->MarkRemoved();

    auto dwarf = std::make_unique<StandingDwarf>();
    dwarf->GetTransform()->SetPosition(vec2f(140.0f, 100.0f));
    EnemyManager::Instance()->AddActive(dwarf.get());
    WorldClock = 4.5f;
    world.Update(0.1f);
    world.Update(0.1f);
    EXPECT_EQ(removals[0].started, 0) << "the dwarf stands in the way";
    EXPECT_TRUE(IsPlaced(stall.Get())) << "the stall waits for the dwarf to go";

    dwarf->GetTransform()->SetPosition(vec2f(330.0f, 100.0f));
    world.Update(0.1f);
    EXPECT_EQ(removals[0].started, 1);
    EXPECT_FALSE(IsPlaced(stall.Get()));
    EnemyManager::Instance()->RemoveActive(dwarf.get());
}
