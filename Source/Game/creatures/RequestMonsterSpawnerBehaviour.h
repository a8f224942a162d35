// A monster portal: a placed object that releases creatures only when asked. It places a guardian
// beside itself when it first starts; once the player has explored its cell and killed the
// guardian it counts as discovered. On request it opens and releases creatures drawn from the
// object's population table one after another while its animation rests in "idle"; on closing it
// hands part of them over to the colony around it and sends the rest away. Its capacity follows
// the area its area scanner has explored.
#pragma once

#include "Source/Game/ai/BehaviourDebugger.h"
#include "Source/Game/creatures/IMonsterPortal.h"
#include "Source/Game/objects/IRemovable.h"
#include "Source/Game/objects/TaskBehaviour.h"
#include "core/BaseString.h"
#include "core/SafeRef.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class AnimationBehaviour;
class AreaScanAsyncBehaviour;
class GameObject;
class PopulationBehaviour;
class Transform;

class RequestMonsterSpawnerBehaviour : public TaskBehaviour,
                                       public IMonsterPortal,
                                       public Behaviour::Debugger,
                                       public IRemovable
{
public:
    static constexpr const char* kMissingPopulation =
        "RequestMonsterSpawnerBehaviour required PopulationBehaviour component";
    // Seconds between two recounts of the capacity from the area scan.
    static constexpr float kCapacityPeriod = 10.0f;
    // Seconds a released creature takes to fade in.
    static constexpr float kFadeInSeconds = 0.2f;
    // The event kind that tells the player a portal opened.
    static constexpr int32_t kOpenedEventKind = 17;

    // What the portal asks of the layers above the creatures, which they install: the event of an
    // opened portal, and the withdrawal order to a creature it does not hand over. Without them
    // neither happens.
    struct Services
    {
        void (*addInfoEvent)(int32_t kind, const vec2i& cell) = nullptr;
        void (*sendOrcCommand)(GameObject& creature, int32_t command) = nullptr;
    };
    static Services& GetServices()
    {
        static Services s_services;
        return s_services;
    }

    // One creature still to release: seconds left and its kind.
    struct PendingSpawn
    {
        float delay = 0.0f;
        String kind;
    };

    RequestMonsterSpawnerBehaviour();
    ~RequestMonsterSpawnerBehaviour() override;

    // "max_population_default", "stay_population_ratio", "max_population_ratio",
    // "guardian_spawn_count", "neighbours_radius" (cells); the capacity starts at the default.
    void Awake() override;
    // Finds its companions, makes (or, restored, finds) the "guardians" and "population" objects
    // with the guardian, takes an area scan and recounts the capacity every 10 s.
    void Start() override;
    // Discovery, the release of the front creature, the minimap marker while open.
    void Update(float dt) override;
    // Discovered, capacity, opened, the pending spawns.
    void SaveState(IByteStream& stream) override;
    // The same; opened only from files that carry it. False when a read fails or the pending
    // count is more than the record can hold.
    bool LoadState(IByteStream& stream) override;

    float GetAge() const override;
    bool IsActive() const override;
    void MarkDiscovered() override { m_discovered = true; }
    int32_t GetFreePlaces() const override;
    void Request(int32_t count, float firstDelay, float interval) override;
    void Close() override;
    int32_t GetNeighbourDistance() const override;

    // Not while open; with an animation only while it shows "idle", without one once discovered.
    bool IsRemovable() override;

    // The capacity from the area scan's explored cells, when there is a scan.
    void RecountCapacity();

    bool IsDiscovered() const { return m_discovered; }
    bool IsOpened() const { return m_opened; }
    int32_t GetMaxPopulation() const { return m_maxPopulation; }
    float GetDiscoveredTime() const { return m_discoveredTime; }
    const std::vector<PendingSpawn>& GetPending() const { return m_pending; }
    GameObject* GetPopulationObject() const;
    GameObject* GetGuardiansObject() const;
    AreaScanAsyncBehaviour* GetAreaScan() const { return m_areaScan.Get(); }
    float GetNeighboursRadius() const { return m_neighboursRadius; }

private:
    // A child object of the spawner with the name and tag, saveable.
    GameObject* MakeChild(const char* name);
    vec2i GetCell() const;

    int32_t m_maxPopulationDefault = 0;
    float m_stayPopulationRatio = 0.0f;
    int32_t m_guardianSpawnCount = 0;
    float m_maxPopulationRatio = 0.0f;
    float m_neighboursRadius = 0.0f;
    std::vector<PendingSpawn> m_pending;
    int32_t m_maxPopulation = 0;
    SafeRef<GameObject> m_population;
    SafeRef<GameObject> m_guardians;
    SafeRef<AreaScanAsyncBehaviour> m_areaScan;
    bool m_discovered = false;
    bool m_opened = false;
    float m_discoveredTime = 0.0f;
    PopulationBehaviour* m_populationSource = nullptr;
    AnimationBehaviour* m_animation = nullptr;
};
