// The particle effect registry: slots and their reuse, an effect's life and free times, stops,
// rewinds, fades and the layer drawing, over the image engine double and a catalogue of its own.
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/Scale.h"
#include "framework/engParticleEmitterRef.h"
#include "framework/engParticleManager.h"
#include "tests/framework/ImageTestSupport.h"
#include "tests/framework/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Drives one effect registry through its public calls and reads the results back from the records
// and their emitters. The fixture's catalogue holds a single effect, sparks, so what tells plays
// apart is mainly their life, end and fade times. Update ages the records and frees a slot once
// its age reaches its end time; the stops set a new end, Rewind lowers the age, and Advance runs
// the emitter alone. A freed slot has no record, so the tests go by the index that Play returned
// and look the record up again after an update.
class EffecterTest : public ImageFixture
{
protected:
    void SetUp() override
    {
        // The base set-up runs first, since the lines below already use its engine and work
        // folder.
        ImageFixture::SetUp();
        engine.AddPicture(u"gfx/particles/dot", 16, 16);
        engine.existing.insert(u"gfx/particles/dot.png");
        particletest::EffectText sparks;
        sparks.systems[0].number = 100;
        work.Dir().Write("gfx/particles/sparks.xml", sparks.Text());
        catalogue = std::make_unique<engParticleManager>();
        // Nothing here deletes this pointer: TearDown ends the object through ReleaseInstance. The
        // catalogue is passed as a raw pointer and stays owned by the fixture.
        effects = new Effecter();
        effects->SetCatalogue(catalogue.get());
    }
    void TearDown() override
    {
        // The registry goes before the catalogue whose address it was given, and the base fixture
        // comes last, in the reverse order of SetUp.
        Effecter::ReleaseInstance();
        Scale::ReleaseInstance();
        catalogue.reset();
        ImageFixture::TearDown();
    }

    // A one-shot effect of layer 97, neither culled nor lit.
    int32_t PlayOnce(float lifeTime, float endTime, float fadeIn = 0.0f, float fadeOut = 0.0f)
    {
        const vec2f at(100.0f, 50.0f);
        // An end time of 0 leaves the end to the registry: the life time plus 3 s, so a life of 2
        // s ends at 5 s.
        return effects->Play("sparks", &at, false, false, lifeTime, 97, fadeIn, false, false, fadeOut, endTime);
    }
    int32_t PlayLooping()
    {
        const vec2f at(0.0f, 0.0f);
        return effects->Play("sparks", &at, true, false, 0.0f, 97, 0.0f, false, false, 0.0f, 0.0f);
    }

    std::unique_ptr<engParticleManager> catalogue;
    Effecter* effects = nullptr;
};

// A null, an empty and an unknown name all give -1 without growing the table, so the next valid
// play still gets index 0.
TEST_F(EffecterTest, NamesWithoutAnEffectTakeNoSlot)
{
    const vec2f at(0.0f, 0.0f);
    EXPECT_EQ(effects->Play(nullptr, &at, false, false, 2.0f, 97, 0.0f, true, true, 0.0f, 0.0f), -1);
    EXPECT_EQ(effects->Play("", &at, false, false, 2.0f, 97, 0.0f, true, true, 0.0f, 0.0f), -1);
    EXPECT_EQ(effects->Play("no_such_effect", &at, false, false, 2.0f, 97, 0.0f, true, true, 0.0f, 0.0f), -1);
    EXPECT_EQ(effects->GetSlotCount(), 0);
    EXPECT_EQ(PlayOnce(2.0f, 0.0f), 0);
}

// The search for a free slot starts at the cursor, not at 0, and a reused slot leaves the cursor
// on itself. A free slot below the cursor is therefore missed once, until an append wraps the
// cursor.
TEST_F(EffecterTest, FreedSlotsAreReusedFromTheCursorUp)
{
    EXPECT_EQ(PlayOnce(1.0f, 2.0f), 0);
    EXPECT_EQ(PlayOnce(1.0f, 1.0f), 1);
    EXPECT_EQ(PlayOnce(9.0f, 10.0f), 2);
    effects->Update(1.0f); // slot 1 ends
    EXPECT_FALSE(effects->IsAlive(1));
    EXPECT_EQ(PlayOnce(9.0f, 10.0f), 1);
    EXPECT_EQ(effects->GetFreeSlotCursor(), 1);
    effects->Update(1.0f); // slot 0 ends
    EXPECT_FALSE(effects->IsAlive(0));
    // Slot 0 lies below the cursor: the play is appended and the cursor wraps to 0.
    EXPECT_EQ(PlayOnce(9.0f, 10.0f), 3);
    EXPECT_EQ(effects->GetFreeSlotCursor(), 0);
    // With the cursor back at 0, the slot missed by the last play is found, and the table stays at
    // four.
    EXPECT_EQ(PlayOnce(9.0f, 10.0f), 0);
    EXPECT_EQ(effects->GetSlotCount(), 4);
    EXPECT_EQ(effects->GetRecord(3)->index, 3);
}

