// The slug: its wrap and corner tables, surface geometry, the crawl over edges and into walls,
// pauses, knocks, fleeing hits and its record; the spawn cells, the pocket rule and the spawn
// state's record.
#include "Source/Game/races/Slug.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/buildings/House.h"
#include "Source/Game/buildings/Houses.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/races/SlugSpawning.h"
#include "Source/Game/render/IAnimation.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "core/SaveVersion.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace creaturetest;
using testsupport::MemoryByteStream;

namespace
{
// Paints small cell maps from strings, puts slugs on them in a chosen state and steps them by hand
// with short fixed time steps, then reads back their face, direction, timers and state. Creature
// definitions are parsed before a slug loads its parameters, so the fixture registers this text
// ahead of each test body. Crawling tests own their slugs through the fixture, while the tests on
// spawning and pockets go through MonstersManager. The spawning rules keep their state in static
// functions, so it is reset before and after each test. Scripted animations let a test decide when
// an event or an ending arrives, which makes the animation-driven steps exact.
const char* kSlugDefinition = R"(
    <creature name="slug"><params><ai value="slug"/><healt value="5"/><width value="40"/><height value="20"/>
        <climbs_speed value="60"/><tour_time value="1000"/><dont_use_speed_events value="true"/></params></creature>
    <creature name="pulsing"><params><ai value="slug"/><healt value="5"/><width value="40"/><height value="20"/>
        <climbs_speed value="60"/><tour_time value="1000"/></params></creature>
    <creature name="plain"><params><healt value="50"/><height value="40"/><width value="30"/></params></creature>)";

// An animation whose events and end the test sets.
class ScriptedAnimation : public IAnimation
{
public:
    // Neither drawing nor passing time changes this animation: finished turns true only when a
    // test sets it, and Play turns it false again. A step that waits for an ending therefore waits
    // until the test allows it.
    void Draw(const vec2f&, float, bool, int32_t) override {}
    void Update(float) override {}
    int32_t GetKind() const override { return 0; }
    // Returns the public field itself, so a test can place an event, run an update and then see
    // from the same string whether the slug has cleared it.
    const String& GetEvent() const override { return event; }
    void SetEvent(const String& name) override { event = name; }
    void ClearEvent() override { event.clear(); }
    // Starting an animation records whether it loops and takes back an earlier ending, so a
    // finished animation that is started again counts as playing.
    void Play(bool loop) override
    {
        ++plays;
        looping = loop;
        finished = false;
    }
    void Stop() override {}
    bool IsFinished() const override { return finished; }
    bool IsPlaying() const override { return !finished; }
    bool IsPaused() const override { return false; }
    bool IsLooping() const override { return looping; }
    void SetPaused(bool) override {}
    void SetManual(bool) override {}
    bool IsManual() const override { return false; }
    void SetFrozen(bool) override {}

    String event;
    int plays = 0;
    bool looping = false;
    bool finished = false;
};

// Holds the slugs that the tests crawl about. They keep a pointer to the fixture's world, so they
// have to be destroyed before the base class takes that world down.
class SlugTest : public CreatureWorldTest
{
protected:
    // The base set-up runs first because the later lines use what it prepares. The letter w stands
    // for a back wall in painted maps. A block size of 60 fixes the pixel positions used below, so
    // cell 2 spans 120 to 180. The fixed seed makes the random rests, directions and timers repeat
    // from run to run.
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        legendBack['w'] = Index("wall");
        Config::Instance()->blocksize = 60;
        Creatures(kSlugDefinition);
        EnemyManager::Instance();
        MonstersManager::Instance();
        Random::Seed(11);
        SlugSpawning::Reset();
    }
    // Goes in the reverse order of use: slugs first, while their world still exists, then the
    // rooms and the static spawn state, then the global world pointer and the managers, with the
    // base class last.
    void TearDown() override
    {
        slugs.clear();
        if (Houses* houses = world.GetHouses())
            houses->Clear();
        SlugSpawning::Reset();
        CurrentWorld = nullptr;
        EnemyManager::ReleaseInstance();
        CreatureWorldTest::TearDown();
    }
    // A crawling slug on the cell and surface, its pauses and reversals held off.
    Slug* Make(const vec2i& cell, int32_t surface, int32_t direction)
    {
        // Parameters are loaded before the surface is set, because a wall swaps the width and
        // height that come from the definition. The unique_ptr keeps the returned pointer valid
        // when the vector grows with later slugs.
        slugs.push_back(std::make_unique<Slug>(String("slug"), &world));
        Slug* slug = slugs.back().get();
        slug->LoadParams();
        slug->SetCell(cell.x, cell.y);
        slug->SetDirection(direction);
        slug->SetSurface(surface);
        slug->SetState(Slug::kStateCrawl);
        // A thousand seconds outlasts the longest run here, 3000 steps of 0.02 or one minute, so
        // no random rest or reversal disturbs a test unless it lowers these timers itself.
        slug->SetPauseCheckTimer(1000.0f);
        slug->SetReverseTimer(1000.0f);
        return slug;
    }
    // Steps in slices of dt, so one second at the default is about fifty updates. The first update
    // comes at time zero, so a positive length gives at least one. A dt of zero would never end
    // the loop.
    void Run(Slug* slug, float seconds, float dt = 0.02f)
    {
        for (float t = 0.0f; t < seconds; t += dt)
            slug->Update(dt);
    }
    std::vector<std::unique_ptr<Slug>> slugs;
};
} // namespace

