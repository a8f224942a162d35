// The build_block requirement.
#include "Source/Game/quests/QuestRequireBuildBlock.h"

#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/quests/QuestLookups.h"
#include "Source/Game/world/BlockType.h"
#include "core/PropertyEnum.h"
#include "core/XmlParam.h"

#include <algorithm>

// Counts built blocks that match a list of block types or a list of properties, if wanted only
// inside houses. Load sets the target, both lists and the two switches that OnEvent consults: the
// house test comes first and can reject the event, then the type list is tried, then the
// properties. Saving and loading move the counters, the block types and the properties in that
// same order.
void QuestRequireBuildBlock::Load(const TiXmlElement* element)
{
    // Without a "count" key the target becomes 0, not the base class's 1, and such a requirement
    // is complete from the start because 0 >= 0.
    m_required = XmlParam::GetInt(element, "count", 0);
    QuestRequireDataBlocks::Load(element);
    QuestRequireDataProps::Load(element);
    m_withChilds = XmlParam::GetBool(element, "with_childs", false) ? 1 : 0;
    m_inHouse = XmlParam::GetBool(element, "in_house", false) ? 1 : 0;
}

bool QuestRequireBuildBlock::OnEvent(QuestEventCode code, const engRequestParam& data)
{
    std::vector<engRequestParam> values;
    int32_t index = -1;
    if (code != QuestEventCode::BuildBlock || !Children(data, values) || !IntAt(values, 0, index))
        return false;
    if (m_inHouse)
    {
        // The event's values are the block type index at 0 and the cell at 1; the cell is needed
        // only for the house test, so events without one still count otherwise.
        vec2i cell;
        if (!CellAt(values, 1, cell) || !QuestLookups::IsHouseCell(cell))
            return false;
    }
    const BlockType* built = BlockTypeAt(index);
    if (!built)
        return false;
    bool listed = ListsBlockType(index);
    // Only direct children of a listed type match; a child of a child does not, unless its own
    // parent is listed too.
    if (!listed && m_withChilds)
        for (int32_t parent : m_blockTypes)
            if (const BlockType* type = BlockTypeAt(parent))
                if (std::find(type->children.begin(), type->children.end(), built) != type->children.end())
                {
                    listed = true;
                    break;
                }
    // A listed block that also has a listed property counts twice.
    if (listed && CountOne())
        return true;
    const VoduvResource* yielded = VoduvResource::Get(built->firstDropResourceIndex);
    // Comfort may also come from the resource the block drops first; other properties must be on
    // the block type itself. The first match counts one and ends the search.
    for (int32_t property : m_properties)
        if (built->HasProperty(property) || (property == Prop_comfort && yielded && yielded->HasProperty(property)))
            return CountOne();
    return false;
}

bool QuestRequireBuildBlock::SaveState(IByteStream& stream) const
{
    bool ok = SaveCounters(stream);
    ok = QuestRequireDataBlocks::SaveState(stream) && ok;
    return QuestRequireDataProps::SaveState(stream) && ok;
}

bool QuestRequireBuildBlock::LoadState(IByteStream& stream)
{
    m_withChilds = 0;
    m_inHouse = 0;
    return LoadCounters(stream) && QuestRequireDataBlocks::LoadState(stream) &&
           QuestRequireDataProps::LoadState(stream);
}

bool QuestRequireBuildBlock::IsAvailable() const
{
    return AnyBlockAvailable(m_blockTypes) || AnyPropertyAvailable(m_properties);
}
