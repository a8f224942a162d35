// The peaceful creature: it does not attack, flees its attacker along an escape path, climbs small
// steps, jumps down limited drops, keeps out of deep water and gives the dwarves experience when
// killed. Every live animal is in the process-wide list of animals that the dwarves' hunting
// walks. The class also keeps a world's natural animal population: the spawn settings, the first
// population, the top-ups over time and the saved spawning state.
#pragma once

#include "Source/Game/ai/IPathThreat.h"
#include "Source/Game/creatures/Creature.h"
#include "core/HashString.h"

#include <cstdint>
#include <memory>
#include <vector>

class IByteStream;
class TiXmlElement;

class Animal : public Creature
{
public:
    static constexpr int32_t kTypeAnimal = 0x4000;
    static constexpr int32_t kHarmless = 8;
    static constexpr int32_t kClan = 2;
    static constexpr int32_t kTypeOctopus = 0x4C1F;
    static constexpr const char* kHeartImage = "gfx/characters/extra/heart_yellow";
    // Seconds an animal waits behind another that blocks its way.
    static constexpr float kBlockedWait = 0.7f;

    explicit Animal(const String& kindName = String(), World* world = nullptr);
    ~Animal() override;

    // ---- Parameters ----
    // The creature's keys, then "params/over_high", "params/jump_down" and
    // "params/escape_distance" (0 when absent).
    TiXmlElement* LoadParams() override;

    // ---- The frame ----
    // The creature's frame, the wait behind a blocking animal, the kill's experience, getting out
    // of water, the end of an escape and the jumps out of water.
    void Update(float dt) override;
    void UpdateMovement() override;
    // Clears the path progress and walks (state 4).
    bool StartWalking();

    // ---- Fleeing ----
    // Flees the attacker along an escape path of escapeDistance columns; nothing while escaping
    // already or while a request of its own is pending after the cancel.
    void Escape(IEnemyBase* attacker);
    void Retreat(IEnemyBase* threat) override { Escape(threat); }
    bool HasNoEscape() const { return m_noEscape; }

    // ---- Path tests ----
    // Climbs when it may climb more than one cell.
    bool CanClimb() const { return m_overHigh > 1; }
    bool CanStandAt(int32_t x, int32_t y, const vec2i& from) const override;
    bool CanClimbAt(int32_t x, int32_t y) const override;
    // Goes down only where the drop below is at most jumpDown cells.
    bool IsNotHeld(const vec2i& neighbour, const SearchNode& node) const override;
    bool CanMoveBetween(const vec2i& neighbour, const SearchNode& node) const override;
    bool IsLadderAt(int32_t x, int32_t y) const override
    {
        (void)x;
        (void)y;
        return false;
    }

    // ---- Attackable answers ----
    int32_t GetHostility() const override { return kHarmless; }
    int32_t GetClan() const override { return kClan; }

    int32_t GetOverHigh() const { return m_overHigh; }
    int32_t GetJumpDown() const { return m_jumpDown; }
    int32_t GetEscapeDistance() const { return m_escapeDistance; }
    const String& GetHealthBarImage() const { return m_healthBarImage; }

    // The value the nearest hunter put on the animal (its "hunter" skill / 100); 0 until one did.
    float GetHuntingValue() const { return m_huntingValue; }
    void SetHuntingValue(float value) { m_huntingValue = value; }

    // ---- The list of animals ----
    static const std::vector<Animal*>& GetAnimals() { return s_animals; }

    // ---- The population (process-wide) ----
    struct Kind
    {
        int32_t weight = 1;
        HashString hash;
        String name;
        bool enabled = false;
    };
    // Reads a "spawn" element: "params/spawn_time", "params/territory", "params/spawn_count" and
    // the kinds of "params/animals" ("kind[-weight]" entries separated by ","), each kind name as the
    // creature registry makes it (its holiday variant, else its binding); the population starts
    // anew.
    static void LoadSpawnConfig(const TiXmlElement* spawn);
    // The spawning-started flag (1 byte), the countdown (float), the first-pass flag (1 byte) and
    // the marker 0x7FFFFFFF. False when a write failed.
    static bool SaveSpawnState(IByteStream& stream);
    // Reads the same three values and the marker (not compared) as the current world's state;
    // false when a read failed.
    static bool LoadSpawnState(IByteStream& stream);
    // The population's frame: the first population, then one animal per pass, off screen. A world
    // other than the one whose state was read or placed last gets its own first population.
    static void UpdateSpawning(float dt);
    // A creature of a kind of the list drawn at random, at the cell; null without kinds.
    static Creature* SpawnRandomKind(const vec2i& cell);

    static const std::vector<Kind>& GetKinds() { return s_kinds; }
    static bool IsSpawningStarted() { return s_spawningStarted; }
    static bool IsFirstPassDone() { return s_firstPassDone; }
    static float GetSpawnCountdown() { return s_countdown; }
    static float GetSpawnTime() { return s_spawnTime; }
    static int32_t GetTerritory() { return s_territory; }
    static float GetSpawnCount() { return s_spawnCount; }
    // Forgets the settings and the state (a new world, or a test).
    static void ResetPopulation();

private:
    // The attacker an escape keeps away from: its cell while it is still a registered attackable.
    class Threat : public IPathThreat
    {
    public:
        explicit Threat(const Animal& owner) : m_owner(owner) {}
        vec2i GetThreatCell() const override;
        IEnemyBase* attacker = nullptr;
        vec2i lastCell{-1, -1};

    private:
        const Animal& m_owner;
    };

    int32_t m_overHigh = 1;
    int32_t m_jumpDown = 10000;
    int32_t m_escapeDistance = 0;
    float m_huntingValue = 0.0f;
    bool m_noEscape = false;
    String m_healthBarImage;
    std::unique_ptr<Threat> m_threat;

    static inline std::vector<Animal*> s_animals;
    static inline bool s_spawningStarted = false;
    static inline bool s_firstPassDone = false;
    static inline float s_countdown = 0.0f;
    static inline float s_spawnTime = 0.0f;
    static inline int32_t s_territory = 0;
    static inline float s_spawnCount = 0.0f;
    static inline std::vector<Kind> s_kinds;
    // The world the spawning state belongs to: a state that was neither read nor placed for the
    // current world starts that world's population anew.
    static inline const World* s_populationWorld = nullptr;
};
