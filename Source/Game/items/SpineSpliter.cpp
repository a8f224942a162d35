// A placed entity's skeleton drawn in two layers.
#include "Source/Game/items/SpineSpliter.h"

#include "Source/Game/buildings/SpineSimplyDrawer.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/IRenderWorld.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "core/Color4i.h"

#include <cstdlib>

// Shows one skeleton as two draw calls in different render layers, so other drawing can fall
// between them. Awake reads the settings, Start silences the owner's own drawing, and Update waits
// until the owner's skeleton exists and looks up the split slot. Render then works from that
// skeleton and slot index, and draws nothing until both the entity and the skeleton are there.
REGISTER_GAME_BEHAVIOUR(SpineSpliter)

namespace
{
// Text without a leading number parses as 0 and so keeps the current layer; for the same reason
// layer 0 cannot be chosen. "80abc" gives 80.
int32_t LayerParam(const String& text, int32_t current)
{
    const int32_t value = static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
    return value != 0 ? value : current;
}
} // namespace

SpineSpliter::SpineSpliter() = default;
SpineSpliter::~SpineSpliter() = default;

void SpineSpliter::Awake()
{
    m_splitSlot = GetParam(HashString("split_slot")).c_str();
    m_firstLayer = LayerParam(GetParam(HashString("first_layer")), m_firstLayer);
    m_secondLayer = LayerParam(GetParam(HashString("second_layer")), m_secondLayer);
}

void SpineSpliter::Start()
{
    m_entity = dynamic_cast<ItemEntity*>(GetOwner());
    if (m_entity)
        m_entity->SetOwnDrawing(false);
}

void SpineSpliter::Update(float dt)
{
    (void)dt;
    if (m_skeleton || !m_entity || !m_entity->GetAnimation())
        return;
    SpineAnimationEntity* skeleton = m_entity->GetAnimation()->GetInstance();
    if (!skeleton)
        return;
    m_skeleton.Set(skeleton);
    // Slots can be searched only after the skeleton has loaded; -1 makes Render fall back to a
    // single draw.
    m_splitIndex = skeleton->EnsureLoaded() ? skeleton->FindSlotIndex(HashString(m_splitSlot)) : -1;
}

void SpineSpliter::Render()
{
    SpineAnimationEntity* skeleton = m_skeleton.Get();
    if (!skeleton || !m_entity || !m_entity->IsVisible())
        return;
    vec2f camera(0.0f, 0.0f);
    float halfCell = 30.0f;
    if (const IRenderWorld* world = IRenderWorld::Current())
    {
        const IRenderWorld::View view = world->GetRenderView();
        camera = view.cameraOffset;
        halfCell = static_cast<float>(view.cellSize) / 2.0f;
    }
    const float zoom = Scale::GetZoom();
    const vec2f& position = GetTransform()->GetPosition();
    // With camera (10, -20), cells of 60 and zoom 2, position (100, 200) becomes (220, 420): the
    // half cell of 30 is added before the zoom.
    const vec2f point((position.x + camera.x) * zoom, (position.y + camera.y + halfCell) * zoom);
    const Color4i white(255, 255, 255, 255);
    // Inside Render the class name needs its scope.
    ::Render* layers = ::Render::Instance();
    if (m_splitIndex < 0)
    {
        // No split slot: a second range from slot -1 would address a slot before the first, so
        // the whole skeleton is drawn once, in the first layer.
        layers->PushDrawer(m_firstLayer, layers->NewDrawer<SpineSimplyDrawer>(skeleton, point, 1.0f, false, 0, 0),
                           white);
        return;
    }
    layers->PushDrawer(m_firstLayer,
                       layers->NewDrawer<SpineSimplyDrawer>(skeleton, point, 1.0f, false, 0, m_splitIndex - 1), white);
    // For split index 5 the first call covers slots 0 to 4 and this one starts at 5; the closing 0
    // leaves the range open to the last slot.
    layers->PushDrawer(m_secondLayer,
                       layers->NewDrawer<SpineSimplyDrawer>(skeleton, point, 1.0f, false, m_splitIndex, 0), white);
}

SpineAnimationEntity* SpineSpliter::GetSkeleton() const { return m_skeleton.Get(); }
