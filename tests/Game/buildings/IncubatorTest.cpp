// The incubator: the egg table of its configuration, a click with an egg and the stock it takes,
// the refusals, the breeding time with its stages and hint, what a finished egg gives out, a crash
// that gives the egg back, and the breeding record.
#include "Source/Game/buildings/IncubatorBehaviour.h"
#include "Source/Game/buildings/IncubatorEntity.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/ILayoutHint.h"
#include "tests/Game/world/GridTable.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <limits>

#include <string>
#include <utility>
#include <vector>

namespace
{

// One request to make a creature, kept whether or not the request succeeded.
struct IncubatorMade
{
    std::string kind;
    CellPos cell;
};
// These lists live outside the fixture so that the service callbacks, which capture nothing, can
// reach them. SetUp empties both before each test.
std::vector<IncubatorMade> g_incubatorMade;
std::vector<std::pair<int32_t, CellPos>> g_incubatorEvents;

// Stands in for the layout's hint. It is a behaviour as well, so it can be added to the incubator
// as a component, and it keeps every text, with the latest at the back.
class IncubatorHint : public GameBehaviour, public ILayoutHint
{
public:
    void SetHintText(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

// The durations are minutes, so these eggs take 120 and 30 seconds. The first egg's name differs
// in case from its resource, and its products hold a repeated and an unknown name, which the tests
// rely on.
const char* kIncubatorEggs = R"(<config><eggs>
    <egg name="Dragon_Egg" duration="2" spawn="little_dragon|hatchling" produce="shell|no_such|shell" spine="egg_dragon"/>
    <egg name="quail_egg" duration="0.5" produce="feather"/>
</eggs></config>)";

// Builds incubators on a small painted grid and replaces the global services with recording ones.
// The behaviour and hint members point at the parts of the incubator made last, so a test that
// makes a second one has to keep the first pointer itself.
class IncubatorTest : public worldtest::GridTableTest
{
protected:
    void SetUp() override
    {
        GridTableTest::SetUp();
        Resources(R"(<resource name="dragon_egg"/><resource name="quail_egg"/><resource name="shell"/>
            <resource name="feather"/><resource name="stone"/>)");
        LoadResourcesAndBlocks();
        Paint({"....", "....", "####"});
        objects = new GameObjectManager();
        // The services are global, so a copy is taken before the callbacks are replaced and is put
        // back at the end.
        saved = IncubatorBehaviour::GetServices();
        g_incubatorMade.clear();
        g_incubatorEvents.clear();
        IncubatorBehaviour::Services& services = IncubatorBehaviour::GetServices();
        services.createCreature = [](const String& kind, const CellPos& cell) {
            // The call is recorded before the answer is given, so a refused "hatchling" still
            // appears in the list.
            g_incubatorMade.push_back({kind.c_str(), cell});
            return kind != "hatchling";
        };
        services.postEvent = [](int32_t kind, const CellPos& cell) { g_incubatorEvents.emplace_back(kind, cell); };
        // Resource indices are looked up by the hash of the name, which works only after the
        // resources are loaded.
        egg = world.FindResourceIndex(HashString("dragon_egg"));
        stone = world.FindResourceIndex(HashString("stone"));
    }
    void TearDown() override
    {
        IncubatorBehaviour::GetServices() = saved;
        // The incubators are let go while the object manager still exists, and the grid is taken
        // down last.
        incubators.clear();
        delete GameObjectManager::InstanceIfExists();
        GridTableTest::TearDown();
    }
    IncubatorEntity* Make()
    {
        Ref<Item> item(new Item());
        // The fixture keeps its own reference to the item for as long as the test runs.
        items.push_back(item);
        Ref<IncubatorEntity> entity(new IncubatorEntity());
        entity->SetItem(item.Get());
        entity->SetCellXY(1, 1);
        behaviour = new IncubatorBehaviour();
        behaviour->SetConfigText(String(kIncubatorEggs));
        entity->AddComponent(behaviour);
        hint = new IncubatorHint();
        entity->AddComponent(hint);
        // The table is built from the configuration text when the behaviour wakes, so the text has
        // to be set before this call.
        behaviour->Awake();
        entity->Awake();
        entity->Start();
        incubators.push_back(entity);
        return entity.Get();
    }
    // Runs the breeding and the entity for the seconds, in steps of a second.
    void Run(IncubatorEntity& entity, int seconds)
    {
        for (int i = 0; i < seconds; ++i)
        {
            // The breeding advances before the entity, so that the state and hint the entity sets
            // already include this second. In the other order the hint after 40 seconds would
            // still show the progress of 39.
            behaviour->Update(1.0f);
            entity.Update(1.0f);
        }
    }
    int32_t Stock(int32_t index) const { return VoduvResource::GetStockCountAt(index); }
    // Counts the dropped entities of a resource, not the units they may hold.
    int32_t Dropped(const char* name)
    {
        const int32_t index = world.FindResourceIndex(HashString(name));
        int32_t count = 0;
        for (const Ref<DynamicEntity>& dropped : world.GetDroppedEntities())
            count += dropped->GetResource() == index ? 1 : 0;
        return count;
    }

