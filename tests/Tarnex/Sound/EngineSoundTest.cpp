// The engine's sound and music service: names, sharing, volumes, slides, auto-release.
#include "Tarnex/src/Sound/EngineSound.h"
#include "Tarnex/src/Sound/SDL/SDLAudioSystem.h"
#include "tests/Tarnex/Sound/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

using namespace Tarnex;
using namespace soundtest;

namespace
{
// Records what the service asks of its channels.
struct FakeChannel : AbstractAudioChannel
{
    void Play() override
    {
        // Play rewinds to 0, so a start position only survives if the service sets it after
        // calling Play; the music position test depends on this.
        ++plays;
        playing = true;
        paused = false;
        position = 0;
    }
    void Stop() override
    {
        // Counted even when nothing is playing, so tests can see the stop that comes before a
        // first play.
        ++stops;
        playing = false;
        paused = false;
    }
    bool IsPlaying() const override { return playing; }
    // A paused channel still reports IsPlaying as true, because only Stop or a test writing the
    // field clears that flag.
    void Pause() override { paused = true; }
    void Resume() override
    {
        ++resumes;
        paused = false;
    }
    bool IsPaused() const override { return paused; }
    void SetVolume(float v) override { volumes.push_back(v); }
    // A channel that was never given a volume reports 1.0, otherwise the last value pushed.
    float GetVolume() const override { return volumes.empty() ? 1.0f : volumes.back(); }
    void SetPan(float p) override { pan = p; }
    float GetPan() const override { return pan; }
    void SetLoop(bool b) override { loop = b; }
    float IsLooping() const override { return loop ? 1.0f : 0.0f; }
    void SetPosition(int64_t p) override { position = p; }
    int64_t GetPosition() const override { return position; }
    int64_t GetLength() const override { return length; }

    // Keeps every value rather than just the last, so a test can compare sizes to prove that a
    // redundant volume call was not made.
    std::vector<float> volumes;
    int plays = 0, stops = 0, resumes = 0;
    bool playing = false, paused = false, loop = false;
    float pan = 0.0f;
    int64_t position = 0;
    int64_t length = 0;
};

// Carries nothing but the type it was loaded as; the length is always 0, since the tests set
// lengths on the channel instead.
struct FakeData : AbstractAudioData
{
    explicit FakeData(int t) : type(static_cast<AudioDataType>(t)) {}
    AudioDataType GetType() const override { return type; }
    int64_t GetLength() const override { return 0; }
    AudioDataType type;
};

// Stands in for the mixer: it notes the type of each load and hands out channels whose state the
// tests read and change directly.
struct FakeSystem : AbstractAudioSystem
{
    FakeSystem() : AbstractAudioSystem(nullptr) {}
    void SetMasterVolume(float) override {}
    float GetMasterVolume() const override { return 1.0f; }
    std::shared_ptr<IAudioData> LoadData(std::shared_ptr<IStream> stream, int type) override
    {
        // Recorded before the stream is checked, so a load attempted with a null stream would show
        // up here too.
        loads.push_back(type);
        return stream ? std::make_shared<FakeData>(type) : nullptr;
    }
    std::shared_ptr<IAudioChannel> GetChannel(std::shared_ptr<IAudioData>) override
    {
        // The list shares ownership of each channel. A test can therefore keep a plain reference
        // to one after the service has released it, and growth of the vector moves only the
        // pointers.
        channels.push_back(std::make_shared<FakeChannel>());
        return channels.back();
    }
    void Update(float) override { ++updates; }
    void SetFrameClocked(bool on) override { frameClocked = on; }

