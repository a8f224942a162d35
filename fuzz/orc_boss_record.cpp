// Fuzz target: the orc boss's record (the spawn cell as one 64-bit value, then the mob's record) at
// any save version the first two bytes pick, through a stream with a read window. What was read is
// saved in the newest layout, which reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/races/LevelBossOrc.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return std::make_unique<LevelBossOrc>(); }, [](const LevelBossOrc&) {},
        [](const LevelBossOrc& read, const LevelBossOrc& again) {
            fuzzsupport::Check(again.GetSpawnCell() == read.GetSpawnCell());
        });
    return 0;
}
