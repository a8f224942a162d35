// The monster spawn cube: the countdowns with and without "time", the releases up to the count
// during "monster_spawn", pruning of the dead, the copy that shows only the effect, the template's
// marks, the portals and the sound it plays (from a small effect catalogue), its monster icon, and
// its record with the layouts of older files.
#include "Source/Game/races/SpawnCubeEntity.h"

#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SoundInstance.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimator.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/SaveVersion.h"
#include "framework/engParticleManager.h"
#include "framework/engXml.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/Game/dwarves/FakeAnimation.h"
#include "tests/Game/render/SpineTestSupport.h"
#include "tests/framework/ParticleTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <tuple>

using testsupport::MemoryByteStream;

namespace
{
// A cube whose skeleton is a stand-in: the test says when "monster_spawn" plays.
class TestCube : public SpawnCubeEntity
{
public:
    // False until a test sets it, so a cube releases nothing by itself. A release needs this flag
    // and the "_active" state together, and the tests set the two separately to show that neither
    // is enough alone.
    bool spawnPlaying = false;
    // Handed out by address from GetStateAnimation(), so it has to live as long as the cube. As a
    // member it does.
    FakeAnimation animation;

protected:
    bool IsSpawnAnimationPlaying() const override { return spawnPlaying; }
    IAnimation* GetStateAnimation() override { return &animation; }
    bool IsStateOwnerReady() override { return true; }
};

// Owns every cube a test makes through Cube(). The world, the item file and the managers are built
// anew for each test, so the counts of creatures start from the same state.
class SpawnCubeTest : public creaturetest::CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        // Rows 0 to 8 are 30 open cells each and row 9 is rock, so the cubes placed at (10, 8)
        // stand in the last open row, directly on the floor.
        std::vector<std::string> rows(9, std::string(30, '.'));
        rows.push_back(std::string(30, '#'));
        Paint(rows);
        CurrentWorld = &world;
        // The one creature kind defined here. The item "cube_nobody" names a kind that has no
        // definition, which gives the case of a release that makes no creature.
        Creatures(R"(
            <creature name="portal_beast"><params><ai value="madness_rider"/><healt value="20"/><height value="30"/>
                <width value="30"/><walk_speed value="40"/></params></creature>)");
        // "spawn" leads to "_active" and that back to "idle", while "idle" follows itself. The
        // items that are tested for drawing alone are written without these states.
        const char* states = R"(<states><state name="idle" next_state="idle"/><state name="spawn" next_state="_active"/>
            <state name="_active" next_state="idle"/></states>)";
        // The items differ in what their properties leave out: "cube3" has no time, "cube_empty"
        // has no kind to spawn, and "cube_nobody" names an unknown one. The file has to be written
        // before LoadItems() reads it below.
        dir.Write("data/items.xml",
                  std::string("<items>") + R"(<item name="cube3" properties="spawn_cube,spawn=portal_beast,count=3">)" +
                      states + "</item>" +
                      R"(<item name="cube_timed" properties="spawn_cube,spawn=portal_beast,count=3,time=30">)" +
                      states + "</item>" + R"(<item name="cube_empty" properties="spawn_cube,count=2">)" + states +
                      "</item>" + R"(<item name="cube_nobody" properties="spawn_cube,spawn=nobody,count=2,time=30">)" +
                      states + "</item>" +
                      R"(<item name="cube_wide" file="gfx/cube_wide" properties="spawn_cube,count=1"/>)" +
                      R"(<item name="cube_small" file="gfx/cube_small" properties="spawn_cube,count=1"/>)" +
                      R"(<item name="cube_skeleton" file="gfx/cube_wide" spine="figure" spine_ani="walk")" +
                      R"( properties="spawn_cube,count=1"/></items>)");
        // The sizes matter to the icon tests: 40 x 20 is larger than the limit of 20 units and 10
        // x 6 is below it. The pictures are registered before the items that name them are loaded.
        for (const auto& [name, w, h] : {std::tuple{u"gfx/cube_wide", 40, 20}, std::tuple{u"gfx/cube_small", 10, 6}})
        {
            engine.AddPicture(name, w, h);
            Exists(name);
            Exists(std::u16string(name) + u".png");
        }
        world.LoadItems(String("data/items.xml"));
        // Keeps the configured block size equal to the world's own cell size, so positions worked
        // out from either one agree.
        Config::Instance()->blocksize = world.GetCellSize();
        world.InitServices();
        EnemyManager::Instance();
        MonstersManager::Instance();
        // A fixed seed makes the random countdowns repeat from run to run. The tests still compare
        // drawn values with a range, so they do not depend on the sequence this seed gives.
        Random::Seed(3);
    }
    void TearDown() override
    {
        // The cubes go first, while the managers and the world they were used with still exist.
        // The managers follow, then the global world pointer, and the base fixture's world last.
        for (TestCube* cube : m_cubes)
            delete cube;
        MonstersManager::ReleaseInstance();
        EnemyManager::ReleaseInstance();
        CurrentWorld = nullptr;
        CreatureWorldTest::TearDown();
    }
    // Gives a cube with the named template, standing on cell (10, 8). Centre() in the effects
    // fixture is worked out from that same cell, so the two have to change together. The fixture
    // keeps ownership, and a test must not delete the result.
    TestCube* Cube(const char* name)
    {
        auto* cube = new TestCube();
        cube->SetItem(world.FindItem(HashString(name)));
        cube->SetCellXY(10, 8);
        m_cubes.push_back(cube);
        return cube;
    }
    std::vector<TestCube*> m_cubes;
};
} // namespace

