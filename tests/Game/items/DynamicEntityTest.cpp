// Dropped entities: the speed limit and water's eighth, bounce and friction, water drops that
// become water, lifetime fades, hatching, waking, and the network records.
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/world/WorldCell.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// One step of a sixtieth of a second, used for the physics steps and for the frame updates alike.
constexpr float kDropFrame = 1.0f / 60.0f;

// Tests paint a small world, place drops in it and step them by hand. Motion runs in FixedUpdate,
// while lifetime, flight and the periodic checks run in Update, so a test can drive one without
// the other. Creature spawning is replaced by a recorder.
class DynamicEntityTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="bone"/><resource name="water" properties="water"/>
                     <resource name="egg" properties="spawn=chick,spawn_hide,spawn_night"/>)");
        Blocks(R"(<block name="rock" resource="bone"/>)");
        LoadResourcesAndBlocks();
        s = 60.0f;
        s_spawned.clear();
        saved = DynamicEntity::GetServices().spawnCreature;
        // The hook is a plain function pointer, so the lambda may capture nothing. That is why the
        // list it writes to is static and is cleared for every test.
        DynamicEntity::GetServices().spawnCreature = [](const String& kind, const vec2f&, bool intoFarm) {
            s_spawned.push_back(std::string(kind) + (intoFarm ? " into a farm" : ""));
            return true;
        };
    }
    void TearDown() override
    {
        // The services are shared by the whole process. Without putting the old hook back, later
        // tests would go on calling this recorder.
        DynamicEntity::GetServices().spawnCreature = saved;
        world.ClearContents();
        WorldDataTest::TearDown();
    }
    // "#" rock, "." air, "~" full water.
    void Paint(const std::vector<std::string>& rows)
    {
        world.ClearContents();
        // The width comes from the first row, so every row must be at least that long; the loop
        // below indexes them all by it.
        world.Create(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()));
        // Positions in the tests are written as multiples of s, so it has to follow the cell size
        // of the world just created.
        s = static_cast<float>(world.GetCellSize());
        const int32_t rock = world.FindBlockTypeIndex(HashString("rock"));
        for (int32_t y = 0; y < world.GetHeight(); ++y)
            for (int32_t x = 0; x < world.GetWidth(); ++x)
            {
                const char c = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
                WorldCell* cell = world.GetCell(x, y);
                cell->flags = 0;
                cell->front = static_cast<int16_t>(c == '#' ? rock : -1);
                cell->water = c == '~' ? 0x1F : 0;
            }
    }
    DynamicEntity* Drop(const char* resource, const vec2f& at)
    {
        DynamicEntity* e = world.SpawnDroppedResource(ResourceIndex(resource), at, -1);
        // With a height of 20 the bottom edge lies 10 below the position. A drop placed at 3 * s -
        // 10 therefore just touches a floor whose top is at 3 * s.
        e->SetSize(20.0f, 20.0f);
        return e;
    }
    // Steps until landed or gone, at most the steps.
    void Run(DynamicEntity* e, int steps)
    {
        // A first flag of 0 means the drop is gone, for instance turned into water, and it is not
        // stepped any further.
        for (int i = 0; i < steps && !e->IsLanded() && e->GetFirstFlag() != 0; ++i)
            e->FixedUpdate(kDropFrame);
    }

    // Frame updates of a sixtieth over the seconds.
    static void Advance(DynamicEntity* e, float seconds)
    {
        // The small margin absorbs the rounding of the summed steps. For 0.25 seconds fifteen
        // steps are wanted, and a sum that ends a hair below 0.25 would otherwise add a sixteenth.
        for (float t = 0.0f; t < seconds - 1e-4f && e->GetFirstFlag() != 0; t += kDropFrame)
            e->Update(kDropFrame);
    }

    static inline std::vector<std::string> s_spawned;
    bool (*saved)(const String&, const vec2f&, bool) = nullptr;
    float s = 60.0f;
};
} // namespace

