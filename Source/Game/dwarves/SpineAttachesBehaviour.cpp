// Equipment skeletons drawn in a dwarf's slots.
#include "Source/Game/dwarves/SpineAttachesBehaviour.h"

#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/render/SpineBehaviour.h"
#include "framework/engDraw.h"

#include <memory>
#include <string_view>
#include <typeinfo>

// Draws equipment skeletons through listeners on the slots of a dwarf's skeleton. Awake resolves
// the dwarf and the skeleton and registers one listener for each matching record variant, plus one
// for the carried units. From then on the skeleton drives the drawing by calling back into
// DrawAttachment, which marks a variant as drawn. Update advances the marked variants and clears
// the marks, so equipment that was not drawn keeps its pose.
REGISTER_GAME_BEHAVIOUR(SpineAttachesBehaviour)

namespace
{
// The skeleton slot the carried resources are drawn at.
constexpr std::string_view kCarriedSlot = "resurses";
} // namespace

// The listeners test whether their weak reference has expired, which happens when m_alive is
// released with the other members after this body.
SpineAttachesBehaviour::~SpineAttachesBehaviour() { *m_alive = false; }

void SpineAttachesBehaviour::Awake()
{
    GameObject* owner = GetOwner();
    if (!m_dwarf)
        m_dwarf = dynamic_cast<Worker*>(owner);
    // The exact type comparison passes over classes derived from SpineBehaviour and is what makes
    // the static_cast valid.
    if (!m_skeleton && owner)
        for (GameBehaviour* behaviour : owner->GetBehaviours())
            if (behaviour && typeid(*behaviour) == typeid(SpineBehaviour))
            {
                m_skeleton = static_cast<SpineBehaviour*>(behaviour)->GetSpineEntity();
                break;
            }
    // With either part missing the flag stays false, so a later Awake can still register; once
    // set, it keeps a second Awake from adding every listener again.
    if (!m_dwarf || !m_skeleton || m_registered)
        return;
    m_registered = true;
    const std::string resource(m_skeleton->GetResourceName().c_str());
    std::vector<Worker::AttachSlot>& records = m_dwarf->GetAttachSlots();
    // The listeners capture the indices i and j instead of pointers, because the record vectors
    // can be refilled while the listeners remain on the skeleton.
    for (size_t i = 0; i < records.size(); ++i)
        for (size_t j = 0; j < records[i].spines.size(); ++j)
        {
            if (!EqualsIgnoringCase<char>(records[i].spines[j].attach, resource))
                continue;
            std::weak_ptr<bool> alive = m_alive;
            m_skeleton->AddSlotListener(
                records[i].slot,
                [this, alive, i, j](SpineAnimationEntity::SlotGeom* geom) {
                    if (!alive.expired() && geom)
                        DrawAttachment(i, j, *geom);
                },
                false);
        }
    // The carried units on the dwarf's back, in view units (the slot's screen point over the zoom).
    std::weak_ptr<bool> alive = m_alive;
    m_skeleton->AddSlotListener(
        kCarriedSlot,
        [this, alive](SpineAnimationEntity::SlotGeom* geom) {
            // The zero checks protect the divisions below: a slot at x 300 with scale 1.5 gives
            // 200.
            if (!alive.expired() && geom && geom->scaleX != 0.0f && geom->scaleY != 0.0f)
                m_dwarf->DrawCarriedResources(vec2f(geom->x / geom->scaleX, geom->y / geom->scaleY), geom->rotation);
        },
        true);
}

void SpineAttachesBehaviour::DrawAttachment(size_t record, size_t variant, const SpineAnimationEntity::SlotGeom& geom)
{
    std::vector<Worker::AttachSlot>& records = m_dwarf->GetAttachSlots();
    // The dwarf's records may have been read again since the listener was registered.
    if (record >= records.size() || variant >= records[record].spines.size())
        return;
    Worker::AttachSlot& slot = records[record];
    Worker::AttachSpine& entry = slot.spines[variant];
    // Cleared before the early returns, so that a variant no longer equipped is not advanced by
    // Update.
    entry.drawn = false;
    // A record whose resource the world does not know is never equipped (an empty equipment
    // slot is -1 as well).
    if (slot.resource < 0)
        return;
    bool equipped = false;
    for (int32_t resource : m_dwarf->GetEquipped())
        if (resource == slot.resource)
        {
            equipped = true;
            break;
        }
    if (!equipped)
        return;
    // Made at the first draw while equipped and then kept in the record; after a failed creation
    // the next draw tries again.
    if (!entry.instance)
        entry.instance = SpineAnimator::Instance()->CreateEntity(HashString(entry.value), 1);
    // An equipment skeleton the catalogue cannot make is left out.
    if (!entry.instance)
        return;
    engDraw::Instance()->SetColorRGBA(255, 255, 255, 255);
    const bool moving = m_dwarf->IsMoving();
    // The animation is set only when there is none yet or the dwarf starts or stops moving, not at
    // every draw. A variant without a move animation uses its idle one for both.
    if (!entry.instance->HasAnimation() || moving != entry.moving)
    {
        entry.moving = moving;
        entry.instance->SetAnimationByName(String(moving && !entry.move.empty() ? entry.move : entry.idle), true);
    }
    entry.instance->SetScale(geom.scaleX);
    entry.instance->Draw(vec2f(geom.x, geom.y), geom.mirror, m_dwarf->GetDrawAngle());
    entry.drawn = true;
}

void SpineAttachesBehaviour::Update(float dt)
{
    if (!m_dwarf || !m_skeleton)
        return;
    for (Worker::AttachSlot& slot : m_dwarf->GetAttachSlots())
        for (Worker::AttachSpine& entry : slot.spines)
            if (entry.drawn && entry.instance)
            {
                entry.instance->Update(dt, true);
                entry.drawn = false;
            }
}
