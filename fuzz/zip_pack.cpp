// Fuzz target: a zip pack from outside bytes, mounted as AddPack mounts it, every entry read.
#include "Tarnex/src/IO/Archive/ZipFileArchiveLoader.h"
#include "fuzz/support/PackWalk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzpack::MountAndReadAll<Tarnex::ZipFileArchiveLoader>(data, size);
    return 0;
}
