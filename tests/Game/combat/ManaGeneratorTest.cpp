// The mana generator: the mana of each completed idle cycle with its floating "+1" and sound, the
// light that follows the skeleton's events, and its record with the animation time in the layouts
// of older files.
#include "Source/Game/combat/DefenceRecordVersions.h"
#include "Source/Game/combat/IDefenceHost.h"
#include "Source/Game/combat/ManaGeneratorEntity.h"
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

using testsupport::MemoryByteStream;

namespace
{
// "idle" lasts 1 s and switches the light on at 0.25 s and off at 0.75 s; "dark" lasts 1 s
// without events.
const char* const kGeneratorJson = R"({
  "bones": [{"name": "root"}],
  "events": [{"name": "light_on"}, {"name": "light_off"}],
  "animations": [
    {"name": "idle", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}],
     "events": [{"time": 0.25, "name": "light_on"}, {"time": 0.75, "name": "light_off"}]},
    {"name": "dark", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}]}
  ]
})";

// An eighth of a second is exact in binary floating point, so eight frames add up to exactly the 1
// s cycle. The light events at 0.25 s and 0.75 s fall on the second and sixth frame, with no
// rounding drift.
constexpr float kFrame = 0.125f;

// Builds one item template in XML. The only state names itself as next_state, so the idle repeats
// without end, and each repeat is a new cycle for the tests to count. The same animation name goes
// into both spine_ani and the state.
std::string Generator(const std::string& name, const std::string& ani, const std::string& properties)
{
    return R"(<item name=")" + name + R"(" spine="generator" spine_ani=")" + ani + R"(" properties=")" + properties +
           R"(">
               <states><state name="idle" ani=")" +
           ani + R"(" next_state="idle"/></states></item>)";
}

// One payment of mana together with the floating text that followed it. The host fills it in two
// calls, so a gain without a text keeps an empty icon and text.
struct Gain
{
    int32_t amount;
    vec2f position;
    std::string icon;
    std::string text;
};

class RecordingHost : public IDefenceHost
{
public:
    // Opens a new entry, which makes the number of entries the number of payments. The text call
    // that follows completes this same entry.
    void AddMana(int32_t amount) override { gains.push_back({amount, {}, {}, {}}); }
    void ShowFloatingText(const vec2f& position, const std::string& icon, const std::string& text) override
    {
        // A text that comes before the first payment has no entry to go to and is dropped. The
        // recorder therefore relies on the generator adding the mana first and showing the text
        // second.
        if (!gains.empty())
        {
            gains.back().position = position;
            gains.back().icon = icon;
            gains.back().text = text;
        }
    }
    void AddMatchStatistic(int32_t, float) override {}
    std::vector<Gain> gains;
};

