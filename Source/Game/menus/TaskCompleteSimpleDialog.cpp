// The base of the task-completion windows.
#include "Source/Game/menus/TaskCompleteSimpleDialog.h"

#include "Tarnex/portable/Portable.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutText.h"

void TaskCompleteSimpleDialog::FillTitle()
{
    // Without a task, or without a text called "name", the title stays as it was.
    if (!m_task)
        return;
    if (auto* name = dynamic_cast<engLayoutText*>(GetLayout()->FindObject("name")))
        name->SetText(Utf8ToWideString(m_task->GetDisplayTitle()));
}

void TaskCompleteSimpleDialog::Show()
{
    // The title is written before the window shows; the task is marked afterwards.
    FillTitle();
    Dialog::Show();
    if (m_task)
        m_task->SetShown(true);
}
