// The children shown while a slot holds an attachment.
#include "Source/Game/render/VisibleOnSpineAttach.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Tarnex/libs/skeleton/Skeleton.h"
#include "Tarnex/libs/skeleton/Slot.h"

#include <chrono>
#include <string_view>

// Copies the state of one skeleton slot onto the active flags of the object's children. Start
// hands the scheduler a task that runs Check and asks for its own repeat; without that call it
// would run only once. Check reads the slot afresh each time and keeps nothing between runs.
REGISTER_GAME_BEHAVIOUR(VisibleOnSpineAttach)

void VisibleOnSpineAttach::Start()
{
    GetScheduler().Schedule([] { return std::chrono::milliseconds(kCheckMilliseconds); },
                            [this](tsc::TaskContext context) {
                                Check();
                                context.Repeat();
                            });
}

void VisibleOnSpineAttach::Check()
{
    GameObject* owner = GetOwner();
    if (!owner)
        return;
    // Stays false when there is no skeleton or no slot of that name, so the children are then
    // hidden. With two slots of the name, the first filled and the second empty, it ends false.
    bool visible = false;
    const String& slotName = GetParam(HashString("slot"));
    if (SpineAnimationEntity* entity = owner->GetSpineEntity())
        if (const Skel::Skeleton* skeleton = entity->GetSkeleton())
            for (const Skel::Slot& slot : skeleton->GetSlots())
                if (EqualsIgnoringCase<char>(slot.data->name, std::string_view(slotName.c_str())))
                    visible = slot.GetAttachment() != nullptr;
    // A copy: activating a child may change the list through its own hooks.
    const std::vector<Transform*> children = owner->GetTransform()->GetChildren();
    for (Transform* child : children)
        if (GameObject* object = child->GetOwner())
            object->SetActive(visible);
}
