// Writes the game's default sounds into a folder: tones and noises synthesised here (a click, a
// chime, a menu tune and day and night tunes, a wind loop, three footsteps, a coin drop, block hits
// and breaks, rain loops, a thunderclap and a cave's drips), encoded as mono Ogg Vorbis. The output
// is the same for the same encoder.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

using Samples = std::vector<float>;

// A sine tone of the frequency with an exponential decay, added into out from start seconds on.
void AddTone(Samples& out, double start, double seconds, double frequency, double amplitude, double decay)
{
    const size_t first = static_cast<size_t>(start * kRate);
    const size_t count = static_cast<size_t>(seconds * kRate);
    if (out.size() < first + count)
        out.resize(first + count, 0.0f);
    for (size_t i = 0; i < count; ++i)
    {
        const double t = static_cast<double>(i) / kRate;
        // A 5 ms attack keeps the start free of a crack.
        const double attack = std::min(1.0, t / 0.005);
        out[first + i] +=
            static_cast<float>(amplitude * attack * std::exp(-decay * t) * std::sin(2.0 * kPi * frequency * t));
    }
}

// Ends the sound with a short fade, so that it stops without a click.
void FadeEnd(Samples& out, double seconds)
{
    const size_t count = std::min(out.size(), static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < count; ++i)
        out[out.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(count);
}

Samples Click()
{
    Samples s;
    AddTone(s, 0.0, 0.06, 1800.0, 0.6, 90.0);
    AddTone(s, 0.0, 0.06, 900.0, 0.3, 60.0);
    FadeEnd(s, 0.01);
    return s;
}

Samples Chime()
{
    Samples s;
    AddTone(s, 0.0, 0.7, 880.0, 0.35, 5.0);
    AddTone(s, 0.0, 0.7, 1320.0, 0.2, 7.0);
    AddTone(s, 0.12, 0.58, 1760.0, 0.2, 6.0);
    FadeEnd(s, 0.05);
    return s;
}

// A fixed sequence of noise values in -1..1, the same on every run.
class Noise
{
public:
    explicit Noise(uint32_t seed) : m_state(seed) {}
    double Next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return static_cast<double>(m_state >> 8) / static_cast<double>(1u << 23) - 1.0;
    }

private:
    uint32_t m_state;
};

// Noise through a one-pole low-pass filter (smoothing 0..1: higher is darker), with an exponential
// decay, added into out from start seconds on.
void AddNoise(Samples& out, double start, double seconds, double amplitude, double smoothing, double decay,
              uint32_t seed)
{
    const size_t first = static_cast<size_t>(start * kRate);
    const size_t count = static_cast<size_t>(seconds * kRate);
    if (out.size() < first + count)
        out.resize(first + count, 0.0f);
    Noise noise(seed);
    double low = 0.0;
    for (size_t i = 0; i < count; ++i)
    {
        const double t = static_cast<double>(i) / kRate;
        low = smoothing * low + (1.0 - smoothing) * noise.Next();
        const double attack = std::min(1.0, t / 0.003);
        out[first + i] += static_cast<float>(amplitude * attack * std::exp(-decay * t) * low);
    }
}

// A tune of arpeggiated chords over their bass notes, two seconds each, that loops cleanly.
Samples Tune(const double (*chords)[3], int bars, double octave, double bass, double arpeggio)
{
    Samples s;
    for (int bar = 0; bar < bars; ++bar)
    {
        const double barStart = bar * 2.0;
        AddTone(s, barStart, 2.0, chords[bar][0] * octave / 2.0, bass, 1.2);
        for (int step = 0; step < 8; ++step)
            AddTone(s, barStart + step * 0.25, 0.25, chords[bar][step % 3] * octave * (step >= 4 ? 2.0 : 1.0), arpeggio,
                    6.0);
    }
    FadeEnd(s, 0.02);
    return s;
}

// Four bars of a plain arpeggio in C major.
Samples MenuTune()
{
    static const double kChords[4][3] = {
        {261.63, 329.63, 392.00}, // C
        {220.00, 261.63, 329.63}, // A minor
        {174.61, 220.00, 261.63}, // F
        {196.00, 246.94, 293.66}, // G
    };
    return Tune(kChords, 4, 1.0, 0.18, 0.16);
}

