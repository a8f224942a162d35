// The cast_spell requirement.
#include "Source/Game/quests/QuestRequireCastSpell.h"

#include "core/PropertyEnum.h"
#include "core/XmlParam.h"

#include <algorithm>

// Counts spell casts whose kind is one of the listed property numbers. Load reads the goal and the
// list, and OnEvent compares the kind carried by the event with that list and advances the counter
// through CountOne. SaveState and LoadState both take the counters first and the list second, and
// that order must stay the same in both.
void QuestRequireCastSpell::Load(const TiXmlElement* element)
{
    m_required = XmlParam::GetInt(element, "count", 0);
    QuestRequireDataProps::Load(element);
}

bool QuestRequireCastSpell::OnEvent(QuestEventCode code, const engRequestParam& data)
{
    std::vector<engRequestParam> values;
    int32_t kind = 0;
    if (code != QuestEventCode::CastSpell || !Children(data, values) || !IntAt(values, 0, kind))
        return false;
    // Returning at the first match counts a cast once, even when the list holds both Prop_any and
    // the kind itself.
    for (int32_t property : m_properties)
        if (property == Prop_any || property == kind)
            return CountOne();
    return false;
}

bool QuestRequireCastSpell::SaveState(IByteStream& stream) const
{
    // The result is kept so that the list is still written after the counters fail.
    const bool ok = SaveCounters(stream);
    return QuestRequireDataProps::SaveState(stream) && ok;
}

bool QuestRequireCastSpell::LoadState(IByteStream& stream)
{
    return LoadCounters(stream) && QuestRequireDataProps::LoadState(stream);
}

bool QuestRequireCastSpell::IsAvailable() const
{
    if (std::find(m_properties.begin(), m_properties.end(), Prop_any) != m_properties.end())
        return true;
    return AnyPropertyAvailable(m_properties);
}
