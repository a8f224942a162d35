// Playing catalogue sounds on the real mixer: the quiet time, instance limits and replacement,
// volume and pan by the position in the view, sequences and loops, fades, pause, the hold flag and
// the sounds recorded for the peers.
#include "tests/Game/render/SoundTestSupport.h"

#include "core/NetNotifyFlag.h"
#include "framework/engMusic.h"
#include "tests/support/TempDir.h"

using soundtest::SoundTest;

namespace
{
// Samples of several seconds, so that the mixer never ends one before the test looks at it.
constexpr const char* kTestSounds = R"(
    <sound name="tick" file="sounds/menu_theme.ogg" />
    <sound name="pair" file="sounds/menu_theme.ogg" properties="count=2" />
    <sound name="swap" file="sounds/menu_theme.ogg" properties="count=2,replace" />
    <sound name="three" file="sounds/menu_theme.ogg" properties="count" />
    <sound name="none" file="sounds/menu_theme.ogg" properties="count=0" />
    <sound name="near" file="sounds/menu_theme.ogg" properties="distance=1" />
    <sound name="wide" file="sounds/menu_theme.ogg" properties="distance=1|0.5" />
    <sound name="quiet" file="sounds/menu_theme.ogg" properties="volume=0.5" />
    <sound name="later" file="sounds/menu_theme.ogg" properties="time=1.5" />
    <sound name="steps" file="sounds/day_theme.ogg,sounds/night_theme.ogg" properties="seq=3" />
    <sound name="stepsloop" file="sounds/day_theme.ogg,sounds/night_theme.ogg" properties="seq=3,loop=5" />
    <sound name="looped" file="sounds/menu_theme.ogg" properties="loop" />
    <sound name="wind" file="sounds/wind.ogg" properties="ambient,loop,volume=0.8" />
    <sound name="theme" file="sounds/menu_theme.ogg" properties="ambient,music,loop" />
    <sound name="missing" file="sounds/none_such.ogg" />
    <sound name="nofile" />
)";
} // namespace

TEST_F(SoundTest, DuringTheQuietTimeOnlyAmbientEntriesStart)
{
    Sounds* sounds = Sounds::Instance();
    EXPECT_FALSE(sounds->Play(String("click"), vec2f(), vec2f()));
    Ref<SoundInstance> wind = sounds->Play(String("ambient_wind"), vec2f(), vec2f());
    ASSERT_TRUE(wind);
    EXPECT_EQ(wind->GetState(), SoundInstance::kFadingIn);
    ASSERT_NE(wind->GetStreamPlayer(), nullptr);
    EXPECT_TRUE(wind->GetStreamPlayer()->IsPlaying());
    sounds->Update(1.5f);
    EXPECT_FALSE(sounds->Play(String("click"), vec2f(), vec2f()));
    sounds->Update(0.5f);
    Ref<SoundInstance> click = sounds->Play(String("click"), vec2f(), vec2f());
    ASSERT_TRUE(click);
    EXPECT_EQ(click->GetState(), SoundInstance::kPlaying);
    EXPECT_TRUE(click->GetSamplePlayer()->IsPlaying());
}

TEST_F(SoundTest, PlaysAreRefusedForUnknownHeldAndUnloadableSounds)
{
    Sounds* sounds = UseCatalogue(kTestSounds);
    EXPECT_FALSE(sounds->Play(String("unknown"), vec2f(), vec2f()));
    EXPECT_FALSE(sounds->PlaySound(nullptr, vec2f(), vec2f()));
    EXPECT_FALSE(sounds->Play(String("nofile"), vec2f(), vec2f()));
    EXPECT_FALSE(sounds->NewInstance(nullptr));

    sounds->SetHold(true);
    EXPECT_FALSE(sounds->Play(String("tick"), vec2f(), vec2f()));
    sounds->Clear();
    EXPECT_FALSE(sounds->IsHeld());
    EXPECT_TRUE(sounds->Play(String("tick"), vec2f(), vec2f()));

    // A file the mixer cannot load gives a stopped instance that the next update drops.
    Ref<SoundInstance> missing = sounds->Play(String("missing"), vec2f(), vec2f());
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->GetState(), SoundInstance::kStopped);
    EXPECT_EQ(sounds->GetLive().size(), 2u);
    sounds->Update(kFrame);
    EXPECT_FALSE(sounds->IsLive(missing.Get()));
    EXPECT_EQ(missing->GetName(), "missing");
}