class ManaGeneratorTest : public worldtest::WorldDataTest
{
protected:
    // The animator singleton is released before the skeleton files are written and asked for again
    // only afterwards, so it is built anew for each test with the generator's files in place. The
    // item templates are loaded last, before the empty 40 by 40 world is created.
    void SetUp() override
    {
        WorldDataTest::SetUp();
        SpineAnimator::ReleaseInstance();
        dir.Write("spine/generator/generator.json", kGeneratorJson);
        dir.Write("data/SpineAnimations.xml",
                  R"(<animations><generator path="spine/generator" json="generator.json"/></animations>)");
        Resources("");
        SpineAnimator::Instance();
        // "well" sets both properties, "plain" leaves them out to show the defaults, and "dark"
        // plays the animation without events. The differing mana, 3 against 1, also lets a test
        // tell whose payment it sees.
        dir.Write("data/items.xml", "<items>" + Generator("well", "idle", "mana_generator,use_mana=3,radius=7") +
                                        Generator("plain", "idle", "mana_generator") +
                                        Generator("dark", "dark", "mana_generator") + "</items>");
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadItems(String("data/items.xml"));
        world.ClearContents();
        world.Create(40, 40);
        // The host is a process-wide pointer, and here it is aimed at a member of the fixture. The
        // former one is kept so that TearDown can put it back.
        m_previousHost = IDefenceHost::Get();
        IDefenceHost::Set(&host);
    }
    void TearDown() override
    {
        // Must happen before the fixture is destroyed, otherwise the global pointer would outlive
        // the recording host it points to.
        IDefenceHost::Set(m_previousHost);
        world.ClearContents();
        SpineAnimator::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    // Puts the named template at the cell (10, 20), whichever template it is, so generators of one
    // test share a cell. The cast gives null when the world made some other kind of entity, which
    // is why callers assert the result first.
    ManaGeneratorEntity* Place(const char* name)
    {
        return dynamic_cast<ManaGeneratorEntity*>(
            world.CreateItemEntity(world.FindItem(HashString(name)), CellPos{10, 20}, nullptr, -1));
    }
    // Runs whole frames in a fixed order: first the animator, then the entities. A state entered
    // during an entity's update therefore has its animation advanced only from the next frame on.
    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            SpineAnimator::Instance()->Update(kFrame);
            const auto& entities = world.GetItemEntities();
            // The size is read again on each turn, so the index stays in range should an update
            // change the list.
            for (size_t e = 0; e < entities.size(); ++e)
                entities[e]->Update(kFrame);
        }
    }
    // Gives -1 when there is no skeleton or no running instance. No real time is negative, so a
    // check for a time above zero also catches a missing animation.
    float AnimationTime(ManaGeneratorEntity& generator)
    {
        SpineAniWrapper* skeleton = generator.GetSkeleton();
        return skeleton && skeleton->GetInstance() ? skeleton->GetInstance()->GetTime() : -1.0f;
    }

    RecordingHost host;
    IDefenceHost* m_previousHost = nullptr;
};

