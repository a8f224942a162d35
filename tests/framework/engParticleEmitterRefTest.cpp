// The particle catalogue and running effects: loading by name, stepping, emission from each
// shape, colours, quads and drawing, over the image engine double.
#include "framework/engParticleEmitterRef.h"
#include "Tarnex/portable/Portable.h"
#include "framework/engParticle.h"
#include "framework/engParticleEmitter.h"
#include "framework/engParticleManager.h"
#include "tests/framework/ImageTestSupport.h"
#include "tests/framework/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
using particletest::EffectText;
using particletest::SystemText;

// Each test writes effect files into a working folder, gets instances from one catalogue and steps
// them by hand. The fixture owns both the instances and the catalogue, and it fixes the random
// state so that spawned particles repeat from run to run.
class ParticleEmitterTest : public ImageFixture
{
protected:
    void SetUp() override
    {
        ImageFixture::SetUp();
        // The engine double needs both entries: the picture's size for making it, and the file's
        // name for the question whether it exists.
        engine.AddPicture(u"gfx/particles/dot", 16, 16);
        engine.existing.insert(u"gfx/particles/dot.png");
        // The generator is shared by the whole program, so its state is saved here and put back in
        // TearDown. Otherwise the order of the tests would change what later ones draw.
        m_randomState = EngRandomGetState();
        EngRandomSetState(12345u);
    }
    void TearDown() override
    {
        // The order matters: instances hand their particles to the catalogue's pool, and the
        // catalogue's definitions hand their pictures to the engine double. So instances go first,
        // then the catalogue, and the base fixture with the engine last.
        instances.clear();
        catalogue.reset();
        EngRandomSetState(m_randomState);
        ImageFixture::TearDown();
    }

    void WriteEffect(const std::string& name, const std::string& text)
    {
        work.Dir().Write("gfx/particles/" + name + ".xml", text);
    }
    // A new instance of the effect, kept by the fixture.
    engParticleEmitterRef* Make(const EffectText& effect)
    {
        // A fresh name for each call is needed because the catalogue loads a name only once. With
        // a repeated name, the table-driven tests would get the first case's definition for every
        // later case.
        const std::string name = "effect" + std::to_string(++m_effects);
        WriteEffect(name, effect.Text());
        engParticleEmitterRef* made = catalogue->GetEmitter(name);
        EXPECT_NE(made, nullptr) << effect.Text();
        instances.emplace_back(made);
        return made;
    }
    // A started instance of the effect at the point.
    engParticleEmitterRef* Started(const EffectText& effect, vec2f at = {0, 0})
    {
        // The pointer is owned by the fixture's list and stays valid until TearDown, so callers
        // must not delete it.
        engParticleEmitterRef* r = Make(effect);
        EXPECT_TRUE(r->Start(at));
        return r;
    }

    // Follows the system's linked list in its own order, with the oldest particle first and the
    // newest last, which the tests rely on when they read the front or the back. The pointers are
    // good only while the particles live, since a dead one's record returns to the pool.
    static std::vector<engParticle*> Particles(engParticleEmitterRef& r, int system = 0)
    {
        std::vector<engParticle*> out;
        for (engParticle* p = r.GetSystemState(system).first; p; p = p->next)
            out.push_back(p);
        return out;
    }
    // Counts from 1: the result is the number of the step that ended the instance. The limit keeps
    // an effect that does not end from hanging the test, and then the result is -1.
    static int StepsUntilStopped(engParticleEmitterRef& r, int limit)
    {
        for (int i = 1; i <= limit; ++i)
        {
            r.Step();
            if (!r.IsActive())
                return i;
        }
        return -1;
    }

    // Declared before the instances, so if TearDown did not run the instances would still be
    // destroyed first.
    std::unique_ptr<engParticleManager> catalogue = std::make_unique<engParticleManager>();
    std::vector<std::unique_ptr<engParticleEmitterRef>> instances;

private:
    uint32_t m_randomState = 0;
    int m_effects = 0;
};

// The tolerance allows for the rounding that sines, cosines and scaling leave in float positions.
void ExpectNear(const vec2f& got, const vec2f& expected, const std::string& what)
{
    EXPECT_NEAR(got.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, expected.y, 1e-3f) << what;
}
} // namespace