Samples DayTune()
{
    static const double kChords[4][3] = {
        {293.66, 369.99, 440.00}, // D
        {246.94, 293.66, 369.99}, // B minor
        {196.00, 246.94, 293.66}, // G
        {220.00, 277.18, 329.63}, // A
    };
    return Tune(kChords, 4, 1.0, 0.15, 0.135);
}

Samples NightTune()
{
    static const double kChords[4][3] = {
        {220.00, 261.63, 329.63}, // A minor
        {174.61, 220.00, 261.63}, // F
        {196.00, 246.94, 293.66}, // G
        {164.81, 207.65, 246.94}, // E
    };
    return Tune(kChords, 4, 0.5, 0.15, 0.135);
}

// Four seconds of soft wind whose loudness swells and falls once, so that the loop has no seam.
Samples Wind()
{
    Samples s;
    AddNoise(s, 0.0, 4.0, 4.0, 0.985, 0.0, 7u);
    for (size_t i = 0; i < s.size(); ++i)
    {
        const double phase = static_cast<double>(i) / static_cast<double>(s.size());
        s[i] *= static_cast<float>(0.35 + 0.25 * std::sin(2.0 * kPi * phase));
    }
    return s;
}

// Four seconds of falling rain, even throughout so that the loop has no seam; heavier rain is
// louder and brighter.
Samples Rain(bool heavy)
{
    Samples s;
    AddNoise(s, 0.0, 4.0, heavy ? 0.55 : 0.3, heavy ? 0.45 : 0.6, 0.0, heavy ? 51u : 52u);
    // The filter's first samples settle; the loop's ends meet smoothly.
    for (size_t i = 0; i < s.size() && i < 400; ++i)
    {
        const auto ramp = static_cast<float>(static_cast<double>(i) / 400.0);
        s[i] *= ramp;
        s[s.size() - 1 - i] *= ramp;
    }
    return s;
}

// A thunderclap: a short crack, then a low rumble that rolls away over three seconds.
Samples Thunder()
{
    Samples s;
    AddNoise(s, 0.0, 0.25, 0.6, 0.3, 12.0, 61u);
    AddNoise(s, 0.05, 3.0, 3.0, 0.995, 1.1, 62u);
    AddTone(s, 0.05, 2.0, 48.0, 0.25, 1.6);
    FadeEnd(s, 0.3);
    return s;
}

// Four seconds of a cave: a faint low hum of moving air and three drops of water.
Samples CaveDrips()
{
    Samples s;
    AddNoise(s, 0.0, 4.0, 1.5, 0.992, 0.0, 71u);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] *= 0.4f;
    const double kDrops[][2] = {{0.6, 1480.0}, {1.9, 1320.0}, {3.1, 1660.0}};
    for (const auto& drop : kDrops)
        AddTone(s, drop[0], 0.25, drop[1], 0.18, 30.0);
    FadeEnd(s, 0.05);
    return s;
}

// A footstep on rock: a dull thump with a little grit; the variants differ in pitch and grit.
Samples Step(int variant)
{
    Samples s;
    AddTone(s, 0.0, 0.12, 90.0 + 12.0 * variant, 0.5, 35.0);
    AddNoise(s, 0.0, 0.12, 0.5, 0.7 + 0.05 * variant, 40.0, 11u + static_cast<uint32_t>(variant));
    FadeEnd(s, 0.01);
    return s;
}

// Water landing on water: a short wash of bright noise that dies away.
Samples WaterFall()
{
    Samples s;
    AddNoise(s, 0.0, 0.7, 0.45, 0.55, 6.0, 23u);
    FadeEnd(s, 0.15);
    return s;
}

// Coins falling on each other: bright rings at uneven times.
Samples Coins()
{
    Samples s;
    static const double kTimes[] = {0.0, 0.07, 0.16, 0.21, 0.33};
    static const double kPitches[] = {3100.0, 3720.0, 2890.0, 4180.0, 3400.0};
    for (int i = 0; i < 5; ++i)
    {
        AddTone(s, kTimes[i], 0.3, kPitches[i], 0.22, 18.0);
        AddTone(s, kTimes[i], 0.3, kPitches[i] * 1.51, 0.1, 24.0);
        AddNoise(s, kTimes[i], 0.02, 0.2, 0.2, 150.0, 21u + static_cast<uint32_t>(i));
    }
    FadeEnd(s, 0.02);
    return s;
}