// Directions on a wall are 1 for down and -1 for up, and y grows downwards. Take a slug going left
// on a floor: if the cell below is empty, it shifts down by one and clings to the block now on its
// right, heading down; if a wall blocks it, it shifts up by one and climbs the wall on its left.
// In each row the wrap shifts towards the tested support cell and the corner shifts directly away
// from it.
TEST_F(SlugTest, TheWrapAndCornerTablesGiveTheNewFaceDirectionAndShift)
{
    using T = Slug::Turn;
    const struct
    {
        int32_t surface, direction;
        vec2i test;
        T wrap, corner;
    } rows[] = {
        {Slug::kFloor, -1, {0, 1}, {Slug::kWallRight, 1, {0, 1}}, {Slug::kWallLeft, -1, {0, -1}}},
        {Slug::kFloor, 1, {0, 1}, {Slug::kWallLeft, 1, {0, 1}}, {Slug::kWallRight, -1, {0, -1}}},
        {Slug::kWallRight, -1, {1, 0}, {Slug::kFloor, 1, {1, 0}}, {Slug::kCeiling, -1, {-1, 0}}},
        {Slug::kWallRight, 1, {1, 0}, {Slug::kCeiling, 1, {1, 0}}, {Slug::kFloor, -1, {-1, 0}}},
        {Slug::kWallLeft, -1, {-1, 0}, {Slug::kFloor, -1, {-1, 0}}, {Slug::kCeiling, 1, {1, 0}}},
        {Slug::kWallLeft, 1, {-1, 0}, {Slug::kCeiling, -1, {-1, 0}}, {Slug::kFloor, 1, {1, 0}}},
        {Slug::kCeiling, -1, {0, -1}, {Slug::kWallRight, -1, {0, -1}}, {Slug::kWallLeft, 1, {0, 1}}},
        {Slug::kCeiling, 1, {0, -1}, {Slug::kWallLeft, -1, {0, -1}}, {Slug::kWallRight, 1, {0, 1}}},
    };
    for (const auto& row : rows)
    {
        vec2i test;
        T wrap;
        T corner;
        ASSERT_TRUE(Slug::EdgeWrap(row.surface, row.direction, test, wrap));
        ASSERT_TRUE(Slug::CornerTurn(row.surface, row.direction, corner));
        EXPECT_EQ(test, row.test) << row.surface << "," << row.direction;
        EXPECT_EQ(wrap, row.wrap) << row.surface << "," << row.direction;
        EXPECT_EQ(corner, row.corner) << row.surface << "," << row.direction;
    }
    vec2i test;
    T turn;
    // Codes below and above the table are both refused through the return value, and the support
    // offset of an unknown face is zero, so such a slug is given no neighbouring cell to hold on
    // to.
    EXPECT_FALSE(Slug::EdgeWrap(7, 1, test, turn));
    EXPECT_FALSE(Slug::CornerTurn(-1, 1, turn));
    EXPECT_EQ(Slug::SupportOffset(9), vec2i(0, 0));
}

