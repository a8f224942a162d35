// The kraken's limbs: the bone following, light and health bar they share, and the eye.
#include "Source/Game/races/KrakenPart.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/IHealthBar.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/Kraken.h"
#include "Source/Game/races/KrakenTentacles.h"
#include "Source/Game/render/AnimationBehaviour.h"
#include "Source/Game/render/DLightPos.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "core/Config.h"
#include "core/XmlParam.h"
#include "framework/engXml.h"
#include "framework/engXmlNode.h"

#include <algorithm>
#include <chrono>
#include <string>

// Keeps a boss's limbs on the bones of its skeleton and gives them health, a light and a health
// bar; the eye adds its own states. Awake takes the kraken from the parent object and binds the
// neighbouring animation to the kraken's skeleton, while Start looks up the bar. The eye has no
// health of its own: its damage goes to the kraken, and its Update copies the kraken's figures
// back. It closes after the first tentacle of its group dies and opens again when that one has
// health.
REGISTER_GAME_BEHAVIOUR(KrakenEye)

namespace
{
int32_t PartHalfBlock()
{
    const Config* config = Config::InstanceIfExists();
    return (config ? config->blocksize : 60) / 2;
}
} // namespace

// Limbs stay out of saves because Kraken::InstantiateDefinition builds them anew.
KrakenPart::KrakenPart() { SetSaveable(false); }

KrakenPart::~KrakenPart() = default;

float KrakenPart::ParamOr(const char* name, float fallback) const
{
    const String& text = GetParam(HashString(name));
    const float value = text.empty() ? 0.0f : XmlParam::TextToFloat(text.c_str());
    return value != 0.0f ? value : fallback;
}

bool KrakenPart::IsInState(const char* name) const
{
    return m_animation && m_animation->GetCurrentState() == HashString(name);
}

void KrakenPart::SetAnimationState(const char* name)
{
    if (m_animation)
        m_animation->SetState(HashString(name));
}

void KrakenPart::Awake()
{
    EnemyGameBehaviour::Awake();
    GameObject* owner = GetOwner();
    GameObject* parent = owner ? owner->GetParentObject() : nullptr;
    // Null under a parent that is not a kraken; the limb then stays unbound, and the methods below
    // test for it.
    m_kraken = dynamic_cast<Kraken*>(parent);
    m_animation = owner ? owner->GetComponent<AnimationBehaviour>() : nullptr;
    if (m_kraken && m_animation)
        m_animation->SetSkeleton(m_kraken->GetSkeleton());

    const float size = ParamOr("size", 60.0f);
    if (owner)
        owner->GetSizeRect().SetSize(size, size);

    m_config = LoadConfigXml();
    if (m_animation && m_config && m_config->GetRoot().IsValid())
        if (engXmlNode states = m_config->GetRoot().GetChild("states"); states.IsValid())
            m_animation->LoadStates(states);

    const float health = ParamOr("healt", 10.0f);
    SetMaxHealth(health);
    SetHealth(health);
    const String& group = GetParam(HashString("group"));
    // A limb without the key lands in group 0, so an eye and a tentacle that both lack it belong
    // together.
    m_group = group.empty() ? 0 : XmlParam::TextToInt(group.c_str());

    m_light =
        std::make_unique<DLightPos>(vec2f(0.0f, 0.0f), kLightRange, kLightIntensity, Color3i(255, 255, 255), true);
    m_light->SetActive(true);
}

void KrakenPart::Start()
{
    EnemyGameBehaviour::Start();
    m_healthBar = nullptr;
    if (GameObject* owner = GetOwner())
        for (GameBehaviour* behaviour : owner->GetBehaviours())
            if (auto* bar = dynamic_cast<IHealthBar*>(behaviour))
            {
                // The first bar found is used and the rest are ignored.
                m_healthBar = bar;
                break;
            }
    if (m_healthBar)
        m_healthBar->SetShowOnlyAfterDamage(true);
}