TEST_F(DynamicEntityTest, FreeFallReachesTheSpeedLimitAndWaterTakesAnEighth)
{
    // Forty rows of air leave room to fall for 120 steps, two seconds, without touching anything.
    Paint(std::vector<std::string>(40, "..."));
    DynamicEntity* e = Drop("bone", vec2f(1.5f * s, 0.5f * s));
    for (int i = 0; i < 120; ++i)
        e->FixedUpdate(kDropFrame);
    EXPECT_FLOAT_EQ(e->GetVelocity().y, DynamicEntity::kMaxVerticalSpeed);

    Paint({"~~~", "~~~", "~~~"});
    DynamicEntity* wet = Drop("bone", vec2f(1.5f * s, 0.5f * s));
    wet->FixedUpdate(kDropFrame);
    // One step of gravity in air adds 400 / 60, about 6.67. In water an eighth of that is left,
    // about 0.83.
    EXPECT_NEAR(wet->GetVelocity().y, 400.0f * kDropFrame * 0.125f, 1e-4f);
}

TEST_F(DynamicEntityTest, AFastLandingBouncesAtEightyAndASlowOneRestsByFriction)
{
    Paint({"...", "...", "...", "###"});
    // The bottom edge starts 2 above the floor and a speed of 300 covers 5 in one step, so the
    // contact falls within the single step taken below.
    DynamicEntity* fast = Drop("bone", vec2f(1.5f * s, 3.0f * s - 12.0f));
    fast->SetVelocity(vec2f(0.0f, 300.0f));
    fast->FixedUpdate(kDropFrame);
    EXPECT_FLOAT_EQ(fast->GetVelocity().y, -DynamicEntity::kBounceSpeed) << "bounced up";
    EXPECT_LE(fast->GetTransform()->GetPosition().y + 10.0f, 3.0f * s + 0.01f) << "pushed out of the rock";

    // The three drops use different columns. This one starts 1 above the floor at a speed of 50,
    // less than 1 per step, and has to come to rest within 120 steps.
    DynamicEntity* slow = Drop("bone", vec2f(0.5f * s, 3.0f * s - 11.0f));
    slow->SetVelocity(vec2f(0.0f, 50.0f));
    bool wentUp = false;
    for (int i = 0; i < 120 && !slow->IsLanded(); ++i)
    {
        slow->FixedUpdate(kDropFrame);
        // Any upward speed during the run is remembered, since a bounce would be over by the time
        // the drop has landed.
        wentUp = wentUp || slow->GetVelocity().y < 0.0f;
    }
    EXPECT_TRUE(slow->IsLanded());
    EXPECT_FALSE(wentUp);

    // The same start and speed as the fast drop, so the bounce setting alone accounts for the
    // different outcome.
    DynamicEntity* dull = Drop("bone", vec2f(2.5f * s, 3.0f * s - 12.0f));
    dull->SetBounce(false);
    dull->SetVelocity(vec2f(0.0f, 300.0f));
    dull->FixedUpdate(kDropFrame);
    EXPECT_TRUE(dull->IsLanded()) << "without bounce it rests at the first contact";
}

TEST_F(DynamicEntityTest, AWaterDropFallingTwoCellsOntoDryGroundBecomesWater)
{
    struct Case
    {
        float cells;
        bool water;
    };
    // The two heights lie on either side of the limit of two cells. For 2.4 the bottom edge starts
    // at 1.6 * s and meets the floor at 4 * s, which is a fall of 2.4 cells.
    for (const Case c : {Case{2.4f, true}, Case{1.9f, false}})
    {
        Paint({"...", "...", "...", "...", "###"});
        // The fall counts from the start to the contact of the bottom edge.
        DynamicEntity* e = Drop("water", vec2f(1.5f * s, 4.0f * s - 10.0f - c.cells * s));
        Run(e, 600);
        // The drop must be gone exactly when the cell above the floor has received water. A fall
        // that is too short leaves the drop lying and the cell dry.
        EXPECT_EQ(e->GetFirstFlag() == 0, c.water) << c.cells;
        EXPECT_EQ((world.GetCell(1, 3)->water & 1) != 0, c.water) << c.cells;
    }
}

TEST_F(DynamicEntityTest, ALifetimeFadesOverItsLastSecondAndEnds)
{
    Paint({"...", "###"});
    DynamicEntity* e = Drop("bone", vec2f(1.5f * s, 0.5f * s));
    // Two seconds at full strength and one of fading make three in all. After 1.5 seconds the fade
    // has not begun, after 2.5 half of it is left, and after 3.1 the drop is gone.
    e->SetLifeTime(2.0f, 1.0f);
    EXPECT_FLOAT_EQ(e->GetLifeTime(), 3.0f);
    e->Update(1.5f);
    EXPECT_FLOAT_EQ(e->GetFadeAlpha(), 1.0f);
    e->Update(1.0f);
    EXPECT_NEAR(e->GetFadeAlpha(), 0.5f, 1e-5f);
    e->Update(0.6f);
    EXPECT_EQ(e->GetFirstFlag(), 0) << "gone after three seconds";
}

