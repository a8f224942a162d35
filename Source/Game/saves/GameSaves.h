// The save slots of the player: their folders under the user folder and which of them hold a
// save.
// The running game writes the headers (through "info.tmp", keeping "info.bak") and falls back on
// the backups when it loads; the slot list of the save-slot dialog comes with that dialog.
#pragma once

#include "Source/Game/saves/GameSaveHeader.h"
#include "core/Singleton.h"

#include <cstdint>
#include <string>

class GameSaves : public IInstance<GameSaves>
{
public:
    static constexpr int32_t kSlotCount = 15;
    // The file name of a slot's header.
    static constexpr const char* kHeaderName = "info";
    // The file in "<user folder>/saves/" that says how far the slot folders of the earlier
    // layout were renumbered: "done", or "move n" / "copied n" while folder n is being moved.
    static constexpr const char* kLayoutMarkName = "slot_numbers";

    // "<user folder>/saves/slot<n>/" with n = slot + 1 (the number the player sees, 1 to 15);
    // empty for a negative slot and, logged, when the engine knows no user folder.
    static std::string GetSlotFolder(int32_t slot);
    // True when the slot is at most 14 and its header is present.
    static bool HasSlot(int32_t slot);
    // The first slot without a save; -1 when every slot holds one.
    static int32_t FindFreeSlot();
    // The highest campaign level that has a world file of its own ("game<n>.sav").
    static constexpr int32_t kWorldFileLevels = 6;
    // Reads every slot's header ("info") again from disk, with the slot's world files; a slot whose
    // header is missing has none from then on, one whose header reads only in part keeps what it
    // read (the slot is taken; loading it falls back on "info.bak").
    static void ReloadHeaders();
    // The header of the last ReloadHeaders; null for a slot outside 0 to 14 or one without a
    // header. Valid until the next ReloadHeaders.
    static const GameSaveHeader* GetHeader(int32_t slot);
    // The same header for a change in memory (the slot window's rename before it is written).
    static GameSaveHeader* GetHeaderToChange(int32_t slot);

    // Renumbers the slot folders of the earlier layout (slot index i in "slot<i>", folders
    // "slot0" to "slot14") to the numbers of GetSlotFolder, once. A saves folder without the
    // layout mark holds that layout (every start marks it before anything is saved); the folders
    // are copied whole from the highest number down, each old one removed only after its copy
    // is whole and the mark says so, so that a start cut off at any moment loses nothing and the
    // next start goes on where it stopped. A name in use is never written over. The number of
    // folders moved; -1 when something could not be done (logged; tried again at the next start).
    static int32_t MoveOldSlotFolders();
};