TEST_F(SpawnCubeTest, TheTemplateGivesTheLimitAndIsMarkedForTheHost)
{
    TestCube* cube = Cube("cube3");
    EXPECT_EQ(cube->GetLimit(), 3);
    // The flag is read from the world's shared template, not from the cube, so it holds for
    // whatever else uses the same item.
    EXPECT_TRUE(world.FindItem(HashString("cube3"))->properties.HasFlag(Prop_server_entity));
    EXPECT_EQ(cube->GetRange(), 4);
    EXPECT_FLOAT_EQ(cube->GetIntensity(), 0.7f);
    EXPECT_EQ(cube->DLight::GetColour(), Color3i(255, 0, 0));
}

TEST_F(SpawnCubeTest, CountdownsWithAndWithoutTime)
{
    // Without "time" every countdown ends at once and asks for "spawn" on the first frame.
    TestCube* untimed = Cube("cube3");
    // The frame ends the empty countdown and draws the next one at once. The expected range of -10
    // to -5 is the missing time, 0, less 5 to 10, just as a time of 30 gives 20 to 25 below.
    untimed->Update(0.1f);
    EXPECT_TRUE(untimed->IsState(SpawnCubeEntity::kSpawnState));
    EXPECT_LE(untimed->GetSpawnTimer(), -5.0f);
    EXPECT_GE(untimed->GetSpawnTimer(), -10.0f);

    // With "time" 30 the first countdown is 30 s, the later ones 20 to 25 s.
    TestCube* timed = Cube("cube_timed");
    // A frame of no length lets the cube set up its first countdown without using any of it. Other
    // tests begin the same way before they put in a timer or state of their own.
    timed->Update(0.0f);
    EXPECT_FLOAT_EQ(timed->GetSpawnInterval(), 30.0f);
    EXPECT_FLOAT_EQ(timed->GetSpawnTimer(), 30.0f);
    // 29 s leave one second of the 30, and the next frame takes exactly that second. A timer that
    // reaches 0 therefore counts as ended; it does not have to go below.
    timed->Update(29.0f);
    EXPECT_FALSE(timed->IsState(SpawnCubeEntity::kSpawnState));
    timed->Update(1.0f);
    EXPECT_TRUE(timed->IsState(SpawnCubeEntity::kSpawnState));
    // The later countdowns are random, so one draw would prove little. Setting the timer to 0 and
    // updating by 0 s forces a fresh draw with no time taken off, so the bounds apply to the drawn
    // value itself.
    for (int i = 0; i < 20; ++i)
    {
        timed->SetSpawnTimer(0.0f);
        timed->Update(0.0f);
        EXPECT_GE(timed->GetSpawnTimer(), 20.0f);
        EXPECT_LE(timed->GetSpawnTimer(), 25.0f);
    }
}

