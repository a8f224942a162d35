// Plain Ogg Vorbis files decoded whole with shared set-ups give exactly the frames VorbisDecoder
// (libvorbisfile) gives; files the decoder does not take are left to VorbisDecoder untouched.
#include "Tarnex/src/Sound/SDL/VorbisSampleDecoder.h"

#include "Tarnex/src/IO/VectorData.h"
#include "Tarnex/src/Sound/SDL/VorbisDecoder.h"
#include "tests/Tarnex/Sound/SoundTestSupport.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <algorithm>
#include <filesystem>

using namespace Tarnex;
using namespace soundtest;

namespace
{
constexpr int64_t kSampleTestMaxSamples = int64_t{1} << 26;

// The frames of a file as the audio system decoded every Ogg Vorbis sample before: empty
// (channels 0) when VorbisDecoder refuses the file.
AudioPcm SampleThroughVorbisfile(const Bytes& file)
{
    AudioPcm pcm;
    pcm.channels = 0;
    int result = -1;
    auto decoder = VorbisDecoder::Open(std::make_shared<VectorData>(file), result);
    if (!decoder)
        return pcm;
    pcm.channels = decoder->Channels();
    pcm.sampleRate = decoder->SampleRate();
    std::vector<float> block(static_cast<size_t>(4096 * pcm.channels));
    while (const int64_t got = decoder->Read(block.data(), 4096))
        pcm.samples.insert(pcm.samples.end(), block.begin(), block.begin() + got * pcm.channels);
    pcm.frames = static_cast<int64_t>(pcm.samples.size()) / pcm.channels;
    return pcm;
}

void ExpectSameFrames(const AudioPcm& taken, const AudioPcm& before)
{
    ASSERT_EQ(taken.channels, before.channels);
    EXPECT_EQ(taken.sampleRate, before.sampleRate);
    ASSERT_EQ(taken.frames, before.frames);
    ASSERT_EQ(taken.samples.size(), before.samples.size());
    // Bit for bit: the same floats, not merely equal ones.
    EXPECT_EQ(std::memcmp(taken.samples.data(), before.samples.data(), taken.samples.size() * sizeof(float)), 0);
}

std::vector<std::filesystem::path> ShippedOggPaths()
{
    const char* root = std::getenv("QM_SOURCE_DIR");
    std::vector<std::filesystem::path> paths;
    for (const char* folder : {"content/sounds", "content/sfx"})
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(std::string(root ? root : ".") + "/" + folder))
            if (entry.path().extension() == ".ogg")
                paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    return paths;
}

Bytes ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The pages of an Ogg file, each header and body in one block.
std::vector<Bytes> OggPages(const Bytes& file)
{
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(file.size()));
    std::memcpy(buffer, file.data(), file.size());
    ogg_sync_wrote(&sync, static_cast<long>(file.size()));
    std::vector<Bytes> pages;
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) == 1)
    {
        Bytes block(page.header, page.header + page.header_len);
        block.insert(block.end(), page.body, page.body + page.body_len);
        pages.push_back(std::move(block));
    }
    ogg_sync_clear(&sync);
    return pages;
}

// Writes the page's checksum again after a change.
void SealPage(Bytes& block)
{
    ogg_page page;
    page.header = block.data();
    page.header_len = 27 + block[26];
    page.body = block.data() + page.header_len;
    page.body_len = static_cast<long>(block.size()) - page.header_len;
    ogg_page_checksum_set(&page);
}

int64_t PageGranule(const Bytes& block)
{
    int64_t granule = 0;
    for (int i = 7; i >= 0; --i)
        granule = granule << 8 | block[6 + i];
    return granule;
}

void SetPageGranule(Bytes& block, int64_t granule)
{
    for (int i = 0; i < 8; ++i)
        block[6 + i] = static_cast<uint8_t>(static_cast<uint64_t>(granule) >> (8 * i));
    SealPage(block);
}

uint32_t PageSerial(const Bytes& block)
{
    return uint32_t{block[14]} | uint32_t{block[15]} << 8 | uint32_t{block[16]} << 16 | uint32_t{block[17]} << 24;
}

// The identification and setup packets of a file, the headers a set-up is built from.
Bytes SetupHeaders(const Bytes& file)
{
    std::vector<Bytes> pages = OggPages(file);
    ogg_stream_state stream;
    ogg_stream_init(&stream, static_cast<int>(PageSerial(pages.at(0))));
    Bytes headers;
    ogg_packet packet;
    size_t next = 0;
    for (int taken = 0; taken < 3;)
    {
        if (ogg_stream_packetout(&stream, &packet) == 1)
        {
            if (taken++ != 1)
                headers.insert(headers.end(), packet.packet, packet.packet + packet.bytes);
            continue;
        }
        if (next == pages.size())
            break;
        ogg_page page;
        Bytes& block = pages[next++];
        page.header = block.data();
        page.header_len = 27 + block[26];
        page.body = block.data() + page.header_len;
        page.body_len = static_cast<long>(block.size()) - page.header_len;
        ogg_stream_pagein(&stream, &page);
    }
    ogg_stream_clear(&stream);
    return headers;
}

