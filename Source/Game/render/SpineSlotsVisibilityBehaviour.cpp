// Slots shown or hidden by chance.
#include "Source/Game/render/SpineSlotsVisibilityBehaviour.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "core/Random.h"
#include "core/XmlParam.h"
#include "framework/engXml.h"

#include <cstring>

// Start walks the configured entries once and sets each listed slot visible or hidden, after
// making sure the skeleton is loaded.
REGISTER_GAME_BEHAVIOUR(SpineSlotsVisibilityBehaviour)

void SpineSlotsVisibilityBehaviour::Start()
{
    SpineAnimationEntity* entity = GetOwner() ? GetOwner()->GetSpineEntity() : nullptr;
    if (!entity || !entity->EnsureLoaded())
        return;
    std::unique_ptr<engXml> doc = LoadConfigXml();
    if (!doc)
        return;
    for (engXmlNode node = doc->GetRoot().GetChild("slots").GetFirstChild(); node.IsValid(); node = node.GetNext())
    {
        const bool show = std::strcmp(node.GetName(), "show") == 0;
        // A "show" entry without a chance gets 0 here.
        const float chance = XmlParam::GetFloat(node.Element(), "chance", 0.0f);
        for (const String& slot : XmlParam::GetStringList(node.Element(), "slots", ','))
        {
            bool visible = false;
            // A chance of 1 is tested first and takes no random draw; with 0.25 a slot shows when
            // its draw is at most 0.25.
            if (show)
                visible = chance == 1.0f || chance >= Random::Float();
            entity->SetSlotVisible(HashString(slot), visible);
        }
    }
}