// A pick striking: stone rings high and short, dirt is a dull thud.
Samples Hit(bool stone)
{
    Samples s;
    if (stone)
    {
        AddTone(s, 0.0, 0.18, 1250.0, 0.35, 30.0);
        AddNoise(s, 0.0, 0.08, 0.5, 0.3, 60.0, 31u);
    }
    else
    {
        AddTone(s, 0.0, 0.15, 110.0, 0.4, 30.0);
        AddNoise(s, 0.0, 0.15, 0.6, 0.9, 25.0, 32u);
    }
    FadeEnd(s, 0.01);
    return s;
}

// A block giving way: a crumble of noise bursts over a falling rumble.
Samples Break(bool stone)
{
    Samples s;
    AddTone(s, 0.0, 0.5, stone ? 70.0 : 55.0, 0.35, 6.0);
    for (int i = 0; i < 6; ++i)
        AddNoise(s, 0.05 * i, 0.25, 0.45, stone ? 0.5 : 0.9, 14.0, 41u + static_cast<uint32_t>(i) + (stone ? 0u : 10u));
    FadeEnd(s, 0.03);
    return s;
}

bool WritePages(std::FILE* file, ogg_stream_state& stream, bool flush)
{
    ogg_page page;
    while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page))
        if (std::fwrite(page.header, 1, static_cast<size_t>(page.header_len), file) !=
                static_cast<size_t>(page.header_len) ||
            std::fwrite(page.body, 1, static_cast<size_t>(page.body_len), file) != static_cast<size_t>(page.body_len))
            return false;
    return true;
}

bool Encode(const Samples& samples, const std::string& path, int serial)
{
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 1, kRate, 0.1f) != 0)
    {
        vorbis_info_clear(&info);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "quarrymoot soundgen");
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // A fixed serial number keeps the output the same from run to run.
    ogg_stream_init(&stream, serial);

    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool ok = file != nullptr;
    if (ok)
    {
        ogg_packet header, headerComment, headerCode;
        vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
        ogg_stream_packetin(&stream, &header);
        ogg_stream_packetin(&stream, &headerComment);
        ogg_stream_packetin(&stream, &headerCode);
        ok = WritePages(file, stream, true);

        // The samples in chunks, then a write of nothing that ends the stream; after each write
        // the finished blocks become packets and pages.
        constexpr size_t kChunk = 1024;
        size_t at = 0;
        bool ended = false;
        while (ok && !ended)
        {
            const size_t n = std::min(kChunk, samples.size() - at);
            if (n > 0)
            {
                float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
                for (size_t i = 0; i < n; ++i)
                    buffer[0][i] = samples[at + i];
                at += n;
            }
            ended = n == 0;
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            while (ok && vorbis_analysis_blockout(&dsp, &block) == 1)
            {
                vorbis_analysis(&block, nullptr);
                vorbis_bitrate_addblock(&block);
                ogg_packet packet;
                while (ok && vorbis_bitrate_flushpacket(&dsp, &packet))
                {
                    ogg_stream_packetin(&stream, &packet);
                    ok = WritePages(file, stream, false);
                }
            }
        }
        ok = ok && WritePages(file, stream, true);
        ok = std::fclose(file) == 0 && ok;
    }

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return ok;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: soundgen <output folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const struct
    {
        const char* name;
        Samples samples;
    } kSounds[] = {
        {"click.ogg", Click()},
        {"chime.ogg", Chime()},
        {"menu_theme.ogg", MenuTune()},
        {"day_theme.ogg", DayTune()},
        {"night_theme.ogg", NightTune()},
        {"wind.ogg", Wind()},
        {"step.ogg", Step(0)},
        {"step0.ogg", Step(1)},
        {"step1.ogg", Step(2)},
        {"coins.ogg", Coins()},
        {"hit_stone.ogg", Hit(true)},
        {"hit_dirt.ogg", Hit(false)},
        {"break_stone.ogg", Break(true)},
        {"break_dirt.ogg", Break(false)},
        {"water_fall.ogg", WaterFall()},
        {"rain.ogg", Rain(false)},
        {"rain_heavy.ogg", Rain(true)},
        {"thunder.ogg", Thunder()},
        {"cave_drips.ogg", CaveDrips()},
    };
    int serial = 1;
    for (const auto& sound : kSounds)
    {
        const std::string path = folder + "/" + sound.name;
        if (!Encode(sound.samples, path, serial++))
        {
            std::fprintf(stderr, "soundgen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
