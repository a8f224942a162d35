// The window that announces a completed quest task, on the layout "mess_task".
// Keeps its task and its display variant (bit 0 shows the close button, bit 1 the technology
// tree's) and pays the task's award when it is hidden. Stand-in: the texts, icon and award slots
// of the window come with the menus.
#pragma once

#include "Source/Game/hud/Dialog.h"
#include "Source/Game/quests/QuestInstance.h"
#include "core/ReferenceCount.h"

#include <cstdint>

class TaskCompleteDialog : public Dialog
{
public:
    explicit TaskCompleteDialog(QuestInstance* task) : Dialog(String("mess_task")), m_task(task) {}

    QuestInstance* GetTask() const { return m_task.Get(); }
    // 1 at construction.
    int32_t GetDisplayVariant() const { return m_displayVariant; }
    void SetDisplayVariant(int32_t variant) { m_displayVariant = variant; }
    // Marks the task shown; hiding the window once shown hands out the award, once.
    void SetShown(bool shown) override
    {
        const bool wasShown = IsShown();
        Dialog::SetShown(shown);
        if (shown && m_task)
            m_task->SetShown(true);
        if (!shown && wasShown && m_task && !m_paid)
        {
            m_paid = true;
            m_task->GetAward().Give();
        }
    }
    bool IsAwardPaid() const { return m_paid; }

private:
    Ref<QuestInstance> m_task;
    bool m_paid = false;
    int32_t m_displayVariant = 1;
};
