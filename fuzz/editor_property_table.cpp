// Fuzz target: a property table of the items editor ("data/editor/item_properties.csv") as the
// editor reads it at start, with its skip list. Every entry has a kind of the table, a key free of
// the mark characters and, except the multiple choice and the file list, an empty first option;
// reading the same file again gives the same entries.
// fuzz-link: game
#include "Source/Game/editor/PropertySchemas.h"
#include "core/CoreServices.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/MemoryFileEngine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{
MemoryFileEngine* Engine()
{
    static MemoryFileEngine* s_engine = [] {
        auto* engine = new MemoryFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&fuzzsupport::QuietLog);
        return engine;
    }();
    return s_engine;
}

using fuzzsupport::Check;
constexpr char kPath[] = "data/editor/item_properties.csv";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Engine()->files[u"data/editor/item_properties.csv"] = std::string(reinterpret_cast<const char*>(data), size);
    std::vector<EditorPropertySet> table;
    std::vector<std::string> skips;
    PropertySchemas::LoadPropertyTable(kPath, table, &skips);
    for (const EditorPropertySet& entry : table)
    {
        Check(entry.kind >= EditorPropertySet::kSeparator && entry.kind <= EditorPropertySet::kVector);
        Check(entry.key.find_first_of("!*&@-") == std::string::npos);
        Check(entry.mark >= 0 && entry.mark <= 2);
        const bool emptyFirst = !entry.options.empty() && entry.options.front().empty();
        const bool noEmptyFirst =
            entry.kind == EditorPropertySet::kMultiSelect || entry.kind == EditorPropertySet::kFileList;
        // Separators and samelines carry no options at all.
        if (entry.separatorParam != -1 || (entry.key.empty() && entry.label.empty() && entry.options.empty()))
            continue;
        Check(noEmptyFirst || emptyFirst);
    }
    std::vector<EditorPropertySet> again;
    std::vector<std::string> skipsAgain;
    PropertySchemas::LoadPropertyTable(kPath, again, &skipsAgain);
    Check(again.size() == table.size() && skipsAgain == skips);
    for (size_t i = 0; i < table.size(); ++i)
        Check(again[i].key == table[i].key && again[i].options == table[i].options && again[i].kind == table[i].kind);
    return 0;
}
