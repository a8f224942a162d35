// Puts an attachment chosen at random into each configured slot of the object's skeleton when
// the object starts.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

class SpineSlotsAttachmentsBehaviour : public GameBehaviour
{
public:
    // For each child of "slots": one of its comma-separated "attachments" into the slot "name".
    // Nothing without a skeleton that loads.
    void Start() override;
};
