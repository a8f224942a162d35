// The store's matchmaking lobbies.
#include "Tarnex/libs/store/LobbyTable.h"

#include <algorithm>

namespace Store
{
bool LobbyTable::IsValidKey(const std::string& key)
{
    if (key.empty() || key.size() > kMaxLobbyKeyLength)
        return false;
    return std::none_of(key.begin(), key.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

bool LobbyTable::Create(LobbyId lobby, UserId owner, int32_t type, int32_t maxMembers)
{
    if (lobby == 0 || owner == 0 || m_lobbies.count(lobby) || type < kLobbyPrivate || type > kLobbyInvisible ||
        maxMembers < 1 || maxMembers > kMaxLobbyMembers)
        return false;
    LobbyRecord& record = m_lobbies[lobby];
    record.owner = owner;
    record.type = type;
    record.maxMembers = maxMembers;
    record.members.push_back(owner);
    return true;
}

uint8_t LobbyTable::Join(LobbyId lobby, UserId user)
{
    const auto found = m_lobbies.find(lobby);
    if (found == m_lobbies.end())
        return kLobbyEnterDoesntExist;
    LobbyRecord& record = found->second;
    if (std::find(record.members.begin(), record.members.end(), user) != record.members.end())
        return kLobbyEnterSuccess;
    if (user == 0 || !record.joinable)
        return kLobbyEnterNotAllowed;
    if (static_cast<int32_t>(record.members.size()) >= record.maxMembers)
        return kLobbyEnterFull;
    record.members.push_back(user);
    return kLobbyEnterSuccess;
}

bool LobbyTable::Leave(LobbyId lobby, UserId user)
{
    const auto found = m_lobbies.find(lobby);
    if (found == m_lobbies.end())
        return false;
    std::vector<UserId>& members = found->second.members;
    const auto member = std::find(members.begin(), members.end(), user);
    if (member == members.end())
        return false;
    members.erase(member);
    if (members.empty())
        m_lobbies.erase(found);
    else if (found->second.owner == user)
        found->second.owner = members.front();
    return true;
}

bool LobbyTable::SetData(UserId self, LobbyId lobby, const std::string& key, const std::string& value)
{
    const auto found = m_lobbies.find(lobby);
    if (found == m_lobbies.end() || found->second.owner != self || !IsValidKey(key) ||
        value.size() > kMaxLobbyValueLength)
        return false;
    std::map<std::string, std::string>& data = found->second.data;
    if (!data.count(key) && data.size() >= kMaxLobbyKeys)
        return false;
    data[key] = value;
    return true;
}

bool LobbyTable::SetJoinable(UserId self, LobbyId lobby, bool joinable)
{
    const auto found = m_lobbies.find(lobby);
    if (found == m_lobbies.end() || found->second.owner != self)
        return false;
    found->second.joinable = joinable;
    return true;
}

bool LobbyTable::SetGameServer(UserId self, LobbyId lobby, UserId server)
{
    const auto found = m_lobbies.find(lobby);
    if (found == m_lobbies.end() || found->second.owner != self)
        return false;
    found->second.gameServer = server;
    return true;
}

bool LobbyTable::IsMember(LobbyId lobby, UserId user) const
{
    const LobbyRecord* record = Find(lobby);
    return record && std::find(record->members.begin(), record->members.end(), user) != record->members.end();
}

const LobbyRecord* LobbyTable::Find(LobbyId lobby) const
{
    const auto found = m_lobbies.find(lobby);
    return found == m_lobbies.end() ? nullptr : &found->second;
}

std::vector<LobbyId> LobbyTable::Listed() const
{
    std::vector<LobbyId> listed;
    for (const auto& [id, record] : m_lobbies)
        if (record.type == kLobbyPublic && record.joinable)
            listed.push_back(id);
    return listed;
}

std::vector<LobbyId> LobbyTable::LobbiesOf(UserId user) const
{
    std::vector<LobbyId> lobbies;
    for (const auto& [id, record] : m_lobbies)
        if (std::find(record.members.begin(), record.members.end(), user) != record.members.end())
            lobbies.push_back(id);
    return lobbies;
}
} // namespace Store
