// What the base of the game (the component framework and the drawing) reads of a world, and
// what the files that only ask the world about its cells, blocks, resources and placed entities
// read of it. The World class lives in world/, above the base: the base names it only by
// declaration, reaches its values through this interface, and keeps the world in use as an opaque
// pointer. The cell and block records the answers name come from the world's type headers
// (world/WorldTypes.h, world/BlockType.h). Each query answers as World's of the same name.
#pragma once

#include "core/HashString.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class BlockType;
class DynamicEntity;
class Item;
class ItemEntity;
class VoduvResource;
class World;
struct CellPos;
struct WorldCell;

class IGameWorld
{
public:
    // Cells across and down, and the pixels per cell side.
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    virtual int32_t GetCellSize() const = 0;
    // The view: the screen size in pixels and the camera offset (world to screen).
    virtual int32_t GetScreenWidth() const = 0;
    virtual int32_t GetScreenHeight() const = 0;
    virtual const vec2f& GetCameraOffset() const = 0;
    // The world point under a screen point.
    virtual vec2f ScreenToWorld(float x, float y) const = 0;
    // The screen size in world units at the last view refresh.
    virtual const vec2f& GetViewSize() const = 0;

    // ---- Cells (the "none" answer outside the grid) ----
    bool IsInside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < GetWidth() && y < GetHeight(); }
    int32_t CellToIndex(int32_t x, int32_t y) const { return x + y * GetWidth(); }
    virtual CellPos IndexToCell(int32_t index) const = 0;
    virtual CellPos PointToCell(const vec2f& point) const = 0;
    virtual const WorldCell* GetCell(int32_t x, int32_t y) const = 0;
    virtual const WorldCell* GetCell(const CellPos& c) const = 0;
    virtual uint16_t GetCellFlags(int32_t x, int32_t y) const = 0;
    virtual bool TestCellFlags(int32_t x, int32_t y, uint16_t mask) const = 0;
    virtual bool IsCellHidden(int32_t x, int32_t y) const = 0;
    virtual bool IsCellHidden(const CellPos& c) const = 0;
    virtual BlockType* GetFrontBlock(int32_t x, int32_t y) const = 0;
    virtual int32_t GetFrontBlockIndex(int32_t x, int32_t y) const = 0;
    virtual BlockType* GetBlockAt(int32_t x, int32_t y) const = 0;
    virtual bool FrontBlockHasProperty(int32_t x, int32_t y, int32_t property) const = 0;
    virtual bool IsCellBlocked(int32_t x, int32_t y, bool doorsOpen, bool doorsClosed, const CellPos& from) const = 0;
    virtual bool IsCellBlockedAt(int32_t x, int32_t y) const = 0;
    // Whether a body may step between the two neighbouring cells (doors and half blocks between).
    virtual bool CanMoveBetween(const CellPos& from, const CellPos& to, bool openTargetPasses,
                                bool closedDoors) const = 0;
    // The player whose colony the cell belongs to in a shared world.
    virtual int32_t GetCellPlayer(int32_t x, int32_t y) const = 0;

    // ---- World values ----
    virtual int32_t GetHorizonRow() const = 0;
    virtual int32_t GetDayPhase() const = 0;
    virtual const CellPos& GetStartCell() const = 0;
    virtual const CellPos& GetHomeCell() const = 0;

    // ---- Data and stock ----
    virtual BlockType* GetBlockType(int32_t index) const = 0;
    virtual const VoduvResource* GetResource(int32_t index) const = 0;
    virtual int32_t FindResourceIndex(const HashString& name) const = 0;
    virtual int32_t GetStockCount(int32_t index) const = 0;
    // Adds delta to the colony's stock of the resource; false when the world refuses the change.
    virtual bool ChangeResourceStock(int32_t index, int32_t delta, bool notify) = 0;
    // The item template of the name; null when there is none.
    virtual Item* FindItem(const HashString& name) const = 0;

    // ---- Placed entities ----
    virtual const std::vector<Ref<ItemEntity>>& GetItemEntities() const = 0;
    virtual ItemEntity* FindItemEntity(int32_t property) const = 0;
    virtual std::vector<ItemEntity*> CollectItemEntities(int32_t property) const = 0;
    // Takes the entity out of the list of placed entities, so that the world neither updates nor
    // draws it; the answer keeps it alive (null when it is not in the list).
    virtual Ref<ItemEntity> TakeItemEntity(ItemEntity* entity) = 0;
    // Appends an entity (one taken out before) to the list of placed entities.
    virtual void ReturnItemEntity(ItemEntity* entity) = 0;
    // The dropped entities, in the order they were dropped.
    virtual const std::vector<Ref<DynamicEntity>>& GetDroppedEntities() const = 0;
    // The item templates, in the world's order.
    virtual const std::vector<Ref<Item>>& GetItems() const = 0;

    // ---- Changes ----
    // Sets the bits in the cell's flags.
    virtual void SetCellFlags(int32_t x, int32_t y, uint16_t bits) = 0;
    // Places an entity of the item template on the cell (the world's own placement).
    virtual ItemEntity* CreateItemEntity(Item* item, const CellPos& cell, ItemEntity* entity, int32_t blockIndex) = 0;

    // The world's interface; null for null. The world folder installs the conversion before the
    // program's entry runs (a World is an IGameWorld, which only code that knows the class can say).
    static const IGameWorld* Of(const World* world) { return world && s_of ? s_of(world) : nullptr; }
    using OfFn = const IGameWorld* (*)(const World* world);
    static void SetConversion(OfFn fn) { s_of = fn; }
    // The interface of a world the caller may change.
    static IGameWorld* OfMutable(World* world) { return const_cast<IGameWorld*>(Of(world)); }

protected:
    ~IGameWorld() = default;

private:
    static inline OfFn s_of = nullptr;
};

// The world in use: set when a level is generated or loaded, cleared when the running game ends.
// Every new game object remembers it.
inline World* CurrentWorld = nullptr;
