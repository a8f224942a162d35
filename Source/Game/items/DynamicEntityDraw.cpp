// A dropped resource in the frame: its glow, the marker of a drop guarded for its owner, its
// resource's icon where it lies, and the icon of what a pack holds most of beside it.
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Sprite.h"
#include "Source/Game/render/qoMPImage.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/WorldCell.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/Color4i.h"
#include "framework/engDraw.h"

#include <algorithm>
#include <cmath>

namespace
{
// The contents' icon: this far right of the entity, its larger side this fraction of the entity's.
constexpr float kContentsShift = 5.0f;
constexpr float kContentsScale = 0.4f;
// The owner marker is this much larger than the entity, blue where this machine decides and red
// on the others.
constexpr float kMarkerMargin = 10.0f;
constexpr Color4i kMarkerAuthority{0, 110, 255, 255};
constexpr Color4i kMarkerPeer{255, 0, 30, 255};

// The image's size scaled so that its larger side is the given side.
vec2f ScaledTo(const qoMPImage& image, float side)
{
    const vec2i own = image.GetSize();
    const float larger = static_cast<float>(std::max(own.x, own.y));
    if (larger <= 0.0f)
        return vec2f(0.0f, 0.0f);
    const float k = side / larger;
    return vec2f(static_cast<float>(own.x) * k, static_cast<float>(own.y) * k);
}

// The resource that the list holds most often, the earliest on a tie; -1 for an empty list.
int32_t MostFrequent(const std::vector<int32_t>& list)
{
    int32_t best = -1;
    size_t bestCount = 0;
    for (size_t i = 0; i < list.size(); ++i)
    {
        const size_t count = static_cast<size_t>(std::count(list.begin(), list.end(), list[i]));
        if (count > bestCount)
            best = list[i], bestCount = count;
    }
    return best;
}
} // namespace

void DynamicEntity::Draw(float dx, float dy)
{
    if (GetFirstFlag() == 0 || m_hidden)
        return;
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    const VoduvResource* resource = world ? world->GetResource(m_resource) : nullptr;
    if (!resource)
        return;
    if (const WorldCell* c = world->GetCell(world->PointToCell(GetTransform()->GetPosition())))
        if (const BlockType* front = world->GetBlockType(c->front))
            if (!front->through && !front->HasProperty(Prop_door))
                return;

    Effecter* effects = Effecter::InstanceIfExists();
    if (m_glow && effects)
        effects->DrawEffect(m_glowEffect);

    float angle = 0.0f;
    if (m_rotateWithVelocity)
    {
        if (m_velocity.x != 0.0f || m_velocity.y != 0.0f)
            m_velocityAngle = std::atan2(m_velocity.y, m_velocity.x) * 180.0f / 3.14159265f;
        angle = m_velocityAngle;
    }
    angle += m_spin;

    const vec2f centre = GetTransform()->GetPosition() + vec2f(dx, dy);
    const float side = std::max(GetSizeRect().GetWidth(), GetSizeRect().GetHeight());
    engDraw* draw = engDraw::Instance();
    // The lifetime's fade tints everything the entity draws.
    const Color4i given = draw->GetColor();
    const Color4i colour(given.r, given.g, given.b, static_cast<int32_t>(static_cast<float>(given.a) * GetFadeAlpha()));
    draw->SetColor(colour);
    if (IsGuardedForOthers())
        if (Sprite* marker = OwnerMarker(); marker && marker->Precache())
        {
            Color4i tint = NetworkHelper::HasAuthority() ? kMarkerAuthority : kMarkerPeer;
            // The fade of the owner's last second.
            if (const Color4i* own = marker->GetColor(); own && marker->IsColorOverridden())
                tint.a = own->a;
            const vec2i size = marker->GetSize();
            const float larger = static_cast<float>(std::max(size.x, size.y));
            if (larger > 0.0f)
            {
                const float k = (side + kMarkerMargin) / larger;
                draw->SetColor(tint);
                ::Render::DrawImageNowPts(centre, vec2f(static_cast<float>(size.x) * k, static_cast<float>(size.y) * k),
                                          false, 0.0f, marker->GetTextureHandle(), true);
                draw->SetColor(colour);
            }
        }

    // A resource that gives light shows its second picture, if it has one, and shines by itself.
    const bool shines = resource->HasProperty(Prop_light);
    qoMPImage* image = resource->GetImage(0);
    if (shines)
        if (qoMPImage* second = resource->GetImage(1))
            image = second;
    if (image && image->Precache())
    {
        const vec2i own = image->GetSize();
        const vec2f size = ScaledTo(*image, std::max(side, static_cast<float>(std::max(own.x, own.y))));
        if (shines)
            draw->SetColor(Color4i(255, 255, 255, 255));
        ::Render::DrawImageNowAt(centre, size, false, angle, image, true);
        if (shines)
            draw->SetColor(colour);
    }
    if (const VoduvResource* content = world->GetResource(MostFrequent(m_contents)))
        if (qoMPImage* icon = content->GetImage(0); icon && icon->Precache())
            ::Render::DrawImageNowAt(centre + vec2f(kContentsShift, 0.0f), ScaledTo(*icon, side * kContentsScale),
                                     false, 0.0f, icon, true);
    if (!m_glow && effects)
        effects->DrawEffect(m_glowEffect);
    draw->SetColor(given);
}
