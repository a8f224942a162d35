// Marks its object as a tree magnet: it files itself under ITreeMagnet with the object manager
// while it lives.
#pragma once

#include "Source/Game/environment/ITreeMagnet.h"
#include "Source/Game/objects/GameBehaviour.h"

class TreeMagnetBehaviour : public GameBehaviour, public ITreeMagnet
{
public:
    void Awake() override;
    void OnDestroy() override;
    // The cell of the owner's transform; (0, 0) without one.
    vec2i GetCell() const override;
};