TEST_F(SoundTest, TheCountLimitRefusesOrReplaces)
{
    Sounds* sounds = UseCatalogue(kTestSounds);
    // A limit of 0 refuses only while some sound plays: the first play starts.
    ASSERT_TRUE(sounds->GetLive().empty());
    EXPECT_TRUE(sounds->Play(String("none"), vec2f(), vec2f()));
    EXPECT_FALSE(sounds->Play(String("none"), vec2f(), vec2f()));
    EXPECT_FALSE(sounds->Play(String("none"), vec2f(), vec2f()));
    const struct
    {
        const char* name;
        int allowed;
    } kLimits[] = {{"pair", 2}, {"three", 3}};
    for (const auto& limit : kLimits)
    {
        for (int i = 0; i < limit.allowed; ++i)
            EXPECT_TRUE(sounds->Play(String(limit.name), vec2f(), vec2f())) << limit.name << " " << i;
        EXPECT_FALSE(sounds->Play(String(limit.name), vec2f(), vec2f())) << limit.name;
    }

    Ref<SoundInstance> first = sounds->Play(String("swap"), vec2f(), vec2f());
    Ref<SoundInstance> second = sounds->Play(String("swap"), vec2f(), vec2f());
    Ref<SoundInstance> third = sounds->Play(String("swap"), vec2f(), vec2f());
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->GetState(), SoundInstance::kFadingOut);
    EXPECT_FLOAT_EQ(first->GetFadeTime(), 0.5f);
    EXPECT_EQ(second->GetState(), SoundInstance::kFadingOut);
    EXPECT_EQ(third->GetState(), SoundInstance::kPlaying);
    sounds->Update(0.5f);
    EXPECT_EQ(first->GetState(), SoundInstance::kStopped);
    EXPECT_FALSE(first->GetSamplePlayer()->IsPlaying());
    sounds->Update(kFrame);
    EXPECT_FALSE(sounds->IsLive(first.Get()));
    EXPECT_TRUE(sounds->IsLive(third.Get()));
}

TEST_F(SoundTest, VolumeAndPanFollowThePositionInTheView)
{
    Sounds* sounds = UseCatalogue(kTestSounds);
    const struct
    {
        const char* name;
        vec2f position;
        vec2f reach;
        float volume;
        float pan;
    } kCases[] = {
        // (0, 0) is not positioned: full volume in the middle.
        {"near", {0.0f, 0.0f}, {0.0f, 0.0f}, 1.0f, 0.0f},
        {"near", {kCentreX, kCentreY}, {0.0f, 0.0f}, 1.0f, 0.0f},
        {"near", {kCentreX + 250.0f, kCentreY}, {0.0f, 0.0f}, 0.75f, 0.5f},
        {"near", {kCentreX - 500.0f + 1.0f, kCentreY}, {0.0f, 0.0f}, 0.501f, -0.998f},
        {"near", {kCentreX + 1000.0f, kCentreY}, {0.0f, 0.0f}, 0.0f, 1.0f},
        {"near", {kCentreX, kCentreY + 300.0f}, {0.0f, 0.0f}, 0.5f, 0.0f},
        // "distance" 1|0.5: 1000 x 300 units; the nearer edge counts.
        {"wide", {kCentreX, kCentreY + 150.0f}, {0.0f, 0.0f}, 0.5f, 0.0f},
        {"wide", {kCentreX, kCentreY + 300.0f}, {0.0f, 0.0f}, 0.0f, 0.0f},
        // The caller's reach replaces the entry's distance.
        {"near", {kCentreX + 100.0f, kCentreY}, {200.0f, 200.0f}, 0.5f, 0.2f},
        // No distance and no reach: heard everywhere.
        {"tick", {kCentreX + 3000.0f, kCentreY}, {0.0f, 0.0f}, 1.0f, 1.0f},
        {"quiet", {kCentreX, kCentreY}, {0.0f, 0.0f}, 0.5f, 0.0f},
    };
    for (const auto& c : kCases)
    {
        Ref<SoundInstance> instance = sounds->Play(String(c.name), c.position, c.reach);
        ASSERT_TRUE(instance) << c.name;
        EXPECT_NEAR(instance->GetCurrentVolume(), c.volume, 1e-3f)
            << c.name << " " << c.position.x << "," << c.position.y;
        EXPECT_NEAR(instance->GetSamplePlayer()->GetVolume(), c.volume, 1e-3f) << c.name;
        EXPECT_NEAR(sounds->ComputePan(instance.Get()), c.pan, 1e-3f) << c.name << " " << c.position.x;
        EXPECT_NEAR(engine->GetSoundChannelVolume(instance->GetSamplePlayer()->GetChannel()), c.volume, 1e-3f)
            << c.name;
        sounds->Clear();
    }
    // The camera offset moves the view over the world.
    world.cameraOffset = {-250.0f, 0.0f};
    Ref<SoundInstance> moved = sounds->Play(String("near"), vec2f(kCentreX + 250.0f, kCentreY), vec2f());
    EXPECT_NEAR(moved->GetCurrentVolume(), 1.0f, 1e-3f);
}

