// Fuzz target: the numbered string table "lang/strings.csv". The input is the file; every
// language column is chosen in turn and every text read, with the checks the layout relies on:
// codes are trimmed, lower-case and not empty, and unknown ids give empty text.
#include "framework/engBaseObject.h"
#include "framework/engLog.h"
#include "framework/engStringTable.h"
#include "fuzz/support/MemoryFileEngine.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MemoryFileEngine* s_engine = [] {
        auto* engine = new MemoryFileEngine();
        engSetEngine(engine);
        // The log swallows every line while no application runs: the fuzzer's output stays clean.
        engLog::Instance();
        return engine;
    }();
    s_engine->files.clear();
    s_engine->files[u"lang/strings.csv"] = std::string(reinterpret_cast<const char*>(data), size);

    engStringTable table;
    if (!table.Load("lang/strings.csv"))
        std::abort();
    for (const std::string& code : table.GetLanguages())
    {
        if (code.empty() || code.front() == ' ' || code.back() == ' ' || code.front() == '\t' || code.back() == '\t')
            std::abort();
        for (char c : code)
            if (c >= 'A' && c <= 'Z')
                std::abort();
    }
    for (size_t column = 0; column <= table.GetLanguages().size(); ++column)
    {
        table.SetLanguage(column < table.GetLanguages().size() ? table.GetLanguages()[column] : "unknown");
        for (int32_t id = -1; id <= table.Count(); ++id)
            (void)table.GetText(id);
        if (!table.GetText(-1).empty() || !table.GetText(table.Count()).empty())
            std::abort();
        table.SetText(table.Count() - 1, u"set");
    }
    return 0;
}
