// The dwarf's own state of its fight: the stance, the hunt, the kills, the under-attack timer,
// the shield, the fear records and the ranged requests. Worker holds one as m_fight.
#pragma once

#include "Source/Game/ai/CharTask.h"
#include "core/ReferenceCount.h"
#include "core/SafeRef.h"
#include "core/Vec2.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class IEnemyBase;

struct WorkerFightState
{
    // Set while the frame found the dwarf out of play; the first frame in play resets the fight.
    uint8_t wasOutOfPlay = 0;
    uint8_t rangedStance = 0;
    uint8_t alwaysEngage = 0;
    int32_t visibleEnemies = 0;
    int32_t healingResource = -1;
    IEnemyBase* huntEnemy = nullptr;
    SafeRef<SafeRefContainer> huntGuard;
    int32_t huntRetries = 0;
    vec2i huntCell{0, 0};
    std::string lastHitSound;
    int32_t kills = 0;
    float killScore = 0.0f;
    float underAttackTimer = 0.0f;
    uint8_t attackNotified = 0;
    uint8_t shieldReady = 0;
    uint8_t shieldBlockPending = 0;
    uint8_t pain = 0;
    struct FearRecord
    {
        Ref<CharTask> job;
        IEnemyBase* attacker = nullptr;
        float time = 0.0f;
    };
    std::vector<FearRecord> fearRecords;
    int32_t attackRangeBase = 6;
    uint8_t approaching = 0;
    int32_t shotRequest = 0;
    std::pair<int32_t, int32_t> retreatRadii{0, 0};
};
