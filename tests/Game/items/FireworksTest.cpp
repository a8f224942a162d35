// Fireworks: the launcher's states from idle through the show to its end, the shots its animation
// fires, when and where they burst, the bursts it leaves out, the bursts' lights, and the event
// that starts a show.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/FireworksEntity.h"
#include "Source/Game/items/FireworksSparkEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/FireworksEvent.h"
#include "Source/Game/render/DynamicLighting.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimator.h"
#include "core/NetNotifyFlag.h"
#include "core/Random.h"
#include "core/SimpleVariant.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using worldtest::WorldDataTest;

// A launcher skeleton: bones "shot1" to "shot3" point up, right and up-left; "shot4" sits on the
// root (no direction). "stand" loops; "launch" (2 s) fires "fire" five times; "gone" lasts 0.5 s.
const char* const kLauncherJson = R"({
  "bones": [
    {"name": "root"},
    {"name": "shot1", "parent": "root", "y": 20},
    {"name": "shot2", "parent": "root", "x": 30},
    {"name": "shot3", "parent": "root", "x": -3, "y": 4},
    {"name": "shot4", "parent": "root"}
  ],
  "events": [{"name": "fire"}],
  "animations": [
    {"name": "stand", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}]},
    {"name": "launch", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 2, "angle": 0}]}],
     "events": [{"time": 0.25, "name": "fire"}, {"time": 0.75, "name": "fire"}, {"time": 1.0, "name": "fire"},
                {"time": 1.25, "name": "fire"}, {"time": 1.5, "name": "fire"}]},
    {"name": "gone", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 0}]}]}
  ]
})";

// Frames of 1/8 s: event times and flight times fall on frames exactly.
constexpr float kFrame = 0.125f;

// A launcher template; the parameters given replace the defaults of the same name.
std::string Launcher(const std::string& name, const std::string& properties, const std::string& params)
{
    // The order of the states matters: a launcher enters the first one on its first update, so
    // "idle" leads. "action" names "end" as its follower, while "end" names none and closes the
    // chain.
    return R"(<item name=")" + name + R"(" spine="launcher" spine_ani="stand" properties=")" + properties +
           R"("><params>)" + params +
           R"(</params><states>
                 <state name="idle" ani="stand" loop="true"/>
                 <state name="action" ani="launch" next_state="end"/>
                 <state name="end" ani="gone"/>
               </states></item>)";
}

