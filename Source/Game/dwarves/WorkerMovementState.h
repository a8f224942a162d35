// The dwarf's own state of its movement: the jetpack flight, the portal passage, the wall climb
// and the rides on rails. Worker holds one as m_move.
#pragma once

#include "Source/Game/buildings/Rails.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class MPortal;

struct WorkerMovementState
{
    vec2f flightVelocity{0.0f, 0.0f};
    vec2f flightDesired{0.0f, 0.0f};
    float flightTurnTimer = 0.0f;
    vec2f flightLastPosition{0.0f, 0.0f};
    std::array<float, 2> flightStuck{0.0f, 0.0f};
    vec2i teleportTarget{0, 0};
    MPortal* teleportPortal = nullptr;
    int32_t wallSide = 0;
    float railCooldown = 0.0f;
    float trolleyPoll = 0.0f;
    Ref<Rails> waitRails;
};
