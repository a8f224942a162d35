// Fuzz target: the shipped task-priority table "data/task_presets.csv". Every preset read has the
// nine category names; the player's copies are the same list; the current preset is the first
// one, or the neutral one when the table defines none.
// fuzz-link: game
#include "Source/Game/ai/TaskPresets.h"
#include "fuzz/support/QuietFileEngine.h"

#include <cstdint>
#include <string>

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::QuietFileEngine()->files[u"data/task_presets.csv"] =
        std::string(reinterpret_cast<const char*>(data), size);
    const TaskPresets presets;
    Check(presets.GetUser().size() == presets.GetDefaults().size());
    for (const TaskPreset& preset : presets.GetDefaults())
    {
        Check(!preset.name.empty() && preset.enabled <= 1);
        for (size_t i = 0; i < TaskPreset::kWeightCount; ++i)
            Check(preset.categoryNames[i] == TaskPresets::kCategoryNames[i]);
    }
    Check(presets.GetCurrent().name ==
          (presets.GetDefaults().empty() ? std::string() : presets.GetDefaults().front().name));
    presets.PickCategory({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1});
    return 0;
}