// The value goes into the XML as it is, without escaping, so callers must pass text free of quotes
// and angle brackets.
std::string Param(const char* name, const char* value)
{
    return std::string(R"(<param name=")") + name + R"(" value=")" + value + R"("/>)";
}

// The usual launcher settings with one bone prefix and spark list.
std::string Settings(const char* sparks = "red_spark", const char* prefix = "shot", const char* event = "fire")
{
    // Numbers the tests count on, in frames of 0.125 s: a fly_time of 0.5 is four frames and an
    // explode_duration of 1 is eight. A distance of 4 cells gives the two reaches 4 * 0.8 = 3.2
    // and 4 * 1.2 = 4.8.
    return Param("sparks", sparks) + Param("light_curve", "0,1,0") + Param("event", event) + Param("fly_time", "0.5") +
           Param("distance", "4") + Param("explode_duration", "1") + Param("bone_prefix", prefix);
}

// Fixture with a 40 by 40 world, one launcher template per situation and the singletons a show
// touches. Time moves only through Step(), so a test can name the exact frame in which something
// happens.
class FireworksTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // A catalogue left by an earlier test read another folder.
        SpineAnimator::ReleaseInstance();
        // Both files have to exist before the animator is made again below, or the "launcher"
        // skeleton would not be found and the templates would have nothing to play.
        dir.Write("spine/launcher/launcher.json", kLauncherJson);
        dir.Write("data/SpineAnimations.xml",
                  R"(<animations><launcher path="spine/launcher" json="launcher.json"/></animations>)");
        Resources(R"(<resource name="rock"/>)");
        SpineAnimator::Instance();
        ASSERT_NE(SpineAnimator::Instance()->FindResource(HashString("launcher")), nullptr);
        // Each template differs from "rockets" in the one thing its test needs. "blue_spark" is
        // deliberately not declared as an item, and "flat_bone" has the usual settings but a count
        // of four, which makes it reach the bone "shot4".
        dir.Write("data/items.xml", "<items>" + Launcher("rockets", "fireworks,count=3", Settings()) +
                                        Launcher("no_event", "fireworks,count=2", Settings("red_spark", "shot", "")) +
                                        Launcher("unknown_spark", "fireworks,count=1", Settings("blue_spark")) +
                                        Launcher("no_sparks", "fireworks,count=1", Settings("")) +
                                        Launcher("missing_bone", "fireworks,count=1", Settings("red_spark", "nozzle")) +
                                        Launcher("flat_bone", "fireworks,count=4", Settings()) +
                                        R"(<item name="red_spark"/></items>)");
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadItems(String("data/items.xml"));
        world.ClearContents();
        world.Create(40, 40);
        // The pointer is not kept: the tests reach the manager through AIManager::Instance(), and
        // TearDown lets it go through ReleaseInstance().
        new AIManager();
        // The reach of a shot, the gaps between launchers and the dwarves' reaction times vary
        // within a range. A fixed seed makes each run draw the same values, so a failure can be
        // repeated.
        Random::Seed(7u);
    }
    void TearDown() override
    {
        // The entities go first, while the managers and the animator still exist, and the base
        // fixture goes last because the world belongs to it.
        world.ClearContents();
        AIManager::ReleaseInstance();
        EventsManager::ReleaseInstance();
        SpineAnimator::ReleaseInstance();
        DynamicLighting::ReleaseInstance();
        WorldDataTest::TearDown();
    }

    // Gives null when the template does not produce a FireworksEntity. The entity belongs to the
    // world, so tests never delete it. The -1 means that no block type goes with it.
    FireworksEntity* Place(const char* name, int32_t x, int32_t y)
    {
        Item* item = world.FindItem(HashString(name));
        EXPECT_NE(item, nullptr) << name;
        return dynamic_cast<FireworksEntity*>(world.CreateItemEntity(item, CellPos{x, y}, nullptr, -1));
    }
    // One frame as the running game steps it: the skeletons, then the placed entities.
    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            // The skeletons move first, so an entity sees the animation events of this very frame.
            // With the order turned round, each shot would come a frame later than the tests
            // expect.
            SpineAnimator::Instance()->Update(kFrame);
            // The loop goes by index and asks for the size at each pass because a launcher's
            // update can add a spark entity to the world, and growth could invalidate the
            // iterators of a range-based loop.
            const auto& entities = world.GetItemEntities();
            for (size_t e = 0; e < entities.size(); ++e)
                entities[e]->Update(kFrame);
        }
    }
    // Keeps the order of the world's list, where new bursts follow older ones. The reach test
    // depends on this when it matches bursts to shots by index.
    std::vector<FireworksSparkEntity*> Sparks() const
    {
        std::vector<FireworksSparkEntity*> out;
        for (const Ref<ItemEntity>& entity : world.GetItemEntities())
            if (auto* spark = dynamic_cast<FireworksSparkEntity*>(entity.Get()))
                out.push_back(spark);
        return out;
    }
    // Steps until the launcher fires its first shot; false when it does not within the show.
    bool StepToFirstShot(FireworksEntity& launcher)
    {
        // Forty frames are 5 s, well beyond the 2 s launch animation, so a launcher that never
        // fires ends the loop instead of hanging the test. Two shots in one frame would also give
        // false, as the count must be exactly one.
        for (int i = 0; i < 40 && launcher.GetShotsFired() == 0; ++i)
            Step();
        return launcher.GetShotsFired() == 1;
    }
};

