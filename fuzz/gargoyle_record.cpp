// Fuzz target: the gargoyle's record (guard cell and wild flag from 416, guard radius from 418, a
// plain mob's home cell in this project's files written before the species, then the creature's
// record) at the save version the first two bytes pick, read back and saved again to the same
// bytes.
// fuzz-link: game
#include "Source/Game/races/Gargoyley.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return std::make_unique<Gargoyley>(); }, [](const Gargoyley&) {},
        [](const Gargoyley& read, const Gargoyley& again) {
            fuzzsupport::Check(again.GetGuardCell() == read.GetGuardCell());
            fuzzsupport::Check(again.IsWild() == read.IsWild());
            fuzzsupport::Check(again.GetGuardRadius() == read.GetGuardRadius());
        });
    return 0;
}
