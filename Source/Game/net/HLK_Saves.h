// The save slots of the second network layer's servers: their folders under the user folder.
#pragma once

#include <cstdint>
#include <string>

namespace HLK_Saves
{
// "<user folder>/saves/MP/slot<n>/" with n the slot as given; empty for a negative slot.
std::string GetSlotFolder(int32_t slot);
} // namespace HLK_Saves