TEST_F(EffecterTest, AnEffectStopsAtItsLifeTimeAndIsFreedThreeSecondsLater)
{
    const int32_t index = PlayOnce(2.0f, 0.0f);
    ASSERT_EQ(index, 0);
    EXPECT_FLOAT_EQ(effects->GetRecord(index)->endTime, 5.0f);
    struct Step
    {
        float age;
        bool stopping, alive;
    };
    // One effect runs through all the steps, so their ages must ascend. They are multiples of 0.5,
    // which a float holds exactly, so the loop lands on each age without drift.
    const std::vector<Step> steps = {
        {0.5f, false, true}, {1.5f, false, true}, {2.0f, true, true}, {4.5f, true, true}, {5.0f, false, false}};
    float age = 0.0f;
    for (const Step& step : steps)
    {
        while (age < step.age)
        {
            effects->Update(0.5f);
            age += 0.5f;
        }
        EXPECT_EQ(effects->IsAlive(index), step.alive) << step.age;
        // At age 5 the slot is freed and GetRecord gives null, so the fields are read only while
        // the effect lives.
        if (step.alive)
        {
            EXPECT_EQ(effects->GetRecord(index)->stopping != 0, step.stopping) << step.age;
            EXPECT_FLOAT_EQ(effects->GetRecord(index)->age, step.age);
        }
    }
    // The freed slot was the last: the table shrank.
    EXPECT_EQ(effects->GetSlotCount(), 0);
}

// Only free slots at the end of the table are trimmed. Slot 0 ends at 1 s while slot 1 lives until
// 10 s; closing the gap would change the index that the owner of slot 1 holds.
TEST_F(EffecterTest, AFreedSlotInTheMiddleKeepsItsPlace)
{
    PlayOnce(1.0f, 1.0f);
    PlayOnce(9.0f, 10.0f);
    effects->Update(1.0f);
    EXPECT_EQ(effects->GetSlotCount(), 2);
    EXPECT_FALSE(effects->IsAlive(0));
    EXPECT_TRUE(effects->IsAlive(1));
    EXPECT_EQ(effects->GetRecord(0), nullptr);
}

TEST_F(EffecterTest, LoopingEffectsFinishOnlyOnceStopped)
{
    const int32_t loop = PlayLooping();
    for (int i = 0; i < 40; ++i)
        effects->Update(0.1f);
    EXPECT_FALSE(effects->IsFinished(loop));
    EXPECT_TRUE(effects->IsAlive(loop));

    effects->Stop(loop);
    const Effecter::Record* record = effects->GetRecord(loop);
    EXPECT_TRUE(effects->IsFinished(loop));
    EXPECT_EQ(record->looping, 0);
    EXPECT_FLOAT_EQ(record->lifeTime, 0.0f);
    // The stop sets the end 3 s past the current age: 4 + 3 = 7. The tolerance takes up the
    // rounding of forty additions of 0.1.
    const float end = record->endTime;
    EXPECT_NEAR(end, 7.0f, 1e-4f);
    // A second stop does not push the end back.
    effects->Update(1.0f);
    // The age is now 5, so a restarted end would be 8, and the 20 s of the fading stop below would
    // make it 25.
    effects->Stop(loop);
    EXPECT_FLOAT_EQ(effects->GetRecord(loop)->endTime, end);
    effects->StopWithFade(loop, 0, 20);
    EXPECT_FLOAT_EQ(effects->GetRecord(loop)->endTime, end);
}

TEST_F(EffecterTest, StopWithFadeEndsALoopAfterTheExtraSecondsAndClearsWithoutAFade)
{
    const int32_t loop = PlayLooping();
    effects->Update(1.0f);
    ASSERT_GT(effects->GetRecord(loop)->emitter->GetParticleCount(-1), 0);
    // A fade of 0 removes the living particles at once, while the slot stays until 1 + 5 = 6 s,
    // which the five updates below reach.
    effects->StopWithFade(loop, 0, 5);
    EXPECT_EQ(effects->GetRecord(loop)->emitter->GetParticleCount(-1), 0);
    EXPECT_FLOAT_EQ(effects->GetRecord(loop)->endTime, 6.0f);
    for (int i = 0; i < 5; ++i)
        effects->Update(1.0f);
    EXPECT_FALSE(effects->IsAlive(loop));
}

TEST_F(EffecterTest, InvalidIndicesAreIgnored)
{
    PlayOnce(2.0f, 0.0f);
    // The table has one slot, so these are the value of a failed Play, the first index past the
    // end, and one far beyond it. Such an index counts as finished and stopping, but not as alive.
    for (int32_t index : {-1, 1, 99})
    {
        effects->Stop(index);
        effects->StopWithFade(index, 30, 5);
        effects->SetPosition(index, vec2f(1.0f, 1.0f));
        effects->SetPositionStatic(index, vec2f(1.0f, 1.0f));
        effects->SetAngle(index, 90.0f);
        effects->Rewind(index, 1.0f);
        effects->Advance(index, 1.0f);
        effects->DrawEffect(index);
        EXPECT_TRUE(effects->IsFinished(index));
        EXPECT_TRUE(effects->IsStopping(index));
        EXPECT_FALSE(effects->IsAlive(index));
        EXPECT_EQ(effects->GetRecord(index), nullptr);
    }
    EXPECT_EQ(effects->GetSlotCount(), 1);
    EXPECT_FALSE(effects->IsFinished(0));
}

