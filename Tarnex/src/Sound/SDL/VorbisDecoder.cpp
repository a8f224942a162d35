// Ogg Vorbis decoding with stb_vorbis; the single compiled copy of the stb_vorbis implementation.
#include "Tarnex/src/Sound/SDL/VorbisDecoder.h"

#include "Tarnex/src/Sound/SDL/AudioResult.h"

#include <climits>
#include <cstring>

#include <assert.h>
#include <limits.h>
#include <malloc.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <cstddef>

// The decoder's heap memory goes through these two functions. A size that is negative or absurd
// (a damaged setup header turns into either) is refused, which the decoder reports as out of
// memory; blocks start zeroed; and while a file is being opened every block is listed, because
// the decoder's error paths drop some of their scratch blocks without freeing them.
namespace
{
struct alignas(std::max_align_t) VorbisBlock
{
    VorbisBlock* prev;
    VorbisBlock* next;
    bool listed;
};
constexpr size_t kMaxVorbisBlock = size_t{64} << 20;
thread_local bool t_listBlocks = false;
thread_local VorbisBlock* t_blocks = nullptr;
} // namespace

static void* VorbisMalloc(size_t size)
{
    if (size > kMaxVorbisBlock)
        return nullptr;
    // Zeroed: on some error paths the decoder frees pointers it never set.
    auto* block = static_cast<VorbisBlock*>(std::calloc(1, sizeof(VorbisBlock) + size));
    if (!block)
        return nullptr;
    block->listed = t_listBlocks;
    block->prev = nullptr;
    block->next = nullptr;
    if (block->listed)
    {
        block->next = t_blocks;
        if (t_blocks)
            t_blocks->prev = block;
        t_blocks = block;
    }
    return block + 1;
}

static void VorbisFree(void* p)
{
    if (!p)
        return;
    VorbisBlock* block = static_cast<VorbisBlock*>(p) - 1;
    if (block->listed)
    {
        if (block->prev)
            block->prev->next = block->next;
        else
            t_blocks = block->next;
        if (block->next)
            block->next->prev = block->prev;
    }
    std::free(block);
}

// Ends the listing of an open: after a failure every block still listed is freed; after a
// success the blocks belong to the decoder.
static void EndVorbisBlockList(bool failed)
{
    t_listBlocks = false;
    while (VorbisBlock* block = t_blocks)
    {
        t_blocks = block->next;
        if (failed)
            std::free(block);
        else
            block->listed = false;
    }
}

// The decoder is third-party code compiled here once; its own warnings are not ours to fix.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wunused-value"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmisleading-indentation"
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#define malloc(size) VorbisMalloc(size)
#define free(p) VorbisFree(p)
#include <stb/stb_vorbis.h>
#undef malloc
#undef free
#pragma GCC diagnostic pop

namespace Tarnex
{
namespace
{
uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16
         | static_cast<uint32_t>(p[3]) << 24;
}

// The decoder trusts the counts and lengths of the comment header: a damaged count leaves it
// walking a list it failed to allocate. This reassembles the comment packet from the Ogg pages
// and checks every length in it against the packet first.
bool CommentHeaderIsSound(const std::vector<uint8_t>& file)
{
    std::vector<uint8_t> packet;
    int packetIndex = 0;
    size_t pos = 0;
    bool complete = false;
    while (!complete && pos + 27 <= file.size())
    {
        if (std::memcmp(file.data() + pos, "OggS", 4) != 0)
            return false;
        const size_t segments = file[pos + 26];
        const size_t tableStart = pos + 27;
        if (tableStart + segments > file.size())
            return false;
        size_t dataPos = tableStart + segments;
        for (size_t i = 0; i < segments && !complete; ++i)
        {
            const size_t length = file[tableStart + i];
            if (dataPos + length > file.size())
                return false;
            if (packetIndex == 1)
                packet.insert(packet.end(), file.begin() + static_cast<std::ptrdiff_t>(dataPos),
                              file.begin() + static_cast<std::ptrdiff_t>(dataPos + length));
            dataPos += length;
            if (length < 255)
                complete = ++packetIndex == 2;
        }
        pos = dataPos;
    }
    if (!complete || packet.size() < 7 || packet[0] != 3 || std::memcmp(packet.data() + 1, "vorbis", 6) != 0)
        return false;
    size_t at = 7;
    auto take = [&](uint64_t& value) {
        if (packet.size() - at < 4)
            return false;
        value = ReadU32(packet.data() + at);
        at += 4;
        return true;
    };
    uint64_t vendor = 0;
    if (!take(vendor) || vendor > packet.size() - at)
        return false;
    at += static_cast<size_t>(vendor);
    uint64_t count = 0;
    if (!take(count) || count > (packet.size() - at) / 4)
        return false;
    for (uint64_t i = 0; i < count; ++i)
    {
        uint64_t length = 0;
        if (!take(length) || length > packet.size() - at)
            return false;
        at += static_cast<size_t>(length);
    }
    return at < packet.size(); // the framing byte follows
}
} // namespace

VorbisDecoder::~VorbisDecoder()
{
    if (m_vorbis)
        stb_vorbis_close(m_vorbis);
}

std::unique_ptr<VorbisDecoder> VorbisDecoder::Open(AudioBytes bytes, int& result)
{
    if (!bytes || bytes->empty() || bytes->size() > static_cast<size_t>(INT_MAX))
    {
        result = kAudioErrFileBad;
        return nullptr;
    }
    if (!CommentHeaderIsSound(*bytes))
    {
        result = kAudioErrFormat;
        return nullptr;
    }
    std::unique_ptr<VorbisDecoder> decoder(new VorbisDecoder());
    int error = 0;
    t_listBlocks = true;
    decoder->m_vorbis = stb_vorbis_open_memory(bytes->data(), static_cast<int>(bytes->size()), &error, nullptr);
    EndVorbisBlockList(decoder->m_vorbis == nullptr);
    if (!decoder->m_vorbis)
    {
        result = error == VORBIS_outofmem ? kAudioErrMemory : kAudioErrFormat;
        return nullptr;
    }
    const stb_vorbis_info info = stb_vorbis_get_info(decoder->m_vorbis);
    if (info.channels <= 0 || info.sample_rate == 0 || info.sample_rate > 384000)
    {
        result = kAudioErrFormat;
        return nullptr;
    }
    decoder->m_bytes = std::move(bytes);
    decoder->m_channels = info.channels >= 2 ? 2 : 1;
    decoder->m_sampleRate = static_cast<int>(info.sample_rate);
    const unsigned int length = stb_vorbis_stream_length_in_samples(decoder->m_vorbis);
    decoder->m_lengthFrames = length > 0 ? static_cast<int64_t>(length) : -1;
    result = kAudioOk;
    return decoder;
}

int64_t VorbisDecoder::Read(float* out, int64_t frameCount)
{
    int64_t done = 0;
    while (done < frameCount)
    {
        const int64_t want = std::min<int64_t>(frameCount - done, INT_MAX / 2);
        const int got = stb_vorbis_get_samples_float_interleaved(
            m_vorbis, m_channels, out + done * m_channels, static_cast<int>(want * m_channels));
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

bool VorbisDecoder::Seek(int64_t frame)
{
    if (frame < 0 || (m_lengthFrames >= 0 && frame > m_lengthFrames) || frame > UINT_MAX)
        return false;
    if (frame == 0)
        return stb_vorbis_seek_start(m_vorbis) != 0;
    return stb_vorbis_seek(m_vorbis, static_cast<unsigned int>(frame)) != 0;
}
} // namespace Tarnex
