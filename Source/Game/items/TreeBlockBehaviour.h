// A tree that is a game object: it owns the column of identical front blocks through its cell,
// grows it a cell at a time up to its height limit, drops resources now and then, withers once it
// has no drops left, and shows a cut when a dwarf hits its trunk. Cutting the trunk anywhere
// shortens it from the top; losing the block of its own cell ends the object.
#pragma once

#include "Source/Game/objects/TaskBehaviour.h"
#include "Source/Game/world/WorldTypes.h"

#include <cstdint>
#include <utility>

class AnimationBehaviour;
class ResourceDropBehaviour;
class SpineBehaviour;
class World;

class TreeBlockBehaviour : public TaskBehaviour
{
public:
    ~TreeBlockBehaviour() override;

    // Finds the trunk, takes the object's skeleton, animation and drop behaviours, reads its
    // settings, and starts the height check each second and the drops at their interval.
    void Start() override;
    // Runs the due tasks, then keeps the trunk whole from the top and grows it.
    void Update(float dt) override;
    // Queues the skeleton in the trees' layer while the object is in view and not hidden.
    void Render() override;

    // The trunk span: the rows of the column of the object's front block through its cell.
    void FindTrunkSpan();
    // The span again; a new height switches the animation ("wither" at the top without drops
    // left, else "to_<height>").
    void UpdateHeightState();
    // Drops anew: a random number between the "drop_count" bounds.
    void ResetDrops();
    // One drop: nothing while the tree is still hidden with all its first drops; a tree taller
    // than two cells gives one, and withers after its last.
    void DropOnce();
    // A dwarf hit the cell: on the trunk the cut animation plays.
    void OnWorkerHitBlock(int32_t x, int32_t y);

    int32_t GetTop() const { return m_top; }
    int32_t GetBottom() const { return m_bottom; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetMaxHeight() const { return m_maxHeight; }
    int32_t GetDropsLeft() const { return m_dropsLeft; }
    int32_t GetTrunkIndex() const { return m_trunkIndex; }

    // The two numbers of a "low,high" setting, each rounded to the nearest whole number; a
    // missing second number repeats the first.
    static std::pair<int32_t, int32_t> ReadBounds(const char* text);

    // The layer the trees' skeletons are drawn in.
    static constexpr int32_t kDrawLayer = 15;

private:
    World* GetWorld() const;
    CellPos GetCell() const;
    void SetAnimation(const char* state);

    int32_t m_top = 0;
    int32_t m_bottom = 0;
    int32_t m_dropsLeft = 0;
    int32_t m_startDropCount = 0;
    int32_t m_maxHeight = 0;
    int32_t m_height = 0;
    float m_growthDuration = 0.0f;
    float m_growthTimer = 0.0f;
    int32_t m_trunkIndex = -1;
    SpineBehaviour* m_spine = nullptr;
    AnimationBehaviour* m_animation = nullptr;
    ResourceDropBehaviour* m_resourceDrop = nullptr;
    std::pair<int32_t, int32_t> m_dropInterval{0, 0};
    std::pair<int32_t, int32_t> m_dropCount{0, 0};
};