TEST_F(SoundTest, OutOfCloseZoomPositionedSoundsSlideToSilence)
{
    Sounds* sounds = UseCatalogue(kTestSounds);
    Ref<SoundInstance> placed = sounds->Play(String("near"), vec2f(kCentreX + 400.0f, kCentreY), vec2f());
    Ref<SoundInstance> loose = sounds->Play(String("tick"), vec2f(), vec2f());
    ASSERT_TRUE(placed && loose);
    EXPECT_NEAR(placed->GetCurrentVolume(), 0.6f, 1e-3f);
    Scale::Instance()->SetIndex(3); // zoom 0.3
    engine->SetFrameTime(0.25f);
    const float kSlide[] = {0.35f, 0.1f, 0.0f, 0.0f};
    for (float expected : kSlide)
    {
        sounds->Update(0.25f);
        EXPECT_NEAR(placed->GetCurrentVolume(), expected, 1e-3f);
        EXPECT_NEAR(placed->GetSamplePlayer()->GetPan(), 0.0f, 1e-6f);
        EXPECT_NEAR(loose->GetCurrentVolume(), 1.0f, 1e-6f);
    }
}

TEST_F(SoundTest, AmbientEntriesFollowTheAmbientSettingAndFadeBeyondTheView)
{
    Sounds* sounds = UseCatalogue(kTestSounds);
    sounds->ambientVolume = 1.0f;
    sounds->musicVolume = 0.5f;
    Sound* wind = sounds->Find(String("wind"));
    const struct
    {
        vec2f position;
        float volume;
    } kCases[] = {
        // Inside the view: ambient volume x 0.4 x the base volume 0.8.
        {{kCentreX + 500.0f, kCentreY}, 0.32f},
        {{kCentreX - 200.0f, kCentreY + 300.0f}, 0.32f},
        // 0.45 view widths beyond the edge: half.
        {{kCentreX + 500.0f + 450.0f, kCentreY}, 0.16f},
        // 0.9 view widths beyond it: silent.
        {{kCentreX + 500.0f + 900.0f, kCentreY}, 0.0f},
    };
    for (const auto& c : kCases)
    {
        Ref<SoundInstance> instance = sounds->NewInstance(wind);
        instance->SetPosition(c.position);
        EXPECT_NEAR(sounds->ComputeVolume(instance.Get()), c.volume, 1e-3f) << c.position.x << "," << c.position.y;
        sounds->RemoveInstance(instance.Get());
    }
    // Music follows the music setting and ignores the position.
    Ref<SoundInstance> theme = sounds->Play(String("theme"), vec2f(kCentreX + 5000.0f, kCentreY), vec2f());
    ASSERT_TRUE(theme);
    EXPECT_TRUE(theme->IsMusic());
    // A frame of a second lets the volume reach its target at once.
    engine->SetFrameTime(1.0f);
    EXPECT_EQ(theme->GetState(), SoundInstance::kFadingIn);
    sounds->Update(2.0f);
    EXPECT_EQ(theme->GetState(), SoundInstance::kPlaying);
    sounds->Update(kFrame);
    EXPECT_NEAR(theme->GetStreamPlayer()->GetVolume(), 0.2f, 1e-3f);
    // Out of ordinary play, a positioned ambience falls silent.
    Ref<SoundInstance> placed = sounds->NewInstance(wind);
    placed->SetPosition(vec2f(kCentreX, kCentreY));
    sounds->SetGameState(15, false);
    EXPECT_NEAR(sounds->ComputeVolume(placed.Get()), 0.0f, 1e-6f);
}