TEST_F(ParticleEmitterTest, CatalogueLoadsAnEffectOnce)
{
    WriteEffect("fire", EffectText{}.Text());
    std::unique_ptr<engParticleEmitterRef> a(catalogue->GetEmitter("fire"));
    // With the file gone, the second request can succeed only from the catalogue. It also asks
    // with the extension, to show that both forms lead to the same entry.
    std::filesystem::remove("gfx/particles/fire.xml");
    std::unique_ptr<engParticleEmitterRef> b(catalogue->GetEmitter("fire.xml"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->GetDefinition(), b->GetDefinition());
    EXPECT_EQ(catalogue->GetEffectCount(), 1);
    EXPECT_EQ(catalogue->FindEmitter("FIRE"), 0) << "names are found whatever their letter case";
    EXPECT_EQ(catalogue->FindEmitter("smoke"), -1);
    EXPECT_EQ(a->GetDefinition()->GetName(), "fire") << "a file without a name takes the one it was loaded under";
    EXPECT_EQ(a->GetDefinition()->GetInstances().size(), 2u);
    a.reset();
    EXPECT_EQ(b->GetDefinition()->GetInstances().size(), 1u) << "a deleted instance leaves its definition";

    EffectText named;
    named.name = "Named";
    WriteEffect("other", named.Text());
    // The result is the effect's index: fire took 0, so this is 1. The name given inside the file
    // wins over the name of the file.
    EXPECT_EQ(catalogue->LoadEmitter("other"), 1);
    EXPECT_EQ(catalogue->GetEffect(1)->GetName(), "Named");
    WriteEffect("noshape", "<Effect/>");
    std::unique_ptr<engParticleEmitterRef> bare(catalogue->GetEmitter("noshape"));
    ASSERT_NE(bare, nullptr) << "an effect without a shape is still registered";
    EXPECT_EQ(bare->GetSystemCount(), 0);
}

TEST_F(ParticleEmitterTest, CatalogueRefusesWhatItCannotLoad)
{
    work.Dir().Write("gfx/particles/broken.xml", "<Effect><Shape");
    // A valid effect is placed where ../../secret leads from gfx/particles. The refusal below is
    // therefore owed to the path, not to an absent or unreadable file.
    work.Dir().Write("secret.xml", EffectText{}.Text());
    struct Case
    {
        std::string name, warning;
    };
    const Case cases[] = {
        {"nothing", "engParticleManager::LoadEmitter() Can't load emitter 'gfx/particles/nothing.xml'"},
        {"broken.xml", "engParticleManager::LoadEmitter() Can't load emitter 'gfx/particles/broken.xml'"},
        {"../../secret", "engParticleManager::LoadEmitter() Can't load emitter 'gfx/particles/../../secret.xml': not "
                         "a relative path inside the data folders"},
        {"", "engParticleManager::LoadEmitter() Can't load emitter 'gfx/particles/.xml': not a relative path inside "
             "the data folders"},
    };
    for (const Case& c : cases)
        for (int call = 0; call < 2; ++call)
        {
            heard.lines.clear();
            EXPECT_EQ(catalogue->GetEmitter(c.name), nullptr) << c.name;
            EXPECT_TRUE(heard.Heard(Utf8ToWideString(c.warning))) << c.name << " call " << call;
        }
    EXPECT_EQ(catalogue->GetEffectCount(), 0);
}

// A world's start loads every effect of the folder and its pictures: an effect started in play
// afterwards opens no file and makes no picture. A file that cannot be read is warned of and
// left out; files of other kinds are not effects.
TEST_F(ParticleEmitterTest, LoadEmittersReadsEveryEffectOfTheFolderAheadOfPlay)
{
    engine.AddPicture(u"gfx/particles/star", 32, 8);
    engine.existing.insert(u"gfx/particles/star.png");
    // The file gives the frame width, the frame height and the count. Four frames of 8 by 8 fill
    // the 32 by 8 picture in one row.
    work.Dir().Write("gfx/particles/star.txt", "8 8 4\n");
    EffectText stars;
    stars.systems[0].texture = "star";
    WriteEffect("stars", stars.Text());
    WriteEffect("dots", EffectText{}.Text());
    work.Dir().Write("gfx/particles/broken.xml", "<Effect><Shape");
    work.Dir().Write("gfx/particles/notes.txt", "not an effect");

    // The result counts loaded effects only, so the broken file and the text files do not add to
    // the 2.
    EXPECT_EQ(catalogue->LoadEmitters(), 2);
    EXPECT_EQ(catalogue->GetEffectCount(), 2);
    EXPECT_TRUE(heard.Heard(u"engParticleManager::LoadEmitter() Can't load emitter 'gfx/particles/broken.xml'"));
    for (const std::u16string picture : {u"gfx/particles/dot", u"gfx/particles/star"})
        EXPECT_EQ(std::count(engine.created.begin(), engine.created.end(), picture), 1);

    // Both counters are taken after loading and compared after play, so any late read or late
    // picture in between shows up as a difference.
    const int opens = engine.opens;
    const size_t pictures = engine.created.size();
    for (const char* name : {"stars", "dots"})
    {
        std::unique_ptr<engParticleEmitterRef> effect(catalogue->GetEmitter(name));
        ASSERT_NE(effect, nullptr) << name;
        ASSERT_TRUE(effect->Start({0, 0})) << name;
        effect->Update(0.05f);
        effect->Draw();
        // The star has a frame file beside it and gets four frames. The dot has none, so its list
        // is empty and the whole picture is used.
        EXPECT_EQ(effect->GetSystemState(0).frames.size(), std::string(name) == "stars" ? 4u : 0u) << name;
    }
    EXPECT_EQ(engine.opens, opens) << "no effect file or frame file is read in play";
    EXPECT_EQ(engine.created.size(), pictures) << "no picture is made in play";

    EXPECT_EQ(catalogue->LoadEmitters(), 2) << "a second world's start finds them loaded";
    EXPECT_EQ(catalogue->GetEffectCount(), 2);
}

TEST_F(ParticleEmitterTest, UpdateRunsAtMostOneStep)
{
    // Traced through the updates: 0.02 s is too little, 0.04 s in all runs step one, 0.1 s runs
    // step two, and a further 0.02 s runs nothing. Had the rest of the 0.1 s been kept, that last
    // update would have run a third step.
    engParticleEmitterRef* r = Started(EffectText{});
    r->Update(0.02f);
    EXPECT_EQ(r->GetStepCount(), 0);
    r->Update(0.02f);
    EXPECT_EQ(r->GetStepCount(), 1) << "the second update passes a step's time";
    r->Update(0.1f);
    EXPECT_EQ(r->GetStepCount(), 2) << "three steps' time still runs one step";
    // The clock adds up all the time passed in, 0.02 + 0.02 + 0.1, and so does not follow the step
    // count.
    EXPECT_FLOAT_EQ(r->GetClock(), 0.14f);
    r->Update(0.02f);
    EXPECT_EQ(r->GetStepCount(), 2) << "the time beyond a step is not carried over";

    r->Clear();
    EXPECT_EQ(r->GetState(), engParticleEmitterRef::kStopped);
    // Both ways of advancing are tried, since Step can be called without Update and has to check
    // the state itself.
    r->Update(1.0f);
    r->Step();
    EXPECT_EQ(r->GetStepCount(), 2) << "a stopped instance does not age";
}

TEST_F(ParticleEmitterTest, LifeTimeStopsAndClears)
{
    // The lifetime is counted in steps. Particles live 5 steps, so the last ones emitted are gone
    // well before step 110, and it is the 20-step fade that decides when the instance ends.
    EffectText e;
    e.lifeTime = 90;
    e.systems[0].life = 2.5f; // 5 steps
    e.systems[0].number = 40; // four emissions a step
    engParticleEmitterRef* r = Started(e);
    int countAtStop = -1, stoppedAt = -1;
    // The bound of 200 lets the test fail instead of hanging if the instance does not stop.
    for (int step = 1; step <= 200 && r->IsActive(); ++step)
    {
        r->Step();
        if (step < 90)
        {
            ASSERT_EQ(r->GetState(), engParticleEmitterRef::kRunning) << step;
        }
        else if (step == 90)
        {
            EXPECT_EQ(r->GetState(), engParticleEmitterRef::kStopping);
            // Taken in the same step that changes the state. From here on the count can only fall,
            // because particles die and none are added.
            countAtStop = r->GetParticleCount(-1);
        }
        else if (r->IsActive())
        {
            EXPECT_LE(r->GetParticleCount(-1), countAtStop) << "nothing is emitted while stopping";
        }
        if (!r->IsActive())
            stoppedAt = step;
    }
    EXPECT_GT(countAtStop, 0);
    EXPECT_EQ(stoppedAt, 110) << "the fade of 20 steps is over and no particle is left";
    EXPECT_EQ(r->GetParticleCount(-1), 0);
}

TEST_F(ParticleEmitterTest, StopFadesSingleParticles)
{
    // The first system holds one long-lived particle, the second emits ordinary short-lived ones.
    // Stopping treats them differently: the single particle is faded and its life cut, while the
    // others simply run out.
    EffectText e;
    SystemText single;
    single.attributes = " SingleParticle=\"1\"";
    single.life = 0; // a single particle without life lives 100000 steps
    e.systems = {single, SystemText{}};
    e.systems[1].life = 2.5f;
    e.systems[1].number = 40;
    engParticleEmitterRef* r = Started(e);
    // The single particle is there straight after Start, before any step has run.
    ASSERT_EQ(r->GetParticleCount(0), 1);
    EXPECT_EQ(Particles(*r)[0]->life, 100000);
    r->Step();
    EXPECT_EQ(Particles(*r)[0]->alpha, 255);
    EXPECT_GT(r->GetParticleCount(1), 0);

    // A fade of 0 steps is the shortest case. The state is still kStopping and not kStopped,
    // because the particles have to go first.
    r->Stop(0);
    EXPECT_EQ(r->GetState(), engParticleEmitterRef::kStopping);
    EXPECT_EQ(Particles(*r)[0]->life, 30);
    // Remembered so the next step can show that a stopping instance emits no more.
    const int others = r->GetParticleCount(1);
    r->Step();
    EXPECT_EQ(Particles(*r)[0]->alpha, 0) << "one fade step: faded at once";
    EXPECT_LE(r->GetParticleCount(1), others);
    // The single particle lives out its 30 steps; the step after finds nothing and clears.
    EXPECT_EQ(StepsUntilStopped(*r, 100), 30);

    r->Stop(5);
    EXPECT_EQ(r->GetState(), engParticleEmitterRef::kStopped) << "stopping a stopped instance does nothing";
}

TEST_F(ParticleEmitterTest, MaxNumberCapsEmission)
{
    // The emission asks for far more than ten particles in the very first step, and their life is
    // longer than the 60 steps run. The cap is therefore reached at once and no death makes room,
    // which is why the count ends at exactly 10.
    EffectText e;
    e.systems[0].attributes = " maxnum=\"10\"";
    e.systems[0].number = 300;
    e.systems[0].life = 100;
    engParticleEmitterRef* r = Started(e);
    for (int step = 0; step < 60; ++step)
    {
        r->Step();
        ASSERT_LE(r->GetParticleCount(0), 10) << step;
    }
    EXPECT_EQ(r->GetParticleCount(0), 10);
    EXPECT_EQ(r->GetSystemState(0).peak, 10);
}

TEST_F(ParticleEmitterTest, ShapeSpawnCounts)
{
    // Where points are given the counts can be worked out. A line has one row, so 4 points in and
    // out give 8. An area is a grid, 3 × 2 = 6, and does not use the directions. A hollow area has
    // points on all four sides, 2 × (3 + 2) = 10, doubled to 20 for in and out.
    struct Case
    {
        const char* what;
        std::string shape;
        int in, out, atPoints, points, pointsBy;
        float x, y;
        int expected;
        // True takes the size from the effect's X and Y channels, false from the instance's
        // emission area. The rows with false set X and Y to 0 or to 50 by 50 elsewhere, so a
        // mix-up changes the count.
        bool effectArea = true;
        vec2f area{50, 50};
    };
    // A circle's radius is half the width of the emission area: 100 wide gives radius 50, and the
    // 3 particles going in match half of the 6 that the X channel's 50 gives for both directions.
    const Case cases[] = {
        {"point", "point", 1, 1, 0, 1, 1, 50, 50, 1},
        {"line of 80: 3 positions, in and out", "line", 1, 1, 0, 1, 1, 80, 50, 6},
        {"line of 80, in only", "line", 1, 0, 0, 1, 1, 80, 50, 3},
        {"line of 80 from the emission area", "line", 0, 1, 0, 1, 1, 0, 0, 3, false, {80, 7}},
        {"line at 4 points", "line", 1, 1, 1, 4, 1, 80, 50, 8},
        {"circle of radius 50", "circle", 1, 1, 0, 1, 1, 50, 50, 6},
        {"circle from an area 100 wide", "circle", 1, 0, 0, 1, 1, 0, 0, 3, false, {100, 10}},
        {"circle at 5 points", "circle", 0, 1, 1, 5, 1, 50, 50, 5},
        {"area of 100 by 100", "area", 1, 1, 0, 1, 1, 100, 100, 9},
        {"area of 1 by 1", "area", 1, 1, 0, 1, 1, 1, 1, 0},
        {"area of half by half", "area", 1, 1, 0, 1, 1, 0.5f, 0.5f, 0},
        {"area of no width", "area", 1, 1, 0, 1, 1, 0, 100, 0},
        {"area at 3 by 2 points", "area", 0, 0, 1, 3, 2, 100, 100, 6},
        {"ellipse of 50 by 10", "ellipse", 1, 1, 0, 1, 1, 50, 10, 6},
        {"ellipse from the emission area", "ellipse", 1, 0, 0, 1, 1, 0, 0, 2, false, {40, 400}},
        {"ellipse at 3 points", "ellipse", 1, 1, 1, 3, 1, 50, 10, 6},
        {"image", "image", 1, 1, 0, 1, 1, 50, 50, 0},
        {"hollow area of 100 by 100", "areahollow", 1, 1, 0, 1, 1, 100, 100, 16},
        {"hollow area of 100 by 50, out only", "areahollow", 0, 1, 0, 1, 1, 100, 50, 6},
        {"hollow area at 3 by 2 points", "areahollow", 1, 1, 1, 3, 2, 100, 100, 20},
        {"no direction: nothing", "line", 0, 0, 0, 1, 1, 80, 50, 0},
    };
    for (const Case& c : cases)
    {
        EffectText e;
        e.shape = c.shape;
        e.in = c.in, e.out = c.out, e.atPoints = c.atPoints, e.points = c.points, e.pointsBy = c.pointsBy;
        e.channels = {{"X", c.x}, {"Y", c.y}};
        engParticleEmitterRef* r = Started(e);
        r->SetUseEffectArea(c.effectArea);
        r->SetEmissionArea(c.area.x, c.area.y);
        // EmitAt returns true also for the rows that emit nothing, so its result does not tell
        // whether any particle was made.
        EXPECT_TRUE(r->EmitAt(r->GetSystemState(0), {0, 0})) << c.what;
        // Emission is called directly without a step, so the count is that of one emission and
        // does not depend on the number channel.
        EXPECT_EQ(r->GetParticleCount(0), c.expected) << c.what;
        // An index of -1 sums over all systems. There is one here, so both counts have to agree.
        EXPECT_EQ(r->GetParticleCount(-1), c.expected) << c.what;
    }
}

TEST_F(ParticleEmitterTest, ShapePointsAndLaunches)
{
    struct Case
    {
        const char* what;
        std::string shape;
        int points, pointsBy;
        float angle, scale;
        std::vector<vec2f> at;
        // Degrees, with 0 pointing up and growing clockwise, as y grows downward. The values are
        // not brought back below 360, so 360 and 540 are expected as they stand.
        std::vector<float> directions;
    };
    // Points start at one end and leave out the far one: a line of 80 at 4 points steps by 20 from
    // -40, ending at 20. On the circle, the point at (50, 0) is sent in with 270, to the left.
    // Turned by 90 and scaled by 2 it lies at (0, -100), and its direction drops by 90 to 180,
    // which is down and so still inward.
    const Case cases[] = {
        {"line", "line", 4, 1, 0, 1, {{-40, 0}, {-20, 0}, {0, 0}, {20, 0}}, {360, 360, 360, 360}},
        {"circle", "circle", 4, 1, 0, 1, {{50, 0}, {0, 50}, {-50, 0}, {0, -50}}, {270, 360, 450, 540}},
        {"area", "area", 2, 2, 0, 1, {{-40, -20}, {0, -20}, {-40, 0}, {0, 0}}, {360, 360, 360, 360}},
        {"hollow area", "areahollow", 1, 1, 0, 1, {{0, -20}, {0, 20}, {40, 0}, {-40, 0}}, {180, 360, 270, 90}},
        {"circle turned and scaled", "circle", 1, 1, 90, 2, {{0, -100}}, {180}},
    };
    for (const Case& c : cases)
    {
        EffectText e;
        e.shape = c.shape;
        e.in = 1, e.out = 0, e.atPoints = 1, e.points = c.points, e.pointsBy = c.pointsBy;
        e.channels = {{"X", 80}, {"Y", 40}};
        if (c.shape == "circle")
            e.channels = {{"X", 50}};
        // Started away from the origin, so that the check below also shows that turning and
        // scaling work around the instance and not around (0, 0).
        engParticleEmitterRef* r = Started(e, {1000, 2000});
        r->SetAngle(c.angle);
        r->SetUniformScale(c.scale);
        r->EmitAt(r->GetSystemState(0), {1000, 2000});
        const std::vector<engParticle*> particles = Particles(*r);
        ASSERT_EQ(particles.size(), c.at.size()) << c.what;
        for (size_t i = 0; i < particles.size(); ++i)
        {
            ExpectNear({particles[i]->x - 1000, particles[i]->y - 2000}, c.at[i],
                       std::string(c.what) + " " + std::to_string(i));
            EXPECT_NEAR(particles[i]->direction, c.directions[i], 1e-3f) << c.what << " " << i;
        }
    }
}

TEST_F(ParticleEmitterTest, SpawnsSpreadAlongAMove)
{
    // The four emissions divide the way from 10 to 110 into quarters, starting at its beginning.
    // The end point is left out, since the next step starts from there.
    EffectText e;
    e.systems[0].number = 40; // four emissions in the first step
    engParticleEmitterRef* r = Started(e, {10, 20});
    // SetPosition keeps the earlier position for the next step to spread from, which is what sets
    // it apart from MoveBy further down.
    r->SetPosition({110, 20});
    r->Step();
    std::vector<float> xs;
    for (const engParticle* p : Particles(*r))
        xs.push_back(p->x - 10);
    EXPECT_EQ(xs, (std::vector<float>{0, 25, 50, 75})) << "from where the instance was, along the way";
    r->Step();
    EXPECT_EQ(Particles(*r).back()->x, 110) << "without a move every emission is at the position";

    // A move that takes the particles along spreads nothing.
    r->MoveBy({5, 5});
    EXPECT_EQ(Particles(*r)[0]->x, 15);
    EXPECT_EQ(r->GetPosition(), vec2f(115, 25));
    r->Step();
    EXPECT_EQ(Particles(*r).back()->x, 115);
}

// Spawning goes through all its random draws before it drops a particle with no life. Leaving
// early would shift the sequence for each particle that follows, and effects would look different.
TEST_F(ParticleEmitterTest, AParticleWithoutLifeIsNotSpawned)
{
    EffectText living, lifeless;
    living.shape = lifeless.shape = "area";
    living.channels = lifeless.channels = {{"X", 100}, {"Y", 100}};
    lifeless.systems[0].life = 0.2f; // floor(0.4) = 0 steps
    engParticleEmitterRef* a = Started(living);
    engParticleEmitterRef* b = Started(lifeless);
    // Taken after both instances have started, so that only the draws of the two emissions are
    // compared.
    const uint32_t from = EngRandomGetState();
    a->EmitAt(a->GetSystemState(0), {0, 0});
    const uint32_t afterLiving = EngRandomGetState();
    // Puts the generator back, so the second emission starts from the same state as the first.
    EngRandomSetState(from);
    b->EmitAt(b->GetSystemState(0), {0, 0});
    EXPECT_EQ(a->GetParticleCount(0), 9);
    EXPECT_EQ(b->GetParticleCount(0), 0);
    EXPECT_EQ(EngRandomGetState(), afterLiving) << "the same draws happen, so what follows looks the same";
    // Only the 9 living particles are out of the pool. A record kept for a lifeless one would make
    // the free count smaller.
    EXPECT_EQ(catalogue->GetFreeCount(), catalogue->GetPooledTotal() - 9) << "its record went back to the pool";
}

TEST_F(ParticleEmitterTest, AlphaAndColour)
{
    // Half visibility and half tint make the arithmetic below easy to follow. The three systems
    // share these and differ only in their gradients: once through, repeated, and with a negative
    // repeat.
    EffectText e;
    e.channels = {{"Visibility", 50}, {"TintStrength", 50}};
    e.systems[0].children = R"(<Colors><Color Time="0" color="0|0|0"/><Color Time="1" color="255|255|255"/>)"
                            R"(<Alpha Time="0" a="200"/><Alpha Time="1" a="0"/></Colors>)";
    SystemText repeating = e.systems[0];
    repeating.children = R"(<Colors Repeat="1"><Color Time="0" color="0|0|0"/><Color Time="1" color="250|250|250"/>)"
                         R"(<Alpha Time="0" a="255"/></Colors>)";
    SystemText backwards = repeating;
    backwards.children = R"(<Colors Repeat="-3"><Color Time="0" color="0|0|0"/><Color Time="1" color="250|250|250"/>)"
                         R"(</Colors>)";
    e.systems.push_back(repeating);
    e.systems.push_back(backwards);
    engParticleEmitterRef* r = Make(e);
    // Replaces the tint on this instance. With a strength of 50 % it adds half of its blue, 100,
    // to half of the gradient.
    r->SetTint(0, 0, 200);
    const engParticleSystem& plain = *r->GetSystemState(0).system;
    // Entry 0: 200 × the system's 100 % × the effect's 50 %.
    EXPECT_EQ(r->GetAlpha(0.0f, plain), 100);
    EXPECT_EQ(r->GetAlpha(0.999f, plain), 0);
    // Half the tint, half the gradient (white at the end).
    const Color4i end = r->GetColor(0.9999f, plain);
    // The gradient is sampled at 0.9999 × 499 = 498, one entry short of white, about 254. Half of
    // that is 127, and half the blue tint brings blue to 227. The alpha curve has run down to 0
    // there.
    EXPECT_EQ(end, Color4i(127, 127, 227, 0));
    EXPECT_EQ(r->GetColor(0.0f, plain), Color4i(0, 0, 100, 100));

    // A repeating gradient runs round: 0.75 × 499 = 374, twice that modulo 499 = 249.
    const engParticleSystem& repeated = *r->GetSystemState(1).system;
    const Color4i round = r->GetColor(0.75f, repeated);
    // Entry 249 lies in the middle of a ramp from 0 to 250, about 125. The tint has no red, so
    // half of it, 62, remains.
    EXPECT_NEAR(round.r, (0 + 125) / 2, 1);
    // A repeat below 0 counts as none: the index stays in the table.
    const engParticleSystem& backward = *r->GetSystemState(2).system;
    EXPECT_NEAR(r->GetColor(0.5f, backward).r, 125 / 2, 1);
    // A time far past 1 is held to the table's end: the last entry is 250, and half of it is 125.
    EXPECT_NEAR(r->GetColor(30.0f, backward).r, 125, 1) << "beyond the end: the last entry";

    r->SetAlpha(1.7f);
    EXPECT_EQ(r->GetAlpha(), 1.0f);
    r->SetAlpha(-3);
    EXPECT_EQ(r->GetAlpha(), 0.0f);
    r->SetAlpha(0.25f);
    EXPECT_EQ(r->GetAlpha(), 0.25f);
    // NaN needs its own check because every ordering comparison with it is false, so it can slip
    // through a clamp made of plain comparisons. It has to come out as 0 like any unusable alpha.
    r->SetAlpha(NAN);
    EXPECT_EQ(r->GetAlpha(), 0.0f);
}

TEST_F(ParticleEmitterTest, ColoursChosenAtBirth)
{
    // The three systems pick a colour when a particle is born: from the table without keys, from a
    // random key, and from a random key when there are none. The last must not index into an empty
    // list, and falls back to white.
    EffectText e;
    e.systems[0].children = R"(<Colors ColorType="1"/>)"; // no keys: the start of the table
    SystemText byKey = e.systems[0];
    byKey.children = R"(<Colors ColorType="2"><Color Time="0" color="10|10|10"/><Color Time="0.5" color="90|90|90"/>)"
                     R"(<Color Time="1" color="200|200|200"/><Alpha Time="0" a="255"/></Colors>)";
    SystemText noKeys = e.systems[0];
    noKeys.children = R"(<Colors ColorType="2"/>)";
    e.systems = {e.systems[0], byKey, noKeys};
    engParticleEmitterRef* r = Started(e);
    // Fixes the seed, so the key picked is the same in each run. The test still accepts any of the
    // keys, since which one comes up is not the point.
    EngSrand(3);
    for (int i = 0; i < 3; ++i)
        r->Spawn(r->GetSystemState(i), {0, 0}, 0);
    EXPECT_EQ(Particles(*r, 0)[0]->r, 255) << "white, as the system was made";
    EXPECT_EQ(Particles(*r, 2)[0]->g, 255);
    const int key = Particles(*r, 1)[0]->r;
    // The keys are 10, 90 and 200. 89 and 199 are accepted as well, because a colour read from the
    // table entry just before a key is blended and can come out one lower.
    EXPECT_TRUE(key == 10 || key == 89 || key == 90 || key == 199 || key == 200) << key;
    // Colours chosen at birth stay.
    r->Step();
    EXPECT_EQ(Particles(*r, 1)[0]->r, key);
}

TEST_F(ParticleEmitterTest, QuadsOfASingleParticle)
{
    // The system has a draw offset of (3, 4) and a reference point of (2, 0), and its width and
    // height differ. Each enters the corner positions in its own way, so a mix-up of any two
    // shows.
    EffectText e;
    SystemText s;
    s.attributes = " SingleParticle=\"1\" drawOffset=\"3|4\" ref=\"2|0\"";
    s.sizeChannel = false;
    // Width 1 and height 2 times the 16-pixel picture.
    const float one = 1.0f / 0.0073333336f;
    // Writing the number as text keeps six decimals, which is why the sizes are compared with a
    // tolerance.
    s.children = "<SizeX><Point x=\"0\" y=\"" + std::to_string(one) +
                 "\"/></SizeX><SizeXVariation/>"
                 "<SizeXOverLife><Point x=\"0\" y=\"100\"/></SizeXOverLife>"
                 "<SizeY><Point x=\"0\" y=\"" +
                 std::to_string(2 * one) +
                 "\"/></SizeY><SizeYVariation/>"
                 "<SizeYOverLife><Point x=\"0\" y=\"100\"/></SizeYOverLife>";
    e.systems = {s};
    engParticleEmitterRef* r = Started(e, {100, 50});
    const engParticle& p = *Particles(*r)[0];
    EXPECT_NEAR(p.width, 1, 1e-4f);
    EXPECT_NEAR(p.height, 2, 1e-4f);
    // One picture has been made at this point, so the first entry of the engine's map holds the
    // handle the quad must carry.
    EXPECT_EQ(p.quad.image, engine.images.begin()->first);
    // Centred on the negated reference point (-2, 0), moved by the draw offset.
    const engVertex* q = p.quad.corners;
    // The picture is 16 pixels, so half the width is 8 and half the height, at twice the size, is
    // 16. That puts the top left corner at (93, 38).
    ExpectNear(q[0].Position(), {100 + 3 - 2 - 8, 50 + 4 - 16}, "top left");
    ExpectNear(q[2].Position(), {100 + 3 - 2 + 8, 50 + 4 + 16}, "bottom right");
    EXPECT_EQ(q[1].u, 1.0f);
    EXPECT_EQ(q[3].v, 1.0f);

    // Turning the instance turns its single particle the other way round on its own.
    r->SetAngle(90);
    r->BuildQuads();
    ExpectNear(q[0].Position(), {103 - 16, 54 + 8 + 2}, "turned top left");
    ExpectNear(q[2].Position(), {103 + 16, 54 - 8 + 2}, "turned bottom right");

    // Scaling doubles the corner's distance from the pivot, reference point included: (-16, 10)
    // becomes (-32, 20). The draw offset stays 3 and 4.
    r->SetUniformScale(2);
    r->BuildQuads();
    ExpectNear(q[0].Position(), {103 - 32, 54 + 16 + 4}, "scaled");
    // No BuildQuads follows: MoveBy shifts the corners already built, so the quads stay right
    // until the next rebuild.
    r->MoveBy({10, 0});
    ExpectNear(q[0].Position(), {113 - 32, 54 + 16 + 4}, "moved with the instance");
}

TEST_F(ParticleEmitterTest, FramesAndAnimation)
{
    engine.AddPicture(u"gfx/particles/star", 16, 16);
    engine.existing.insert(u"gfx/particles/star.png");
    // The picture is 16 by 16, so frames of 8 by 8 lie two to a row and are numbered row by row.
    // Words after the three numbers have no effect.
    work.Dir().Write("gfx/particles/star.txt", "8 8 4 ignored\n");
    EffectText e;
    SystemText s;
    s.texture = "star";
    s.attributes = " Animated=\"1\" AnimSpeed=\"19\"";
    e.systems = {s};
    const std::string text = e.Text();
    WriteEffect("stars", text);
    std::unique_ptr<engParticleEmitterRef> r(catalogue->GetEmitter("stars"));
    ASSERT_TRUE(r->Start({0, 0}));
    const engParticleSystemState& state = r->GetSystemState(0);
    EXPECT_EQ(state.frameCount, 4);
    EXPECT_EQ(std::vector<engRecti>(state.frames.begin(), state.frames.end()),
              (std::vector<engRecti>{{0, 0, 8, 8}, {8, 0, 8, 8}, {0, 8, 8, 8}, {8, 8, 8, 8}}));
    r->Spawn(r->GetSystemState(0), {0, 0}, 0);
    // The reference is held over the steps below, so the particle must outlive them.
    engParticle& p = *Particles(*r)[0];
    EXPECT_EQ(p.frame, 0);
    std::vector<int> frames;
    for (int i = 0; i < 5; ++i)
    {
        r->Step();
        frames.push_back(p.frame);
    }
    // After frame 3 the animation returns to 0, so the frame stays below the count and can index
    // the list of frames.
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 0, 1})) << "one frame a step at speed 19";
    r->BuildQuads();
    // The particle is on frame 1, which starts at x 8 in the 16-pixel picture: u runs from 8 / 16
    // = 0.5 to 1, and v ends at 0.5.
    EXPECT_EQ(p.quad.corners[0].u, 0.5f);
    EXPECT_EQ(p.quad.corners[1].u, 1.0f);
    EXPECT_EQ(p.quad.corners[2].v, 0.5f);
    const float w = p.quad.corners[1].x - p.quad.corners[0].x;
    EXPECT_NEAR(w, 8 * p.width, 1e-3f) << "a frame's size, not the picture's";

    // A frame file that asks for more frames than a picture may hold is not used.
    work.Dir().Write("gfx/particles/star.txt", "1 1 5000\n");
    // A new name is needed, because the catalogue would answer for stars from what it has already
    // read and not look at the changed frame file.
    WriteEffect("stars2", text);
    heard.lines.clear();
    std::unique_ptr<engParticleEmitterRef> many(catalogue->GetEmitter("stars2"));
    EXPECT_TRUE(heard.Heard(u"Particle texture 'star': more frames than a picture may hold"));
    // The effect still starts. Without a frame list it falls back to the whole picture.
    ASSERT_TRUE(many->Start({0, 0}));
    EXPECT_TRUE(many->GetSystemState(0).frames.empty());
}

