// The save slots of the player: their folders under the user folder and which of them hold a
// save.
// Stand-in: folders, the slot test by the header file and the first free slot; reading and
// writing headers, backups and the slot list of the slot dialog come with the save slots.
#pragma once

#include "core/Singleton.h"

#include <cstdint>
#include <string>

class GameSaves : public IInstance<GameSaves>
{
public:
    static constexpr int32_t kSlotCount = 15;
    // The file name of a slot's header.
    static constexpr const char* kHeaderName = "info";

    // "<user folder>/saves/slot<n>/" with n the slot as given; empty for a negative slot. Every
    // caller passes the same slot value (the profile's current slot, the slot window's entry, the
    // first free slot), so a slot's folder keeps the name its saves were written under.
    static std::string GetSlotFolder(int32_t slot);
    // True when the slot is at most 14 and its header is present.
    static bool HasSlot(int32_t slot);
    // The first slot without a save; -1 when every slot holds one.
    static int32_t FindFreeSlot();
};
