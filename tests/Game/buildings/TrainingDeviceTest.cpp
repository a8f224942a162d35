// The training dummy: hits without damage and the hit animation of its pose, the walk cycle that a
// hit starts and its end, the swing's circle time and reach, the peers' catch-up, its record with
// health 999, training availability, the dwarves' choice among the placed dummies and the archers'
// dummy catching arrows where its swing took it.
#include "Source/Game/buildings/TrainingDeviceEntity.h"
#include "Source/Game/combat/MissileWeapon.h"
#include "Source/Game/dwarves/WorkerTrainingDevices.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/objects/GameObject.h"
#include "core/FileUtils.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "tests/Game/buildings/RoomTestSupport.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Fixture for dummies that mostly live outside the world. Dummy makes an entity from a property
// string and Run drives its Update in even steps. The animation states are set by hand, because no
// skeleton plays here to end a hit and return the dummy to its rest.
class TrainingDeviceTest : public roomtest::RoomTest
{
protected:
    void TearDown() override
    {
        // The lister is static on Worker, so one installed by a test would still be called in the
        // next test, after the world it lists has been torn down. It is taken out before the base
        // teardown.
        Worker::SetTrainingDeviceLister(nullptr);
        RoomTest::TearDown();
    }
    // Parses the properties into a new item and hands the entity a raw pointer to it. The entity
    // is not placed in the world. Its item is afterwards items.back(), which the placing test
    // relies on.
    Ref<TrainingDeviceEntity> Dummy(const char* properties)
    {
        Ref<Item> item(new Item());
        item->properties.ParseText(String(properties));
        items.push_back(item);
        Ref<TrainingDeviceEntity> dummy(new TrainingDeviceEntity());
        dummy->SetItem(item.Get());
        return dummy;
    }
    static void Run(TrainingDeviceEntity& dummy, float seconds, float dt)
    {
        // Rounded rather than cut off, because a float quotient just below a whole number would
        // lose a frame. 20 s at 0.01 s gives 2000 updates.
        const int frames = static_cast<int>(std::lround(seconds / dt));
        for (int i = 0; i < frames; ++i)
            dummy.Update(dt);
    }

    // Keeps the items alive for the whole test, since SetItem is given only a raw pointer.
    std::vector<Ref<Item>> items;
};

TEST_F(TrainingDeviceTest, HitsPlayThePosesHitAndNeverHurt)
{
    // One starting state and the state expected after the hits. The states are held by reference,
    // which is sound because they name the class's own constants and no temporaries.
    struct Case
    {
        const char* properties;
        const HashString& before;
        const HashString& after;
    };
    // The pose picks the hit: a raised rest is hit raised, a lowered rest or a walk is hit
    // lowered, and a dummy without can_updown has the plain hit. The last row starts inside a hit
    // and must stay there.
    const Case cases[] = {
        {"training_device", TrainingDeviceEntity::kIdle, TrainingDeviceEntity::kHit},
        {"training_device,can_updown", TrainingDeviceEntity::kIdleUp, TrainingDeviceEntity::kHitUp},
        {"training_device,can_updown", TrainingDeviceEntity::kIdleDown, TrainingDeviceEntity::kHitDown},
        {"training_device,can_updown", TrainingDeviceEntity::kWalk, TrainingDeviceEntity::kHitDown},
        {"training_device,can_updown", TrainingDeviceEntity::kHit, TrainingDeviceEntity::kHit},
    };
    for (const Case& c : cases)
    {
        Ref<TrainingDeviceEntity> dummy = Dummy(c.properties);
        dummy->SetState(c.before);
        // Fifty hits of 100 add up to 5000, far more than the dummy's health, so damage that got
        // through would show. Only the first hit comes from the starting state; the other 49 land
        // during the hit animation and must not change it.
        for (int i = 0; i < 50; ++i)
            dummy->ApplyDamage(nullptr, 100.0f, 0);
        EXPECT_TRUE(dummy->IsState(c.after)) << c.properties << " from " << c.before.Text().c_str();
        EXPECT_FLOAT_EQ(dummy->GetHealth(), TrainingDeviceEntity::kHealth);
        // No time passes between the hits, so a full window after fifty of them shows that a hit
        // sets the timer anew and does not add to it.
        EXPECT_FLOAT_EQ(dummy->GetHitTimer(), TrainingDeviceEntity::kHitWindow);
        EXPECT_FALSE(dummy->HasCrashed());
    }
    // A copy of another machine's dummy leaves the state to the host.
    Ref<TrainingDeviceEntity> copy = Dummy("training_device");
    // Flag 1 makes the entity a copy, so the hit below must not move it out of its idle.
    copy->SetFlag(1);
    copy->SetState(TrainingDeviceEntity::kIdle);
    copy->ApplyDamage(nullptr, 1.0f, 0);
    EXPECT_TRUE(copy->IsState(TrainingDeviceEntity::kIdle));
}

