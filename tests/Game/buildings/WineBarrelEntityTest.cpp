// The wine barrel: its slowed idle, a bottle at each "drop" event until the barrel is empty and
// dies, the default idle time, a replica that only shows the host's count, and its record in the
// layouts of older files.
#include "Source/Game/buildings/WineBarrelEntity.h"
#include "Source/Game/buildings/BuildingRecordVersions.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "core/FileUtils.h"
#include "core/HashNoCaseSdbm.h"
#include "core/HashString.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::Bytes;
using testsupport::MemoryByteStream;

namespace
{
// "idle" lasts 1 s at normal pace; "drop" (0.5 s) fires "drop" at 0.25 s; "death" lasts 1 s.
const char* const kBarrelJson = R"({
  "bones": [{"name": "root"}],
  "events": [{"name": "drop"}],
  "animations": [
    {"name": "idle", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}]},
    {"name": "drop", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 0}]}],
     "events": [{"time": 0.25, "name": "drop"}]},
    {"name": "death", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}]}
  ]
})";

// An eighth of a second is exact in binary, so summed frames carry no rounding and times can be
// compared with EXPECT_EQ. The drop animation takes four such frames and fires its event at the
// second.
constexpr float kBarrelFrame = 0.125f;

// Builds an item template whose idle and drop lead to each other through next_state. Nothing leads
// to the death state, so the barrel itself has to enter it, and there it loops.
std::string Barrel(const std::string& name, const std::string& properties)
{
    return R"(<item name=")" + name + R"(" spine="barrel" spine_ani="idle" properties=")" + properties + R"(">
               <states>
                 <state name="idle" ani="idle" next_state="drop"/>
                 <state name="drop" ani="drop" next_state="idle"/>
                 <state name="death" ani="death" loop="true"/>
               </states></item>)";
}

// Fixture with a small barrel skeleton and three templates in a fresh world. Step moves the
// animator and the entities together, which is what lets animation events and state changes reach
// the barrel.
class WineBarrelEntityTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // The animator is a singleton that may still hold another test's animations. It is
        // released here and made again only after the barrel's files are written, so that it finds
        // them.
        SpineAnimator::ReleaseInstance();
        dir.Write("spine/barrel/barrel.json", kBarrelJson);
        dir.Write("data/SpineAnimations.xml",
                  R"(<animations><barrel path="spine/barrel" json="barrel.json"/></animations>)");
        Resources(R"(<resource name="wine"/>)");
        SpineAnimator::Instance();
        // The small barrel has its own count and time, the plain one falls back to the defaults,
        // and the vast one asks for more than an int can hold.
        dir.Write("data/items.xml", "<items>" + Barrel("small", "wine_barrel,count=3,time=2") +
                                        Barrel("plain", "wine_barrel") +
                                        Barrel("vast", "wine_barrel,count=99999999999.0") + "</items>");
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadItems(String("data/items.xml"));
        world.ClearContents();
        world.Create(40, 40);
    }
    void TearDown() override
    {
        // The entities go first, while the animator that their skeletons came from still exists.
        world.ClearContents();
        SpineAnimator::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    // The null entity lets the world choose the class from the template. The cast yields null if
    // it chose another one, so callers assert the result before use.
    WineBarrelEntity* Place(const char* name)
    {
        return dynamic_cast<WineBarrelEntity*>(
            world.CreateItemEntity(world.FindItem(HashString(name)), CellPos{10, 20}, nullptr, -1));
    }
    // The animator runs before the entities, so an entity made visible in this frame gets its
    // first animation step only in the next one. The saved times below depend on this order. The
    // loop goes by index and reads the size afresh, so it does not hold iterators into a list that
    // an Update might change.
    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            SpineAnimator::Instance()->Update(kBarrelFrame);
            const auto& entities = world.GetItemEntities();
            for (size_t e = 0; e < entities.size(); ++e)
                entities[e]->Update(kBarrelFrame);
        }
    }
    size_t Bottles() const { return world.GetDroppedEntities().size(); }
};