TEST_F(ParticleEmitterTest, RandomStartFrames)
{
    engine.AddPicture(u"gfx/particles/star", 16, 16);
    engine.existing.insert(u"gfx/particles/star.png");
    work.Dir().Write("gfx/particles/star.txt", "8 8 4");
    EffectText e;
    e.systems[0].texture = "star";
    e.systems[0].attributes = " RandomStartFrame=\"1\"";
    WriteEffect("stars", e.Text());
    std::unique_ptr<engParticleEmitterRef> r(catalogue->GetEmitter("stars"));
    ASSERT_TRUE(r->Start({0, 0}));
    // The expected frames come from the same generator and seed as the spawns. This holds only
    // while Spawn makes exactly one EngRand draw for each particle and takes it modulo the frame
    // count, so a further draw there would shift all later frames.
    EngSrand(11);
    std::vector<int> expected;
    for (int i = 0; i < 6; ++i)
        expected.push_back(EngRand() % 4);
    EngSrand(11);
    for (int i = 0; i < 6; ++i)
        r->Spawn(r->GetSystemState(0), {0, 0}, 0);
    std::vector<int> frames;
    for (const engParticle* p : Particles(*r))
        frames.push_back(p->frame);
    EXPECT_EQ(frames, expected);
}

TEST_F(ParticleEmitterTest, Drawing)
{
    EffectText e;
    e.systems[0].attributes = " Intense=\"1\"";
    e.systems.push_back(SystemText{});
    engParticleEmitterRef* r = Make(e);
    engine.calls.clear();
    r->Draw();
    EXPECT_TRUE(engine.calls.empty()) << "nothing is drawn before the instance is precached";
    // Start precaches the instance, which is what allows the later Draw calls to reach the engine.
    ASSERT_TRUE(r->Start({20, 30}));
    r->Spawn(r->GetSystemState(0), {20, 30}, 0);
    r->Spawn(r->GetSystemState(1), {20, 30}, 0);
    // Spawn alone does not settle what is drawn, so the quads are built before the calls are
    // recorded.
    r->BuildQuads();
    engine.calls.clear();
    r->Draw();
    // Each system ends with alpha blending again.
    ASSERT_EQ(engine.calls.size(), 7u);
    EXPECT_EQ(engine.calls[0], "SetMaterial 2") << "intense systems are drawn additively";
    EXPECT_EQ(engine.calls[1], "SetColor 255 255 255 255");
    EXPECT_EQ(engine.calls[2].rfind("DrawQuadTextured", 0), 0u);
    EXPECT_EQ(engine.calls[3], "SetMaterial 1");
    // The colour is the same as the first system's but is sent again: the comparison with the
    // colour before it starts anew in each system.
    EXPECT_EQ(engine.calls[4], "SetColor 255 255 255 255");
    EXPECT_EQ(engine.calls[5].rfind("DrawQuadTextured", 0), 0u);
    EXPECT_EQ(engine.calls[6], "SetMaterial 1");

    // Drawn through a matrix every corner moves; the quads themselves stay.
    const engQuad before = Particles(*r)[0]->quad;
    engine.calls.clear();
    r->DrawTransformed(engMatrix::Translation({100, 0}));
    const std::vector<std::string> quads = engine.Calls("DrawQuadTextured");
    ASSERT_EQ(quads.size(), 2u);
    engQuad moved = before;
    moved.Translate({100, 0});
    char expected[64];
    std::snprintf(expected, sizeof expected, "DrawQuadTextured %d %g", before.image, double(moved.corners[0].x));
    EXPECT_EQ(quads[0].rfind(expected, 0), 0u) << quads[0];
    EXPECT_EQ(Particles(*r)[0]->quad, before);

    r->SetAlpha(0.5f);
    // An update of no time runs no step, so the changed alpha is the only reason for the rebuild.
    // Half of 255 is 127.5, cut to 127.
    r->Update(0.0f);
    EXPECT_EQ(Particles(*r)[0]->drawAlpha, 127) << "a new alpha rebuilds the quads at the next update";
}