    std::vector<int> loads;
    std::vector<std::shared_ptr<FakeChannel>> channels;
    int updates = 0;
    bool frameClocked = false;
};

// Files in memory, by engine path; records every path asked for.
struct MemoryFileSystem : IFileSystem
{
    FileStats GetStats(const Path&) override { return {}; }
    bool Exists(const Path& path) override { return files.count(path.Text()) != 0; }
    bool IsDirectory(const Path&) override { return false; }
    bool IsFile(const Path& path) override { return Exists(path); }
    std::shared_ptr<IStream> Open(const Path& path, int mode) override
    {
        // Noted before the lookup, so misses are listed as well; the probing test compares this
        // list with the exact order of attempts.
        opened.push_back(path.Text());
        // The path text must match a key exactly, so tests store names in lower case with forward
        // slashes, the form in which the service asks for them.
        auto it = files.find(path.Text());
        return it == files.end() || mode != kStreamRead ? nullptr : Source(it->second);
    }
    std::shared_ptr<IStream> OpenDirect(const Path& path, int mode) override { return Open(path, mode); }
    bool MakeDirs(const Path&) override { return false; }
    bool Delete(const Path&) override { return false; }
    int Enumerate(const Path&, std::vector<std::u16string>&) override { return 0; }
    void SetRoot(const Path& root) override { m_root = root; }
    const Path& GetRoot() const override { return m_root; }
    void SetProvider(std::shared_ptr<IFileProvider> provider) override { m_provider = std::move(provider); }
    const std::shared_ptr<IFileProvider>& GetProvider() const override { return m_provider; }
    bool AddProvider(std::shared_ptr<FileArchive>) override { return false; }

    std::map<std::u16string, Bytes> files;
    std::vector<std::u16string> opened;
    Path m_root;
    std::shared_ptr<IFileProvider> m_provider;
};

// Fixture with a service wired to the fakes. Declaration order matters: the two references bind
// into fileSystem, and sound is built from logger, resources and fileSystem, so it comes after
// them and is destroyed before them.
struct Service : ::testing::Test
{
    std::shared_ptr<RecordingLogger> logger = std::make_shared<RecordingLogger>();
    std::shared_ptr<FakeSystem> fake = std::make_shared<FakeSystem>();
    std::shared_ptr<MemoryFileSystem> fileSystem = std::make_shared<MemoryFileSystem>();
    std::shared_ptr<ResourceDB> resources = std::make_shared<ResourceDB>(logger);
    std::map<std::u16string, Bytes>& files = fileSystem->files;
    std::vector<std::u16string>& opened = fileSystem->opened;
    EngineSound sound{logger, resources, fileSystem};

    Service() { sound.SetAudioSystem(fake); }
    // The channel most recently handed out, whether for a sound or a music. It needs at least one
    // channel to exist, and a later load or play may change which one it means.
    FakeChannel& Last() { return *fake->channels.back(); }
    // Loads the same file on each call. Loading music creates its channel at once, so Last() is
    // that music's channel right afterwards.
    int NewMusic()
    {
        files[u"music/theme.ogg"] = Bytes{1};
        return sound.LoadMusic(u"music/theme");
    }
};
} // namespace

