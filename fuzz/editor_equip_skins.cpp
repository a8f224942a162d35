// Fuzz target: the equipment-skin table as the world editor reads it. The list always starts with
// the empty record, and it has one record per line after the header with three or more fields.
// fuzz-link: game
#include "Source/Game/editor/EditorDataLoaders.h"
#include "fuzz/support/FuzzCheck.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<EditorEquipSkins> skins = EditorDataLoaders::ReadEquipSkins(text);
    fuzzsupport::Check(!skins.empty());
    fuzzsupport::Check(skins[0].equipType.empty() && skins[0].maleSkin.empty() && skins[0].femaleSkin.empty());
    const std::vector<std::string> lines = EditorDataLoaders::SplitLines(text);
    size_t wide = 0;
    for (size_t i = 1; i < lines.size(); ++i)
        wide += std::count(lines[i].begin(), lines[i].end(), ';') >= 2 ? 1 : 0;
    fuzzsupport::Check(skins.size() == wide + 1);
    for (const EditorEquipSkins& record : skins)
        fuzzsupport::Check(record.equipType.find_first_of(";\n") == std::string::npos &&
                           record.maleSkin.find_first_of(";\n") == std::string::npos &&
                           record.femaleSkin.find_first_of(";\n") == std::string::npos);
    return 0;
}
