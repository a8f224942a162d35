// The save slots' folders.
#include "Source/Game/saves/GameSaves.h"

#include "Tarnex/portable/Portable.h"
#include "framework/engFileSys.h"

std::string GameSaves::GetSlotFolder(int32_t slot)
{
    if (slot < 0)
        return std::string();
    std::string user = WideToUtf8String(engFileSys::Instance()->GetUserFolder());
    while (!user.empty() && (user.back() == '/' || user.back() == '\\'))
        user.pop_back();
    return user + "/saves/slot" + std::to_string(slot) + "/";
}

bool GameSaves::HasSlot(int32_t slot)
{
    if (slot < 0 || slot >= kSlotCount)
        return false;
    return engFileSys::Instance()->IsFileExist(GetSlotFolder(slot) + kHeaderName);
}

int32_t GameSaves::FindFreeSlot()
{
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        if (!HasSlot(slot))
            return slot;
    return -1;
}
