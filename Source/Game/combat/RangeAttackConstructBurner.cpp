// The burner that sets the cells under a range attack's colliders on fire.
#include "Source/Game/combat/RangeAttackConstructBurner.h"

#include "Source/Game/combat/RangeAttackBehaviour.h"
#include "Source/Game/environment/FireManager.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/world/GridGeometry.h"
#include "Tarnex/portable/Portable.h"
#include "core/Random.h"

#include <cmath>
#include <typeinfo>
#include <vector>

// Sets fire, once, to the ground a range attack covers. Awake reads the chance and the sight
// option; Start then looks up the attack on the same object, gathers the cells of its colliders
// and decides for each cell on its own. Awake has to run before Start, which works with the values
// it stored. The outcome goes straight to the fire manager, and nothing is kept for later frames.
REGISTER_GAME_BEHAVIOUR(RangeAttackConstructBurner)

void RangeAttackConstructBurner::Awake()
{
    const String& chance = GetParam(HashString("chance"));
    const float value = chance.empty() ? 0.0f : EngStrToFloat(chance.c_str());
    // A chance of 0 cannot switch the burning off: missing, zero and non-finite values all become
    // the default, while a negative one is kept as read.
    m_chance = value == 0.0f || !std::isfinite(value) ? kDefaultChance : value;
    m_useRaycast = GetParam(HashString("use_raycast")) == String("true");
}

void RangeAttackConstructBurner::Start()
{
    // 1. The first behaviour of exactly that class.
    GameObject* owner = GetOwner();
    RangeAttackBehaviour* attack = nullptr;
    if (owner)
        for (GameBehaviour* behaviour : owner->GetBehaviours())
            if (!attack && behaviour && typeid(*behaviour) == typeid(RangeAttackBehaviour))
                attack = static_cast<RangeAttackBehaviour*>(behaviour);
    FireManager* fires = FireManager::InstanceIfExists();
    if (!attack || !fires)
        return;
    // 2.
    std::vector<vec2i> cells;
    for (const BBox& collider : attack->GetColliders())
        collider.GetCells(cells);
    // 3.
    const vec2f from = attack->GetTransform() ? attack->GetTransform()->GetPosition() : vec2f(0.0f, 0.0f);
    const float cell = RangeAttackBehaviour::kCellUnits;
    for (const vec2i& at : cells)
    {
        // The roll comes before the sight test, so cells that fail it cost no line walk. A cell
        // listed twice is rolled twice: at 0.3 it is picked with 1 - 0.7 x 0.7 = 0.51.
        if (!RandomChance(m_chance))
            continue;
        const vec2f centre(static_cast<float>(at.x) * cell + cell * 0.5f,
                           static_cast<float>(at.y) * cell + cell * 0.5f);
        if (m_useRaycast && !HasPointLineOfSight(owner->GetWorld(), from, centre, RangeAttackBehaviour::kSightStep))
            continue;
        fires->StartFire(at, false);
    }
}