TEST_F(TrainingDeviceTest, AHitStartsAWalkThatEndsWithTheWindow)
{
    // Phase lengths are drawn at random. The fixed seed makes each run draw the same ones.
    Random::Seed(3);
    Ref<TrainingDeviceEntity> still = Dummy("training_device");
    still->SetState(TrainingDeviceEntity::kIdle);
    still->ApplyDamage(nullptr, 1.0f, 0);
    still->SetState(TrainingDeviceEntity::kIdle);
    // Five seconds stay inside the ten second window that the hit opened, so it is the lack of
    // can_move that keeps the dummy in place and not a window that has closed.
    Run(*still, 5.0f, 0.1f);
    EXPECT_FLOAT_EQ(still->GetXOffset(), 0.0f) << "without can_move the dummy never moves";
    EXPECT_TRUE(still->IsState(TrainingDeviceEntity::kIdle));

    Ref<TrainingDeviceEntity> dummy = Dummy("training_device,can_move");
    dummy->SetState(TrainingDeviceEntity::kIdle);
    Run(*dummy, 1.0f, 0.1f);
    EXPECT_TRUE(dummy->IsState(TrainingDeviceEntity::kIdle)) << "it rests until hit";
    dummy->ApplyDamage(nullptr, 1.0f, 0);
    // The hit animation ends in the rest it came from.
    dummy->SetState(TrainingDeviceEntity::kIdle);
    dummy->Update(0.1f);
    EXPECT_TRUE(dummy->IsState(TrainingDeviceEntity::kWalk)) << "the first hit after a long rest walks at once";
    // At 29 seconds or more the walk phase outlasts the ten second window. The end of the walk
    // further down is therefore the window's doing and not the phase's.
    EXPECT_GE(dummy->GetPhaseTimer(), 29.0f);
    EXPECT_LE(dummy->GetPhaseTimer(), 60.0f);
    float reach = 0.0f;
    // With the update above this makes 99 frames of 0.1 s, or 9.9 s, just short of the window's
    // end. The 0.3 s that follow carry it to 10.2 s, which leaves room for rounding in the summed
    // frames.
    for (int i = 0; i < 98; ++i)
    {
        dummy->Update(0.1f);
        reach = std::max(reach, std::fabs(dummy->GetXOffset()));
        ASSERT_TRUE(dummy->IsState(TrainingDeviceEntity::kWalk)) << i;
        ASSERT_FLOAT_EQ(dummy->GetTargetSwingSpeed(), 1.0f);
    }
    EXPECT_GT(reach, 0.0f);
    EXPECT_LE(reach, 90.0f + 1e-3f) << "a radius of 1.5 cells reaches 90 units to either side";
    Run(*dummy, 0.3f, 0.1f);
    EXPECT_TRUE(dummy->IsState(TrainingDeviceEntity::kIdle)) << "the window closed after 10 seconds";
    EXPECT_FLOAT_EQ(dummy->GetTargetSwingSpeed(), 0.0f);
    const float speed = dummy->GetSwingSpeed();
    dummy->Update(0.1f);
    EXPECT_LT(dummy->GetSwingSpeed(), speed) << "the swing slows down smoothly";
    // Sixty seconds are ample for the swing to run down to exactly zero. Only then can the angle
    // be expected to stay the same over another second.
    Run(*dummy, 60.0f, 0.1f);
    EXPECT_FLOAT_EQ(dummy->GetSwingSpeed(), 0.0f);
    const float angle = dummy->GetAngle();
    Run(*dummy, 1.0f, 0.1f);
    EXPECT_FLOAT_EQ(dummy->GetAngle(), angle) << "it stops wherever the angle is";
}

