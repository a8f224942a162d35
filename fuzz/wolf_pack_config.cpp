// Fuzz target: the configuration a level or a mod gives the blood-moon pack's spawner, the wolves'
// bite and the were-dwarf logic, read as each behaviour reads it when it wakes. Pack sizes are
// whole numbers, the bite's chance is a number not below 0 (1 and above: every bite) for any
// infected count, and its amounts are finite numbers.
// fuzz-link: game
#include "Source/Game/races/WeredwarfLogic.h"
#include "Source/Game/races/WolfAttackBehaviour.h"
#include "Source/Game/races/WolfSpawner.h"
#include "core/CoreServices.h"
#include "fuzz/support/FuzzCheck.h"

#include <cmath>
#include <cstdint>
#include <string>

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        WolfSpawner spawner;
        spawner.SetConfigText(text.c_str());
        spawner.LoadConfig();
        spawner.Awake();
        (void)spawner.GetPopulationMin();
        (void)spawner.GetDistanceToWarehouse();

        WolfAttackBehaviour bite;
        bite.SetConfigText(text.c_str());
        bite.LoadConfig();
        bite.Awake();
        for (const int32_t infected : {0, 1, 5, 10, 1000000})
        {
            const float chance = bite.ChanceFor(infected);
            Check(!std::isnan(chance) && chance >= 0.0f);
        }
        Check(std::isfinite(bite.GetInfectMin()) && std::isfinite(bite.GetInfectMax()));

        WeredwarfLogic logic;
        logic.SetConfigText(text.c_str());
        logic.LoadConfig();
        logic.Awake();
        (void)logic.GetRegenerateTime();
    }
    CoreServices::SetLog(nullptr);
    return 0;
}
