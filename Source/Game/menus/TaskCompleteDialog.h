// The window that announces a completed quest task, on the layout "mess_task".
// Stand-in: keeps its task and its display variant (bit 0 shows the close button, bit 1 the
// technology tree's); the texts, icon and awards of the task come with the menus.
#pragma once

#include "Source/Game/hud/Dialog.h"
#include "Source/Game/quests/QuestTask.h"
#include "core/ReferenceCount.h"

#include <cstdint>

class TaskCompleteDialog : public Dialog
{
public:
    explicit TaskCompleteDialog(QuestTask* task) : Dialog(String("mess_task")), m_task(task) {}

    QuestTask* GetTask() const { return m_task.Get(); }
    // 1 at construction.
    int32_t GetDisplayVariant() const { return m_displayVariant; }
    void SetDisplayVariant(int32_t variant) { m_displayVariant = variant; }
    // Marks the task shown.
    void SetShown(bool shown) override
    {
        Dialog::SetShown(shown);
        if (shown && m_task)
            m_task->SetShown(true);
    }

private:
    Ref<QuestTask> m_task;
    int32_t m_displayVariant = 1;
};
