// The four file callbacks through which the audio system reads every sound file from its
// source, and the whole-file read built on them.
#pragma once

#include "Tarnex/src/Sound/AudioFileSource.h"

#include <cstdint>
#include <vector>

namespace Tarnex
{
// Sound files above this size are refused rather than read into memory.
constexpr int64_t kMaxSoundFileBytes = int64_t{512} * 1024 * 1024;

// Moves the source to its start and reports its size; the handle is the source itself.
int AudioFileOpen(AudioFileSource* name, int64_t* fileSize, AudioFileSource** handle);
// Nothing to do: the sound keeps its source.
int AudioFileClose(AudioFileSource* handle);
// Reads up to size bytes; a failed read reports 0 bytes. Always succeeds.
int AudioFileRead(AudioFileSource* handle, void* buffer, uint32_t size, uint32_t* bytesRead);
// Absolute byte position; kAudioErrFileCouldNotSeek when the source refuses it.
int AudioFileSeek(AudioFileSource* handle, uint32_t position);

// Reads the whole source through the callbacks. kAudioErrFileBad for an unknown or oversized
// length and for a source that ends early.
int ReadWholeAudioFile(AudioFileSource& source, std::vector<uint8_t>& bytes);
} // namespace Tarnex
