// Ogg Vorbis decoding with libvorbisfile: chained links, multichannel downmix, one sample rate.
#include "Tarnex/src/Sound/SDL/VorbisDecoder.h"

#include "Tarnex/src/Sound/SDL/AudioFileCallbacks.h"
#include "Tarnex/src/Sound/SDL/AudioResult.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace Tarnex
{
namespace
{
constexpr int kMaxChannels = 255;
constexpr int64_t kWindowFrames = 1024;

size_t ReadCallback(void* target, size_t size, size_t count, void* source)
{
    if (size == 0)
        return 0;
    count = std::min(count, std::numeric_limits<size_t>::max() / size);
    return static_cast<AudioFileReader*>(source)->Read(target, size * count) / size;
}

int SeekCallback(void* source, ogg_int64_t offset, int whence)
{
    return static_cast<AudioFileReader*>(source)->Seek(offset, whence) ? 0 : -1;
}

long TellCallback(void* source) { return static_cast<long>(static_cast<AudioFileReader*>(source)->Tell()); }

// Where a channel goes in the stereo downmix.
enum Place
{
    kFrontLeft,
    kFrontRight,
    kCentre,
    kSideLeft,
    kSideRight,
    kRearCentre,
    kLowFrequency,
};

// Left and right weights of each channel of a link with three or more channels, in the channel
// order the Vorbis format fixes for up to eight channels: centre, low-frequency and surround
// channels at -3 dB on their sides (a rear centre at -3 dB on each surround side), then all
// scaled so that full level on every channel cannot pass full level on either side. Beyond
// eight channels the order is the file's own, so every channel goes equally to both sides.
void DownmixWeights(int channels, float* left, float* right)
{
    constexpr float kHalfPower = 0.70710678f;
    static const Place kLayouts[6][8] = {
        {kFrontLeft, kCentre, kFrontRight},
        {kFrontLeft, kFrontRight, kSideLeft, kSideRight},
        {kFrontLeft, kCentre, kFrontRight, kSideLeft, kSideRight},
        {kFrontLeft, kCentre, kFrontRight, kSideLeft, kSideRight, kLowFrequency},
        {kFrontLeft, kCentre, kFrontRight, kSideLeft, kSideRight, kRearCentre, kLowFrequency},
        {kFrontLeft, kCentre, kFrontRight, kSideLeft, kSideRight, kSideLeft, kSideRight, kLowFrequency},
    };
    float sumLeft = 0.0f, sumRight = 0.0f;
    for (int c = 0; c < channels; ++c)
    {
        float l = 1.0f, r = 1.0f;
        if (channels <= 8)
        {
            switch (kLayouts[channels - 3][c])
            {
            case kFrontLeft: l = 1.0f, r = 0.0f; break;
            case kFrontRight: l = 0.0f, r = 1.0f; break;
            case kCentre:
            case kLowFrequency: l = r = kHalfPower; break;
            case kSideLeft: l = kHalfPower, r = 0.0f; break;
            case kSideRight: l = 0.0f, r = kHalfPower; break;
            case kRearCentre: l = r = 0.5f; break;
            }
        }
        left[c] = l;
        right[c] = r;
        sumLeft += l;
        sumRight += r;
    }
    const float scale = 1.0f / std::max(sumLeft, sumRight);
    for (int c = 0; c < channels; ++c)
    {
        left[c] *= scale;
        right[c] *= scale;
    }
}

// libvorbis keeps the codebooks it builds for a link in the link's vorbis_info, also when building
// them stops halfway (at code lengths that make no prefix code): the link's next set-up then takes
// the half-built codebooks as done, and decoding with their empty entries divides by a dimension of
// zero (libvorbis 1.3.7, res2_inverse). The library sets a link up again each time playing, a seek or
// a loop enters it, so every link is set up once here, before the library sets up any (opening a
// file sets up none), and a file with a link that cannot be set up is refused. The codebooks of a
// link that can stay built, and the library's own set-ups reuse them.
bool EveryLinkSetsUp(OggVorbis_File& vorbis, long links)
{
    for (long i = 0; i < links; ++i)
    {
        vorbis_dsp_state dsp{};
        if (vorbis_synthesis_init(&dsp, ov_info(&vorbis, static_cast<int>(i))) != 0)
            return false;
        vorbis_dsp_clear(&dsp);
    }
    return true;
}

// Frames a link plays at the output rate: output frame j sits at source frame j x rate / out,
// and the last one must not need a source frame past the link's end.
int64_t OutputFrames(int64_t frames, long rate, int outRate)
{
    if (frames <= 0)
        return 0;
    return rate == outRate ? frames : (frames - 1) * outRate / rate + 1;
}
} // namespace

struct VorbisDecoder::State
{
    struct Link
    {
        int64_t pcmStart; // first frame in the file's own count, which seeking uses
        int64_t pcmFrames;
        int channels;
        long rate;
        int64_t outStart; // first frame at the output rate
        int64_t outFrames;
    };

    explicit State(AudioBytes bytes) : file(std::move(bytes)) {}
    ~State()
    {
        if (open)
            ov_clear(&vorbis);
    }

    AudioFileReader file;
    OggVorbis_File vorbis{};
    bool open = false;
    std::vector<Link> links;
    size_t link = 0;     // the link being played; links.size() at the end
    int64_t linkOut = 0; // the link's next output frame
    float left[kMaxChannels] = {};
    float right[kMaxChannels] = {};
    // Decoded frames of the link, already in the output channels.
    std::vector<float> window;
    int64_t windowStart = 0; // link frame of the window's first frame
    int64_t windowCount = 0;
};

VorbisDecoder::VorbisDecoder() = default;
VorbisDecoder::~VorbisDecoder() = default;

std::unique_ptr<VorbisDecoder> VorbisDecoder::Open(AudioBytes bytes, int& result)
{
    result = kAudioErrFormat;
    if (!bytes || bytes->Size() == 0)
    {
        result = kAudioErrFileBad;
        return nullptr;
    }
    std::unique_ptr<VorbisDecoder> decoder(new VorbisDecoder());
    decoder->m_state = std::make_unique<State>(std::move(bytes));
    State& s = *decoder->m_state;
    const ov_callbacks callbacks{ReadCallback, SeekCallback, nullptr, TellCallback};
    const int opened = ov_open_callbacks(&s.file, &s.vorbis, nullptr, 0, callbacks);
    if (opened != 0)
    {
        result = opened == OV_EFAULT ? kAudioErrMemory : kAudioErrFormat;
        return nullptr;
    }
    s.open = true;
    const long linkCount = ov_streams(&s.vorbis);
    int outRate = 0;
    int outChannels = 1;
    int64_t pcmStart = 0;
    int64_t outStart = 0;
    for (long i = 0; i < linkCount; ++i)
    {
        const vorbis_info* info = ov_info(&s.vorbis, static_cast<int>(i));
        const int64_t frames = ov_pcm_total(&s.vorbis, static_cast<int>(i));
        if (!info || info->channels <= 0 || info->channels > kMaxChannels || info->rate <= 0 || info->rate > kMaxRate ||
            frames < 0 || frames > kMaxFrames)
            return nullptr;
        // The first link that holds any sound sets the rate of the whole file.
        if (outRate == 0 && frames > 0)
            outRate = static_cast<int>(info->rate);
        s.links.push_back({pcmStart, frames, info->channels, info->rate, outStart, 0});
        pcmStart += frames;
        outChannels = std::max(outChannels, std::min(info->channels, 2));
    }
    if (outRate == 0 || !EveryLinkSetsUp(s.vorbis, linkCount))
        return nullptr;
    // After opening a chained file the library stands at the start of its second link (as of
    // libvorbisfile 1.3.7): the first link would never be heard.
    if (linkCount > 1 && ov_pcm_seek(&s.vorbis, 0) != 0)
        return nullptr;
    for (State::Link& link : s.links)
    {
        link.outStart = outStart;
        link.outFrames = OutputFrames(link.pcmFrames, link.rate, outRate);
        outStart += link.outFrames;
        if (outStart > kMaxFrames)
            return nullptr;
    }
    decoder->m_channels = outChannels;
    decoder->m_sampleRate = outRate;
    decoder->m_lengthFrames = outStart;
    s.window.resize(static_cast<size_t>(kWindowFrames * outChannels));
    decoder->EnterLink(0, 0, 0);
    result = kAudioOk;
    return decoder;
}

void VorbisDecoder::EnterLink(size_t link, int64_t outFrame, int64_t sourceFrame)
{
    State& s = *m_state;
    s.link = std::min(link, s.links.size());
    s.linkOut = outFrame;
    s.windowStart = sourceFrame;
    s.windowCount = 0;
    if (s.link < s.links.size() && s.links[s.link].channels > 2)
        DownmixWeights(s.links[s.link].channels, s.left, s.right);
}

bool VorbisDecoder::DecodeMore()
{
    State& s = *m_state;
    const int outChannels = m_channels;
    // Keep the window from the frame the next output needs on.
    const State::Link& current = s.links[s.link];
    const int64_t needed = s.linkOut * current.rate / m_sampleRate;
    const int64_t drop = std::clamp<int64_t>(needed - s.windowStart, 0, s.windowCount);
    if (drop > 0)
    {
        std::memmove(s.window.data(), s.window.data() + drop * outChannels,
                     static_cast<size_t>((s.windowCount - drop) * outChannels) * sizeof(float));
        s.windowStart += drop;
        s.windowCount -= drop;
    }
    for (;;)
    {
        const int room = static_cast<int>(kWindowFrames - s.windowCount);
        float** pcm = nullptr;
        int readLink = 0;
        const long got = ov_read_float(&s.vorbis, &pcm, room, &readLink);
        if (got == OV_HOLE)
            continue; // a gap in the pages: decoding goes on after it
        if (got <= 0 || got > room || readLink < 0 || static_cast<size_t>(readLink) >= s.links.size())
            return false;
        if (static_cast<size_t>(readLink) < s.link)
            continue; // more of a link than its end marker said: already played out
        if (static_cast<size_t>(readLink) > s.link)
            EnterLink(static_cast<size_t>(readLink), 0, 0); // the link ended before its end marker said
        const int channels = s.links[s.link].channels;
        float* out = s.window.data() + s.windowCount * outChannels;
        for (long f = 0; f < got; ++f, out += outChannels)
        {
            if (outChannels == 1 || channels == 1)
                std::fill(out, out + outChannels, pcm[0][f]);
            else if (channels == 2)
                out[0] = pcm[0][f], out[1] = pcm[1][f];
            else
            {
                float l = 0.0f, r = 0.0f;
                for (int c = 0; c < channels; ++c)
                {
                    l += pcm[c][f] * s.left[c];
                    r += pcm[c][f] * s.right[c];
                }
                out[0] = l, out[1] = r;
            }
        }
        s.windowCount += got;
        return true;
    }
}

int64_t VorbisDecoder::Read(float* out, int64_t frameCount)
{
    State& s = *m_state;
    const int outChannels = m_channels;
    int64_t done = 0;
    while (done < frameCount && s.link < s.links.size())
    {
        const State::Link& link = s.links[s.link];
        if (s.linkOut >= link.outFrames)
        {
            EnterLink(s.link + 1, 0, 0);
            continue;
        }
        // A link at the output rate is the window's frames as they are, copied in one run.
        if (link.rate == m_sampleRate && s.linkOut >= s.windowStart)
        {
            const int64_t run =
                std::min({frameCount - done, link.outFrames - s.linkOut, s.windowStart + s.windowCount - s.linkOut});
            if (run > 0)
            {
                std::memcpy(out + done * outChannels, s.window.data() + (s.linkOut - s.windowStart) * outChannels,
                            static_cast<size_t>(run * outChannels) * sizeof(float));
                s.linkOut += run;
                done += run;
            }
        }
        // Output frames the window covers; a link at another rate is interpolated linearly.
        while (done < frameCount && s.linkOut < link.outFrames)
        {
            const int64_t position = s.linkOut * link.rate;
            const int64_t index = position / m_sampleRate;
            const int64_t rest = position % m_sampleRate;
            if (index < s.windowStart || index + (rest ? 1 : 0) >= s.windowStart + s.windowCount)
                break;
            const float* a = s.window.data() + (index - s.windowStart) * outChannels;
            float* target = out + done * outChannels;
            const float t = static_cast<float>(rest) / static_cast<float>(m_sampleRate);
            for (int c = 0; c < outChannels; ++c)
                target[c] = rest ? a[c] + (a[c + outChannels] - a[c]) * t : a[c];
            ++s.linkOut;
            ++done;
        }
        if (done == frameCount || s.linkOut >= link.outFrames)
            continue;
        if (!DecodeMore())
            EnterLink(s.links.size(), 0, 0);
    }
    return done;
}

bool VorbisDecoder::Seek(int64_t frame)
{
    State& s = *m_state;
    if (frame < 0 || frame > m_lengthFrames)
        return false;
    if (frame == m_lengthFrames)
    {
        EnterLink(s.links.size(), 0, 0);
        return true;
    }
    // The last link that starts at or before the frame holds it (links without frames start
    // where the next one does and so are passed over).
    const auto after = std::upper_bound(s.links.begin(), s.links.end(), frame,
                                        [](int64_t f, const State::Link& l) { return f < l.outStart; });
    const size_t index = static_cast<size_t>(after - s.links.begin()) - 1;
    const State::Link& link = s.links[index];
    const int64_t outFrame = frame - link.outStart;
    const int64_t source = outFrame * link.rate / m_sampleRate;
    if (ov_pcm_seek(&s.vorbis, link.pcmStart + source) != 0)
        return false;
    EnterLink(index, outFrame, source);
    return true;
}
} // namespace Tarnex