TEST_F(SpawnCubeTest, MonsterSpawnReleasesUpToTheCountAndAPrunedDeathFreesAPlace)
{
    // A timed cube, so that no countdown asks for "spawn" during the release.
    TestCube* cube = Cube("cube_timed");
    cube->Update(0.0f);
    cube->SetState(SpawnCubeEntity::kActiveState);
    cube->spawnPlaying = true;
    // The releases are measured against this count, so the check does not rest on the manager's
    // list being empty at the start.
    const size_t before = MonstersManager::Instance()->GetCreatures().size();
    // One creature comes out per frame until the limit of 3 is reached: the sizes are 1, 2, 3 and,
    // in the fourth frame, 3 again.
    for (size_t frame = 1; frame <= 4; ++frame)
    {
        cube->Update(0.016f);
        EXPECT_EQ(cube->GetSpawned().size(), std::min<size_t>(frame, 3)) << "frame " << frame;
    }
    ASSERT_EQ(MonstersManager::Instance()->GetCreatures().size(), before + 3);
    // 5 s would be plain to see in a timer that still ran, so an equal value shows that the
    // countdown waits while the list is full.
    const float timer = cube->GetSpawnTimer();
    cube->Update(5.0f);
    EXPECT_FLOAT_EQ(cube->GetSpawnTimer(), timer) << "a full cube's timer stands";

    cube->PruneSpawned();
    EXPECT_EQ(cube->GetSpawned().size(), 3u) << "all alive";
    // The cube's list holds ids, not pointers, so the creature has to be looked up in
    // EnemyManager. The cast is needed to call Die() on it.
    auto* first = dynamic_cast<Creature*>(EnemyManager::Instance()->FindById(cube->GetSpawned()[0]));
    ASSERT_NE(first, nullptr);
    first->Die();
    // The once-a-second tick prunes the list, so the dead creature's id is gone after it and the
    // size falls from 3 to 2.
    cube->OnSecondTick(1.0f);
    EXPECT_EQ(cube->GetSpawned().size(), 2u);
    // The cube is still in "_active" with its animation playing, so a single frame fills the free
    // place.
    cube->Update(0.016f);
    EXPECT_EQ(cube->GetSpawned().size(), 3u) << "the freed place is filled again";

    // Outside "_active", or without the animation, nothing comes out.
    TestCube* idle = Cube("cube3");
    idle->spawnPlaying = true;
    idle->Update(0.016f);
    EXPECT_TRUE(idle->GetSpawned().empty());
    TestCube* empty = Cube("cube_empty");
    empty->Update(0.0f);
    empty->SetState(SpawnCubeEntity::kActiveState);
    empty->spawnPlaying = true;
    empty->Update(0.016f);
    EXPECT_TRUE(empty->GetSpawned().empty()) << "no kind, no creature";
}

TEST_F(SpawnCubeTest, ACopyNeitherCountsDownNorReleasesNorPrunes)
{
    // The untimed cube is the sharper case: without the copy's flag it would ask for "spawn" on
    // its first frame, as the countdown test shows.
    TestCube* copy = Cube("cube3");
    copy->SetFlag(1);
    copy->Update(0.0f);
    const float timer = copy->GetSpawnTimer();
    copy->Update(1.0f);
    EXPECT_FLOAT_EQ(copy->GetSpawnTimer(), timer);
    EXPECT_FALSE(copy->IsState(SpawnCubeEntity::kSpawnState));
    // The copy is not in "_active" here. The effects test for a copy makes the same check with
    // state and animation both set.
    copy->spawnPlaying = true;
    copy->Update(0.016f);
    EXPECT_TRUE(copy->GetSpawned().empty());
    EXPECT_TRUE(MonstersManager::Instance()->GetCreatures().empty());
}

