// The dwarf's own state of its look: the animation choice's pending poses, the hat, the name
// plate and the drawing colour, the bare head of a talk. Worker holds one as m_look.
#pragma once

#include "Source/Game/combat/ParachuteImpl.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct WorkerLookState
{
    // The animation choice.
    bool poseChanged = false;
    bool slideOffPending = false;
    bool lowEnergyPending = false;
    bool parachuteLandingPending = false;
    // The parachute's state at the last animation choice.
    int32_t parachuteSeenState = ParachuteImpl::kFolded;
    bool climbIdle = false;
    bool rockClimbIdle = false;
    bool jumpLandingPending = false;
    bool hatForced = false;
    bool hatWasHidden = false;
    int32_t danceRepeats = 0;
    // Drawing.
    std::string nameText;
    int32_t nameIndex = -1;
    // Whether the name plates hold the current display name (set once, not every frame).
    bool plateNamed = false;
    // In a client game: the owning player's name and slot the plates hold (set when they change).
    std::u16string plateOwner;
    int32_t plateOwnerSlot = -1;
    bool drawTinted = false;
    // Speech.
    bool bareheaded = false;
};
