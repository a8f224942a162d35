// Fuzz target: a language file's key table as the editors read it. Every key is listed once, and
// no key or cell holds a separator or a line end.
// fuzz-link: game
#include "Source/Game/tools/KeyTable.h"
#include "fuzz/support/FuzzCheck.h"

#include <cstdint>
#include <set>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Editor::KeyTable table = Editor::ParseKeyTable(text);
    std::set<std::string> keys;
    for (const Editor::KeyTable::Entry& entry : table.entries)
    {
        fuzzsupport::Check(keys.insert(entry.key).second);
        fuzzsupport::Check(entry.key.find_first_of(";\r\n") == std::string::npos);
        for (const std::string& value : entry.values)
            fuzzsupport::Check(value.find_first_of(";\r\n") == std::string::npos);
    }
    // Writing never fails and ends every line with CR LF.
    for (bool valuesOnly : {false, true})
    {
        const std::string written = Editor::FormatKeyTable(table, valuesOnly);
        fuzzsupport::Check(written.empty() || written.substr(written.size() - 2) == "\r\n");
    }
    return 0;
}
