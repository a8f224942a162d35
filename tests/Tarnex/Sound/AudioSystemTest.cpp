// The SDL audio system: loading, mixing level and pan, loops, positions, streaming, errors.
#include "Tarnex/src/IO/VectorData.h"
#include "Tarnex/src/Sound/SDL/AudioDecoder.h"
#include "Tarnex/src/Sound/SDL/AudioFileCallbacks.h"
#include "Tarnex/src/Sound/SDL/AudioResult.h"
#include "Tarnex/src/Sound/SDL/SDLAudioSystem.h"
#include "Tarnex/src/Sound/SDL/SDLSound.h"
#include "tests/Tarnex/Sound/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace Tarnex;
using namespace soundtest;

namespace
{
constexpr int kRate = 48000;

struct Fixture : ::testing::Test
{
    std::shared_ptr<RecordingLogger> logger = std::make_shared<RecordingLogger>();
    // The system is made without a device, so no other thread consumes sound. Voices move only
    // when a test mixes or updates, which makes positions and samples exact.
    std::shared_ptr<SDLAudioSystem> system = SDLAudioSystem::CreateWithoutDevice(logger, kRate);

    std::shared_ptr<IAudioChannel> Channel(Bytes bytes, int type = kAudioDataSample)
    {
        auto data = system->LoadData(Source(std::move(bytes)), type);
        // A refused file gives a null channel here instead of a null data object being passed on
        // to GetChannel.
        return data ? system->GetChannel(data) : nullptr;
    }
    std::vector<float> Mix(int frames)
    {
        // Output is interleaved stereo with two floats a frame: even indexes are the left side and
        // odd ones the right. Index 20 is therefore the left sample of frame 10.
        std::vector<float> out(2 * static_cast<size_t>(frames));
        system->Mixer().Mix(out.data(), frames);
        return out;
    }
};

// Sign changes of the left side, counted only when the signal swings past +-0.1, so that
// encoder noise around silence does not count.
int Crossings(const std::vector<float>& out)
{
    int crossings = 0;
    // Zero means that no side has been reached yet, so the first swing out of silence is not
    // counted as a crossing.
    int side = 0;
    for (size_t i = 0; i < out.size(); i += 2)
    {
        // Between -0.1 and 0.1 the previous side is kept. The samples 0.3, 0.05, -0.05, -0.3 thus
        // count as one crossing, made at the last of them.
        const int now = out[i] > 0.1f ? 1 : out[i] < -0.1f ? -1 : side;
        crossings += side != 0 && now != side ? 1 : 0;
        side = now;
    }
    return crossings;
}

// Frames (from the start of a mixed block) whose left sample is not silent.
int SoundingFrames(const std::vector<float>& out)
{
    // Each frame above the threshold is counted wherever it lies in the block, so a gap lowers the
    // number but does not end the count.
    int n = 0;
    for (size_t i = 0; i < out.size(); i += 2)
        n += std::fabs(out[i]) > 1e-6f ? 1 : 0;
    return n;
}
} // namespace

using AudioSystem = Fixture;

TEST_F(AudioSystem, MixesLevelVolumePanAndMasterVolume)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float volume, pan, master, left, right;
    };
    // The source level is 0.5. Pan lowers the far side and leaves the near one alone, so pan 0.5
    // gives 0.25 on the left and 0.5 on the right. Pan 3 acts like 1, and a volume of 4 comes out
    // as 1.0 although 4 * 0.5 is 2. A value that is not finite gives silence, not broken samples.
    const Case cases[] = {
        {1.0f, 0.0f, 1.0f, 0.5f, 0.5f},   {0.5f, 0.0f, 1.0f, 0.25f, 0.25f}, {1.0f, -1.0f, 1.0f, 0.5f, 0.0f},
        {1.0f, 1.0f, 1.0f, 0.0f, 0.5f},   {1.0f, 0.5f, 1.0f, 0.25f, 0.5f},  {1.0f, -0.5f, 1.0f, 0.5f, 0.25f},
        {1.0f, 0.0f, 0.5f, 0.25f, 0.25f}, {1.0f, 3.0f, 1.0f, 0.0f, 0.5f},   {4.0f, 0.0f, 1.0f, 1.0f, 1.0f},
        {kNaN, 0.0f, 1.0f, 0.0f, 0.0f},   {1.0f, kNaN, 1.0f, 0.0f, 0.0f},   {1.0f, 0.0f, kInf, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan << " master " << c.master);
        auto channel = Channel(MakeLevelWav(kRate, kRate));
        ASSERT_TRUE(channel);
        system->SetMasterVolume(c.master);
        // The master volume reads back as it was set, even when infinite. The table uses infinity
        // for the master because a NaN would not compare equal to itself here.
        EXPECT_EQ(system->GetMasterVolume(), c.master);
        channel->SetVolume(c.volume);
        channel->SetPan(c.pan);
        channel->Play();
        const auto out = Mix(64);
        EXPECT_NEAR(out[20], c.left, 1e-4f);
        EXPECT_NEAR(out[21], c.right, 1e-4f);
        // All cases share one mixer, so the voice is stopped to keep it out of the next case's
        // sum.
        channel->Stop();
    }
}