TEST_F(FireworksTest, TheLauncherWaitsIdleThenLaunchesAndEndsItsShow)
{
    FireworksEntity* launcher = Place("rockets", 10, 20);
    ASSERT_NE(launcher, nullptr);
    // A timer of -1 means that no start is pending; a start message replaces it with the delay in
    // seconds.
    EXPECT_EQ(launcher->GetStartTimer(), -1.0f);
    EXPECT_EQ(launcher->GetSparkNames(), std::vector<String>{String("red_spark")});
    EXPECT_EQ(launcher->GetLightCurve(), (std::vector<float>{0.0f, 1.0f, 0.0f}));

    // The first update enters the template's first state; without a start it stays there.
    Step(20);
    // Twenty frames are 2.5 s, more than two rounds of the looping "stand" animation, so the end
    // of a loop does not push the launcher on.
    EXPECT_TRUE(launcher->IsState(FireworksEntity::kIdle));
    EXPECT_TRUE(launcher->IsRemovable());
    EXPECT_FALSE(launcher->IsActive());

    launcher->OnMessage(String("launch"), SimpleVariant(0.0f));
    EXPECT_EQ(launcher->GetStartTimer(), -1.0f) << "other messages are ignored";
    launcher->OnMessage(String("start"), SimpleVariant(0.25f));
    Step();
    EXPECT_TRUE(launcher->IsState(FireworksEntity::kIdle)) << "0.125 s of 0.25 s passed";
    Step();
    EXPECT_TRUE(launcher->IsState(FireworksEntity::kAction));
    EXPECT_FALSE(launcher->IsRemovable()) << "a show cannot be removed";
    EXPECT_TRUE(launcher->IsActive()) << "the light shines while launching";
    EXPECT_EQ(launcher->GetSkeleton()->GetAnimationName(), String("launch"));

    // The launch animation plays once and goes on to "end", where the launcher vanishes.
    Step(15);
    // Fifteen frames after entering the state, 1.875 s of the 2 s animation have passed, so the
    // launcher must still be launching.
    EXPECT_TRUE(launcher->IsState(FireworksEntity::kAction));
    EXPECT_FALSE(launcher->IsDestroyed());
    Step(3);
    EXPECT_TRUE(launcher->IsState(FireworksEntity::kEnd));
    EXPECT_FALSE(launcher->IsRemovable());
    EXPECT_FALSE(launcher->IsActive());
    // "gone" lasts four frames, but at most three have passed since "launch" ended. The launcher
    // is thus destroyed without waiting for the end animation to play out. The object can still be
    // read here, although the world no longer lists it among the fireworks.
    EXPECT_TRUE(launcher->IsDestroyed());
    EXPECT_TRUE(launcher->IsRemoveMarked());
    EXPECT_TRUE(launcher->IsFinished());
    EXPECT_TRUE(world.CollectItemEntities(Prop_fireworks).empty());
}

TEST_F(FireworksTest, ACountOfThreeFiresThreeShotsOfFiveLaunchEvents)
{
    FireworksEntity* launcher = Place("rockets", 10, 20);
    Step();
    launcher->OnMessage(String("start"), SimpleVariant(0.0f));
    std::vector<int32_t> shotsPerFrame;
    // The first frame only enters the show, so entry i stands for i * 0.125 s of the launch
    // animation: 0.25 s is entry 2, 0.75 s entry 6 and 1.0 s entry 8. The events at entries 10 and
    // 12 find the count of three used up.
    for (int i = 0; i < 17; ++i)
    {
        Step();
        shotsPerFrame.push_back(launcher->GetShotsFired());
    }
    // Events at 0.25, 0.75, 1.0, 1.25 and 1.5 s of the launch; the last two do nothing.
    EXPECT_EQ(shotsPerFrame, (std::vector<int32_t>{0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3}));
    // The third shot leaves at entry 8 and bursts at entry 11, so the 17 frames cover each burst.
    EXPECT_EQ(Sparks().size(), 3u);
}

