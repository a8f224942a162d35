// The technology requirement.
#include "Source/Game/quests/QuestRequireTechnology.h"

#include "Source/Game/items/Reciper.h"
#include "core/RecordIo.h"
#include "core/XmlParam.h"

// Waits for a Technology event at one column and row of the tree, then asks the recipe book
// whether that node is complete. The saved record holds the column and row only, not the counters.
void QuestRequireTechnology::Load(const TiXmlElement* element) { m_required = XmlParam::GetInt(element, "count", 0); }

bool QuestRequireTechnology::OnEvent(QuestEventCode code, const engRequestParam& data)
{
    std::vector<engRequestParam> values;
    vec2i place;
    if (code != QuestEventCode::Technology || !Children(data, values) || !CellAt(values, 0, place))
        return false;
    if (place.x != m_column || place.y != m_row)
        return false;
    // The progress stays: the requirement is met only on the event of its technology.
    Reciper* book = Reciper::InstanceIfExists();
    const TechNode* node = book ? book->GetTechNode(m_column, m_row) : nullptr;
    // The event alone is not enough: without a book or node, or with the node's progress at 0.75,
    // the answer is false.
    return node && node->progress >= 1.0f;
}

bool QuestRequireTechnology::SaveState(IByteStream& stream) const
{
    RecordIo io = RecordIo::Writer(stream);
    // The method is const, while Int takes a reference that a reader fills, so copies are passed.
    int32_t column = m_column;
    int32_t row = m_row;
    return io.Int(column).Int(row).Ok();
}

bool QuestRequireTechnology::LoadState(IByteStream& stream)
{
    RecordIo io = RecordIo::Reader(stream);
    return io.Int(m_column).Int(m_row).Ok();
}