TEST_F(AudioSystem, StereoSourceKeepsItsSidesAndVoicesAddUp)
{
    auto stereo = Channel(MakeWav(kRate, 2, 1000, [](int, int c) { return c == 0 ? 0.5 : -0.25; }));
    auto mono = Channel(MakeLevelWav(kRate, 1000, 0.125));
    stereo->Play();
    mono->Play();
    const auto out = Mix(16);
    // The mono sound goes to both sides and is added to each: 0.5 + 0.125 = 0.625 on the left and
    // -0.25 + 0.125 = -0.125 on the right.
    EXPECT_NEAR(out[10], 0.625f, 1e-4f);
    EXPECT_NEAR(out[11], -0.125f, 1e-4f);
}

TEST_F(AudioSystem, VolumeSetBeforePlayStartsTheFirstVoice)
{
    auto channel = Channel(MakeLevelWav(kRate, 1000));
    // There is no voice yet, so the channel has to remember the volume and hand it to the voice
    // that Play starts. The source level 0.5 then comes out as 0.25.
    channel->SetVolume(0.5f);
    EXPECT_FLOAT_EQ(channel->GetVolume(), 0.5f);
    channel->Play();
    EXPECT_NEAR(Mix(8)[4], 0.25f, 1e-4f);
}

TEST_F(AudioSystem, NonLoopingSoundEndsAndReportsPositions)
{
    auto channel = Channel(MakeLevelWav(kRate, kRate / 10)); // 100 ms
    ASSERT_TRUE(channel);
    EXPECT_EQ(channel->GetLength(), 100 * kNanosecondsPerMillisecond);
    EXPECT_EQ(channel->GetPosition(), 0);
    channel->Play();
    EXPECT_TRUE(channel->IsPlaying());
    // This mixes 2400 of the sound's 4800 frames, which is 50 ms.
    Mix(kRate / 20);
    EXPECT_EQ(channel->GetPosition(), 50 * kNanosecondsPerMillisecond);
    const auto rest = Mix(kRate / 10);
    // The block asks for 4800 frames but 2400 are left. The rest of it must be silence.
    EXPECT_EQ(SoundingFrames(rest), kRate / 20);
    EXPECT_FALSE(channel->IsPlaying());
    // An ended sound reports position 0, not its length.
    EXPECT_EQ(channel->GetPosition(), 0);
    // The count of playing voices is read after an update, which gives the system its chance to
    // let go of the ended voice.
    system->Update(0.016f);
    EXPECT_EQ(system->Mixer().PlayingVoiceCount(), 0);
}

TEST_F(AudioSystem, LoopFlagAndLoopCounts)
{
    auto channel = Channel(MakeLevelWav(kRate, 480));
    channel->SetLoop(true);
    // The looping state is returned as a number, 1 for on and 0 for off, hence the comparison with
    // floats.
    EXPECT_FLOAT_EQ(channel->IsLooping(), 1.0f);
    channel->Play();
    // The block covers five passes of 480 frames and 7 frames of a sixth. Every frame has to
    // sound, so there may be no gap where one pass meets the next.
    EXPECT_EQ(SoundingFrames(Mix(480 * 5 + 7)), 480 * 5 + 7);
    EXPECT_TRUE(channel->IsPlaying());
    // Turning the flag off lets the current pass finish.
    channel->SetLoop(false);
    EXPECT_FLOAT_EQ(channel->IsLooping(), 0.0f);
    // The sixth pass had played 7 frames when the flag was cleared, so 473 of it remain before
    // silence.
    EXPECT_EQ(SoundingFrames(Mix(2000)), 480 - 7);
    EXPECT_FALSE(channel->IsPlaying());

    // A count of n plays the sound n + 1 times.
    auto pcm = std::make_shared<AudioPcm>();
    pcm->channels = 1;
    pcm->sampleRate = kRate;
    pcm->frames = 100;
    pcm->samples.assign(100, 0.5f);
    // The mixer is used directly here because it takes a loop count. A count of 2 gives three
    // passes of 100 frames, and a returned handle of 0 would mean that no voice was started.
    const uint32_t voice = system->Mixer().Play(pcm, 1.0f, 0.0f, 2);
    ASSERT_NE(voice, 0u);
    EXPECT_EQ(SoundingFrames(Mix(1000)), 300);
    bool playing = true;
    // The return value tells whether the handle is still known, and the playing state comes back
    // through the argument. The handle of an ended voice is refused.
    EXPECT_FALSE(system->Mixer().IsPlaying(voice, playing));
}

