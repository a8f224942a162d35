// The players of a game of the second network layer answered by its client and server; installed
// for the whole program at its start.
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/HLK_Players.h"
#include "Source/Game/net/HLK_Server.h"

namespace
{
// Looks the client or server up afresh on each call, so no pointer kept here can outlive either of
// them and the object can be registered before both exist. Queries fall back to an empty value and
// the operations do nothing when the lookup gives null.
class HlkPlayers final : public IHlkPlayers
{
public:
    bool HasClient(bool running) const override
    {
        return running ? HLK_Client::Running() != nullptr : HLK_Client::Instance() != nullptr;
    }
    bool HasServer(bool running) const override
    {
        return running ? HLK_Server::Running() != nullptr : HLK_Server::Instance() != nullptr;
    }
    std::vector<HLK_PlayerEntry> GetPlayers() const override
    {
        const HLK_Client* client = HLK_Client::Instance();
        return client ? client->GetPlayers() : std::vector<HLK_PlayerEntry>();
    }
    bool IsHost() const override
    {
        // Goes through Instance rather than Running, so a client that is shutting down still
        // answers.
        const HLK_Client* client = HLK_Client::Instance();
        return client && client->HasLocalServer();
    }
    std::vector<HLK_BanEntry> GetBanList() const override
    {
        const HLK_Server* server = HLK_Server::Instance();
        return server ? server->GetBanList() : std::vector<HLK_BanEntry>();
    }
    std::u16string GetSlotName(uint64_t storeId) const override
    {
        const HLK_Server* server = HLK_Server::Instance();
        // The empty string stands for a missing server; with one, an id that no slot holds still
        // gets the persona name.
        return server ? server->GetSlotName(storeId) : std::u16string();
    }
    int64_t GetLastVisit(uint64_t storeId) const override
    {
        const HLK_Server* server = HLK_Server::Instance();
        return server ? server->GetLastVisit(storeId) : 0;
    }
    void Kick(uint64_t storeId) override
    {
        if (HLK_Server* server = HLK_Server::Instance())
            server->Kick(storeId);
    }
    void Ban(uint64_t storeId) override
    {
        if (HLK_Server* server = HLK_Server::Instance())
            server->Ban(storeId);
    }
    void Unban(uint64_t storeId) override
    {
        if (HLK_Server* server = HLK_Server::Instance())
            server->Unban(storeId);
    }
    void RemovePlayer(uint64_t storeId) override
    {
        if (HLK_Server* server = HLK_Server::Instance())
            server->RemovePlayer(storeId);
    }
};

HlkPlayers s_hlkPlayers;
// The comma expression calls Set during static initialisation and then yields true. The registered
// pointer itself starts as a constant null, set before any such call runs, so no later initialiser
// wipes it.
[[maybe_unused]] const bool kHlkPlayersInstalled = (IHlkPlayers::Set(&s_hlkPlayers), true);
} // namespace