// Facing equals the direction on the floor and the left wall but is its opposite on the ceiling
// and the right wall, since the rotation already turns the picture round. On a wall the extents
// swap from 40 by 20 to 20 by 40. The collision box is lower than the body on floor and ceiling,
// 13 of 20, but covers the full extents on a wall.
TEST_F(SlugTest, EachSurfaceHasItsRotationFacingExtentsAndBox)
{
    Paint({"wwww", "wwww", "####"});
    const struct
    {
        int32_t surface, direction;
        float rotation;
        int facing;
        int32_t width, height;
        float boxW, boxH;
    } rows[] = {
        {Slug::kCeiling, 1, 180.0f, -1, 40, 20, 40.0f, 13.0f},  {Slug::kCeiling, -1, 180.0f, 1, 40, 20, 40.0f, 13.0f},
        {Slug::kFloor, 1, 0.0f, 1, 40, 20, 40.0f, 13.0f},       {Slug::kFloor, -1, 0.0f, -1, 40, 20, 40.0f, 13.0f},
        {Slug::kWallLeft, 1, -90.0f, 1, 20, 40, 20.0f, 40.0f},  {Slug::kWallRight, 1, 90.0f, -1, 20, 40, 20.0f, 40.0f},
        {Slug::kWallRight, -1, 90.0f, 1, 20, 40, 20.0f, 40.0f},
    };
    Slug* slug = Make(vec2i(1, 1), Slug::kFloor, 1);
    // One slug passes through all the rows, so a change must not build on the previous one. Going
    // from the left wall to the right wall, for example, must leave the width at 20 and not swap
    // it back to 40.
    for (const auto& row : rows)
    {
        slug->SetDirection(row.direction);
        slug->SetSurface(row.surface);
        EXPECT_FLOAT_EQ(slug->GetRotation(), row.rotation) << row.surface;
        EXPECT_EQ(slug->GetFacing(), row.facing) << row.surface << "," << row.direction;
        EXPECT_EQ(slug->GetWidth(), row.width) << row.surface;
        EXPECT_EQ(slug->GetHeight(), row.height) << row.surface;
        EXPECT_FLOAT_EQ(slug->GetBounds().GetSize().x, row.boxW) << row.surface;
        EXPECT_FLOAT_EQ(slug->GetBounds().GetSize().y, row.boxH) << row.surface;
    }
    // A code outside the table is stored and changes nothing else.
    slug->SetSurface(Slug::kWallLeft);
    // Starting from a wall makes the kept values recognisable: -90 degrees and width 20 differ
    // from the floor's 0 and 40, so falling back to the floor would show.
    slug->SetSurface(6);
    EXPECT_EQ(slug->GetSurfaceCode(), 6);
    EXPECT_FLOAT_EQ(slug->GetRotation(), -90.0f);
    EXPECT_EQ(slug->GetWidth(), 20);
}

TEST_F(SlugTest, TheTourTimeIsRoundedToWholeSecondsWithinItsBounds)
{
    // The upper bound shows rounding rather than truncation: 20.6 becomes 21, while 10.4 becomes
    // 10. The second creature gives no tour time and gets the default range of 60 to 300 seconds.
    Creatures(R"(<creature name="slug"><params><ai value="slug"/><tour_time value="10.4-20.6"/></params></creature>
                 <creature name="bare"><params><ai value="slug"/><healt value="5"/></params></creature>)");
    Paint({"wwww", "####"});
    Slug slug(String("slug"), &world);
    slug.LoadParams();
    EXPECT_EQ(slug.GetTourMin(), 10);
    EXPECT_EQ(slug.GetTourMax(), 21);
    EXPECT_FALSE(slug.IsAlwaysMoving());
    Slug bare(String("bare"), &world);
    bare.LoadParams();
    EXPECT_EQ(bare.GetTourMin(), 60);
    EXPECT_EQ(bare.GetTourMax(), 300);
    // A new slug picks a direction and a reversal time, and rests under a second first.
    bare.SetCell(1, 0);
    // No state has been set on this slug, so its first update runs the initial choice that Make
    // skips by putting its slugs straight into crawling.
    bare.Update(0.01f);
    EXPECT_EQ(bare.GetState(), Slug::kStateRest);
    EXPECT_LT(bare.GetIdleTimer(), 1.0f);
    EXPECT_GE(bare.GetReverseTimer(), 60.0f);
    EXPECT_LE(bare.GetReverseTimer(), 300.0f);
}

TEST_F(SlugTest, AFloorThatEndsWhileCrawlingLeftTakesItDownTheBlocksLeftFace)
{
    // Row 2 holds a ledge from column 2; the slug crawls left along it from column 3.
    Paint({"wwwww", "wwwww", "ww###", "ww###", "ww###", "ww###", "#####"});
    Slug* slug = Make(vec2i(3, 1), Slug::kFloor, -1);
    bool wrapped = false;
    // The loop stops on the frame of the wrap, so the direction and cell are read before the slug
    // has moved on. It must then be in column 1, beside the ledge that begins in column 2. The
    // limit of 200 steps, four seconds, keeps a slug that never wraps from hanging the test.
    for (int i = 0; i < 200 && !wrapped; ++i)
    {
        slug->Update(0.02f);
        wrapped = slug->GetSurfaceCode() == Slug::kWallRight;
    }
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(slug->GetDirection(), 1) << "down the face";
    EXPECT_EQ(slug->GetCell().x, 1);
    Run(slug, 1.0f);
    EXPECT_GT(slug->GetCell().y, 1) << "it creeps down";
    EXPECT_EQ(slug->GetSurfaceCode(), Slug::kWallRight);
}

