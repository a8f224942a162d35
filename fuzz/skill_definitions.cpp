// Fuzz target: the skill definitions "data/skills.xml". The input is the document; every
// definition's id is the key of its first value record (or none), a lookup by name finds the
// first definition of the name, titles reloaded from the same document keep the list, and a skill
// list never takes more skills than its maximum.
// fuzz-link: game
#include "Source/Game/dwarves/Skills.h"
#include "fuzz/support/QuietFileEngine.h"

#include <cstdint>
#include <string>

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::QuietFileEngine()->files[u"data/skills.xml"] = std::string(reinterpret_cast<const char*>(data), size);
    Skills::LoadDefinitions();
    const auto& definitions = Skills::GetDefinitions();
    for (size_t i = 0; i < definitions.size(); ++i)
    {
        const SkillDefinition& definition = *definitions[i];
        const auto& values = definition.properties.Values();
        Check(definition.id == (values.empty() ? Skills::kNoId : static_cast<int32_t>(values.front().key)));
        size_t first = 0;
        while (definitions[first]->name != definition.name)
            ++first;
        Check(Skills::FindDefinition(definition.name) == definitions[first].get());
    }
    const size_t count = definitions.size();
    Skills::ReloadTitles();
    Check(Skills::GetDefinitions().size() == count);

    Skills skills(Skills::kDwarfMaximum);
    for (const auto& definition : definitions)
    {
        skills.AddOrImproveByName(definition->name, 10.0f);
        skills.AddOrImproveByFlag(definition->id, 10.0f);
        Check(skills.GetEntries().size() <= static_cast<size_t>(Skills::kDwarfMaximum));
    }
    for (const SkillEntry& entry : skills.GetEntries())
        Check(entry.value.Get() <= Skills::GetCap());
    return 0;
}
