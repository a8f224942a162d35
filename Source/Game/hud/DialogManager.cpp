// The dialog stack.
#include "Source/Game/hud/DialogManager.h"

#include "Source/Game/hud/Dialog.h"

#include <algorithm>

void DialogManager::Register(Dialog* dialog)
{
    if (dialog && std::find(m_dialogs.begin(), m_dialogs.end(), dialog) == m_dialogs.end())
        m_dialogs.push_back(dialog);
}

void DialogManager::Unregister(Dialog* dialog) { std::erase(m_dialogs, dialog); }

void DialogManager::Truncate(size_t n)
{
    if (m_dialogs.size() > n)
        m_dialogs.resize(n);
}

bool DialogManager::OnKey(int32_t key, bool pressed)
{
    // A dialog may close or open others while it handles the key: walk a copy.
    const std::vector<Dialog*> dialogs = m_dialogs;
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it)
        if ((*it)->IsShown() && (*it)->OnKey(key, pressed))
            return true;
    return false;
}

bool DialogManager::OnPointer(int32_t kind, int32_t x, int32_t y)
{
    const std::vector<Dialog*> dialogs = m_dialogs;
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it)
        if ((*it)->IsShown() && (*it)->OnPointer(kind, x, y))
            return true;
    return false;
}

void DialogManager::OnLayoutInput(int32_t character)
{
    const std::vector<Dialog*> dialogs = m_dialogs;
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it)
        if ((*it)->IsShown())
            (*it)->OnTextInput(character);
}

Dialog* DialogManager::GetActive() const
{
    for (auto it = m_dialogs.rbegin(); it != m_dialogs.rend(); ++it)
        if ((*it)->IsShown())
            return *it;
    return nullptr;
}

void DialogManager::Draw()
{
    for (Dialog* dialog : m_dialogs)
        if (dialog->IsShown())
            dialog->Draw();
}