TEST_F(FireworksTest, AShotBurstsWhenItsFlightTimeIsOver)
{
    FireworksEntity* launcher = Place("rockets", 10, 20);
    Step();
    launcher->OnMessage(String("start"), SimpleVariant(0.0f));
    ASSERT_TRUE(StepToFirstShot(*launcher));
    // The launching frame already counts against the 0.5 s of flight: 0.375 s are left.
    ASSERT_EQ(launcher->GetPendingShots().size(), 1u);
    // Shots are numbered from 0, while the bones they aim along are numbered from 1.
    EXPECT_EQ(launcher->GetPendingShots()[0].shot, 0);
    EXPECT_FLOAT_EQ(launcher->GetPendingShots()[0].flightLeft, 0.375f);
    // Two frames bring the flight from 0.375 s to 0.125 s. The third brings it to exactly zero,
    // which already counts as over.
    Step(2);
    EXPECT_TRUE(Sparks().empty());
    Step();
    ASSERT_EQ(Sparks().size(), 1u);
    EXPECT_TRUE(launcher->GetPendingShots().empty());
    FireworksSparkEntity* spark = Sparks()[0];
    EXPECT_EQ(spark->GetItem(), world.FindItem(HashString("red_spark")));
    EXPECT_FLOAT_EQ(spark->GetExplodeDuration(), 1.0f);
    // The burst's light curve and life come from the launcher's parameters, not from the spark's
    // own template, which is empty here.
    EXPECT_EQ(spark->GetLightCurve(), launcher->GetLightCurve());
}

TEST_F(FireworksTest, EachShotBurstsAtFourFifthsOrSixFifthsOfTheDistanceAlongItsBone)
{
    const float cell = static_cast<float>(world.GetCellSize());
    std::vector<float> reaches;
    // Several shows, so that both reaches come up.
    for (int show = 0; show < 4; ++show)
    {
        FireworksEntity* launcher = Place("rockets", 10 + show, 20);
        Step();
        launcher->OnMessage(String("start"), SimpleVariant(0.0f));
        // Bursts of earlier shows stay in the list even after their life is over, since Step()
        // only updates entities. The new ones are therefore found behind this count.
        const size_t before = Sparks().size();
        Step(17);
        const std::vector<FireworksSparkEntity*> sparks = Sparks();
        ASSERT_EQ(sparks.size(), before + 3);
        const vec2f origin = launcher->GetTransform()->GetPosition();
        for (size_t s = 0; s < 3; ++s)
        {
            // Shot s + 1 flies along bone "shot" + (s + 1).
            const std::string bone = "shot" + std::to_string(s + 1);
            // Only the direction of the bone matters: dividing by its length below makes the
            // comparison independent of how far the bone lies from the root.
            const vec2f aim = launcher->GetSkeleton()->GetBonePosition(bone, 1, 1.0f);
            const float aimLength = std::sqrt(aim.x * aim.x + aim.y * aim.y);
            const vec2f at = sparks[before + s]->GetTransform()->GetPosition();
            const vec2f off(at.x - origin.x, at.y - origin.y);
            // The reach is measured in cells, so reach * cell is the length of the offset again
            // and the quotients below are its unit direction.
            const float reach = std::sqrt(off.x * off.x + off.y * off.y) / cell;
            EXPECT_NEAR(off.x / (reach * cell), aim.x / aimLength, 1e-4f) << bone;
            EXPECT_NEAR(off.y / (reach * cell), aim.y / aimLength, 1e-4f) << bone;
            reaches.push_back(reach);
        }
    }
    // Four shows of three shots give twelve reaches, among which both values have to appear; the
    // fixed seed keeps that outcome the same on each run.
    bool nearSeen = false, farSeen = false;
    for (float reach : reaches)
    {
        const bool isNear = std::fabs(reach - 3.2f) < 1e-3f;
        const bool isFar = std::fabs(reach - 4.8f) < 1e-3f;
        EXPECT_TRUE(isNear || isFar) << reach;
        nearSeen = nearSeen || isNear;
        farSeen = farSeen || isFar;
    }
    EXPECT_TRUE(nearSeen && farSeen);
}

