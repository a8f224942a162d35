// Placed entities in the frame: the visibility and hiding tests, the colour and the pictures.
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/ItemEntityDrawer.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Animator.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/render/qoMPImage.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCell.h"
#include "core/Color4i.h"
#include "core/Random.h"
#include "framework/engDraw.h"
#include "framework/engParticleEmitterRef.h"
#include "framework/engParticleManager.h"
#include "framework/layout/engLayout.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace
{
// The layer of the pictures after the first of a template drawn whole.
constexpr int32_t kExtraPicturesLayer = 88;
// The far-zoom marker: its layer, its picture's size on screen and its background's, and the zooms
// below which it shows (the second in a biome game).
constexpr int32_t kMiniIconLayer = 98;
constexpr float kMiniIconPixels = 40.0f;
// The cell the box's pivot is measured by, whatever the world's cell size.
constexpr float kPivotCellSize = 60.0f;
constexpr float kMiniIconBackground = 1.3f;
constexpr float kMiniIconZoom = 0.37f;
constexpr float kMiniIconZoomBiome = 0.45f;

int32_t Channel(float value)
{
    // NaN counts as 0.
    const float scaled = value * 255.0f;
    return scaled > 0.0f ? static_cast<int32_t>(std::min(scaled, 255.0f)) : 0;
}

float CellSizeOf(const World* world)
{
    const int32_t size = world ? world->GetCellSize() : 0;
    return static_cast<float>(size > 0 ? size : 60);
}
} // namespace

bool ItemEntity::Draw(const vec2f& offset)
{
    // The view test takes the size rectangle where the entity stands now.
    SyncSizeToTransform();
    if (GetFirstFlag() == 0 || !IsVisible())
        return false;
    if (m_item && m_item->HasProperty(Prop_draw_image_as_mini) && DrawMiniIcon(offset, 0))
        return true;
    World* world = GetWorld();
    const vec2i& cell = GetCellPos();
    if (world && world->IsGameWorld() && m_hideInHidden)
        if (const WorldCell* c = world->GetCell(cell.x, cell.y); c && (c->flags & CellFlags::kHidden))
            return false;
    Color4i colour(Channel(m_colour[0]), Channel(m_colour[1]), Channel(m_colour[2]), Channel(m_colour[3]));
    if (m_lit && world)
    {
        const Color3i light = world->GetLightAtCell(CellPos{cell.x, cell.y}, 0, -1);
        colour = Color4i(colour.r * light.r / 255, colour.g * light.g / 255, colour.b * light.b / 255, colour.a);
    }
    ::Render* render = ::Render::Instance();
    const Item* item = m_item.Get();
    const bool whole = item && (item->HasProperty(Prop_draw_all) || (item->drawToChunks && !item->images.empty()));
    if (!whole)
    {
        render->PushDrawer(GetDrawLayer(), render->NewDrawer<ItemEntityDrawer>(offset, 0, this), colour);
        QueueMoreDrawers(offset, colour);
        return true;
    }
    // The pictures go straight into the layers, each centred on the entity's position.
    const float half = CellSizeOf(world) * 0.5f;
    const vec2f position = GetTransform()->GetPosition() + offset;
    const size_t count = item->HasProperty(Prop_draw_all) ? item->images.size() : 1;
    for (size_t i = 0; i < count && i < item->images.size(); ++i)
    {
        qoMPImage* image = item->images[i].Get();
        image->Precache();
        const vec2f size(static_cast<float>(image->GetSize().x), static_cast<float>(image->GetSize().y));
        vec2f topLeft = position - size * 0.5f;
        if (item->alignDown)
            topLeft.y += half - size.y * 0.5f;
        render->PushImage(i == 0 ? GetDrawLayer() : kExtraPicturesLayer, topLeft, size, item->HasProperty(Prop_mirrorx),
                          image, true, m_angle, colour);
    }
    return true;
}

