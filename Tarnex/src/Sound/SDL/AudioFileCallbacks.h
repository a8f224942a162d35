// The four file callbacks through which the audio system reads every sound file from its
// engine stream, the whole-file read built on them, and the byte reader that decoders use.
#pragma once

#include "Tarnex/src/IO/IData.h"
#include "Tarnex/src/IO/IStream.h"

#include <cstdint>
#include <memory>

namespace Tarnex
{
// Sound files above this size are refused rather than read into memory.
constexpr int64_t kMaxSoundFileBytes = int64_t{512} * 1024 * 1024;

// Moves the stream to its start and reports its size; the handle is the stream itself.
int AudioFileOpen(IStream* name, int64_t* fileSize, IStream** handle);
// Nothing to do: the sound keeps its stream.
int AudioFileClose(IStream* handle);
// Reads up to size bytes; a failed read reports 0 bytes. Always succeeds.
int AudioFileRead(IStream* handle, void* buffer, uint32_t size, uint32_t* bytesRead);
// Absolute byte position; kAudioErrFileCouldNotSeek when the stream refuses it.
int AudioFileSeek(IStream* handle, uint32_t position);

// Reads the whole stream through the callbacks into a shared block. kAudioErrFileBad for an
// unknown or oversized length and for a stream that ends early.
int ReadWholeAudioFile(IStream& stream, std::shared_ptr<IData>& bytes);

// A decoder's own read position in a sound file held in memory: an engine memory stream over
// the file's bytes, read and moved through the callbacks above, with the relative seeks that
// decoding libraries ask for. Touches no shared state, so a decoder may read on the audio thread.
class AudioFileReader
{
public:
    explicit AudioFileReader(std::shared_ptr<IData> bytes);
    // Bytes read, 0 at the end.
    size_t Read(void* buffer, size_t size);
    // whence is SEEK_SET, SEEK_CUR or SEEK_END; false for a position outside the file.
    bool Seek(int64_t offset, int whence);
    int64_t Tell() const { return m_position; }
    int64_t Size() const { return m_size; }

private:
    std::shared_ptr<IStream> m_stream;
    IStream* m_handle = nullptr;
    int64_t m_size = 0;
    int64_t m_position = 0;
};
} // namespace Tarnex