TEST_F(SpawnCubeTest, TheRecordKeepsTimerAndStateAndOlderProjectFilesKeepTheFreshState)
{
    TestCube* cube = Cube("cube_timed");
    // The first frame sets the countdown to 30, so it has to run before the timer is replaced.
    // With no further Update() before the save, 12.5 is the value written.
    cube->Update(0.0f);
    cube->SetSpawnTimer(12.5f);
    cube->SetState(SpawnCubeEntity::kSpawnState);
    MemoryByteStream out;
    cube->SaveState(out);

    {
        // The scope sets the version that loading code sees and ends with the block, so the older
        // version further down starts from a clean setting.
        FileUtils::LoadVersionScope version(SaveVersion::kSpawnCubeRecord);
        TestCube* loaded = Cube("cube_timed");
        MemoryByteStream in(out.Bytes());
        ASSERT_TRUE(loaded->LoadState(in));
        EXPECT_FLOAT_EQ(loaded->GetSpawnTimer(), 12.5f);
        EXPECT_TRUE(loaded->GetSpawned().empty()) << "the list is not saved";
        // Saving the loaded cube again and comparing the bytes covers the whole record, including
        // the state, which is not read back separately here.
        MemoryByteStream again;
        loaded->SaveState(again);
        EXPECT_EQ(again.Bytes(), out.Bytes());
    }

    // A project file from before the cube's record holds the placed entity's record alone.
    MemoryByteStream plain;
    // The qualified call bypasses the cube's override and writes the base class's record alone,
    // which is the layout used before the cube had a record of its own.
    cube->ItemEntity::SaveState(plain);
    {
        FileUtils::LoadVersionScope version(SaveVersion::kSpawnCubeRecord - 1);
        TestCube* older = Cube("cube_timed");
        // A value put in before the load. It has to survive, because the older record has no timer
        // to replace it with.
        older->SetSpawnTimer(30.0f);
        MemoryByteStream olderIn(plain.Bytes());
        EXPECT_TRUE(older->LoadState(olderIn));
        EXPECT_FLOAT_EQ(older->GetSpawnTimer(), 30.0f);
    }

    // A cut record fails the load.
    std::vector<uint8_t> cut = out.Bytes();
    // Two bytes are too few for the record, so the load has to report failure instead of carrying
    // on with fields it could not read.
    cut.resize(2);
    FileUtils::LoadVersionScope version(SaveVersion::kCurrent);
    MemoryByteStream cutIn(cut);
    EXPECT_FALSE(Cube("cube_timed")->LoadState(cutIn));
}

namespace
{
// The effects the cube plays, from a small catalogue of the two portals, and the sound of a
// release, from a catalogue of its one entry.
class SpawnCubeEffectsTest : public SpawnCubeTest
{
protected:
    void SetUp() override
    {
        SpawnCubeTest::SetUp();
        // Any Effecter left from the base set-up goes first, so the new one made below starts with
        // no playing effects and gets this fixture's catalogue.
        Effecter::ReleaseInstance();
        engine.AddPicture(u"gfx/particles/dot", 16, 16);
        Exists(u"gfx/particles/dot.png");
        particletest::EffectText effect;
        // Both portals get the same effect text, so a record can be told from the other kind by
        // its name alone. Playing() relies on that.
        for (const char* name : {SpawnCubeEntity::kTeleportEffect, SpawnCubeEntity::kRedEffect})
            dir.Write(std::string("gfx/particles/") + name + ".xml", effect.Text());
        new Effecter();
        Effecter::Instance()->SetCatalogue(&catalogue);
        engXml xml;
        xml.Parse(R"(<sounds><sound name="monster_teleport" file="teleport.ogg"/></sounds>)");
        Sounds::Instance()->LoadCatalogueFrom(xml.GetRoot());
        Sounds::Instance()->SetQuietTime(0.0f);
    }
    void TearDown() override
    {
        // The effects and sounds end before the base fixture takes down the cubes and the world.
        // The catalogue is a member and is destroyed after TearDown(), so the Effecter never
        // outlives it.
        Effecter::ReleaseInstance();
        Sounds::ReleaseInstance();
        SpawnCubeTest::TearDown();
    }
    // The playing effects of the name.
    std::vector<const Effecter::Record*> Playing(const char* name) const
    {
        std::vector<const Effecter::Record*> out;
        // Slots can be empty or without an emitter, and both are skipped. The result is in slot
        // order, and its pointers belong to the Effecter, so they must not be kept past its
        // release.
        for (int32_t i = 0; i < Effecter::Instance()->GetSlotCount(); ++i)
            if (const Effecter::Record* record = Effecter::Instance()->GetRecord(i);
                record && record->emitter && record->nameHash == HashString(name).Hash())
                out.push_back(record);
        return out;
    }
    size_t TeleportSounds() const
    {
        size_t n = 0;
        // The comparison binds tighter than the conditional, so an empty reference adds 0 and its
        // name is never asked for.
        for (const Ref<SoundInstance>& instance : Sounds::Instance()->GetLive())
            n += instance && instance->GetName() == String(SpawnCubeEntity::kTeleportSound) ? 1 : 0;
        return n;
    }
    vec2f Centre() const
    {
        // Cube() places the cubes on cell (10, 8), whose middle lies half a cell further on both
        // axes. With cells of 60 units, for example, that is (630, 510).
        const float size = static_cast<float>(world.GetCellSize());
        return vec2f(10.5f * size, 8.5f * size);
    }
    // The Effecter receives the address of this member, so every new Effecter a test makes has to
    // be given it again.
    engParticleManager catalogue;
};
} // namespace