TEST_F(AudioSystem, PositionsPauseAndStop)
{
    // The sample value equals the time in seconds, so the level heard tells which part of the
    // sound is playing: 0.25 means 250 ms.
    auto channel = Channel(MakeWav(kRate, 1, kRate, [](int f, int) { return f / double(kRate); }));
    // Without a voice a position is ignored: the first Play starts at the beginning.
    channel->SetPosition(500 * kNanosecondsPerMillisecond);
    channel->Play();
    EXPECT_EQ(channel->GetPosition(), 0);
    EXPECT_NEAR(Mix(1)[0], 0.0f, 1e-4f);

    // Positions work in whole milliseconds, so the extra 999999 ns are cut off and not rounded up
    // to 251 ms.
    channel->SetPosition(250 * kNanosecondsPerMillisecond + 999999);
    EXPECT_EQ(channel->GetPosition(), 250 * kNanosecondsPerMillisecond);
    EXPECT_NEAR(Mix(1)[0], 0.25f, 1e-3f);
    channel->SetPosition(2000 * kNanosecondsPerMillisecond); // past the end: refused
    // One frame was mixed since the seek, about 0.02 ms, which disappears in whole milliseconds.
    // The refused seek leaves the voice where it was.
    EXPECT_EQ(channel->GetPosition(), 250 * kNanosecondsPerMillisecond);

    channel->Pause();
    EXPECT_TRUE(channel->IsPaused());
    EXPECT_EQ(SoundingFrames(Mix(4800)), 0);
    // The 4800 silent frames would have been 100 ms of playing, but a paused voice does not move.
    EXPECT_EQ(channel->GetPosition(), 250 * kNanosecondsPerMillisecond);
    channel->Resume();
    EXPECT_FALSE(channel->IsPaused());
    Mix(4800);
    // After Resume the same 4800 frames count again: 250 ms plus 100 ms.
    EXPECT_EQ(channel->GetPosition(), 350 * kNanosecondsPerMillisecond);

    channel->Stop();
    EXPECT_FALSE(channel->IsPlaying());
    EXPECT_FALSE(channel->IsPaused());
    EXPECT_EQ(SoundingFrames(Mix(100)), 0);
}

TEST_F(AudioSystem, PlayStartsANewVoiceAndLeavesTheOldOne)
{
    auto channel = Channel(MakeLevelWav(kRate, 1000, 0.25));
    channel->Play();
    Mix(500);
    channel->Play();
    const auto out = Mix(100);
    // The first voice has played 500 of its 1000 frames and goes on beside the new one, so the
    // levels add up: 0.25 + 0.25.
    EXPECT_NEAR(out[0], 0.5f, 1e-4f); // both voices
    EXPECT_EQ(system->Mixer().PlayingVoiceCount(), 2);
}

TEST_F(AudioSystem, ResamplesToTheOutputRate)
{
    constexpr int kSourceRate = 22050;
    auto channel = Channel(MakeSineWav(kSourceRate, kSourceRate, 441.0));
    EXPECT_EQ(channel->GetLength(), 1000 * kNanosecondsPerMillisecond);
    channel->Play();
    // If the samples were played at the output rate without conversion, the tone would rise to 960
    // Hz and give about 960 crossings in this half second.
    EXPECT_NEAR(Crossings(Mix(kRate / 2)), 441, 2); // two crossings a period, half a second
    EXPECT_EQ(channel->GetPosition(), 500 * kNanosecondsPerMillisecond);
}

TEST_F(AudioSystem, RunsOutOfVoicesAtFiveHundredAndTwelve)
{
    // The level is so low that all 512 voices together reach 0.5, which leaves the sum below the
    // output limit and exact enough to count voices by it.
    auto data = system->LoadData(Source(MakeLevelWav(kRate, 100, 1.0 / 1024)), kAudioDataSample);
    std::vector<std::shared_ptr<IAudioChannel>> channels;
    // One channel more than there are voices is made. Getting a channel takes no voice; Play does.
    for (int i = 0; i < AudioMixer::kMaxVoices + 1; ++i)
    {
        channels.push_back(system->GetChannel(data));
        channels.back()->Play();
    }
    EXPECT_TRUE(channels[AudioMixer::kMaxVoices - 1]->IsPlaying());
    // Play on the extra channel does not take a voice away from another channel. The new sound is
    // the one that stays silent.
    EXPECT_FALSE(channels[AudioMixer::kMaxVoices]->IsPlaying());
    // A voice that ended frees its slot; the old channel's handle stays refused.
    channels[0]->Stop();
    channels[AudioMixer::kMaxVoices]->Play();
    EXPECT_TRUE(channels[AudioMixer::kMaxVoices]->IsPlaying());
    EXPECT_FALSE(channels[0]->IsPlaying());
    channels[0]->SetVolume(0.0f); // ignored, not applied to the new voice
    // 512 voices at 1/1024 make 0.5. Had the old channel's volume reached the voice now in its
    // slot, 511 of them would give about 0.499, which is outside the tolerance.
    EXPECT_NEAR(Mix(1)[0], 0.5f, 1e-4f);
}

TEST_F(AudioSystem, DestroyingAChannelStopsItsVoice)
{
    auto channel = Channel(MakeLevelWav(kRate, 1000));
    channel->Play();
    channel.reset();
    // The sound had 1000 frames to play, so silence here shows that the voice ended with its
    // channel.
    EXPECT_EQ(SoundingFrames(Mix(100)), 0);
}

