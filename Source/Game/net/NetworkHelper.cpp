// The network role of this machine.
#include "Source/Game/net/NetworkHelper.h"

namespace NetworkHelper
{
namespace
{
Role s_role = Role::Alone;
int32_t s_localPlayer = -1;
int32_t s_gameNetworkMode = 0;
bool s_hlkClient = false;
bool s_hlkClientShuttingDown = false;
bool s_hlkClientSetUp = false;
bool s_ownSharedWarehouse = false;
} // namespace

void SetRole(Role role) { s_role = role; }

bool IsHlkGameRunning() { return s_hlkClient && s_gameNetworkMode == 2; }

void SetHlkClientExists(bool exists)
{
    s_hlkClient = exists;
    s_hlkClientShuttingDown = false;
}
bool HlkClientExists() { return s_hlkClient; }
void SetHlkClientShuttingDown(bool shuttingDown) { s_hlkClientShuttingDown = shuttingDown; }
bool IsHLKClient() { return s_hlkClient && !s_hlkClientShuttingDown; }
void SetHlkClientSetUp(bool setUp) { s_hlkClientSetUp = setUp; }
bool IsHlkClientSetUp() { return s_hlkClientSetUp; }

void SetGameNetworkMode(int32_t mode) { s_gameNetworkMode = mode; }

int32_t GetGameNetworkMode() { return s_gameNetworkMode; }

bool IsLocalPlayer(int32_t player) { return player == s_localPlayer; }

int32_t GetLocalPlayerIndex() { return s_localPlayer; }

void SetLocalPlayerIndex(int32_t index) { s_localPlayer = index; }

void SetOwnSharedWarehouse(bool built) { s_ownSharedWarehouse = built; }
bool HasOwnSharedWarehouse() { return s_ownSharedWarehouse; }

bool IsHost() { return s_role == Role::Host; }
bool IsRemoteClient() { return s_role == Role::JoinedClient; }
bool HasAuthority() { return s_role != Role::JoinedClient; }
} // namespace NetworkHelper

namespace NetworkHelper
{
std::vector<SentMessage>& GetSentMessages()
{
    static std::vector<SentMessage> s_sent;
    return s_sent;
}

void SendMessage(const uint8_t* buffer, size_t size, bool reliable)
{
    if (!buffer)
        return;
    GetSentMessages().push_back(SentMessage{std::vector<uint8_t>(buffer, buffer + size), reliable});
}

std::vector<SentGameEvent>& GetSentGameEvents()
{
    static std::vector<SentGameEvent> s_events;
    return s_events;
}

void SendGameEvent(int32_t kind, float x, float y, int32_t value)
{
    GetSentGameEvents().push_back(SentGameEvent{kind, x, y, value});
}
} // namespace NetworkHelper
