// Ogg Vorbis files as everyday tools make them (sox for the signal, oggenc for the encoding):
// several channels mixed down to stereo, chained files played through every part, and lengths
// that count exactly the frames that play.
#include "Tarnex/src/IO/VectorData.h"
#include "Tarnex/src/Sound/SDL/AudioDecoder.h"
#include "Tarnex/src/Sound/SDL/AudioResult.h"
#include "Tarnex/src/Sound/SDL/SDLAudioSystem.h"
#include "tests/Tarnex/Sound/SoundTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstdlib>

using namespace Tarnex;
using namespace soundtest;

namespace
{
constexpr int kToolFileRate = 48000;

class VorbisToolFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* tool : {"sox", "oggenc"})
            if (std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) != 0)
                GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it): skipped";
    }

    // A wave made by sox (format: rate, channels and sample size; synth: the signal), encoded
    // by oggenc.
    Bytes Ogg(const std::string& name, const std::string& format, const std::string& synth, const std::string& serial)
    {
        const std::string wav = m_dir / (name + ".wav");
        const std::string ogg = m_dir / (name + ".ogg");
        const std::string command = "sox " + format + " -n " + format + " '" + wav + "' synth " + synth +
                                    " 2>/dev/null && oggenc -Q -q 5 --serial " + serial + " -o '" + ogg + "' '" + wav +
                                    "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        const std::string bytes = m_dir.Read(name + ".ogg");
        return Bytes(bytes.begin(), bytes.end());
    }

    std::unique_ptr<AudioDecoder> Decoder(const Bytes& file)
    {
        int result = -1;
        auto decoder = AudioDecoder::Open(std::make_shared<VectorData>(file), result);
        EXPECT_EQ(result, kAudioOk);
        return decoder;
    }

    // Every frame from the decoder's position to the end.
    static std::vector<float> ReadAll(AudioDecoder& decoder)
    {
        std::vector<float> all;
        std::vector<float> block(1000 * static_cast<size_t>(decoder.Channels()));
        while (const int64_t got = decoder.Read(block.data(), 1000))
            all.insert(all.end(), block.begin(), block.begin() + got * decoder.Channels());
        return all;
    }

    std::vector<float> Mix(SDLAudioSystem& system, int frames)
    {
        std::vector<float> out(2 * static_cast<size_t>(frames));
        system.Mixer().Mix(out.data(), frames);
        return out;
    }

    testsupport::TempDir m_dir;
    std::shared_ptr<RecordingLogger> m_logger = std::make_shared<RecordingLogger>();
    std::shared_ptr<SDLAudioSystem> m_system = SDLAudioSystem::CreateWithoutDevice(m_logger, kToolFileRate);
};

// Amplitude of one frequency in one channel of interleaved frames [first, first + count).
double Amplitude(const std::vector<float>& frames, int channels, int channel, int rate, double frequency, size_t first,
                 size_t count)
{
    std::complex<double> sum;
    for (size_t i = 0; i < count; ++i)
        sum += double(frames[(first + i) * channels + channel]) *
               std::polar(1.0, -2.0 * M_PI * frequency * double(first + i) / rate);
    return 2.0 * std::abs(sum) / double(count);
}
} // namespace

