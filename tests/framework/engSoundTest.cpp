// Sound objects: one shared sample per file name, one channel per sound, channels given back when
// finished, music volume and fades, and objects that stay harmless without audio.
#include "framework/engSound.h"
#include "framework/engMusic.h"
#include "framework/engSample.h"
#include "framework/engSoundManager.h"
#include "tests/framework/AppTestSupport.h"
#include "tests/framework/FakeAudioEngine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The catalogue lives for the whole test program and keeps every sample it loaded, so each test
// (and each repetition of it) names its sounds inside a folder of its own.
class SoundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Counted before any name is built, and never set back, so a repeated test gets a new
        // folder and can't meet samples the catalogue kept from its last run.
        ++s_run;
        // The engine and its user folder are in place before the application is made; TearDown
        // takes the application down while the engine is still set.
        engSetEngine(&engine);
        engine.texts[ENG_USER_FOLDER] = Utf8ToWideString(dir.Path() + "/");
        app = std::make_unique<RecordingApp>();
        engLog::Instance()->SetLevelMask(engLog::kAllLevels);
        engLog::Instance()->AddListener(&heard);
    }
    void TearDown() override
    {
        // The log outlives the fixture, so it must let go of the collector, a member of this
        // object, before that is destroyed.
        engLog::Instance()->RemoveListener(&heard);
        app.reset();
        engSetEngine(nullptr);
    }
    engSoundManager* Catalogue() { return engSoundManager::Instance(); }
    static std::u16string Run() { return u"run" + Utf8ToWideString(std::to_string(s_run)) + u"/"; }

    FakeAudioEngine engine;
    testsupport::TempDir dir;
    std::unique_ptr<RecordingApp> app;
    LogCollector heard;
    static inline int s_run = 0;
};
} // namespace

