// Draws a dwarf's equipment skeletons (tools, weapons, helmets, back items) in slots of the
// dwarf's skeleton: each equipment record of the dwarf that belongs to the skeleton takes over its
// slot's drawing, and while the record's resource is equipped the equipment skeleton is drawn
// there, standing or moving with the dwarf. The equipment drawn in a frame is advanced after it.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/render/SpineAnimationEntity.h"

#include <memory>

class Worker;

class SpineAttachesBehaviour : public GameBehaviour
{
public:
    SpineAttachesBehaviour() = default;
    // The dwarf and the skeleton to dress (a preview's skeleton may be another than the dwarf's
    // own); null ones are found at awake.
    SpineAttachesBehaviour(Worker* dwarf, SpineAnimationEntity* skeleton) : m_dwarf(dwarf), m_skeleton(skeleton) {}
    ~SpineAttachesBehaviour() override;

    // Finds a missing dwarf (the owner) and skeleton (the owner's skeleton behaviour's), then
    // registers a slot listener for each record variant whose "attach" names the skeleton's
    // resource (letter case ignored). Registers once.
    void Awake() override;
    // Advances the equipment skeletons drawn since the last update.
    void Update(float dt) override;

    Worker* GetDwarf() const { return m_dwarf; }
    SpineAnimationEntity* GetSkeleton() const { return m_skeleton; }

private:
    // Draws the variant in the slot when its resource is equipped.
    void DrawAttachment(size_t record, size_t variant, const SpineAnimationEntity::SlotGeom& geom);

    Worker* m_dwarf = nullptr;
    SpineAnimationEntity* m_skeleton = nullptr;
    bool m_registered = false;
    // The listeners stay on the skeleton after this component goes; they check this first.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