// A mark effect is drawn at hundreds of cells a frame: the engine gets the colour only when it
// changes from one particle to the next, and every quad still goes out as it did through
// engDraw::DrawQuad, its corners moved as engQuad::ApplyMatrix moves them, with the colour of
// its own particle held.
TEST_F(ParticleEmitterTest, DrawingSendsTheColourOnlyWhenItChanges)
{
    EffectText e;
    engParticleEmitterRef* r = Make(e);
    ASSERT_TRUE(r->Start({20, 30}));
    for (const vec2f at : {vec2f(20, 30), vec2f(50, 10), vec2f(-4, 70), vec2f(9, 9)})
        r->Spawn(r->GetSystemState(0), at, 0);
    r->BuildQuads();
    std::vector<engParticle*> particles = Particles(*r);
    ASSERT_EQ(particles.size(), 4u);
    // Colours a, b, b, a: three changes, counting the first.
    const int colours[4][4] = {{255, 255, 255, 255}, {10, 20, 30, 40}, {10, 20, 30, 40}, {255, 255, 255, 255}};
    // Colours are written straight into the particles after the quads are built. From here on
    // there must be no step or rebuild, as either could compute them again.
    for (size_t i = 0; i < particles.size(); ++i)
    {
        particles[i]->r = colours[i][0];
        particles[i]->g = colours[i][1];
        particles[i]->b = colours[i][2];
        particles[i]->drawAlpha = colours[i][3];
    }
    // Halves every coordinate and then moves it. The factors are exact in binary, so the expected
    // and the drawn corners give the same text and can be compared as strings.
    const engMatrix matrix(0.5f, 0.0f, 13.25f, 0.0f, 0.5f, -7.5f, 0.0f, 0.0f, 1.0f);
    // What the quads are when each is drawn on its own, moved by the matrix.
    std::vector<std::string> expected;
    // Builds one line for each particle: the colour that should be held, then the quad call with
    // the handle and x, y, u, v of the four corners.
    for (size_t i = 0; i < particles.size(); ++i)
    {
        engQuad quad = particles[i]->quad;
        quad.ApplyMatrix(matrix);
        // As the recording engine writes the call.
        char text[64];
        std::snprintf(text, sizeof text, "%d %d %d %d | DrawQuadTextured %g", colours[i][0], colours[i][1],
                      colours[i][2], colours[i][3], double(quad.image));
        std::string line = text;
        for (const engVertex& c : quad.corners)
            for (const float value : {c.x, c.y, c.u, c.v})
            {
                std::snprintf(text, sizeof text, " %g", double(value));
                line += text;
            }
        expected.push_back(line);
    }
    engine.calls.clear();
    // Cleared so that the 255 found at the end can come only from the drawing.
    engine.color[0] = engine.color[1] = engine.color[2] = engine.color[3] = 0;
    std::vector<std::string> drawn;
    int colourCalls = 0;
    // Follows the recorded calls as the engine would: a colour call changes what is held, and each
    // quad is noted with the colour held at that moment. A skipped colour call that was needed
    // would show here as a quad with its neighbour's colour.
    int held[4] = {0, 0, 0, 0};
    r->DrawTransformed(matrix);
    for (const std::string& call : engine.calls)
        if (call.rfind("SetColor ", 0) == 0)
        {
            ++colourCalls;
            ASSERT_EQ(std::sscanf(call.c_str(), "SetColor %d %d %d %d", &held[0], &held[1], &held[2], &held[3]), 4);
        }
        else if (call.rfind("DrawQuadTextured", 0) == 0)
        {
            char text[64];
            std::snprintf(text, sizeof text, "%d %d %d %d | ", held[0], held[1], held[2], held[3]);
            drawn.push_back(text + call);
        }
    // Compares order as well as content, so quads must go out in the order of the particle list.
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(colourCalls, 3) << "a particle of the colour before it sets none";
    EXPECT_EQ(engine.color[0], 255) << "the last particle's colour is held after the drawing, as before";
}

