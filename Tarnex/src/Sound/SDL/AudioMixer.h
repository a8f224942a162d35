// The software mixer behind the audio system: a fixed set of voices mixed into float stereo.
#pragma once

#include "Tarnex/src/Sound/SDL/AudioPcm.h"
#include "Tarnex/src/Sound/SDL/AudioStreamBuffer.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Tarnex
{
// Voices are addressed by handles that name one voice slot and one use of it: once the voice
// ends or is stopped, its handle is refused (false) even after the slot is reused. Every call
// takes the mixer's lock for a moment; Mix holds it while it mixes and allocates nothing, so
// the audio callback never waits for memory.
class AudioMixer
{
public:
    static constexpr int kMaxVoices = 512;

    explicit AudioMixer(int outputRate);
    int OutputRate() const { return m_outputRate; }

    // Fills frameCount interleaved stereo float frames with every playing voice; called by the
    // audio callback, or directly by a caller that runs without an output device.
    void Mix(float* out, int frameCount);
    // Plays frameCount frames into no output: every voice moves on, loops and ends (its stream
    // read) exactly as Mix would move it, without the samples' arithmetic. For a caller that
    // keeps time with the sound but plays it nowhere.
    void Advance(int frameCount);

    // Starts a voice of decoded data or of a stream (which restarts it, ending the voice that
    // was playing it); loopCount -1 loops endlessly, n plays n + 1 times. 0 when every voice
    // is busy.
    uint32_t Play(std::shared_ptr<const AudioPcm> pcm, float volume, float pan, int loopCount);
    uint32_t Play(std::shared_ptr<AudioStreamBuffer> stream, float volume, float pan, int loopCount);

    bool Stop(uint32_t voice);
    bool IsPlaying(uint32_t voice, bool& playing) const;
    bool SetPaused(uint32_t voice, bool paused);
    bool GetPaused(uint32_t voice, bool& paused) const;
    bool SetVolume(uint32_t voice, float volume);
    bool SetPan(uint32_t voice, float pan);
    bool SetLoopCount(uint32_t voice, int loopCount);
    // Positions in milliseconds of the voice's sound; a position past its end is refused.
    bool SetPosition(uint32_t voice, int64_t milliseconds);
    bool GetPosition(uint32_t voice, int64_t& milliseconds) const;

    void SetMasterVolume(float volume);
    float GetMasterVolume() const;
    int PlayingVoiceCount() const;

    // Once per frame on the main thread: lets go of the data of voices that ended by
    // themselves, which the audio callback keeps rather than free.
    void Update();

private:
    struct Voice
    {
        uint32_t handle = 0; // 0 while the slot is free
        bool ended = false;
        bool paused = false;
        std::shared_ptr<const AudioPcm> pcm;
        std::shared_ptr<AudioStreamBuffer> stream;
        uint64_t position = 0; // source frames, 32.32 fixed point
        uint64_t step = 0;     // source frames per output frame, 32.32
        int sampleRate = 0;
        float volume = 1.0f;
        float pan = 0.0f;
        int loops = 0;
    };

    Voice* Find(uint32_t handle);
    const Voice* Find(uint32_t handle) const;
    // Sets one field of a playing voice under the lock; false when the voice is gone.
    template <class T>
    bool SetVoiceField(uint32_t handle, T Voice::*field, T value);
    Voice* StartVoice(int sampleRate, float volume, float pan, int loopCount, std::vector<Voice>& released);
    void MixVoice(Voice& voice, float* out, int frameCount, float master);
    static void ReleaseVoice(Voice& voice, std::vector<Voice>& released);

    mutable std::mutex m_lock;
    int m_outputRate;
    float m_masterVolume = 1.0f;
    std::vector<Voice> m_voices;
    uint32_t m_nextUse = 1;
    int m_nextFree = 0;
};
} // namespace Tarnex