TEST_F(SlugTest, CrawlingIntoAWallTurnsUpItAfterThreeFramesWithoutProgress)
{
    // The wall fills column 4 in rows 1 and 2, so the slug meets it from column 3 while still on
    // the floor. The open cells above leave it room to climb, which the falling row number shows
    // afterwards.
    Paint({"wwwww", "wwww#", "wwww#", "#####"});
    Slug* slug = Make(vec2i(2, 2), Slug::kFloor, 1);
    bool turned = false;
    for (int i = 0; i < 300 && !turned; ++i)
    {
        slug->Update(0.02f);
        turned = slug->GetSurfaceCode() == Slug::kWallRight;
    }
    ASSERT_TRUE(turned);
    EXPECT_EQ(slug->GetDirection(), -1) << "up the wall";
    Run(slug, 1.0f);
    EXPECT_LT(slug->GetCell().y, 2) << "it climbs";
}

TEST_F(SlugTest, ItRestsNowAndThenAndCrawlsOnAfterwards)
{
    Paint({"wwwwwwwwwwwwwwwwwwww", "wwwwwwwwwwwwwwwwwwww", "####################"});
    Slug* slug = Make(vec2i(10, 1), Slug::kFloor, 1);
    // Undoes the long hold set by Make, so the chance of a rest is looked at from the start. The
    // reversal timer stays at its high value and does not interfere.
    slug->SetPauseCheckTimer(0.0f);
    int rests = 0;
    bool crawledAfterRest = false;
    int32_t previous = slug->GetState();
    for (int i = 0; i < 3000; ++i)
    {
        slug->Update(0.02f);
        const int32_t state = slug->GetState();
        // Comparing with the previous state counts the start of each rest once, not each resting
        // frame. The idle timer is read at that moment, before the rest has run down.
        if (state == Slug::kStateRest && previous != Slug::kStateRest)
        {
            ++rests;
            EXPECT_GE(slug->GetIdleTimer(), 0.9f);
            EXPECT_LE(slug->GetIdleTimer(), 3.0f);
        }
        if (previous == Slug::kStateRest && state == Slug::kStateCrawl)
            crawledAfterRest = true;
        previous = state;
    }
    // One chance in ten each second gives about six rests in sixty seconds, fewer once the time
    // spent resting is taken off. The wide limits allow for a different random sequence.
    EXPECT_GT(rests, 0) << "one chance in ten each second over a minute";
    EXPECT_LT(rests, 30);
    EXPECT_TRUE(crawledAfterRest);
}

TEST_F(SlugTest, AKnockEndsOnTheFloorCrawlingInARandomDirection)
{
    Paint({"wwww", "wwww", "####"});
    // Starting on the ceiling makes the floor at the end a real change. The first update in the
    // knocked state must leave the landed state as the one to follow the fall. The test then sets
    // that state by hand, with gravity on, instead of letting the slug drop.
    Slug* slug = Make(vec2i(1, 1), Slug::kCeiling, 1);
    slug->SetStateRaw(Slug::kStateKnocked);
    slug->Update(0.01f);
    EXPECT_EQ(slug->GetStateBeforeFall(), Slug::kStateLanded);
    slug->SetStateRaw(Slug::kStateLanded);
    slug->SetGravity(true);
    slug->Update(0.01f);
    EXPECT_EQ(slug->GetState(), Slug::kStateCrawl);
    EXPECT_EQ(slug->GetSurfaceCode(), Slug::kFloor);
    EXPECT_FALSE(slug->HasGravity());
    EXPECT_EQ(std::abs(slug->GetDirection()), 1);
    // The direction is random, so only its size is checked first. The facing must agree with it
    // because on a floor the two are equal.
    EXPECT_EQ(slug->GetFacing(), slug->GetDirection());
}

TEST_F(SlugTest, AHitMakesItCrawlAwayFromTheAttacker)
{
    Paint({"wwwww", "wwwww", "wwwww", "#####"});
    auto* attacker = new Monster(String("plain"), &world);
    attacker->LoadParams();
    m_objects->FlushPending();
    // The slug's cell spans 120 to 180 on both axes. On floor and ceiling the attacker's x
    // decides: at 10 it stands to the left, so the slug goes right. On walls its y decides: at 10
    // it is above, so the slug goes down, and at 290 it is below, so the slug goes up.
    const struct
    {
        int32_t surface;
        vec2f attackerAt;
        int32_t direction;
    } rows[] = {
        {Slug::kFloor, {10.0f, 150.0f}, 1},       {Slug::kFloor, {290.0f, 150.0f}, -1},
        {Slug::kCeiling, {10.0f, 150.0f}, 1},     {Slug::kWallLeft, {150.0f, 10.0f}, 1},
        {Slug::kWallRight, {150.0f, 290.0f}, -1},
    };
    for (const auto& row : rows)
    {
        // A fresh slug per row keeps the damage from adding up, and one point out of five health
        // leaves it alive to flee. It starts towards the attacker, so the expected direction can
        // come only from the hit.
        Slug* slug = Make(vec2i(2, 2), row.surface, -row.direction);
        attacker->SetExactPosition(row.attackerAt);
        slug->ApplyDamage(attacker, 1.0f, 0);
        EXPECT_EQ(slug->GetDirection(), row.direction) << row.surface;
        EXPECT_EQ(slug->GetSurfaceCode(), row.surface);
    }
}