TEST_F(FireworksTest, BurstsWithoutASparkTemplateOrADirectionAreLeftOut)
{
    struct Case
    {
        const char* launcher;
        // Shots and sparks are counted apart: a shot whose burst is left out still uses up one of
        // the launcher's count.
        size_t shots;
        size_t sparks;
        const char* why;
    } cases[] = {
        {"unknown_spark", 1, 0, "the spark name has no template"},
        {"no_sparks", 1, 0, "the template names no sparks"},
        {"missing_bone", 1, 0, "the aiming bone does not exist"},
        {"flat_bone", 4, 3, "the fourth bone sits on the root: no direction"},
    };
    for (const Case& c : cases)
    {
        // Starts each case with an empty world, so Sparks() counts the bursts of this launcher
        // alone.
        world.ClearContents();
        FireworksEntity* launcher = Place(c.launcher, 10, 20);
        Step();
        launcher->OnMessage(String("start"), SimpleVariant(0.0f));
        // Long enough for the slowest case: the fourth event, at 1.25 s, falls on frame 11, and
        // its shot would burst on frame 14.
        Step(15);
        EXPECT_EQ(static_cast<size_t>(launcher->GetShotsFired()), c.shots) << c.why;
        // A shot without a burst must still leave the pending list when its flight ends, or it
        // would linger there.
        EXPECT_TRUE(launcher->GetPendingShots().empty()) << c.why;
        EXPECT_EQ(Sparks().size(), c.sparks) << c.why;
    }
}

TEST_F(FireworksTest, WithoutALaunchEventEveryFrameOfTheShowLaunches)
{
    FireworksEntity* launcher = Place("no_event", 10, 20);
    Step();
    launcher->OnMessage(String("start"), SimpleVariant(0.0f));
    // The frame that enters the show already launches. With an event name the same frame fires
    // nothing, as the first event comes 0.25 s later.
    Step();
    EXPECT_EQ(launcher->GetShotsFired(), 1);
    Step();
    EXPECT_EQ(launcher->GetShotsFired(), 2);
    Step(3);
    EXPECT_EQ(launcher->GetShotsFired(), 2) << "count 2";
}

TEST_F(FireworksTest, ACopyAwaitingTheServerDoesNotCountDown)
{
    FireworksEntity* launcher = Place("rockets", 10, 20);
    Step();
    // While the flag is set, the timer is held, not dropped: after four frames, twice the delay,
    // it still reads exactly 0.25. Clearing the flag lets the full delay run, so two frames later
    // the show begins.
    launcher->SetFlag(1);
    launcher->OnMessage(String("start"), SimpleVariant(0.25f));
    Step(4);
    EXPECT_EQ(launcher->GetStartTimer(), 0.25f);
    EXPECT_TRUE(launcher->IsState(FireworksEntity::kIdle));
    launcher->SetFlag(0);
    Step(2);
    EXPECT_TRUE(launcher->IsState(FireworksEntity::kAction));
}

