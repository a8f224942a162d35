// An object's place in the world and in the object hierarchy: position, grid cell, scale,
// rotation, a lazily rebuilt matrix, a parent and children.
#pragma once

#include "core/BBox.h"
#include "core/HashString.h"
#include "core/IQuadTreePoint.h"
#include "core/Vec2.h"
#include "framework/engMatrix.h"

#include <cstdint>
#include <vector>

class GameObject;
class IByteStream;

class Transform : public QuadTrees::IQuadTreePoint
{
public:
    // The cell size where no configured one applies, and the side of the bounds of a Transform
    // without owner.
    static constexpr int32_t kDefaultCellSize = 60;
    // Bytes of the saved record.
    static constexpr int kRecordSize = 29;

    // The cell size comes from the configuration's "blocksize" (kDefaultCellSize when there is no
    // positive one).
    explicit Transform(GameObject* owner = nullptr);
    // Leaves the parent and lets the children go, whose positions stay as they are.
    ~Transform() override;
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    // The configured cell size that Transforms and new game objects take.
    static int32_t ConfiguredCellSize();

    // World position: for a relative Transform with a parent, the parent's world position plus
    // the local position times the parent's scale (rotation plays no part); otherwise the local
    // position. The reference stays valid until the next call.
    const vec2f& GetPosition() const { return !m_relative || !m_parent ? m_position : RelativePosition(); }
    // World cell: for a relative Transform with a parent, the parent's world cell plus, per axis,
    // trunc(trunc(local) * parent scale / cell size); otherwise the stored cell. This can differ
    // by one from the cell of the world position.
    const vec2i& GetCell() const { return !m_relative || !m_parent ? m_cell : RelativeCell(); }
    // The owner's size rectangle; a shared 60 by 60 box at the origin without owner.
    const BBox& GetSize() const;
    // The owner's layer mask; 0 without owner.
    int32_t GetLayerMask() const;

    // Each setter does nothing when the value does not change. Setting the position recomputes the
    // cell: the coordinate truncated toward zero, divided by the cell size toward zero.
    void SetPosition(const vec2f& position);
    void SetPosition(float x, float y) { SetPosition(vec2f(x, y)); }
    // Puts the position at the cell's centre.
    void SetCell(const vec2i& cell);
    void SetCell(int32_t x, int32_t y) { SetCell(vec2i(x, y)); }
    void Translate(const vec2f& delta);
    // Degrees, kept in [0, 360).
    void SetRotation(float degrees);
    void SetScale(const vec2f& scale);
    void SetScale(float x, float y) { SetScale(vec2f(x, y)); }
    void SetRelative(bool relative) { m_relative = relative; }

    // Null detaches. A relative Transform that is detached takes its former parent's world
    // position as its own and drops its offset.
    void SetParent(Transform* parent);
    void AddChild(Transform* child);
    // The children lose their parent; their positions are not changed.
    void DetachChildren();
    // The owner of the first direct child whose object carries the tag; null when none does.
    GameObject* FindChildWithTag(const HashString& tag) const;

    // Brings the terms that changed since the last update up to date. Only the diagonal carries
    // the scale.
    void UpdateMatrix();

    // The 29-byte record: id, parent id (-1 without parent), position, rotation, scale, relative.
    void SaveState(IByteStream& stream) const;
    // Reads the record in the form of the file's version; false at the first failed read (the
    // fields read so far keep their new values). The parent link is left to whoever relinks the
    // loaded objects by id.
    bool LoadState(IByteStream& stream);

    GameObject* GetOwner() const { return m_owner; }
    void SetOwner(GameObject* owner) { m_owner = owner; }
    bool IsRelative() const { return m_relative; }
    const vec2f& GetLocalPosition() const { return m_position; }
    const vec2i& GetLocalCell() const { return m_cell; }
    const vec2f& GetScale() const { return m_scale; }
    float GetRotation() const { return m_rotation; }
    const engMatrix& GetMatrix() const { return m_matrix; }
    bool IsPositionChanged() const { return m_positionChanged; }
    bool IsRotationChanged() const { return m_rotationChanged; }
    bool IsScaleChanged() const { return m_scaleChanged; }
    int32_t GetCellSize() const { return m_cellSize; }
    Transform* GetParent() const { return m_parent; }
    const std::vector<Transform*>& GetChildren() const { return m_children; }
    int32_t GetId() const { return m_id; }
    void SetId(int32_t id) { m_id = id; }
    int32_t GetParentId() const { return m_parentId; }

    // The spatial index reads the world position, the bounds and the layer mask.
    vec2f GetQuadTreePosition() const override { return GetPosition(); }
    BBox GetQuadTreeBounds() const override { return GetSize(); }
    uint32_t GetQuadTreeMask() const override { return static_cast<uint32_t>(GetLayerMask()); }

    // trunc(v) / cell size with the quotient truncated toward zero, as the cell of a coordinate.
    int32_t CellOfCoordinate(float v) const;

private:
    // The world position and cell of a relative Transform with a parent, kept in the caches below;
    // the plain case is read in line, as entity walks ask for the cell of every entity.
    const vec2f& RelativePosition() const;
    const vec2i& RelativeCell() const;
    void CellFromPosition();
    void WriteRotationTerms();
    void WriteScaleTerms();

    // What moving and reading the position touch comes first, in one cache line.
    bool m_relative = false;
    bool m_positionChanged = true;
    bool m_rotationChanged = true;
    bool m_scaleChanged = true;
    int32_t m_cellSize;
    vec2f m_position;
    vec2i m_cell;
    Transform* m_parent = nullptr;
    GameObject* m_owner;
    vec2f m_scale{1.0f, 1.0f};
    float m_rotation = 0.0f;
    engMatrix m_matrix;
    float m_minusSine = 0.0f;
    float m_cosine = 0.0f;
    // Caches of the relative results.
    mutable vec2f m_worldPosition;
    mutable vec2i m_worldCell;
    // 1 / cell size: moving objects find their cells without a hardware divide.
    double m_inverseCellSize;
    std::vector<Transform*> m_children;
    int32_t m_id = 0;
    int32_t m_parentId = -1;
};