TEST_F(AudioSystem, DecodesTheCommittedOggAndMp3)
{
    for (const char* name : {"tone440.ogg", "tone440.mp3"})
    {
        SCOPED_TRACE(name);
        // Each file is played both ways, decoded whole into memory and decoded while it plays, and
        // has to measure alike.
        for (int type : {kAudioDataSample, kAudioDataStream})
        {
            auto data = system->LoadData(Source(ReadFixture(name)), type);
            ASSERT_TRUE(data);
            EXPECT_EQ(data->GetType(), type);
            // Encoders pad a little; the tone is one second long.
            EXPECT_NEAR(static_cast<double>(data->GetLength()) / 1e9, 1.0, 0.08);
            auto channel = system->GetChannel(data);
            channel->Play();
            // Encoders add a little silence at the start: measure half a second in the middle.
            const auto all = Mix(kRate * 3 / 4);
            // The offset counts floats: 24000 of them are 12000 stereo frames, or 250 ms. Of the
            // 750 ms mixed, the last 500 ms remain.
            const std::vector<float> out(all.begin() + kRate / 2, all.end());
            float peak = 0.0f;
            for (size_t i = 0; i < out.size(); i += 2)
                peak = std::max(peak, std::fabs(out[i]));
            EXPECT_NEAR(peak, 0.5f, 0.1f);
            // A tone of 440 Hz crosses zero 880 times a second, so half a second gives 440. The
            // tolerance allows for where in a period the cut falls.
            EXPECT_NEAR(Crossings(out), 440, 6);
            EXPECT_NEAR(channel->GetPosition() / 1e6, 750.0, 1.0);
            channel->Stop();
        }
    }
    EXPECT_TRUE(logger->lines.empty());
}

// A sample is decoded whole into memory: the voice of each file plays exactly the frames that
// its decoder gives read in small blocks, for the shipped sounds and files of every format (mono
// and stereo, some at another rate than the output's).
TEST_F(AudioSystem, LoadedSamplesHoldTheFramesTheirDecoderGives)
{
    std::vector<std::pair<std::string, Bytes>> files = {
        {"ogg", ReadFixture("tone440.ogg")},
        {"mp3", ReadFixture("tone440.mp3")},
        {"mono wav", MakeSineWav(22050, 3000, 440.0)},
        {"stereo wav", MakeWav(kRate, 2, 20000, [](int f, int c) { return 0.3 * std::sin(f * (c ? 0.01 : 0.02)); })},
    };
    for (const char* name : {"break_dirt", "cave_drips", "day_theme", "rain_heavy", "step0", "thunder"})
        files.emplace_back(name, ReadRepositoryFile(std::string("content/sounds/") + name + ".ogg"));
    for (const auto& [name, bytes] : files)
    {
        SCOPED_TRACE(name);
        ASSERT_FALSE(bytes.empty());
        auto sound = std::dynamic_pointer_cast<SDLSound>(system->LoadData(Source(bytes), kAudioDataSample));
        ASSERT_TRUE(sound);
        int result = -1;
        auto decoder = AudioDecoder::Open(std::make_shared<VectorData>(bytes), result);
        ASSERT_TRUE(decoder);
        auto pcm = std::make_shared<AudioPcm>();
        pcm->channels = decoder->Channels();
        pcm->sampleRate = decoder->SampleRate();
        // Read counts frames, so the buffer needs room for 999 times the number of channels.
        std::vector<float> block(static_cast<size_t>(999 * pcm->channels));
        // The last block may be partly filled, so just the frames returned are copied. A result of
        // 0 ends the loop.
        while (const int64_t got = decoder->Read(block.data(), 999))
            pcm->samples.insert(pcm->samples.end(), block.begin(), block.begin() + got * pcm->channels);
        pcm->frames = static_cast<int64_t>(pcm->samples.size()) / pcm->channels;
        // The frame count is converted to the output rate: 3000 frames at 22050 Hz become 6530.
        // The 64 extra frames let the voice run out completely, so none of it is left to be added
        // to the second mix.
        const int mixed = static_cast<int>(pcm->frames * kRate / pcm->sampleRate) + 64;

        ASSERT_NE(sound->PlayVoice(0.8f, 0.25f, 0), 0u);
        const std::vector<float> loaded = Mix(mixed);
        ASSERT_NE(system->Mixer().Play(pcm, 0.8f, 0.25f, 0), 0u);
        const std::vector<float> decoded = Mix(mixed);
        // The comparison is exact because both voices go through the same mixer with the same
        // volume, pan and rate. One differing source frame is enough to fail it.
        EXPECT_EQ(loaded, decoded);
        // Two silent blocks would be equal as well, so at least half of the frames have to sound.
        EXPECT_GT(SoundingFrames(loaded), mixed / 2);
        // The length is cut to whole milliseconds, for example 3000 * 1000 / 22050 gives 136.
        EXPECT_EQ(sound->GetLength(), pcm->frames * 1000 / pcm->sampleRate * kNanosecondsPerMillisecond);
    }
    EXPECT_TRUE(logger->lines.empty());
}

