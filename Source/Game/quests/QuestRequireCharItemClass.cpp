// The put_to_char_inv requirement.
#include "Source/Game/quests/QuestRequireCharItemClass.h"

#include "Source/Game/items/VoduvResource.h"
#include "core/FileUtils.h"
#include "core/RecordIo.h"
#include "core/XmlParam.h"

#include <algorithm>
#include <cstring>

// Is met by one item that passes any of three tests: its class code, its resource id or its
// properties. Load fills the three lists, and OnEvent looks the item up and tries the tests in
// that order. SaveState and LoadState share one layout: counters, resources, properties, then
// class codes.
int32_t QuestRequireCharItemClass::ClassCode(const char* name)
{
    // A name's position is its code, so "weapon" at position 5 gives 5. The codes are saved as
    // numbers and compared with itemClass, so reordering the names would change what existing
    // records mean.
    static constexpr const char* kNames[] = {"helmet", "boots", "cloth", "tool1", "tool2", "weapon"};
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kNames)); ++i)
        if (std::strcmp(name, kNames[i]) == 0)
            return i;
    return VoduvResource::kClassNone;
}

void QuestRequireCharItemClass::Load(const TiXmlElement* element)
{
    for (const String& name : XmlParam::GetStringList(element, "class", ','))
    {
        const int32_t code = ClassCode(name.c_str());
        // Codes are listed once: "boots,boots,weapon" adds 1 and 5 to an empty list.
        if (std::find(m_classes.begin(), m_classes.end(), code) == m_classes.end())
            m_classes.push_back(code);
    }
    QuestRequireDataProps::Load(element);
    QuestRequireDataResources::Load(element);
}

bool QuestRequireCharItemClass::OnEvent(QuestEventCode code, const engRequestParam& data)
{
    std::vector<engRequestParam> values;
    int32_t id = -1;
    if (code != QuestEventCode::PutToCharInv || !Children(data, values) || !IntAt(values, 0, id))
        return false;
    // An id that finds no resource ends the test here, before itemClass is read through the
    // pointer.
    const VoduvResource* resource = ResourceAt(id);
    if (!resource)
        return false;
    bool met =
        std::find(m_classes.begin(), m_classes.end(), resource->itemClass) != m_classes.end() || ListsResource(id);
    // Runs only if neither class nor resource matched, and stops at the first property the item
    // has.
    for (size_t i = 0; !met && i < m_properties.size(); ++i)
        met = resource->HasProperty(m_properties[i]);
    if (!met)
        return false;
    // Set, not added to, so a second matching item leaves the progress at 1.
    m_progress = 1;
    return true;
}

bool QuestRequireCharItemClass::SaveState(IByteStream& stream) const
{
    bool ok = SaveCounters(stream);
    // Each write stands left of "&& ok", so it runs even after an earlier failure, while ok
    // remembers that failure.
    ok = QuestRequireDataResources::SaveState(stream) && ok;
    ok = QuestRequireDataProps::SaveState(stream) && ok;
    ok = FileUtils::WriteInt(stream, static_cast<int32_t>(m_classes.size())) && ok;
    for (int32_t code : m_classes)
        ok = FileUtils::WriteInt(stream, code) && ok;
    return ok;
}

bool QuestRequireCharItemClass::LoadState(IByteStream& stream)
{
    if (!LoadCounters(stream) || !QuestRequireDataResources::LoadState(stream) ||
        !QuestRequireDataProps::LoadState(stream))
        return false;
    RecordIo io = RecordIo::Reader(stream);
    int32_t count = 0;
    // Each code takes 4 bytes, so a count of 3 needs 12 bytes left. A count that does not fit is
    // refused before the loop appends a code.
    if (!io.Int(count).Ok() || !FileUtils::CountFits(stream, count, 4))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t code = 0;
        if (!io.Int(code).Ok())
            return false;
        m_classes.push_back(code);
    }
    return true;
}

bool QuestRequireCharItemClass::IsAvailable() const
{
    return AnyResourceAvailable(m_resources) || AnyPropertyAvailable(m_properties);
}
