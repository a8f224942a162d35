// The colony's levels.
#include "Source/Game/dwarves/CharLevels.h"

#include "Source/Game/hud/FastPanelDialog.h"
#include "core/FileUtils.h"

void CharLevels::RefreshHud()
{
    if (FastPanelDialog* hud = FastPanelDialog::Current())
        hud->UpdateLevelView(m_level, m_experience);
}

bool CharLevels::SaveState(IByteStream& stream) const
{
    bool ok = FileUtils::WriteInt(stream, m_level);
    ok = FileUtils::WriteInt(stream, static_cast<int32_t>(m_experience)) && ok;
    ok = FileUtils::WriteInt(stream, 0) && ok;
    ok = FileUtils::WriteInt(stream, 0) && ok;
    return FileUtils::WriteInt(stream, FileUtils::kEndMarker) && ok;
}
