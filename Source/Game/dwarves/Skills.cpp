// Reading the skill definitions, raising skills and the skill list's saved record.
#include "Source/Game/dwarves/Skills.h"

#include "Source/Game/ai/Blackboard.h"
#include "core/FileUtils.h"
#include "core/HashNoCaseSdbm.h"
#include "core/HashString.h"
#include "core/SaveVersion.h"
#include "core/XmlParam.h"
#include "framework/engXml.h"

#include <cmath>

namespace
{
using Definitions = std::vector<std::unique_ptr<SkillDefinition>>;

// One list shared by all skill objects. It owns each definition through its own pointer, so the
// addresses held by entries stay valid when the vector grows.
Definitions& DefinitionList()
{
    static Definitions s_list;
    return s_list;
}

// Definitions of earlier reads, kept so that the entries pointing at them never dangle.
Definitions& RetiredDefinitions()
{
    static Definitions s_retired;
    return s_retired;
}

// The first definition element: "skills/skill" of the document.
const TiXmlElement* FirstSkillElement(engXml& document)
{
    // The returned element belongs to the caller's document, which must therefore live as long as
    // the loop over the elements. A null result, also after a failed load, makes that loop run
    // zero times.
    if (!document.LoadFile(Skills::kFile))
        return nullptr;
    const TiXmlElement* root = document.GetDocument().FirstChildElement("skills");
    return root ? root->FirstChildElement("skill") : nullptr;
}

// The smallest stored entry: two floats and a name of at least its length word, or a hash.
int MinSkillEntryBytes(int version)
{
    // Named entries need at least 12 bytes; hashed ones need 16 with 64-bit ids and 12 before
    // that.
    if (version >= SaveVersion::kNamesNotHashes)
        return 4 + 4 + 4;
    return 4 + 4 + (version >= SaveVersion::kObjectId64 ? 8 : 4);
}

// Older saves knew the miner under a misspelt name.
const SkillDefinition* FindByOldHash(uint64_t hash)
{
    if (hash == HashNoCaseSdbm("minner"))
        hash = HashNoCaseSdbm("miner");
    for (const auto& definition : DefinitionList())
        if (HashNoCaseSdbm(definition->name) == hash)
            return definition.get();
    return nullptr;
}
} // namespace

void Skills::LoadDefinitions()
{
    Definitions& list = DefinitionList();
    for (auto& definition : list)
        RetiredDefinitions().push_back(std::move(definition));
    // The slots still hold null pointers after the move, so they must go before new definitions
    // are added.
    list.clear();
    engXml document;
    for (const TiXmlElement* element = FirstSkillElement(document); element; element = element->NextSiblingElement())
    {
        auto definition = std::make_unique<SkillDefinition>();
        definition->name = XmlParam::GetString(element, "name", String()).c_str();
        definition->title = XmlParam::GetWString(element, "title", WString());
        definition->properties.Parse(element);
        const std::vector<PropertyValue>& values = definition->properties.Values();
        // The first property listed on the element supplies the skill's id, so the order of
        // properties matters.
        definition->id = values.empty() ? kNoId : static_cast<int32_t>(values.front().key);
        list.push_back(std::move(definition));
    }
}

void Skills::EnsureDefinitions()
{
    if (DefinitionList().empty())
        LoadDefinitions();
}

void Skills::ReloadTitles()
{
    // Titles are replaced inside the existing definitions, so entries pointing at them show the
    // new text at once. Names not in the list are passed over.
    if (DefinitionList().empty())
        return;
    engXml document;
    for (const TiXmlElement* element = FirstSkillElement(document); element; element = element->NextSiblingElement())
    {
        const std::string name = XmlParam::GetString(element, "name", String()).c_str();
        for (const auto& definition : DefinitionList())
            if (definition->name == name)
            {
                definition->title = XmlParam::GetWString(element, "title", WString());
                break;
            }
    }
}

const SkillDefinition* Skills::FindDefinition(const std::string& name)
{
    for (const auto& definition : DefinitionList())
        if (definition->name == name)
            return definition.get();
    return nullptr;
}

const std::vector<std::unique_ptr<SkillDefinition>>& Skills::GetDefinitions() { return DefinitionList(); }

// The blackboard value raises the limit for every skill alike and counts as 0 when it gives no
// number.
float Skills::GetCap() { return kMastered + Blackboard::GetValue(HashString("library_skill")).AsFloat(0.0f); }

bool Skills::Improve(const std::string& name, SkillEntry* entry, float amount)
{
    EnsureDefinitions();
    const float cap = GetCap();
    if (entry)
    {
        const float value = entry->value.Get();
        // The cap can drop with the blackboard value, so a skill above it is pulled down here, and
        // the call still reports no improvement.
        if (value >= cap)
        {
            entry->value.Set(cap);
            return false;
        }
        // Gains shrink with repetition. With an amount of 20, the entry starts at 20 and then
        // gains 18, 17, 16 and so on. Rounding up stops the decline at 9, since 8.1 becomes 9
        // again. A smaller amount than the stored step restarts the decline from that amount.
        float step = entry->step.Get();
        if (step == 0.0f || step > amount)
            step = amount;
        step = std::ceil(step * 0.9f);
        entry->step.Set(step);
        entry->value.Set(std::min(value + step, cap));
        return true;
    }
    // The maximum limits only new skills; those already in the list can still improve when it is
    // full.
    if (static_cast<int32_t>(m_entries.size()) >= m_maximum)
        return false;
    const SkillDefinition* definition = FindDefinition(name);
    if (!definition)
        return false;
    SkillEntry added;
    added.definition = definition;
    added.value.Set(amount);
    added.step.Set(amount);
    m_entries.push_back(added);
    return true;
}

