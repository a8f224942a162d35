// The ghost: a night visitor that flies straight through the blocks to the nearest visible
// warehouse, knocks one unit of a stored resource out of it, drifts away, circles and goes for the
// nearest warehouse again. It turns away from totems, is drawn half transparent inside solid
// blocks and dies when the night ends. A spawner creates one ghost at a time at the top of the
// world during the night while there are no more ghosts than homes.
#pragma once

#include "Source/Game/creatures/Monster.h"
#include "core/Vec2.h"

#include <cstdint>
#include <utility>

class IByteStream;
class TiXmlElement;

class Ghost : public Monster
{
public:
    static constexpr int32_t kTypeGhost = 0x8C08;
    static constexpr const char* kKind = "ghost";
    static constexpr int32_t kDrawLayer = 97;
    // Flight states.
    static constexpr int32_t kChoosing = 0;
    static constexpr int32_t kFlyingToTarget = 1;
    static constexpr int32_t kDrifting = 2;
    static constexpr int32_t kCircling = 3;
    // Seconds during which a totem's fright keeps the ghost from steering to its target.
    static constexpr float kFleeSeconds = 3.0f;
    // The theft's throw: upward speed and the sideways span, units per second.
    static constexpr float kThrowUp = 200.0f;
    static constexpr float kThrowSide = 200.0f;
    // The day phases: night, the second half of dawn, day.
    static constexpr int32_t kPhaseNight = 3;
    static constexpr int32_t kPhaseLateDawn = 5;
    static constexpr int32_t kPhaseDay = 0;
    static constexpr int32_t kAlphaInside = 127;
    static constexpr int32_t kAlphaOpen = 255;
    static constexpr int32_t kAnimMove = 1;
    static constexpr int32_t kAnimAction = 8;
    static constexpr int32_t kAnimEscape = 24;
    // The resource that a ghost takes alone when the colony has it.
    static constexpr const char* kSpawnerResource = "gargoyley_spawner";
    // The template whose entities bound the number of ghosts.
    static constexpr const char* kHomeTemplate = "home";
    static constexpr const char* kDeathEffect = "monster_death";

    explicit Ghost(const String& kindName = String(kKind), World* world = nullptr);
    ~Ghost() override;

    // The monster's keys, then "params/slow_speed", "params/fast_speed" (0 each) and
    // "params/tour_distance" (a range, each end rounded; 0, 0).
    TiXmlElement* LoadParams() override;
    // The flight (Ghost.cpp); the monster's own frame does not run.
    void Update(float dt) override;
    // The copy's frame: the creature's step, its looping sound and its target behaviours.
    void PlayStepEffect(float dt) override;
    // Half transparent inside a blocked cell.
    void Draw(const vec2f& offset) override;
    // The death effect, the monster's death, all animations stopped and a fade of a second.
    void Die() override;
    // A ghost listens to no message.
    void OnMessage(const String& message, const SimpleVariant& value) override
    {
        (void)message;
        (void)value;
    }

    // The cell of the nearest warehouse whose cell is not hidden (the first of equal distances);
    // (0, 0) without one.
    vec2i ChooseTarget() const;
    // The alpha the ghost is drawn with now.
    int32_t DrawAlpha() const;

    int32_t GetFlightState() const { return m_flightState; }
    void SetFlightState(int32_t state) { m_flightState = state; }
    const vec2f& GetTargetPoint() const { return m_target; }
    bool IsRobbed() const { return m_robbed; }
    float GetDriftDistance() const { return m_driftDistance; }
    float GetTurnBudget() const { return m_turnBudget; }
    void SetTurnBudget(float radians) { m_turnBudget = radians; }
    int32_t GetTurnDirection() const { return m_turnDirection; }
    float GetFleeTime() const { return m_fleeTime; }
    float GetFastSpeed() const { return m_fastSpeed; }
    float GetSlowSpeed() const { return m_slowSpeed; }
    const std::pair<int32_t, int32_t>& GetTourDistance() const { return m_tourDistance; }

    // ---- The spawner (GhostSpawn.cpp) ----
    // The spawn element: "params/spawn_time" (a range, each end rounded; 0, 0); clears the active
    // flag and the timer.
    static void LoadSpawnParams(const TiXmlElement* spawn);
    // The block: the active byte, the timer and the end marker.
    static bool SaveSpawnState(IByteStream& stream);
    static bool LoadSpawnState(IByteStream& stream);
    // Once a frame: the night arms the spawner, the second half of dawn disarms it; an armed
    // spawner whose timer ran out makes one ghost while there are no more ghosts than homes.
    static void UpdateSpawns(float dt);
    static void ResetSpawner();
    static bool IsSpawnerActive() { return s_active; }
    static float GetSpawnTimer() { return s_timer; }
    static void SetSpawnTimer(float seconds) { s_timer = seconds; }
    static const std::pair<int32_t, int32_t>& GetSpawnTimeRange() { return s_spawnTime; }
    // The seconds spent in the current day phase; the running world's clock by default (tests set
    // their own).
    using PhaseTime = float (*)();
    static void SetPhaseTime(PhaseTime clock) { s_phaseTime = clock; }
    // The range reader of the ghost's keys: "a-b" or "a|b" (one number stands for both ends), each
    // end rounded (floor of value + 0.5); 0, 0 when the key is absent.
    static std::pair<int32_t, int32_t> ReadRange(const TiXmlElement* element, const char* path);

private:
    // Flight state 1 with the target cell's centre, or death without a target. False when it died.
    bool TakeNextTarget();
    // The theft at the target warehouse.
    void Rob();
    void UpdateFlightAnimation();
    // The nearest totem within its fear radius turns the ghost away.
    void FleeTotems();
    void KeepSoundPlaying();
    void PointTargetBehaviours();

    int32_t m_flightState = kChoosing;
    vec2f m_target{0.0f, 0.0f};
    bool m_robbed = false;
    std::pair<int32_t, int32_t> m_tourDistance{0, 0};
    float m_driftDistance = 0.0f;
    float m_turnBudget = 0.0f;
    int32_t m_turnDirection = 0;
    float m_fastSpeed = 0.0f;
    float m_slowSpeed = 0.0f;
    float m_fleeTime = 0.0f;

    static inline bool s_active = false;
    static inline float s_timer = 0.0f;
    static inline std::pair<int32_t, int32_t> s_spawnTime{0, 0};
    static inline PhaseTime s_phaseTime = nullptr;
};
