// The colony's levels.
#include "Source/Game/dwarves/CharLevels.h"

#include "Source/Game/hud/FastPanelDialog.h"

void CharLevels::RefreshHud()
{
    if (FastPanelDialog* hud = FastPanelDialog::Current())
        hud->UpdateLevelView(m_level, m_experience);
}
