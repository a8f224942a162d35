// One task of a quest: what the player is asked to do, and its state once done.
// Stand-in: the finished mark, the display flag of the task-complete window, its shown mark and
// the mark of a task the quests dropped; the task's requirements, texts, picture and award come
// with the quests.
#pragma once

#include "core/ReferenceCount.h"

#include <cstdint>

class QuestTask : public ReferenceCount
{
public:
    bool IsFinished() const { return m_finished != 0; }
    void SetFinished(bool finished) { m_finished = finished ? 1 : 0; }
    // The task's own display flag, read by the task-complete window for its buttons.
    bool HasDisplayFlag() const { return m_displayFlag != 0; }
    void SetDisplayFlag(bool on) { m_displayFlag = on ? 1 : 0; }
    // Set by the task-complete window once it showed the task.
    bool IsShown() const { return m_shown != 0; }
    void SetShown(bool shown) { m_shown = shown ? 1 : 0; }
    // A task the quests no longer hold (dropped after it finished, or the quests were reset).
    bool IsDropped() const { return m_dropped != 0; }
    void SetDropped(bool dropped) { m_dropped = dropped ? 1 : 0; }

private:
    uint8_t m_finished = 0;
    uint8_t m_displayFlag = 0;
    uint8_t m_shown = 0;
    uint8_t m_dropped = 0;
};
