// The folders of the servers' save slots.
#include "Source/Game/net/HLK_Saves.h"

#include "Tarnex/portable/Portable.h"
#include "framework/engFileSys.h"

std::string HLK_Saves::GetSlotFolder(int32_t slot)
{
    if (slot < 0)
        return std::string();
    std::string user = WideToUtf8String(engFileSys::Instance()->GetUserFolder());
    while (!user.empty() && (user.back() == '/' || user.back() == '\\'))
        user.pop_back();
    return user + "/saves/MP/slot" + std::to_string(slot) + "/";
}
