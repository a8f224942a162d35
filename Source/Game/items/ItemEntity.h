// A placed world entity made from an item template: buildings, devices, doors, chests and the
// rest of what stands in the world and is not a block.
// Stand-in: keeps its template, the block type it stands for, its owner, the fields of its save
// record and its remove mark, and moves to cells. The template's pictures, animations, effects,
// layouts and behaviours, the per-property entity lists, the update, drawing and the crash come
// with the items subsystem; the own-drawing flag and the animation adapter are kept for the
// components that draw the entity instead.
#pragma once

#include "Source/Game/items/Item.h"
#include "Source/Game/objects/Entity.h"
#include "Source/Game/objects/MsgExchange.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <array>
#include <cstdint>
#include <memory>

class SpineAniWrapper;

class ItemEntity : public Entity, public virtual MsgExchange
{
public:
    // The word between the entity's own fields and its Entity record.
    static constexpr int32_t kRecordMarker = 0x7FFFFFFF;

    ItemEntity();
    ~ItemEntity() override;

    // Keeps a reference to the template (once, right after construction) and takes its size.
    void SetItem(Item* item);
    Item* GetItem() const { return m_item.Get(); }
    // False without a template or for a number outside the property set.
    bool HasProperty(int32_t property) const;
    String GetItemName() override;
    // The template's parameter read as a number (a text that is no number reads as 0); def
    // without a template or when the template does not name it.
    float GetParam(const HashString& key, float def) const;

    // The tint the entity is drawn with, red, green, blue and alpha in 0..1; white at first.
    const std::array<float, 4>& GetColour() const { return m_colour; }
    void SetColour(const std::array<float, 4>& colour) { m_colour = colour; }

    // The index of the block type the entity stands for; -1 means the template's.
    int32_t GetBlockIndex() const { return m_blockIndex; }
    void SetBlockIndex(int32_t index) { m_blockIndex = index; }
    int32_t GetOwner() const { return m_owner; }
    void SetOwner(int32_t player) { m_owner = player; }
    int32_t GetOwnerColour() const { return m_ownerColour; }
    void SetOwnerColour(int32_t index) { m_ownerColour = index; }

    // The cell the entity stands at.
    const vec2i& GetCellPos() const { return GetTransform()->GetCell(); }
    // Moves the entity to the cell.
    virtual void SetCellXY(int32_t x, int32_t y) { Entity::SetCell(x, y); }
    // Called by the world right after it created and placed the entity; nothing here.
    virtual void OnPlaced() {}
    // Called for every placed entity once a whole world was loaded; nothing here.
    virtual void OnWorldLoaded() {}
    // Called by the world's frame update once a second, with the frame time; nothing here.
    virtual void UpdateOnceASecond(float dt) { (void)dt; }

    // Off: the entity's own picture drawing does nothing (another component draws it).
    bool IsOwnDrawing() const { return m_ownDrawing; }
    void SetOwnDrawing(bool on) { m_ownDrawing = on; }
    // The animation adapter of an entity drawn by a skeleton; null for the others.
    SpineAniWrapper* GetAnimation() const { return m_animation.get(); }
    void SetAnimation(std::unique_ptr<SpineAniWrapper> animation);

    // Whether a block destruction may destroy the entity; yes here.
    virtual bool CanBeCrashed() { return true; }
    // Empties what the entity holds into the colony's stock when it is destroyed (with drop set,
    // the rest is thrown out); nothing here.
    virtual void CollectIntoStock(bool drop) { (void)drop; }
    // The world removes marked entities in its entity pass.
    void MarkRemoved() { m_removeMark = 1; }
    bool IsRemoveMarked() const { return m_removeMark != 0; }

    // The record: falling, fall delay, the name of the block type at the block index, the
    // removal-order mark, the owner colour, the marker and the Entity record.
    void SaveState(IByteStream& stream) override;
    // Reads the record in the form of the file's version; the block name is looked up in the
    // world's block table (-1 when unknown). False at the first failed read.
    bool LoadState(IByteStream& stream) override;

private:
    Ref<Item> m_item;
    int32_t m_blockIndex = -1;
    int32_t m_owner = 0;
    int32_t m_ownerColour = -1;
    uint8_t m_falling = 0;
    float m_fallDelay = -1.0f;
    uint8_t m_removalOrder = 0;
    uint8_t m_removeMark = 0;
    std::array<float, 4> m_colour{1.0f, 1.0f, 1.0f, 1.0f};
    bool m_ownDrawing = true;
    std::unique_ptr<SpineAniWrapper> m_animation;
};