TEST(engSoundManagerNames, AreOggFilesInLowerCase)
{
    // For "sfx/hit.OGG" the search for ".ogg" finds nothing, so the ending is added, and only then
    // does lower-casing turn the result into "sfx/hit.ogg.ogg". An empty name isn't refused; it
    // becomes the bare ending.
    const struct
    {
        std::u16string given, normal;
    } kCases[] = {
        {u"sfx/hit", u"sfx/hit.ogg"},
        {u"Sfx/Hit.ogg", u"sfx/hit.ogg"},
        {u"sfx/hit.OGG", u"sfx/hit.ogg.ogg"}, // the ending is searched before lower-casing
        {u"sfx/hit.ogg.ogg", u"sfx/hit.ogg.ogg"},
        {u"music/a.ogg.bak", u"music/a.ogg"}, // everything after the last ending goes
        {u"", u".ogg"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(engSoundManager::NormalizeName(c.given), c.normal) << WideToUtf8String(c.given);
}

TEST_F(SoundTest, NamesOfOneFileShareOneSample)
{
    // The catalogue still holds the samples of earlier tests, so only the growth can be checked,
    // not the total.
    size_t samples = Catalogue()->SampleCount();
    auto a = Catalogue()->LoadSound(Run() + u"Sfx/ShareHit");
    auto b = Catalogue()->LoadSound(WideToUtf8String(Run()) + "sfx/sharehit.ogg");
    auto c = Catalogue()->LoadSound(Run() + u"SFX/SHAREHIT");
    ASSERT_TRUE(a->IsLoaded() && b->IsLoaded() && c->IsLoaded());
    // The fake engine is new for each test and its list starts empty, so comparing the whole list
    // proves that the second and third name caused no load.
    EXPECT_EQ(engine.soundLoads, std::vector<std::u16string>{Run() + u"sfx/sharehit.ogg"}) << "one engine load";
    EXPECT_EQ(a->GetSample(), b->GetSample());
    EXPECT_EQ(a->GetSample(), c->GetSample());
    EXPECT_EQ(Catalogue()->SampleCount(), samples + 1);

    // This name differs from the others only in the case of its ending, yet it normalizes to
    // another file and therefore gets a sample of its own.
    auto other = Catalogue()->LoadSound(Run() + u"sfx/sharehit.OGG");
    EXPECT_NE(other->GetSample(), a->GetSample()) << "a different file: sfx/sharehit.ogg.ogg";
    EXPECT_EQ(engine.soundLoads.back(), Run() + u"sfx/sharehit.ogg.ogg");
}

TEST_F(SoundTest, ASoundHasOneChannelAtATime)
{
    auto sound = Catalogue()->LoadSound(Run() + u"sfx/channels");
    // Set while no channel exists: the value is stored, but the next Play() starts its channel at
    // pan 0. Only a call made during playback, as further down, reaches the engine.
    sound->SetPan(-0.5f);
    sound->Play(0.25f);
    const int first = sound->GetChannel();
    ASSERT_GE(first, 0);
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_FLOAT_EQ(engine.channels[first].volume, 0.25f);
    EXPECT_FLOAT_EQ(engine.channels[first].pan, 0.0f) << "the pan is not applied to a new channel";

    // Playing again replaces the channel instead of adding one, so a sound can't overlap itself;
    // overlapping needs a second sound object on the same sample.
    sound->Play();
    const int second = sound->GetChannel();
    EXPECT_NE(second, first);
    EXPECT_TRUE(engine.channels[first].released) << "the first channel is given back before the second starts";
    EXPECT_FLOAT_EQ(engine.channels[second].volume, 0.25f) << "Play() keeps the volume";
    EXPECT_EQ(engine.LiveChannels(), 1);

    // Setters reach the playing channel and are kept; neither clamps.
    sound->SetVolume(1.5f);
    // The pan of 0.75 arrives because a channel is live now, unlike the -0.5 set before the first
    // Play().
    sound->SetPan(0.75f);
    EXPECT_FLOAT_EQ(engine.channels[second].volume, 1.5f);
    EXPECT_FLOAT_EQ(engine.channels[second].pan, 0.75f);
    EXPECT_FLOAT_EQ(sound->GetVolume(), 1.5f);
    EXPECT_FLOAT_EQ(sound->GetPan(), 0.75f);

    sound->Stop();
    EXPECT_EQ(sound->GetChannel(), -1);
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_EQ(engine.LiveChannels(), 0);
    sound->Stop(); // a second stop has nothing to give back
    EXPECT_EQ(engine.LiveChannels(), 0);
}

TEST_F(SoundTest, AFinishedSoundGivesItsChannelBackAtTheNextUpdate)
{
    auto done = Catalogue()->LoadSound(Run() + u"sfx/finishes");
    auto still = Catalogue()->LoadSound(Run() + u"sfx/goes_on");
    done->Play();
    still->Play();
    const int channel = done->GetChannel();
    // Ends the channel on the engine's side only. The sound isn't told; it keeps the number until
    // the catalogue's update finds the channel finished.
    engine.Finish(channel);
    EXPECT_EQ(done->GetChannel(), channel) << "kept until the catalogue's update";

    Catalogue()->Update();
    EXPECT_EQ(done->GetChannel(), -1);
    EXPECT_FALSE(done->IsPlaying());
    EXPECT_TRUE(engine.channels[channel].released);
    EXPECT_TRUE(still->IsPlaying());
    EXPECT_GE(still->GetChannel(), 0);
}

TEST_F(SoundTest, ADeletedSoundStopsAndLeavesTheCatalogue)
{
    // Sounds are counted relative to this start value, since the catalogue is shared by the whole
    // program.
    const size_t registered = Catalogue()->SoundCount();
    auto sound = Catalogue()->LoadSound(Run() + u"sfx/deleted");
    EXPECT_EQ(Catalogue()->SoundCount(), registered + 1);
    sound->Play();
    const int channel = sound->GetChannel();
    // The pointer is kept past the sound's end on purpose: the sample belongs to the catalogue,
    // and the next sound of that name must get the very same one.
    engSample* sample = sound->GetSample();
    sound.reset();
    EXPECT_TRUE(engine.channels[channel].released);
    EXPECT_EQ(Catalogue()->SoundCount(), registered);
    Catalogue()->Update(); // must not reach the deleted sound

    // Released, a sound is empty but still harmless; the sample stays for the next sound.
    auto again = Catalogue()->LoadSound(Run() + u"sfx/deleted");
    EXPECT_EQ(again->GetSample(), sample);
    // Release() takes the sound off the catalogue's list while the object itself lives on, which
    // is why the count below is back at its start value although "again" still exists.
    again->Release();
    EXPECT_FALSE(again->IsLoaded());
    EXPECT_EQ(again->GetSample(), nullptr);
    again->Play();
    EXPECT_FALSE(again->IsPlaying());
    EXPECT_EQ(Catalogue()->SoundCount(), registered);
}

TEST_F(SoundTest, SoundsMadeAndDeletedInAnyOrderAreEachReachedByTheUpdate)
{
    // Sounds come and go out of order, more at once than the catalogue keeps spare room for; after
    // each round every live sound is listed once and a finished one gives its channel back.
    const size_t registered = Catalogue()->SoundCount();
    std::vector<std::unique_ptr<engSound>> live;
    for (int round = 0; round < 6; ++round)
    {
        SCOPED_TRACE(round);
        for (int i = 0; i < 25; ++i)
        {
            // All sounds share one name and so one sample; what this test strains is the
            // catalogue's list of sounds, not loading.
            live.push_back(Catalogue()->LoadSound(Run() + u"sfx/churn"));
            live.back()->Play();
        }
        // Every other one of the second half goes.
        for (size_t i = live.size() / 2; i < live.size(); i += 2)
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(i));
        // Each erase moves the later sounds down by one before i grows by 2. In the first round,
        // with 25 sounds, those first at 12, 15, 18, 21 and 24 go and 20 stay, so removals hit the
        // middle of the list as well as its end.
        ASSERT_EQ(Catalogue()->SoundCount(), registered + live.size());
        // The guard keeps Finish() from being called with -1, the number of a sound that has no
        // channel.
        for (const std::unique_ptr<engSound>& sound : live)
            if (sound->GetChannel() >= 0)
                engine.Finish(sound->GetChannel());
        Catalogue()->Update();
        for (const std::unique_ptr<engSound>& sound : live)
            EXPECT_EQ(sound->GetChannel(), -1);
        // The survivors start again, so the next round finishes old and new sounds together, and a
        // sound that lost its place in the list would keep its channel and be noticed.
        for (const std::unique_ptr<engSound>& sound : live)
            sound->Play();
    }
    live.clear();
    EXPECT_EQ(Catalogue()->SoundCount(), registered);
    // With every sound of the test gone, the update must not reach an entry left over from one of
    // them.
    Catalogue()->Update();
}

TEST_F(SoundTest, AnUnloadedSampleIsFetchedAgainWhenPlayed)
{
    auto sound = Catalogue()->LoadSound(Run() + u"sfx/reload");
    engSample* sample = sound->GetSample();
    const int first = sample->GetHandle();
    // Unloading gives the engine's handle back but keeps the sample object and its name. That is
    // why IsLoaded() stays true while IsPrecached() turns false, and why the sound can still be
    // played.
    sample->Unload();
    EXPECT_FALSE(sample->IsPrecached());
    EXPECT_TRUE(sample->IsLoaded());
    EXPECT_EQ(engine.releasedSamples.back(), first);

    // Play() fetches the sample again under its normalized name and gets a new handle, so a handle
    // read before Unload() must not be used afterwards.
    sound->Play();
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_TRUE(sample->IsPrecached());
    EXPECT_NE(sample->GetHandle(), first);
    EXPECT_EQ(engine.soundLoads.back(), Run() + u"sfx/reload.ogg");

    // When the file is gone by then, nothing plays.
    sound->Stop();
    // Without this second unload the sample would still be in the engine and would play even
    // though its file is missing.
    sample->Unload();
    engine.missing.insert(Run() + u"sfx/reload.ogg");
    sound->Play();
    EXPECT_FALSE(sound->IsPlaying());
    // Both calls need the sample in the engine and fail with their own empty value, nullptr or -1,
    // when it can't be fetched.
    EXPECT_EQ(sample->CreateSound(), nullptr);
    EXPECT_EQ(sample->CreateChannel(), -1);
}

TEST_F(SoundTest, AMissingFileGivesAnEmptySoundAndAWarningEachTime)
{
    engine.missing.insert(Run() + u"sfx/absent.ogg");
    const size_t samples = Catalogue()->SampleCount();
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        // Cleared for each attempt, so that exactly one warning is counted per failed load. The
        // warning names the normalized file, not the spelling "sfx/Absent" that was asked for.
        heard.lines.clear();
        auto sound = Catalogue()->LoadSound(Run() + u"sfx/Absent");
        ASSERT_NE(sound, nullptr);
        EXPECT_FALSE(sound->IsLoaded());
        sound->Play();
        EXPECT_FALSE(sound->IsPlaying());
        ASSERT_EQ(heard.lines.size(), 1u);
        EXPECT_EQ(heard.lines[0],
                  std::make_pair(int32_t(engLogWarning), u"Can't load sound '" + Run() + u"sfx/absent.ogg'"));
    }
    EXPECT_EQ(engine.soundLoads.size(), 2u) << "a failed name is tried again";
    // A failed load leaves no sample behind; an empty entry kept under this name would block the
    // later load that succeeds.
    EXPECT_EQ(Catalogue()->SampleCount(), samples);

    // Once the file is there, the same name loads.
    engine.missing.clear();
    EXPECT_TRUE(Catalogue()->LoadSound(Run() + u"sfx/absent")->IsLoaded());
}