TEST_F(SpawnCubeEffectsTest, EachReleaseOnTheHostPlaysThePortalAndItsSoundAtTheCellsCentre)
{
    struct Case
    {
        const char* cube;
        size_t effects;   // "portal_telep" after one releasing frame
        size_t sounds;    // "monster_teleport"
        size_t creatures; // added to the list
    };
    const Case cases[] = {
        {"cube_timed", 1, 1, 1},  // a kind that is made
        {"cube_nobody", 1, 1, 0}, // a kind that cannot be made: effect and sound, nobody
        {"cube_empty", 0, 0, 0},  // no kind: nothing at all
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cube);
        // Effects and sounds of the previous case would be counted again, so both are emptied
        // first. A new Effecter knows no effects until the catalogue is set.
        Effecter::ReleaseInstance();
        new Effecter();
        Effecter::Instance()->SetCatalogue(&catalogue);
        Sounds::Instance()->Clear();
        TestCube* cube = Cube(c.cube);
        cube->Update(0.0f);
        // Holds the countdown off during the test. "cube_empty" has no time, so its countdown
        // would otherwise be over at once and ask for "spawn", taking the cube out of "_active".
        cube->SetSpawnTimer(100.0f);
        cube->SetState(SpawnCubeEntity::kActiveState);
        // Entering "_active" lit the red portal; only the releases are counted here.
        ASSERT_EQ(Playing(SpawnCubeEntity::kTeleportEffect).size(), 0u);
        cube->spawnPlaying = true;
        cube->Update(0.016f);
        const auto teleports = Playing(SpawnCubeEntity::kTeleportEffect);
        ASSERT_EQ(teleports.size(), c.effects);
        EXPECT_EQ(TeleportSounds(), c.sounds);
        EXPECT_EQ(cube->GetSpawned().size(), c.creatures);
        // For "cube_empty" the list is empty and the loop does not run; the counts above are the
        // whole check there.
        for (const Effecter::Record* record : teleports)
        {
            EXPECT_EQ(record->position, Centre());
            EXPECT_EQ(record->layer, SpawnCubeEntity::kEffectLayer);
            EXPECT_FLOAT_EQ(record->lifeTime, 2.0f);
            EXPECT_FALSE(record->looping);
        }
    }
}

