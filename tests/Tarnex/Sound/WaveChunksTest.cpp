// Wave files whose chunk lengths disagree with the bytes present: checked before SDL reads them,
// so that no length the file cannot back sizes anything.
#include "Tarnex/src/Sound/SDL/SDLAudioSystem.h"
#include "Tarnex/src/Sound/SDL/WavDecoder.h"
#include "tests/Tarnex/Sound/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

using namespace Tarnex;
using namespace soundtest;

namespace
{
constexpr int kWaveRate = 48000;
constexpr int kFrames = kWaveRate / 10; // 100 ms
constexpr size_t kFmtEnd = 36;          // RIFF header and a 16-byte fmt chunk
constexpr size_t kDataLengthAt = kFmtEnd + 4;

// The most memory this process has held, in MB.
long PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

void SetU32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// The level wave with a chunk put between fmt and data, the RIFF length grown to match.
Bytes WithChunk(const char* id, uint32_t length, size_t bodyBytes)
{
    Bytes wav = MakeLevelWav(kWaveRate, kFrames);
    Bytes chunk(id, id + 4);
    PutU32(chunk, length);
    chunk.resize(chunk.size() + bodyBytes, 0);
    wav.insert(wav.begin() + kFmtEnd, chunk.begin(), chunk.end());
    SetU32(wav, 4, uint32_t(wav.size() - 8));
    return wav;
}
} // namespace

TEST(WaveChunks, LengthsAreCheckedAgainstTheBytesPresent)
{
    auto logger = std::make_shared<RecordingLogger>();
    auto system = SDLAudioSystem::CreateWithoutDevice(logger, kWaveRate);
    struct Case
    {
        const char* name;
        Bytes file;
        bool loads;
    };
    Bytes hugeData = MakeLevelWav(kWaveRate, kFrames);
    SetU32(hugeData, kDataLengthAt, 0xFFFFFFF0u);
    Bytes hugeRiff = MakeLevelWav(kWaveRate, kFrames);
    SetU32(hugeRiff, 4, 0x7FFFFFFFu);
    Bytes zeroRiff = MakeLevelWav(kWaveRate, kFrames);
    SetU32(zeroRiff, 4, 0);
    Bytes trailing = MakeLevelWav(kWaveRate, kFrames);
    trailing.insert(trailing.end(), {'T', 'A', 'G', '!', 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3});
    Bytes longFmt = MakeLevelWav(kWaveRate, kFrames);
    SetU32(longFmt, 16, 0x10000000u);
    const Case cases[] = {
        // A recording cut short plays as far as it goes.
        {"data longer than the file", hugeData, true},
        {"RIFF longer than the file", hugeRiff, true},
        {"RIFF length unknown", zeroRiff, true},
        {"odd chunk with its pad byte", WithChunk("junk", 3, 4), true},
        {"bytes after the RIFF end", trailing, true},
        {"chunk before the data runs past the end", WithChunk("LIST", 1000000000u, 8), false},
        {"fmt runs past the end", longFmt, false},
    };
    const long peakBefore = PeakMegabytes();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        logger->lines.clear();
        for (int type : {kAudioDataSample, kAudioDataStream})
        {
            auto data = system->LoadData(Source(c.file), type);
            ASSERT_EQ(data != nullptr, c.loads);
            if (!data)
            {
                EXPECT_EQ(logger->LastWithoutSource(), "LoadData - Error 19:Unsupported file or audio format.");
                continue;
            }
            EXPECT_EQ(data->GetLength(), 100 * kNanosecondsPerMillisecond);
            auto channel = system->GetChannel(data);
            channel->Play();
            std::vector<float> out(2 * 2 * size_t(kFrames));
            system->Mixer().Mix(out.data(), 2 * kFrames);
            int sounding = 0;
            for (size_t i = 0; i < out.size(); i += 2)
                sounding += out[i] > 0.4f ? 1 : 0;
            EXPECT_EQ(sounding, kFrames);
        }
    }
    // Files of a few kilobytes never cost more than a few megabytes, whatever lengths they claim.
    EXPECT_LT(PeakMegabytes() - peakBefore, 64);
}

// Files found by fuzzing, kept in fuzz/regressions/sound_wav.
TEST(WaveChunks, FuzzFindingsAreRefusedWithoutHarm)
{
    auto logger = std::make_shared<RecordingLogger>();
    auto system = SDLAudioSystem::CreateWithoutDevice(logger, kWaveRate);
    struct Case
    {
        const char* name;
        const char* file;
        uint32_t dataLength; // the data chunk's length at 40 once the chunks are checked
        bool loads;
    };
    const Case cases[] = {
        // The RIFF length ends two bytes into the data chunk's header; SDL still reads that chunk
        // and would have allocated the 0x8C000040 bytes it declares.
        {"data header across the RIFF end", "data-header-across-the-riff-end.wav", 20, true},
        // Stereo 16-bit data holding one byte: no whole sample to convert.
        {"less than one sample", "less-than-one-sample-after-conversion.wav", 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes file = ReadRepositoryFile(std::string("fuzz/regressions/sound_wav/") + c.file);
        Bytes checked = file;
        ASSERT_TRUE(WavDecoder::CheckChunks(checked.data(), checked.size()));
        EXPECT_EQ(uint32_t(checked[40] | checked[41] << 8 | checked[42] << 16 | checked[43] << 24), c.dataLength);
        for (int type : {kAudioDataSample, kAudioDataStream})
            EXPECT_EQ(system->LoadData(Source(file), type) != nullptr, c.loads);
    }
}
