// The base of the windows that announce a completed quest task: it holds the task and, shown,
// fills the title ("name") and marks the task shown.
#pragma once

#include "Source/Game/hud/Dialog.h"
#include "Source/Game/quests/QuestInstance.h"
#include "core/ReferenceCount.h"

class TaskCompleteSimpleDialog : public Dialog
{
public:
    // The window opens again with every task: its layout is a copy of the template read once.
    TaskCompleteSimpleDialog(QuestInstance* task, const String& layout)
        : Dialog(layout, true, Dialog::FromTemplate{}), m_task(task)
    {
    }

    QuestInstance* GetTask() const { return m_task.Get(); }
    // The title into "name", the base's show, the task's shown mark.
    void Show() override;

protected:
    // The title and the shown mark, the steps Show and a plain SetShown share.
    void FillTitle();

    Ref<QuestInstance> m_task;
};
