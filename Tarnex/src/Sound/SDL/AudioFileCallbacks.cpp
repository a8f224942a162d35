// The audio system's file callbacks over engine streams.
#include "Tarnex/src/Sound/SDL/AudioFileCallbacks.h"

#include "Tarnex/src/IO/FixedMemoryStream.h"
#include "Tarnex/src/IO/VectorData.h"
#include "Tarnex/src/Sound/SDL/AudioResult.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

namespace Tarnex
{
// Reads sound files through open, read, seek and close functions that work on engine streams and
// answer result codes. ReadWholeAudioFile uses them to copy a stream into one memory block, and
// AudioFileReader to read and seek in such a block, keeping its own position. The handle is the
// stream itself, so closing frees nothing and the stream must outlive its handle.
int AudioFileOpen(IStream* name, int64_t* fileSize, IStream** handle)
{
    if (!name)
        return kAudioErrFileNotFound;
    name->SetPosition(0);
    *fileSize = name->Size();
    *handle = name;
    return kAudioOk;
}

int AudioFileClose(IStream*) { return kAudioOk; }

int AudioFileRead(IStream* handle, void* buffer, uint32_t size, uint32_t* bytesRead)
{
    // A failed read is reported as zero bytes with an ok code, so callers have to stop on a count
    // of 0. The minimum keeps the count within the size asked for.
    const StreamResult read = handle->Read(buffer, size);
    *bytesRead = read.ok ? static_cast<uint32_t>(std::min<uint64_t>(read.value, size)) : 0;
    return kAudioOk;
}

int AudioFileSeek(IStream* handle, uint32_t position)
{
    return handle->SetPosition(position) ? kAudioOk : kAudioErrFileCouldNotSeek;
}

int ReadWholeAudioFile(IStream& stream, std::shared_ptr<IData>& bytes)
{
    // Emptied first, so that after a failure the caller does not hold an earlier sound.
    bytes.reset();
    IStream* handle = nullptr;
    int64_t size = 0;
    int result = AudioFileOpen(&stream, &size, &handle);
    if (result != kAudioOk)
        return result;
    // An unknown (negative), empty or too large size is refused before memory is allocated for it.
    if (size <= 0 || size > kMaxSoundFileBytes)
    {
        AudioFileClose(handle);
        return kAudioErrFileBad;
    }
    std::vector<uint8_t> block(static_cast<size_t>(size), 0);
    size_t done = 0;
    while (done < block.size())
    {
        // At most 1 MiB per call: a file of 2.5 MiB takes at least three reads.
        const uint32_t want = static_cast<uint32_t>(std::min<size_t>(block.size() - done, 1u << 20));
        uint32_t got = 0;
        AudioFileRead(handle, block.data() + done, want, &got);
        if (got == 0)
            break;
        done += got;
    }
    AudioFileClose(handle);
    // A stream that ends early is an error; otherwise the zeros of the unfilled rest would pass as
    // file content.
    if (done != block.size())
        return kAudioErrFileBad;
    bytes = std::make_shared<VectorData>(std::move(block));
    return kAudioOk;
}

AudioFileReader::AudioFileReader(std::shared_ptr<IData> bytes)
    : m_stream(std::make_shared<FixedMemoryStream>(std::move(bytes)))
{
    // The handle is a plain pointer to the stream that m_stream keeps alive.
    AudioFileOpen(m_stream.get(), &m_size, &m_handle);
}

size_t AudioFileReader::Read(void* buffer, size_t size)
{
    size_t done = 0;
    while (done < size)
    {
        // The limit keeps each request within the 32-bit size of the read function.
        const uint32_t want = static_cast<uint32_t>(std::min<size_t>(size - done, 1u << 30));
        uint32_t got = 0;
        AudioFileRead(m_handle, static_cast<uint8_t*>(buffer) + done, want, &got);
        if (got == 0)
            break;
        done += got;
    }
    // Counts only the bytes received, so a later SEEK_CUR starts from the true place after a short
    // read.
    m_position += static_cast<int64_t>(done);
    return done;
}

bool AudioFileReader::Seek(int64_t offset, int whence)
{
    // With a size of 1000, SEEK_END and -100 lead to 900. Position 1000, the end itself, is
    // allowed; 1001 is refused.
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = m_position;
    else if (whence == SEEK_END)
        base = m_size;
    else if (whence != SEEK_SET)
        return false;
    // Offsets come from the decoding library and may be anything: no overflow on the way.
    if ((offset > 0 && base > std::numeric_limits<int64_t>::max() - offset) || base + offset < 0 ||
        base + offset > m_size || base + offset > std::numeric_limits<uint32_t>::max())
        return false;
    if (AudioFileSeek(m_handle, static_cast<uint32_t>(base + offset)) != kAudioOk)
        return false;
    // Changed only after the stream has moved, so a refused seek leaves the position as it was.
    m_position = base + offset;
    return true;
}
} // namespace Tarnex