TEST_F(TrainingDeviceTest, RestingPosesChangeWhileTheWindowIsOpen)
{
    Random::Seed(5);
    Ref<TrainingDeviceEntity> dummy = Dummy("training_device,can_move,can_updown");
    dummy->SetState(TrainingDeviceEntity::kIdleUp);
    dummy->ApplyDamage(nullptr, 1.0f, 0);
    EXPECT_TRUE(dummy->IsState(TrainingDeviceEntity::kHitUp));
    // Walk first, then the rest after the walk is lowered.
    dummy->SetState(TrainingDeviceEntity::kIdleUp);
    dummy->Update(0.1f);
    ASSERT_TRUE(dummy->IsState(TrainingDeviceEntity::kWalk));
    // The walk is cut short by hand after a single frame, so the hit's window is still open and
    // the next update finds a raised rest whose pose may change.
    dummy->SetState(TrainingDeviceEntity::kIdleUp);
    dummy->Update(0.1f);
    EXPECT_TRUE(dummy->IsState(TrainingDeviceEntity::kDown)) << "a pose change is due at once";
    // Starting the change also draws the wait until the next one, between 4 and 10 seconds.
    EXPECT_GE(dummy->GetPoseTimer(), 4.0f);
    EXPECT_LE(dummy->GetPoseTimer(), 10.0f);
}

TEST_F(TrainingDeviceTest, AFullCircleTakesSixSecondsAndPeersCatchUp)
{
    // A copy follows the host's target speed; at speed 1 it turns 60 degrees a second.
    Ref<TrainingDeviceEntity> copy = Dummy("training_device,can_move");
    copy->SetFlag(1);
    copy->ReceiveParam(HashName("NET_PARAM_SYNC_DEST_SPEED"), NetParamValue::Float(1.0f));
    // The speed climbs gradually to its target. The angles measured below hold only at full speed,
    // so the ramp is run out first and then asserted.
    Run(*copy, 20.0f, 0.01f);
    ASSERT_FLOAT_EQ(copy->GetSwingSpeed(), 1.0f);
    const float start = copy->GetAngle();
    Run(*copy, 3.0f, 0.01f);
    // Three seconds at 60 degrees a second make 180. Adding 360 before fmod keeps the difference
    // positive when the angle has wrapped: from 300 to 120 gives 120 - 300 + 360 = 180.
    EXPECT_NEAR(std::fmod(copy->GetAngle() - start + 360.0f, 360.0f), 180.0f, 0.1f);
    Run(*copy, 3.0f, 0.01f);
    EXPECT_NEAR(std::fmod(copy->GetAngle() - start + 360.0f, 360.0f), 0.0f, 0.1f) << "a full circle in 6 seconds";
    // The sideways offset is the cosine of the angle times the radius of 90: 90 units at 0
    // degrees, 45 at 60 degrees and none at 90.
    EXPECT_NEAR(copy->GetXOffset(), std::cos(copy->GetAngle() * 3.14159265f / 180.0f) * 90.0f, 1e-3f);

    // The host's angle: a gap above 5 degrees is caught up with, at most half a unit of speed.
    struct Case
    {
        float gap;
        float correction;
    };
    // Above the 5 degree limit the correction is the gap divided by 180, with its sign: 36 gives
    // 0.2 and -18 gives -0.1. A gap of 170 would give 0.94 and is held at 0.5, while 4 is below
    // the limit and gives nothing.
    for (const Case c : {Case{4.0f, 0.0f}, Case{36.0f, 0.2f}, Case{-18.0f, -0.1f}, Case{170.0f, 0.5f}})
    {
        copy->ReceiveParam(HashName("NET_PARAM_SYNC_POS"), NetParamValue::Float(copy->GetAngle() + c.gap));
        EXPECT_NEAR(copy->GetAngleCorrection(), c.correction, 1e-5f) << c.gap;
    }
}

