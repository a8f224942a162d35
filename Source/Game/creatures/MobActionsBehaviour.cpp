// The mob's actions by animation.
#include "Source/Game/creatures/MobActionsBehaviour.h"

#include "Source/Game/creatures/BaseMob.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Tarnex/libs/skeleton/AnimationState.h"

#include <cmath>

REGISTER_GAME_BEHAVIOUR(MobActionsBehaviour)

bool MobActionsBehaviour::IsAttacking() const
{
    GameObject* owner = GetOwner();
    if (!owner || !dynamic_cast<BaseMob*>(owner))
        return false;
    SpineAnimationEntity* skeleton = owner->GetSpineEntity();
    return skeleton && skeleton->GetCurrentAnimationName() == "attack";
}

int64_t MobActionsBehaviour::RoundAt(float time, float duration)
{
    if (!(duration > 0.0f) || !std::isfinite(time) || time <= 0.0f)
        return 0;
    // Far past any real play the count stops growing rather than overflow.
    const double rounds = std::floor(static_cast<double>(time) / static_cast<double>(duration));
    return rounds < 1e18 ? static_cast<int64_t>(rounds) : static_cast<int64_t>(1e18);
}

void MobActionsBehaviour::Update(float dt)
{
    (void)dt;
    if (!IsAttacking())
    {
        m_struck = PlayKey();
        m_struckTime = 0.0f;
        return;
    }
    SpineAnimationEntity* skeleton = GetOwner()->GetSpineEntity();
    const Skel::TrackEntry* entry = skeleton->GetCurrentEntry();
    PlayKey key;
    key.entry = entry;
    key.round = entry && entry->loop ? RoundAt(entry->time, entry->endTime) : 0;
    const float time = entry ? entry->time : 0.0f;
    // A track time that went back is a new play, even should the new entry sit where the old one was.
    const bool restarted = entry && time < m_struckTime;
    m_struckTime = time;
    if (key == m_struck && !restarted)
        return;
    m_struck = key;
    if (auto* mob = dynamic_cast<BaseMob*>(GetOwner()))
        mob->Strike();
}
