// A tooltip over a placed entity that shows the title of the entity's resource.
#pragma once

#include "Source/Game/hud/LayoutHintBehaviour.h"

class LayoutTitleHintBehaviour : public LayoutHintBehaviour
{
public:
    // The box is in world units; the text is the title of the block entry of the entity's
    // resource (the owner itself, or the first behaviour that is a placed entity). Without an
    // entity, an entry or a title nothing is set.
    void Start() override;
};
