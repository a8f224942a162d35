// MPEG audio decoding with libmpg123, reading from the sound's bytes through replaced I/O.
#include "Tarnex/src/Sound/SDL/Mp3Decoder.h"

#include "Tarnex/src/Sound/SDL/AudioResult.h"

#include <mpg123.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Tarnex
{
// Decodes mp3 bytes with libmpg123 into float frames at the file's own rate and channel count.
// Open checks the first bytes, installs ReadBytes and SeekBytes with the decoder as their handle,
// scans the file and fixes the format, after which Read and Seek can be used. An early return from
// Open destroys the decoder, so the handle is null here if it could not be created.
Mp3Decoder::~Mp3Decoder()
{
    if (m_handle)
    {
        mpg123_close(m_handle);
        mpg123_delete(m_handle);
    }
}

bool Mp3Decoder::LooksLikeMp3(const uint8_t* bytes, size_t size)
{
    if (size >= 10 && std::memcmp(bytes, "ID3", 3) == 0)
        return true;
    // Frame sync: eleven set bits, a valid layer and a bitrate index that is not "bad".
    return size >= 4 && bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0 && (bytes[1] & 0x06) != 0 &&
           (bytes[2] & 0xF0) != 0xF0;
}

ssize_t Mp3Decoder::ReadBytes(void* self, void* buffer, size_t count)
{
    return static_cast<ssize_t>(static_cast<Mp3Decoder*>(self)->m_file.Read(buffer, count));
}

off_t Mp3Decoder::SeekBytes(void* self, off_t offset, int whence)
{
    AudioFileReader& file = static_cast<Mp3Decoder*>(self)->m_file;
    // libmpg123 expects the contract of lseek: the new absolute position, or -1 on failure.
    return file.Seek(offset, whence) ? static_cast<off_t>(file.Tell()) : -1;
}

std::unique_ptr<Mp3Decoder> Mp3Decoder::Open(AudioBytes bytes, int& result)
{
    // Set first so that each early return reports a format error, except where the handle cannot
    // be created.
    result = kAudioErrFormat;
    if (!bytes || !LooksLikeMp3(bytes->Bytes(), bytes->Size()))
        return nullptr;
    std::unique_ptr<Mp3Decoder> decoder(new Mp3Decoder(std::move(bytes)));
    int error = MPG123_OK;
    decoder->m_handle = mpg123_new(nullptr, &error);
    if (!decoder->m_handle)
    {
        result = kAudioErrMemory;
        return nullptr;
    }
    mpg123_handle* h = decoder->m_handle;
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Float output in mono or stereo at whatever rate the file has.
    mpg123_format_none(h);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    // The reader must be replaced before the handle is opened. The raw decoder pointer stays valid
    // because returning the unique_ptr does not move the object.
    if (mpg123_replace_reader_handle(h, &Mp3Decoder::ReadBytes, &Mp3Decoder::SeekBytes, nullptr) != MPG123_OK ||
        mpg123_open_handle(h, decoder.get()) != MPG123_OK)
        return nullptr;
    // A full scan gives the exact length and a seek index.
    if (mpg123_scan(h) != MPG123_OK)
        return nullptr;
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(h, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 ||
        (channels != 1 && channels != 2) || encoding != MPG123_ENC_FLOAT_32)
        return nullptr;
    // Only the format found is allowed from here on, since Read takes its frame size from the
    // channel count stored below.
    mpg123_format_none(h);
    mpg123_format(h, rate, channels, MPG123_ENC_FLOAT_32);
    decoder->m_channels = channels;
    decoder->m_sampleRate = static_cast<int>(rate);
    const off_t length = mpg123_length(h);
    decoder->m_lengthFrames = length >= 0 ? static_cast<int64_t>(length) : -1;
    if (decoder->m_lengthFrames == 0)
        return nullptr;
    result = kAudioOk;
    return decoder;
}

int64_t Mp3Decoder::Read(float* out, int64_t frameCount)
{
    const size_t frameBytes = sizeof(float) * static_cast<size_t>(m_channels);
    int64_t done = 0;
    while (done < frameCount)
    {
        size_t got = 0;
        const int status = mpg123_read(m_handle, reinterpret_cast<unsigned char*>(out + done * m_channels),
                                       static_cast<size_t>(frameCount - done) * frameBytes, &got);
        // Counted before the status is checked, because the last call may deliver frames along
        // with its end status.
        done += static_cast<int64_t>(got / frameBytes);
        // A format notice without data is not the end, so reading goes on.
        if (status == MPG123_NEW_FORMAT && got == 0)
            continue;
        if (status != MPG123_OK || got == 0)
            break;
    }
    return done;
}

bool Mp3Decoder::Seek(int64_t frame)
{
    // A position equal to the length is allowed; an unknown length, stored as -1, skips the upper
    // limit.
    if (frame < 0 || (m_lengthFrames >= 0 && frame > m_lengthFrames))
        return false;
    return mpg123_seek(m_handle, static_cast<off_t>(frame), SEEK_SET) >= 0;
}
} // namespace Tarnex
