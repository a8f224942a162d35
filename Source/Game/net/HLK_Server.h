// The server of the second network layer; it exists while this machine hosts.
// Stand-in: created and destroyed by its owners, with its dismissed mark, the save slot its game is
// kept in (0 until hosting chooses one) and the settings of the hosted game (difficulty, humidity,
// monster waves, whether it has a saved world) as its owner sets them; hosting, relaying, saving
// the players and the waves come with the multiplayer layer. The ban list, the player slots
// (name and last visit) and the host's kick, ban, remove and re-ban are kept here; sending the
// refusal to a kicked player and forgetting a removed player's saved state come with that layer
// (Kick and RemovePlayer record their requests).
#pragma once

#include "Source/Game/net/HLK_Players.h"
#include "core/Singleton.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class HLK_Server : public IInstanceManual<HLK_Server>
{
public:
    static HLK_Server* CreateInstance()
    {
        if (!Instance())
            new HLK_Server();
        return Instance();
    }
    static void DestroyInstance() { delete Instance(); }

    bool IsDismissed() const { return m_dismissed; }
    void SetDismissed(bool dismissed) { m_dismissed = dismissed; }
    // The server's save slot (HLK_Saves::GetSlotFolder).
    int32_t GetSlot() const { return m_slot; }
    void SetSlot(int32_t slot) { m_slot = slot; }
    // The hosted game's difficulty (as the slot header counts it) and humidity (0 low, 1 normal,
    // 2 high).
    int32_t GetDifficulty() const { return m_difficulty; }
    void SetDifficulty(int32_t difficulty) { m_difficulty = difficulty; }
    int32_t GetHumidity() const { return m_humidity; }
    void SetHumidity(int32_t humidity) { m_humidity = humidity; }
    bool AreMonsterWavesEnabled() const { return m_monsterWaves; }
    void SetMonsterWavesEnabled(bool on) { m_monsterWaves = on; }
    // The server keeps a saved world to continue.
    bool HasWorld() const { return m_hasWorld; }
    void SetHasWorld(bool has) { m_hasWorld = has; }

    // The server exists and is not shutting down.
    static HLK_Server* Running()
    {
        HLK_Server* server = Instance();
        return server && !server->m_dismissed ? server : nullptr;
    }

    // A player's slot: the name kept for it and its last visit (seconds since the epoch, 0 none).
    void SetPlayerSlot(uint64_t storeId, const std::u16string& name, int64_t lastVisit)
    {
        m_slots[storeId] = PlayerSlot{name, lastVisit};
    }
    // The name kept in the player's slot, else the store persona name of the id (empty while the
    // store layer does not answer).
    std::u16string GetSlotName(uint64_t storeId) const;
    // The last-visit time kept in the player's slot; 0 when none.
    int64_t GetLastVisit(uint64_t storeId) const;

    const std::vector<HLK_BanEntry>& GetBanList() const { return m_bans; }
    // Sends the player the refusal with the reason kick.
    void Kick(uint64_t storeId) { m_kicked.push_back(storeId); }
    // Adds the id with the player's name to the ban list.
    void Ban(uint64_t storeId) { m_bans.push_back(HLK_BanEntry{storeId, GetSlotName(storeId)}); }
    // Removes the id from the ban list; nothing when absent.
    void Unban(uint64_t storeId);
    // Forgets the player's slot and saved state and releases the objects bound to the slot.
    void RemovePlayer(uint64_t storeId);
    const std::vector<uint64_t>& GetKicked() const { return m_kicked; }
    const std::vector<uint64_t>& GetRemoved() const { return m_removed; }

private:
    struct PlayerSlot
    {
        std::u16string name;
        int64_t lastVisit = 0;
    };
    HLK_Server() = default;
    std::map<uint64_t, PlayerSlot> m_slots;
    std::vector<HLK_BanEntry> m_bans;
    std::vector<uint64_t> m_kicked;
    std::vector<uint64_t> m_removed;
    bool m_dismissed = false;
    int32_t m_slot = 0;
    int32_t m_difficulty = 2;
    int32_t m_humidity = 1;
    bool m_monsterWaves = false;
    bool m_hasWorld = false;
};