TEST_F(FireworksTest, TheShowIsNotAnnouncedAndTellsTheDwarves)
{
    Worker standing;
    Worker walking;
    // Both workers are registered alike and differ only in their state, so the state alone decides
    // who reacts.
    walking.SetState(Worker::kStateWalking);
    AIManager::Instance()->AddWorker(&standing);
    AIManager::Instance()->AddWorker(&walking);
    FireworksEntity* launcher = Place("rockets", 10, 20);
    Step();
    launcher->OnMessage(String("start"), SimpleVariant(0.0f));
    ASSERT_TRUE(StepToFirstShot(*launcher));
    EXPECT_TRUE(NetNotifyFlag) << "the send switch is restored after each update";
    // The launch itself leaves the dwarves alone; the reaction comes with the burst three frames
    // later.
    EXPECT_EQ(standing.GetReactionTimer(), -1.0f);
    Step(3);
    ASSERT_EQ(Sparks().size(), 1u);
    // Step() does not update the workers, so the timer still holds the value it was given at the
    // burst, from 3 s up to but not including 8 s.
    EXPECT_GE(standing.GetReactionTimer(), 3.0f);
    EXPECT_LT(standing.GetReactionTimer(), 8.0f);
    EXPECT_EQ(walking.GetReactionTimer(), -1.0f) << "a walking dwarf does not react";
}