TEST_F(DynamicEntityTest, EggsHatchAtTheEndOfTheirLifeOrAtNightWhenResting)
{
    Paint({"...", "...", "###"});
    // Hatching was not enabled on this egg, so the end of its life removes it without calling the
    // spawn hook.
    DynamicEntity* egg = Drop("egg", vec2f(1.5f * s, 0.5f * s));
    EXPECT_TRUE(egg->HasSpawn());
    egg->SetLifeTime(1.0f, 0.0f);
    egg->Update(1.1f);
    EXPECT_TRUE(s_spawned.empty()) << "hatching needs the creator's permission";
    EXPECT_EQ(egg->GetFirstFlag(), 0);

    DynamicEntity* allowed = Drop("egg", vec2f(0.5f * s, 0.5f * s));
    allowed->SetHatchEnabled(true);
    allowed->SetLifeTime(1.0f, 0.0f);
    allowed->Update(1.1f);
    EXPECT_EQ(s_spawned, std::vector<std::string>{"chick into a farm"})
        << "the end of its life hatches into a farm that takes it";
    EXPECT_FALSE(allowed->IsActive());

    s_spawned.clear();
    // Placed with its bottom edge on the floor and marked as landed by hand, since the frame
    // updates used here do not run the physics that would land it.
    DynamicEntity* resting = Drop("egg", vec2f(2.5f * s, 2.0f * s - 10.0f));
    resting->SetHatchEnabled(true);
    resting->SetLanded(true);
    world.SetDayPhase(1);
    // Long enough to pass one 2-second check, which shows that the day phase and not the timer
    // held the egg back.
    Advance(resting, 2.1f);
    EXPECT_TRUE(s_spawned.empty()) << "not at dusk";
    world.SetDayPhase(3);
    // About 3.1 seconds have now passed since the start, between the checks near 2 and 4 seconds.
    // Night alone does not hatch the egg; the last 1.1 seconds carry it over the next check.
    Advance(resting, 1.0f);
    EXPECT_TRUE(s_spawned.empty()) << "only at the 2-second check";
    Advance(resting, 1.1f);
    EXPECT_EQ(s_spawned, std::vector<std::string>{"chick"}) << "hatched at rest: wild";
}

TEST_F(DynamicEntityTest, ARestingDropWakesWhenItsSupportGoes)
{
    Paint({"...", "...", "###"});
    DynamicEntity* e = Drop("bone", vec2f(1.5f * s, 1.0f * s));
    Run(e, 600);
    ASSERT_TRUE(e->IsLanded());
    Advance(e, 2.1f);
    EXPECT_TRUE(e->IsLanded()) << "still supported";
    world.GetCell(1, 2)->front = -1;
    world.GetCell(0, 2)->front = -1;
    world.GetCell(2, 2)->front = -1;
    // A resting drop looks for its support at intervals in Update, so the loss is noticed after up
    // to two seconds. As no physics step runs here, the drop cannot land again before the check
    // below.
    Advance(e, 2.1f);
    EXPECT_FALSE(e->IsLanded());
}

TEST_F(DynamicEntityTest, NetworkRecordsHaveTheirSizesAndAreCheckedOnArrival)
{
    Paint({"...", "###"});
    DynamicEntity* a = Drop("bone", vec2f(30.0f, 40.0f));
    a->SetVelocity(vec2f(5.0f, -7.0f));
    a->SetSpin(12.0f);
    a->SetCollectState(3);
    a->SetLifeTime(4.0f, 1.0f);
    const auto state = a->GetNetState();
    const auto motion = a->GetNetMotion();
    EXPECT_EQ(state.size(), 91u);
    EXPECT_EQ(motion.size(), 27u);
    EXPECT_EQ(state[49], 3) << "collect state at offset 49";

    // The receiver starts as another resource at another place, so the checks can tell what a
    // record changed, what it left alone and that a refused one did nothing.
    DynamicEntity* b = Drop("water", vec2f(100.0f, 40.0f));
    EXPECT_FALSE(b->ApplyNetState(state.data(), 90)) << "short";
    auto unknown = state;
    // With this byte changed the record names a resource that does not exist, and it is refused
    // although its length is right.
    unknown[58] = 0x70;
    EXPECT_FALSE(b->ApplyNetState(unknown.data(), unknown.size())) << "no such resource";
    EXPECT_EQ(b->GetResource(), ResourceIndex("water")) << "a refused record changes nothing";
    ASSERT_TRUE(b->ApplyNetState(state.data(), state.size()));
    EXPECT_EQ(b->GetResource(), ResourceIndex("bone"));
    EXPECT_EQ(b->GetVelocity(), vec2f(5.0f, -7.0f));
    EXPECT_EQ(b->GetCollectState(), 3);
    EXPECT_FLOAT_EQ(b->GetLifeTime(), 5.0f);
    EXPECT_EQ(b->GetTransform()->GetPosition(), vec2f(100.0f, 40.0f)) << "the state leaves the position";
    const auto again = b->GetNetState();
    // The receiver kept its own position, so the first 16 bytes are left out of the comparison.
    // The rest must come back byte for byte.
    EXPECT_TRUE(std::equal(again.begin() + 16, again.end(), state.begin() + 16)) << "every field after the position";
    // One byte too many is refused as well. The motion record has to be exactly 27 bytes long.
    EXPECT_FALSE(b->ApplyNetMotion(motion.data(), 28));
    EXPECT_TRUE(b->ApplyNetMotion(motion.data(), motion.size()));
}

