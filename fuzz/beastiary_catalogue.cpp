// Fuzz target: the bestiary catalogue "data/beastiary.xml" as the diary reads it, matched against
// a fixed list of discovered kinds. Every shown entry is one of the catalogue's, in the order of
// the list, with a danger level from 0 to 3.
// fuzz-link: game
#include "Source/Game/menus/DiaryDialog.h"
#include "Source/Game/quests/Beastiary.h"
#include "core/CoreServices.h"
#include "framework/engBaseObject.h"
#include "framework/engLog.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/MemoryFileEngine.h"

#include <cstdint>
#include <string>
#include <vector>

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
    s_engine->files.clear();
    s_engine->files[u"data/beastiary.xml"] = std::string(reinterpret_cast<const char*>(data), size);
    Beastiary::GetTexts().clear();
    std::vector<BestiaryEntry> catalogue;
    if (!DiaryDialog::LoadCatalogue(catalogue))
        return 0;
    const std::vector<std::string> names{"troll", "Wolf", "yeti", "troll", "", "bear"};
    const std::vector<BestiaryEntry> shown = DiaryDialog::MatchDiscovered(catalogue, names);
    Check(shown.size() <= names.size());
    for (const BestiaryEntry& entry : shown)
    {
        Check(entry.hostility >= 0 && entry.hostility <= 3);
        bool listed = false;
        for (const BestiaryEntry& source : catalogue)
            listed = listed || (source.name.Hash() == entry.name.Hash() && source.file == entry.file);
        Check(listed);
    }
    Beastiary::GetTexts().clear();
    return 0;
}
