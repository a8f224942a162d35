// The creature's skin and glow put on its skeletons.
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "core/HashString.h"

#include <string_view>

// Collects the skeletons anew on each call and applies the skin or the glow directly to them, so a
// call reaches only the skeletons present at that moment. An empty skin name leaves them
// untouched.
void Creature::PutSkinOnSkeletons()
{
    if (m_skin.empty())
        return;
    std::vector<SpineAnimationEntity*> skeletons;
    CollectSkeletons(skeletons);
    for (SpineAnimationEntity* skeleton : skeletons)
        skeleton->SetSkinByName(std::string_view(m_skin.c_str()));
}

void Creature::SetGlow(bool enemy)
{
    const std::array<int32_t, 3>& colour = enemy ? m_enemyGlow : m_friendGlow;
    std::vector<SpineAnimationEntity*> skeletons;
    CollectSkeletons(skeletons);
    for (const String& slot : m_glowSlots)
    {
        // Hashed once per slot, outside the skeleton loop.
        const HashString name(slot);
        for (SpineAnimationEntity* skeleton : skeletons)
        {
            // The glow slots are shown as well as tinted.
            skeleton->SetSlotVisible(name, true);
            skeleton->SetSlotColor(name, colour[0], colour[1], colour[2]);
        }
    }
}
