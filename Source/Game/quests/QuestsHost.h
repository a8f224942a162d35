// What the quests and the event log ask of the running game: the windows they open, the HUD's
// task indicator, the tutorials, the camera and the technology texts. The running game installs
// its services at program start; without them every request does nothing.
#pragma once

#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>
#include <string>

class QuestInstance;

class QuestsHost
{
public:
    virtual ~QuestsHost() = default;

    // The game's services; null puts the neutral ones back. The caller keeps ownership.
    static void Set(QuestsHost* host);
    static QuestsHost& Get();

    // Queues the quest-complete window for the task after the delay; a queued window request
    // takes the task into its list instead.
    virtual void PostTaskComplete(QuestInstance* task, float delay)
    {
        (void)task;
        (void)delay;
    }
    // Queues a refresh of the HUD's task indicator.
    virtual void RefreshTaskIndicator() {}
    // Starts the named tutorial unless the player saw it or switched tutorials off.
    virtual void ShowTutorial(const char* name) { (void)name; }
    // Starts the first tutorial whose task-completed trigger is the task's name.
    virtual void StartTutorialOnTaskCompleted(const std::string& taskName) { (void)taskName; }
    // Opens the diary on the page (0 the quests, 1 the bestiary) after the delay.
    virtual void ShowDiary(int32_t page, float delay)
    {
        (void)page;
        (void)delay;
    }
    virtual void ShowTechTree() {}
    virtual void ShowShop() {}
    // The technology text of the hash; false when the table has none.
    virtual bool TechText(uint32_t hash, std::string& out) const
    {
        (void)hash;
        (void)out;
        return false;
    }
    // The camera: whether an animation runs, a forced scroll to a world point, and dropping the
    // selected dwarf.
    virtual bool IsCameraAnimating() const { return false; }
    virtual void ScrollCameraTo(const vec2f& point) { (void)point; }
    virtual void DropSelectedWorker() {}
    virtual int32_t GetCellSize() const { return 1; }
    // Whether the world built a block since the program started; without a game, true.
    virtual bool HasBlockBeenBuilt() const { return true; }
    // Plays a named sound of the game's sound list.
    virtual void PlaySound(const char* name) { (void)name; }
};