// The game starts its sounds by UTF-8 names, the same ones again and again: each start of a name
// met before shares its sample, a name in other letter case too, and a name that failed is tried
// again each time until its file is there.
TEST_F(SoundTest, Utf8NamesShareTheirSampleAndAFailedOneIsTriedAgain)
{
    const std::string run = WideToUtf8String(Run());
    auto first = Catalogue()->LoadSound(run + "sfx/Step");
    auto again = Catalogue()->LoadSound(run + "sfx/Step");
    auto upper = Catalogue()->LoadSound(run + "SFX/STEP.ogg");
    ASSERT_TRUE(first->IsLoaded() && again->IsLoaded() && upper->IsLoaded());
    EXPECT_EQ(engine.soundLoads, std::vector<std::u16string>{Run() + u"sfx/step.ogg"}) << "one engine load";
    EXPECT_EQ(again->GetSample(), first->GetSample());
    EXPECT_EQ(upper->GetSample(), first->GetSample());
    // Sharing stops at the sample: volume, pan and channel belong to the separate sound objects.
    EXPECT_NE(again.get(), first.get()) << "each start has a sound of its own";

    engine.missing.insert(Run() + u"sfx/late.ogg");
    EXPECT_FALSE(Catalogue()->LoadSound(run + "sfx/late")->IsLoaded());
    EXPECT_FALSE(Catalogue()->LoadSound(run + "sfx/late")->IsLoaded());
    engine.missing.clear();
    EXPECT_TRUE(Catalogue()->LoadSound(run + "sfx/late")->IsLoaded());
    // One load for the three names of "step", two failed ones for "late" and the one that succeeds
    // make 4.
    EXPECT_EQ(engine.soundLoads.size(), 4u) << "the failed name was tried each time";
}

