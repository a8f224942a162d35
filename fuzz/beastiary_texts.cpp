// Fuzz target: the bestiary's text table "lang/beastiary_locale.csv" as the game loads it (the
// game's file, no mods), then the same bytes read as a table of the language "ru". Every text
// stored comes from the input, and a stored key gives its text back.
// fuzz-link: game
#include "Source/Game/quests/Beastiary.h"
#include "core/CoreServices.h"
#include "framework/engBaseObject.h"
#include "framework/engLog.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/MemoryFileEngine.h"

#include <cstdint>
#include <string>

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MemoryFileEngine* s_engine = [] {
        auto* engine = new MemoryFileEngine();
        engSetEngine(engine);
        engLog::Instance();
        return engine;
    }();
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    s_engine->files.clear();
    s_engine->files[u"lang/beastiary_locale.csv"] = bytes;
    Beastiary::LoadTexts();
    Beastiary::GetTexts().clear();
    Beastiary::ReadTexts(bytes, "ru", "fuzz.csv");
    for (const auto& [hash, entry] : Beastiary::GetTexts())
    {
        Check(entry.text.size() <= size && entry.key.size() <= size);
        Check(HashName(entry.key) == hash);
        Check(&Beastiary::GetText(HashString(entry.key)) == &entry.text);
    }
    Beastiary::GetTexts().clear();
    return 0;
}
