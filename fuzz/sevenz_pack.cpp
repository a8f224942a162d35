// Fuzz target: a 7z pack from outside bytes, mounted as AddPack mounts it, every entry read.
#include "Tarnex/src/IO/Archive/SzFileArchiveLoader.h"
#include "fuzz/support/PackWalk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzpack::MountAndReadAll<Tarnex::SzFileArchiveLoader>(data, size);
    return 0;
}
