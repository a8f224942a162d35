// Fuzz target: a package's resource texts file as the items editor reads its English column into
// the records. No text read holds a separator or a line end, and the keys stay as they were.
// fuzz-link: game
#include "Source/Game/editor/EditorResourceTexts.h"
#include "fuzz/support/FuzzCheck.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<EditorResourceData> records(3);
    records[0].titleKey = "lampT";
    records[0].descKey = "lampD";
    records[1].titleKey = "lampD";
    records[1].descKey = "lampD";
    records[2].titleKey = "";
    records[2].descKey = "key";
    EditorResourceTexts::ApplyTexts(text, records);
    for (const EditorResourceData& record : records)
    {
        fuzzsupport::Check(record.title.find_first_of(";\r\n") == std::string::npos);
        fuzzsupport::Check(record.description.find_first_of(";\r\n") == std::string::npos);
    }
    fuzzsupport::Check(records[0].titleKey == "lampT" && records[2].descKey == "key");
    fuzzsupport::Check(records[1].description.empty());
    return 0;
}