TEST_F(ParticleEmitterTest, MovingAndScaling)
{
    EffectText e;
    e.systems[0].number = 10;
    engParticleEmitterRef* r = Started(e, {100, 50});
    // Spawned at a given point away from the instance, so that moves and scaling give it different
    // results from those at the centre.
    r->Spawn(r->GetSystemState(0), {110, 40}, 0);
    r->SetPosition({200, 50});
    EXPECT_EQ(Particles(*r)[0]->x, 110) << "a new position alone leaves the particles";
    // The move is measured from the position set just before: (200, 50) to (210, 60) is (10, 10),
    // which takes the particle from (110, 40) to (120, 50).
    r->MoveTo({210, 60});
    EXPECT_EQ(Particles(*r)[0]->x, 120);
    EXPECT_EQ(Particles(*r)[0]->y, 50);
    // Scaling moves each particle away from the instance by 1 + the change.
    r->SetScale(2, 3);
    EXPECT_EQ(Particles(*r)[0]->x, 210 - 90 * 2);
    EXPECT_EQ(Particles(*r)[0]->y, 60 - 10 * 3);
    EXPECT_EQ(r->GetScale(), vec2f(2, 3));
    // The change is now 0 and the factor 1. Applying the full scale again would have thrown the
    // particle further out.
    r->SetScale(2, 3);
    EXPECT_EQ(Particles(*r)[0]->x, 30) << "the same scale again changes nothing";
}