TEST_F(VorbisToolFiles, EveryChannelIsMixedDownToStereo)
{
    // One tone a channel, at half level, written in the channel order of wave files (front
    // left, front right, centre, low frequencies, back left, back right, side left, side right;
    // with seven channels a back centre before the sides), which oggenc turns into the Vorbis
    // order. Each channel's expected weights on the left and right side: centre, low frequencies
    // and surrounds at -3 dB on their sides (a back centre at -3 dB on each surround), all
    // scaled so that full level on every channel cannot pass full level on either side.
    struct Case
    {
        int channels;
        std::vector<std::pair<double, double>> weights;
    };
    const Case cases[] = {
        {3, {{0.5858, 0}, {0, 0.5858}, {0.4142, 0.4142}}},
        {4, {{0.5858, 0}, {0, 0.5858}, {0.4142, 0}, {0, 0.4142}}},
        {5, {{0.4142, 0}, {0, 0.4142}, {0.2929, 0.2929}, {0.2929, 0}, {0, 0.2929}}},
        {6, {{0.3204, 0}, {0, 0.3204}, {0.2265, 0.2265}, {0.2265, 0.2265}, {0.2265, 0}, {0, 0.2265}}},
        {7, {{0.2761, 0}, {0, 0.2761}, {0.1953, 0.1953}, {0.1953, 0.1953}, {0.1381, 0.1381}, {0.1953, 0}, {0, 0.1953}}},
        {8,
         {{0.2612, 0},
          {0, 0.2612},
          {0.1847, 0.1847},
          {0.1847, 0.1847},
          {0.1847, 0},
          {0, 0.1847},
          {0.1847, 0},
          {0, 0.1847}}},
    };
    // The encoder keeps only low frequencies on a low-frequency channel.
    const double frequencies[] = {300, 420, 540, 60, 780, 900, 1020, 1140};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.channels) + " channels");
        std::string synth = "1";
        for (int i = 0; i < c.channels; ++i)
            synth += " sine " + std::to_string(int(frequencies[i]));
        const std::string format = "-r 48000 -c " + std::to_string(c.channels) + " -b 16";
        auto data = m_system->LoadData(
            Source(Ogg("multi" + std::to_string(c.channels), format, synth + " gain -6", "7")), kAudioDataSample);
        ASSERT_TRUE(data);
        EXPECT_NEAR(data->GetLength() / 1e6, 1000.0, 1.0);
        auto channel = m_system->GetChannel(data);
        channel->Play();
        const auto out = Mix(*m_system, kToolFileRate * 3 / 4);
        for (int i = 0; i < c.channels; ++i)
        {
            SCOPED_TRACE("channel " + std::to_string(i));
            const double left =
                Amplitude(out, 2, 0, kToolFileRate, frequencies[i], kToolFileRate / 4, kToolFileRate / 2);
            const double right =
                Amplitude(out, 2, 1, kToolFileRate, frequencies[i], kToolFileRate / 4, kToolFileRate / 2);
            // The encoder codes a low-frequency channel coarsely (its level moves by up to 20 %).
            const double tolerance = c.channels >= 6 && i == 3 ? 0.03 : 0.01;
            EXPECT_NEAR(left, 0.5 * c.weights[size_t(i)].first, tolerance);
            EXPECT_NEAR(right, 0.5 * c.weights[size_t(i)].second, tolerance);
        }
        channel->Stop();
    }
    EXPECT_TRUE(m_logger->lines.empty());
}

