// Random attachments in slots.
#include "Source/Game/render/SpineSlotsAttachmentsBehaviour.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "core/Random.h"
#include "core/XmlParam.h"
#include "framework/engXml.h"

// Start walks the configured slot entries once and sets a randomly picked attachment in each,
// after making sure the skeleton is loaded.
REGISTER_GAME_BEHAVIOUR(SpineSlotsAttachmentsBehaviour)

void SpineSlotsAttachmentsBehaviour::Start()
{
    SpineAnimationEntity* entity = GetOwner() ? GetOwner()->GetSpineEntity() : nullptr;
    if (!entity || !entity->EnsureLoaded())
        return;
    std::unique_ptr<engXml> doc = LoadConfigXml();
    if (!doc)
        return;
    for (engXmlNode node = doc->GetRoot().GetChild("slots").GetFirstChild(); node.IsValid(); node = node.GetNext())
    {
        const String slot = XmlParam::GetString(node.Element(), "name", String());
        const qoArray<String> attachments = XmlParam::GetStringList(node.Element(), "attachments", ',');
        // An entry without attachments leaves its slot as it was, and the pick below never indexes
        // an empty list.
        if (attachments.empty())
            continue;
        const String& chosen = attachments[static_cast<size_t>(Random::Int(static_cast<int>(attachments.size())))];
        // Both views point into strings that live only for this pass of the loop.
        entity->SetAttachment(std::string_view(slot.c_str()), std::string_view(chosen.c_str()));
    }
}
