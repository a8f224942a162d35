// The dialog base.
#include "Source/Game/hud/Dialog.h"

#include "Source/Game/hud/DialogManager.h"
#include "Source/Game/hud/IScreenStateHolder.h"

Dialog::Dialog(const String& layoutName) : m_layoutName(layoutName) { DialogManager::Instance()->Register(this); }

Dialog::~Dialog()
{
    if (DialogManager* manager = DialogManager::InstanceIfExists())
        manager->Unregister(this);
}

void Dialog::Close()
{
    SetShown(false);
    if (IScreenStateHolder* holder = IScreenStateHolder::Get())
        holder->SetScreenState(m_stateTag);
}

uint32_t Dialog::Update(float dt)
{
    (void)dt;
    const uint32_t result = m_result;
    m_result = 0;
    if (result != 0)
    {
        OnResult(result);
        if (m_resultListener)
        {
            // A listener may release the dialog's last outside reference (by closing its window):
            // the dialog stays alive until the call returns.
            Ref<Dialog> keep(this);
            m_resultListener(this, result);
        }
    }
    return result;
}
