// The sign's text, its label and its saved record.
#include "Source/Game/buildings/SignEntity.h"

#include "Source/Game/buildings/ISignList.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "core/FileUtils.h"
#include "core/RecordIo.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutObject.h"
#include "framework/layout/engRequestParam.h"

// Keeps a sign's full text and a shortened copy, and passes them on to the label and the HUD's
// sign list. SetText is the single path for both, and LoadState ends in it too, so a loaded sign
// is shown and listed like a newly written one.
REGISTER_GAME_OBJECT(SignEntity)

namespace
{
// Drawn above the world's blocks and creatures, in the layer of the map marks.
constexpr int32_t kSignDrawLayer = 98;
} // namespace

SignEntity::SignEntity()
{
    SetDrawLayer(kSignDrawLayer);
    SetLit(false);
}

SignEntity::~SignEntity()
{
    if (ISignList* list = ISignList::Get())
    {
        // The list is keyed by cell, so the entry is found through the sign's current position.
        const vec2i& cell = GetCellPos();
        list->RemoveSign(CellPos{cell.x, cell.y});
    }
}

void SignEntity::SetText(const std::u16string& text)
{
    m_text = text;
    // Nine characters stay whole; ten become the first nine plus "..", eleven in all. Lengths
    // count UTF-16 units.
    m_shownText = text.size() <= kShownLength ? text : text.substr(0, kShownLength) + u"..";
    const engLayout* layout = GetLayout();
    if (engLayoutObject* label = layout && layout->GetRoot() ? layout->GetRoot()->FindByName("text") : nullptr)
        label->DeliverRequest(nullptr, kTextRequest, engRequestParam(m_shownText));
    if (ISignList* list = ISignList::Get())
    {
        const vec2i& cell = GetCellPos();
        list->SetSignText(CellPos{cell.x, cell.y}, m_text);
    }
}

void SignEntity::SaveState(IByteStream& stream)
{
    // The order of these writes is the record's format; LoadState has to read in the same order.
    FileUtils::WriteWString(stream, m_text);
    RecordIo::Writer(stream).Int(m_useCount).Int(m_idleCount);
    ItemEntity::SaveState(stream);
}

bool SignEntity::LoadState(IByteStream& stream)
{
    // Read into a local and applied only after every read succeeded, so a failed load leaves the
    // text, label and list entry alone, though the counts may have changed.
    std::u16string text;
    if (!FileUtils::ReadWString(stream, text) || !RecordIo::Reader(stream).Int(m_useCount).Int(m_idleCount).Ok() ||
        !ItemEntity::LoadState(stream))
        return false;
    SetText(text);
    return true;
}
