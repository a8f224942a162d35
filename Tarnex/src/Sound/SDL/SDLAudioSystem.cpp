// The audio system on SDL2: device set-up, sound loading and channel creation.
#include "Tarnex/src/Sound/SDL/SDLAudioSystem.h"

#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/Log/LogMessages.h"
#include "Tarnex/src/Sound/SDL/AlsaMessages.h"
#include "Tarnex/src/Sound/SDL/AudioDecoder.h"
#include "Tarnex/src/Sound/SDL/AudioFileCallbacks.h"
#include "Tarnex/src/Sound/SDL/AudioResult.h"
#include "Tarnex/src/Sound/SDL/SDLChannel.h"
#include "Tarnex/src/Sound/SDL/SDLSound.h"
#include "core/BlockPool.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace Tarnex
{
namespace
{
// Decoded samples above this many floats (1 GiB) are refused.
constexpr int64_t kMaxDecodedSamples = int64_t{256} * 1024 * 1024;
// Frames decoded at a time when a file's length is not known beforehand.
constexpr int64_t kDecodeChunkFrames = 16384;

void SDLCALL MixCallback(void* userdata, Uint8* stream, int length)
{
    static_cast<AudioMixer*>(userdata)->Mix(reinterpret_cast<float*>(stream),
                                            length / static_cast<int>(2 * sizeof(float)));
}

std::u16string VersionText(uint32_t version)
{
    return Utf8ToWideString(std::to_string(version >> 16) + "." + std::to_string((version >> 8) & 0xFF) + "." +
                            std::to_string(version & 0xFF));
}

uint32_t PackVersion(const SDL_version& v)
{
    return static_cast<uint32_t>(v.major) << 16 | static_cast<uint32_t>(v.minor) << 8 | v.patch;
}

void LogCreateError(const std::shared_ptr<ILogger>& logger, int code)
{
    std::u16string text = AudioErrorText(code);
    const char* reason = SDL_GetError();
    if (reason && *reason)
        text += u" (" + Utf8ToWideString(reason) + u")";
    LogOperation(logger.get(), kLogError, "Create", text);
}

// Decodes a whole file into memory.
int DecodeAll(AudioDecoder& decoder, AudioPcm& pcm)
{
    pcm.channels = decoder.Channels();
    pcm.sampleRate = decoder.SampleRate();
    const int64_t hint = decoder.LengthFrames();
    int64_t frames = 0;
    // A file of known length is decoded straight into a buffer of that length: in chunks, the
    // last chunk grew the buffer past its length (moving every sample decoded so far) and the
    // shrink at the end moved them once more. The chunks' limit stays the same: a length whose
    // last chunk would pass it takes the chunks' way and its error.
    if (hint > 0 && (hint / kDecodeChunkFrames + 1) * kDecodeChunkFrames * pcm.channels <= kMaxDecodedSamples)
    {
        pcm.samples.resize(static_cast<size_t>(hint * pcm.channels));
        frames = decoder.Read(pcm.samples.data(), hint);
        if (frames < hint)
        {
            pcm.samples.resize(static_cast<size_t>(frames * pcm.channels));
            pcm.samples.shrink_to_fit();
            pcm.frames = frames;
            return frames > 0 ? kAudioOk : kAudioErrFormat;
        }
        // A decoder gives no frame past its length; one that did would go on in chunks.
        float probe[2 * 64];
        const int64_t more = decoder.Read(probe, 64 * 2 / pcm.channels);
        if (more <= 0)
        {
            pcm.frames = frames;
            return kAudioOk;
        }
        pcm.samples.insert(pcm.samples.end(), probe, probe + more * pcm.channels);
        frames += more;
    }
    else if (hint > 0 && hint * pcm.channels <= kMaxDecodedSamples)
    {
        pcm.samples.reserve(static_cast<size_t>(hint * pcm.channels));
    }
    for (;;)
    {
        if ((frames + kDecodeChunkFrames) * pcm.channels > kMaxDecodedSamples)
            return kAudioErrMemory;
        pcm.samples.resize(static_cast<size_t>((frames + kDecodeChunkFrames) * pcm.channels));
        const int64_t got = decoder.Read(pcm.samples.data() + frames * pcm.channels, kDecodeChunkFrames);
        frames += got;
        if (got < kDecodeChunkFrames)
            break;
    }
    pcm.samples.resize(static_cast<size_t>(frames * pcm.channels));
    pcm.samples.shrink_to_fit();
    pcm.frames = frames;
    return frames > 0 ? kAudioOk : kAudioErrFormat;
}
} // namespace

SDLAudioSystem::SDLAudioSystem(std::shared_ptr<ILogger> logger, int outputRate)
    : AbstractAudioSystem(std::move(logger)),
      m_mixer(std::make_shared<AudioMixer>(outputRate)),
      m_outputRate(outputRate)
{
}

SDLAudioSystem::~SDLAudioSystem()
{
    if (m_device != 0)
    {
        // Closing waits for a running callback, so the mixer is idle afterwards.
        SDL_CloseAudioDevice(m_device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

bool SDLAudioSystem::CheckLibraryVersion(const std::shared_ptr<ILogger>& logger, uint32_t linked, uint32_t header)
{
    if (linked >= header)
        return true;
    LogOperation(logger.get(), kLogError, "Create",
                 u"SDL lib version " + VersionText(linked) + u" doesn't match header version " + VersionText(header));
    return false;
}

std::shared_ptr<SDLAudioSystem> SDLAudioSystem::Create(std::shared_ptr<ILogger> logger)
{
    SDL_version linked;
    SDL_GetVersion(&linked);
    SDL_version header;
    SDL_VERSION(&header);
    if (!CheckLibraryVersion(logger, PackVersion(linked), PackVersion(header)))
        return nullptr;
    SilenceAlsaMessages();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    {
        LogCreateError(logger, kAudioErrOutput);
        return nullptr;
    }
    std::shared_ptr<SDLAudioSystem> system(new SDLAudioSystem(logger, kOutputRate));
    SDL_AudioSpec wanted{};
    wanted.freq = kOutputRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = &MixCallback;
    wanted.userdata = system->m_mixer.get();
    // No changes allowed: SDL converts our 48 kHz float stereo to whatever the device takes.
    SDL_AudioSpec obtained{};
    system->m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (system->m_device == 0)
    {
        LogCreateError(logger, kAudioErrOutput);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver && logger)
        logger->Info(u"Output driver " + Utf8ToWideString(driver));
    SDL_PauseAudioDevice(system->m_device, 0);
    return system;
}

std::shared_ptr<SDLAudioSystem> SDLAudioSystem::CreateWithoutDevice(std::shared_ptr<ILogger> logger, int outputRate)
{
    return std::shared_ptr<SDLAudioSystem>(new SDLAudioSystem(std::move(logger), outputRate));
}

void SDLAudioSystem::SetMasterVolume(float volume) { m_mixer->SetMasterVolume(volume); }

float SDLAudioSystem::GetMasterVolume() const { return m_mixer->GetMasterVolume(); }

std::shared_ptr<IAudioData> SDLAudioSystem::LoadData(std::shared_ptr<IStream> stream, int type)
{
    if (!stream)
    {
        LogNullArgument(m_logger.get(), "LoadData", "stream");
        return nullptr;
    }
    if (!stream->CanRead())
    {
        LogOperation(m_logger.get(), kLogError, "LoadData", u"Argument 'stream");
        return nullptr;
    }
    if (type != kAudioDataSample && type != kAudioDataStream)
    {
        LogOperation(m_logger.get(), kLogError, "LoadData", u"Argument 'type");
        return nullptr;
    }
    AudioBytes bytes;
    int result = ReadWholeAudioFile(*stream, bytes);
    // A plain Ogg Vorbis sample is decoded with the set-up of earlier files of the same encoder
    // settings; every other file takes the decoders' way. The bound keeps to files that
    // DecodeAll's limit would take, with room for the chunk it may add.
    if (result == kAudioOk && type == kAudioDataSample && bytes->Size() >= 4 &&
        std::memcmp(bytes->Bytes(), "OggS", 4) == 0)
    {
        auto pcm = std::make_shared<AudioPcm>();
        if (m_vorbisSamples.Decode(*bytes, kMaxDecodedSamples - 2 * kDecodeChunkFrames, *pcm))
            return std::make_shared<SDLSound>(std::move(stream), m_mixer, std::move(pcm));
    }
    std::unique_ptr<AudioDecoder> decoder;
    if (result == kAudioOk)
        decoder = AudioDecoder::Open(std::move(bytes), result);
    if (!decoder)
    {
        const int code = result == kAudioOk ? kAudioErrFormat : result;
        LogOperation(m_logger.get(), kLogError, "LoadData", AudioErrorText(code));
        return nullptr;
    }
    if (type == kAudioDataStream)
        return std::make_shared<SDLSound>(std::move(stream), m_mixer,
                                          std::make_shared<AudioStreamBuffer>(std::move(decoder)));
    auto pcm = std::make_shared<AudioPcm>();
    result = DecodeAll(*decoder, *pcm);
    if (result != kAudioOk)
    {
        LogOperation(m_logger.get(), kLogError, "LoadData", AudioErrorText(result));
        return nullptr;
    }
    return std::make_shared<SDLSound>(std::move(stream), m_mixer, std::move(pcm));
}

std::shared_ptr<IAudioChannel> SDLAudioSystem::GetChannel(std::shared_ptr<IAudioData> data)
{
    auto sound = std::dynamic_pointer_cast<SDLSound>(data);
    if (!sound)
    {
        LogOperation(m_logger.get(), kLogError, "GetChannel", u"Argument 'data");
        return nullptr;
    }
    // A channel is made for every sound started: its block is kept when the sound ends.
    return std::allocate_shared<SDLChannel>(BlockPoolAllocator<SDLChannel>(), std::move(sound));
}

void SDLAudioSystem::Update(float frameTime)
{
    if (m_frameClocked && frameTime > 0.0f)
    {
        m_owedFrames += static_cast<double>(frameTime) * m_outputRate;
        // The frames go nowhere (the device is paused), so the voices only move on through them,
        // in calls of at most this many frames, as the device's callback would take them.
        constexpr int kChunkFrames = 4096;
        while (m_owedFrames >= 1.0)
        {
            const int frames = static_cast<int>(std::min(m_owedFrames, static_cast<double>(kChunkFrames)));
            m_mixer->Advance(frames);
            m_owedFrames -= frames;
        }
    }
    m_mixer->Update();
}

void SDLAudioSystem::SetFrameClocked(bool on)
{
    if (on == m_frameClocked)
        return;
    // Paused, the device no longer calls the mixer once this returns.
    if (m_device != 0)
        SDL_PauseAudioDevice(m_device, on ? 1 : 0);
    m_frameClocked = on;
    m_owedFrames = 0.0;
}
} // namespace Tarnex
