// Mixing cost of the audio system: 63 sample voices and one streamed Ogg Vorbis music, mixed in
// callback-sized blocks for one second of 48 kHz stereo output, with allocations counted. Beside
// it, the load of every shipped Ogg Vorbis sound as a sample, as a world's start loads them, and
// the start of each as streamed music.
#include "Tarnex/src/IO/FixedMemoryStream.h"
#include "Tarnex/src/IO/VectorData.h"
#include "Tarnex/src/Sound/SDL/SDLAudioSystem.h"
#include "bench/AllocationCount.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// Takes the bytes by value, so a caller that passes a named vector keeps its own copy and can load
// the same file again in the next iteration.
std::shared_ptr<Tarnex::IStream> MemoryFile(Bytes bytes)
{
    return std::make_shared<Tarnex::FixedMemoryStream>(std::make_shared<Tarnex::VectorData>(std::move(bytes)));
}

// Appends the low n bytes of v, least significant first, as WAV headers and samples need them:
// Put(b, 16, 4) adds 16, 0, 0, 0.
void Put(Bytes& b, uint32_t v, int n)
{
    for (int i = 0; i < n; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A one-second 16-bit sine wave file.
Bytes SineWav(int rate, int channels, double frequency)
{
    Bytes b;
    // Two bytes for each sample of each channel over one second: 44100 Hz stereo gives 176400
    // bytes.
    const uint32_t dataBytes = static_cast<uint32_t>(rate * channels * 2);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header make the 36.
    Put(b, 36 + dataBytes, 4);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put(b, 16, 4);
    // Format 1 is plain PCM; after it come channels, rate, bytes per second, bytes per frame and
    // bits per sample, in this fixed order.
    Put(b, 1, 2);
    Put(b, static_cast<uint32_t>(channels), 2);
    Put(b, static_cast<uint32_t>(rate), 4);
    Put(b, static_cast<uint32_t>(rate * channels * 2), 4);
    Put(b, static_cast<uint32_t>(channels * 2), 2);
    Put(b, 16, 2);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    Put(b, dataBytes, 4);
    // Every channel gets the same value. The cast through int16_t to uint16_t keeps the bit
    // pattern of negative samples for Put. A whole-number frequency completes its last cycle at
    // the end of the second, so the looped sound has no jump.
    for (int f = 0; f < rate; ++f)
        for (int c = 0; c < channels; ++c)
            Put(b, static_cast<uint16_t>(static_cast<int16_t>(3000 * std::sin(2 * M_PI * frequency * f / rate))), 2);
    return b;
}

// The committed test tone, found from the source folder or the working folder.
Bytes MusicFile()
{
    std::vector<std::string> candidates;
    if (const char* root = std::getenv("QM_SOURCE_DIR"))
        candidates.push_back(std::string(root) + "/tests/Tarnex/Sound/data/tone440.ogg");
    for (const char* up : {"", "../", "../../", "../../../"})
        candidates.push_back(std::string(up) + "tests/Tarnex/Sound/data/tone440.ogg");
    // The first path that opens wins, with QM_SOURCE_DIR tried before the relative ones; an empty
    // result tells the caller that none did.
    for (const std::string& path : candidates)
    {
        std::ifstream in(path, std::ios::binary);
        if (in)
            return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return {};
}

// All voices are loaded and started before the timed loop, so an iteration holds only the mixing.
// As it mixes one second of audio, the reported milliseconds are the cost per second of sound.
void MixOneSecondOf64Voices(benchmark::State& state)
{
    using namespace Tarnex;
    constexpr int kRate = 48000;
    constexpr int kBlock = 1024;
    auto system = SDLAudioSystem::CreateWithoutDevice(nullptr, kRate);
    std::vector<std::shared_ptr<IAudioChannel>> channels;
    const int rates[] = {44100, 22050, 48000};
    for (int i = 0; i < 63; ++i)
    {
        // The remainders mix the cases: voice 0 is 44100 Hz mono, voice 1 is 22050 Hz stereo,
        // voice 2 is 48000 Hz mono. Two of the three rates differ from the output rate.
        auto data = system->LoadData(MemoryFile(SineWav(rates[i % 3], 1 + i % 2, 220.0 + i)), kAudioDataSample);
        channels.push_back(system->GetChannel(data));
        // Each file lasts one second and the benchmark runs for many, so without looping later
        // iterations would have fewer voices to mix.
        channels.back()->SetLoop(true);
        // Gives the pans -1, -0.5, 0, 0.5 and 1 in turn.
        channels.back()->SetPan(static_cast<float>(i % 5) * 0.5f - 1.0f);
        channels.back()->SetVolume(0.2f);
        channels.back()->Play();
    }
    const Bytes music = MusicFile();
    if (music.empty())
    {
        state.SkipWithError("tests/Tarnex/Sound/data/tone440.ogg not found; set QM_SOURCE_DIR");
        return;
    }
    auto stream = system->LoadData(MemoryFile(music), kAudioDataStream);
    channels.push_back(system->GetChannel(stream));
    channels.back()->SetLoop(true);
    channels.back()->Play();

    std::vector<float> out(2 * kBlock);
    long long allocations = 0;
    for (auto _ : state)
    {
        // This counter covers all threads, so an allocation made on another thread during the mix
        // is counted as well.
        const long long before = benchsupport::AllocationCount();
        // 48000 frames make 46 full blocks of 1024 and a last one of 896, which the min cuts to
        // size.
        for (int done = 0; done < kRate; done += kBlock)
            system->Mixer().Mix(out.data(), std::min(kBlock, kRate - done));
        allocations += benchsupport::AllocationCount() - before;
        benchmark::DoNotOptimize(out.data());
    }
    // Read after the run: a figure below 64 shows that some voices were not playing at the end.
    state.counters["voices"] = system->Mixer().PlayingVoiceCount();
    state.counters["allocations_per_second_of_audio"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}
BENCHMARK(MixOneSecondOf64Voices)->Unit(benchmark::kMillisecond);
} // namespace

namespace
{
// The shipped sound files (content/sounds and content/sfx), found from the source folder or the
// working folder.
std::vector<Bytes> ShippedSounds()
{
    std::vector<std::string> roots;
    if (const char* root = std::getenv("QM_SOURCE_DIR"))
        roots.push_back(std::string(root) + "/");
    for (const char* up : {"", "../", "../../", "../../../"})
        roots.emplace_back(up);
    // The first root that holds any .ogg file supplies the whole list; roots are not merged, so no
    // file is loaded twice through two paths.
    for (const std::string& root : roots)
    {
        std::vector<std::filesystem::path> paths;
        for (const char* folder : {"content/sounds", "content/sfx"})
        {
            std::error_code error;
            if (!std::filesystem::is_directory(root + folder, error))
                continue;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(root + folder, error))
                if (entry.path().extension() == ".ogg")
                    paths.push_back(entry.path());
        }
        if (paths.empty())
            continue;
        // Directory order is unspecified; sorting gives every run the same sequence of files.
        std::sort(paths.begin(), paths.end());
        std::vector<Bytes> files;
        for (const auto& path : paths)
        {
            std::ifstream in(path, std::ios::binary);
            files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return files;
    }
    return {};
}

// The shipped sounds; none, with the benchmark skipped, when they are not found.
std::vector<Bytes> ShippedSoundsFor(benchmark::State& state)
{
    // SkipWithError does not leave the function, so the callers test for an empty list themselves
    // and return.
    std::vector<Bytes> files = ShippedSounds();
    if (files.empty())
        state.SkipWithError("content/sounds not found; set QM_SOURCE_DIR");
    return files;
}

void LoadShippedSoundsAsSamples(benchmark::State& state)
{
    using namespace Tarnex;
    const std::vector<Bytes> files = ShippedSoundsFor(state);
    if (files.empty())
        return;
    auto system = SDLAudioSystem::CreateWithoutDevice(nullptr, 48000);
    for (auto _ : state)
    {
        // One iteration loads the whole set, so the time is for all files together; it includes
        // the copy of each file's bytes made for MemoryFile.
        for (const Bytes& file : files)
        {
            auto data = system->LoadData(MemoryFile(file), kAudioDataSample);
            if (!data)
            {
                state.SkipWithError("a shipped sound did not load");
                return;
            }
            benchmark::DoNotOptimize(data);
        }
    }
    state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(LoadShippedSoundsAsSamples)->Unit(benchmark::kMillisecond);

// Each shipped Ogg Vorbis sound started as streamed music, as a change of music starts it: the
// load, the play (which seeks the decoder to the start) and the first mixed block.
void StartShippedSoundsAsMusic(benchmark::State& state)
{
    using namespace Tarnex;
    const std::vector<Bytes> files = ShippedSoundsFor(state);
    if (files.empty())
        return;
    auto system = SDLAudioSystem::CreateWithoutDevice(nullptr, 48000);
    std::vector<float> out(2 * 1024);
    for (auto _ : state)
    {
        for (const Bytes& file : files)
        {
            auto data = system->LoadData(MemoryFile(file), kAudioDataStream);
            // A failed load skips GetChannel and leaves the channel null, so one test below covers
            // both failures.
            auto channel = data ? system->GetChannel(data) : nullptr;
            if (!channel)
            {
                state.SkipWithError("a shipped sound did not load as music");
                return;
            }
            channel->Play();
            system->Mixer().Mix(out.data(), 1024);
            // Stopped before the next file starts, so that each Mix call measures one music and
            // not the earlier ones too.
            channel->Stop();
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(StartShippedSoundsAsMusic)->Unit(benchmark::kMillisecond);
} // namespace
