// Draws a placed entity's skeleton in two layers split at a named slot, so that what is drawn
// between the two layers appears inside the entity (a creature in a doorway, an item in a frame).
// The entity's own drawing is turned off for good once this starts.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "core/SafeRef.h"

#include <cstdint>
#include <string>

class ItemEntity;
class SpineAnimationEntity;

class SpineSpliter : public GameBehaviour
{
public:
    static constexpr int32_t kDefaultFirstLayer = 76;
    static constexpr int32_t kDefaultSecondLayer = 88;

    SpineSpliter();
    ~SpineSpliter() override;

    // "split_slot", "first_layer" and "second_layer" (0 or no number keeps the default).
    void Awake() override;
    // An entity owner stops drawing itself; any other owner leaves the component idle.
    void Start() override;
    // Once the entity has its skeleton adapter: takes the skeleton and finds the split slot.
    void Update(float dt) override;
    // While the entity is in view: the slots before the split slot into the first layer, the
    // split slot and the slots after it into the second. Without the split slot the whole
    // skeleton goes into the first layer, once.
    void Render() override;

    const std::string& GetSplitSlot() const { return m_splitSlot; }
    int32_t GetFirstLayer() const { return m_firstLayer; }
    int32_t GetSecondLayer() const { return m_secondLayer; }
    SpineAnimationEntity* GetSkeleton() const;
    // -1 when the skeleton has no such slot or cannot load.
    int32_t GetSplitIndex() const { return m_splitIndex; }
    ItemEntity* GetEntity() const { return m_entity; }

private:
    std::string m_splitSlot;
    int32_t m_firstLayer = kDefaultFirstLayer;
    int32_t m_secondLayer = kDefaultSecondLayer;
    SafeRef<SpineAnimationEntity> m_skeleton;
    int32_t m_splitIndex = 0;
    // The owner itself.
    ItemEntity* m_entity = nullptr;
};
