// The defaults of what the second layer's server reaches above its folder.
#include "Source/Game/net/HLK_ServerHost.h"

#include "Source/Game/net/HLK_ClientHost.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/saves/StoreServices.h"
#include "Tarnex/libs/store/StoreBackend.h"
#include "core/DateTime.h"
#include "core/GlobalEvents.h"

// Gives the server one access point to the running game, falling back to a shared default object
// while no host is registered. The defaults here pass on to the engine, the store, the
// achievements and the global events. Callers should ask Get anew rather than keep the reference,
// since Set can replace the host.
IHLK_ServerHost& IHLK_ServerHost::Get()
{
    static IHLK_ServerHost s_default;
    return s_host ? *s_host : s_default;
}

float IHLK_ServerHost::GetEngineTime() { return IHLK_ClientHost::Get().GetEngineTime(); }

uint32_t IHLK_ServerHost::GetDateStamp()
{
    return static_cast<uint32_t>(DateTime::Now().time / DateTime::kTicksPerSecond);
}

std::string IHLK_ServerHost::GetPersonaName(uint64_t storeId) { return GetFriendPersonaName(storeId); }

void IHLK_ServerHost::UnlockAchievement(int32_t index, const char* key)
{
    StoreAchievements::SetAchievement(index, key, false);
}

void IHLK_ServerHost::OnPlayerLevelChange(int32_t level)
{
    SendGlobalEvent(EventName("Hearthlink_OneOfPlayerLevelChange"), level);
}

void IHLK_ServerHost::CollectTypedWorldObjects(int32_t slot, std::vector<NetMessages::Buffer>& out,
                                               std::vector<int32_t>& sendTypes)
{
    const size_t first = out.size();
    CollectWorldObjects(slot, out);
    // Lines the types up with messages already in the list before the new ones are added: with two
    // earlier messages and three new ones, both lists end at five. Types already present keep
    // their values.
    sendTypes.resize(first, Store::kSendReliable);
    sendTypes.resize(out.size(), Store::kSendReliable);
}
