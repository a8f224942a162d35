// Fuzz target: the record of a creature's timed affecters (a count, then each affecter's name, or
// its name hash in older files, with its amount, elapsed time and duration) read at any save
// version the first two bytes pick, through a stream with a read window. What was read is saved; that reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/combat/Affecter.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return std::make_unique<AffecterContainer>(); }, [](const AffecterContainer&) {},
        [](const AffecterContainer& read, const AffecterContainer& again) {
            Check(again.GetAffecters().size() == read.GetAffecters().size());
        });
    return 0;
}
