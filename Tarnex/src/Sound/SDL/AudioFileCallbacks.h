// The four file callbacks through which the audio system reads every sound file from its
// engine stream, and the whole-file read built on them.
#pragma once

#include "Tarnex/src/IO/IStream.h"

#include <cstdint>
#include <vector>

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

// Reads the whole stream through the callbacks. kAudioErrFileBad for an unknown or oversized
// length and for a stream that ends early.
int ReadWholeAudioFile(IStream& stream, std::vector<uint8_t>& bytes);
} // namespace Tarnex