// An archers' dummy catches the arrows that meet its hit box, which follows the swing; a dummy of
// another skill lets them fly on.
TEST_F(TrainingDeviceTest, AnArchersDummyCatchesArrowsWhereItsSwingTookIt)
{
    // The arrow has to be a loaded resource, because a launch names its ammunition by resource
    // index.
    Resources(R"(<resource name="arrow" properties="arrow"/>)");
    LoadResourcesAndBlocks();
    Paint({"..........", "..........", "..........", "..........", "..........", "..........", "..........",
           "..........", "..........", ".........."});
    struct Shooter : GameObject, IEnemyBase
    {
        Shooter() : GameObject(true, false) {}
    } shooter;
    shooter.GetTransform()->SetPosition(vec2f(30.0f, 300.0f));
    // Fires along the dummy's own row, starting at x itself, so the arrow is already in the place
    // under test before it has flown. Full hit chance and a flight of 100 units, far inside the 20
    // cells of full accuracy, keep chance out of the result.
    const auto arrowAt = [&](float x) {
        MissileWeapon::Launch launch;
        launch.shooter = &shooter;
        launch.from = vec2f(x, 300.0f);
        launch.to = vec2f(x + 100.0f, 300.0f);
        launch.ammunition = world.FindResourceIndex(HashString("arrow"));
        launch.damage = 6.0f;
        launch.size = 18;
        launch.hitChance = 1.0f;
        launch.fullAccuracyCells = 20;
        return MissileWeapon::Fire(launch);
    };
    // Swung out to one side: the swing speed of the host reached, then turned until far out.
    const auto swung = [&](const char* properties) {
        Ref<TrainingDeviceEntity> dummy = Dummy(properties);
        dummy->SetPosition(vec2f(300.0f, 300.0f));
        dummy->SetFlag(1);
        dummy->ReceiveParam(HashName("NET_PARAM_SYNC_DEST_SPEED"), NetParamValue::Float(1.0f));
        Run(*dummy, 20.0f, 0.01f);
        for (int i = 0; i < 600 && std::fabs(dummy->GetXOffset()) < 80.0f; ++i)
            dummy->Update(0.01f);
        return dummy;
    };
    Ref<TrainingDeviceEntity> target = swung("training_device,can_move,skill=archer");
    ASSERT_TRUE(target->CatchesArrows());
    ASSERT_GE(std::fabs(target->GetXOffset()), 80.0f);
    const float swing = target->GetXOffset();
    MissileWeapon* atRest = arrowAt(300.0f);
    MissileWeapon* atSwing = arrowAt(300.0f + swing);
    ASSERT_NE(atRest, nullptr);
    ASSERT_NE(atSwing, nullptr);
    // An update of zero seconds looks for arrows without moving the swing away from the offset
    // measured above.
    target->Update(0.0f);
    EXPECT_EQ(atSwing->GetFlightState(), MissileWeapon::kResolved) << "caught where the dummy is";
    EXPECT_FLOAT_EQ(target->GetHitTimer(), TrainingDeviceEntity::kHitWindow) << "the arrow is a hit";
    EXPECT_EQ(atRest->GetFlightState(), MissileWeapon::kFlying) << "its place is empty while it swings";

    Ref<TrainingDeviceEntity> swords = swung("training_device,can_move,skill=swordsman");
    EXPECT_FALSE(swords->CatchesArrows());
    // This arrow starts exactly where the swung dummy is, so only the other skill can explain that
    // it flies on.
    MissileWeapon* passing = arrowAt(300.0f + swords->GetXOffset());
    ASSERT_NE(passing, nullptr);
    swords->Update(0.0f);
    EXPECT_EQ(passing->GetFlightState(), MissileWeapon::kFlying);
}