TEST_F(AudioSystem, StreamedMusicLoopsSeeksAndRestarts)
{
    auto data = system->LoadData(Source(ReadFixture("tone440.ogg")), kAudioDataStream);
    auto channel = system->GetChannel(data);
    const int64_t lengthMs = channel->GetLength() / kNanosecondsPerMillisecond;
    channel->SetLoop(true);
    channel->Play();
    // The seek comes after Play, since a channel without a voice ignores positions.
    channel->SetPosition(900 * kNanosecondsPerMillisecond);
    EXPECT_EQ(channel->GetPosition(), 900 * kNanosecondsPerMillisecond);
    Mix(kRate / 5); // 200 ms: wraps past the end
    EXPECT_TRUE(channel->IsPlaying());
    // For a length of 1000 ms the expected position is 900 + 200 - 1000 = 100 ms. The measured
    // length is used because the encoded file need not be exactly one second long.
    EXPECT_NEAR(channel->GetPosition() / 1e6, 900.0 + 200.0 - lengthMs, 2.0);

    // Without the loop flag the stream ends.
    channel->SetLoop(false);
    // Two seconds are more than the rest of the current pass, so the stream reaches its end within
    // this block.
    Mix(kRate * 2);
    EXPECT_FALSE(channel->IsPlaying());

    // A stream has one decoder: a second channel's voice takes it over.
    auto first = system->GetChannel(data);
    auto second = system->GetChannel(data);
    first->Play();
    second->Play();
    // Two voices reading from one decoder would each skip what the other had read, so starting the
    // second one ends the first.
    EXPECT_FALSE(first->IsPlaying());
    EXPECT_TRUE(second->IsPlaying());
}