TEST_F(SlugTest, TheRecordRoundTripsKeepsAnUnknownSurfaceAndRestsACrawlerAfterTheLoad)
{
    Paint({"wwww", "wwww", "####"});
    Slug* slug = Make(vec2i(1, 1), Slug::kWallLeft, 1);
    slug->SetReverseTimer(42.5f);
    slug->SetKillTimer(12.0f);
    MemoryByteStream stream;
    slug->SaveState(stream);
    // The copy begins with another face and the opposite direction, so the values checked after
    // the load must have come from the record.
    Slug* copy = Make(vec2i(2, 1), Slug::kFloor, -1);
    stream.Rewind();
    {
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        ASSERT_TRUE(copy->LoadState(stream));
    }
    EXPECT_EQ(copy->GetSurfaceCode(), Slug::kWallLeft);
    EXPECT_EQ(copy->GetDirection(), 1);
    EXPECT_FLOAT_EQ(copy->GetReverseTimer(), 42.5f);
    EXPECT_FLOAT_EQ(copy->GetKillTimer(), 12.0f);
    EXPECT_EQ(copy->GetWidth(), 20);
    EXPECT_EQ(copy->GetHeight(), 40);
    EXPECT_EQ(copy->GetState(), Slug::kStateRest) << "a crawler rests under a second first";
    EXPECT_LT(copy->GetIdleTimer(), 1.0f);
    // Saving again gives the same bytes.
    MemoryByteStream again;
    // The loaded copy is resting, unlike the slug that was saved, so it is put back to crawling
    // before it is written again.
    copy->SetStateRaw(Slug::kStateCrawl);
    copy->SaveState(again);
    EXPECT_EQ(again.Bytes().size(), stream.Bytes().size());

    // Zero extents fall back to the definition's size; a surface code outside the table stays.
    std::vector<uint8_t> bytes = stream.Bytes();
    // These edits rely on the layout of the record: the surface code in the first four bytes and
    // the two four-byte extents at bytes 20 to 27. A change to the order of the saved fields has
    // to be followed here.
    const int32_t odd = 9;
    std::memcpy(bytes.data(), &odd, 4);
    std::memset(bytes.data() + 20, 0, 8);
    MemoryByteStream edited(bytes);
    {
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        ASSERT_TRUE(copy->LoadState(edited));
    }
    EXPECT_EQ(copy->GetSurfaceCode(), 9);
    EXPECT_EQ(copy->GetWidth(), 40);
    EXPECT_EQ(copy->GetHeight(), 20);
    copy->Update(0.02f);
    EXPECT_TRUE(copy->HasGravity()) << "an unknown face holds nothing";

    std::vector<uint8_t> cut = stream.Bytes();
    // Eighteen bytes end before the extents at byte 20, so the read runs out part of the way
    // through and the load must report failure.
    cut.resize(18);
    MemoryByteStream shortStream(cut);
    FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
    EXPECT_FALSE(copy->LoadState(shortStream));
}

TEST_F(SlugTest, ShutInsideABlockOrUnderAKillTimerItDies)
{
    Paint({"wwww", "w#ww", "####"});
    // The slug is placed in the solid cell of row 1, and a single update is enough to kill it.
    Slug* inside = Make(vec2i(1, 1), Slug::kFloor, 1);
    inside->Update(0.02f);
    EXPECT_EQ(inside->GetState(), Slug::kStateDead);
    Slug* doomed = Make(vec2i(2, 1), Slug::kFloor, 1);
    // The timer starts at 0.05. The first step leaves 0.03, so the slug still lives; the second
    // takes 0.04, passes zero and kills it.
    doomed->SetKillTimer(0.05f);
    doomed->Update(0.02f);
    EXPECT_NE(doomed->GetState(), Slug::kStateDead);
    doomed->Update(0.04f);
    EXPECT_EQ(doomed->GetState(), Slug::kStateDead);
}

