// Breaks the block under its object when it starts, then removes the object.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

class BlockCrashBehaviour : public GameBehaviour
{
public:
    // "drop": absent or empty drops what the block yields; otherwise only the exact text "true"
    // does.
    void Start() override;
};
