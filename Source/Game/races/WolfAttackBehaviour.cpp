// The infecting bite: the roll, the infected count and the floating text.
#include "Source/Game/races/WolfAttackBehaviour.h"

#include "Source/Game/combat/Battle.h"
#include "Source/Game/dwarves/ILycanthropy.h"
#include "Source/Game/dwarves/IWorkerTexts.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/IAnimation.h"
#include "core/Random.h"
#include "core/TextFormat.h"
#include "framework/engLocal.h"

#include <algorithm>
#include <cmath>

// Turns a creature's blows into rolls for infection. Update and Attack both look for the
// ILycanthropy behaviour on the attack target's object and hand it to Roll, which weighs the
// number of infected objects against the coefficients read in Awake and, on success, adds the
// infection and shows a rising text. Update needs the "attack" event to be pending, while Attack
// asks only for the attacking state.
REGISTER_GAME_BEHAVIOUR(WolfAttackBehaviour)

namespace
{
// The colour of the infection's floating text.
constexpr Color4i kInfectionTextColour(255, 255, 255, 255);

ILycanthropy* DiseaseOf(const GameObject* object)
{
    // A null object is accepted, so callers pass on GetGameObject() unchecked. If several
    // behaviours match, the first one wins.
    if (!object)
        return nullptr;
    for (GameBehaviour* behaviour : object->GetBehaviours())
        if (auto* disease = dynamic_cast<ILycanthropy*>(behaviour))
            return disease;
    return nullptr;
}

// A value of the configuration; absent, unreadable or 0 gives the default, and so does a value
// that is no finite number, with which every bite would infect.
float ValueOr(const GameBehaviour& behaviour, const char* key, float def)
{
    const float value = behaviour.GetParam(HashString(key)).ToVec2f(',', vec2f(0.0f, 0.0f)).x;
    return value == 0.0f || !std::isfinite(value) ? def : value;
}
} // namespace

WolfAttackBehaviour::WolfAttackBehaviour()
{
    SetEnabled(true);
    SetSaveable(false);
}

void WolfAttackBehaviour::Awake()
{
    m_k1 = ValueOr(*this, "k1", kDefaultK1);
    m_k2 = ValueOr(*this, "k2", kDefaultK2);
    m_k3 = ValueOr(*this, "k3", kDefaultK3);
    const String& infect = GetParam(HashString("infect"));
    vec2f amount = infect.empty() ? vec2f(kDefaultInfect, kDefaultInfect) : infect.ToVec2f(',');
    // One bad half discards both, so the two ends of the range always come from the same source.
    if (!std::isfinite(amount.x) || !std::isfinite(amount.y))
        amount = vec2f(kDefaultInfect, kDefaultInfect);
    m_infectMin = amount.x;
    m_infectMax = amount.y;
}

float WolfAttackBehaviour::ChanceFor(int32_t infected) const
{
    // With the defaults, 0 infected gives 0.30, and 5 give 30 - 2 x 6.9 = 16.2, so about 0.16. At
    // 10 the term is about 31.7, and the max holds the chance at 0 instead of letting it go
    // negative.
    const float term = m_k2 * std::pow(static_cast<float>(infected), m_k3);
    return std::max(m_k1 - term, 0.0f) / 100.0f;
}

int32_t WolfAttackBehaviour::CountInfected()
{
    const GameObjectManager* objects = GameObjectManager::InstanceIfExists();
    if (!objects)
        return 0;
    int32_t count = 0;
    // The cheap mask test comes first, so the behaviour scan with its casts runs only for objects
    // on the counted layers.
    for (const GameObject* object : objects->GetObjects())
        if ((object->GetLayerMask() & kCountedLayers) != 0)
            if (const ILycanthropy* disease = DiseaseOf(object); disease && disease->IsInfected())
                ++count;
    return count;
}

ILycanthropy* WolfAttackBehaviour::BittenDisease(Battle& attacker)
{
    if (attacker.GetState() != Activities::kStateAttacking)
        return nullptr;
    IEnemyBase* target = attacker.GetAttackTarget();
    const IAnimation* animation = attacker.GetCurrentAnimation();
    if (!target || !animation || animation->GetEvent() != "attack")
        return nullptr;
    return DiseaseOf(target->GetGameObject());
}

void WolfAttackBehaviour::Update(float dt)
{
    (void)dt;
    auto* attacker = dynamic_cast<Battle*>(GetOwner());
    if (!attacker)
        return;
    if (ILycanthropy* disease = BittenDisease(*attacker))
        Roll(*attacker, *disease);
}

bool WolfAttackBehaviour::Attack()
{
    auto* attacker = dynamic_cast<Battle*>(GetOwner());
    if (!attacker || attacker->GetState() != Activities::kStateAttacking)
        return false;
    // The animation event isn't checked here, unlike in BittenDisease; a target without the
    // disease behaviour simply gets no roll.
    if (IEnemyBase* target = attacker->GetAttackTarget())
        if (ILycanthropy* disease = DiseaseOf(target->GetGameObject()))
            Roll(*attacker, *disease);
    return false;
}

bool WolfAttackBehaviour::OnDamage(IEnemyBase* attacker, float damage, int32_t kind)
{
    (void)attacker, (void)damage, (void)kind;
    return false;
}

void WolfAttackBehaviour::Roll(Battle& attacker, ILycanthropy& disease)
{
    // The count is taken afresh for each roll, so an infection made by one bite already lowers the
    // chance of the next.
    const float chance = ChanceFor(CountInfected());
    if (chance != 1.0f && chance < Random::Float())
        return;
    const float amount = m_infectMin + Random::Float() * (m_infectMax - m_infectMin);
    // The gain is applied before the text service is looked up, so without that service only the
    // display is lost.
    disease.AddInfection(amount);

    IWorkerTexts* texts = IWorkerTexts::Get();
    if (!texts)
        return;
    const std::u16string word = Localize("Lycanthropy");
    // The cast drops the fraction: a gain of 0.25 shows as +25, one of 0.129 as +12.
    const WString text = FormatWide(u"%s +%d", word.c_str(), static_cast<int32_t>(amount * 100.0f));
    const vec2f at = GetTransform() ? GetTransform()->GetPosition() : attacker.GetPosition();
    texts->ShowRisingText(at, std::u16string(text.c_str()), kInfectionTextColour);
}