bool ItemEntity::PrecacheMedia()
{
    Item* item = m_item.Get();
    if (!item || !m_hasTemplate)
        return false;
    if (m_mediaMade)
        return true;
    // The box stands on the bottom of the entity's cell: its pivot lies half a cell above its
    // bottom edge.
    if (const float height = GetSizeRect().GetHeight(); height > 0.0f)
        GetSizeRect().SetPivot(0.5f, 1.0f - (kPivotCellSize * 0.5f) / height);
    m_mediaMade = 1;
    // A template whose own media fail leaves the entity unloaded until its template is set again.
    if (!item->Precache())
    {
        m_hasTemplate = 0;
        m_mediaMade = 0;
        return false;
    }
    if (!item->layout.empty())
    {
        m_layout = std::make_shared<engLayout>(std::string(item->layout));
        const engLayoutObject* root = m_layout->IsLoaded() ? m_layout->GetRoot() : nullptr;
        if (!root)
            m_layout.reset();
        else
        {
            // Started: its pictures made and its first update run.
            m_layout->LoadAll();
            m_layoutSize = root->GetSize();
            m_areaObject = m_layout->FindByName("area");
            // Every object keeps its own colour, which the drawing colour tints at each draw.
            m_layout->ForEachObject(
                [](engLayoutObject* object, void* data) {
                    static_cast<ItemEntity*>(data)->m_layoutColours.emplace_back(object, *object->GetColor());
                    return true;
                },
                this);
        }
    }
    // The effect plays only in a world in play, not while the editor edits it.
    if (const World* world = GetWorld(); world && world->IsGameWorld() && !item->effect.empty())
        if (engParticleManager* particles = engParticleManager::Instance())
        {
            m_effect.reset(particles->GetEmitter(std::string(item->effect)));
            if (m_effect)
                m_effect->Start(GetTransform()->GetPosition());
        }
    // The frame animation, else the skeleton.
    [&] {
        if (!item->animation.empty())
        {
            // The player kept for the kind when the entity took its template: the first draw of a
            // dropped item makes no pictures.
            if (Animator* animator = Animator::InstanceIfExists())
                m_frameAnimation = animator->TakeEntityByName(HashString(item->animation));
            if (m_frameAnimation)
                m_frameAnimation->Play(true);
            return;
        }
        if (item->spine.empty())
            return;
        SpineAnimator* skeletons = SpineAnimator::InstanceIfExists();
        SpineAnimation* resource = skeletons ? skeletons->FindResource(HashString(item->spine)) : nullptr;
        Ref<SpineAnimationEntity> instance;
        if (resource)
            instance = skeletons->CreateEntityFromResource(resource, 0);
        if (!instance)
            return;
        // The skin: the template's, else the "skin" of the block type the entity stands for.
        String skin = item->spineSkin;
        if (skin.empty())
            if (const World* world = GetWorld())
                if (const BlockType* type = world->GetBlockType(m_blockIndex >= 0 ? m_blockIndex : item->blockIndex))
                    skin = type->properties.GetString(Prop_skin);
        if (!skin.empty())
            instance->SetSkinByName(std::string_view(skin));
        m_skeleton = new SpineAniWrapper(instance.Get(), item->spineAni);
        if (item->HasProperty(Prop_item_part_lighting))
            m_skeleton->SetWorldLit(true);
        m_skeleton->Play(true);
        instance->Update(0.0f, true);
        // The owner's colour on the named slots: this player's in a game of the second network
        // layer, else one of the five drawn at random.
        if (item->HasProperty(Prop_user_color_slot))
        {
            if (m_ownerColour == -1)
                m_ownerColour =
                    NetworkHelper::IsHlkGameRunning() ? NetworkHelper::GetLocalPlayerIndex() : Random::Int(5);
            ColourUserSlots();
        }
    }();
    // The title of the resource the entity stands for, as a tooltip at its cell.
    if (item->HasProperty(Prop_show_title_tooltip) && s_titleTooltip)
        if (const VoduvResource* resource = GetYieldedResource())
            s_titleTooltip(GetCellPos(), &resource->title);
    // Equal entities do not move in step.
    RandomizeAnimationTime();
    return true;
}

void ItemEntity::DrawSkeletonFacing(SpineAniWrapper& skeleton, float dx, float dy, bool facingLeft)
{
    const Item* item = GetItem();
    const bool mirrored = (item && item->HasProperty(Prop_mirrorx)) != facingLeft;
    const vec2f position = GetTransform()->GetPosition() + vec2f(dx, dy);
    skeleton.Draw(position + vec2f(0.0f, static_cast<float>(GetTransform()->GetCellSize()) * 0.5f), 1.0f, mirrored,
                  static_cast<int32_t>(GetAngle()));
}

