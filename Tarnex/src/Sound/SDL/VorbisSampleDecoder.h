// Whole-file decoding of plain Ogg Vorbis files straight through libvorbis, with the decoding
// set-up (codebooks) of each distinct pair of identification and setup headers built once.
#pragma once

#include "Tarnex/src/IO/IData.h"
#include "Tarnex/src/Sound/SDL/AudioPcm.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Tarnex
{
// Files made with the same encoder settings carry byte for byte the same identification and setup
// headers, and building the decoding books from the setup header is about 30% of decoding a
// short sound. This decoder keeps the set-up libvorbis builds for the first such file and starts
// the next ones from it. It takes only plain files: one logical stream of one or two channels,
// every page in sequence from the first to an end-of-stream page with nothing between or after
// them, and the headers on pages of their own. Anything else, and any packet libvorbis refuses, is
// left to VorbisDecoder; for the files it takes, the frames are exactly those VorbisDecoder gives.
// Decode may be called from several threads; the set-ups live until the decoder ends.
class VorbisSampleDecoder
{
public:
    VorbisSampleDecoder();
    ~VorbisSampleDecoder();
    VorbisSampleDecoder(const VorbisSampleDecoder&) = delete;
    VorbisSampleDecoder& operator=(const VorbisSampleDecoder&) = delete;

    // Decodes the whole file into pcm; false (pcm left as it was) when the file is not one this
    // decoder takes or would hold more than maxSamples floats.
    bool Decode(IData& file, int64_t maxSamples, AudioPcm& pcm);
    // The set-ups kept so far.
    size_t SetupCount() const;

private:
    struct Setup;
    // A kept set-up whose headers are these, or null.
    Setup* Find(const std::vector<uint8_t>& identification, const std::vector<uint8_t>& setup) const;
    // Keeps a set-up whose books are built; false (the caller keeps it) when enough are kept.
    bool Keep(std::unique_ptr<Setup>& setup);

    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<Setup>> m_setups;
};
} // namespace Tarnex
