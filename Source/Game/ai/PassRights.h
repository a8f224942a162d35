// What a creature may pass or stand on beyond the world's own blocked test: ordered lists of rule
// objects asked whether a step from one cell into a neighbour is allowed.
#pragma once

#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <vector>

class BlockType;
class IGameWorld;

// One rule: asked about the front block of a cell (null when the cell has none) entered from a
// neighbouring cell.
class PassRightsItem : public ReferenceCount
{
public:
    ~PassRightsItem() override = default;
    virtual bool Check(const IGameWorld& world, const BlockType* block, const vec2i& cell, const vec2i& from) const = 0;
};

// Says yes for a door, and for a step that crosses a closed side of either cell's block.
class PassRightsBlockDoor : public PassRightsItem
{
public:
    bool Check(const IGameWorld& world, const BlockType* block, const vec2i& cell, const vec2i& from) const override;
};

class PassRights : public ReferenceCount
{
public:
    // The rules in order; the first yes answers. A null block becomes the cell's front block.
    // False for an empty list.
    bool CanPass(const IGameWorld& world, const BlockType* block, const vec2i& cell, const vec2i& from) const;
    void Add(PassRightsItem* rule) { m_rules.emplace_back(rule); }
    // Releases every rule.
    void Clear() { m_rules.clear(); }
    bool IsEmpty() const { return m_rules.empty(); }
    const std::vector<Ref<PassRightsItem>>& GetRules() const { return m_rules; }

private:
    std::vector<Ref<PassRightsItem>> m_rules;
};