TEST_F(SoundTest, ASequencePlaysItsCountThenStopsOrPausesAndRepeats)
{
    Sounds* sounds = UseCatalogue(kTestSounds);
    for (const char* name : {"steps", "stepsloop"})
    {
        Ref<SoundInstance> steps = sounds->Play(String(name), vec2f(), vec2f());
        ASSERT_TRUE(steps) << name;
        for (int play = 1; play <= 2; ++play)
        {
            FinishSample(steps.Get());
            sounds->Update(kFrame);
            EXPECT_EQ(steps->GetState(), SoundInstance::kWaiting) << name << " " << play;
            EXPECT_FLOAT_EQ(steps->GetTimer(), 0.0f);
            sounds->Update(kFrame);
            // Started again with a newly chosen file, the count kept.
            EXPECT_EQ(steps->GetState(), SoundInstance::kPlaying) << name << " " << play;
            EXPECT_EQ(steps->GetRepeatCount(), play) << name;
            EXPECT_TRUE(steps->GetSamplePlayer()->IsPlaying()) << name << " " << play;
        }
        FinishSample(steps.Get());
        sounds->Update(kFrame);
    }
    // Three plays, then the plain sequence stops ...
    EXPECT_EQ(sounds->GetLive().size(), 1u);
    // ... and the looping one pauses 5 seconds before the next three.
    SoundInstance* looped = sounds->GetLive().front().Get();
    EXPECT_EQ(looped->GetName(), "stepsloop");
    EXPECT_EQ(looped->GetState(), SoundInstance::kWaiting);
    EXPECT_FLOAT_EQ(looped->GetTimer(), 5.0f);
    EXPECT_EQ(looped->GetRepeatCount(), 0);
    sounds->Update(4.9f);
    EXPECT_EQ(looped->GetState(), SoundInstance::kWaiting);
    sounds->Update(0.2f);
    EXPECT_EQ(looped->GetState(), SoundInstance::kPlaying);
    FinishSample(looped);
    sounds->Update(kFrame);
    EXPECT_EQ(looped->GetRepeatCount(), 1);
}

TEST_F(SoundTest, LoopsRestartSamplesAndStreamsLoopByThemselves)
{
    Sounds* sounds = UseCatalogue(kTestSounds);
    Ref<SoundInstance> looped = sounds->Play(String("looped"), vec2f(), vec2f());
    ASSERT_TRUE(looped);
    FinishSample(looped.Get());
    sounds->Update(kFrame);
    EXPECT_EQ(looped->GetState(), SoundInstance::kPlaying);
    EXPECT_TRUE(looped->GetSamplePlayer()->IsPlaying());

    Ref<SoundInstance> wind = sounds->Play(String("wind"), vec2f(), vec2f());
    ASSERT_TRUE(wind);
    for (int i = 0; i < 200; ++i)
    {
        sounds->Update(0.05f);
        ASSERT_NE(wind->GetState(), SoundInstance::kWaiting) << i;
    }
    EXPECT_EQ(wind->GetState(), SoundInstance::kPlaying);
    EXPECT_TRUE(wind->GetStreamPlayer()->IsPlaying());
}