TEST_F(WineBarrelEntityTest, ThreeBottlesFallOnePerDropThenTheBarrelDies)
{
    WineBarrelEntity* barrel = Place("small");
    ASSERT_NE(barrel, nullptr) << "the world makes a barrel for a \"wine_barrel\" template";
    EXPECT_EQ(barrel->GetBottles(), 3);
    EXPECT_EQ(barrel->GetIdleTime(), 2.0f);
    Step();
    ASSERT_TRUE(barrel->IsState(WineBarrelEntity::kIdle));
    ASSERT_NE(barrel->GetSkeleton(), nullptr);
    // The idle clip is 1 s long and must fill the 2 s of the template, so it plays at 1 / 2 = 0.5.
    EXPECT_FLOAT_EQ(barrel->GetSkeleton()->GetInstance()->GetSpeed(), 0.5f) << "the idle lasts \"time\" seconds";

    // 1.5 s in the idle is not yet a cycle of 2 s.
    Step(12);
    EXPECT_TRUE(barrel->IsState(WineBarrelEntity::kIdle));
    EXPECT_EQ(Bottles(), 0u);

    // The bottle count after each drop, so that a drop giving none or two shows up in its own
    // cycle and not just in the total.
    std::vector<size_t> perCycle;
    // One round more than there are bottles, so that a fourth drop would be caught.
    for (int cycle = 0; cycle < 4; ++cycle)
    {
        // Up to 24 frames, or 3 s, is more than the 2 s idle needs. The bound keeps the test from
        // hanging when no further drop comes.
        for (int i = 0; i < 24 && !barrel->IsState(WineBarrelEntity::kDrop); ++i)
            Step();
        // This is the expected way out: after the third drop the barrel enters its idle empty and
        // dies, so the wait above ends without a drop.
        if (!barrel->IsState(WineBarrelEntity::kDrop))
            break;
        EXPECT_FLOAT_EQ(barrel->GetSkeleton()->GetInstance()->GetSpeed(), 1.0f) << "the drop plays at normal pace";
        // Eight frames are twice the length of the drop, enough for its event to fire and the
        // state to move on.
        for (int i = 0; i < 8 && barrel->IsState(WineBarrelEntity::kDrop); ++i)
            Step();
        perCycle.push_back(Bottles());
    }
    EXPECT_EQ(perCycle, (std::vector<size_t>{1, 2, 3}));
    EXPECT_EQ(barrel->GetBottles(), 0);
    EXPECT_TRUE(barrel->IsState(WineBarrelEntity::kDeath)) << "entering the idle empty leads to death";
    // Five more seconds with the death animation looping must not bring out another bottle.
    Step(40);
    EXPECT_EQ(Bottles(), 3u);
    for (const Ref<DynamicEntity>& bottle : world.GetDroppedEntities())
        EXPECT_EQ(bottle->GetResource(), world.FindResourceIndex(HashString("wine")));
}

TEST_F(WineBarrelEntityTest, WithoutCountAndTimeTheBarrelHoldsAndWaitsTwelveHundred)
{
    WineBarrelEntity* barrel = Place("plain");
    ASSERT_NE(barrel, nullptr);
    EXPECT_EQ(barrel->GetBottles(), 1200);
    EXPECT_EQ(barrel->GetIdleTime(), 1200.0f);
    Step();
    // The speed is again clip length over idle time, here 1 s stretched over 1200 s.
    EXPECT_FLOAT_EQ(barrel->GetSkeleton()->GetInstance()->GetSpeed(), 1.0f / 1200.0f);
}

TEST_F(WineBarrelEntityTest, ACountBeyondTheIntRangeIsHeldAtItsEnd)
{
    WineBarrelEntity* barrel = Place("vast");
    ASSERT_NE(barrel, nullptr);
    // The template's 99999999999 is over 46 times the largest int. Converting such a float
    // directly is undefined in C++, so the count has to be limited first.
    EXPECT_EQ(barrel->GetBottles(), INT32_MAX);
}