TEST_F(SpawnCubeEffectsTest, ACopyShowsThePortalWhileReleasingAndNothingElse)
{
    TestCube* copy = Cube("cube3");
    copy->SetFlag(1);
    copy->Update(0.0f);
    // Not releasing: neither in "_active" nor playing "monster_spawn" is enough alone.
    copy->spawnPlaying = true;
    copy->Update(0.016f);
    EXPECT_TRUE(Playing(SpawnCubeEntity::kTeleportEffect).empty());
    copy->SetState(SpawnCubeEntity::kActiveState);
    copy->spawnPlaying = false;
    copy->Update(0.016f);
    EXPECT_TRUE(Playing(SpawnCubeEntity::kTeleportEffect).empty());

    copy->spawnPlaying = true;
    // The portals of earlier frames are still playing, so the number grows 1, 2, 3. A copy adds
    // nobody to its list, yet it shows a portal in each of these frames.
    for (size_t frame = 1; frame <= 3; ++frame)
    {
        copy->Update(0.016f);
        const auto teleports = Playing(SpawnCubeEntity::kTeleportEffect);
        ASSERT_EQ(teleports.size(), frame) << "one a frame";
        EXPECT_EQ(teleports.back()->position, Centre());
        EXPECT_EQ(teleports.back()->layer, SpawnCubeEntity::kEffectLayer);
    }
    EXPECT_EQ(TeleportSounds(), 0u) << "the host's sound, not the copy's";
    EXPECT_TRUE(copy->GetSpawned().empty());
    EXPECT_TRUE(MonstersManager::Instance()->GetCreatures().empty());
}

TEST_F(SpawnCubeEffectsTest, EnteringActiveLightsTheRedPortalOnceOnItsLayer)
{
    TestCube* cube = Cube("cube_timed");
    cube->Update(0.0f);
    cube->SetState(SpawnCubeEntity::kSpawnState);
    EXPECT_TRUE(Playing(SpawnCubeEntity::kRedEffect).empty()) << "\"spawn\" is not \"_active\"";
    // The red portal is lit by the change of state itself: there is no Update() between this call
    // and the check.
    cube->SetState(SpawnCubeEntity::kActiveState);
    const auto red = Playing(SpawnCubeEntity::kRedEffect);
    ASSERT_EQ(red.size(), 1u);
    EXPECT_EQ(red[0]->position, Centre());
    EXPECT_EQ(red[0]->layer, SpawnCubeEntity::kRedEffectLayer);
    EXPECT_FLOAT_EQ(red[0]->lifeTime, 4.0f);
    EXPECT_FLOAT_EQ(red[0]->endTime, 5.0f);
    cube->SetState(SpawnCubeEntity::kActiveState);
    EXPECT_EQ(Playing(SpawnCubeEntity::kRedEffect).size(), 1u) << "an unchanged state plays nothing";
}

TEST_F(SpawnCubeTest, TheMonsterIconIsTheTemplatesPictureAtMostTwentyUnitsTimesTheZoom)
{
    struct Case
    {
        const char* cube;
        float zoom;
        vec2f size; // of the queued picture; (0, 0): nothing queued
    };
    // The scale is worked out from the larger side: 20 / 40 = 0.5 turns 40 x 20 into 20 x 10, and
    // a zoom of 0.5 halves that to 10 x 5. A picture of 10 x 6 is not enlarged to 20.
    const Case cases[] = {
        {"cube_wide", 1.0f, vec2f(20.0f, 10.0f)}, // 40 x 20: the larger side brought to 20
        {"cube_wide", 0.5f, vec2f(10.0f, 5.0f)},  // and times the zoom
        {"cube_small", 1.0f, vec2f(10.0f, 6.0f)}, // smaller already: kept
        {"cube3", 1.0f, vec2f(0.0f, 0.0f)},       // no picture: nothing
    };
    Scale* scale = Scale::Instance();
    ::Render* render = ::Render::Instance();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.cube) + " " + std::to_string(c.zoom));
        // The zoom is written into the table entry and then chosen by its index; both steps are
        // needed for the icon to see the case's value.
        scale->SetZoomEntry(Scale::kLiveZoomIndex, c.zoom);
        scale->SetIndex(Scale::kLiveZoomIndex);
        TestCube* cube = Cube(c.cube);
        const int32_t layer = cube->GetDrawLayer();
        // The layer is emptied before the drawing, so what is found there afterwards was queued by
        // this one icon.
        render->ClearLayer(layer);
        SpineAnimationEntity::SlotGeom geom{};
        geom.x = 100.0f;
        geom.y = 50.0f;
        cube->DrawMonsterIcon(geom);
        const auto items = render->GetItems(layer);
        // A size of (0, 0) marks the case without a picture. It has no item to look at, so the
        // rest of the checks is skipped.
        if (c.size == vec2f(0.0f, 0.0f))
        {
            EXPECT_TRUE(items.empty());
            continue;
        }
        ASSERT_EQ(items.size(), 1u);
        EXPECT_FLOAT_EQ(items[0].width, c.size.x);
        EXPECT_FLOAT_EQ(items[0].height, c.size.y);
        // Centred on the slot, white and opaque.
        EXPECT_FLOAT_EQ(items[0].x, 100.0f - c.size.x * 0.5f);
        // The slot's point is the middle of the picture: for 20 x 10 at (100, 50) the corner is at
        // (90, 45).
        EXPECT_FLOAT_EQ(items[0].y, 50.0f - c.size.y * 0.5f);
        EXPECT_EQ(items[0].colors[0], 0xFFFFFFFFu);
        EXPECT_EQ(items[0].texture, world.FindItem(HashString(c.cube))->images.front()->GetHandle());
        render->ClearLayer(layer);
    }
    // The Scale is shared between tests; releasing it keeps this test's zoom out of the next one.
    Scale::ReleaseInstance();
}