TEST_F(VorbisToolFiles, ChainedFilePlaysEveryPartAtOneRate)
{
    // Three parts: mono at 44.1 kHz, stereo at 22.05 kHz (played at the first part's rate) and
    // six channels at 44.1 kHz, one after the other in one file.
    Bytes chain = Ogg("a", "-r 44100 -c 1 -b 16", "0.4 sine 300 gain -6", "1");
    const Bytes b = Ogg("b", "-r 22050 -c 2 -b 16", "0.3 sine 600 gain -6", "2");
    const Bytes c = Ogg("c", "-r 44100 -c 6 -b 16", "0.3 sine 900 gain -6", "3");
    chain.insert(chain.end(), b.begin(), b.end());
    chain.insert(chain.end(), c.begin(), c.end());

    auto decoder = Decoder(chain);
    ASSERT_TRUE(decoder);
    EXPECT_EQ(decoder->SampleRate(), 44100);
    EXPECT_EQ(decoder->Channels(), 2);
    // 17640 frames, then 6615 frames at half the rate (13229 at 44.1 kHz), then 13230.
    EXPECT_EQ(decoder->LengthFrames(), 17640 + 13229 + 13230);
    const std::vector<float> all = ReadAll(*decoder);
    ASSERT_EQ(int64_t(all.size()) / 2, decoder->LengthFrames());

    // Each part's tone in the middle of its time, on both sides; the six-channel part's
    // downmix gives each side 1/(1 + 3 x 0.7071) of full level per channel of its side.
    const struct
    {
        double frequency;
        size_t first;
        double level;
    } parts[] = {{300, 4410, 0.5}, {600, 17640 + 4410, 0.5}, {900, 17640 + 13229 + 4410, 0.5 * 2.4142 / 3.1213}};
    for (const auto& part : parts)
    {
        SCOPED_TRACE(part.frequency);
        for (int side : {0, 1})
        {
            EXPECT_NEAR(Amplitude(all, 2, side, 44100, part.frequency, part.first, 4410), part.level, 0.02);
        }
        for (double other : {300.0, 600.0, 900.0})
        {
            if (other != part.frequency)
            {
                EXPECT_LT(Amplitude(all, 2, 0, 44100, other, part.first, 4410), 0.01);
            }
        }
    }

    // Seeking anywhere gives the frames a read from the start gives there, across the parts
    // and inside the resampled one.
    for (int64_t frame : {int64_t{0}, int64_t{17639}, int64_t{17640}, int64_t{17640 + 5001}, int64_t{17640 + 13228},
                          int64_t{17640 + 13229}, decoder->LengthFrames() - 1})
    {
        SCOPED_TRACE(frame);
        ASSERT_TRUE(decoder->Seek(frame));
        std::vector<float> block(2 * 64, 9.0f);
        const int64_t got = decoder->Read(block.data(), 64);
        ASSERT_EQ(got, std::min<int64_t>(64, decoder->LengthFrames() - frame));
        for (int64_t i = 0; i < 2 * got; ++i)
            ASSERT_NEAR(block[size_t(i)], all[size_t(2 * frame + i)], 1e-5) << i;
    }
    EXPECT_TRUE(decoder->Seek(decoder->LengthFrames()));
    EXPECT_FALSE(decoder->Seek(decoder->LengthFrames() + 1));

    // Played as music, every part is heard and the voice ends with the file.
    auto data = m_system->LoadData(Source(chain), kAudioDataStream);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetLength() / kNanosecondsPerMillisecond, 44099 * 1000 / 44100);
    auto music = m_system->GetChannel(data);
    music->Play();
    const auto out = Mix(*m_system, kToolFileRate * 11 / 10);
    EXPECT_NEAR(Amplitude(out, 2, 1, kToolFileRate, 900, size_t(kToolFileRate * 0.8), kToolFileRate / 10),
                0.5 * 2.4142 / 3.1213, 0.03);
    EXPECT_FALSE(music->IsPlaying());
}

TEST_F(VorbisToolFiles, LengthIsTheFramesThatPlay)
{
    // Vorbis codes whole blocks; the last page's granule position cuts the file at its true end.
    for (int frames : {1, 1000, 12345, 44100})
    {
        SCOPED_TRACE(frames);
        const Bytes file = Ogg("cut" + std::to_string(frames), "-r 44100 -c 2 -b 16",
                               std::to_string(frames) + "s sine 500 gain -6", "5");
        auto decoder = Decoder(file);
        ASSERT_TRUE(decoder);
        EXPECT_EQ(decoder->LengthFrames(), frames);
        EXPECT_EQ(int64_t(ReadAll(*decoder).size()) / 2, frames);
        for (int type : {kAudioDataSample, kAudioDataStream})
        {
            auto data = m_system->LoadData(Source(file), type);
            ASSERT_TRUE(data);
            EXPECT_EQ(data->GetLength(), int64_t(frames) * 1000 / 44100 * kNanosecondsPerMillisecond);
        }
    }
}
