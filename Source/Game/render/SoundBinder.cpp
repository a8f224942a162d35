// Reading the block sound bindings and matching them to block types.
#include "Source/Game/render/SoundBinder.h"

#include "framework/engXml.h"
#include "framework/engXmlNode.h"

#include <algorithm>

namespace
{
// Turns the bindings file into one list of records per event and searches such a list for a block
// type. Loading resolves each sound name through the catalogue and reduces block and property
// names to numbers, so a search compares only integers. The sounds are looked up once, at load, so
// the catalogue has to be filled before the first use of the binder. This table is indexed by Kind
// and must keep its order.
constexpr const char* kParams[SoundBinder::kKindCount] = {"sound_on_hit", "sound_on_open", "sound_on_close",
                                                          "sound_on_build", "sound_on_break"};

// The sections of the file in the order they are read.
struct Section
{
    const char* path;
    SoundBinder::Kind kind;
};
constexpr Section kSections[] = {
    {"hit/bind", SoundBinder::kHit},     {"break/bind", SoundBinder::kBreak}, {"open/bind", SoundBinder::kOpen},
    {"close/bind", SoundBinder::kClose}, {"build/bind", SoundBinder::kBuild},
};

bool Contains(const std::vector<int32_t>& list, int32_t value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}
} // namespace

SoundBinder::SoundBinder() { Load(); }

const char* SoundBinder::OverrideParam(int32_t kind) { return kind >= 0 && kind < kKindCount ? kParams[kind] : ""; }

void SoundBinder::Load()
{
    engXml xml;
    xml.LoadFile("data/sound_bind.xml");
    LoadFrom(xml.GetRoot());
}

void SoundBinder::LoadFrom(const engXmlNode& root)
{
    // Emptied before the root is checked, so a reload without a file drops the old bindings too.
    for (std::vector<BindRecord>& list : m_records)
        list.clear();
    if (root.IsNull())
        return;
    Sounds* sounds = Sounds::Instance();
    for (const Section& section : kSections)
    {
        for (engXmlNode node = root.FindByPath(section.path); node.IsValid(); node = node.GetNext())
        {
            BindRecord record;
            std::string text;
            node.GetAttribute("sound", text);
            // A record with an unknown sound is still stored: it can match, and then hides later
            // records of its kind.
            record.sound = sounds->Find(String(text));
            std::vector<String> names;
            text.clear();
            node.GetAttribute("blocks", text);
            String(text).Split(',', names);
            // Hashes are stored as signed numbers; FindBinding casts the same way, so those above
            // 0x7FFFFFFF still compare equal.
            for (const String& name : names)
                record.blocks.push_back(static_cast<int32_t>(HashName(std::string_view(name.c_str()))));
            names.clear();
            text.clear();
            node.GetAttribute("props", text);
            String(text).Split(',', names);
            for (const String& name : names)
                record.properties.push_back(Properties::ParseNames(HashString(name)));
            m_records[static_cast<size_t>(section.kind)].push_back(std::move(record));
        }
    }
}

const SoundBinder::BindRecord* SoundBinder::FindBinding(int32_t kind, uint32_t nameHash, const Properties& properties,
                                                        const uint32_t* baseNameHash,
                                                        const Properties* baseProperties) const
{
    if (kind < 0 || kind >= kKindCount)
        return nullptr;
    // File order decides, not how exact the match is: if the first record matches by property and
    // the second by block name, the first wins.
    for (const BindRecord& record : m_records[static_cast<size_t>(kind)])
    {
        if (Contains(record.blocks, static_cast<int32_t>(nameHash)) ||
            (baseNameHash && Contains(record.blocks, static_cast<int32_t>(*baseNameHash))))
            return &record;
        // A name outside the property table (number 0) names no property.
        for (int32_t number : record.properties)
            if (number > Prop_none && number < kPropertyCount &&
                (properties.HasFlag(number) || (baseProperties && baseProperties->HasFlag(number))))
                return &record;
    }
    return nullptr;
}
