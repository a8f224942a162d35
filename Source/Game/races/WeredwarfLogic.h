// What a dwarf turned werewolf does: it fights while active, walks where the player clicks, comes
// home and visits the rooms in siege mode, rests and heals, picks fights with other idle
// werewolves, shows its action over its head, sets its speed, and drinks elixirs that may cure
// its dwarf. A state machine with a behaviour tree over it; nothing of it is saved: a loaded
// werewolf starts active again.
#pragma once

#include "Source/Game/ai/BaseLogicBehaviour.h"
#include "Source/Game/creatures/BaseMobInterfaces.h"
#include "Source/Game/dwarves/IPointAndclick.h"
#include "Source/Game/objects/IDrinkable.h"
#include "Source/Game/world/WorldTypes.h"

#include <cstdint>
#include <vector>

class BaseMob;
class GameObject;

class WeredwarfLogic : public BaseLogicBehaviour, public IPointAndclick, public ISpeedRatio, public IDrinkable
{
public:
    enum State : int32_t
    {
        StateSleep,
        StateActive,
        StatePointClick,
        StateSiegeMode,
        StateLast,
    };
    static const char* const kStateNames[StateLast + 1];

    // The action indicator's codes and colour.
    static constexpr int32_t kActionNone = 0;
    static constexpr int32_t kActionFight = 1;
    static constexpr int32_t kActionGoTo = 3;
    static constexpr int32_t kActionRest = 8;
    // A cell deeper than this many fifths of water is no place to rest.
    static constexpr int32_t kDeepWater = 2;
    // Below this share of its maximum health either fighter ends a fight between werewolves.
    static constexpr float kFightEndShare = 0.1f;
    // The siege mode of the game, the wait between two fight picks and the walks' time limit.
    static constexpr float kFightPickSeconds = 20.0f;
    static constexpr float kFightPickSpread = 1.0f;
    static constexpr float kWalkTimeOut = 60.0f;

    // Who the player has selected in the heads-up display, which lives above this layer and
    // installs the source; without one nothing is selected.
    using SelectedSource = GameObject* (*)();
    static void SetSelectedSource(SelectedSource source) { s_selected = source; }

    // Saveable; nothing of its own is written.
    WeredwarfLogic();
    ~WeredwarfLogic() override;

    // The owner as a mob, "regenerate_max_healt" and "regenerate_time".
    void Awake() override;
    // The state machine and the tree.
    void Start() override;
    // The tree, the mob's combat by the state, resting and healing, the end of fights between
    // werewolves, and the action indicator.
    void Update(float dt) override;
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    // The player's click: the cell to walk to; (0, 0) is no click.
    void SetClickTarget(const CellPos& cell) override { m_clickPoint = cell; }
    // 1.3 going to a click, 1.5 fleeing or in siege mode, 1.3 fighting; else the mob's own.
    float GetSpeedRatio() const override;
    // An elixir: from the stock when asked (nothing when there is none), the drinking sound, then
    // its cure of the dwarf's lycanthropy, its health and its mana.
    void Drink(int32_t resource, bool immediate, bool fromStock) override;

    // The siege target: the nearest of the home cell and the rooms not visited since siege mode
    // began (the home cell when all are); nothing while one is set.
    void ChooseSiegeTarget();
    // Every 20 s or so while active and at full health: another idle werewolf at full health, the
    // nearest, becomes its target with a chance of n² / 100 for n werewolves.
    void PickFight();
    // Inside a room, or near the home cell while there is none.
    static bool IsInsideColony(const CellPos& cell);
    static bool IsSiegeModeOn();

    int32_t GetState() const;
    void SetState(int32_t state);
    BaseMob* GetMob() const { return m_mob; }
    float GetRegenerateMaxHealt() const { return m_regenerateMaxHealt; }
    float GetRegenerateTime() const { return m_regenerateTime; }
    const CellPos& GetClickPoint() const { return m_clickPoint; }
    const CellPos& GetSiegeTarget() const { return m_siegeTarget; }
    void SetSiegeTarget(const CellPos& cell) { m_siegeTarget = cell; }
    const std::vector<CellPos>& GetVisitedTargets() const { return m_visitedTargets; }

private:
    void BuildTree();
    void UpdateRest(float dt);
    void UpdateIndicator();
    CellPos OwnCell() const;

    BaseMob* m_mob = nullptr;
    float m_regenerateMaxHealt = 0.0f;
    float m_regenerateTime = 0.0f;
    CellPos m_clickPoint{0, 0};
    CellPos m_siegeTarget{0, 0};
    std::vector<CellPos> m_visitedTargets;
    bool m_warnedNoRegeneration = false;
    static inline SelectedSource s_selected = nullptr;
};