// The pages with the second one's packets moved onto the first and the pages after it numbered
// again.
std::vector<Bytes> FirstTwoPagesMerged(std::vector<Bytes> pages)
{
    const Bytes& first = pages[0];
    const Bytes& second = pages[1];
    const int firstSegments = first[26], secondSegments = second[26];
    Bytes merged(first.begin(), first.begin() + 26);
    merged.push_back(static_cast<uint8_t>(firstSegments + secondSegments));
    merged.insert(merged.end(), first.begin() + 27, first.begin() + 27 + firstSegments);
    merged.insert(merged.end(), second.begin() + 27, second.begin() + 27 + secondSegments);
    merged.insert(merged.end(), first.begin() + 27 + firstSegments, first.end());
    merged.insert(merged.end(), second.begin() + 27 + secondSegments, second.end());
    SealPage(merged);
    pages[0] = std::move(merged);
    pages.erase(pages.begin() + 1);
    for (size_t i = 1; i < pages.size(); ++i)
    {
        for (int b = 0; b < 4; ++b)
            pages[i][18 + b] = static_cast<uint8_t>(i >> (8 * b));
        SealPage(pages[i]);
    }
    return pages;
}

// Makes the comment header's vendor text longer than the packet, which libvorbis refuses.
void OverlongVendor(Bytes& block)
{
    const uint8_t mark[] = {3, 'v', 'o', 'r', 'b', 'i', 's'};
    const auto at = std::search(block.begin(), block.end(), std::begin(mark), std::end(mark));
    ASSERT_NE(at, block.end());
    std::fill(at + 7, at + 11, 0x7F);
    SealPage(block);
}

// Changes the "vorbis" mark of the setup header on the page, which libvorbis then refuses.
void MarkSetupHeaderOff(Bytes& block)
{
    const uint8_t mark[] = {5, 'v', 'o', 'r', 'b', 'i', 's'};
    const auto at = std::search(block.begin(), block.end(), std::begin(mark), std::end(mark));
    ASSERT_NE(at, block.end());
    at[1] = 'w';
    SealPage(block);
}

Bytes JoinPages(const std::vector<Bytes>& pages)
{
    Bytes file;
    for (const Bytes& page : pages)
        file.insert(file.end(), page.begin(), page.end());
    return file;
}
} // namespace

// Every shipped sound is taken and decoded as libvorbisfile decodes it; the files share a set-up
// wherever their identification and setup headers are the same, and a file of other settings has
// a set-up of its own.
TEST(VorbisSampleDecoder, DecodesTheShippedSoundsExactlySharingSetups)
{
    VorbisSampleDecoder decoder;
    const auto paths = ShippedOggPaths();
    ASSERT_GE(paths.size(), 20u);
    std::vector<Bytes> distinct;
    for (const auto& path : paths)
    {
        SCOPED_TRACE(path.string());
        const Bytes file = ReadWholeFile(path);
        const Bytes headers = SetupHeaders(file);
        if (std::find(distinct.begin(), distinct.end(), headers) == distinct.end())
            distinct.push_back(headers);
        VectorData data{Bytes(file)};
        AudioPcm pcm;
        ASSERT_TRUE(decoder.Decode(data, kSampleTestMaxSamples, pcm));
        ExpectSameFrames(pcm, SampleThroughVorbisfile(file));
    }
    EXPECT_EQ(decoder.SetupCount(), distinct.size());
    EXPECT_LT(distinct.size(), paths.size() / 4); // the shipped sounds are made with few settings

    const Bytes other = ReadFixture("tone440.ogg");
    ASSERT_EQ(std::find(distinct.begin(), distinct.end(), SetupHeaders(other)), distinct.end());
    VectorData data{Bytes(other)};
    AudioPcm pcm;
    ASSERT_TRUE(decoder.Decode(data, kSampleTestMaxSamples, pcm));
    ExpectSameFrames(pcm, SampleThroughVorbisfile(other));
    EXPECT_EQ(decoder.SetupCount(), distinct.size() + 1);
}

