// The software mixer: resampling, volume, pan, loops and positions of every voice.
#include "Tarnex/src/Sound/SDL/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace Tarnex
{
namespace
{
// Keeps a fixed table of voices and adds the audible ones into a stereo float buffer, or merely
// moves them on when no buffer is given. Play claims a slot and packs its index and a use number
// into the handle, which the calls on one voice look up through Find. MixVoice feeds MixRun the
// whole decoded sound or successive windows of a stream, and deals with loops and ends between the
// runs. A voice that runs out is just marked ended; Update, or StartVoice when it reuses the slot,
// takes its data away later.
constexpr uint32_t kIndexBits = 9; // 512 voice slots
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
// Use numbers run from 1 to this limit in the upper 23 bits. Zero is left out so that slot 0 never
// yields handle 0, which means no voice. Use 3 of slot 5 gives 3 * 512 + 5 = 1541.
constexpr uint32_t kMaxUse = (1u << (32 - kIndexBits)) - 1;
constexpr float kFractionScale = 1.0f / 4294967296.0f;

// Mixes src (frames of C channels, `usable` of them readable) from the 32.32 position pos,
// which is relative to src's first frame, with linear interpolation. Stops when the output is
// full or the next frame would be needed past the usable ones; with holdLast the last usable
// frame is played out against itself (the sound ends there). Returns the frames written. With no
// output (out null) only the position moves, exactly as far as mixing would move it.
template <int C>
int MixRun(const float* src, int64_t usable, bool holdLast, uint64_t& pos, uint64_t step, float* out, int count,
           float gainLeft, float gainRight)
{
    int written = 0;
    if (usable >= 2)
    {
        // Interpolation reads a frame and the one after it, so positions here must stay below the
        // last usable frame.
        const uint64_t limit = static_cast<uint64_t>(usable - 1) << 32;
        if (pos < limit)
        {
            // Steps needed to reach the limit, rounded up. With 4 usable frames, position 0 and a
            // step of 1.5, the limit is 3 and the result 2: frames are taken at 0 and 1.5, and the
            // position ends at 3. The step must not be zero.
            const uint64_t reachable = (limit - pos + step - 1) / step;
            const int n = static_cast<int>(std::min<uint64_t>(reachable, static_cast<uint64_t>(count)));
            uint64_t p = pos;
            if (!out)
                p += step * static_cast<uint64_t>(n); // n steps, wrapping as n additions would
            for (int i = 0; out && i < n; ++i)
            {
                const size_t index = static_cast<size_t>(p >> 32) * C;
                const float fraction = static_cast<float>(static_cast<uint32_t>(p)) * kFractionScale;
                if constexpr (C == 1)
                {
                    const float s = src[index] + (src[index + 1] - src[index]) * fraction;
                    out[2 * i] += s * gainLeft;
                    out[2 * i + 1] += s * gainRight;
                }
                else
                {
                    const float l = src[index] + (src[index + 2] - src[index]) * fraction;
                    const float r = src[index + 1] + (src[index + 3] - src[index + 1]) * fraction;
                    out[2 * i] += l * gainLeft;
                    out[2 * i + 1] += r * gainRight;
                }
                p += step;
            }
            pos = p;
            written = n;
        }
    }
    if (holdLast && usable >= 1)
    {
        // Positions between the last frame and the end have no right-hand neighbour, so the last
        // frame is repeated there and the sound keeps its full length. A sound of one frame is
        // played by this part alone.
        const uint64_t end = static_cast<uint64_t>(usable) << 32;
        const size_t index = static_cast<size_t>(usable - 1) * C;
        while (written < count && pos < end)
        {
            if (out)
            {
                out[2 * written] += src[index] * gainLeft;
                // The offset C - 1 is 0 for mono, which sends the same sample to both sides, and 1
                // for stereo, which picks the right channel.
                out[2 * written + 1] += src[index + (C - 1)] * gainRight;
            }
            pos += step;
            ++written;
        }
    }
    return written;
}

int MixRunChannels(int channels, const float* src, int64_t usable, bool holdLast, uint64_t& pos, uint64_t step,
                   float* out, int count, float gainLeft, float gainRight)
{
    return channels == 1 ? MixRun<1>(src, usable, holdLast, pos, step, out, count, gainLeft, gainRight)
                         : MixRun<2>(src, usable, holdLast, pos, step, out, count, gainLeft, gainRight);
}
} // namespace

// The rate is a divisor in StartVoice, hence the fallback for zero or less. The table gets its
// full size here and is never resized, so Voice pointers stay valid.
AudioMixer::AudioMixer(int outputRate) : m_outputRate(outputRate > 0 ? outputRate : 48000), m_voices(kMaxVoices) {}

AudioMixer::Voice* AudioMixer::Find(uint32_t handle)
{
    if (handle == 0)
        return nullptr;
    // The mask yields 0 to 511, always inside the table, so even a made-up handle can be looked
    // up. Comparing the whole handle then rejects one from an earlier use of the slot.
    Voice& voice = m_voices[handle & kIndexMask];
    return voice.handle == handle && !voice.ended ? &voice : nullptr;
}

const AudioMixer::Voice* AudioMixer::Find(uint32_t handle) const { return const_cast<AudioMixer*>(this)->Find(handle); }

// Needs the lock. The data moves into the caller's list, which callers declare before their lock
// guard: it is destroyed after the guard, so freeing a large sound does not hold up the audio
// callback.
void AudioMixer::ReleaseVoice(Voice& voice, std::vector<Voice>& released)
{
    voice.ended = true;
    Voice gone;
    gone.pcm = std::move(voice.pcm);
    gone.stream = std::move(voice.stream);
    voice.handle = 0;
    released.push_back(std::move(gone));
}

AudioMixer::Voice* AudioMixer::StartVoice(int sampleRate, float volume, float pan, int loopCount,
                                          std::vector<Voice>& released)
{
    for (int tried = 0; tried < kMaxVoices; ++tried)
    {
        // The search starts behind the slot handed out last. Playing voices are skipped, while one
        // that ended but was not yet collected gives up its data and its slot here.
        const int index = (m_nextFree + tried) % kMaxVoices;
        Voice& voice = m_voices[index];
        if (voice.handle != 0 && !voice.ended)
            continue;
        if (voice.handle != 0)
            ReleaseVoice(voice, released);
        m_nextFree = (index + 1) % kMaxVoices;
        const uint32_t use = m_nextUse;
        m_nextUse = m_nextUse >= kMaxUse ? 1 : m_nextUse + 1;
        voice.handle = (use << kIndexBits) | static_cast<uint32_t>(index);
        voice.ended = false;
        voice.paused = false;
        voice.position = 0;
        // At 44100 Hz into 48000 the step is 3946001204, rounded up from 3946001203.2. After 48000
        // output frames the position is then just past frame 44100 and reads as 1000 ms; rounded
        // down, it would still be in frame 44099 and read as 999.
        voice.sampleRate = sampleRate;
        // Rounded up, so that whole-millisecond positions do not fall one behind.
        voice.step = ((static_cast<uint64_t>(sampleRate) << 32) + static_cast<uint64_t>(m_outputRate) - 1) /
                     static_cast<uint64_t>(m_outputRate);
        voice.volume = volume;
        voice.pan = pan;
        voice.loops = loopCount;
        return &voice;
    }
    return nullptr;
}

uint32_t AudioMixer::Play(std::shared_ptr<const AudioPcm> pcm, float volume, float pan, int loopCount)
{
    // These checks also protect the arithmetic later on: a positive rate gives a step above zero,
    // and a positive frame count a nonzero divisor when the voice loops.
    if (!pcm || pcm->frames <= 0 || pcm->sampleRate <= 0)
        return 0;
    std::vector<Voice> released;
    std::lock_guard lock(m_lock);
    Voice* voice = StartVoice(pcm->sampleRate, volume, pan, loopCount, released);
    if (!voice)
        return 0;
    voice->pcm = std::move(pcm);
    return voice->handle;
}

uint32_t AudioMixer::Play(std::shared_ptr<AudioStreamBuffer> stream, float volume, float pan, int loopCount)
{
    if (!stream || stream->SampleRate() <= 0)
        return 0;
    std::vector<Voice> released;
    std::lock_guard lock(m_lock);
    // The old voice must go before the decoder is rewound, since both would read from it. This
    // also frees a slot, so a playing stream can be restarted when the table is full. If the
    // rewind fails, the old voice has ended all the same.
    if (Voice* previous = Find(stream->m_voice))
        ReleaseVoice(*previous, released);
    stream->m_voice = 0;
    if (!stream->Seek(0))
        return 0;
    Voice* voice = StartVoice(stream->SampleRate(), volume, pan, loopCount, released);
    if (!voice)
        return 0;
    stream->m_voice = voice->handle;
    voice->stream = std::move(stream);
    return voice->handle;
}

template <class T>
bool AudioMixer::SetVoiceField(uint32_t handle, T Voice::*field, T value)
{
    // One lock spans the lookup and the write, so the slot cannot end or change hands in between.
    std::lock_guard lock(m_lock);
    Voice* voice = Find(handle);
    if (voice)
        voice->*field = value;
    return voice != nullptr;
}

bool AudioMixer::Stop(uint32_t handle)
{
    std::vector<Voice> released;
    std::lock_guard lock(m_lock);
    Voice* voice = Find(handle);
    if (!voice)
        return false;
    ReleaseVoice(*voice, released);
    return true;
}

bool AudioMixer::IsPlaying(uint32_t handle, bool& playing) const
{
    std::lock_guard lock(m_lock);
    // A paused voice counts as playing. The return value repeats the answer, whereas GetPaused
    // returns whether the voice still exists.
    playing = Find(handle) != nullptr;
    return playing;
}

bool AudioMixer::SetPaused(uint32_t handle, bool paused) { return SetVoiceField(handle, &Voice::paused, paused); }

bool AudioMixer::GetPaused(uint32_t handle, bool& paused) const
{
    std::lock_guard lock(m_lock);
    const Voice* voice = Find(handle);
    paused = voice && voice->paused;
    return voice != nullptr;
}

bool AudioMixer::SetVolume(uint32_t handle, float volume) { return SetVoiceField(handle, &Voice::volume, volume); }

bool AudioMixer::SetPan(uint32_t handle, float pan) { return SetVoiceField(handle, &Voice::pan, pan); }

bool AudioMixer::SetLoopCount(uint32_t handle, int loopCount)
{
    return SetVoiceField(handle, &Voice::loops, loopCount);
}

bool AudioMixer::SetPosition(uint32_t handle, int64_t milliseconds)
{
    std::lock_guard lock(m_lock);
    Voice* voice = Find(handle);
    if (!voice || milliseconds < 0)
        return false;
    // At 44100 Hz, 1500 ms becomes frame 66150.
    const int64_t frame = milliseconds * voice->sampleRate / 1000;
    if (voice->pcm)
    {
        if (frame >= voice->pcm->frames)
            return false;
    }
    else
    {
        // A negative length means it is unknown, and then the decoder alone decides whether the
        // frame can be reached.
        const int64_t length = voice->stream->LengthFrames();
        if ((length >= 0 && frame >= length) || !voice->stream->Seek(frame))
            return false;
    }
    // Set only after a stream's decoder has moved, so a refused seek leaves the voice's position
    // as it was.
    voice->position = static_cast<uint64_t>(frame) << 32;
    return true;
}

bool AudioMixer::GetPosition(uint32_t handle, int64_t& milliseconds) const
{
    std::lock_guard lock(m_lock);
    const Voice* voice = Find(handle);
    milliseconds = voice ? static_cast<int64_t>(voice->position >> 32) * 1000 / voice->sampleRate : 0;
    return voice != nullptr;
}

void AudioMixer::SetMasterVolume(float volume)
{
    std::lock_guard lock(m_lock);
    m_masterVolume = volume;
}

float AudioMixer::GetMasterVolume() const
{
    std::lock_guard lock(m_lock);
    return m_masterVolume;
}

int AudioMixer::PlayingVoiceCount() const
{
    std::lock_guard lock(m_lock);
    return static_cast<int>(
        std::count_if(m_voices.begin(), m_voices.end(), [](const Voice& v) { return v.handle != 0 && !v.ended; }));
}

void AudioMixer::Update()
{
    std::vector<Voice> released;
    std::lock_guard lock(m_lock);
    for (Voice& voice : m_voices)
    {
        // ReleaseVoice leaves ended set but clears the handle, so testing both keeps an emptied
        // slot from being released again.
        if (voice.handle != 0 && voice.ended)
            ReleaseVoice(voice, released);
    }
}

void AudioMixer::MixVoice(Voice& voice, float* out, int frameCount, float master)
{
    // Where the voice's next frame goes; none without an output.
    auto at = [out](int written) { return out ? out + 2 * written : nullptr; };
    // A volume or pan that is not a number would turn the whole output into noise: such a
    // voice plays silently instead.
    float gain = voice.volume * master;
    float pan = std::clamp(voice.pan, -1.0f, 1.0f);
    if (!std::isfinite(gain) || !std::isfinite(pan))
        gain = pan = 0.0f;
    // Pan only lowers the opposite side. A gain of 0.8 with pan 0.25 gives 0.6 on the left and 0.8
    // on the right.
    const float gainLeft = gain * (pan > 0.0f ? 1.0f - pan : 1.0f);
    const float gainRight = gain * (pan < 0.0f ? 1.0f + pan : 1.0f);
    int written = 0;
    if (voice.pcm)
    {
        const AudioPcm& pcm = *voice.pcm;
        const uint64_t end = static_cast<uint64_t>(pcm.frames) << 32;
        while (written < frameCount)
        {
            written += MixRunChannels(pcm.channels, pcm.samples.data(), pcm.frames, true, voice.position, voice.step,
                                      at(written), frameCount - written, gainLeft, gainRight);
            // MixRun stops when the output is full or the sound is used up, so a position before
            // the end means the output is full and the loop finishes.
            if (voice.position < end)
                continue;
            if (voice.loops == 0)
            {
                voice.ended = true; // its data is let go on the main thread
                return;
            }
            // A negative count is never lowered, which makes it endless.
            if (voice.loops > 0)
                --voice.loops;
            // Keeps the overshoot so that loops stay in time: in a sound of 100 frames, position
            // 100.5 goes on at 0.5. The remainder also covers a step longer than the whole sound.
            voice.position %= end;
        }
        return;
    }
    AudioStreamBuffer& stream = *voice.stream;
    int restarts = 0;
    while (written < frameCount)
    {
        const int64_t frame = static_cast<int64_t>(voice.position >> 32);
        const float* data = nullptr;
        bool atEnd = false;
        const int64_t available = stream.Window(frame, data, atEnd);
        if (available == 0)
        {
            // A stream that gives nothing even right after a restart is over, looping or not.
            if (voice.loops != 0 && restarts++ < 1 && stream.Seek(0))
            {
                if (voice.loops > 0)
                    --voice.loops;
                // Whole frames return to 0 to match the rewound decoder, while the fraction
                // carries over.
                voice.position &= 0xFFFFFFFFu;
                continue;
            }
            voice.ended = true;
            return;
        }
        // MixRun counts from the window's first frame, so position 1000.25 asks for frame 1000 and
        // passes 0.25. Window gives at least two frames before the stream's end, which is enough
        // for each run to advance.
        uint64_t relative = voice.position - (static_cast<uint64_t>(frame) << 32);
        const int n = MixRunChannels(stream.Channels(), data, available, atEnd, relative, voice.step, at(written),
                                     frameCount - written, gainLeft, gainRight);
        voice.position = (static_cast<uint64_t>(frame) << 32) + relative;
        written += n;
        // Output resets the count, so a very short stream can loop many times within one call.
        if (n > 0)
            restarts = 0;
    }
}

void AudioMixer::Mix(float* out, int frameCount)
{
    std::fill(out, out + 2 * static_cast<size_t>(std::max(frameCount, 0)), 0.0f);
    if (frameCount <= 0)
        return;
    std::lock_guard lock(m_lock);
    for (Voice& voice : m_voices)
    {
        if (voice.handle != 0 && !voice.ended && !voice.paused)
            MixVoice(voice, out, frameCount, m_masterVolume);
    }
    // Limited once, after all voices are added. Samples of 0.75, 0.75 and -0.75 add up to 0.75;
    // limiting after each voice would leave 0.25.
    for (int i = 0; i < 2 * frameCount; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

void AudioMixer::Advance(int frameCount)
{
    if (frameCount <= 0)
        return;
    std::lock_guard lock(m_lock);
    for (Voice& voice : m_voices)
    {
        // Without an output MixRun covers the interpolated stretch with one multiplication, but
        // streams are still decoded, because their ends are found that way.
        if (voice.handle != 0 && !voice.ended && !voice.paused)
            MixVoice(voice, nullptr, frameCount, m_masterVolume);
    }
}
} // namespace Tarnex
