// Fuzz target: the dwarf name lists "data/names.txt" and "data/names_female.txt" (the input is
// both). No name keeps a space at either end, and no line is lost: there are as many names as
// lines.
// fuzz-link: game
#include "Source/Game/ai/AIManager.h"
#include "fuzz/support/QuietFileEngine.h"

#include <algorithm>
#include <cstdint>
#include <string>

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    MemoryFileEngine* engine = fuzzsupport::QuietFileEngine();
    engine->files[u"data/names.txt"] = text;
    engine->files[u"data/names_female.txt"] = text;
    AIManager* jobs = AIManager::Instance();
    jobs->LoadNames();
    const std::vector<std::string>& names = jobs->GetMaleNames();
    Check(names == jobs->GetFemaleNames());
    for (const std::string& name : names)
        Check(name.empty() || (name.front() != ' ' && name.back() != ' '));
    const size_t lines = text.empty() ? 0 : size_t(std::count(text.begin(), text.end(), '\n')) + (text.back() != '\n');
    Check(names.size() == lines);
    AIManager::ReleaseInstance();
    return 0;
}
