// The sign's text, its label and its saved record.
#include "Source/Game/buildings/SignEntity.h"

#include "Source/Game/objects/GameObjectFactory.h"
#include "core/FileUtils.h"
#include "core/RecordIo.h"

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

void SignEntity::SetText(const std::u16string& text)
{
    m_text = text;
    m_shownText = text.size() <= kShownLength ? text : text.substr(0, kShownLength) + u"..";
}

void SignEntity::SaveState(IByteStream& stream)
{
    FileUtils::WriteWString(stream, m_text);
    RecordIo::Writer(stream).Int(m_useCount).Int(m_idleCount);
    ItemEntity::SaveState(stream);
}

bool SignEntity::LoadState(IByteStream& stream)
{
    std::u16string text;
    if (!FileUtils::ReadWString(stream, text) || !RecordIo::Reader(stream).Int(m_useCount).Int(m_idleCount).Ok() ||
        !ItemEntity::LoadState(stream))
        return false;
    SetText(text);
    return true;
}
