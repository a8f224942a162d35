// The start menu, for now its decision without a window.
#include "Source/Game/menus/StartDialog.h"

#include "Source/Game/render/Render.h"

StartDialog::StartDialog(bool needsNewGame, std::function<void()> startNewGame)
    : Dialog(String("start")), m_needsNewGame(needsNewGame), m_startNewGame(std::move(startNewGame))
{
}

StartDialog::~StartDialog()
{
    if (Render* render = Render::InstanceIfExists())
        render->ResetLayerFlags();
}

uint32_t StartDialog::Update(float dt)
{
    if (m_decided)
        return Dialog::Update(dt);
    m_decided = true;
    if (m_needsNewGame && m_startNewGame)
        m_startNewGame();
    return HashString("ok").Hash();
}
