// The mob's attack behaviour: its owner kept as a mob.
#include "Source/Game/combat/BaseBattleBehaviour.h"

#include "Source/Game/combat/Battle.h"
#include "Source/Game/combat/IToolAction.h"
#include "Source/Game/objects/BehaviourSetDesc.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "framework/engXml.h"

// Ties an attack behaviour to its mob and launches strikes as separate game objects. Start
// resolves the owner through the registered cast, so a cast registered afterwards leaves GetMob
// null until Start runs again. ReadAttackBehaviours fills a list from the configuration;
// LaunchAttackBehaviours instantiates such a list on a new object and aims it.
void BaseBattleBehaviour::Start()
{
    GameBehaviour::Start();
    m_mob = s_mobCast && GetOwner() ? s_mobCast(GetOwner()) : nullptr;
}

vec2f BaseBattleBehaviour::BoneOffsetOf(Battle& mob, const String& bone)
{
    return s_boneOffset ? s_boneOffset(mob, bone) : vec2f(0.0f, 0.0f);
}

void BaseBattleBehaviour::ReadAttackBehaviours(BehaviourSetDesc& list) const
{
    // Reset first, so that each early return below leaves an empty list instead of earlier
    // entries.
    list = BehaviourSetDesc();
    const String& name = GetParam(HashString("attack_behaviours"));
    if (name.empty())
        return;
    engXml doc;
    if (!ReadConfig(&doc))
        return;
    if (engXmlNode element = doc.GetRoot().GetChild(name.c_str()); element.IsValid())
        list.Load(element);
}

void BaseBattleBehaviour::LaunchAttackBehaviours(Battle& mob, IEnemyBase& target, const BehaviourSetDesc& list) const
{
    // 1. At the mob, moved to the weapon's bone.
    vec2f at = mob.GetPosition();
    const String& bone = GetParam(HashString("bone"));
    if (!bone.empty())
        at = at + BoneOffsetOf(mob, bone);
    // 2.
    auto* holder = new GameObject(true, false);
    holder->SetWorld(mob.GetWorld());
    holder->GetTransform()->SetPosition(at);
    list.InstantiateOn(holder, false);
    // 3.
    IToolAction* tool = dynamic_cast<IToolAction*>(holder);
    // The holder itself takes precedence; otherwise the first matching behaviour is kept and later
    // ones are not aimed.
    for (GameBehaviour* behaviour : holder->GetBehaviours())
        if (!tool)
            tool = dynamic_cast<IToolAction*>(behaviour);
    if (!tool)
        return;
    // 4, 5. Nearer than a cell only the direction counts.
    const vec2f own = GetTransform() ? GetTransform()->GetPosition() : mob.GetPosition();
    const vec2f there = target.GetPosition();
    const float dx = there.x - own.x;
    const float dy = there.y - own.y;
    const float cell = 60.0f;
    // Compared squared: offsets 30 and 40 give 2500, below 3600, so from x 100 with facing -1 the
    // aim is x 99. At exactly 60 units the target's position is used.
    tool->SetTarget(dx * dx + dy * dy < cell * cell ? vec2f(own.x + static_cast<float>(mob.GetFacing()), own.y)
                                                    : there);
}