void ItemEntity::DrawImage(float dx, float dy, int32_t index)
{
    const Item* item = m_item.Get();
    if (GetFirstFlag() == 0 || !PrecacheMedia())
        return;
    const vec2f position = GetTransform()->GetPosition() + vec2f(dx, dy);
    const bool mirrored = item->HasProperty(Prop_mirrorx);
    if (m_layout)
        DrawLayout(position);
    else if (m_frameAnimation)
        m_frameAnimation->Draw(position, 1.0f, mirrored, static_cast<int32_t>(m_angle));
    else if (m_skeleton)
        m_skeleton->Draw(position + vec2f(0.0f, CellSizeOf(GetWorld()) * 0.5f), 1.0f, mirrored,
                         static_cast<int32_t>(m_angle));
    else if (!item->drawToChunks && index >= 0 && static_cast<size_t>(index) < item->images.size())
    {
        qoMPImage* image = item->images[static_cast<size_t>(index)].Get();
        if (image->Precache())
        {
            const vec2f size(static_cast<float>(image->GetSize().x), static_cast<float>(image->GetSize().y));
            SetSize(size.x, size.y);
            vec2f centre = position;
            if (item->alignDown)
                centre.y += CellSizeOf(GetWorld()) * 0.5f - size.y * 0.5f;
            ::Render::DrawImageNowAt(centre, size, mirrored, m_angle, image, true);
        }
    }
    DrawEffect(dx, dy);
}

vec2f ItemEntity::GetLayoutAnchor()
{
    vec2f anchor = GetTransform()->GetPosition();
    if (PrecacheMedia() && m_layout && m_item->alignDown)
    {
        const float larger = std::max(m_layoutSize.x, m_layoutSize.y);
        const float scale = larger > 0.0f ? m_item->size.x / larger : 1.0f;
        anchor.y += CellSizeOf(GetWorld()) * 0.5f - m_layoutSize.y * scale * 0.5f;
    }
    return anchor;
}

vec2f ItemEntity::LayoutToWorld(const vec2f& layoutPoint)
{
    const vec2f anchor = GetLayoutAnchor();
    const float larger = m_layout ? std::max(m_layoutSize.x, m_layoutSize.y) : 0.0f;
    const float scale = larger > 0.0f ? m_item->size.x / larger : 1.0f;
    return (anchor + layoutPoint * scale) * Scale::GetZoom();
}

bool ItemEntity::HitTest(const vec2f& point)
{
    if (!PrecacheMedia() || !m_layout || !m_areaObject)
        return GetTransform()->GetSize().Contains(point);
    // The layout placed as it is drawn, at zoom 1: its objects stand in world units.
    const float larger = std::max(m_layoutSize.x, m_layoutSize.y);
    m_layout->SetScale(larger > 0.0f ? m_item->size.x / larger : 1.0f);
    m_layout->SetPosition(GetLayoutAnchor());
    m_layout->Update(0.0f);
    return m_areaObject->GetBounds().Contains(point);
}

void ItemEntity::DrawLayout(const vec2f& position)
{
    const float larger = std::max(m_layoutSize.x, m_layoutSize.y);
    const float scale = larger > 0.0f ? m_item->size.x / larger : 1.0f;
    vec2f centre = position;
    if (m_item->alignDown)
        centre.y += CellSizeOf(GetWorld()) * 0.5f - m_layoutSize.y * scale * 0.5f;
    const float z = Scale::GetZoom();
    m_layout->SetScale(scale * z);
    m_layout->SetPosition(centre * z);
    // The objects take the new placement.
    m_layout->Update(0.0f);
    const Color4i tint = engDraw::Instance()->GetColor();
    for (const auto& [object, own] : m_layoutColours)
        object->SetColor(
            Color4i(own.r * tint.r / 255, own.g * tint.g / 255, own.b * tint.b / 255, own.a * tint.a / 255));
    // The "Hint" object shows while the entity's hover is on and the pointer is over it.
    if (engLayoutObject* hint = m_layout->FindByName("Hint"))
        hint->SetVisible(m_hoverEnabled && m_hovered);
    m_layout->Draw();
}

void ItemEntity::ReleaseMedia()
{
    m_areaObject = nullptr;
    m_layoutColours.clear();
    m_layout.reset();
    m_frameAnimation = nullptr;
    m_skeleton = nullptr;
    m_effect.reset();
    m_mediaMade = 0;
    m_hasTemplate = m_item ? 1 : 0;
}