TEST_F(ManaGeneratorTest, EachIdleCycleAddsUseManaAndFloatsPlusOne)
{
    ManaGeneratorEntity* generator = Place("well");
    ASSERT_NE(generator, nullptr) << "the world makes a generator for a \"mana_generator\" template";
    EXPECT_EQ(generator->GetManaPerCycle(), 3);
    EXPECT_EQ(generator->GetRange(), 7);
    // The first frame only brings the generator into its idle state. The 26 frames after it last
    // 26 * 0.125 = 3.25 s, which ends cycles at 1, 2 and 3 s and leaves the fourth unfinished.
    Step();
    ASSERT_TRUE(generator->IsState(ManaGeneratorEntity::kIdle));
    // Three cycles of 1 s and a little.
    Step(26);
    ASSERT_EQ(host.gains.size(), 3u);
    for (const Gain& gain : host.gains)
    {
        EXPECT_EQ(gain.amount, 3);
        EXPECT_EQ(gain.text, "+1") << "the text reads +1 whatever a cycle adds";
        EXPECT_EQ(gain.icon, ManaGeneratorEntity::kGainIcon);
        // The centre of the cell (10, 20), 60 units higher.
        const float size = static_cast<float>(world.GetCellSize());
        // Half a cell is added to reach the centre, and y grows downwards, so 60 is subtracted to
        // go up. With cells of 60 units the text would stand at (630, 1170).
        EXPECT_FLOAT_EQ(gain.position.x, 10.5f * size);
        EXPECT_FLOAT_EQ(gain.position.y, 20.5f * size - 60.0f);
    }

    // Placed only after the gains were checked, so its payments of 1 cannot mix with those of the
    // first generator.
    ManaGeneratorEntity* plain = Place("plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetManaPerCycle(), 1) << "\"use_mana\" defaults to 1";
    EXPECT_EQ(plain->GetRange(), 5) << "\"radius\" defaults to 5";
}

TEST_F(ManaGeneratorTest, TheLightFollowsTheLastLightEvent)
{
    ManaGeneratorEntity* generator = Place("well");
    ManaGeneratorEntity* dark = Place("dark");
    ASSERT_NE(generator, nullptr);
    ASSERT_NE(dark, nullptr);
    // Times in the cycle after the first frame enters the state: the light is on from the
    // "light_on" event at 0.25 s until the "light_off" event at 0.75 s.
    struct Case
    {
        int frames;
        bool on;
    };
    // The frames add up from row to row: 1, 3, 5, 7 and 10 frames after the entering one. That is
    // 0.125, 0.375, 0.625 and 0.875 s into the first cycle and 0.25 s into the second, so the last
    // row shows that the light comes on again after the repeat.
    const Case cases[] = {{1, false}, {2, true}, {2, true}, {2, false}, {3, true}};
    Step();
    for (const Case& c : cases)
    {
        Step(c.frames);
        SCOPED_TRACE(AnimationTime(*generator));
        EXPECT_EQ(generator->IsLightOn(), c.on);
        EXPECT_EQ(generator->IsActive(), c.on);
        EXPECT_FALSE(dark->IsLightOn()) << "without the events the light stays off";
    }
    // The light's height is measured from the transform, 60 units above it.
    const vec2f light = generator->GetPosition(world.GetCellSize());
    EXPECT_FLOAT_EQ(light.y, generator->GetTransform()->GetPosition().y - 60.0f);
}

// The record: the animation time (files above 409), the state record (files from 408 on), the
// placed entity's record.
TEST_F(ManaGeneratorTest, TheRecordKeepsTheCycleAndOlderLayoutsLeaveOutTheirFields)
{
    ManaGeneratorEntity* generator = Place("well");
    ASSERT_NE(generator, nullptr);
    // One frame enters the state and the others move the animation on. The time has to be above
    // zero, because a generator that never loaded anything also reports a saved time of zero.
    Step(5);
    const float time = AnimationTime(*generator);
    ASSERT_GT(time, 0.0f);
    MemoryByteStream out;
    generator->SaveState(out);
    const std::vector<uint8_t> bytes = out.Bytes();
    ASSERT_GE(bytes.size(), 4u);
    // The animation time leads the record as a little-endian 32-bit float, ahead of the state
    // record.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), testsupport::Bytes().F32(time).v);

    // A generator loaded from the record goes on with the cycle at the saved time.
    ManaGeneratorEntity* loaded = Place("plain");
    ASSERT_NE(loaded, nullptr);
    {
        MemoryByteStream in(bytes);
        ASSERT_TRUE(loaded->LoadState(in));
        // Loading must consume exactly what saving wrote. A leftover or a surplus byte would shift
        // whatever follows in a real file.
        EXPECT_EQ(in.Position(), bytes.size());
    }
    // The loaded time is only kept aside at first. Entering the idle applies it and sets it back
    // to zero, so that later cycles start from the beginning.
    EXPECT_EQ(loaded->GetSavedAnimationTime(), time);
    // The animator runs before the entity enters its state in this frame, so the animation still
    // stands at exactly the saved time afterwards.
    Step();
    EXPECT_TRUE(loaded->IsState(ManaGeneratorEntity::kIdle));
    EXPECT_FLOAT_EQ(AnimationTime(*loaded), time) << "entering the idle sets the saved time";
    EXPECT_EQ(loaded->GetSavedAnimationTime(), 0.0f);
    // The interrupted cycle ends at its own time: 1 s less the saved time.
    host.gains.clear();
    // With a saved time of 0.5 s there are 0.5 / 0.125 = 4 frames left. Two frames later nothing
    // may have been paid; after three more, one past the end, exactly one payment is due.
    const int framesLeft = static_cast<int>((1.0f - time) / kFrame);
    Step(framesLeft - 2);
    // Both generators keep running and report to the same host. The first pays 3 and the loaded
    // one 1, so counting the amounts of 1 picks out the loaded one.
    size_t before = 0;
    for (const Gain& gain : host.gains)
        before += gain.amount == 1 ? 1u : 0u;
    EXPECT_EQ(before, 0u);
    Step(3);
    size_t after = 0;
    for (const Gain& gain : host.gains)
        after += gain.amount == 1 ? 1u : 0u;
    EXPECT_EQ(after, 1u);

    // Older files: the placed entity's record of files from 300 to 413 (a 32-bit id), and a state
    // record that names the state by its 64-bit hash.
    const std::vector<uint8_t> placed = testsupport::Bytes()
                                            .U8(0)
                                            .F32(-1.0f)
                                            .I32(-1)
                                            .U8(0)
                                            .I32(0)
                                            .I32(0x7FFFFFFF)
                                            .I32(77)
                                            .U8(0)
                                            .U8(0)
                                            .F32(100.0f)
                                            .F32(60.0f)
                                            .U8(1)
                                            .F32(60.0f)
                                            .F32(60.0f)
                                            .U8(1)
                                            .I32(0)
                                            .v;
    // The state record here is just the 8-byte hash of the name. It stands between the animation
    // time and the placed entity's record.
    const std::vector<uint8_t> idleState = testsupport::Bytes().U64(HashNoCaseSdbm("idle")).v;
    struct Case
    {
        const char* what;
        int version;
        std::vector<uint8_t> record;
        float time;
        const char* state;
    };
    // The versions lie on both sides of each limit: 410 and 409 around the animation time, 408 and
    // 407 around the state record. All four fall in the range 300 to 413, so the same placed
    // record serves every row.
    const Case cases[] = {
        {"version 410 reads the animation time and the state record", SaveVersion::kManaGeneratorAnimationTime,
         testsupport::Bytes().F32(0.5f).Append(idleState).Append(placed).v, 0.5f, "idle"},
        {"version 409 reads the state record but no animation time", SaveVersion::kManaGeneratorAnimationTime - 1,
         testsupport::Bytes().Append(idleState).Append(placed).v, 0.0f, "idle"},
        {"version 408 reads the state record but no animation time", SaveVersion::kManaGeneratorStateRecord,
         testsupport::Bytes().Append(idleState).Append(placed).v, 0.0f, "idle"},
        {"version 407 reads neither", SaveVersion::kManaGeneratorStateRecord - 1, placed, 0.0f, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The rows for 409 and 408 hold the same bytes and nothing in them tells the version, so
        // the loader depends on this scope. It has to stay alive until LoadState has run.
        const FileUtils::LoadVersionScope scope(c.version);
        // This entity is not made by the world, so it is given its world and its template by hand
        // before it loads.
        ManaGeneratorEntity old;
        old.SetWorld(&world);
        old.SetItem(world.FindItem(HashString("well")));
        MemoryByteStream in(c.record);
        ASSERT_TRUE(old.LoadState(in));
        EXPECT_EQ(in.Position(), c.record.size());
        EXPECT_EQ(old.GetSavedAnimationTime(), c.time);
        EXPECT_EQ(old.GetPendingState().Text(), String(c.state));
        // The identifier lies 18 bytes into the placed record. It comes out as 77 only if the
        // fields before it were read with the right sizes and none was taken by mistake.
        EXPECT_EQ(old.GetIdentifier(), 77u);
    }

    // A record cut short fails.
    for (size_t cut : {size_t{2}, size_t{6}, bytes.size() - 1})
    {
        // The cuts fall inside the 4-byte animation time, two bytes into what follows it, and just
        // before the last byte. Each attempt uses a new entity, so nothing read by an earlier one
        // can help it.
        ManaGeneratorEntity shortened;
        shortened.SetWorld(&world);
        shortened.SetItem(world.FindItem(HashString("well")));
        MemoryByteStream in(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
        EXPECT_FALSE(shortened.LoadState(in)) << cut;
    }
}
} // namespace
