// Fuzz target: the little dragon's record (age from 96, guard cell from 416, the flies' record
// alone or a plain mob's in this project's files written before the species, then the home centre
// and the creature's record) at the save version the first two bytes pick, read back and saved
// again to the same bytes.
// fuzz-link: game
#include "Source/Game/races/LittleDragon.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace
{
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return std::make_unique<LittleDragon>(); }, [](const LittleDragon&) {},
        [](const LittleDragon& read, const LittleDragon& again) {
            fuzzsupport::Check(SameBits(again.GetAge(), read.GetAge()));
            fuzzsupport::Check(again.GetGuardCell() == read.GetGuardCell());
            fuzzsupport::Check(again.GetHomeCentre() == read.GetHomeCentre());
        });
    return 0;
}
