// Fuzz target: the lurker colony spawner's record (the spawn timer, the visited cells, the per-cell
// visit counts and times of a 4 by 4 grid, the candidate cells and their times) at any save version
// the first two bytes pick, through a stream with a read window. A record whose counts do not fit
// the stream or the grid is refused and leaves a fresh spawner; one that is read saves in the
// newest layout, which reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/races/LurkerSpawner.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto make = [] {
        auto spawner = std::make_unique<LurkerSpawner>();
        spawner->SizeCells(16);
        return spawner;
    };
    fuzzsupport::RecordRoundTrip(
        data, size, make,
        [](const LurkerSpawner& read) {
            fuzzsupport::Check(read.GetVisitCounts().size() == 16 && read.GetLastVisits().size() == 16);
            fuzzsupport::Check(read.GetCandidateCells().size() == read.GetCandidateTimes().size());
        },
        [](const LurkerSpawner& read, const LurkerSpawner& again) {
            fuzzsupport::Check(again.GetVisitCounts() == read.GetVisitCounts());
            fuzzsupport::Check(again.GetCandidateCells() == read.GetCandidateCells());
        });
    return 0;
}
