// The property list of the quest requirements.
#include "Source/Game/quests/QuestRequireDataProps.h"

#include "core/FileUtils.h"
#include "core/HashString.h"
#include "core/Properties.h"
#include "core/RecordIo.h"
#include "core/XmlParam.h"

#include <algorithm>

// Keeps a list of property numbers. Load gets them by parsing names, while SaveState and LoadState
// pass the bare numbers through the stream. Renumbering the properties would therefore change what
// an existing record lists.
bool QuestRequireDataProps::SaveState(IByteStream& stream) const
{
    bool ok = FileUtils::WriteInt(stream, static_cast<int32_t>(m_properties.size()));
    for (int32_t number : m_properties)
        ok = FileUtils::WriteInt(stream, number) && ok;
    return ok;
}

bool QuestRequireDataProps::LoadState(IByteStream& stream)
{
    int32_t count = 0;
    RecordIo io = RecordIo::Reader(stream);
    // Checked at 4 bytes a number, so a count of 5 needs 20 bytes left.
    if (!io.Int(count).Ok() || !FileUtils::CountFits(stream, count, 4))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t number = 0;
        if (!io.Int(number).Ok())
            return false;
        // Appended without the duplicate test that Load makes; if a later read fails, the numbers
        // added so far stay.
        m_properties.push_back(number);
    }
    return true;
}

void QuestRequireDataProps::Load(const TiXmlElement* element)
{
    for (const String& name : XmlParam::GetStringList(element, "prop", ','))
    {
        const int32_t number = Properties::ParseNames(HashString(name));
        // A result of 0 means the name gave no property.
        if (number != 0 && std::find(m_properties.begin(), m_properties.end(), number) == m_properties.end())
            m_properties.push_back(number);
    }
}
