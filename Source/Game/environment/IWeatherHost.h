// What the weather asks of the world and of the game above it: the cells rain passes and snow may
// settle on, the snow block it piles, what stands on a cell, the world's used rows and day clock,
// the built rooms fog keeps out of, the level's climate, and the tornado that some planets get
// instead of a rain. The running game installs the host before the program's entry runs; without
// one the climate is the defaults', rain passes no block, snow never settles and no tornado starts.
#pragma once

#include "Source/Game/world/WorldTypes.h"
#include "core/Vec2.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class Entity;
class GameObject;
class World;

class IWeatherHost
{
public:
    // What the level says about its weather: the humidity template's dry periods and shower
    // durations (whole seconds) and the weights in percent of light rain, rain and storm; a cold
    // level snows; the frozen line lies that many rows above the horizon; the planet's type id.
    struct Climate
    {
        vec2i rainInterval{30, 40};
        vec2i rainDuration{20, 30};
        int32_t lightRainWeight = 0;
        int32_t rainWeight = 0;
        int32_t stormWeight = 0;
        bool cold = false;
        bool underground = false;
        int32_t frozenLine = 0;
        int32_t planetType = -1;
    };
    virtual Climate GetClimate() const = 0;
    // The land columns of the top row of the level's outline; the whole grid without an outline.
    virtual std::pair<int32_t, int32_t> GetLandRange(const World& world) const = 0;
    // Whether rain and snow fall through the cell (World::LetsWeatherThrough).
    virtual bool LetsWeatherThrough(const World& world, int32_t x, int32_t y) const = 0;
    // The world's per-column cache of rain ground rows: -1 for a column not computed since its
    // blocks last changed.
    virtual int32_t GetColumnCache(const World& world, int32_t column) const = 0;
    virtual void SetColumnCache(World& world, int32_t column, int32_t row) = 0;
    // World::CanHoldSnow and World::IsCellFilled.
    virtual bool CanHoldSnow(const World& world, int32_t x, int32_t y) const = 0;
    virtual bool IsCellFilled(const World& world, int32_t x, int32_t y) const = 0;
    // True when an attackable object, a live creature or a placed entity stands at the cell.
    virtual bool IsCellOccupied(const World& world, const CellPos& cell) const = 0;
    // The index of the block type "snow"; -1 when the level has none.
    virtual int32_t FindSnowBlock(const World& world) const = 0;
    // Puts the block into the cell's front layer and recomputes the neighbour shapes around it.
    virtual void PutFrontBlock(World& world, const CellPos& cell, int32_t blockIndex) = 0;
    // The topmost row of the grid that holds anything.
    virtual int32_t GetTopUsedRow(const World& world) const = 0;
    // Seconds since the day and night cycle's current phase began.
    virtual float GetPhaseTime(const World& world) const = 0;
    // True when the cell lies in one of the colony's built rooms.
    virtual bool IsInBuiltRoom(const CellPos& cell) const = 0;
    // Starts a tornado: at a random land column, placed as the first item template with
    // "tornado", announced in the event log; nothing while the blackboard's "tornado_off" is set.
    virtual void SpawnTornado() = 0;
    // The row a tornado runs on in the column: the first from above the world's top used row down
    // to the horizon whose block (front, else back, or its base) is dirt or sand; the horizon row
    // when none is.
    virtual int32_t GetTornadoGroundRow(const World& world, int32_t column) const = 0;
    // ---- The dropped entities a tornado catches ----
    // A dropped entity of the resource at the point (the world's own drop, sized by the tuning's
    // "resourcesize"); null when none is made.
    virtual Entity* SpawnDrop(World& world, int32_t resource, const vec2f& at)
    {
        (void)world;
        (void)resource;
        (void)at;
        return nullptr;
    }
    // The world's dropped entity of the identity, or null.
    virtual Entity* FindDrop(const World& world, uint64_t id) const
    {
        (void)world;
        (void)id;
        return nullptr;
    }
    // The first dropped entity lying free (not collected, on furniture, flying to a collector or
    // carried) whose point the test accepts, or null.
    virtual Entity* FindFreeDrop(const World& world, const std::function<bool(const vec2f& at)>& accept) const
    {
        (void)world;
        (void)accept;
        return nullptr;
    }
    // The drop's captured mark: its physics rests while a tornado carries it.
    virtual void SetDropCaptured(Entity& drop, bool captured)
    {
        (void)drop;
        (void)captured;
    }
    virtual bool IsDropCaptured(const Entity& drop) const
    {
        (void)drop;
        return false;
    }
    // Lets the drop go with the velocity: its mark cleared, its physics awake.
    virtual void ThrowDrop(Entity& drop, const vec2f& velocity)
    {
        (void)drop;
        (void)velocity;
    }