// The whole road in a running scene: a block destroyed in the world throws its drop, which flies,
// falls in the object manager's fixed steps and lands on the floor.
TEST_F(DynamicEntityTest, ADestroyedBlockThrowsItsDropWhichFallsAndLands)
{
    Paint({".....", ".....", "..#..", ".....", ".....", "#####"});
    // The size of thrown drops, as the tuning parameters give it.
    const int32_t size = Config::Instance()->resourcesize;
    Config::Instance()->resourcesize = 24;
    auto* manager = new GameObjectManager();
    world.CrashBlock(2, 2, -1, 0, 0, false, true);
    ASSERT_EQ(world.GetDroppedEntities().size(), 1u);
    // The reference keeps the drop alive through the updates, whatever the world does with its own
    // list.
    Ref<DynamicEntity> drop = world.GetDroppedEntities()[0];
    EXPECT_FALSE(drop->IsLanded());
    // The limit of 600 frames ends the loop if the drop never comes to rest; the check after it
    // then fails instead of the test hanging.
    for (int frame = 0; frame < 60 * 10 && !drop->IsLanded(); ++frame)
    {
        manager->Update(kDropFrame);
        world.Update(kDropFrame);
    }
    EXPECT_TRUE(drop->IsLanded()) << "came to rest within ten seconds";
    // The floor is row 5, so a drop resting on it has its centre in row 4.
    EXPECT_EQ(world.PointToCell(drop->GetTransform()->GetPosition()).y, 4) << "on the floor";
    EXPECT_EQ(drop->GetFirstFlag(), 1);
    world.ClearContents();
    delete manager;
    Config::Instance()->resourcesize = size;
}

// A collected drop flies to its collector at even speed while its physics rests.
TEST_F(DynamicEntityTest, AFlightCarriesTheDropToItsTargetAtEvenSpeed)
{
    Paint({"....", "....", "####"});
    DynamicEntity* e = Drop("bone", vec2f(30.0f, 30.0f));
    // The way is 120 across and 60 down in half a second. At even speed it is at (90, 60) after a
    // quarter, and the tolerances allow for about one frame of movement.
    e->FlyTo(vec2f(150.0f, 90.0f), 0.5f);
    EXPECT_TRUE(e->IsAnyAnimationPlaying());
    e->FixedUpdate(kDropFrame);
    EXPECT_EQ(e->GetTransform()->GetPosition(), vec2f(30.0f, 30.0f)) << "no gravity during the flight";
    Advance(e, 0.25f);
    const vec2f half = e->GetTransform()->GetPosition();
    EXPECT_NEAR(half.x, 90.0f, 3.0f);
    EXPECT_NEAR(half.y, 60.0f, 2.0f);
    // This brings the total to 0.55 seconds, past the end of the flight. The drop must stop
    // exactly on the target and not overshoot it.
    Advance(e, 0.3f);
    EXPECT_EQ(e->GetTransform()->GetPosition(), vec2f(150.0f, 90.0f));
    EXPECT_FALSE(e->IsAnyAnimationPlaying());

    e->FlyTo(vec2f(30.0f, 30.0f), 0.0f);
    EXPECT_EQ(e->GetTransform()->GetPosition(), vec2f(30.0f, 30.0f)) << "no time: there at once";
    EXPECT_FALSE(e->IsFlying());
}