TEST_F(SoundTest, WithoutAudioEveryCallIsHarmless)
{
    // The first round has an engine that reports no audio, the second has no engine at all.
    // Loading must still return objects in both, so callers needn't test for null.
    for (bool withEngine : {true, false})
    {
        engine.noAudio = true;
        if (!withEngine)
            engSetEngine(nullptr);
        // Both counts are compared further down while the sound still exists, which shows that a
        // sound without a sample isn't entered in the catalogue.
        const size_t samples = Catalogue()->SampleCount();
        const size_t sounds = Catalogue()->SoundCount();
        auto sound = Catalogue()->LoadSound(Run() + u"sfx/silent");
        auto music = Catalogue()->LoadMusic(u"music/silent.ogg");
        ASSERT_NE(sound, nullptr);
        ASSERT_NE(music, nullptr);
        EXPECT_FALSE(sound->IsLoaded());
        EXPECT_FALSE(music->IsLoaded());

        sound->Play(0.5f);
        sound->SetPan(1.0f);
        EXPECT_FALSE(sound->IsPlaying());
        EXPECT_EQ(sound->GetChannel(), -1);
        sound->Stop();
        sound->Update();
        engSound::SetMasterVolume(0.3f);
        music->Play(true);
        music->SetPaused(true);
        music->FadeOut(1.0f);
        EXPECT_FALSE(music->IsPlaying());
        EXPECT_FALSE(music->IsPaused());
        EXPECT_EQ(music->GetPosition(), 0.0f);
        EXPECT_EQ(music->GetLength(), 0.0f);
        music->Stop();
        Catalogue()->Update();

        EXPECT_EQ(Catalogue()->SampleCount(), samples);
        EXPECT_EQ(Catalogue()->SoundCount(), sounds);
        // These lists belong to the fake engine; being empty, they show that the calls stopped
        // before reaching it.
        EXPECT_TRUE(engine.soundLoads.empty());
        EXPECT_TRUE(engine.plays.empty());
        EXPECT_TRUE(engine.streams.empty());
        EXPECT_TRUE(heard.lines.empty()) << "no audio is not worth a warning";
        // Set back for the next round and for TearDown, which takes the application down with an
        // engine in place.
        engSetEngine(&engine);
    }
}

