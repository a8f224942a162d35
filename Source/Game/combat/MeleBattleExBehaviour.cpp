// The melee attack that launches its configured behaviours at the target on each strike.
#include "Source/Game/combat/MeleBattleExBehaviour.h"

#include "Source/Game/combat/Battle.h"
#include "Source/Game/combat/IToolAction.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "framework/engXml.h"

#include <string>

REGISTER_GAME_BEHAVIOUR(MeleBattleExBehaviour)

void MeleBattleExBehaviour::Awake()
{
    m_attackBehaviours = BehaviourSetDesc();
    const String& name = GetParam(HashString("attack_behaviours"));
    if (name.empty())
        return;
    engXml doc;
    if (!ReadConfig(&doc))
        return;
    if (engXmlNode list = doc.GetRoot().GetChild(name.c_str()); list.IsValid())
        m_attackBehaviours.Load(list);
}

void MeleBattleExBehaviour::Update(float dt)
{
    MeleBattleBehaviour::Update(dt);
    Battle* mob = GetMob();
    if (mob && mob->GetState() == Battle::kStateWaitingForPath && mob->GetRequests().empty())
        mob->SetState(Battle::kStateStanding);
}

void MeleBattleExBehaviour::OnAttackHit()
{
    Battle* mob = GetMob();
    if (!mob || mob->GetState() != Battle::kStateAttacking || m_attackBehaviours.GetDescriptors().empty())
        return;
    IEnemyBase* target = mob->GetAttackTarget();
    if (!target || !target->IsAlive())
        return;
    // 1. At the mob, moved to the weapon's bone.
    vec2f at = mob->GetPosition();
    const String& bone = GetParam(HashString("bone"));
    if (!bone.empty())
        at = at + BoneOffsetOf(*mob, bone);
    // 2.
    auto* holder = new GameObject(true, false);
    holder->SetWorld(mob->GetWorld());
    holder->GetTransform()->SetPosition(at);
    m_attackBehaviours.InstantiateOn(holder, false);
    // 3.
    IToolAction* tool = dynamic_cast<IToolAction*>(holder);
    for (GameBehaviour* behaviour : holder->GetBehaviours())
        if (!tool)
            tool = dynamic_cast<IToolAction*>(behaviour);
    if (!tool)
        return;
    // 4, 5. Nearer than a cell only the direction counts.
    const vec2f own = GetTransform() ? GetTransform()->GetPosition() : mob->GetPosition();
    const vec2f there = target->GetPosition();
    const float dx = there.x - own.x;
    const float dy = there.y - own.y;
    const float cell = 60.0f;
    tool->SetTarget(dx * dx + dy * dy < cell * cell ? vec2f(own.x + static_cast<float>(mob->GetFacing()), own.y)
                                                    : there);
}