TEST_F(SoundTest, StoppingAndFadingInstances)
{
    Sounds* sounds = UseCatalogue(kTestSounds);
    Ref<SoundInstance> waiting = sounds->Play(String("later"), vec2f(), vec2f());
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->GetState(), SoundInstance::kWaiting);
    EXPECT_FLOAT_EQ(waiting->GetTimer(), 1.5f);
    EXPECT_FALSE(waiting->GetSamplePlayer()->IsPlaying());
    waiting->Stop(0.0f);
    EXPECT_EQ(waiting->GetState(), SoundInstance::kStopped);

    Ref<SoundInstance> fading = sounds->Play(String("later"), vec2f(), vec2f());
    fading->Stop(1.5f);
    EXPECT_EQ(fading->GetState(), SoundInstance::kFadingOut);
    EXPECT_TRUE(fading->IsFading());
    EXPECT_FLOAT_EQ(fading->GetFadeTime(), 1.5f);
    sounds->Update(0.75f);
    EXPECT_NEAR(fading->GetCurrentVolume(), 0.5f, 1e-3f);
    sounds->Update(0.75f);
    EXPECT_EQ(fading->GetState(), SoundInstance::kStopped);

    // A delayed sound starts once its delay has run out.
    Ref<SoundInstance> delayed = sounds->Play(String("later"), vec2f(), vec2f());
    sounds->Update(1.0f);
    EXPECT_EQ(delayed->GetState(), SoundInstance::kWaiting);
    sounds->Update(0.5f);
    EXPECT_EQ(delayed->GetState(), SoundInstance::kPlaying);
    EXPECT_TRUE(delayed->GetSamplePlayer()->IsPlaying());

    // Kept instances stay in the list when stopped; RemoveInstance takes them out.
    Ref<SoundInstance> kept = sounds->CreateInstance(String("tick"));
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->IsAutoRemove());
    kept->Start(vec2f(), 0.0f, false);
    sounds->StopInstance(kept.Get());
    sounds->Update(kFrame);
    EXPECT_TRUE(sounds->IsLive(kept.Get()));
    sounds->RemoveInstance(kept.Get());
    EXPECT_FALSE(sounds->IsLive(kept.Get()));

    // Fading by name reaches every live instance of the entry.
    Ref<SoundInstance> a = sounds->Play(String("tick"), vec2f(), vec2f());
    Ref<SoundInstance> b = sounds->Play(String("TICK"), vec2f(), vec2f());
    sounds->FadeOutByName(HashString("Tick"), 2.0f);
    EXPECT_EQ(a->GetState(), SoundInstance::kFadingOut);
    EXPECT_EQ(b->GetState(), SoundInstance::kFadingOut);
    EXPECT_FLOAT_EQ(b->GetFadeTime(), 2.0f);
}

TEST_F(SoundTest, WhilePausedAFinishedSampleWaitsForThePauseToEnd)
{
    Sounds* sounds = UseCatalogue(kTestSounds);
    Ref<SoundInstance> tick = sounds->Play(String("tick"), vec2f(), vec2f());
    ASSERT_TRUE(tick);
    FinishSample(tick.Get());
    sounds->SetGameState(0, true);
    sounds->Update(kFrame);
    EXPECT_EQ(tick->GetState(), SoundInstance::kPlaying);
    EXPECT_TRUE(sounds->IsLive(tick.Get()));
    sounds->SetGameState(0, false);
    sounds->Update(kFrame);
    EXPECT_EQ(tick->GetState(), SoundInstance::kStopped);
    sounds->Update(kFrame);
    EXPECT_FALSE(sounds->IsLive(tick.Get()));
}

TEST_F(SoundTest, TheUpdateSetsTheMasterVolumeFromTheSoundSetting)
{
    Sounds* sounds = UseCatalogue(kTestSounds);
    sounds->soundVolume = 0.5f;
    sounds->Update(kFrame);
    EXPECT_FLOAT_EQ(engine->GetSoundVolume(), 0.2f);
}

