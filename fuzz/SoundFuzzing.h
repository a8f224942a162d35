// What every sound fuzz target does with its input: the audio system's path for a sound file,
// decoded whole as a sample, then streamed, played, moved and played again, as music is.
#pragma once

#include "Tarnex/src/IO/FixedMemoryStream.h"
#include "Tarnex/src/IO/VectorData.h"
#include "Tarnex/src/Log/ILogger.h"
#include "Tarnex/src/Sound/SDL/SDLAudioSystem.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace soundfuzz
{
class QuietLogger : public Tarnex::AbstractLogger
{
public:
    int Log(int, std::u16string_view) override { return 0; }
};

inline void PlayThrough(const uint8_t* data, size_t size)
{
    using namespace Tarnex;
    static const std::shared_ptr<SDLAudioSystem> s_system =
        SDLAudioSystem::CreateWithoutDevice(std::make_shared<QuietLogger>(), 48000);
    auto file = [&] {
        return std::make_shared<FixedMemoryStream>(
            std::make_shared<VectorData>(std::vector<uint8_t>(data, data + size)));
    };
    // Decoding a sample runs the decoder from the start to the end of the file.
    s_system->LoadData(file(), kAudioDataSample);

    auto music = s_system->LoadData(file(), kAudioDataStream);
    if (!music)
        return;
    auto channel = s_system->GetChannel(music);
    std::vector<float> out(2 * 4096);
    channel->SetLoop(true);
    channel->Play();
    s_system->Mixer().Mix(out.data(), 4096);
    channel->SetPosition(channel->GetLength() / 2);
    s_system->Mixer().Mix(out.data(), 4096);
    channel->SetPosition(channel->GetLength() - 1000000);
    s_system->Mixer().Mix(out.data(), 4096);
    channel->Stop();
    s_system->Update(0.0f);
}
} // namespace soundfuzz