// Files with something unusual in their pages, their lengths or their packets: the plain ones are
// taken and give libvorbisfile's frames exactly, the others are left to it.
TEST(VorbisSampleDecoder, TakesOnlyPlainFilesAndMatchesVorbisfileOnThem)
{
    const Bytes base = ReadRepositoryFile("content/sounds/cave_drips.ogg");
    const std::vector<Bytes> pages = OggPages(base);
    ASSERT_GE(pages.size(), 5u);
    auto changed = [&](auto change) {
        std::vector<Bytes> copy = pages;
        change(copy);
        return JoinPages(copy);
    };
    // One link of a chained file: the pages of its second stream alone.
    const std::vector<Bytes> chainPages = OggPages(ReadRepositoryFile("fuzz/corpus/sound_ogg/chained.ogg"));
    std::vector<Bytes> secondLink;
    for (const Bytes& page : chainPages)
        if (PageSerial(page) != PageSerial(chainPages[0]))
            secondLink.push_back(page);
    ASSERT_FALSE(secondLink.empty());
    const size_t audio = 2; // the first audio page: the identification and the other headers come first
    const size_t last = pages.size() - 1;
    Bytes stray = pages[audio];
    stray[14] ^= 1; // another stream's page
    SealPage(stray);

    struct Case
    {
        const char* name;
        Bytes file;
        bool taken;
    };
    const Case cases[] = {
        {"plain", base, true},
        {"mono", ReadRepositoryFile("fuzz/corpus/sound_ogg/mono.ogg"), true},
        {"stereo", ReadRepositoryFile("fuzz/corpus/sound_ogg/stereo.ogg"), true},
        {"one link of a chained file", JoinPages(secondLink), true},
        {"end cut short by the last granule",
         changed([&](auto& p) { SetPageGranule(p[last], PageGranule(p[last]) - 700); }), true},
        {"last granule past the packets",
         changed([&](auto& p) { SetPageGranule(p[last], PageGranule(p[last]) + 5000); }), true},
        {"start trimmed by the first granule",
         changed([&](auto& p) { SetPageGranule(p[audio], PageGranule(p[audio]) - 300); }), true},
        {"starts after position 0 and ends short", changed([&](auto& p) {
             for (size_t i = audio; i <= last; ++i)
                 SetPageGranule(p[i], PageGranule(p[i]) + 1000);
             SetPageGranule(p[last], PageGranule(p[last]) - 700);
         }),
         true},
        // libvorbisfile starts at the page after the headers' page: the first audio page is lost.
        {"headers and audio on the first page", JoinPages(FirstTwoPagesMerged(pages)), false},
        {"no frames", changed([&](auto& p) { SetPageGranule(p[last], 0); }), false},
        {"last granule unset", changed([&](auto& p) { SetPageGranule(p[last], -1); }), false},
        {"damaged audio packet", changed([&](auto& p) {
             p[audio + 1][p[audio + 1].size() / 2] ^= 0x5A;
             SealPage(p[audio + 1]);
         }),
         true},
        {"bad checksum", changed([&](auto& p) { p[audio + 1][p[audio + 1].size() / 2] ^= 0x5A; }), false},
        // After "plain", whose set-up is kept: the comment is still read.
        {"comment header refused", changed([&](auto& p) { OverlongVendor(p[1]); }), false},
        {"setup header not marked as one", changed([&](auto& p) { MarkSetupHeaderOff(p[1]); }), false},
        {"missing page", changed([&](auto& p) { p.erase(p.begin() + static_cast<long>(audio) + 1); }), false},
        {"pages out of order", changed([&](auto& p) { std::swap(p[audio], p[audio + 1]); }), false},
        {"another stream's page between",
         changed([&](auto& p) { p.insert(p.begin() + static_cast<long>(audio) + 1, stray); }), false},
        {"bytes after the last page",
         [&] {
             Bytes f = base;
             f.insert(f.end(), 100, 0x55);
             return f;
         }(),
         false},
        {"cut in its last page", Bytes(base.begin(), base.end() - 40), false},
        {"no end of stream", changed([&](auto& p) {
             p[last][5] &= ~4;
             SealPage(p[last]);
         }),
         false},
        {"chained", ReadRepositoryFile("fuzz/corpus/sound_ogg/chained.ogg"), false},
        {"six channels", ReadRepositoryFile("fuzz/corpus/sound_ogg/six.ogg"), false},
        {"headers only", JoinPages({pages[0], pages[1]}), false},
        {"damaged headers", ReadRepositoryFile("fuzz/regressions/sound_ogg/libvorbisfile-leaks-on-damaged-headers.ogg"),
         false},
        {"huge codebook", ReadRepositoryFile("fuzz/regressions/sound_ogg/codebook-with-65535-dimensions.ogg"), false},
    };
    VorbisSampleDecoder decoder;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.file.empty());
        VectorData data{Bytes(c.file)};
        AudioPcm pcm;
        pcm.frames = -7;
        const bool taken = decoder.Decode(data, kSampleTestMaxSamples, pcm);
        EXPECT_EQ(taken, c.taken);
        if (taken)
            ExpectSameFrames(pcm, SampleThroughVorbisfile(c.file));
        else
            EXPECT_EQ(pcm.frames, -7); // left as it was
    }
}

// A file above the caller's bound is left to VorbisDecoder, which holds the audio system's limit.
TEST(VorbisSampleDecoder, LeavesFilesAboveTheBound)
{
    const Bytes file = ReadRepositoryFile("content/sounds/click.ogg");
    const AudioPcm before = SampleThroughVorbisfile(file);
    ASSERT_GT(before.frames, 0);
    VorbisSampleDecoder decoder;
    VectorData data{Bytes(file)};
    AudioPcm pcm;
    const int64_t samples = before.frames * before.channels;
    EXPECT_FALSE(decoder.Decode(data, samples - 1, pcm));
    ASSERT_TRUE(decoder.Decode(data, samples, pcm));
    ExpectSameFrames(pcm, before);
}
