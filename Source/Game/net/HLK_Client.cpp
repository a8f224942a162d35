// The second network layer's client, for now a recorder of its requests.
#include "Source/Game/net/HLK_Client.h"

#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "core/GlobalEvents.h"

#include <utility>

void HLK_Client::InstallStoreHooks() { StoreAchievements::SetCreativeGameHook(&HLK_Client::IsCreativeGame); }

HLK_Client* HLK_Client::CreateInstance()
{
    if (!Instance())
    {
        new HLK_Client();
        NetworkHelper::SetHlkClientExists(true);
    }
    return Instance();
}

void HLK_Client::DestroyInstance()
{
    delete Instance();
    NetworkHelper::SetHlkClientExists(false);
}

void HLK_Client::HostGame(const HLK_GameSettings& settings)
{
    ++m_hostedGames;
    m_hostedSettings = settings;
}

void HLK_Client::Update(float dt)
{
    m_lastUpdateTime = dt;
    ++m_updates;
}

void HLK_Client::SetPlayers(std::vector<HLK_PlayerEntry> players)
{
    m_players = std::move(players);
    SendGlobalEvent(HashString(kPlayersChanged));
}

void HLK_Client::MarkInactive(uint64_t storeId)
{
    for (HLK_PlayerEntry& entry : m_players)
        if (entry.storeId == storeId)
            entry.active = false;
    SendGlobalEvent(HashString(kPlayersChanged));
}
