// A hero power: the idle hero takes a free-time job; while it fights and enough foes are near, it
// calls down a rain of fireballs around its target.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

#include <cstdint>

class Worker;

class HeroDragonMageBehaviour : public GameBehaviour
{
public:
    // The free-time job's pastime kind.
    static constexpr int32_t kPastimeKind = 4;
    // Columns either side of the centre a fireball may fall in (centre - 5 .. centre + 4), the
    // rows above the centre it falls from, and the rows around the centre row it may land in.
    static constexpr int32_t kColumnsLeft = 5;
    static constexpr int32_t kColumnSpan = 10;
    static constexpr int32_t kLeastHeight = 7;
    static constexpr int32_t kMostHeight = 45;
    static constexpr int32_t kLandingRows = 3;

    HeroDragonMageBehaviour();
    ~HeroDragonMageBehaviour() override;

    // The dwarf and the parameters.
    void Start() override;
    void Update(float dt) override;

    // The fireballs of one rain; how many flew.
    int32_t RainFireballs(int32_t count);

    Worker* GetDwarf() const { return m_dwarf; }
    float GetTimer() const { return m_armageddonTimer; }

private:
    float m_freeDuration = 20.0f;
    float m_armageddonCooldown = 300.0f;
    int32_t m_armageddonEnemies = 0;
    int32_t m_armageddonRadius = 0;
    float m_armageddonCountMin = 0.0f;
    float m_armageddonCountMax = 0.0f;
    Worker* m_dwarf = nullptr;
    float m_armageddonTimer = 0.0f;
};
