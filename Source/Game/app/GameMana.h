// The player's mana: its amount and ceiling, its regeneration, what a spell costs by distance,
// casting a spell at a cell with its refusals, the mana's record in the world file, and the siege
// mode switch. The running game holds one and forwards its mana methods to it.
#pragma once

#include "Source/Game/world/WorldTypes.h"
#include "core/ProtectedFloat.h"
#include "core/ReferenceCount.h"

#include <cstdint>
#include <vector>

class AIManager;
class FastPanelDialog;
class FlyAwayer;
class IByteStream;
class ISpellForbidable;
class StaticPortalEntity;
class VoduvResource;
class World;

class GameMana
{
public:
    // What the mana reaches of the running game; without a host (or with null answers) there is
    // no world, HUD or job manager to act on.
    class IHost
    {
    public:
        virtual ~IHost() = default;
        virtual World* GetWorld() const = 0;
        virtual FastPanelDialog* GetHud() const = 0;
        virtual int32_t GetNetworkMode() const = 0;
        // The job manager the game made for the current world; null before one.
        virtual AIManager* GetJobManager() const = 0;
        virtual StaticPortalEntity* FindStaticPortalAt(const CellPos& cell) const = 0;
        // A floating text over the world (the cost of a cast).
        virtual void AddFlyAwayText(const Ref<FlyAwayer>& text) = 0;
    };

    void SetHost(IHost* host) { m_host = host; }

    float GetMana() const { return m_mana.Get(); }
    float GetMaxMana() const { return m_maxMana.Get(); }
    // Unclamped, as a loaded or tested value.
    void SetMana(float mana) { m_mana.Set(mana); }
    void SetMaxMana(float mana) { m_maxMana.Set(mana); }
    // Adds mana points, clamped to 0 and the maximum; while the session has unlimited resources
    // the pool is set to its maximum instead.
    void AddMana(int32_t delta);
    // Sets the mana, clamped; a non-zero amount refreshes the HUD.
    void SetMana(int32_t amount);
    // A mana outside 0 and the maximum (a lowered ceiling, a spent control) is put back into it,
    // and the HUD refreshed.
    void ClampIntoRange();
    // The ceiling: 200 in a game of the older network layer, level squared + 5 otherwise, plus
    // every mana expander's bonus in the world; the HUD is refreshed.
    void RefreshMaxMana();
    // What a spell of the cost costs at the cell by its distance from home or a mana well.
    float ManaCostByDistance(const CellPos& cell, float cost) const;
    // Casts the spell (or point-and-click order) of the resource at the cell; true when cast. A
    // cast spends its cost, floats it, counts it in the match, tells the quests and counts a use of
    // the resource's recipe; a refusal spends nothing.
    bool CastSpell(const CellPos& cell, const VoduvResource* resource);
    // Every game object, then each of its behaviours, that forbids spells in places, in the
    // object manager's order.
    static std::vector<const ISpellForbidable*> CollectSpellForbidables();

    // 0 normal, 1 siege: the HUD names the mode; siege clears the order marks and, unless quiet,
    // enters the event log; normal resets the dwarves' siege values.
    void SetSiegeMode(int32_t mode, bool quiet);
    int32_t GetSiegeMode() const { return m_siegeMode; }

    // One mana point each regeneration interval while below the maximum.
    void UpdateManaRegeneration(float dt);
    float GetRegenerationTimer() const { return m_timer; }
    void SetRegenerationTimer(float seconds) { m_timer = seconds; }
    int32_t GetShownRegenerationSecond() const { return m_shownSecond; }
    // Mana gained while the game was not running, seconds after it was saved.
    void ApplyOfflineMana(int64_t seconds);

    // The world file's record: the ceiling, the mana and the regeneration timer, each a 4-byte
    // float. Files older than the timer's version end the record after the mana.
    bool SaveState(IByteStream& stream) const;
    bool LoadState(IByteStream& stream, int32_t version);

    // The mana preview's text scale for a cost ratio (cost / base) over one frame time; the
    // pulse timer is one value for the whole program.
    static float ManaPreviewScale(float ratio, float frameTime);
    static float& ManaPulseTimer();

private:
    World* HostWorld() const;
    FastPanelDialog* HostHud() const;

    IHost* m_host = nullptr;
    ProtectedFloat m_maxMana{10.0f};
    ProtectedFloat m_mana{10.0f};
    // Seconds until the next mana point and the whole second last shown on the HUD.
    float m_timer = 0.0f;
    int32_t m_shownSecond = -1;
    int32_t m_siegeMode = 0;
};
