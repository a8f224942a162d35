// Whole-file decoding of plain Ogg Vorbis files with libogg and libvorbis, sharing the set-up of
// files whose identification and setup headers are the same.
//
// The frames match VorbisDecoder's (libvorbisfile's) because the same libvorbis calls see the same
// packets in the same order: libvorbisfile starts decoding at the page after the last header page
// with an emptied stream state, which is what continuing the header stream is when the headers end
// their page and the pages follow in sequence; the length is counted as libvorbisfile counts it.
#include "Tarnex/src/Sound/SDL/VorbisSampleDecoder.h"

#include "Tarnex/src/Sound/SDL/VorbisDecoder.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace Tarnex
{
namespace
{
// Set-ups kept at most: each holds the decoding books of one encoder setting.
constexpr size_t kMaxKeptSetups = 16;

struct SyncState
{
    SyncState() { ogg_sync_init(&sync); }
    ~SyncState() { ogg_sync_clear(&sync); }
    ogg_sync_state sync;
};

struct StreamState
{
    explicit StreamState(int serial) { ogg_stream_init(&stream, serial); }
    ~StreamState() { ogg_stream_clear(&stream); }
    ogg_stream_state stream;
};

struct CommentState
{
    CommentState() { vorbis_comment_init(&comment); }
    ~CommentState() { vorbis_comment_clear(&comment); }
    vorbis_comment comment;
};

// A decoding state made from a set-up, which must outlive it.
struct DspState
{
    ~DspState()
    {
        if (blockReady)
            vorbis_block_clear(&block);
        vorbis_dsp_clear(&dsp); // also right for a state whose set-up failed: libvorbis zeroes it
    }
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    bool blockReady = false;
};

// A header packet kept apart from the stream state, whose buffer moves as pages come in.
struct HeaderPacket
{
    void Take(const ogg_packet& from)
    {
        bytes.assign(from.packet, from.packet + from.bytes);
        packet = from;
        packet.packet = bytes.data();
    }
    ogg_packet packet{};
    std::vector<uint8_t> bytes;
};

// The pages of a plain file, which point into the sync state's buffer: every byte of the file in
// pages of one logical stream numbered from 0, the first marked as its beginning and only the last
// as its end. False for anything else.
bool PlainPages(IData& file, ogg_sync_state& sync, std::vector<ogg_page>& pages)
{
    const size_t size = file.Size();
    if (size == 0 || size > static_cast<size_t>(std::numeric_limits<long>::max()))
        return false;
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(size));
    if (!buffer)
        return false;
    std::memcpy(buffer, file.Bytes(), size);
    if (ogg_sync_wrote(&sync, static_cast<long>(size)) != 0)
        return false;
    size_t used = 0;
    for (;;)
    {
        ogg_page page;
        const long got = ogg_sync_pageseek(&sync, &page);
        if (got < 0)
            return false; // bytes between pages, or a page whose checksum fails
        if (got == 0)
            break;
        used += static_cast<size_t>(got);
        pages.push_back(page);
    }
    if (used != size || pages.empty())
        return false;
    const int serial = ogg_page_serialno(&pages[0]);
    for (size_t i = 0; i < pages.size(); ++i)
    {
        ogg_page& page = pages[i];
        if (ogg_page_version(&page) != 0 || ogg_page_serialno(&page) != serial ||
            ogg_page_pageno(&page) != static_cast<long>(i) || (ogg_page_bos(&page) != 0) != (i == 0) ||
            (ogg_page_eos(&page) != 0) != (i + 1 == pages.size()))
            return false;
    }
    return true;
}

// The first frame's position as libvorbisfile sets it: the granule position of the first audio
// page that has one, less the frames its packets make, and never below 0.
int64_t FirstFramePosition(vorbis_info& info, const std::vector<ogg_page>& pages, size_t firstAudioPage)
{
    StreamState work(ogg_page_serialno(&pages[0]));
    int64_t accumulated = 0;
    long lastBlock = -1;
    for (size_t i = firstAudioPage; i < pages.size(); ++i)
    {
        ogg_page page = pages[i];
        ogg_stream_pagein(&work.stream, &page);
        ogg_packet packet;
        while (const int got = ogg_stream_packetout(&work.stream, &packet))
        {
            if (got < 0)
                continue;
            const long block = vorbis_packet_blocksize(&info, &packet);
            if (block < 0)
                continue;
            if (lastBlock != -1)
                accumulated += (lastBlock + block) >> 2;
            lastBlock = block;
        }
        if (ogg_page_granulepos(&page) != -1)
        {
            accumulated = ogg_page_granulepos(&page) - accumulated;
            break;
        }
    }
    return std::max<int64_t>(accumulated, 0);
}
} // namespace

struct VorbisSampleDecoder::Setup
{
    Setup() { vorbis_info_init(&info); }
    ~Setup() { vorbis_info_clear(&info); }
    Setup(const Setup&) = delete;
    Setup& operator=(const Setup&) = delete;

    vorbis_info info;
    std::vector<uint8_t> identification;
    std::vector<uint8_t> setup;
};

VorbisSampleDecoder::VorbisSampleDecoder() = default;
VorbisSampleDecoder::~VorbisSampleDecoder() = default;

size_t VorbisSampleDecoder::SetupCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_setups.size();
}

