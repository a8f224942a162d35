// Fuzz target: the yeti's network record as another machine sends it (freed state, cargo, free
// flag in four bytes, roaming cell): a record of any size is read by a captive yeti; a record it
// takes is written back, and the written record read by another captive gives the same record.
// fuzz-link: game
#include "Source/Game/races/YetiNew.h"
#include "fuzz/support/FuzzCheck.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    YetiNew first(nullptr, String());
    if (!first.ReadNetState(data, size))
        return 0;
    fuzzsupport::Check(first.GetFreedState() == 0 || first.GetFreedState() == 1);
    fuzzsupport::Check(first.GetCargo() >= -1);
    uint8_t written[YetiNew::kNetRecordSize];
    fuzzsupport::Check(first.WriteNetState(written, sizeof(written)) == YetiNew::kNetRecordSize);
    YetiNew second(nullptr, String());
    fuzzsupport::Check(second.ReadNetState(written, sizeof(written)));
    uint8_t again[YetiNew::kNetRecordSize];
    second.WriteNetState(again, sizeof(again));
    fuzzsupport::Check(std::memcmp(written, again, sizeof(written)) == 0);
    return 0;
}