TEST_F(SoundTest, MasterVolumeGoesToTheEngine)
{
    engSound::SetMasterVolume(0.4f);
    EXPECT_FLOAT_EQ(engine.masterVolume, 0.4f);
}

TEST_F(SoundTest, MusicVolumeIsClampedAndFadesLeaveItAsItIs)
{
    auto music = Catalogue()->LoadMusic(std::string("music/Theme"));
    ASSERT_TRUE(music->IsLoaded());
    const int handle = music->GetHandle();
    // This reference is read even after the music object is gone: the fake engine keeps the entry
    // and only marks it as released.
    FakeAudioEngine::Stream& stream = engine.streams[handle];
    EXPECT_EQ(stream.name, u"music/Theme") << "music names are used as given";

    music->SetVolume(1.7f);
    EXPECT_FLOAT_EQ(music->GetVolume(), 1.0f);
    EXPECT_FLOAT_EQ(stream.volume, 1.0f);
    // The arguments are volume, loop and start position. Music pulls the volume into 0 to 1, so
    // 1.7 became 1 and -0.5 becomes 0, whereas a sound passes 1.5 on unchanged.
    music->Play(-0.5f, false, 2.0f);
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_FLOAT_EQ(stream.volume, 0.0f);
    EXPECT_FLOAT_EQ(stream.start, 2.0f);
    EXPECT_FALSE(stream.loop);

    music->SetVolume(0.6f);
    music->FadeOut(2.0f);
    EXPECT_FLOAT_EQ(stream.slideTo, 0.0f);
    EXPECT_FLOAT_EQ(stream.slideSeconds, 2.0f);
    EXPECT_FLOAT_EQ(music->GetVolume(), 0.6f) << "a fade keeps the stored volume";
    // The target comes first, then the seconds. A target of 3 is clamped to 1, just as a set
    // volume is.
    music->FadeTo(3.0f, 0.5f);
    EXPECT_FLOAT_EQ(stream.slideTo, 1.0f);
    // Played without a volume, the stream gets the stored 0.6 again, not the level the fades were
    // heading for, and starts from the beginning.
    music->Play(true);
    EXPECT_FLOAT_EQ(stream.volume, 0.6f);
    EXPECT_FLOAT_EQ(stream.start, 0.0f);
    EXPECT_TRUE(stream.loop);

    music->SetPaused(true);
    EXPECT_TRUE(music->IsPaused());
    EXPECT_TRUE(stream.paused);
    music->SetPaused(false);
    EXPECT_FALSE(stream.paused);
    // Paused once more so that Stop() has a pause to end; otherwise the next check would pass
    // without proving anything.
    music->SetPaused(true);
    music->Stop();
    EXPECT_FALSE(music->IsPaused()) << "stopping ends a pause";
    EXPECT_FALSE(music->IsPlaying());
    // Position and length can still be read after Stop(), because the stream stays open until the
    // music is released or deleted.
    EXPECT_FLOAT_EQ(music->GetPosition(), 1.5f);
    EXPECT_FLOAT_EQ(music->GetLength(), 3.0f);

    music.reset();
    EXPECT_TRUE(stream.released);
}

TEST_F(SoundTest, EveryMusicLoadOpensItsOwnStream)
{
    auto a = Catalogue()->LoadMusic(u"music/own");
    auto b = Catalogue()->LoadMusic(u"music/own");
    EXPECT_NE(a->GetHandle(), b->GetHandle());
    // Music shares nothing between objects, unlike sounds of one name, so releasing one must leave
    // the other's stream open.
    a->Release();
    EXPECT_FALSE(a->IsLoaded());
    EXPECT_TRUE(engine.streams[b->GetHandle()].released == false);

    engine.missing.insert(u"music/none.ogg");
    auto none = Catalogue()->LoadMusic(u"music/none.ogg");
    EXPECT_FALSE(none->IsLoaded());
    none->SetVolume(0.25f);
    EXPECT_FLOAT_EQ(none->GetVolume(), 0.25f) << "kept even without a stream";
    EXPECT_TRUE(heard.Heard(u"Can't load music 'music/none.ogg'"));
}
