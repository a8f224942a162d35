// The yak's stand-in (see the header).
#include "Source/Game/races/Yak.h"

#include "Source/Game/render/Sounds.h"

Yak::Yak(World* world, const String& kindName) : Sheep(world, kindName) {}

TiXmlElement* Yak::LoadParams() { return Sheep::LoadParams(); }

void Yak::Update(float dt) { Sheep::Update(dt); }

void Yak::StrikeTarget()
{
    IEnemyBase* target = GetAttackTarget();
    if (!target)
        return;
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(String("hit_body_body"), GetPosition(), vec2f(0.0f, 0.0f));
    target->ApplyDamage(this, GetAttack(), 0);
}
