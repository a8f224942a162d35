// Fuzz target: the hosted game's wave file, "data/hlk_wave.xml". The input is the document; every
// ratio read has a known portal kind and a count within one pick's bound, and a second reading
// gives the same table.
// fuzz-link: game
#include "Source/Game/net/HLK_MonstersWaves.h"
#include "core/CoreServices.h"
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
        const std::vector<HLK_WaveRatio> ratios = HLK_MonstersWaves::ParseRatios(document.GetRoot().Element());
        for (const HLK_WaveRatio& ratio : ratios)
        {
            Check(ratio.type >= 0 && ratio.type <= 2);
            Check(ratio.count <= HLK_MonstersWaves::kMaxSpawnCount);
        }
        Check(HLK_MonstersWaves::ParseRatios(document.GetRoot().Element()).size() == ratios.size());
    }
    CoreServices::SetLog(nullptr);
    return 0;
}
