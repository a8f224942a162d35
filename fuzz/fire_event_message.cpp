// Fuzz target: a peer's fire event (message 40: id, int32 code, float x, float y, float value)
// applied by a joined player to a small world's fires. A message is taken only when it is long
// enough, carries the game-event id, a fire code and finite numbers; a taken cell outside the grid
// changes nothing, and no fire ever burns outside the grid.
// fuzz-link: game
#include "Source/Game/environment/FireManager.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/world/World.h"
#include "core/CoreServices.h"
#include "fuzz/support/CellMessageFuzz.h"

#include <cmath>
#include <cstdint>
#include <cstring>

using cellmessagefuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    World* world = &cellmessagefuzz::SmallWorld();
    CurrentWorld = world;
    NetworkHelper::SetRole(NetworkHelper::Role::JoinedClient);
    FireManager& fire = *new FireManager();
    FireManager::GameEvent event;
    const bool read = FireManager::ReadGameEvent(data, size, event);
    Check(!read || (size >= FireManager::kGameEventMessageSize && data[0] == FireManager::kGameEventMessage));
    Check(!read || (std::isfinite(event.x) && std::isfinite(event.y) && std::isfinite(event.value)));
    const bool applied = fire.ApplyGameEventMessage(data, size);
    Check(!applied || (read && event.code >= FireManager::kEventStart && event.code <= FireManager::kEventSteam));
    for (const FireManager::FireRecord& record : fire.GetFires())
        Check(world->IsInside(record.cell.x, record.cell.y));
    FireManager::ReleaseInstance();
    NetworkHelper::SetRole(NetworkHelper::Role::Alone);
    NetworkHelper::GetSentGameEvents().clear();
    CurrentWorld = nullptr;
    CoreServices::SetLog(nullptr);
    return 0;
}