void ItemEntity::DrawEffect(float dx, float dy)
{
    if (!m_effect || !m_effectShown)
        return;
    // The emitter lives in world units; the view offset and the zoom map it to the screen.
    const vec2f& position = GetTransform()->GetPosition();
    if (m_emitterFollows)
        m_effect->SetPosition(position);
    if (!m_effect->IsActive())
        m_effect->Start(position);
    m_effect->SetUniformScale(m_item->effectScale);
    m_effect->SetAlpha(static_cast<float>(engDraw::Instance()->GetColor().a) / 255.0f);
    const float z = Scale::GetZoom();
    m_effect->DrawTransformed(engMatrix(z, 0.0f, dx * z, 0.0f, z, dy * z, 0.0f, 0.0f, 1.0f));
}

bool ItemEntity::DrawMiniIcon(const vec2f& offset, int32_t variant)
{
    if (variant != 0 && variant != 1)
        return false;
    World* world = GetWorld();
    const vec2i& cell = GetCellPos();
    if (world)
        if (const WorldCell* c = world->GetCell(cell.x, cell.y); c && (c->flags & CellFlags::kHidden))
            return false;
    const float z = Scale::GetZoom();
    if (!(z > 0.0f) || !(z < kMiniIconZoom || (GameSession::IsBiome() && z <= kMiniIconZoomBiome)))
        return false;
    const Item* item = m_item.Get();
    qoMPImage* image = item && !item->images.empty() ? item->images.front().Get() : nullptr;
    if (!image || !image->Precache())
        return false;
    const vec2i own = image->GetSize();
    const float larger = static_cast<float>(std::max(own.x, own.y));
    if (larger <= 0.0f)
        return false;
    const float icon = kMiniIconPixels / z;
    const float side = kMiniIconBackground * icon;
    const vec2f centre = GetTransform()->GetPosition() + offset;
    ::Render* render = ::Render::Instance();
    const Color4i white(255, 255, 255, 255);
    render->PushSquareTexture(kMiniIconLayer, centre - vec2f(side, side) * 0.5f, side,
                              world ? world->GetMiniMarkerImage(variant) : -1, white);
    const vec2f size(static_cast<float>(own.x) * icon / larger, static_cast<float>(own.y) * icon / larger);
    render->PushTexture(kMiniIconLayer, centre - size * 0.5f, size, false, image->GetHandle(), true, 0.0f, white);
    return true;
}

void ItemEntity::DrawTemplatePreview(Item* item, float x, float y)
{
    if (!item || !item->precacheEnabled)
        return;
    item->Precache();
    if (!item->precacheEnabled)
        return;
    item->LoadLayout();
    const float half = CellSizeOf(CurrentWorld) * 0.5f;
    const vec2f point(x, y);
    if (engLayout* layout = item->GetLoadedLayout(); layout && layout->GetRoot())
    {
        // The template's size, or the layout's own when the template gives none.
        const vec2f own =
            item->layoutSize.x > 0.0f || item->layoutSize.y > 0.0f ? item->layoutSize : layout->GetRoot()->GetSize();
        const float larger = std::max(own.x, own.y);
        const float scale = larger > 0.0f ? item->size.x / larger : 1.0f;
        vec2f centre = point;
        if (item->alignDown)
            centre.y += half - own.y * scale * 0.5f;
        const float z = Scale::GetZoom();
        layout->SetScale(scale * z);
        layout->SetPosition(centre * z);
        layout->Update(0.00001f);
        layout->Draw();
        return;
    }
    const size_t count =
        item->HasProperty(Prop_draw_all) ? item->images.size() : std::min<size_t>(1, item->images.size());
    for (size_t i = 0; i < count; ++i)
    {
        qoMPImage* image = item->images[i].Get();
        if (!image->Precache())
            continue;
        const vec2f size(static_cast<float>(image->GetSize().x), static_cast<float>(image->GetSize().y));
        vec2f centre = point;
        if (item->alignDown)
            centre.y += half - size.y * 0.5f;
        ::Render::DrawImageNowAt(centre, size, item->HasProperty(Prop_mirrorx), 0.0f, image, true);
    }
}

bool ItemEntity::SwitchFrameAnimation(const HashString& name)
{
    Animator* animator = Animator::InstanceIfExists();
    Ref<AnimationEntity> next = animator ? animator->CreateEntityByName(name) : nullptr;
    if (!next)
        return false;
    m_frameAnimation = next;
    m_frameAnimation->Play(true);
    return true;
}