TEST_F(WineBarrelEntityTest, AReplicaDropsNothingAndShowsTheHostsCount)
{
    WineBarrelEntity* barrel = Place("small");
    ASSERT_NE(barrel, nullptr);
    // Flag 1 makes the barrel a replica, which must leave dropping and counting to the host.
    barrel->SetFlag(1);
    Step();
    barrel->SetState(WineBarrelEntity::kDrop);
    // One second runs past the whole drop animation, so its event at 0.25 s has come and gone
    // without a bottle or a change in the count.
    Step(8);
    EXPECT_EQ(Bottles(), 0u);
    EXPECT_EQ(barrel->GetBottles(), 3);
    barrel->ReceiveParam(WineBarrelEntity::kBottlesParam, NetParamValue{NetParamValue::kInt, 2, 0});
    EXPECT_EQ(barrel->GetBottles(), 2);
}

TEST_F(WineBarrelEntityTest, TheHostOffersItsBottlesToThePeers)
{
    WineBarrelEntity* barrel = Place("small");
    ASSERT_NE(barrel, nullptr);
    Step();
    // The -1 is the fallback for a parameter that is not there, a value no bottle count here could
    // be mistaken for.
    EXPECT_EQ(barrel->GetIntParam(WineBarrelEntity::kBottlesParam, -1), 3);
    EXPECT_TRUE(barrel->IsParamDirty(WineBarrelEntity::kBottlesParam));
    // A peer's value does not change the host's bottles.
    barrel->ReceiveParam(WineBarrelEntity::kBottlesParam, NetParamValue{NetParamValue::kInt, 1, 0});
    EXPECT_EQ(barrel->GetBottles(), 3);
}

