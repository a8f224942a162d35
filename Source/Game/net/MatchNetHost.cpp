// The default host of the older network layer: the world as the second layer's hosts read it.
#include "Source/Game/net/MatchNetHost.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/net/HLK_ClientHost.h"
#include "Source/Game/net/HLK_ServerHost.h"

// Supplies the default answers about the world when no other host is registered. Views and cells
// come from the second layer's client host, the snapshot and the day cycle from its server host,
// and peer cells from the colony. Nothing is cached here, so each call asks the source again.
IMatchNetHost& IMatchNetHost::Get()
{
    static IMatchNetHost s_default;
    return s_host ? *s_host : s_default;
}

bool IMatchNetHost::GetOwnView(NetworkHelper::PlayerView& view) const
{
    const IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
    // Without a client world the result is false and the view is left as the caller passed it.
    return world && world->GetOwnView(view);
}

bool IMatchNetHost::GetWorldSnapshot(HLK_WorldSnapshot& world)
{
    return IHLK_ServerHost::Get().GetWorldSnapshot(world);
}

float IMatchNetHost::GetDayClock() const
{
    float clock = 0.0f;
    float phaseTime = 0.0f;
    int32_t phase = 0;
    IHLK_ServerHost::Get().GetClock(clock, phaseTime, phase);
    // Of the three values fetched, the time within the phase is returned, not the overall clock.
    return phaseTime;
}

int32_t IMatchNetHost::GetDayState() const
{
    float clock = 0.0f;
    float phaseTime = 0.0f;
    int32_t phase = 0;
    IHLK_ServerHost::Get().GetClock(clock, phaseTime, phase);
    return phase;
}

void IMatchNetHost::AddPeerCell(int32_t x, int32_t y)
{
    if (AIManager* colony = AIManager::InstanceIfExists())
        colony->AddPeerCell(CellPos{x, y});
}

void IMatchNetHost::ClearPeerCellFlags()
{
    AIManager* colony = AIManager::InstanceIfExists();
    IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
    if (!colony || !world)
        return;
    for (const CellPos& cell : colony->GetPeerCells())
    {
        // Both coordinates are checked before they are joined into one index: in a world 100 wide,
        // x 100 and y 2 would give 300, which is cell 0 of row 3.
        if (cell.x < 0 || cell.y < 0 || cell.x >= world->GetWidth() || cell.y >= world->GetHeight())
            continue;
        if (const WorldCell* at = world->CellAt(cell.y * world->GetWidth() + cell.x))
            world->AssignCellFlags(cell.x, cell.y, static_cast<uint16_t>(at->flags & ~CellFlags::kHidden));
    }
}