VorbisSampleDecoder::Setup* VorbisSampleDecoder::Find(const std::vector<uint8_t>& identification,
                                                      const std::vector<uint8_t>& setup) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& kept : m_setups)
        if (kept->identification == identification && kept->setup == setup)
            return kept.get();
    return nullptr;
}

bool VorbisSampleDecoder::Keep(std::unique_ptr<Setup>& setup)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_setups.size() >= kMaxKeptSetups)
        return false;
    m_setups.push_back(std::move(setup));
    return true;
}

bool VorbisSampleDecoder::Decode(IData& file, int64_t maxSamples, AudioPcm& pcm)
{
    SyncState sync;
    std::vector<ogg_page> pages;
    if (!PlainPages(file, sync.sync, pages))
        return false;

    // The three headers: the identification packet first on the first page (libvorbisfile takes
    // no other), then the comment and the setup, which must end its page, after the first one.
    StreamState stream(ogg_page_serialno(&pages[0]));
    size_t nextPage = 0;
    auto nextPacket = [&](ogg_packet& packet) {
        for (;;)
        {
            const int got = ogg_stream_packetout(&stream.stream, &packet);
            if (got != 0)
                return got;
            if (nextPage == pages.size())
                return 0;
            if (ogg_stream_pagein(&stream.stream, &pages[nextPage++]) != 0)
                return -1;
        }
    };
    HeaderPacket identification, comment, setupHeader;
    ogg_packet packet;
    if (ogg_stream_pagein(&stream.stream, &pages[nextPage++]) != 0 ||
        ogg_stream_packetout(&stream.stream, &packet) != 1 || !vorbis_synthesis_idheader(&packet))
        return false;
    identification.Take(packet);
    if (nextPacket(packet) != 1)
        return false;
    comment.Take(packet);
    if (nextPacket(packet) != 1)
        return false;
    setupHeader.Take(packet);
    const ogg_page& setupPage = pages[nextPage - 1];
    if (nextPage < 2 || nextPage == pages.size() || setupPage.header[27 + setupPage.header[26] - 1] == 255 ||
        ogg_stream_packetpeek(&stream.stream, nullptr) != 0)
        return false;

    // A kept set-up with these headers, or a new one from them; the comment is read either way, as
    // a file whose comment libvorbis refuses is refused.
    std::unique_ptr<Setup> fresh;
    vorbis_info* info = nullptr;
    {
        CommentState comments;
        if (Setup* kept = Find(identification.bytes, setupHeader.bytes))
        {
            if (vorbis_synthesis_headerin(&kept->info, &comments.comment, &comment.packet) != 0)
                return false;
            info = &kept->info;
        }
        else
        {
            fresh = std::make_unique<Setup>();
            if (vorbis_synthesis_headerin(&fresh->info, &comments.comment, &identification.packet) != 0 ||
                vorbis_synthesis_headerin(&fresh->info, &comments.comment, &comment.packet) != 0 ||
                vorbis_synthesis_headerin(&fresh->info, &comments.comment, &setupHeader.packet) != 0)
                return false;
            fresh->identification = std::move(identification.bytes);
            fresh->setup = std::move(setupHeader.bytes);
            info = &fresh->info;
        }
    }
    const int channels = info->channels;
    if (channels < 1 || channels > 2 || info->rate <= 0 || info->rate > VorbisDecoder::kMaxRate)
        return false;
    const int64_t lastPosition = std::max<int64_t>(ogg_page_granulepos(&pages.back()), 0);
    const int64_t frames = std::max<int64_t>(lastPosition - FirstFramePosition(*info, pages, nextPage), 0);
    if (frames == 0 || frames > VorbisDecoder::kMaxFrames || frames * channels > maxSamples)
        return false;

    // Declared after the set-up it is made from, so that it ends first.
    DspState state;
    if (vorbis_synthesis_init(&state.dsp, info) != 0)
        return false;
    // The books are built and from now on only read: the set-up can serve other files.
    if (fresh)
        Keep(fresh);
    vorbis_block_init(&state.dsp, &state.block);
    state.blockReady = true;

    std::vector<float> samples(static_cast<size_t>(frames * channels));
    int64_t done = 0;
    while (done < frames)
    {
        const int got = nextPacket(packet);
        if (got == 0)
            break;
        if (got < 0 || vorbis_synthesis(&state.block, &packet) != 0 ||
            vorbis_synthesis_blockin(&state.dsp, &state.block) != 0)
            return false;
        float** decoded = nullptr;
        const int count = vorbis_synthesis_pcmout(&state.dsp, &decoded);
        if (count <= 0)
            continue; // the first block only primes the overlap
        const int64_t take = std::min<int64_t>(count, frames - done);
        float* out = samples.data() + done * channels;
        if (channels == 1)
            std::memcpy(out, decoded[0], static_cast<size_t>(take) * sizeof(float));
        else
            for (int64_t f = 0; f < take; ++f)
                out[2 * f] = decoded[0][f], out[2 * f + 1] = decoded[1][f];
        vorbis_synthesis_read(&state.dsp, count);
        done += take;
    }
    if (done == 0)
        return false;
    if (done < frames)
    {
        samples.resize(static_cast<size_t>(done * channels));
        samples.shrink_to_fit();
    }
    pcm.channels = channels;
    pcm.sampleRate = static_cast<int>(info->rate);
    pcm.frames = done;
    pcm.samples = std::move(samples);
    return true;
}
} // namespace Tarnex