void KrakenPart::Update(float dt)
{
    EnemyGameBehaviour::Update(dt);
    GameObject* owner = GetOwner();
    SpineAnimationEntity* skeleton = m_kraken ? m_kraken->GetSkeleton() : nullptr;
    if (owner && skeleton && GetTransform()->GetParent())
    {
        const String& bone = GetParam(HashString("bone"));
        const vec2f bonePosition =
            bone.empty() ? vec2f(0.0f, 0.0f) : skeleton->GetBonePosition(std::string(bone.c_str()), 1, 1.0f);
        const vec2f& body = m_kraken->GetTransform()->GetPosition();
        // The bone's place is relative to the skeleton's origin, half a block along y from the
        // body's position: body (300, 300), half block 30 and bone (40, -120) give (340, 210).
        // Without a bone name the limb sits on that origin.
        GetTransform()->SetPosition(body + vec2f(0.0f, static_cast<float>(PartHalfBlock())) + bonePosition);
    }
    if (m_light)
        m_light->SetPosition(GetTransform() ? GetTransform()->GetPosition() : vec2f(0.0f, 0.0f));
}

void KrakenPart::ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind)
{
    EnemyGameBehaviour::ApplyDamage(attacker, amount, kind);
    if (m_healthBar)
        m_healthBar->ArmShowOnChange();
}

// ---- The eye ----

void KrakenEye::Start()
{
    KrakenPart::Start();
    SetAnimationState(kIdle);
    m_tentacles.clear();
    if (Kraken* kraken = GetKraken())
        for (KrakenTentacles* tentacle : kraken->GetTentacles())
            if (tentacle->GetGroup() == GetGroup())
                m_tentacles.push_back(tentacle);
}

void KrakenEye::ScheduleState(const char* name)
{
    // Raised here and lowered when the task runs, so it tells how many switches are still waiting.
    // The task keeps only the pointer to the name, so the text must outlive the delay.
    ++m_pendingToggles;
    GetScheduler().Schedule([] { return std::chrono::seconds(kToggleSeconds); },
                            [this, name](tsc::TaskContext) {
                                --m_pendingToggles;
                                SetAnimationState(name);
                            });
}

void KrakenEye::Update(float dt)
{
    KrakenPart::Update(dt);
    Kraken* kraken = GetKraken();
    if (!GetAnimation() || !kraken)
        return;
    // Only the first tentacle of the group decides, and an eye without tentacles never closes
    // here.
    if (IsInState(kIdle) && !m_tentacles.empty() && m_tentacles.front()->GetHealth() <= 0.0f)
        ScheduleState(kClose);
    if (IsInState(kClose))
    {
        SetMarked(false);
        if (!m_tentacles.empty() && m_tentacles.front()->GetHealth() > 0.0f)
            ScheduleState(kIdle);
    }
    SetMaxHealth(kraken->GetMaxHealt());
    SetHealth(kraken->GetHealt());
}

void KrakenEye::ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind)
{
    (void)attacker, (void)kind;
    // A closed eye takes no damage, and neither the bar nor the "hit" state reacts.
    if (!IsAlive())
        return;
    if (IHealthBar* bar = GetHealthBar())
        bar->ArmShowOnChange();
    SetAnimationState(kHit);
    // The loss is capped at what is left, so health stops at 0: with 3 left, a blow of 5 takes 3.
    // The base method is not called, since Update would overwrite the eye's own health anyway.
    if (Kraken* kraken = GetKraken())
        kraken->SetHealt(kraken->GetHealt() - std::min(kraken->GetHealt(), amount));
}

int32_t KrakenEye::GetHostility() const { return IsInState(kClose) ? 16 : 4; }

// Health plays no part: an open eye counts as alive even when the kraken has none left.
bool KrakenEye::IsAlive() const { return GetAnimation() && !IsInState(kClose); }