TEST_F(Service, SoundNamesShareOneSample)
{
    files[u"sounds/click.wav"] = Bytes{1};
    const int id = sound.LoadSound(u"sounds/click.wav");
    ASSERT_GE(id, 1000);
    // Case, slash direction and extension make no difference to the key: all four spellings lead
    // to the sample loaded above.
    for (const char16_t* name : {u"sounds/click.ogg", u"Sounds\\Click.WAV", u"sounds/click", u"SOUNDS/CLICK.mp3"})
        EXPECT_EQ(sound.LoadSound(name), id);
    EXPECT_EQ(fake->loads, std::vector<int>{kAudioDataSample});
    // Every load by name adds a reference: one from the first call and four from the loop. The
    // single entry in loads shows that the data was decoded only once.
    EXPECT_EQ(resources->GetRefCount(id), 5);

    // Drops one reference per sample, not all of them: 5 becomes 4, and the remaining holders
    // still have to release theirs.
    sound.ReleaseAllSounds();
    EXPECT_EQ(resources->GetRefCount(id), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(sound.ReleaseSound(id));
    // The count is already 0 here, so a further release reports false instead of going below zero.
    EXPECT_FALSE(sound.ReleaseSound(id));
    EXPECT_EQ(resources->GetRefCount(id), 0);
    // A released name loads again under a new handle.
    EXPECT_GT(sound.LoadSound(u"sounds/click"), id);
}

TEST_F(Service, NamesAreProbedWithEachExtensionInOrder)
{
    // One row: the files that exist, the name asked for, the exact sequence of paths opened, and
    // whether the load succeeds.
    struct Case
    {
        const char* name;
        std::vector<std::u16string> present;
        const char16_t* request;
        std::vector<std::u16string> tried;
        bool loads;
    };
    // The extension asked for is cut off, then the bare name, .ogg, .wav and .mp3 are tried until
    // one opens. A request for hit.mp3 with only hit.wav present thus opens hit, hit.ogg and
    // hit.wav. A name that leaves the data root is turned down before anything is opened.
    const Case cases[] = {
        {"only wav, asked as mp3",
         {u"sfx/hit.wav"},
         u"sfx/hit.mp3",
         {u"sfx/hit", u"sfx/hit.ogg", u"sfx/hit.wav"},
         true},
        {"ogg wins over wav", {u"sfx/hit.wav", u"sfx/hit.ogg"}, u"sfx/hit.wav", {u"sfx/hit", u"sfx/hit.ogg"}, true},
        {"bare name", {u"sfx/hit"}, u"SFX/Hit", {u"sfx/hit"}, true},
        {"only the first extension is removed",
         {u"sfx/hit.wav.ogg"},
         u"sfx/hit.wav.ogg",
         {u"sfx/hit.wav", u"sfx/hit.wav.ogg"},
         true},
        {"nothing there", {}, u"sfx/hit", {u"sfx/hit", u"sfx/hit.ogg", u"sfx/hit.wav", u"sfx/hit.mp3"}, false},
        {"name climbing out of the data", {u"hit.ogg"}, u"../hit.ogg", {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        files.clear();
        opened.clear();
        for (const auto& p : c.present)
            files[p] = Bytes{1};
        const int sampleId = sound.LoadSound(c.request);
        EXPECT_EQ(sampleId != -1, c.loads);
        EXPECT_EQ(opened, c.tried);
        // Cleared between the two loads because music must go through the same sequence on its
        // own.
        opened.clear();
        const int musicId = sound.LoadMusic(c.request);
        EXPECT_EQ(musicId != -1, c.loads);
        EXPECT_EQ(opened, c.tried);
        // Without this release the next row asking for sfx/hit would get the shared sample and
        // open no file. Rows that failed pass -1 here, which is ignored without a log line.
        sound.ReleaseSound(sampleId);
        sound.ReleaseMusic(musicId);
    }
    // A file that cannot be found is reported only by the -1 result, never in the log.
    EXPECT_TRUE(logger->lines.empty());
}

TEST_F(Service, NullNamesAreLoggedAndNoAudioSystemAnswersNone)
{
    EXPECT_EQ(sound.LoadSound(nullptr), -1);
    EXPECT_EQ(logger->LastWithoutSource(), "LoadSound - Argument 'filename' is null");
    EXPECT_EQ(logger->lines.back().level, kLogError);
    // rfind with start 0 matches only at the beginning, so this checks that the logged text starts
    // with the source file name.
    EXPECT_EQ(logger->Text(logger->lines.size() - 1).rfind("EngineSound.cpp:", 0), 0u);
    EXPECT_EQ(sound.LoadMusic(nullptr), -1);
    EXPECT_EQ(logger->LastWithoutSource(), "LoadMusic - Argument 'filename' is null");

    files[u"a.ogg"] = Bytes{1};
    const int sampleId = sound.LoadSound(u"a");
    sound.SetAudioSystem(nullptr);
    // Even a name that was loaded a moment ago gives -1 once there is no audio system.
    EXPECT_EQ(sound.LoadSound(u"a"), -1);
    EXPECT_EQ(sound.LoadMusic(u"a"), -1);
    EXPECT_EQ(sound.CreateSoundChannel(sampleId), -1);
    // Still the two lines from the null names: a missing audio system is not logged.
    EXPECT_EQ(logger->lines.size(), 2u);
    // Updating with no audio system has to be harmless, as the frame loop may run before one is
    // set.
    sound.UpdateAudio(0.1f);
}

TEST_F(Service, TheFrameClockReachesThePresentAudioSystemAndALaterOne)
{
    sound.SetFrameClocked(true);
    EXPECT_TRUE(fake->frameClocked);
    auto later = std::make_shared<FakeSystem>();
    // The service remembers the flag and passes it on when a system is attached, so callers may
    // set either one first.
    sound.SetAudioSystem(later);
    EXPECT_TRUE(later->frameClocked);
    sound.SetFrameClocked(false);
    EXPECT_FALSE(later->frameClocked);
}

TEST_F(Service, MusicIsNeverSharedByName)
{
    const int a = NewMusic();
    const int b = NewMusic();
    EXPECT_NE(a, b);
    // Two loads of one name give two streams, since each music has its own position and volume;
    // samples are loaded once and shared instead.
    EXPECT_EQ(fake->loads, (std::vector<int>{kAudioDataStream, kAudioDataStream}));
    sound.ReleaseAllMusic();
    EXPECT_FALSE(sound.IsMusicPlaying(a));
    EXPECT_FALSE(sound.ReleaseMusic(b));
}

TEST_F(Service, MasterSoundVolumeIsAppliedOnTopOfOwnVolume)
{
    files[u"a.wav"] = Bytes{1};
    const int sampleId = sound.LoadSound(u"a");
    sound.SetSoundVolume(0.5f);
    sound.PlaySound(sampleId);
    // PlaySound takes no volume and plays at an own volume of 0.5, so with the master at 0.5 the
    // channel gets 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(Last().GetVolume(), 0.25f);
    EXPECT_EQ(Last().plays, 1);

    const int channelId = sound.CreateSoundChannel(sampleId);
    sound.PlaySoundChannel(channelId, 1.0f, false);
    EXPECT_FLOAT_EQ(Last().GetVolume(), 0.5f);
    // The getter returns the channel's own volume without the master factor, while the channel
    // itself was given 0.5.
    EXPECT_FLOAT_EQ(sound.GetSoundChannelVolume(channelId), 1.0f);

    // The master volume reaches existing channels at once; negative becomes 0.
    sound.SetSoundVolume(2.0f);
    // There is no upper limit: own volume 1.0 times master 2.0 is passed on as 2.0.
    EXPECT_FLOAT_EQ(Last().GetVolume(), 2.0f);
    sound.SetSoundVolume(-1.0f);
    EXPECT_FLOAT_EQ(sound.GetSoundVolume(), 0.0f);
    EXPECT_FLOAT_EQ(Last().GetVolume(), 0.0f);
}

TEST_F(Service, SoundChannelOperations)
{
    files[u"a.wav"] = Bytes{1};
    const int sampleId = sound.LoadSound(u"a");
    const int channelId = sound.CreateSoundChannel(sampleId);
    ASSERT_NE(channelId, -1);
    // Stays valid after the release further down because the fake system also holds this channel.
    FakeChannel& channel = Last();
    sound.PlaySoundChannel(channelId, 0.8f, false);
    sound.PlaySoundChannel(channelId, 0.8f, false);
    EXPECT_EQ(channel.plays, 2);
    EXPECT_EQ(channel.stops, 2); // each play restarts from the beginning
    EXPECT_TRUE(sound.IsSoundChannelPlaying(channelId));
    sound.SetSoundChannelPan(channelId, 2.5f);
    // Pan is passed through unclamped, even outside the range -1 to 1.
    EXPECT_FLOAT_EQ(sound.GetSoundChannelPan(channelId), 2.5f);
    sound.StopSoundChannel(channelId);
    EXPECT_FALSE(sound.IsSoundChannelPlaying(channelId));

    // A sample can be released while its channel lives on.
    EXPECT_TRUE(sound.ReleaseSound(sampleId));
    sound.SetSoundChannelVolume(channelId, 0.3f);
    EXPECT_FLOAT_EQ(sound.GetSoundChannelVolume(channelId), 0.3f);
    const int stopsBefore = channel.stops;
    EXPECT_TRUE(sound.ReleaseSoundChannel(channelId));
    EXPECT_EQ(channel.stops, stopsBefore + 1); // destroying it stops the voice
    EXPECT_FALSE(sound.ReleaseSoundChannel(channelId));
}

TEST_F(Service, IdsOfTheWrongKindAreIgnored)
{
    files[u"a.wav"] = Bytes{1};
    const int sampleId = sound.LoadSound(u"a");
    const int musicId = NewMusic();
    const int channelId = sound.CreateSoundChannel(sampleId);
    // -1 is the failure result, 999 lies just below the lowest handle expected, 123456 was never
    // given out, and the last two are live handles of another kind. Setters must do nothing and
    // getters must answer 0 or false.
    for (int id : {-1, 0, 999, 123456, musicId, sampleId})
    {
        SCOPED_TRACE(id);
        EXPECT_FALSE(sound.ReleaseSoundChannel(id));
        EXPECT_FALSE(sound.IsSoundChannelPlaying(id));
        EXPECT_EQ(sound.GetSoundChannelVolume(id), 0.0f);
        EXPECT_EQ(sound.GetSoundChannelPan(id), 0.0f);
        sound.PlaySoundChannel(id, 1.0f, true);
        sound.StopSoundChannel(id);
        sound.SetSoundChannelVolume(id, 0.5f);
        sound.SetSoundChannelPan(id, 0.5f);
    }
    for (int id : {-1, 0, 999, 123456, channelId, sampleId})
    {
        SCOPED_TRACE(id);
        EXPECT_FALSE(sound.ReleaseMusic(id));
        EXPECT_FALSE(sound.IsMusicPlaying(id));
        EXPECT_EQ(sound.GetMusicTrackVolume(id), 0.0f);
        EXPECT_EQ(sound.GetMusicPosition(id), 0.0f);
        EXPECT_EQ(sound.GetMusicLength(id), 0.0f);
        sound.PlayMusic(id, 1.0f, true);
        // The time of 0 would log a warning for a real music. The empty log at the end shows that
        // a wrong id is dropped before the time is complained about.
        sound.SlideMusicVolume(id, 0.0f, 0.0f);
    }
    for (int id : {-1, channelId, musicId})
    {
        EXPECT_FALSE(sound.ReleaseSound(id));
        EXPECT_EQ(sound.CreateSoundChannel(id), -1);
    }
    EXPECT_TRUE(logger->lines.empty());
}

TEST_F(Service, TrackVolumeRules)
{
    const int id = NewMusic();
    FakeChannel& channel = Last();
    sound.SetMusicVolume(0.5f);
    sound.SetMusicTrackVolume(id, 1.5f);
    EXPECT_FLOAT_EQ(sound.GetMusicTrackVolume(id), 1.5f);
    // Own volume 1.5 times master 0.5. Track volumes above 1 are kept as they are.
    EXPECT_FLOAT_EQ(channel.volumes.back(), 0.75f);
    const size_t calls = channel.volumes.size();
    // Setting the value it already has must not reach the channel again, hence the unchanged call
    // count.
    sound.SetMusicTrackVolume(id, 1.5f);
    EXPECT_EQ(channel.volumes.size(), calls);
    sound.SetMusicTrackVolume(id, -1.0f);
    EXPECT_FLOAT_EQ(sound.GetMusicTrackVolume(id), 0.0f);

    // Music loaded after the last master change keeps the factor 1 until the next change.
    const int later = NewMusic();
    sound.SetMusicTrackVolume(later, 0.8f);
    // The master is still 0.5 here, yet the channel gets 0.8 * 1. Only the next SetMusicVolume
    // brings the factor in, giving 0.8 * 0.25 = 0.2.
    EXPECT_FLOAT_EQ(Last().volumes.back(), 0.8f);
    sound.SetMusicVolume(0.25f);
    EXPECT_FLOAT_EQ(Last().volumes.back(), 0.2f);
    EXPECT_FLOAT_EQ(sound.GetMusicVolume(), 0.25f);
}

TEST_F(Service, SlidesReachHalfWayAndEndExactly)
{
    const int id = NewMusic();
    sound.SlideMusicVolume(id, 0.0f, 2.0f);
    sound.UpdateAudio(0.5f);
    sound.UpdateAudio(0.5f);
    // The slide runs from 1.0 to 0 over 2 seconds, so after two frames of 0.5 seconds it is half
    // way.
    EXPECT_FLOAT_EQ(sound.GetMusicTrackVolume(id), 0.5f);
    sound.UpdateAudio(0.5f);
    sound.UpdateAudio(0.5f);
    // Compared exactly on purpose: the last step must land on the target itself, without a
    // rounding remainder.
    EXPECT_EQ(sound.GetMusicTrackVolume(id), 0.0f);
    // The slide is over: later frames leave the volume alone.
    sound.SetMusicTrackVolume(id, 0.7f);
    sound.UpdateAudio(0.5f);
    EXPECT_FLOAT_EQ(sound.GetMusicTrackVolume(id), 0.7f);
    // Each UpdateAudio so far was forwarded once to the audio system, slide or no slide.
    EXPECT_EQ(fake->updates, 5);

    // A new slide replaces the running one and starts from the current volume.
    sound.SlideMusicVolume(id, 0.0f, 10.0f);
    sound.UpdateAudio(1.0f);
    sound.SlideMusicVolume(id, 1.0f, 1.0f);
    sound.UpdateAudio(0.5f);
    // One second of the ten-second slide takes 0.7 down to 0.63. The new slide covers the
    // remaining 0.37 up to 1.0 in one second, so half a second gives 0.815.
    EXPECT_NEAR(sound.GetMusicTrackVolume(id), 0.63f + 0.37f * 0.5f, 1e-5f);

    // A slide of a released music is dropped.
    sound.ReleaseMusic(id);
    sound.UpdateAudio(1.0f);
    EXPECT_TRUE(logger->lines.empty());
}

TEST_F(Service, SlideWithoutTimeIsAWarning)
{
    const int id = NewMusic();
    for (float time : {0.0f, -1.0f})
    {
        logger->lines.clear();
        sound.SlideMusicVolume(id, 0.0f, time);
        ASSERT_EQ(logger->lines.size(), 1u);
        EXPECT_EQ(logger->lines[0].level, kLogWarning);
        EXPECT_EQ(logger->LastWithoutSource(), "SlideMusicVolume - time <= 0");
        sound.UpdateAudio(1.0f);
        // The volume stays at 1.0: a slide without time is refused, not turned into a jump to the
        // target.
        EXPECT_FLOAT_EQ(sound.GetMusicTrackVolume(id), 1.0f);
    }
}

TEST_F(Service, AutoReleasedChannelGoesTheFrameAfterItEnds)
{
    files[u"a.wav"] = Bytes{1};
    const int sampleId = sound.LoadSound(u"a");
    const int channelId = sound.CreateSoundChannel(sampleId);
    sound.PlaySoundChannel(channelId, 1.0f, true);
    sound.UpdateAudio(0.016f);
    EXPECT_TRUE(sound.IsSoundChannelPlaying(channelId));
    // Ends the voice as if the sample had run out. The handle stays alive until the next
    // UpdateAudio notices it.
    Last().playing = false;
    EXPECT_EQ(resources->GetRefCount(channelId), 1);
    sound.UpdateAudio(0.016f);
    EXPECT_EQ(resources->GetRefCount(channelId), 0);
    EXPECT_FALSE(sound.IsSoundChannelPlaying(channelId));
    EXPECT_FALSE(sound.ReleaseSoundChannel(channelId));
    // Auto-release takes away only the channel; the sample keeps the reference from LoadSound.
    EXPECT_EQ(resources->GetRefCount(sampleId), 1);
}

TEST_F(Service, PlayMusicStopsLoopsAndStartsAtAPosition)
{
    const int id = NewMusic();
    FakeChannel& channel = Last();
    EXPECT_EQ(sound.GetMusicPosition(id), 0.0f);
    sound.SetMusicVolume(0.5f);
    sound.PlayMusic(id, 30.0f, true);
    // The stop is issued even though this music has never played.
    EXPECT_EQ(channel.stops, 1);
    EXPECT_TRUE(channel.loop);
    EXPECT_EQ(channel.plays, 1);
    EXPECT_FLOAT_EQ(channel.volumes.back(), 0.5f);
    // Seconds become nanoseconds for the channel. Play resets the position in the fake, so this
    // also proves that the position is set after Play.
    EXPECT_EQ(channel.position, int64_t{30} * 1000000000);
    EXPECT_FLOAT_EQ(sound.GetMusicPosition(id), 30.0f);
    EXPECT_TRUE(sound.IsMusicPlaying(id));

    channel.position = 1234567890;
    channel.length = 98765432109;
    // Times are cut to whole milliseconds on the way back: 1234567890 ns becomes 1234 ms, thus
    // 1.234 and not 1.2346. The length follows the same rule.
    EXPECT_FLOAT_EQ(sound.GetMusicPosition(id), 1.234f);
    EXPECT_FLOAT_EQ(sound.GetMusicLength(id), 98.765f);

    // No start position: from the beginning; not-a-number positions are not converted.
    sound.PlayMusic(id, 0.0f, false);
    EXPECT_FALSE(channel.loop);
    EXPECT_EQ(channel.position, 0);
    // Converting a float that does not fit into a 64-bit integer is undefined in C++. 1e30 seconds
    // would be 1e39 nanoseconds, while the type ends near 9.2e18, so such values must leave the
    // position at 0.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e30f})
    {
        sound.SetMusicPosition(id, bad);
        EXPECT_EQ(channel.position, 0);
    }
    sound.SetMusicPosition(id, 2.5f);
    EXPECT_EQ(channel.position, int64_t{2500000000});
}

TEST_F(Service, PauseAndResumeMusic)
{
    const int id = NewMusic();
    FakeChannel& channel = Last();
    sound.PlayMusic(id, 0.0f, false);
    sound.PauseMusic(id);
    EXPECT_TRUE(channel.paused);
    sound.ResumeMusic(id);
    EXPECT_EQ(channel.resumes, 1);
    // Resuming a paused music continues the same voice, so the play count does not move.
    EXPECT_EQ(channel.plays, 1);
    // Not paused: a new voice from the start.
    sound.ResumeMusic(id);
    EXPECT_EQ(channel.plays, 2);
    sound.StopMusic(id);
    EXPECT_FALSE(sound.IsMusicPlaying(id));
}

// The service over the real mixer, advanced by hand.
TEST(EngineSoundMixing, PlaysASoundToItsEndAndReleasesIt)
{
    auto logger = std::make_shared<RecordingLogger>();
    // No device pulls audio here, so playback advances only through the Mix calls below, and
    // UpdateAudio merely lets the service react to it.
    auto system = SDLAudioSystem::CreateWithoutDevice(logger, 48000);
    auto fileSystem = std::make_shared<MemoryFileSystem>();
    fileSystem->files = {{u"sfx/beep.wav", MakeLevelWav(48000, 4800)},
                         {u"music/theme.ogg", ReadFixture("tone440.ogg")}};
    EngineSound sound(logger, std::make_shared<ResourceDB>(logger), fileSystem);
    sound.SetAudioSystem(system);
    const int sampleId = sound.LoadSound(u"sfx/beep.mp3");
    ASSERT_NE(sampleId, -1);
    const int channelId = sound.CreateSoundChannel(sampleId);
    sound.SetSoundVolume(0.5f);
    sound.PlaySoundChannel(channelId, 1.0f, true);
    // Two floats per frame, enough for 2400 frames, which is 0.05 seconds at 48000 Hz and half of
    // the 4800-frame beep.
    std::vector<float> out(2 * 2400);
    system->Mixer().Mix(out.data(), 2400);
    EXPECT_NEAR(out[100], 0.25f, 1e-4f);
    sound.UpdateAudio(0.05f);
    EXPECT_TRUE(sound.IsSoundChannelPlaying(channelId));
    system->Mixer().Mix(out.data(), 2400);
    // The beep's 4800 frames are used up by now, so these ten extra frames must be silent.
    system->Mixer().Mix(out.data(), 10);
    EXPECT_EQ(out[0], 0.0f);
    sound.UpdateAudio(0.05f);
    // False because the update above already released the finished channel.
    EXPECT_FALSE(sound.ReleaseSoundChannel(channelId));

    const int musicId = sound.LoadMusic(u"Music/Theme.OGG");
    ASSERT_NE(musicId, -1);
    EXPECT_NEAR(sound.GetMusicLength(musicId), 1.0f, 0.08f);
    sound.PlayMusic(musicId, 0.5f, false);
    // The start position is reported at once, before any frame has been mixed.
    EXPECT_FLOAT_EQ(sound.GetMusicPosition(musicId), 0.5f);
    std::vector<float> block(2 * 4800);
    system->Mixer().Mix(block.data(), 4800);
    // 4800 frames at 48000 Hz are 0.1 seconds, added to the start at 0.5.
    EXPECT_NEAR(sound.GetMusicPosition(musicId), 0.6f, 0.002f);
    EXPECT_TRUE(logger->lines.empty());
}
