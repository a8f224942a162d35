// The world drawing of an object's skeleton.
#include "Source/Game/render/SpineRenderBehaviour.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/FnDrawer.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/IRenderWorld.h"
#include "Source/Game/render/LightWorld.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SpineBehaviour.h"

#include <cstdlib>
#include <typeinfo>

// Queues an object's skeleton for drawing at its place in the world. Awake reads the layer and
// offset, Start stores a reference to the skeleton behaviour, and Render works from that
// reference. Render gives up early when the object, world, cell or skeleton rules drawing out, and
// otherwise computes the tint and screen point that the deferred draw uses.
REGISTER_GAME_BEHAVIOUR(SpineRenderBehaviour)

SpineRenderBehaviour::SpineRenderBehaviour() = default;
SpineRenderBehaviour::~SpineRenderBehaviour() = default;

void SpineRenderBehaviour::Awake()
{
    const String& order = GetParam(HashString("draw_order"));
    // strtol gives 0 for empty or non-numeric text, so such a parameter keeps the current layer,
    // as "0" does.
    if (const int32_t layer = static_cast<int32_t>(std::strtol(order.c_str(), nullptr, 10)); layer != 0)
        m_drawOrder = layer;
    m_offset = GetParam(HashString("offset")).ToVec2f(',', m_offset);
}

void SpineRenderBehaviour::Start()
{
    // Cleared first, so a repeated Start that finds nothing does not keep the earlier reference.
    m_spine.Set(nullptr);
    if (const GameObject* owner = GetOwner())
        for (GameBehaviour* behaviour : owner->GetBehaviours())
            if (behaviour && typeid(*behaviour) == typeid(SpineBehaviour))
            {
                // The exact typeid match is what makes this static_cast valid; a class derived
                // from SpineBehaviour is passed over.
                m_spine.Set(static_cast<SpineBehaviour*>(behaviour));
                break;
            }
}

void SpineRenderBehaviour::Render()
{
    const GameObject* owner = GetOwner();
    if (!owner || !Frustum::Instance()->IsRectVisible(owner->GetSizeRect()))
        return;
    IRenderWorld* world = IRenderWorld::Current();
    if (!world)
        return;
    // The world answers for its hidden cells as the light sources' world.
    const vec2i& cell = GetTransform()->GetCell();
    // A world that is not an ILightWorld has no hidden cells to ask about, so the skeleton is
    // drawn there.
    if (const auto* cells = dynamic_cast<const ILightWorld*>(world); cells && cells->IsLightCellHidden(cell.x, cell.y))
        return;
    SpineBehaviour* spine = m_spine.Get();
    if (!spine || !spine->GetSpineEntity())
        return;

    const vec2f& position = GetTransform()->GetPosition();
    const Color3i light = world->GetRenderLight(position);
    // The light carries no alpha, so 255 is supplied as a full one.
    const Color4i tint =
        Color4i::Multiply(SpineBehaviour::ToBytes(spine->GetColour()), Color4i(light.r, light.g, light.b, 255));
    const IRenderWorld::View view = world->GetRenderView();
    const float cellSize = static_cast<float>(view.cellSize);
    const float zoom = Scale::GetZoom();
    // The offset is turned from cells into world units before the zoom scales the whole sum. With
    // camera -100, position 300, offset 0.5, cell size 64 and zoom 2, the coordinate is (-100 +
    // 300 + 32) * 2 = 464.
    const vec2f point((view.cameraOffset.x + position.x + m_offset.x * cellSize) * zoom,
                      (view.cameraOffset.y + position.y + m_offset.y * cellSize) * zoom);
    // The captured Ref holds the skeleton until the layer is drawn, while point, zoom and tint
    // stay as computed here.
    PushFnDrawer(
        m_drawOrder,
        [entity = Ref<SpineAnimationEntity>(spine->GetSpineEntity()), point, zoom]() {
            entity->SetScale(zoom);
            entity->Draw(point, false, 0.0f);
        },
        tint);
}

SpineAnimationEntity* SpineRenderBehaviour::GetSpineEntity() const
{
    SpineBehaviour* spine = m_spine.Get();
    return spine ? spine->GetSpineEntity() : nullptr;
}

SpineBehaviour* SpineRenderBehaviour::GetSpineBehaviour() const { return m_spine.Get(); }
