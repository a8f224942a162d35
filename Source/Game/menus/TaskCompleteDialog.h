// The window that announces a completed quest task, on the layout "mess_task": the task's title,
// description and picture ("quest_ico"), the award's experience and its first two resources with
// their icons, counts and titles as hints, and the buttons of its button mode (bit 0 shows
// "close", bit 1 the technology tree's "voduv_tree"). The award is handed out, once, when the
// window is hidden: every resource, also those not shown.
#pragma once

#include "Source/Game/menus/TaskCompleteSimpleDialog.h"

#include <cstdint>
#include <memory>

class engLayoutHint;

class TaskCompleteDialog : public TaskCompleteSimpleDialog
{
public:
    explicit TaskCompleteDialog(QuestInstance* task);
    ~TaskCompleteDialog() override;

    // The button mode; 1 at construction.
    int32_t GetDisplayVariant() const { return m_displayVariant; }
    void SetDisplayVariant(int32_t variant) { m_displayVariant = variant; }
    // Plays "quest_completed" and fills the window, then the base's show; nothing without a task.
    void Show() override;
    // Showing this way fills the window as Show does; hiding the window once shown hands out the
    // award, once.
    void SetShown(bool shown) override;
    // The game's way to close the window after a result: the award is handed out (once), then
    // the window hides as every dialog does.
    int32_t Hide() override;
    // The release of "voduv_tree" answers "voduv_tree"; the rest goes by the base rules.
    uint32_t OnRequest(const engRequest& request) override;
    // The hint first, then the base.
    uint32_t Update(float dt) override;
    bool OnPointer(int32_t kind, int32_t x, int32_t y) override;
    // The window has its layout in the game's data.
    bool CanBeShown() const override { return true; }
    bool IsAwardPaid() const { return m_paid; }
    engLayoutHint* GetHint() const { return m_hint.get(); }

    // The larger side above which an icon is scaled down to it.
    static constexpr float kIconSide = 50.0f;
    // The scale that fits a picture of the size into kIconSide.
    static float IconScale(int32_t width, int32_t height);

private:
    void Fill();
    void Pay();

    std::shared_ptr<engLayoutHint> m_hint;
    bool m_paid = false;
    int32_t m_displayVariant = 1;
};
