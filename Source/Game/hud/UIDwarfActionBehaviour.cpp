// The action icon over a dwarf.
#include "Source/Game/hud/UIDwarfActionBehaviour.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/FnDrawer.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/IRenderWorld.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SpineAnimator.h"
#include "core/TextFormat.h"
#include "framework/engDraw.h"
#include "framework/engFont.h"
#include "framework/engFontManager.h"
#include "framework/engTextConv.h"

// Shows a tinted skeleton icon and an optional caption over a dwarf. The setters only store state
// and mark it dirty; Update later turns the action into a skin, and Render queues Draw, which
// reads the text and the visibility flags when the layer is drawn. Awake must run first, since
// without an entity neither Update nor Render does anything.
REGISTER_GAME_BEHAVIOUR(UIDwarfActionBehaviour)

namespace
{
// The position in this table is the action id, so reordering the names changes which icon each
// action shows.
constexpr const char* kSkins[UIDwarfActionBehaviour::kActionCount] = {
    "arrow", "attack", "build", "command", "cut", "dig", "eat", "pick_up", "sleep", "to_base", "to_chest", "train"};
} // namespace

const char* UIDwarfActionBehaviour::SkinOf(int32_t actionId)
{
    // The range test also catches -1, the id before the first SetAction.
    return actionId >= 0 && actionId < kActionCount ? kSkins[actionId] : nullptr;
}

vec2f UIDwarfActionBehaviour::TextPosition(const vec2f& iconPoint, const vec2i& textSize, int32_t actionId)
{
    // For a point (200, 300) and a text of 100 by 20, action 3 gives (200 - 20, 300 - 4 - 90) =
    // (180, 206); action 0 gives (180, 256).
    const float lift = actionId == 0 ? -40.0f : -90.0f;
    return vec2f(iconPoint.x - static_cast<float>(textSize.x) * kTextScale / 2.0f,
                 iconPoint.y - static_cast<float>(textSize.y) * kTextScale / 2.0f + lift);
}

void UIDwarfActionBehaviour::Awake()
{
    m_offset = GetParam(HashString("offset")).ToVec2f(',', vec2f(0.0f, -40.0f));
    m_colour = {0.45f, 0.85f, 0.3f, 1.0f};
    m_entity = nullptr;
    m_entity = SpineAnimator::Instance()->CreateEntity(HashString(GetParam(HashString("spine"))), 1);
    if (m_entity)
        m_entity->SetAnimationByName(GetParam(HashString("ani")), true);
}

void UIDwarfActionBehaviour::Update(float dt)
{
    if (!m_entity)
        return;
    // The icon decides visibility itself, below: the flag of the last update says whether it
    // advances, and off screen it stands still.
    if (!m_entity->IsOffScreen())
        m_entity->Update(dt, true);
    const GameObject* owner = GetOwner();
    m_entity->SetOffScreen(!owner || !Frustum::Instance()->IsRectVisible(owner->GetSizeRect()));
    // While the icon is hidden the dirty mark stays, so an action set meanwhile gets its skin in
    // the first update after it is shown. The mark is cleared even for an id without a skin, which
    // keeps the previous one.
    if (m_dirty && m_visible)
    {
        if (const char* skin = SkinOf(m_actionId))
            m_entity->SetSkinByName(String(skin));
        m_dirty = false;
    }
}

void UIDwarfActionBehaviour::Render()
{
    if (!m_entity)
        return;
    vec2f cameraOffset(0.0f, 0.0f);
    if (const IRenderWorld* world = IRenderWorld::Current())
        cameraOffset = world->GetRenderView().cameraOffset;
    const vec2f& position = GetTransform()->GetPosition();
    const float zoom = Scale::GetZoom();
    // The offset is added before the zoom and grows with it: at zoom 2 an offset of -40 moves the
    // icon 80 screen units.
    const vec2f point(zoom * (cameraOffset.x + position.x + m_offset.x),
                      zoom * (cameraOffset.y + position.y + m_offset.y));
    // The point is fixed now, but the rest is read through this, so the behaviour must outlive the
    // queued call.
    PushFnDrawer(
        kOverlayLayer, [this, point]() { Draw(point); }, ToBytes(m_colour));
}

void UIDwarfActionBehaviour::Draw(const vec2f& point) const
{
    engDraw* draw = engDraw::Instance();
    engFontManager* fonts = engFontManager::Instance();
    // The caption uses font 1, so at least two fonts must be loaded; otherwise just the icon is
    // drawn.
    if (m_showText && fonts->GetFontCount() > 1)
        if (engFont* font = fonts->GetFont(1))
        {
            const vec2i size = font->GetTextSize(m_wideText);
            const vec2f at = TextPosition(point, size, m_actionId);
            const vec2f scale(kTextScale, kTextScale);
            // The black outline goes first, at the same place and scale, so that the coloured text
            // lies on top of it.
            draw->SetColorRGBA(0, 0, 0, 255);
            DrawTextOutline(*font, at, std::u16string_view(m_wideText), 0.0f, scale, 1.0f);
            draw->SetColor(ToBytes(m_colour));
            font->DrawText(at, std::u16string_view(m_wideText), 0.0f, scale);
        }
    if (m_visible && m_entity)
    {
        draw->SetColor(ToBytes(m_colour));
        m_entity->SetScale(1.0f);
        m_entity->Draw(point);
    }
}

void UIDwarfActionBehaviour::SetAction(int32_t actionId)
{
    // Setting the same id again leaves the mark alone, so a caller may repeat it every frame
    // without a new skin change.
    if (actionId != m_actionId)
        m_dirty = true;
    m_actionId = actionId;
}

void UIDwarfActionBehaviour::SetText(const String& text)
{
    m_text = text;
    m_wideText = engTextConv::Instance()->ToWide(std::string_view(text.c_str(), text.size()));
}

void UIDwarfActionBehaviour::SetVisible(bool visible)
{
    if (visible != m_visible)
        m_dirty = true;
    m_visible = visible;
}

void UIDwarfActionBehaviour::SetShowText(bool show)
{
    if (show != m_showText)
        m_dirty = true;
    m_showText = show;
}