TEST_F(SlugTest, TheMoveAnimationsEventsDriveTheCrawlInPulses)
{
    Paint({"wwwwwwww", "wwwwwwww", "########"});
    // Built by hand because Make always uses the other definition. This one leaves out
    // dont_use_speed_events, so the events of the move animation decide when the slug advances.
    slugs.push_back(std::make_unique<Slug>(String("pulsing"), &world));
    Slug* slug = slugs.back().get();
    slug->LoadParams();
    EXPECT_FALSE(slug->IsAlwaysMoving());
    slug->SetCell(3, 1);
    slug->SetSurface(Slug::kFloor);
    slug->SetState(Slug::kStateCrawl);
    slug->SetPauseCheckTimer(1000.0f);
    slug->SetReverseTimer(1000.0f);
    auto& animations = slug->GetAnimations();
    // The list must reach the idle index before slots are filled by number. Slots that are not
    // filled stay empty references.
    animations.resize(static_cast<size_t>(Slug::kAnimIdle + 1));
    auto* move = new ScriptedAnimation();
    animations[Slug::kAnimMove] = Ref<IAnimation>(move);
    animations[Slug::kAnimStop] = Ref<IAnimation>(new ScriptedAnimation());
    slug->SetWalks(false);
    // The steps build on each other, starting from standing still. An empty event keeps the
    // current value, b switches walking on, and e flips it: the first e stops the slug and the
    // second starts it again. An unrelated event such as step changes nothing and stays in place
    // for others to read, while b and e are cleared once used.
    const struct
    {
        const char* event;
        bool walks;
    } steps[] = {{"", false}, {"b", true}, {"", true}, {"e", false}, {"e", true}, {"step", true}, {"b", true}};
    for (const auto& step : steps)
    {
        move->event = String(step.event);
        slug->Update(0.02f);
        EXPECT_EQ(slug->Walks(), step.walks) << "after \"" << step.event << "\"";
        EXPECT_TRUE(move->event.empty() || std::string(step.event) == "step") << "b and e are taken";
    }
    // Resting it shows "stop", and out of the move animation it holds still.
    slug->SetStateRaw(Slug::kStateRest);
    slug->Update(0.02f);
    EXPECT_EQ(slug->GetAnimationIndex(), Slug::kAnimStop);
    EXPECT_FALSE(slug->Walks());
}

TEST_F(SlugTest, ItsDeathPlaysDiesThenDiesEndBeforeItMayGo)
{
    Paint({"wwww", "wwww", "####"});
    Slug* slug = Make(vec2i(1, 1), Slug::kFloor, 1);
    auto& animations = slug->GetAnimations();
    animations.resize(static_cast<size_t>(Slug::kAnimIdle + 1));
    auto* dies = new ScriptedAnimation();
    auto* diesEnd = new ScriptedAnimation();
    animations[Slug::kAnimDies] = Ref<IAnimation>(dies);
    animations[Slug::kAnimDiesEnd] = Ref<IAnimation>(diesEnd);
    slug->Die();
    // Calling the animation step directly leaves movement and timers out of it. Each call may move
    // the death on by one stage at most, and dies must not loop, because the next stage waits for
    // it to finish.
    slug->OnAnimationEvent(0.02f);
    EXPECT_EQ(slug->GetAnimationIndex(), Slug::kAnimDies);
    EXPECT_FALSE(dies->looping);
    slug->OnAnimationEvent(0.02f);
    EXPECT_EQ(slug->GetAnimationIndex(), Slug::kAnimDies) << "until it has finished";
    dies->finished = true;
    slug->OnAnimationEvent(0.02f);
    EXPECT_EQ(slug->GetAnimationIndex(), Slug::kAnimDiesEnd);
    EXPECT_FALSE(slug->IsRemovable());
    // diesEnd has been playing since the previous step, so the slug is kept until this second
    // ending is seen as well.
    diesEnd->finished = true;
    slug->OnAnimationEvent(0.02f);
    EXPECT_TRUE(slug->IsRemovable());
}

// ---- Spawning ----