TEST_F(SoundTest, PositionedSoundsOfANetworkedGameAreRecordedForThePeers)
{
    Sounds* sounds = UseCatalogue(
        kTestSounds +
        std::string(R"(<sound name="far_loop" file="sounds/menu_theme.ogg" properties="distance=1,loop" />)"));
    sounds->Play(String("near"), vec2f(10.0f, 20.0f), vec2f());
    EXPECT_TRUE(sounds->GetPendingNetworkSounds().empty());
    NetworkHelper::SetGameNetworkMode(2);
    sounds->Play(String("near"), vec2f(10.0f, 20.0f), vec2f());
    sounds->Play(String("tick"), vec2f(10.0f, 20.0f), vec2f());
    sounds->Play(String("far_loop"), vec2f(10.0f, 20.0f), vec2f());
    PushNetworkSendSwitch();
    sounds->Play(String("near"), vec2f(30.0f, 40.0f), vec2f());
    PopNetworkSendSwitch();
    ASSERT_EQ(sounds->GetPendingNetworkSounds().size(), 1u);
    const Sounds::NetworkSound& sent = sounds->GetPendingNetworkSounds().front();
    EXPECT_EQ(sent.nameHash, static_cast<int32_t>(HashName("near")));
    EXPECT_FLOAT_EQ(sent.x, 10.0f);
    EXPECT_FLOAT_EQ(sent.y, 20.0f);
}

namespace
{
// Runs in a folder of its own with a sample file that no other test (nor an earlier repetition)
// names: the sound manager keeps every sample it met for the whole program, so only a file new to
// it shows when it is read.
class KeptSoundTest : public SoundTest
{
protected:
    void SetUp() override
    {
        file = "sounds/kept_croak_" + std::to_string(++s_run) + ".ogg";
        std::filesystem::create_directories(std::filesystem::path(dir.Path()) / "sounds");
        std::filesystem::copy_file(SoundTest::DataFolder() / "sounds" / "click.ogg",
                                   std::filesystem::path(dir.Path()) / file);
        SoundTest::SetUp();
    }
    std::filesystem::path DataFolder() const override { return dir.Path(); }
    testsupport::TempDir dir;
    std::string file;
    static inline int s_run = 0;
};
} // namespace

// An instance kept for later starts (a creature's croak) has its sample read as it is made: its
// first start, in some later frame of play, reads no file.
TEST_F(KeptSoundTest, AKeptInstanceHasItsSampleLoadedBeforeItsFirstStart)
{
    Sounds* sounds = UseCatalogue("<sound name=\"croak\" file=\"" + file + "\" />" +
                                  R"(<sound name="gust" file="sounds/kept_gust.ogg" properties="ambient" />)");
    const size_t before = engSoundManager::Instance()->SampleCount();
    Ref<SoundInstance> croak = sounds->CreateInstance(String("croak"));
    ASSERT_TRUE(croak);
    EXPECT_EQ(croak->GetState(), SoundInstance::kStopped) << "made, not started";
    EXPECT_EQ(engSoundManager::Instance()->SampleCount(), before + 1);
    // A stream opens its file as it starts: nothing is read for it beforehand.
    EXPECT_TRUE(sounds->CreateInstance(String("gust")));
    EXPECT_EQ(engSoundManager::Instance()->SampleCount(), before + 1);
    croak->Start(vec2f(), -1.0f, false);
    EXPECT_EQ(croak->GetState(), SoundInstance::kPlaying);
    ASSERT_NE(croak->GetSamplePlayer(), nullptr);
    EXPECT_EQ(engSoundManager::Instance()->SampleCount(), before + 1) << "the start found the sample";
}

// A world's start reads every sample entry of the catalogue (LoadSamples): a sound's first play,
// in some later frame, reads no file; an ambient stream is left to open its file as it starts.
TEST_F(KeptSoundTest, LoadingTheSamplesReadsEverySampleEntryAndNoStream)
{
    Sounds* sounds = UseCatalogue("<sound name=\"croak\" file=\"" + file + "\" />" +
                                  R"(<sound name="gust" file="sounds/kept_gust.ogg" properties="ambient" />)");
    const size_t before = engSoundManager::Instance()->SampleCount();
    sounds->LoadSamples();
    EXPECT_EQ(engSoundManager::Instance()->SampleCount(), before + 1);
    sounds->LoadSamples();
    EXPECT_EQ(engSoundManager::Instance()->SampleCount(), before + 1) << "a read sample is kept, not read again";
    Ref<SoundInstance> croak = sounds->Play(String("croak"), vec2f(), vec2f());
    ASSERT_TRUE(croak);
    EXPECT_EQ(croak->GetState(), SoundInstance::kPlaying);
    EXPECT_EQ(engSoundManager::Instance()->SampleCount(), before + 1) << "the first play found the sample";
}