    // ---- The creatures and blocks a tornado catches ----
    // Catches the first active attackable creature of the enemy registry (a classic creature, not
    // destroyed, not held already, no slug, toad or ghost) whose position the test accepts: it is
    // held, leaves its farm and the active enemies. Null when none is caught; else its identity.
    virtual GameObject* CatchCreature(const World& world, const std::function<bool(const vec2f& at)>& accept,
                                      uint64_t& id)
    {
        (void)world;
        (void)accept;
        (void)id;
        return nullptr;
    }
    // A loaded tornado's creature of the identity, caught again as above; null when none exists.
    virtual GameObject* CatchCreatureById(uint64_t id)
    {
        (void)id;
        return nullptr;
    }
    // The carried creature moves the share of its way towards the target, turns its drawing by the
    // degrees, is drawn white at the visibility (0 unseen behind the funnel, 1 in full) and neither
    // collides, falls nor walks; its new position comes back (false for an object that is no
    // creature).
    virtual bool CarryCreature(GameObject& creature, const vec2f& target, float share, float turn, float visibility,
                               vec2f& at)
    {
        (void)creature;
        (void)target;
        (void)share;
        (void)turn;
        (void)visibility;
        (void)at;
        return false;
    }
    // Lets the carried creature go with the velocity: colliding, falling and walking again, no
    // longer held, upright, opaque white, and back among the active enemies.
    virtual void ReleaseCreature(GameObject& creature, const vec2f& velocity)
    {
        (void)creature;
        (void)velocity;
    }
    // True when a placed entity other than a tornado stands on the cell.
    virtual bool FindItemEntityAt(const World& world, const CellPos& cell) const
    {
        (void)world;
        (void)cell;
        return false;
    }
    // The world's dig placement check of the cell with its hidden and water tests
    // (World::CheckPlacement): 5 when the block may go.
    virtual int32_t CheckDigPlacement(const World& world, const CellPos& cell) const
    {
        (void)world;
        (void)cell;
        return 0;
    }
    // Takes the bush out of the cell's layer that holds it (the back layer when `back`) and spawns at
    // the cell's centre a drop for each entry of the bush's drop list (those made are appended).
    virtual void UprootBush(World& world, const CellPos& cell, bool back, std::vector<Entity*>& drops)
    {
        (void)world;
        (void)cell;
        (void)back;
        (void)drops;
    }
    // Takes the colony's block (the back block when `back`) out of the cell: the block removed, the
    // neighbour shapes redrawn, the water around woken, the cell's built and light flags cleared,
    // its block instance gone, and a drop of the block's resource spawned at the cell's centre
    // (null when none is made).
    virtual Entity* TakeBuiltBlock(World& world, const CellPos& cell, bool back)
    {
        (void)world;
        (void)cell;
        (void)back;
        return nullptr;
    }

    static void Set(IWeatherHost* host) { s_host = host; }
    // Null until the running game installs its host.
    static IWeatherHost* Get() { return s_host; }
    // The installed host's climate; the defaults without a host.
    static Climate CurrentClimate() { return s_host ? s_host->GetClimate() : Climate{}; }

protected:
    ~IWeatherHost() = default;

private:
    static inline IWeatherHost* s_host = nullptr;
};
