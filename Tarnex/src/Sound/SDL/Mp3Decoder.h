// MPEG audio (mp3) decoding with libmpg123, reading the file through the engine's stream callbacks.
#pragma once

#include "Tarnex/src/Sound/SDL/AudioDecoder.h"
#include "Tarnex/src/Sound/SDL/AudioFileCallbacks.h"

#include <sys/types.h>

struct mpg123_handle_struct;

namespace Tarnex
{
class Mp3Decoder : public AudioDecoder
{
public:
    ~Mp3Decoder() override;
    // Whether the bytes start like an MPEG audio file (an ID3 tag or a frame header).
    static bool LooksLikeMp3(const uint8_t* bytes, size_t size);
    static std::unique_ptr<Mp3Decoder> Open(AudioBytes bytes, int& result);
    int64_t Read(float* out, int64_t frameCount) override;
    bool Seek(int64_t frame) override;

private:
    explicit Mp3Decoder(AudioBytes bytes) : m_file(std::move(bytes)) {}
    static ssize_t ReadBytes(void* self, void* buffer, size_t count);
    static off_t SeekBytes(void* self, off_t offset, int whence);

    AudioFileReader m_file;
    mpg123_handle_struct* m_handle = nullptr;
};
} // namespace Tarnex
