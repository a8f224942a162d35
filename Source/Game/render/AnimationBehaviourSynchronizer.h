// The synchronizer of animation behaviours: its snapshot carries the current state's name hash.
#pragma once

#include "Source/Game/objects/GameBehaviourSynchronizer.h"
#include "Source/Game/render/AnimationBehaviour.h"

class AnimationBehaviourSynchronizer : public GameBehaviourSynchronizer<AnimationBehaviour>
{
public:
    // One entry: "state" with the hash of the target's current state (tag 9). Without a target
    // the snapshot is empty.
    std::vector<uint8_t> Serialize() override;
    // Takes the entries; each "state" entry switches the target to the state of that hash without
    // restarting a state it is already in. Nothing applied is reported back to the network.
    bool Deserialize(const uint8_t* data, size_t size) override;
};