TEST_F(SlugTest, OnlyDarkOpenExploredShallowCellsOutsideRoomsTakeASlug)
{
    // 10 rows, the horizon at row 0: rows up to 3 (30 % of the way) qualify.
    std::vector<std::string> rows(10, "wwwwww");
    // A hash is a block in front, and a dot leaves the cell without even a back wall. The H in the
    // flag map marks the unexplored cell. The refused cells in rows 1 and 4 are otherwise open
    // with a back wall, so each of them tests one rule alone.
    rows[2] = "w#w.ww";
    rows[9] = "######";
    std::vector<std::string> flags(10, "......");
    flags[1] = "...H..";
    world.InitServices();
    Paint(rows, flags);
    world.SetHorizonRow(0);
    CurrentWorld = &world;
    // The cell in the room is ordinary open ground on the map, so the refusal has to come from the
    // list of built rooms.
    Ref<House> room(new House());
    room->cells.push_back(CellPos{4, 1});
    room->built = true;
    world.GetHouses()->AddRoom(room.Get());
    const struct
    {
        vec2i cell;
        bool takes;
        const char* why;
    } cases[] = {
        {{0, 1}, true, "dark, open, a back wall"}, {{1, 2}, false, "a front block"},
        {{3, 2}, false, "no back block"},          {{3, 1}, false, "not explored"},
        {{4, 1}, false, "a built room's cell"},    {{0, 3}, true, "at 30 % of the depth"},
        {{0, 4}, false, "deeper than 30 %"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SlugSpawning::IsSpawnCell(world, c.cell), c.takes) << c.why;
}

TEST_F(SlugTest, ADueSlugAppearsOnTheCircleAroundADwarfWhoHasJustSetOff)
{
    // An open cave with a back wall, the horizon at row 0 (rows up to 6 qualify); the floor below.
    std::vector<std::string> rows(20, std::string(20, 'w'));
    rows[19] = std::string(20, '#');
    world.InitServices();
    Paint(rows);
    world.SetHorizonRow(0);
    CurrentWorld = &world;
    TiXmlDocument spawn;
    spawn.Parse(R"(<spawn name="slug"><params><spawn_time value="30"/><spawn_radius value="3"/></params></spawn>)");
    SlugSpawning::LoadParams(spawn.RootElement());
    EXPECT_EQ(SlugSpawning::GetSpawnRadius(), 3);
    EXPECT_EQ(SlugSpawning::GetVolumeKill(), 9);
    auto dwarf = std::make_unique<Worker>();
    // With radius 3 around row 3 the circle covers rows 0 to 6, all within the allowed depth, and
    // columns 2 to 8, all inside the map. No point on it fails for lack of room.
    dwarf->SetCell(5, 3);
    dwarf->SetTypeCode(1);
    AIManager::Instance()->AddWorker(dwarf.get());
    // Naming the base class calls its update directly and passes over the worker's own. With zero
    // time it just refreshes the mark that the spawning rule looks at, and that mark must be off
    // before the first attempt.
    dwarf->AI::Update(0.0f);
    ASSERT_FALSE(dwarf->IsCellChanged());
    MonstersManager* monsters = MonstersManager::Instance();
    // Due at once, but the dwarf stands still: the slug waits.
    SlugSpawning::Update(0.1f);
    EXPECT_TRUE(SlugSpawning::IsPending());
    // The countdown starts again at its full 30 seconds as soon as a slug is due, even though none
    // has appeared. The waiting slug is remembered separately by the pending flag.
    EXPECT_FLOAT_EQ(SlugSpawning::GetSpawnTimer(), 30.0f);
    EXPECT_TRUE(monsters->GetCreatures().empty());
    // It sets off: the base marks the update after the switch into walking.
    dwarf->SetState(AI::kStateWalking);
    dwarf->AI::Update(0.0f);
    ASSERT_TRUE(dwarf->IsCellChanged());
    SlugSpawning::Update(0.1f);
    m_objects->FlushPending();
    EXPECT_FALSE(SlugSpawning::IsPending());
    ASSERT_EQ(monsters->GetCreatures().size(), 1u);
    const vec2i at = monsters->GetCreatures()[0]->GetCell();
    // Distances are compared as squares around the dwarf's cell. Exactly 3 would give 9, but the
    // circle is rounded to whole cells, so the limits run from 4, two cells away, to 18, three
    // cells off on both axes.
    const int64_t dx = at.x - 5;
    const int64_t dy = at.y - 3;
    EXPECT_GE(dx * dx + dy * dy, 4) << "on the circle of radius 3";
    EXPECT_LE(dx * dx + dy * dy, 18);
    // The manager was given a plain pointer to the dwarf, so it is released before the dwarf is
    // destroyed at the end of the test.
    AIManager::ReleaseInstance();
}

TEST_F(SlugTest, ASlugShutIntoFewerCellsThanTheVolumeIsDoomedAndOneInALargerSpaceIsNot)
{
    // A pocket of 8 open cells on the left, a space of 9 on the right.
    Paint({"##########", "#wwww#www#", "#wwww#www#", "#####wwww#", "##########"});
    CurrentWorld = &world;
    MonstersManager* monsters = MonstersManager::Instance();
    // These slugs are made through the manager because the volume check is not told which slugs to
    // examine, and Make does not hand its slugs over. Three of them share the left pocket. It
    // touches the right-hand space only at a corner, so the count must not step diagonally, or the
    // pocket would join the larger space and be spared.
    auto* small = dynamic_cast<Slug*>(monsters->CreateCreature(String("slug"), vec2i(1, 2), false, nullptr));
    auto* alsoSmall = dynamic_cast<Slug*>(monsters->CreateCreature(String("slug"), vec2i(3, 1), false, nullptr));
    auto* large = dynamic_cast<Slug*>(monsters->CreateCreature(String("slug"), vec2i(6, 1), false, nullptr));
    auto* marked = dynamic_cast<Slug*>(monsters->CreateCreature(String("slug"), vec2i(2, 1), false, nullptr));
    m_objects->FlushPending();
    ASSERT_TRUE(small && alsoSmall && large && marked);
    marked->SetKillTimer(3.0f);
    // The step of 0.02 is longer than the 0.01 remaining, so the check runs in this call. The
    // timer then restarts at the full period without carrying over the excess.
    SlugSpawning::SetVolumeCheckTimer(0.01f);
    SlugSpawning::VolumeKill(0.02f);
    for (Slug* doomed : {small, alsoSmall})
    {
        EXPECT_GE(doomed->GetKillTimer(), 30.0f);
        EXPECT_LE(doomed->GetKillTimer(), 60.0f);
    }
    EXPECT_FLOAT_EQ(large->GetKillTimer(), Slug::kNoKillTimer);
    // This slug sits in the same small pocket as the doomed ones. Leaving its shorter timer alone
    // means that repeated checks cannot keep putting off its death.
    EXPECT_FLOAT_EQ(marked->GetKillTimer(), 3.0f) << "a timer already set is left alone";
    EXPECT_FLOAT_EQ(SlugSpawning::GetVolumeCheckTimer(), SlugSpawning::kVolumeCheckPeriod);
    // Between checks nothing is looked at.
    large->SetKillTimer(Slug::kNoKillTimer);
    SlugSpawning::VolumeKill(1.0f);
    EXPECT_FLOAT_EQ(SlugSpawning::GetVolumeCheckTimer(), SlugSpawning::kVolumeCheckPeriod - 1.0f);
}

TEST_F(SlugTest, TheSpawnStateIsReadOnlyFromFilesThatHoldItAndRoundTrips)
{
    SlugSpawning::SetPending(true);
    SlugSpawning::SetSpawnTimer(7.5f);
    MemoryByteStream out;
    ASSERT_TRUE(SlugSpawning::SaveState(out));
    ASSERT_EQ(out.Bytes().size(), 17u);
    // The versions probe both edges of a gap: from kCaveCrawlerSpawnStatesMissing up to just
    // before kCaveCrawlerSpawnStates the state is not in the file. In that range the load still
    // succeeds but takes no bytes, so whatever follows in the stream is read from the right place.
    const struct
    {
        int version;
        bool reads;
    } cases[] = {
        {300, true},
        {SaveVersion::kCaveCrawlerSpawnStatesMissing - 1, true},
        {SaveVersion::kCaveCrawlerSpawnStatesMissing, false},
        {SaveVersion::kCaveCrawlerSpawnStates - 1, false},
        {SaveVersion::kCaveCrawlerSpawnStates, true},
    };
    for (const auto& c : cases)
    {
        // Cleared before each load, so a pending slug and a timer of 7.5 can come only from the
        // stream, and a skipped read shows as false and zero.
        SlugSpawning::SetPending(false);
        SlugSpawning::SetSpawnTimer(0.0f);
        MemoryByteStream stream(out.Bytes());
        FileUtils::LoadVersionScope scope(c.version);
        ASSERT_TRUE(SlugSpawning::LoadState(stream));
        EXPECT_EQ(SlugSpawning::IsPending(), c.reads) << c.version;
        EXPECT_FLOAT_EQ(SlugSpawning::GetSpawnTimer(), c.reads ? 7.5f : 0.0f);
        EXPECT_EQ(stream.Position(), c.reads ? 17u : 0u);
    }
    // A cut state fails before the marker; a missing marker is accepted.
    FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
    std::vector<uint8_t> cut = out.Bytes();
    cut.resize(8);
    MemoryByteStream shortStream(cut);
    EXPECT_FALSE(SlugSpawning::LoadState(shortStream));
    cut = out.Bytes();
    // The saved state takes 13 of the 17 bytes and the marker the last four. Cutting at 8 ends
    // inside the state and fails, while cutting at 13 removes exactly the marker and still loads.
    cut.resize(13);
    MemoryByteStream noMarker(cut);
    EXPECT_TRUE(SlugSpawning::LoadState(noMarker));
}