    GameObjectManager* objects = nullptr;
    IncubatorBehaviour::Services saved;
    IncubatorBehaviour* behaviour = nullptr;
    IncubatorHint* hint = nullptr;
    std::vector<Ref<Item>> items;
    std::vector<Ref<IncubatorEntity>> incubators;
    int32_t egg = -1;
    int32_t stone = -1;
};

TEST_F(IncubatorTest, TheEggTableComesFromTheConfiguration)
{
    Make();
    const std::vector<IncubatorBehaviour::Egg>& eggs = behaviour->GetEggs();
    ASSERT_EQ(eggs.size(), 2u);
    EXPECT_EQ(eggs[0].name, "Dragon_Egg");
    EXPECT_FLOAT_EQ(eggs[0].duration, 120.0f) << "minutes";
    // The list is split at the bars and keeps its order.
    EXPECT_EQ(eggs[0].spawn, (std::vector<String>{"little_dragon", "hatchling"}));
    // Reading the table neither checks nor merges the names; unknown and repeated products are
    // dealt with when the egg is finished.
    EXPECT_EQ(eggs[0].produce, (std::vector<String>{"shell", "no_such", "shell"}));
    EXPECT_EQ(eggs[0].spine, "egg_dragon");
    EXPECT_TRUE(eggs[1].spawn.empty());
    behaviour->Awake();
    EXPECT_EQ(behaviour->GetEggs().size(), 2u) << "rebuilt, not appended";
}

TEST_F(IncubatorTest, AClickBreedsTheEggThroughItsStagesAndGivesOutItsProducts)
{
    // Follows one egg from the click to its products. Two eggs are put in stock, so a second click
    // is refused because the incubator is busy and not because nothing is left.
    IncubatorEntity* incubator = Make();
    incubator->SetState(IncubatorEntity::kOff);
    world.ChangeResourceStock(egg, 2, false);
    EXPECT_FALSE(incubator->OnClickCell(CellPos{2, 1}, egg)) << "another cell";
    ASSERT_TRUE(incubator->OnClickCell(CellPos{1, 1}, egg));
    EXPECT_EQ(Stock(egg), 1) << "one unit is taken";
    EXPECT_TRUE(behaviour->IsBusy());
    EXPECT_EQ(behaviour->GetEggName(), "dragon_egg") << "the resource's own name; the table matched it without case";
    EXPECT_EQ(behaviour->GetSpine(), "egg_dragon");
    EXPECT_FALSE(incubator->OnClickCell(CellPos{1, 1}, egg)) << "busy";
    EXPECT_EQ(Stock(egg), 1);

    // A step of no time on the entity alone switches it on without advancing the breeding.
    incubator->Update(0.0f);
    EXPECT_TRUE(incubator->IsState(IncubatorEntity::kOn));
    Run(*incubator, 40);
    // 40 of 120 seconds is one third, which the hint shows as 33%.
    EXPECT_NEAR(behaviour->GetProgress(), 1.0f / 3.0f, 1e-5f);
    ASSERT_FALSE(hint->texts.empty());
    EXPECT_EQ(hint->texts.back(), IncubatorEntity::HintText(40.0f / 120.0f));
    EXPECT_NE(hint->texts.back().find(" 33%"), std::string::npos) << hint->texts.back();
    // 40 + 79 = 119 seconds, one short of the end; nothing may have been given out yet.
    Run(*incubator, 79);
    EXPECT_TRUE(behaviour->IsBusy()) << "119 s";
    EXPECT_TRUE(g_incubatorMade.empty());
    Run(*incubator, 1);
    EXPECT_FALSE(behaviour->IsBusy()) << "120 s";
    EXPECT_EQ(behaviour->GetResource(), -1);
    EXPECT_EQ(Dropped("shell"), 2) << "each named product once; an unknown name drops nothing";
    // Both kinds were asked for although the second was refused, so one failure doesn't end the
    // list.
    ASSERT_EQ(g_incubatorMade.size(), 2u) << "a kind that cannot be made is skipped";
    EXPECT_EQ(g_incubatorMade[0].kind, "little_dragon");
    EXPECT_EQ(g_incubatorMade[0].cell, (CellPos{1, 1}));
    ASSERT_EQ(g_incubatorEvents.size(), 1u);
    EXPECT_EQ(g_incubatorEvents[0].first, IncubatorBehaviour::kIncubatorEventKind);
    EXPECT_TRUE(incubator->IsState(IncubatorEntity::kOff));
    EXPECT_EQ(hint->texts.back(), "") << "the hint empties when idle";
}

TEST_F(IncubatorTest, TheEggStagesFollowTheProgress)
{
    // A stage starts exactly at its third: 0.33 is still in the first, while 40 / 120 already
    // counts as the second. At 1.0 a plain count of thirds would give a fourth stage, so the
    // result is held at 3.
    const std::pair<float, int32_t> cases[] = {{0.0f, 1},        {0.33f, 1}, {40.0f / 120.0f, 2}, {0.66f, 2},
                                               {2.0f / 3.0f, 3}, {0.99f, 3}, {1.0f, 3},           {1.5f, 3}};
    for (const auto& [progress, stage] : cases)
        EXPECT_EQ(IncubatorEntity::EggStage(progress), stage) << progress;
}

TEST_F(IncubatorTest, ClicksThatChangeNothing)
{
    IncubatorEntity* incubator = Make();
    EXPECT_FALSE(incubator->OnClickCell(CellPos{1, 1}, egg)) << "an empty stock";
    world.ChangeResourceStock(stone, 3, false);
    EXPECT_FALSE(incubator->OnClickCell(CellPos{1, 1}, stone)) << "not an egg";
    // A refused click must leave the stock as it was.
    EXPECT_EQ(Stock(stone), 3);
    EXPECT_FALSE(incubator->OnClickCell(CellPos{1, 1}, -1));
    EXPECT_FALSE(behaviour->StartIncubation(9999)) << "no such resource";
    EXPECT_FALSE(behaviour->IsBusy());
}

TEST_F(IncubatorTest, ACrashGivesBackTheEggBeingBredOnly)
{
    IncubatorEntity* idle = Make();
    // Asking whether the incubator can be crashed is also what gives the egg back, so the call has
    // an effect. An idle one answers yes and drops nothing.
    EXPECT_TRUE(idle->CanBeCrashed());
    EXPECT_EQ(world.GetDroppedEntities().size(), 0u);

    // From here on the behaviour member belongs to this second incubator.
    IncubatorEntity* busy = Make();
    world.ChangeResourceStock(egg, 1, false);
    ASSERT_TRUE(busy->OnClickCell(CellPos{1, 1}, egg));
    EXPECT_TRUE(busy->CanBeCrashed());
    EXPECT_EQ(Dropped("dragon_egg"), 1);
}

TEST_F(IncubatorTest, TheBreedingRecordResumesAfterALoad)
{
    Make();
    ASSERT_TRUE(behaviour->StartIncubation(egg));
    behaviour->Update(50.0f);
    testsupport::MemoryByteStream first;
    behaviour->SaveState(first);
    // The record is the egg's name followed by the elapsed and the total seconds, in that order.
    // Storing the name and not the index lets the egg be looked up again in the resources at load
    // time.
    EXPECT_EQ(first.Bytes(), testsupport::Bytes().Str("dragon_egg").F32(50.0f).F32(120.0f).v);

    IncubatorBehaviour* before = behaviour;
    IncubatorEntity* loaded = Make();
    ASSERT_NE(behaviour, before);
    // Writing left the stream at its end, so it is set back before it is read.
    first.Rewind();
    ASSERT_TRUE(behaviour->LoadState(first));
    EXPECT_EQ(behaviour->GetResource(), egg);
    EXPECT_FLOAT_EQ(behaviour->GetElapsed(), 50.0f);
    EXPECT_FLOAT_EQ(behaviour->GetDuration(), 120.0f);
    EXPECT_TRUE(behaviour->IsBusy());
    EXPECT_EQ(behaviour->GetSpine(), "egg_dragon") << "the record is found without regard to case";
    (void)loaded;

    // A name that is no resource keeps the index; a name without a record never finishes.
    testsupport::MemoryByteStream unknown(testsupport::Bytes().Str("lost_egg").F32(5.0f).F32(1.0f).v);
    IncubatorBehaviour other;
    other.SetConfigText(String(kIncubatorEggs));
    other.Awake();
    ASSERT_TRUE(other.LoadState(unknown));
    EXPECT_EQ(other.GetResource(), -1);
    // The loaded times are 5 of 1 second, already past the end, and 10 more are added. The egg
    // still doesn't finish, because without its record there is nothing to say what it gives out.
    other.Update(10.0f);
    EXPECT_TRUE(other.IsBusy()) << "an egg whose record is gone never finishes";

    // The first record stops before its duration, the second after four bytes.
    for (const std::vector<uint8_t>& cut :
         {testsupport::Bytes().Str("dragon_egg").F32(1.0f).v, testsupport::Bytes().I32(50).v})
    {
        testsupport::MemoryByteStream stream(cut);
        IncubatorBehaviour broken;
        EXPECT_FALSE(broken.LoadState(stream));
    }
}

// The progress of a loaded record stays within 0..1, and times that are no number are refused, so
// that the hint's percentage and the egg's stage stay in their ranges.
TEST_F(IncubatorTest, ALoadedProgressStaysWithinItsRange)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float elapsed;
        float duration;
        bool read;
        float progress;
    };
    // An elapsed time far past the duration counts as 1 and a negative one as 0, so both records
    // are still accepted. NaN or infinity in either time makes the load fail, and the progress
    // given for those cases is not looked at.
    const Case cases[] = {
        {1e30f, 1.0f, true, 1.0f},  {-50.0f, 120.0f, true, 0.0f}, {60.0f, 120.0f, true, 0.5f},
        {nan, 120.0f, false, 0.0f}, {50.0f, inf, false, 0.0f},    {inf, 120.0f, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.elapsed);
        testsupport::MemoryByteStream stream(testsupport::Bytes().Str("dragon_egg").F32(c.elapsed).F32(c.duration).v);
        IncubatorBehaviour loaded;
        loaded.SetConfigText(String(kIncubatorEggs));
        loaded.Awake();
        ASSERT_EQ(loaded.LoadState(stream), c.read);
        // A refused record leaves no progress to compare.
        if (!c.read)
            continue;
        EXPECT_FLOAT_EQ(loaded.GetProgress(), c.progress);
        EXPECT_LE(IncubatorEntity::EggStage(loaded.GetProgress()), 3);
    }
    EXPECT_EQ(IncubatorEntity::HintText(1.0f).find("100%") != std::string::npos, true);
}
} // namespace
