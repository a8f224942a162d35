// A hero power: the hero keeps a small band of summoned companions attached to it and calls up to
// five more after a fight of more than five seconds.
#pragma once

#include "Source/Game/ai/Activities.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "core/BaseString.h"

#include <cstdint>
#include <vector>

class Worker;

class HeroFrogAdditional : public GameBehaviour
{
public:
    // The dwarf's action state, in which the summoning animation runs.
    static constexpr int32_t kStateAction = Activities::kStateAction;
    // Seconds of fighting after which a burst is called, and the largest burst.
    static constexpr float kFightSeconds = 5.0f;
    static constexpr int32_t kMostBurst = 5;

    HeroFrogAdditional();
    ~HeroFrogAdditional() override;

    // "population", "event" and "spawn".
    void Awake() override;
    void Start() override;
    void Update(float dt) override;

    Worker* GetDwarf() const { return m_dwarf; }
    int32_t GetBurst() const { return m_burst; }
    float GetFightTime() const { return m_fightTime; }

private:
    Worker* m_dwarf = nullptr;
    int32_t m_population = 0;
    String m_eventName;
    float m_fightTime = 0.0f;
    std::vector<String> m_spawnKinds;
    int32_t m_burst = 0;
};