TEST_F(ParticleEmitterTest, PreloadRunsSteps)
{
    EffectText e;
    e.preload = 7;
    e.systems[0].number = 40;
    engParticleEmitterRef* r = Make(e);
    // Start runs the preload itself. Seven steps of four emissions give the 28 particles, none of
    // which has died yet, so the peak is 28 too.
    ASSERT_TRUE(r->Start({0, 0}));
    EXPECT_EQ(r->GetStepCount(), 7);
    EXPECT_EQ(r->GetParticleCount(-1), 28);
    EXPECT_EQ(r->GetPeakCount(), 28);
    // An index past the systems counts as empty and gives 0.
    EXPECT_EQ(r->GetParticleCount(5), 0);
    ASSERT_TRUE(r->Start());
    EXPECT_EQ(r->GetStepCount(), 7) << "a new start begins again";
    EXPECT_GE(r->GetParticleCount(-1), 28);
    // The upper bound allows one step's four emissions more than the first start gave.
    EXPECT_LE(r->GetParticleCount(-1), 32);
}

TEST_F(ParticleEmitterTest, ThePoolGrowsInBlocksOnly)
{
    // About 6 particles a step, each living a limited number of steps, so 100 steps are enough for
    // births and deaths to balance. From then on the pool must not grow.
    EffectText e;
    e.systems[0].number = 60;
    e.systems[0].life = 20;
    engParticleEmitterRef* r = Started(e);
    for (int i = 0; i < 100; ++i)
        r->Step();
    const int32_t pooled = catalogue->GetPooledTotal();
    EXPECT_EQ(pooled % engParticleManager::kBlockSize, 0);
    for (int i = 0; i < 200; ++i)
        r->Step();
    EXPECT_EQ(catalogue->GetPooledTotal(), pooled) << "steady state: particles are recycled";
    // Every record is either free or in the instance's list, so the two counts add up to the
    // total. A record lost on either side breaks the sum.
    EXPECT_EQ(catalogue->GetFreeCount(), pooled - r->GetParticleCount(-1));
    r->Clear();
    EXPECT_EQ(catalogue->GetFreeCount(), pooled);

    engParticleManager small;
    // A block holds 512 records. A second one would make 1024, above the limit of 1000, so
    // AllocParticle returns null and ends the loop below with the last 488 places unused.
    small.SetPoolLimit(1000);
    std::vector<engParticle*> taken;
    while (engParticle* p = small.AllocParticle())
        taken.push_back(p);
    EXPECT_EQ(taken.size(), 512u) << "a second block would pass the limit";
    small.FreeParticle(taken.back());
    // A freed record is the next one handed out.
    EXPECT_EQ(small.AllocParticle(), taken.back());
}

