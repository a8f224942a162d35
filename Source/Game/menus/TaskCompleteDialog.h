// The window that announces a completed quest task, on the layout "mess_task".
// Keeps its task and its display variant (bit 0 shows the close button, bit 1 the technology
// tree's) and pays the task's award when it is hidden. Shown, it plays "quest_completed" and fills
// the task's title ("name") and description ("desc"), the award's experience ("awards"/"exp") and
// the counts of its first two resources ("a1", "a2" with their "c"). Stand-in: the award slots'
// resource icons with their hints and the task's picture come with the menus.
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
    // Showing fills the window from the task and marks the task shown; hiding the window once
    // shown hands out the award, once.
    void SetShown(bool shown) override;
    // The game's way to close the window after a result: the award is handed out (once), then
    // the window hides as every dialog does.
    int32_t Hide() override;
    // The release of "voduv_tree" answers "voduv_tree"; the rest goes by the base rules.
    uint32_t OnRequest(const engRequest& request) override;
    // The window has its layout in the game's data.
    bool CanBeShown() const override { return true; }
    bool IsAwardPaid() const { return m_paid; }

private:
    void Fill();
    void Pay();

    Ref<QuestInstance> m_task;
    bool m_paid = false;
    int32_t m_displayVariant = 1;
};
