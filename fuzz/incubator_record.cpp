// Fuzz target: an incubator's breeding record (the egg's name, elapsed and duration) as a save
// holds it, read at any save version the first two bytes pick, through a stream with a read window,
// into an incubator whose configuration knows two eggs. Its progress stays within 0..1; what was
// read is saved, reads back into a fresh incubator and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/buildings/IncubatorBehaviour.h"
#include "core/SaveVersion.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    auto make = [] {
        auto incubator = std::make_unique<IncubatorBehaviour>();
        incubator->SetConfigText(String(R"(<config><eggs><egg name="dragon_egg" duration="2" spine="egg"/>)"
                                        R"(<egg name="quail_egg" duration="0"/></eggs></config>)"));
        incubator->Awake();
        return incubator;
    };
    fuzzsupport::RecordRoundTrip(
        data, size, make,
        [](const IncubatorBehaviour& incubator) {
            // A loaded record never breaks the progress: it is a number within 0..1, 0 without a
            // duration.
            const float progress = incubator.GetProgress();
            Check(progress >= 0.0f && progress <= 1.0f);
            Check(incubator.GetDuration() > 0.0f || progress == 0.0f);
        },
        [](const IncubatorBehaviour& incubator, const IncubatorBehaviour& again) {
            Check(again.GetEggName() == incubator.GetEggName());
            Check(again.GetSpine() == incubator.GetSpine());
        });
    return 0;
}