TEST_F(ParticleEmitterTest, NoFileMakesAStepEndless)
{
    // Two blocks of 512. The limit keeps memory small while the grids below ask for far more
    // points than could be made.
    catalogue->SetPoolLimit(1024);
    struct Case
    {
        const char* what;
        std::string shape;
        int in, out;
        float life;
    };
    // Filling the pool is not enough to end a step: lifeless points give their records back, and
    // points without a direction take none. The walk over the points needs a bound of its own, and
    // the test shows it simply by finishing.
    const Case cases[] = {{"a huge grid of points", "area", 1, 1, 10},
                          {"a huge grid of lifeless points", "area", 1, 1, 0},
                          {"points without a direction", "line", 0, 0, 10},
                          {"a hollow area of huge sides", "areahollow", 1, 1, 10}};
    for (const Case& c : cases)
    {
        EffectText e;
        e.shape = c.shape;
        // The product of the two is far beyond 32 bits, so code that multiplies them to get a
        // count must allow for overflow.
        e.in = c.in, e.out = c.out, e.atPoints = 1, e.points = INT_MAX, e.pointsBy = INT_MAX;
        e.systems[0].number = 40;
        e.systems[0].life = c.life;
        engParticleEmitterRef* r = Started(e);
        r->Step();
        EXPECT_LE(r->GetParticleCount(-1), 1024) << c.what;
        r->Step();
        EXPECT_LE(catalogue->GetPooledTotal(), 1024) << c.what;
        // Gives the records back, so the next case starts with a full pool and not with what this
        // one left.
        r->Clear();
    }
}

// When the catalogue goes, it cuts its instances loose: they lose their definition and their
// particles, whose records belonged to it. Every later call must then find the empty state and do
// nothing, or report false.
TEST_F(ParticleEmitterTest, InstancesOutliveTheirCatalogue)
{
    EffectText e;
    e.systems[0].number = 40;
    engParticleEmitterRef* r = Started(e);
    r->Step();
    ASSERT_GT(r->GetParticleCount(-1), 0);
    catalogue.reset();
    EXPECT_EQ(r->GetDefinition(), nullptr);
    EXPECT_EQ(r->GetParticleCount(-1), 0);
    EXPECT_FALSE(r->IsActive());
    EXPECT_FALSE(r->Start({0, 0}));
    EXPECT_FALSE(r->Precache());
    r->Update(1.0f);
    r->Draw();
    r->Stop(3);
    // Releasing an instance that is already cut loose must not reach back to the catalogue. The
    // fixture deletes it later, which takes the same path.
    r->Release();
}

