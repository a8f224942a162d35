// The tutorial window.
// Stand-in: the per-frame check of the tutorials' start conditions is counted; the tutorials of
// "data/tutorial.xml", their window and their saved record come with the menus.
#pragma once

#include "Source/Game/hud/Dialog.h"
#include "core/FileUtils.h"

#include <cstdint>
#include <set>
#include <string>

class TutorialDialog : public Dialog
{
public:
    TutorialDialog() : Dialog(String("tutorial")) {}

    static void UpdateTriggers(int32_t value)
    {
        (void)value;
        ++s_triggerChecks;
    }
    static int GetTriggerChecks() { return s_triggerChecks; }
    // Clears every tutorial's done flag. Stand-in until the menus load the tutorial list: the
    // calls are only counted.
    static void ResetAll() { ++s_resets; }
    static int GetResetCount() { return s_resets; }
    // Starts the named tutorial unless the player saw it or switched tutorials off; false when
    // none starts. Stand-in until the menus load the tutorial list: no tutorial of any name exists,
    // so none starts (the running game's own start window stands apart, Game::ShowTutorial).
    static bool StartByName(const std::string& name)
    {
        (void)name;
        return false;
    }
    // Starts the first tutorial whose task-completed trigger is the task's name; false when none
    // starts. Stand-in as above: without the list no tutorial has a trigger.
    static bool StartOnTaskCompleted(const std::string& taskName)
    {
        (void)taskName;
        return false;
    }
    // The layout name of the window the running tutorial is bound to; empty while no tutorial
    // runs (none is bound until the tutorials come). The inventory refuses to close over its own.
    static const String& GetBoundLayout() { return s_boundLayout; }
    static void SetBoundLayout(const String& layout) { s_boundLayout = layout; }
    // The tutorials' done flags: the number of tutorials, then per tutorial its name and its done
    // byte. The tutorial list is not loaded yet, so the count is 0. False when a write failed.
    static bool SaveState(IByteStream& stream) { return FileUtils::WriteInt(stream, 0); }
    // Marks the named tutorial done, so that it does not start again. Stand-in until the menus
    // load the tutorial list: the names are kept for the running program.
    static void MarkDone(const std::string& name) { s_done.insert(name); }
    static bool IsMarkedDone(const std::string& name) { return s_done.count(name) != 0; }

private:
    static inline int s_triggerChecks = 0;
    static inline int s_resets = 0;
    static inline String s_boundLayout;
    static inline std::set<std::string> s_done;
};
