// Whole-file writes and folder creation for code that runs inside a handler of a fatal signal.
// Every function here is async-signal-safe: plain system calls on the caller's buffers and on
// fixed buffers of the stack, no allocation, no locks, no stdio, no errno left to the caller.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Tarnex
{
// Writes bytes as the whole content of path (created or truncated); false when any step fails.
bool SignalSafeWriteFile(const char* path, const uint8_t* bytes, size_t size);
// Writes path.tmp and renames it over path, so that a failed write keeps the older file.
bool SignalSafeReplaceFile(const char* path, const uint8_t* bytes, size_t size);
// Creates the missing folders of a path that ends with '/'.
void SignalSafeMakeFolders(const char* folder);
// True when path names a folder (links followed).
bool SignalSafeIsFolder(const char* path);
} // namespace Tarnex
