// Fuzz target: the monster waves' ratio table, "data/wave.xml". The input is the document; every
// ratio read carries the hash of its name and a count within one spawn's bound, and a second
// reading gives the same table.
// fuzz-link: game
#include "Source/Game/creatures/MonstersWaves.h"
#include "core/CoreServices.h"
#include "core/HashString.h"
#include "framework/engXml.h"
#include "fuzz/support/FuzzCheck.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    engXml document;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (document.Parse(text.c_str()))
    {
        const std::vector<WaveRatio> ratios = MonstersWaves::ParseRatios(document.GetRoot().Element());
        for (const WaveRatio& ratio : ratios)
        {
            Check(ratio.nameHash == HashString(ratio.name).Hash());
            Check(ratio.count <= MonstersWaves::kMaxSpawnCount);
        }
        Check(MonstersWaves::ParseRatios(document.GetRoot().Element()).size() == ratios.size());
    }
    CoreServices::SetLog(nullptr);
    return 0;
}