TEST_F(ParticleEmitterTest, ReleaseLeavesTheDefinition)
{
    engParticleEmitterRef* r = Started(EffectText{});
    // Kept aside because Release clears the instance's own pointer. The catalogue owns the
    // definition, so this one stays valid until the reset below.
    engParticleEmitter* definition = r->GetDefinition();
    r->Spawn(r->GetSystemState(0), {0, 0}, 0);
    EXPECT_TRUE(r->IsPrecached());
    EXPECT_EQ(engine.images.size(), 1u);
    // Unload drops the particles and the precached state but keeps the link to the definition, so
    // Start can bring the instance back. Release cuts that link, and Start fails from then on.
    r->Unload();
    EXPECT_FALSE(r->IsPrecached());
    EXPECT_EQ(r->GetParticleCount(-1), 0);
    EXPECT_EQ(engine.images.size(), 1u) << "the picture stays with the definition";
    EXPECT_TRUE(r->Start({0, 0})) << "precached again on demand";
    EXPECT_EQ(engine.images.size(), 1u);
    r->Release();
    EXPECT_EQ(r->GetDefinition(), nullptr);
    EXPECT_TRUE(definition->GetInstances().empty());
    EXPECT_FALSE(r->Start({0, 0}));
    r->Release();
    catalogue.reset();
    // Destroying the catalogue destroys the definitions, which are the last to hold the pictures.
    EXPECT_TRUE(engine.images.empty()) << "the definitions give their pictures back";
}

// An effect played again, as the game plays a death effect for each creature that dies, takes
// the definition, the picture and the frames read for the first play: no file is looked for or
// read, and the engine makes no picture, even once the first instance is gone. What the second
// instance draws is the first one's.
TEST_F(ParticleEmitterTest, AnEffectPlayedAgainReadsNoFile)
{
    engine.AddPicture(u"gfx/particles/star", 16, 16);
    engine.existing.insert(u"gfx/particles/star.png");
    work.Dir().Write("gfx/particles/star.txt", "8 8 4");
    EffectText e;
    e.systems[0].texture = "star";
    e.systems.push_back(SystemText{});
    WriteEffect("a_rather_long_death_effect_name", e.Text());

    std::unique_ptr<engParticleEmitterRef> first(catalogue->GetEmitter("a_rather_long_death_effect_name"));
    ASSERT_TRUE(first && first->Start({0, 0}));
    ASSERT_EQ(first->GetSystemCount(), 2);
    // The handles are kept to show later that the same engine pictures are used, not equal ones
    // made anew.
    const int32_t starHandle = first->GetSystemState(0).picture->GetHandle();
    const int32_t dotHandle = first->GetSystemState(1).picture->GetHandle();
    EXPECT_EQ(engine.images.size(), 2u);

    // Files changed on disk now would show if anything were read again.
    WriteEffect("a_rather_long_death_effect_name", "not an effect");
    work.Dir().Write("gfx/particles/star.txt", "4 4 16");
    // Emptied after the first play, so that whatever is recorded from here on belongs to the
    // repeats.
    engine.created.clear();
    engine.existQueries.clear();
    const struct
    {
        const char* what;
        bool dropFirst;
    } cases[] = {{"beside a live instance", false}, {"after the only instance went", true}};
    // The order of the cases matters: the second drops the first instance for good. It shows that
    // the pictures and frames are held by the definition and not by the instance that first needed
    // them.
    for (const auto& c : cases)
    {
        if (c.dropFirst)
            first.reset();
        std::unique_ptr<engParticleEmitterRef> again(catalogue->GetEmitter("a_rather_long_death_effect_name.xml"));
        ASSERT_TRUE(again && again->Start({0, 0})) << c.what;
        EXPECT_TRUE(engine.created.empty()) << c.what;
        EXPECT_TRUE(engine.existQueries.empty()) << c.what;
        EXPECT_EQ(engine.images.size(), 2u) << c.what;
        const engParticleSystemState& star = again->GetSystemState(0);
        EXPECT_EQ(star.picture->GetHandle(), starHandle) << c.what;
        EXPECT_EQ(again->GetSystemState(1).picture->GetHandle(), dotHandle) << c.what;
        // The frame file on disk now says 16 frames of 4 by 4, so 4 frames of 8 by 8 can only be
        // those read the first time.
        EXPECT_EQ(star.frameCount, 4) << c.what;
        EXPECT_EQ(std::vector<engRecti>(star.frames.begin(), star.frames.end()),
                  (std::vector<engRecti>{{0, 0, 8, 8}, {8, 0, 8, 8}, {0, 8, 8, 8}, {8, 8, 8, 8}}))
            << c.what;
        again->Spawn(again->GetSystemState(0), {0, 0}, 0);
        again->BuildQuads();
        // Checks the handle in the finished quad, which is the one the draw call gets.
        EXPECT_EQ(again->GetSystemState(0).first->quad.image, starHandle) << c.what;
    }
    EXPECT_EQ(catalogue->GetEffectCount(), 1);
}

// A marker or effect made and dropped again and again takes the system list of an instance that
// went: the new instance starts as a fresh one would, with none of the old one's particles,
// emission or pictures left over.
TEST_F(ParticleEmitterTest, AnInstanceOnAGoneOnesStorageStartsAfresh)
{
    EffectText e;
    e.systems[0].number = 40;
    e.systems.push_back(SystemText{});
    // A number of 25 gives 2.5 emissions a step, so half an emission is carried over. After three
    // steps the first instance still holds 0.5, and if the new one took that over, its first step
    // would emit 3 here instead of 2.
    e.systems[1].number = 25;
    WriteEffect("marker", e.Text());
    std::unique_ptr<engParticleEmitterRef> first(catalogue->GetEmitter("marker"));
    ASSERT_TRUE(first && first->Start({0, 0}));
    first->Step();
    // The count after exactly one step from a fresh start is the yardstick for the second
    // instance.
    const int32_t afterOneStep = first->GetParticleCount(-1);
    ASSERT_GT(afterOneStep, 0);
    first->Step();
    first->Step();
    engParticleEmitter* definition = first->GetDefinition();
    first.reset();

    std::unique_ptr<engParticleEmitterRef> again(catalogue->GetEmitter("marker"));
    ASSERT_TRUE(again);
    ASSERT_EQ(again->GetSystemCount(), 2);
    // Checked before Start, so the clean state must come from making the instance and not from
    // starting it.
    EXPECT_EQ(again->GetParticleCount(-1), 0);
    for (int i = 0; i < 2; ++i)
    {
        const engParticleSystemState& state = again->GetSystemState(i);
        EXPECT_EQ(state.system, definition->GetSystem(i)) << i;
        EXPECT_EQ(state.first, nullptr) << i;
        EXPECT_EQ(state.count, 0) << i;
        EXPECT_EQ(state.accumulator, 0.0f) << i;
    }
    ASSERT_TRUE(again->Start({0, 0}));
    again->Step();
    EXPECT_EQ(again->GetParticleCount(-1), afterOneStep);
    // The list holds just the new instance, so the deleted one took itself out.
    EXPECT_EQ(definition->GetInstances(), (std::vector<engParticleEmitterRef*>{again.get()}));
}

TEST_F(ParticleEmitterTest, RefreshColorsAppliesANewTint)
{
    EffectText e;
    // At full strength the tint replaces the gradient's colour entirely, so white turns into
    // exactly (10, 20, 30).
    e.channels = {{"TintStrength", 100}};
    engParticleEmitterRef* r = Started(e);
    r->Spawn(r->GetSystemState(0), {0, 0}, 0);
    EXPECT_EQ(Particles(*r)[0]->r, 255);
    r->SetTint(10, 20, 30);
    EXPECT_EQ(Particles(*r)[0]->r, 255) << "the tint applies to colours computed afterwards";
    // Recomputes the colours of particles already alive. Without it they would keep the old tint
    // until a step computes them again.
    r->RefreshColors();
    EXPECT_EQ(Particles(*r)[0]->r, 10);
    EXPECT_EQ(Particles(*r)[0]->b, 30);
}
