// Fuzz target: the multiplayer slot header (mp.sav) at whatever version its first four bytes
// give. A header that reads is written in the newest layout, reads back to the same settings and
// writes the same bytes again; the load version is the same afterwards.
#include "Source/Game/net/HLK_Saves.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "fuzz/support/FuzzCheck.h"
#include "tests/support/MemoryByteStream.h"

#include <vector>

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    const int before = FileUtils::GetLoadVersion();
    testsupport::MemoryByteStream in(std::vector<uint8_t>(data, data + size));
    SlotSettings read;
    const bool ok = HLK_Saves::ReadSlotHeader(in, read);
    Check(FileUtils::GetLoadVersion() == before);
    if (!ok)
        return 0;
    testsupport::MemoryByteStream first;
    Check(HLK_Saves::WriteSlotHeader(first, read));
    testsupport::MemoryByteStream again(first.Bytes());
    SlotSettings back;
    Check(HLK_Saves::ReadSlotHeader(again, back));
    Check(back.worldName == read.worldName && back.password == read.password && back.planet == read.planet);
    Check(back.guid == read.guid && back.waveFrequency == read.waveFrequency);
    testsupport::MemoryByteStream second;
    Check(HLK_Saves::WriteSlotHeader(second, back));
    Check(second.Bytes() == first.Bytes());
    return 0;
}
