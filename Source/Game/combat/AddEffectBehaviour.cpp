// Applying a timed affecter and its aura.
#include "Source/Game/combat/AddEffectBehaviour.h"

#include "Source/Game/combat/Affecter.h"
#include "Source/Game/combat/IAuraHolder.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/render/Effecter.h"
#include "Tarnex/portable/Portable.h"

// Turns the behaviour's text parameters into a timed affecter on the nearest matching container
// among the owner's parents, and into an aura on an aura holder found the same way. The two
// lookups are independent, so either part can happen without the other.
REGISTER_GAME_BEHAVIOUR(AddEffectBehaviour)

namespace
{
float ReadEffectNumber(const String& text) { return text.empty() ? 0.0f : EngStrToFloat(text.c_str()); }
} // namespace

void AddEffectBehaviour::Start()
{
    float duration = ReadEffectNumber(GetParam(HashString("duration")));
    if (duration == 0.0f)
        duration = 1.0f;
    GameObject* owner = GetOwner();
    if (!owner)
        return;
    // An unknown name creates no affecter, yet the aura below is still tried. AddAffecter merges a
    // kind that is already present instead of adding a second.
    if (auto* container = owner->FindInParents<AffecterContainer>())
        if (std::unique_ptr<AffecterInterface> affecter =
                CreateAffecter(HashName(GetParam(HashString("name")).c_str())))
        {
            affecter->SetDuration(duration);
            affecter->SetValue(ReadEffectNumber(GetParam(HashString("value"))));
            container->AddAffecter(std::move(affecter));
        }
    // A holder that already has an aura gets no further one, although the affecter above was still
    // applied.
    if (IAuraHolder* holder = owner->FindInParents<IAuraHolder>(); holder && !holder->HasAuras())
    {
        // Stays -1 when there is no Effecter; the holder is still given the aura's duration.
        int32_t index = -1;
        if (Effecter* effects = Effecter::Instance())
        {
            const vec2f position = GetTransform()->GetPosition();
            index = effects->Play(GetParam(HashString("aura")).c_str(), &position, false, false, duration + 3.0f,
                                  kAuraLayer, 0.0f, true, false, 0.0f, duration + 5.0f);
        }
        holder->AddAura(index, duration);
    }
    GameBehaviour::Destroy(this);
}