TEST_F(EffecterTest, RewindStopsAtTheFadeInTime)
{
    const int32_t index = PlayOnce(2.0f, 0.0f, 0.5f);
    effects->Update(1.5f);
    effects->Rewind(index, 0.25f);
    EXPECT_FLOAT_EQ(effects->GetRecord(index)->age, 1.25f);
    // Going back 2 s from 1.25 would give -0.75; the age is held at the fade-in time, 0.5, so the
    // effect does not fade in again.
    effects->Rewind(index, 2.0f);
    EXPECT_FLOAT_EQ(effects->GetRecord(index)->age, 0.5f);
    // Rewound every frame, the effect never reaches its life time.
    for (int i = 0; i < 10; ++i)
    {
        // Each pass goes from 0.5 to 1.5 and back to 0.5, staying below the life time of 2.
        effects->Update(1.0f);
        effects->Rewind(index, 1.0f);
    }
    EXPECT_EQ(effects->GetRecord(index)->stopping, 0);
}

TEST_F(EffecterTest, MovingCarriesItsParticlesOrOnlyTheEmitterAndSetsTheCullFlag)
{
    const int32_t index = PlayOnce(9.0f, 0.0f);
    effects->Update(0.1f);
    engParticleEmitterRef& emitter = *effects->GetRecord(index)->emitter;
    // PlayOnce starts with culling off, so the 1 below comes from SetPosition; SetPositionStatic
    // then clears it again.
    effects->SetPosition(index, vec2f(300.0f, 50.0f));
    EXPECT_EQ(effects->GetRecord(index)->cull, 1);
    EXPECT_EQ(emitter.GetPosition(), vec2f(300.0f, 50.0f));
    effects->SetPositionStatic(index, vec2f(400.0f, 60.0f));
    EXPECT_EQ(effects->GetRecord(index)->cull, 0);
    EXPECT_EQ(effects->GetRecord(index)->position, vec2f(400.0f, 60.0f));
    effects->SetAngle(index, 45.0f);
    EXPECT_FLOAT_EQ(emitter.GetAngle(), 45.0f);
}

TEST_F(EffecterTest, AdvanceRunsWholeTenthsOfASecond)
{
    const int32_t index = PlayOnce(9.0f, 0.0f);
    engParticleEmitterRef& emitter = *effects->GetRecord(index)->emitter;
    effects->Advance(index, 0.05f);
    EXPECT_FLOAT_EQ(emitter.GetClock(), 0.0f);
    // Three whole tenths fit into 0.35. The 0.05 of the call before is not carried over, or the
    // clock would show 0.4.
    effects->Advance(index, 0.35f);
    EXPECT_NEAR(emitter.GetClock(), 0.3f, 1e-5f);
    // Advance moves the emitter's clock but not the record's age, so it uses up none of the
    // effect's life.
    EXPECT_FLOAT_EQ(effects->GetRecord(index)->age, 0.0f);
}

TEST_F(EffecterTest, DrawFadesTheEffectsOfTheLayerAndLeavesManualOnesToTheirOwners)
{
    const vec2f at(0.0f, 0.0f);
    const int32_t fading = PlayOnce(2.0f, 0.0f, 1.0f, 2.0f);
    const int32_t manual = effects->Play("sparks", &at, false, true, 2.0f, 97, 1.0f, false, false, 0.0f, 0.0f);
    const int32_t other = effects->Play("sparks", &at, false, false, 2.0f, 13, 1.0f, false, false, 0.0f, 0.0f);
    effects->Update(0.25f);
    // Only the first effect fades: 0.25 s into a fade-in of 1 s gives alpha 0.25. The manual one
    // has the same layer and fade-in but keeps alpha 1, although Update still ages it.
    effects->Draw(vec2f(0.0f, 0.0f), 97);
    EXPECT_FLOAT_EQ(effects->GetRecord(fading)->emitter->GetAlpha(), 0.25f);
    EXPECT_FLOAT_EQ(effects->GetRecord(manual)->emitter->GetAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(effects->GetRecord(manual)->age, 0.25f);
    EXPECT_FLOAT_EQ(effects->GetRecord(other)->emitter->GetAlpha(), 1.0f);
    // Past its life time the effect fades out over its fade-out time: at age 3, half of 2 s.
    effects->Update(2.75f);
    // The alpha is 1 - (3 - 2) / 2 = 0.5. The slot is still there to be read because its end lies
    // at 2 + 3 = 5 s.
    effects->Draw(vec2f(0.0f, 0.0f), 97);
    EXPECT_FLOAT_EQ(effects->GetRecord(fading)->emitter->GetAlpha(), 0.5f);
}
} // namespace
