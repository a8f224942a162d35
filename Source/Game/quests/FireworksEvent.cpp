// Starting a fireworks show from the event log.
#include "Source/Game/quests/FireworksEvent.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/hud/IHudHost.h"
#include "Source/Game/items/FireworksEntity.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/AnimationContainer.h"
#include "Source/Game/render/IGameCamera.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/SimpleVariant.h"

#include <limits>

// The kind fixes the lifetime: row 27 of the kind table has no tuning key, so the offer never
// expires by age. Cell (0, 0) means the log moves no camera itself; OnClick does that.
FireworksEvent::FireworksEvent() : InfoEvent(kKind, vec2i(0, 0)) {}

std::vector<FireworksEntity*> FireworksEvent::IdleLaunchers(const IGameWorld& world)
{
    std::vector<FireworksEntity*> launchers;
    // The property alone does not prove the type, so the cast skips entities that are not
    // launchers. The pointers stay borrowed from the world.
    for (ItemEntity* entity : world.CollectItemEntities(Prop_fireworks))
        if (auto* launcher = dynamic_cast<FireworksEntity*>(entity);
            launcher && launcher->IsState(FireworksEntity::kIdle))
            launchers.push_back(launcher);
    return launchers;
}

FireworksEntity* FireworksEvent::CentreLauncher(const std::vector<FireworksEntity*>& launchers)
{
    FireworksEntity* centre = nullptr;
    int64_t best = std::numeric_limits<int64_t>::max();
    // Compares every launcher with every other one. For cells (0, 0), (2, 0) and (10, 0) the sums
    // are 104, 68 and 164, so the second wins. A launcher's distance to itself adds 0.
    for (FireworksEntity* launcher : launchers)
    {
        const vec2i& cell = launcher->GetCellPos();
        int64_t sum = 0;
        for (const FireworksEntity* other : launchers)
        {
            // Widened before subtracting, so that neither the difference nor its square overflows
            // 32 bits.
            const int64_t dx = static_cast<int64_t>(other->GetCellPos().x) - cell.x;
            const int64_t dy = static_cast<int64_t>(other->GetCellPos().y) - cell.y;
            sum += dx * dx + dy * dy;
        }
        if (sum < best)
        {
            best = sum;
            centre = launcher;
        }
    }
    return centre;
}

void FireworksEvent::OnClick()
{
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    if (!world)
        return;
    std::vector<FireworksEntity*> launchers = IdleLaunchers(*world);
    if (launchers.empty())
        return;
    IGameCamera* camera = IGameCamera::Get();
    // A camera already in motion skips the scroll and the speed reset, but the show below still
    // starts.
    if (camera && !camera->GetCameraAnimation().IsAnyPlaying())
    {
        // Never null here, since the list is not empty. Picked before the shuffle, so a tie goes
        // to the first in world order.
        const vec2i cell = CentreLauncher(launchers)->GetCellPos();
        const float size = static_cast<float>(world->GetCellSize());
        // Half a cell is added to aim at a cell's middle: with a cell size of 64, cell (10, 20)
        // gives x = 10 * 64 + 32 = 672 and y = 15 * 64 + 32 = 992.
        camera->ScrollCameraTo(vec2f(static_cast<float>(cell.x) * size + size * 0.5f,
                                     static_cast<float>(cell.y - kCellsAboveCentre) * size + size * 0.5f),
                               true);
        if (IHudHost* host = IHudHost::Get())
        {
            host->SetGameSpeed(1.0f);
            if (FastPanelDialog* hud = host->GetHud())
                hud->UpdateSpeedIndicator();
        }
    }
    ShuffleList(launchers);
    ShuffleList(launchers);
    float start = 0.0f;
    for (FireworksEntity* launcher : launchers)
    {
        // The value sent is the running total, not the gap: draws of 0.2 and 0.7 give starts of 0,
        // 0.7 and 1.9.
        launcher->OnMessage(String("start"), SimpleVariant(start));
        start += Random::Float() + 0.5f;
    }
    if (AIManager* dwarves = AIManager::InstanceIfExists())
        dwarves->StartDance();
}