TEST_F(TrainingDeviceTest, ALoadedDummyHasMaximumHealth999)
{
    Ref<TrainingDeviceEntity> dummy = Dummy("training_device");
    dummy->SetHealth(500.0f);
    // A maximum below the current health, and unlike the default, tells a value read from the
    // record from one set by the load.
    dummy->SetMaxHealth(5.0f);
    testsupport::MemoryByteStream first;
    dummy->SaveState(first);
    // The record opens with health and maximum health as written, 500 and 5. It is the load that
    // replaces the maximum and not the save.
    EXPECT_EQ(std::vector<uint8_t>(first.Bytes().begin(), first.Bytes().begin() + 8),
              testsupport::Bytes().F32(500.0f).F32(5.0f).v);
    first.Rewind();
    Ref<TrainingDeviceEntity> loaded = Dummy("training_device");
    ASSERT_TRUE(loaded->LoadState(first));
    EXPECT_FLOAT_EQ(loaded->GetHealth(), 500.0f);
    EXPECT_FLOAT_EQ(loaded->GetMaxHealth(), TrainingDeviceEntity::kHealth);
    // Four bytes hold the health alone, so the load runs out of data at the maximum health and
    // must report it.
    testsupport::MemoryByteStream cut(testsupport::Bytes().F32(1.0f).v);
    EXPECT_FALSE(Dummy("training_device")->LoadState(cut));
}

TEST_F(TrainingDeviceTest, DwarvesFindThePlacedDummies)
{
    Paint({"wwwwwwwwww"});
    EXPECT_FALSE(TrainingDeviceEntity::IsTrainingAvailable());
    Worker::SetTrainingDeviceLister(&ListPlacedTrainingDevices);
    // The world is given a ready entity here and must return that same one instead of making its
    // own.
    auto place = [&](const char* properties, int32_t x) {
        Ref<TrainingDeviceEntity> dummy = Dummy(properties);
        EXPECT_EQ(world.CreateItemEntity(items.back().Get(), At(x, 0), dummy.Get(), -1), dummy.Get());
        return dummy;
    };
    Ref<TrainingDeviceEntity> near = place("training_device,skill=archer", 2);
    Ref<TrainingDeviceEntity> far = place("training_device,skill=archer", 8);
    // This one stands on the very cell the search starts from, nearer than both archers' dummies,
    // so passing it over proves that the skill is matched before distance counts.
    place("training_device,skill=swordsman", 1);
    EXPECT_TRUE(TrainingDeviceEntity::IsTrainingAvailable());
    ASSERT_EQ(Worker::ListTrainingDevices().size(), 3u);
    EXPECT_EQ(Worker::FindTrainingDevice(Prop_archer, At(1, 0).x, At(1, 0).y, nullptr), near.Get());
    near->SetSecondFlag(0);
    EXPECT_EQ(Worker::FindTrainingDevice(Prop_archer, At(1, 0).x, At(1, 0).y, nullptr), far.Get())
        << "an inactive dummy is passed over";
    // The near dummy is still inactive and the swordsmen's has the wrong skill, so with the far
    // one removed the search has nothing left to return.
    far->MarkRemoved();
    EXPECT_EQ(Worker::FindTrainingDevice(Prop_archer, At(1, 0).x, At(1, 0).y, nullptr), nullptr);
}
} // namespace
