// The colony's cannon: a placed device that aims its CannonBehaviour at the densest group of
// monsters in sight within 20 cells, asks the dwarves for ammunition through a device-service job
// when it runs dry, shows its ammunition on its info panel and drives a red warning light from its
// skeleton's events. A dwarf who brings the ammunition item refills it to the full in one step.
// Nothing of its own is saved: its record is the placed entity's.
#pragma once

#include "Source/Game/buildings/IRefilObject.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/ItemEntityInfoPanel.h"
#include "core/QuadTree.h"

#include <cstdint>
#include <memory>
#include <vector>

class AnimationBehaviour;
class CannonBehaviour;
class DLightPos;
class IEnemyBase;
class TaskBehaviour;

class CannonEntity : public ItemEntity, public IRefilObject
{
public:
    // The monsters' category, the search radius in cells and the service jobs' type bit.
    static constexpr int32_t kMonsterCategory = 0x8000;
    static constexpr float kSearchCells = 20.0f;
    static constexpr float kDefaultMaxAngle = 20.0f;
    static constexpr float kMaxHoldTime = 5.0f;
    static constexpr float kPanelRise = 120.0f;
    static constexpr int32_t kPanelLayer = 98;

    // A new cannon, aware of the pointer hovering over it.
    CannonEntity();
    ~CannonEntity() override;

    // The "dig_obstacle" tag, "max_angle" (20 for missing or 0) and "min_enemy_count" (1).
    void Awake() override;
    // The warning light, the refill item, the cannon behaviour and the panel's "ammo" line, the
    // animation bound to the skeleton, and the two repeating tasks: aiming every "interval"
    // seconds, the service every second.
    void Start() override;
    // The entity's frame, the panel's value, the facing towards the target and the warning light.
    void Update(float dt) override;
    // The entity, then the panel moved over it.
    void Render() override;
    // The skeleton faces the target (mirrored while it stands to the left), standing on the cell's
    // bottom edge; without a skeleton the entity's own drawing.
    void DrawImage(float dx, float dy, int32_t index) override;

    // The ammunition item fills the cannon up in one step and is taken (one unit); anything else
    // is refused.
    int32_t Refill(int32_t resource, int32_t count) override;
    using IRefilObject::Refill;
    CellPos GetRefillCell() const override;

    // Out of ammunition: the warning state. Otherwise the target of the cannon behaviour is the
    // position of the monster in sight with the most others on its cell or the four cells beside
    // it, counted among those after it in the search order (none when fewer than the minimum).
    void FindAim();
    // Caps the hold of the cannon's service jobs; without ammunition asks for one refill job (once)
    // and raises the panel's "ammo" alert, else clears it.
    void Service();
    // The aim task's work: FindAim while the animation is idle.
    void AimTask();

    // Whether a candidate at (dx, dy) from the cannon stands within the angle of the horizontal;
    // one straight above or below never does.
    static bool WithinAngle(float dx, float dy, float maxAngle);
    // The index of the candidate with the most candidates at a squared cell distance below 2
    // among itself and those after it, the first on ties; -1 for none.
    static int32_t DensestIndex(const std::vector<IEnemyBase*>& candidates);

    float GetMaxAngle() const { return m_maxAngle; }
    float GetMinEnemyCount() const { return m_minEnemyCount; }
    int32_t GetRefillItem() const { return m_refillItem; }
    CannonBehaviour* GetCannon() const { return m_cannonBehaviour; }
    AnimationBehaviour* GetAnimation() const { return m_animationBehaviour; }
    DLightPos* GetLight() const { return m_light.get(); }
    ItemEntityInfoPanel* GetInfoPanel() const { return m_panel.get(); }
    bool IsFacingLeft() const { return m_facingLeft != 0; }

private:
    String TemplateParam(const char* key) const;

    float m_maxAngle = 0.0f;
    float m_minEnemyCount = 1.0f;
    std::unique_ptr<DLightPos> m_light;
    int32_t m_refillItem = -1;
    CannonBehaviour* m_cannonBehaviour = nullptr;
    AnimationBehaviour* m_animationBehaviour = nullptr;
    std::unique_ptr<ItemEntityInfoPanel> m_panel;
    TaskBehaviour* m_tasks = nullptr;
    uint8_t m_facingLeft = 0;
    // The quadtree's answer and the candidates, kept so that an aim allocates nothing once they
    // have grown.
    QuadTrees::QuadTree::PointList m_found;
    std::vector<IEnemyBase*> m_candidates;
};