TEST_F(SpawnCubeTest, ACubeWithASkeletonDrawsItsIconInTheMonsterSlotOnceItsMediaAreMade)
{
    // The animator is released and its files are written before Instance() is called again, so the
    // new one finds the "figure" entry that "cube_skeleton" names.
    SpineAnimator::ReleaseInstance();
    dir.Write("spine/figure/figure.json", spinetest::kFigureJson);
    dir.Write("data/SpineAnimations.xml",
              R"(<animations><figure path="spine/figure" json="figure.json"/></animations>)");
    SpineAnimator::Instance();
    // A failed ASSERT returns from the test at once. The destructor still runs then, so the shared
    // Scale and SpineAnimator are released on every way out.
    struct Release
    {
        ~Release()
        {
            Scale::ReleaseInstance();
            SpineAnimator::ReleaseInstance();
        }
    } release;
    Scale::Instance()->SetIndex(0);
    TestCube* cube = Cube("cube_skeleton");
    // The skeleton is made by the cube's first update, not when the item is set, so it can be
    // asked for only after this call.
    cube->Update(0.0f);
    ASSERT_NE(cube->GetSkeleton(), nullptr);
    SpineAnimationEntity* instance = cube->GetSkeleton()->GetInstance();
    ASSERT_NE(instance, nullptr);
    const auto listens = [instance] {
        size_t n = 0;
        for (const SpineAnimationEntity::SlotListener& listener : instance->GetSlotListeners())
            n += listener.name == "monster" ? 1 : 0;
        return n;
    };
    ASSERT_EQ(listens(), 1u);
    // A second frame must not add another listener for the slot, or the icon would be queued
    // twice.
    cube->Update(0.016f);
    EXPECT_EQ(listens(), 1u) << "registered once";

    // The slot's drawing queues the template's picture at the slot.
    ::Render* render = ::Render::Instance();
    render->ClearLayer(cube->GetDrawLayer());
    // The listener is called by hand, with a slot position chosen here. An entry with an empty
    // function is passed over, since calling it would throw.
    for (const SpineAnimationEntity::SlotListener& listener : instance->GetSlotListeners())
        if (listener.name == "monster" && listener.function)
        {
            SpineAnimationEntity::SlotGeom geom{};
            geom.x = 40.0f;
            geom.y = 30.0f;
            listener.function(&geom);
        }
    const auto items = render->GetItems(cube->GetDrawLayer());
    ASSERT_EQ(items.size(), 1u);
    // The picture of 40 x 20 is brought to a width of 20, and its left edge is at 40 - 20 / 2 =
    // 30.
    EXPECT_FLOAT_EQ(items[0].width, 20.0f);
    EXPECT_FLOAT_EQ(items[0].x, 30.0f);
    render->ClearLayer(cube->GetDrawLayer());
}