TEST_F(FireworksTest, ABurstsLightFollowsTheCurveAndTheBurstEndsWithItsLife)
{
    struct Case
    {
        std::vector<float> curve;
        std::vector<float> intensities;
    } cases[] = {
        {{0.0f, 1.0f, 0.0f}, {0.25f, 0.5f, 0.75f, 1.0f, 0.75f, 0.5f, 0.25f, 0.0f}},
        // No curve: the light keeps the strength it was made with.
        {{}, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        // Made by hand instead of by a launcher, so that no launcher's frame counts against its
        // life and the eight updates are exactly its 1 s.
        Ref<FireworksSparkEntity> spark(new FireworksSparkEntity(1.0f, c.curve));
        spark->SetWorld(&world);
        spark->SetItem(world.FindItem(HashString("red_spark")));
        // The strength starts at 1 even when the curve begins at 0, because the curve is applied
        // only from the first update on.
        EXPECT_EQ(spark->GetIntensity(), 1.0f);
        EXPECT_EQ(spark->GetRange(), 1);
        std::vector<float> seen;
        for (int i = 0; i < 8; ++i)
        {
            EXPECT_FALSE(spark->IsFinished());
            EXPECT_TRUE(spark->IsActive());
            // The three curve points span two halves of the life. After 0.125 s the light is a
            // quarter of the way from 0 to 1, at 0.25; after 0.5 s it stands at the peak, and
            // after 0.625 s it is back at 0.75.
            spark->Update(kFrame);
            seen.push_back(spark->GetIntensity());
        }
        ASSERT_EQ(seen.size(), c.intensities.size());
        for (size_t i = 0; i < seen.size(); ++i)
            EXPECT_NEAR(seen[i], c.intensities[i], 1e-6f) << "update " << i;
        EXPECT_TRUE(spark->IsFinished());
        EXPECT_TRUE(spark->IsRemoveMarked());
        EXPECT_FALSE(spark->IsActive());
    }
    // A burst without a life ends at its first update.
    Ref<FireworksSparkEntity> instant(new FireworksSparkEntity(0.0f, {1.0f}));
    // This burst has neither a world nor a template, so ending must not depend on either of them.
    instant->Update(kFrame);
    EXPECT_TRUE(instant->IsFinished());
}

TEST_F(FireworksTest, TheEventStaggersTheIdleLaunchersAndSkipsTheOthers)
{
    std::vector<FireworksEntity*> idle = {Place("rockets", 4, 20), Place("rockets", 10, 20), Place("rockets", 12, 20)};
    FireworksEntity* busy = Place("rockets", 30, 20);
    // Launchers enter their idle state only on their first update; before it, the event would not
    // find them in that state.
    Step();
    busy->OnMessage(String("start"), SimpleVariant(0.0f));
    Step();
    ASSERT_TRUE(busy->IsState(FireworksEntity::kAction));

    EXPECT_EQ(FireworksEvent::IdleLaunchers(world), idle);
    // Squared cell distances: 36 + 64 for the first, 36 + 4 for the second, 64 + 4 for the third.
    EXPECT_EQ(FireworksEvent::CentreLauncher(idle), idle[1]);

    EventsManager* events = new EventsManager();
    events->AddEvent(new FireworksEvent());
    ASSERT_EQ(events->GetEvents().size(), 1u);
    EXPECT_EQ(events->GetEvents()[0]->GetKind(), 27);
    EXPECT_TRUE(events->OpenNewest(FireworksEvent::kKind));
    ASSERT_EQ(events->GetEvents().size(), 1u);
    EXPECT_FALSE(events->GetEvents()[0]->IsActive()) << "a clicked entry waits inactive";

    std::vector<float> starts;
    for (FireworksEntity* launcher : idle)
        starts.push_back(launcher->GetStartTimer());
    // Sorting leaves open which launcher gets which delay; only the gaps between successive starts
    // are checked.
    std::sort(starts.begin(), starts.end());
    EXPECT_EQ(starts[0], 0.0f) << "the first launcher starts at once";
    for (size_t i = 1; i < starts.size(); ++i)
    {
        EXPECT_GE(starts[i] - starts[i - 1], 0.5f);
        EXPECT_LT(starts[i] - starts[i - 1], 1.5f);
    }
    // The busy launcher's timer went from 0 to -0.125 in the frame that began its show and stopped
    // there. A new start would have put a delay of 0 or more in its place.
    EXPECT_EQ(busy->GetStartTimer(), -kFrame) << "a launcher in a show gets no new start";

    // Once every launcher has started, the event does nothing.
    Step(24);
    // Two gaps below 1.5 s each put the last start before 3 s, which is exactly the 24 frames
    // stepped, so no launcher can still be waiting.
    const std::vector<FireworksEntity*> none = FireworksEvent::IdleLaunchers(world);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(FireworksEvent::CentreLauncher(none), nullptr);
    FireworksEvent().OnClick();
    // The list's one entry was already clicked and waits inactive, so there is nothing left to
    // open.
    EXPECT_FALSE(events->OpenNewest(FireworksEvent::kKind));
}

TEST(FireworksTemplate, StatesKeepTheirFirstPlaceAndNameTheirAnimation)
{
    engXml document;
    ASSERT_TRUE(document.Parse(R"(<item name="rockets">
        <params><param name="idle" value="old"/><param name="sparks" value="a,b"/></params>
        <states>
          <state name="idle" ani="stand" loop="true"/>
          <state name="action" ani="launch" next_state="end"/>
          <state name="idle" ani="wait"/>
        </states></item>)"));
    Ref<Item> loaded(new Item());
    Item& item = *loaded;
    item.LoadFromXml(document.GetRoot());
    // Three state elements give two states, because the repeated name "idle" reuses its first
    // entry. Keeping the place matters, since the first state is the one a launcher starts in.
    ASSERT_EQ(item.states.size(), 2u);
    EXPECT_EQ(item.states[0].name.Text(), String("idle"));
    EXPECT_EQ(item.states[0].loop, 0) << "the later entry overwrites the first in place";
    // The entry is replaced as a whole: the second "idle" has no loop attribute, so the earlier
    // loop="true" does not survive. A next hash of 0 means that no state follows.
    EXPECT_EQ(item.states[0].next.Hash(), 0u);
    EXPECT_EQ(item.states[1].name.Text(), String("action"));
    EXPECT_EQ(item.states[1].next.Text(), String("end"));
    // Each state also stores its animation as a parameter under the state's name. This replaces
    // the "old" given in the params, and the later "idle" wins over the earlier one.
    EXPECT_EQ(item.GetParam(HashString("idle")), String("wait"));
    EXPECT_EQ(item.GetParam(HashString("action")), String("launch"));
    // The list stays one plain text in the template; the launcher splits it into spark names.
    EXPECT_EQ(item.GetParam(HashString("sparks")), String("a,b"));
}
} // namespace