TEST_F(AudioSystem, LoadDataRefusesBadArgumentsAndFiles)
{
    auto unreadable = Source(MakeLevelWav(kRate, 10));
    // The source refuses to be read at all, which has to be caught as a bad argument before any
    // decoding.
    unreadable->m_readable = false;
    auto shortRead = Source(MakeLevelWav(kRate, 10));
    // The source claims more bytes than it holds, so the load runs out of data while reading the
    // file. That is reported as a loading error, not as an unknown format.
    shortRead->m_reportedSize = 1000;
    Bytes truncatedOgg = ReadFixture("tone440.ogg");
    truncatedOgg.resize(60);
    Bytes emptyWav = MakeLevelWav(kRate, 0);
    constexpr const char* kUnfitSecondLink = "fuzz/corpus/sound_ogg/chained-second-link-code-lengths-fit-no-code.ogg";
    constexpr const char* kUnfitOnlyLink = "fuzz/corpus/sound_ogg/mono-code-lengths-fit-no-code.ogg";
    struct Case
    {
        const char* name;
        std::shared_ptr<IStream> source;
        // Valid types are 0 for a sample and 1 for a stream, so 2 and -1 test both sides of the
        // range. The damaged files further down use both types, because the two are decoded at
        // different times.
        int type;
        const char* line;
    };
    const Case cases[] = {
        {"no source", nullptr, 0, "LoadData - Argument 'stream' is null"},
        {"unreadable", unreadable, 0, "LoadData - Argument 'stream"},
        {"bad type", Source(MakeLevelWav(kRate, 10)), 2, "LoadData - Argument 'type"},
        {"negative type", Source(MakeLevelWav(kRate, 10)), -1, "LoadData - Argument 'type"},
        {"not a sound", Source(Bytes(200, 'x')), 0, "LoadData - Error 19:Unsupported file or audio format."},
        {"empty file", Source(Bytes()), 0, "LoadData - Error 13:Error loading file."},
        {"ends early", shortRead, 0, "LoadData - Error 13:Error loading file."},
        {"truncated ogg", Source(truncatedOgg), 0, "LoadData - Error 19:Unsupported file or audio format."},
        {"wave without frames", Source(emptyWav), 1, "LoadData - Error 19:Unsupported file or audio format."},
        {"mp3 header only", Source(Bytes{0xFF, 0xFB, 0x90, 0x64, 0, 0, 0, 0}), 0,
         "LoadData - Error 19:Unsupported file or audio format."},
        // Vorbis codebooks of 65535 and of no dimensions in a file that is otherwise whole.
        {"huge codebook", Source(ReadRepositoryFile("fuzz/regressions/sound_ogg/codebook-with-65535-dimensions.ogg")),
         0, "LoadData - Error 19:Unsupported file or audio format."},
        {"flat codebook", Source(ReadRepositoryFile("fuzz/regressions/sound_ogg/codebook-with-no-dimensions.ogg")), 1,
         "LoadData - Error 19:Unsupported file or audio format."},
        // A codebook whose code lengths fit no prefix code, in the second link of a chained file and
        // in a file of one link: the headers read, but the link's decoding cannot be set up.
        {"chained link without decoding", Source(ReadRepositoryFile(kUnfitSecondLink)), 1,
         "LoadData - Error 19:Unsupported file or audio format."},
        {"chained link without decoding as a sample", Source(ReadRepositoryFile(kUnfitSecondLink)), 0,
         "LoadData - Error 19:Unsupported file or audio format."},
        {"link without decoding", Source(ReadRepositoryFile(kUnfitOnlyLink)), 1,
         "LoadData - Error 19:Unsupported file or audio format."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        logger->lines.clear();
        EXPECT_FALSE(system->LoadData(c.source, c.type));
        // A refusal is logged once. A decoder error that was reported at two levels would give two
        // lines and fail here.
        ASSERT_EQ(logger->lines.size(), 1u);
        EXPECT_EQ(logger->lines[0].level, kLogError);
        EXPECT_EQ(logger->LastWithoutSource(), c.line);
        EXPECT_EQ(logger->Text(0).rfind("SDLAudioSystem.cpp:", 0), 0u);
    }
}

TEST_F(AudioSystem, GetChannelRefusesForeignData)
{
    // This type claims to be an ordinary sample, so the type value alone would let it through.
    // GetChannel has to recognise that the object is not one of its own sounds.
    struct OtherData : AbstractAudioData
    {
        AudioDataType GetType() const override { return kAudioDataSample; }
        int64_t GetLength() const override { return 0; }
    };
    EXPECT_FALSE(system->GetChannel(nullptr));
    EXPECT_EQ(logger->LastWithoutSource(), "GetChannel - Argument 'data");
    EXPECT_FALSE(system->GetChannel(std::make_shared<OtherData>()));
    // The null and the foreign object are refused separately, with one line each.
    EXPECT_EQ(logger->lines.size(), 2u);
}

TEST(AudioFileCallbacks, OpenReadSeekOverASource)
{
    MemorySource source(Bytes{1, 2, 3, 4, 5});
    // The source starts in the middle to show that opening rewinds it. Otherwise the read below
    // would return two bytes instead of five.
    source.m_position = 3;
    int64_t size = 0;
    IStream* handle = nullptr;
    EXPECT_EQ(AudioFileOpen(&source, &size, &handle), kAudioOk);
    EXPECT_EQ(handle, &source);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(source.m_position, 0);
    uint8_t buffer[8] = {};
    // The count starts at a value no read here can return, so it must have been written by the
    // call.
    uint32_t got = 99;
    EXPECT_EQ(AudioFileRead(handle, buffer, 8, &got), kAudioOk);
    // Asking for eight bytes when five are left is a success with a smaller count, so callers have
    // to look at the count and not at the result code.
    EXPECT_EQ(got, 5u);
    EXPECT_EQ(AudioFileSeek(handle, 1), kAudioOk);
    EXPECT_EQ(AudioFileRead(handle, buffer, 2, &got), kAudioOk);
    EXPECT_EQ(got, 2u);
    // Offset 1 holds the value 2, which shows that the seek counts from the start of the source.
    EXPECT_EQ(buffer[0], 2);
    // A seek beyond the five bytes is an error, unlike a read that runs past them.
    EXPECT_EQ(AudioFileSeek(handle, 9), kAudioErrFileCouldNotSeek);
    source.m_failReads = true;
    // A failing source also reads as success with a count of 0, so for the caller it looks the
    // same as the end of the file.
    EXPECT_EQ(AudioFileRead(handle, buffer, 2, &got), kAudioOk);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(AudioFileClose(handle), kAudioOk);
}

TEST(AudioErrorText, KnownAndUnknownCodes)
{
    EXPECT_EQ(WideToUtf8String(AudioErrorText(18)), "Error 18:File not found.");
    EXPECT_EQ(WideToUtf8String(AudioErrorText(19)), "Error 19:Unsupported file or audio format.");
    // Numbers without a text, whether large or negative, share one message that leaves the number
    // out.
    EXPECT_EQ(WideToUtf8String(AudioErrorText(82)), "Unknown error.");
    EXPECT_EQ(WideToUtf8String(AudioErrorText(-1)), "Unknown error.");
}

TEST(SDLAudioSystemCreate, RefusesAnOlderLibrary)
{
    auto logger = std::make_shared<RecordingLogger>();
    EXPECT_TRUE(SDLAudioSystem::CheckLibraryVersion(logger, 0x021A00, 0x021A00));
    // The library version is the first number and the header version the second, with one byte for
    // each part: 0x021C00 is 2.28.0. It is accepted although its last part is below 5, so the
    // parts are not compared one by one.
    EXPECT_TRUE(SDLAudioSystem::CheckLibraryVersion(logger, 0x021C00, 0x021A05));
    EXPECT_TRUE(logger->lines.empty());
    // Here the library is one patch level older, 2.26.4 against 2.26.5, which is enough for a
    // refusal.
    EXPECT_FALSE(SDLAudioSystem::CheckLibraryVersion(logger, 0x021A04, 0x021A05));
    EXPECT_EQ(logger->LastWithoutSource(), "Create - SDL lib version 2.26.4 doesn't match header version 2.26.5");
}

TEST(SDLAudioSystemCreate, PlaysThroughTheDummyDriver)
{
    auto logger = std::make_shared<RecordingLogger>();
    auto system = SDLAudioSystem::Create(logger);
    ASSERT_TRUE(system);
    ASSERT_FALSE(logger->lines.empty());
    EXPECT_EQ(logger->lines[0].level, kLogInfo);
    // The test needs SDL to pick its dummy driver, so it has to run in an environment that selects
    // it.
    EXPECT_EQ(logger->Text(0), "Output driver dummy");
    auto channel = system->GetChannel(system->LoadData(Source(MakeLevelWav(kRate, kRate / 20)), kAudioDataSample));
    channel->Play();
    // The driver consumes output in real time; the 50 ms sound ends well within the limit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The loop polls because the device thread moves the sound. The time limit keeps a driver that
    // has stalled from hanging the test.
    while (channel->IsPlaying() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(channel->IsPlaying());
    system->Update(0.0f);

    // Sounds and channels may outlive the system that made them: the device closes, they stay usable.
    auto looping = system->GetChannel(system->LoadData(Source(MakeLevelWav(kRate, 100)), kAudioDataStream));
    // The sound lasts about 2 ms, so without the loop flag it could end on its own before the
    // system is destroyed and the check below would prove nothing.
    looping->SetLoop(true);
    looping->Play();
    // This drops the test's share of the system while a voice is still playing. The channel goes
    // on answering, so it cannot depend on that share.
    system.reset();
    EXPECT_TRUE(looping->IsPlaying());
    looping->Stop();
    EXPECT_FALSE(looping->IsPlaying());
}

// Frame-clocked, each update mixes its frame time's worth: a sound lasts as many frames as its
// length, whatever the wall clock does, and a device no longer plays it meanwhile.
TEST(SDLAudioSystemFrameClock, ASoundEndsAfterTheFramesOfItsLength)
{
    struct Case
    {
        const char* what;
        bool withDevice;
    };
    for (const Case c : {Case{"without a device", false}, Case{"with the dummy device", true}})
    {
        SCOPED_TRACE(c.what);
        auto logger = std::make_shared<RecordingLogger>();
        auto system =
            c.withDevice ? SDLAudioSystem::Create(logger) : SDLAudioSystem::CreateWithoutDevice(logger, kRate);
        ASSERT_TRUE(system);
        // From here on Update mixes the frames of the time it is given. With a device, the device
        // must stop consuming the voices, or they would move twice.
        system->SetFrameClocked(true);
        // 100 ms: two frames of 50 ms, or six of 1/60 s (the sixth ends it).
        auto channel = system->GetChannel(system->LoadData(Source(MakeLevelWav(kRate, kRate / 10)), kAudioDataSample));
        channel->Play();
        // The wall clock runs on; the device does not move the sound.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        // The wait was longer than the whole sound, so on the device's clock it would have ended
        // by now.
        EXPECT_TRUE(channel->IsPlaying());
        system->Update(0.05f);
        EXPECT_TRUE(channel->IsPlaying());
        // An update of 0.05 s at 48000 Hz mixes 2400 frames, half of the 4800.
        EXPECT_EQ(channel->GetPosition(), 50 * kNanosecondsPerMillisecond);
        system->Update(0.05f);
        EXPECT_FALSE(channel->IsPlaying());
        EXPECT_EQ(system->Mixer().PlayingVoiceCount(), 0) << "the ended voice is let go in the same update";

        channel->Play();
        // Each sixtieth of a second is 800 frames. Five updates reach 4000 of the 4800, and the
        // sixth brings the sound exactly to its end.
        for (int i = 0; i < 5; ++i)
            system->Update(1.0f / 60.0f);
        EXPECT_TRUE(channel->IsPlaying()) << "five sixtieths of a second hold fewer frames than the sound";
        system->Update(1.0f / 60.0f);
        EXPECT_FALSE(channel->IsPlaying());

        // Back on the device's clock, updates mix nothing.
        system->SetFrameClocked(false);
        auto other = system->GetChannel(system->LoadData(Source(MakeLevelWav(kRate, kRate)), kAudioDataSample));
        other->Play();
        // The update covers two seconds and the sound lasts one, so had it mixed anything the
        // sound would be over.
        system->Update(2.0f);
        EXPECT_TRUE(other->IsPlaying());
        other->Stop();
    }
}

TEST_F(AudioSystem, CutOrDamagedFilesLoadOrFailCleanly)
{
    const std::pair<const char*, Bytes> files[] = {
        {"wav", MakeSineWav(22050, 2000, 440.0)},
        {"ogg", ReadFixture("tone440.ogg")},
        {"mp3", ReadFixture("tone440.mp3")},
    };
    // Each file cut short, with every fifth byte from some point on changed, and with one
    // byte changed; a damaged sound loads and plays or is refused with one line.
    enum Damage
    {
        kCut,
        kScrambleTail,
        kOneByte,
    };
    for (const auto& [name, whole] : files)
    {
        SCOPED_TRACE(name);
        ASSERT_GT(whole.size(), 100u);
        for (Damage damage : {kCut, kScrambleTail, kOneByte})
        {
            // Both step sizes are odd, so the position alternates between odd and even, and with
            // it the choice between sample and stream below. The single-byte damage uses the
            // smaller step to hit more places.
            for (size_t at = 1; at < whole.size(); at += damage == kOneByte ? 7 : 31)
            {
                Bytes bytes = whole;
                if (damage == kCut)
                    bytes.resize(at);
                // For a cut file the loop does not run. For one changed byte the step is the size
                // of the file, so the loop ends after its first pass; otherwise every fifth byte
                // up to the end is changed.
                for (size_t i = at; damage != kCut && i < bytes.size(); i += damage == kOneByte ? bytes.size() : 5)
                    bytes[i] = static_cast<uint8_t>(bytes[i] * 31 + 7);
                logger->lines.clear();
                // Odd positions load as a sample, which decodes everything at once. Even ones load
                // as a stream, whose damage may first be met during mixing or seeking.
                auto data = system->LoadData(Source(bytes), at % 2 ? kAudioDataSample : kAudioDataStream);
                if (!data)
                {
                    EXPECT_EQ(logger->lines.size(), 1u);
                    continue;
                }
                auto channel = system->GetChannel(data);
                channel->Play();
                Mix(kRate / 8);
                // Seeking makes the decoder find its place again in damaged data, which plain
                // playing does not exercise.
                channel->SetPosition(100 * kNanosecondsPerMillisecond);
                Mix(kRate / 8);
                channel->Stop();
            }
        }
    }
}

// Sound played into no output (frame-clocked updates, whose frames nobody hears) moves every voice
// as mixing does: after each run of frames, of lengths that end inside and at the edges of the
// stream's windows, every voice stands at the same position and has ended or not alike.
TEST(AudioMixerAdvance, VoicesMoveLoopAndEndAsWhenMixed)
{
    struct Voices
    {
        std::shared_ptr<SDLAudioSystem> system;
        std::vector<std::shared_ptr<IAudioChannel>> channels;
        std::vector<uint32_t> handles;
    };
    // The function is called twice to build two equal sets, each with its own system, so one can
    // be mixed and the other advanced without touching each other.
    const auto start = [] {
        Voices v;
        v.system = SDLAudioSystem::CreateWithoutDevice(std::make_shared<RecordingLogger>(), kRate);
        const auto add = [&v](Bytes bytes, int type, bool loop, int64_t fromMs) {
            auto channel = v.system->GetChannel(v.system->LoadData(Source(std::move(bytes)), type));
            EXPECT_TRUE(channel);
            if (!channel)
                return;
            channel->SetLoop(loop);
            channel->Play();
            // The position is set after Play because it would be ignored without a voice. The
            // looping flag is set before, so the voice starts with it.
            channel->SetPosition(fromMs * kNanosecondsPerMillisecond);
            v.channels.push_back(channel);
        };
        add(MakeLevelWav(kRate, 4800), kAudioDataSample, false, 0);       // ends after 100 ms
        add(MakeSineWav(44100, 3000, 440.0), kAudioDataSample, true, 20); // resampled, looping
        add(ReadFixture("tone440.ogg"), kAudioDataStream, false, 700);    // a stream that ends
        add(ReadFixture("tone440.ogg"), kAudioDataStream, true, 900);     // a stream that loops
        add(MakeSineWav(22050, 1000, 300.0), kAudioDataStream, false, 0); // a short stream
        v.channels[1]->Pause();                                           // resumed after a few runs
        // Decoded data played three times, at a rate that steps unevenly.
        auto pcm = std::make_shared<AudioPcm>();
        pcm->channels = 2;
        // Two source frames make three output frames at this rate, so a voice often stands between
        // two source frames. Three passes of 777 frames last 3496.5 output frames and end inside
        // the 4096 run.
        pcm->sampleRate = 32000;
        pcm->frames = 777;
        pcm->samples.assign(2 * 777, 0.25f);
        v.handles.push_back(v.system->Mixer().Play(pcm, 0.5f, -0.3f, 2));
        return v;
    };
    Voices mixed = start(), advanced = start();
    std::vector<float> out;
    int step = 0;
    // The runs add up to almost four seconds, which takes every voice that does not loop past its
    // end. The single-frame runs check that small steps add up to the same place as large ones.
    for (const int frames : {1, 333, 4096, 7, 2400, 10000, 4095, 48000, 1, 20000, 96000})
    {
        SCOPED_TRACE(testing::Message() << "after run " << step << " of " << frames << " frames");
        // Before the fourth run the paused voice is resumed in both sets. The earlier runs
        // therefore compare it while it stands still, and the later ones while it moves.
        if (step++ == 3)
            for (Voices* v : {&mixed, &advanced})
                v->channels[1]->Resume();
        out.assign(2 * static_cast<size_t>(frames), 0.0f);
        mixed.system->Mixer().Mix(out.data(), frames);
        // The same number of frames is passed without a buffer. Positions, loops and ends have to
        // come out as they do in the mixed set.
        advanced.system->Mixer().Advance(frames);
        for (size_t i = 0; i < mixed.channels.size(); ++i)
        {
            EXPECT_EQ(advanced.channels[i]->IsPlaying(), mixed.channels[i]->IsPlaying()) << "voice " << i;
            EXPECT_EQ(advanced.channels[i]->GetPosition(), mixed.channels[i]->GetPosition()) << "voice " << i;
        }
        bool mixedPlaying = false, advancedPlaying = false;
        const bool mixedKnown = mixed.system->Mixer().IsPlaying(mixed.handles[0], mixedPlaying);
        // The return values are compared with each other and not with a fixed answer, because the
        // handle is known in the early runs and refused after its three passes.
        EXPECT_EQ(advanced.system->Mixer().IsPlaying(advanced.handles[0], advancedPlaying), mixedKnown);
        // Both start at the same value, so a refused handle that leaves them unset still compares
        // equal.
        int64_t mixedMs = -1, advancedMs = -1;
        EXPECT_EQ(advanced.system->Mixer().GetPosition(advanced.handles[0], advancedMs),
                  mixed.system->Mixer().GetPosition(mixed.handles[0], mixedMs));
        EXPECT_EQ(advancedMs, mixedMs);
        EXPECT_EQ(advanced.system->Mixer().PlayingVoiceCount(), mixed.system->Mixer().PlayingVoiceCount());
    }
    // The run ends with only the looping voices left.
    EXPECT_EQ(mixed.system->Mixer().PlayingVoiceCount(), 2);
}