bool Skills::AddOrImproveByName(const std::string& name, float amount)
{
    EnsureDefinitions();
    SkillEntry* found = nullptr;
    // Names are compared, not definition pointers, because an entry made before a reload still
    // points at the retired definition.
    for (SkillEntry& entry : m_entries)
        if (entry.definition->name == name)
        {
            found = &entry;
            break;
        }
    return Improve(name, found, amount);
}

bool Skills::AddOrImproveByHash(int32_t hash, float amount)
{
    // Unlike its siblings, this does not load the definitions, so it fails until something else
    // has.
    if (DefinitionList().empty())
        return false;
    for (const auto& definition : DefinitionList())
    {
        if (static_cast<int32_t>(HashName(definition->name)) != hash)
            continue;
        SkillEntry* found = nullptr;
        for (SkillEntry& entry : m_entries)
            if (entry.definition->name == definition->name)
            {
                found = &entry;
                break;
            }
        Improve(definition->name, found, amount);
        // True means the hash names a known skill, even when the skill was at its cap or the list
        // was full.
        return true;
    }
    return false;
}

bool Skills::AddOrImproveByFlag(int32_t id, float amount)
{
    EnsureDefinitions();
    if (id >= kPropertyCount)
        return false;
    // The first definition with the flag decides the outcome. The entry is searched by flag too,
    // so an owned skill sharing the flag is raised even if its name differs; the definition's name
    // matters only when a new entry is added.
    for (const auto& definition : DefinitionList())
        if (definition->properties.HasFlag(id))
            return Improve(definition->name, FindByFlag(id), amount);
    return false;
}

SkillEntry* Skills::FindByFlag(int32_t id)
{
    // The cast to const selects the other overload; without it this method would call itself
    // endlessly.
    return const_cast<SkillEntry*>(static_cast<const Skills*>(this)->FindByFlag(id));
}

// The result points into the entry vector, so adding a skill or loading may invalidate it.
const SkillEntry* Skills::FindByFlag(int32_t id) const
{
    EnsureDefinitions();
    for (const SkillEntry& entry : m_entries)
        if (entry.definition->properties.HasFlag(id))
            return &entry;
    return nullptr;
}

float Skills::GetParam(int32_t id) const
{
    EnsureDefinitions();
    // Values are not added up: entries giving 0, 3 and 5 return 3, because a zero counts as
    // absent.
    for (const SkillEntry& entry : m_entries)
        if (const float value = entry.definition->properties.GetFloat(static_cast<PropertyEnum>(id), 0.0f, 0.0f);
            value != 0.0f)
            return value;
    return 0.0f;
}

bool Skills::SaveState(IByteStream& stream) const
{
    bool ok = FileUtils::WriteInt(stream, static_cast<int32_t>(m_entries.size()));
    for (const SkillEntry& entry : m_entries)
    {
        // The call stands before "ok", so the remaining fields are still written after a failure.
        // LoadState must read value, step and name in this same order.
        ok = entry.value.Save(stream) && ok;
        ok = entry.step.Save(stream) && ok;
        ok = FileUtils::WriteString(stream, entry.definition->name) && ok;
    }
    return ok;
}

bool Skills::LoadState(IByteStream& stream)
{
    // The old skills are dropped before anything is read, so a failed load leaves only the entries
    // read up to that point.
    m_entries.clear();
    EnsureDefinitions();
    const int version = FileUtils::GetLoadVersion();
    uint32_t word = 0;
    if (!FileUtils::ReadRaw32(stream, word))
        return false;
    const auto count = static_cast<int32_t>(word);
    if (count < 1)
        return true;
    // A count from a damaged file must not drive the reads past what the stream holds.
    if (!FileUtils::CountFits(stream, count, MinSkillEntryBytes(version)))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        SkillEntry entry;
        if (!entry.value.Load(stream) || !entry.step.Load(stream))
            return false;
        if (version >= SaveVersion::kNamesNotHashes)
        {
            std::string name;
            if (!FileUtils::ReadString(stream, name))
                return false;
            entry.definition = FindDefinition(name);
        }
        else
        {
            uint64_t hash = 0;
            if (!FileUtils::ReadId64(stream, hash, version))
                return false;
            entry.definition = FindByOldHash(hash);
        }
        // An entry with an unknown skill is dropped only after all its fields are read, which
        // keeps the stream aligned for the next one. It also keeps null definitions out of the
        // list, and the other methods use the pointer unchecked.
        if (entry.definition)
            m_entries.push_back(entry);
    }
    return true;
}
