// The engine's audio system: loads sounds, makes channels, holds the master volume.
#pragma once

#include "Tarnex/src/IO/IStream.h"
#include "Tarnex/src/Sound/AudioTypes.h"
#include "Tarnex/src/Sound/IAudioChannel.h"
#include "Tarnex/src/Sound/IAudioData.h"

#include <memory>

namespace Tarnex
{
class ILogger;

class IAudioSystem
{
public:
    virtual ~IAudioSystem() = default;
    virtual void SetMasterVolume(float volume) = 0;
    virtual float GetMasterVolume() const = 0;
    // Loads a sound of the given type (AudioDataType) from the stream, which the sound keeps
    // for its whole life; empty on failure (logged).
    virtual std::shared_ptr<IAudioData> LoadData(std::shared_ptr<IStream> stream, int type) = 0;
    // A new channel of the sound, without a voice yet; empty when the data is not this
    // system's (logged).
    virtual std::shared_ptr<IAudioChannel> GetChannel(std::shared_ptr<IAudioData> data) = 0;
    // Once per engine frame. The frame time is used only while the system is frame-clocked.
    virtual void Update(float frameTime) = 0;
    // Frame-clocked: the output device stops asking for sound and each Update mixes exactly its
    // frame time's worth instead (and throws it away), so that sounds end after as many frames as
    // their length, however fast the frames come. Off by default.
    virtual void SetFrameClocked(bool on) = 0;
};

// Holds the audio logger for every implementation.
class AbstractAudioSystem : public IAudioSystem
{
public:
    explicit AbstractAudioSystem(std::shared_ptr<ILogger> logger) : m_logger(std::move(logger)) {}

protected:
    std::shared_ptr<ILogger> m_logger;
};
} // namespace Tarnex
