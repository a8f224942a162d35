// The missile catch of objects whose attackable part is a behaviour.
#include "Source/Game/combat/MissileCatchBehaviour.h"

#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/combat/MissileWeapon.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "core/BBox.h"

// Each fixed step hands the owner's attackable side and its current bounds to
// MissileWeapon::CatchMissiles under the default rule; the side is looked up once, in Start, so
// nothing is caught before that.
REGISTER_GAME_BEHAVIOUR(MissileCatchBehaviour)

void MissileCatchBehaviour::Start() { m_enemy = IEnemyBase::Of(GetOwner()); }

void MissileCatchBehaviour::FixedUpdate(float step)
{
    (void)step;
    if (!m_enemy || MissileWeapon::InFlight().empty())
        return;
    BBox box;
    m_enemy->GetBounds(box);
    MissileWeapon::CatchMissiles(*m_enemy, box, MissileWeapon::CatchRule{});
}
