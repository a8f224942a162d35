// Fuzz target: an elf mine table's record (the behaviour's record, the operator id in 4 bytes
// before 64-bit ids and 8 after, the chosen resource's id and the time spent), read at any save
// version the first two bytes pick, through a stream with a read window. What was read is saved in
// the newest layout; that reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/buildings/ElfMineTableBehaviour.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return std::make_unique<ElfMineTableBehaviour>(); }, [](const ElfMineTableBehaviour&) {},
        [](const ElfMineTableBehaviour& table, const ElfMineTableBehaviour& again) {
            Check(again.GetOperatorId() == table.GetOperatorId());
        });
    return 0;
}
