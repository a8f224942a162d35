// Healing: heals that others apply to the dwarf (with the message that shows them on the other
// machines) and the staff's healing cast on a comrade.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/Sounds.h"
#include "core/HashString.h"
#include "core/NetNotifyFlag.h"
#include "core/PropertyEnum.h"

#include <cmath>

namespace
{
// The aura of a heal received: looping, its life and end time, and the time its record runs.
constexpr float kHealAuraLife = 8.0f;
constexpr float kHealAuraEnd = 10.0f;
constexpr float kHealAuraRecord = 5.0f;
constexpr int32_t kEffectLayer = 97;
constexpr float kStaffCountdown = 5.0f;

std::unique_ptr<AffecterInterface> MakeHealAffecter(float amount, float duration)
{
    std::unique_ptr<AffecterInterface> affecter = CreateAffecter(HashName("healt"));
    affecter->Set(duration);
    if (auto* valued = dynamic_cast<AffecterValue<float>*>(affecter.get()))
        valued->SetValue(amount);
    return affecter;
}
} // namespace

void Worker::WriteHealMessage(uint64_t id, float amount, float duration, const String& effect,
                              std::array<uint8_t, kHealMessageSize>& out)
{
    WorkerCare::WriteHealMessage(id, amount, duration, effect, out);
}

bool Worker::ReadHealMessage(const uint8_t* data, size_t size, HealMessage& out)
{
    return WorkerCare::ReadHealMessage(data, size, out);
}

// Starts the aura of a drink or heal when no attached effect runs.
void Worker::StartAura(const char* effect, const vec2f& offset, float duration, float life, float end)
{
    Effecter* effects = Effecter::InstanceIfExists();
    const vec2f at = GetExactPosition();
    const int32_t handle = effects && effect && *effect ? effects->Play(effect, &at, true, false, life, kEffectLayer,
                                                                        0.0f, false, false, 0.0f, end)
                                                        : -1;
    TimedEffectRecord record;
    record.offsetX = offset.x;
    record.offsetY = offset.y;
    record.effectIndex = handle;
    record.remaining = duration;
    record.active = 1;
    m_record.timedEffects.push_back(record);
}

// A healing affecter of the amount and duration (merged with a running one), the named
// effect and message 104 when no attached effect runs yet.
void Worker::Heal(float amount, float duration, const String& effect)
{
    m_heals.push_back({amount, duration, effect});
    AddAffecter(MakeHealAffecter(amount, duration));
    // A running aura stands for this heal too: nothing new is shown, and nothing is sent.
    if (!m_record.timedEffects.empty())
        return;
    StartAura(effect.c_str(), vec2f(0.0f, 0.0f), kHealAuraRecord, kHealAuraLife, kHealAuraEnd);
    if (!NetNotifyFlag)
        return;
    const BaseIdentifierItem* identity = GetIdentity();
    std::array<uint8_t, kHealMessageSize> message{};
    WriteHealMessage(identity ? identity->GetIdentifier() : 0, amount, duration, effect, message);
    NetworkHelper::SendMessage(message.data(), message.size(), false);
}

// Healing. The staff's healing cast on the current target: one unit of
// the chosen healing item heals a comrade; the target is released and the item cleared.
void Worker::HealWithStaff()
{
    // The ranged-attack flag stands for a missile weapon in hand; the fight sets it only against
    // enemies, so the held item answers for it against a comrade.
    const VoduvResource* held = VoduvResource::Get(m_record.heldWeapon);
    if (!held || !(m_fight.rangedStance || held->HasProperty(Prop_missile)) || !held->HasProperty(Prop_magic_staff))
        return;
    if (m_record.healTimer <= 0.0f)
        m_record.healTimer = kStaffCountdown;
    VoduvResource* item = GetHealingItem();
    Worker* comrade = dynamic_cast<Worker*>(GetAttackTarget());
    if (item && item->GetStockCount() >= 1 && comrade && item->HasProperty(Prop_healt) && item->ChangeStock(-1, true))
    {
        const float amount = item->properties.GetFloat(static_cast<PropertyEnum>(Prop_healt), 0.0f, 0.0f);
        const float duration = item->properties.GetFloat(static_cast<PropertyEnum>(Prop_time), 0.0f, 2.0f);
        comrade->AddAffecter(MakeHealAffecter(amount, duration));
        Effecter* effects = Effecter::InstanceIfExists();
        const vec2f at = comrade->GetExactPosition();
        TimedEffectRecord record;
        record.effectIndex =
            effects ? effects->Play("spell_HP", &at, false, false, 4.0f, kEffectLayer, 0.0f, false, false, 0.0f, 5.0f)
                    : -1;
        record.remaining = 0.0f;
        record.active = 0;
        comrade->m_record.timedEffects.push_back(record);
        if (Sounds* sounds = Sounds::InstanceIfExists())
            sounds->Play(String("dwarf_heal"), at, vec2f(0.0f, 0.0f));
    }
    // The cast ends whatever it did.
    Battle::ClearTarget();
    m_fight.healingResource = -1;
}

// The healing item: the magic item the staff casts next (the fight's healing resource).
VoduvResource* Worker::GetHealingItem() const { return VoduvResource::Get(m_fight.healingResource); }

void Worker::SetHealingItem(const VoduvResource* item) { m_fight.healingResource = item ? item->index : -1; }