// The saved record: time scale, animation time (files above 280), bottles, the state record
// (files above 279), the placed entity's record.
TEST_F(WineBarrelEntityTest, TheRecordRoundTripsAndOlderLayoutsLeaveOutTheirFields)
{
    // Saves a barrel in the middle of its idle, loads it into an entity that is never placed, and
    // then feeds hand-built records of three older layouts and three shortened ones.
    WineBarrelEntity* barrel = Place("small");
    ASSERT_NE(barrel, nullptr);
    Step(4);
    MemoryByteStream out;
    barrel->SaveState(out);
    const std::vector<uint8_t> bytes = out.Bytes();
    ASSERT_GE(bytes.size(), 12u);
    // Scale 0.5, 0.1875 s into the slowed idle (three frames at half pace after the first), three
    // bottles.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12),
              (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x40, 0x3E, 3, 0, 0, 0}));

    WineBarrelEntity loaded;
    // World and item are set before loading, as the load takes place on an entity that the world
    // did not create.
    loaded.SetWorld(&world);
    loaded.SetItem(world.FindItem(HashString("small")));
    {
        MemoryByteStream in(bytes);
        ASSERT_TRUE(loaded.LoadState(in));
        // The load must use up the record to its last byte. In a stream with more behind it, a
        // difference would shift everything read afterwards.
        EXPECT_EQ(in.Position(), bytes.size());
    }
    EXPECT_EQ(loaded.GetSavedTimeScale(), 0.5f);
    EXPECT_EQ(loaded.GetSavedAnimationTime(), 0.1875f);
    EXPECT_EQ(loaded.GetBottles(), 3);
    EXPECT_EQ(loaded.GetPendingState().Text(), String("idle"));
    // This entity has no running animation yet, so the save has to write the loaded scale, time
    // and pending state. Without them, a game saved right after loading would lose the barrel's
    // place in its idle.
    MemoryByteStream again;
    loaded.SaveState(again);
    EXPECT_EQ(again.Bytes(), bytes) << "saved again before its first update";

    // Older files: the placed entity's record of files before 300, and a state record that names
    // the state by its 64-bit hash.
    const std::vector<uint8_t> placed = Bytes()
                                            .U8(0)
                                            .F32(-1.0f)
                                            .I32(-1)
                                            .U8(0)
                                            .I32(0x7FFFFFFF)
                                            .I32(77)
                                            .U8(0)
                                            .F32(100.0f)
                                            .F32(60.0f)
                                            .U8(1)
                                            .F32(60.0f)
                                            .F32(60.0f)
                                            .U8(1)
                                            .I32(0)
                                            .v;
    const std::vector<uint8_t> dropState = Bytes().U64(HashNoCaseSdbm("drop")).v;
    struct Case
    {
        const char* what;
        int version;
        std::vector<uint8_t> record;
        float time;
        const char* state;
    };
    // The versions sit on both sides of each change: 281 has both fields, 280 lacks the animation
    // time and 279 lacks the state record too. A missing time loads as 0 and a missing state as an
    // empty name.
    const Case cases[] = {
        {"version 281 reads the animation time and the state record", SaveVersion::kWineBarrelAnimationTime,
         Bytes().F32(0.5f).F32(0.75f).I32(2).Append(dropState).Append(placed).v, 0.75f, "drop"},
        {"version 280 reads the state record but no animation time", SaveVersion::kWineBarrelStateRecord,
         Bytes().F32(0.5f).I32(2).Append(dropState).Append(placed).v, 0.0f, "drop"},
        {"version 279 reads neither", SaveVersion::kWineBarrelStateRecord - 1,
         Bytes().F32(0.5f).I32(2).Append(placed).v, 0.0f, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Sets the version that LoadState sees, for this round only; the scope's end restores it
        // before the next case.
        const FileUtils::LoadVersionScope scope(c.version);
        WineBarrelEntity old;
        old.SetWorld(&world);
        old.SetItem(world.FindItem(HashString("small")));
        MemoryByteStream in(c.record);
        ASSERT_TRUE(old.LoadState(in));
        EXPECT_EQ(in.Position(), c.record.size());
        EXPECT_EQ(old.GetBottles(), 2);
        EXPECT_EQ(old.GetSavedTimeScale(), 0.5f);
        EXPECT_EQ(old.GetSavedAnimationTime(), c.time);
        EXPECT_EQ(old.GetPendingState().Text(), String(c.state));
        EXPECT_EQ(old.GetIdentifier(), 77u);
    }

    // A record cut short fails.
    for (size_t cut : {size_t(3), size_t(10), bytes.size() - 1})
    {
        WineBarrelEntity shortRecord;
        shortRecord.SetWorld(&world);
        shortRecord.SetItem(world.FindItem(HashString("small")));
        MemoryByteStream in(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
        EXPECT_FALSE(shortRecord.LoadState(in)) << cut;
    }
}

TEST_F(WineBarrelEntityTest, ALoadedBarrelResumesItsIdleAtTheSavedTime)
{
    WineBarrelEntity* barrel = Place("small");
    ASSERT_NE(barrel, nullptr);
    Step(4);
    MemoryByteStream out;
    barrel->SaveState(out);
    // From here on the first barrel is gone and its pointer must not be used. Only the saved bytes
    // carry over.
    world.ClearContents();
    world.Create(40, 40);

    // The entity is made, loaded and only then placed, so the saved time and state are waiting
    // when its first update comes. The Ref keeps it alive until the world takes it.
    Ref<ItemEntity> fresh = world.NewEntityForTemplate(world.FindItem(HashString("small")));
    auto* loaded = dynamic_cast<WineBarrelEntity*>(fresh.Get());
    ASSERT_NE(loaded, nullptr);
    MemoryByteStream in(out.Bytes());
    ASSERT_TRUE(loaded->LoadState(in));
    world.CreateItemEntity(world.FindItem(HashString("small")), CellPos{10, 20}, loaded, -1);
    Step();
    ASSERT_TRUE(loaded->IsState(WineBarrelEntity::kIdle));
    EXPECT_EQ(loaded->GetSavedAnimationTime(), 0.0f) << "the saved time was applied";
    // Still exactly the saved time: the animator had already run in this frame when the barrel's
    // update started the idle, so no extra 0.0625 s has been added. That is also why the second
    // save matches byte for byte.
    EXPECT_EQ(loaded->GetSkeleton()->GetInstance()->GetTime(), 0.1875f);
    EXPECT_EQ(loaded->GetSkeleton()->GetInstance()->GetSpeed(), 0.5f);
    MemoryByteStream again;
    loaded->SaveState(again);
    EXPECT_EQ(again.Bytes(), out.Bytes()) << "saving, loading and saving again gives the same bytes";
}
} // namespace
