// Fuzz target: the player's task-priority file "saves/presets.bin", read through the engine's
// file layer over two shipped presets. The player's list keeps its length; a file that reads
// whole is written again, reads back into fresh presets and writes the same bytes.
// fuzz-link: game
#include "Source/Game/ai/TaskPresets.h"
#include "fuzz/support/QuietFileEngine.h"
#include "tests/support/MemoryByteStream.h"

#include <cstdint>
#include <string>

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryFileEngine* engine = fuzzsupport::QuietFileEngine();
    engine->files[u"data/task_presets.csv"] = "name;enabled;category;weight\nminers;true;dig;2\n"
                                              "builders;true;build;3\n;;distance_to_target;0\n";
    engine->files[std::u16string(MemoryFileEngine::kUserFolder) + u"saves/presets.bin"] =
        std::string(reinterpret_cast<const char*>(data), size);
    TaskPresets presets;
    const bool read = presets.Load();
    Check(presets.GetUser().size() == 2 && presets.GetDefaults().size() == 2);
    if (!read)
        return 0;
    testsupport::MemoryByteStream first;
    Check(presets.Write(first));
    first.Rewind();
    TaskPresets again;
    Check(again.Read(first));
    Check(again.GetCurrent().name == presets.GetCurrent().name);
    testsupport::MemoryByteStream second;
    Check(again.Write(second));
    Check(second.Bytes() == first.Bytes());
    return 0;
}