// The dropped record of each older layout: the hatch flag from 307, the amount from 400 and the
// contents from 295; an unknown content is left out, and a record cut short fails.
TEST_F(DynamicEntityTest, DroppedRecordsOfOlderLayoutsReadEachGateAtItsBoundary)
{
    Paint({"....", "####"});
    testsupport::MemoryByteStream current;
    Drop("bone", vec2f(30.0f, 30.0f))->SaveState(current);
    const std::vector<uint8_t> saved = current.Bytes();
    // The stored identity of "bone" is taken from a record saved just now: its first four bytes,
    // lowest byte first. The hand-made records below can then name a resource that the loader
    // knows.
    const int32_t bone = static_cast<int32_t>(saved[0] | saved[1] << 8 | saved[2] << 16 | saved[3] << 24);
    // Builds the bytes of one record as layout v would hold them. Fields that came in later are
    // written from their version on, so the records differ in length, and the values are those
    // checked after loading.
    const auto record = [&](int v) {
        worldtest::Bytes b;
        b.I32(bone).I32(0);
        b.U8(0).F32(5.0f).F32(-7.0f).F32(2000.0f).U8(1).U8(0);
        b.I32(3).U8(0).U8(1).I32(79).F32(-1.0f).F32(0.0f);
        b.U8(1).U8(1).F32(12.0f).U8(0).F32(0.0f).F32(400.0f);
        b.U8(1);
        if (v >= 307)
            b.U8(1);
        if (v >= 400)
            b.I32(4);
        b.I32(-1);
        // Two contents are written, the known "bone" and an identity that no resource has. The
        // loader must read past the second and keep the first.
        if (v >= 295)
            b.I32(2).I32(bone).I32(0x0BADF00D);
        b.I32(0x7FFFFFFF);
        // The entity part of these layouts: a 32-bit identity (its flag from 300), the third flag,
        // then position, first flag, size, second flag and a dropped word.
        b.I32(0x1234);
        if (v >= 300)
            b.U8(0);
        b.U8(0).F32(150.0f).F32(90.0f).U8(1).F32(20.0f).F32(20.0f).U8(1).I32(0);
        return b.v;
    };
    // The versions come in pairs on either side of a gate: 294 and 295, 306 and 307, 399 and 400.
    // A gate placed one version off would fail one of its pair.
    for (int v : {294, 295, 306, 307, 399, 400})
    {
        SCOPED_TRACE(v);
        const std::vector<uint8_t> bytes = record(v);
        Ref<DynamicEntity> loaded(new DynamicEntity());
        loaded->SetWorld(&world);
        // The loader takes the layout from this version, not from the bytes. It applies until the
        // end of the loop body, so the shortened record below is read under the same version.
        FileUtils::LoadVersionScope scope(v);
        testsupport::MemoryByteStream in(bytes);
        ASSERT_TRUE(loaded->LoadState(in));
        // The record must be used up to its last byte. A field read or skipped under the wrong
        // version would leave the position off even if the values happened to fit.
        EXPECT_EQ(in.Position(), bytes.size());
        EXPECT_EQ(loaded->GetResource(), ResourceIndex("bone"));
        EXPECT_EQ(loaded->GetVelocity(), vec2f(5.0f, -7.0f));
        EXPECT_EQ(loaded->GetCollectState(), 3);
        EXPECT_TRUE(loaded->IsReady());
        EXPECT_EQ(loaded->IsHatchEnabled(), v >= 307);
        // Where the record has no amount, the drop counts as one piece. In the same way a missing
        // hatch flag means that hatching is not enabled.
        EXPECT_EQ(loaded->GetAmount(), v >= 400 ? 4 : 1);
        EXPECT_EQ(loaded->GetContents(),
                  v >= 295 ? std::vector<int32_t>{ResourceIndex("bone")} : std::vector<int32_t>{});
        EXPECT_EQ(loaded->GetTransform()->GetPosition(), vec2f(150.0f, 90.0f));

        // The first 57 bytes are common to all six layouts. Byte 60 falls inside the four-byte
        // field that follows, or that follows the hatch flag from 307 on, so the load runs out of
        // data in the middle of a value.
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 60);
        testsupport::MemoryByteStream shortIn(cut);
        Ref<DynamicEntity> failed(new DynamicEntity());
        failed->SetWorld(&world);
        EXPECT_FALSE(failed->LoadState(shortIn));
    }
}
