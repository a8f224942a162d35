// The network role of this machine.
#include "Source/Game/net/NetworkHelper.h"

namespace NetworkHelper
{
namespace
{
Role s_role = Role::Alone;
} // namespace

void SetRole(Role role) { s_role = role; }

bool IsHlkGameRunning() { return false; }

int32_t GetLocalPlayerIndex() { return -1; }

bool IsRemoteClient() { return s_role == Role::JoinedClient; }
} // namespace NetworkHelper
