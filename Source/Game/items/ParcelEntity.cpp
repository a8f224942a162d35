// Supply parcels: the parachute's descent, landing and opening, and their record.
#include "Source/Game/items/ParcelEntity.h"

#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/render/qoMPImage.h"
#include "Source/Game/world/World.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "core/RecordIo.h"
#include "core/SaveVersion.h"
#include "framework/engDraw.h"

#include <cmath>
#include <numbers>

// Runs a parcel's descent under one of two parachutes, draws both parts and keeps the contents in
// the save record. SetItem decides the kind: with a skeleton, Update follows its landing
// animation; without one, a small state machine sways, rights and slides the template's second
// picture. Both paths go from falling to touched ground to opened, and DrawImage reads the angle,
// slide and alpha they leave behind. Open is separate from this: it removes the parcel and drops
// the contents.
REGISTER_GAME_OBJECT(ParcelEntity)

namespace
{
float ParcelCellSize(const World* world)
{
    // Without a world, or with a cell size of 0 or less, 60 units stand in.
    const int32_t size = world ? world->GetCellSize() : 0;
    return static_cast<float>(size > 0 ? size : 60);
}

// A resource named by an id of an older save: its name hash in the low 32 bits.
int32_t ParcelResourceOfId(uint64_t id)
{
    const VoduvResource* resource = VoduvResource::FindBySaveHash(static_cast<uint32_t>(id));
    return resource ? resource->index : -1;
}
} // namespace

ParcelEntity::ParcelEntity()
{
    SetDrawLayer(kDrawLayer);
    // A draw of 0 or 1 becomes -1 or 1, the side of the first swing.
    m_swayDirection = static_cast<int8_t>(2 * Random::Int(2) - 1);
    SetAcceleration(vec2f(0.0f, kFallAcceleration));
    SetMaxFallSpeed(kParachuteSpeed);
}

ParcelEntity::~ParcelEntity() = default;

void ParcelEntity::SetItem(Item* item)
{
    DynamicItemEntity::SetItem(item);
    // Cleared first, so a template without a usable skeleton falls back to the picture parachute
    // instead of keeping the previous one.
    m_parachute = nullptr;
    if (!item)
        return;
    const String spine = item->GetParam(HashString("parachute_spine"));
    SpineAnimator* skeletons = spine.empty() ? nullptr : SpineAnimator::InstanceIfExists();
    SpineAnimation* resource = skeletons ? skeletons->FindResource(HashString(spine)) : nullptr;
    if (!resource)
        return;
    m_parachute = skeletons->CreateEntityFromResource(resource, 0);
    if (m_parachute)
        m_parachute->SetAnimationByName(item->GetParam(HashString("parachute_idle")), true);
}

bool ParcelEntity::CellBelowBlocked() const
{
    const World* world = const_cast<ParcelEntity*>(this)->GetWorld();
    // Without a world nothing counts as ground, so this test never ends the descent.
    if (!world)
        return false;
    const CellPos c = world->PointToCell(GetTransform()->GetPosition());
    return world->IsCellBlockedAt(c.x, c.y + 1);
}

void ParcelEntity::Update(float dt)
{
    DynamicItemEntity::Update(dt);
    if (m_parachute)
        UpdateSkeletonParachute(dt);
    else
        UpdatePictureParachute(dt);
}

void ParcelEntity::UpdateSkeletonParachute(float dt)
{
    m_parachute->Update(dt, true);
    if (!m_touchedGround)
    {
        if (!CellBelowBlocked())
            return;
        m_touchedGround = 1;
        // The parachute no longer brakes: the limit rises from 30 to 999 for whatever fall is
        // left.
        SetMaxFallSpeed(kFreeFallSpeed);
        m_parachute->SetAnimationByName(GetItem()->GetParam(HashString("parachute_land")), false);
        return;
    }
    // Asked from the next update on, after the landing animation has been started, so the idle
    // animation's state is not mistaken for its end.
    if (!m_opened && m_parachute->IsAnimationFinished())
    {
        m_parachute->ClearTracks();
        m_opened = 1;
    }
}

bool ParcelEntity::StepMotion(float dt)
{
    if (m_motion == Motion::None)
        return false;
    m_motionTime += dt;
    const float halfPi = std::numbers::pi_v<float> * 0.5f;
    switch (m_motion)
    {
    case Motion::Sway:
    {
        // The swing rises as a sine and returns as a cosine. To the right side (direction 1) the
        // angle is about 11.3 degrees at 0.75 seconds, 16 at 1.5, about 11.3 again at 2.25 and 0
        // at 3; then the direction flips for the next swing.
        const float full = kSwayDegrees * static_cast<float>(m_swayDirection);
        if (m_motionTime < kSwayHalf)
            m_angle = full * std::sin(m_motionTime / kSwayHalf * halfPi);
        else if (m_motionTime < 2.0f * kSwayHalf)
            m_angle = full * std::cos((m_motionTime - kSwayHalf) / kSwayHalf * halfPi);
        else
        {
            m_angle = 0.0f;
            m_motion = Motion::None;
            m_swayDirection = static_cast<int8_t>(-m_swayDirection);
        }
        break;
    }
    case Motion::Upright:
        // Shrinks linearly from the angle held at touchdown: 12 degrees become 9 after a quarter
        // of a second.
        m_angle = m_uprightFrom * std::max(0.0f, 1.0f - m_motionTime / kUprightSeconds);
        if (m_motionTime >= kUprightSeconds)
            m_motion = Motion::None;
        break;
    case Motion::Slide:
    {
        // Halfway through, with a cell size of 60, the parachute is 30 units down and at alpha
        // 0.5.
        const float t = std::min(m_motionTime / kSlideSeconds, 1.0f);
        m_slide = ParcelCellSize(GetWorld()) * t;
        m_alpha = 1.0f - t;
        if (m_motionTime >= kSlideSeconds)
            m_motion = Motion::None;
        break;
    }
    case Motion::None: break;
    }
    // Also true in the step that ends a motion, so the next sway starts one update later.
    return true;
}

void ParcelEntity::UpdatePictureParachute(float dt)
{
    const bool running = StepMotion(dt);
    if (!m_touchedGround)
    {
        if (!running && m_motion == Motion::None)
        {
            m_motion = Motion::Sway;
            m_motionTime = 0.0f;
        }
        // Either sign of ground cuts a sway short, wherever the swing stands.
        if (!IsLanded() && !CellBelowBlocked())
            return;
        m_touchedGround = 1;
        // The angle is kept so that the righting starts from it without a jump.
        m_uprightFrom = m_angle;
        m_motion = Motion::Upright;
        m_motionTime = 0.0f;
        return;
    }
    // Waits for the righting to finish. The opened mark is set as the slide begins, not when it
    // ends.
    if (IsLanded() && m_motion == Motion::None && !m_opened)
    {
        m_opened = 1;
        m_motion = Motion::Slide;
        m_motionTime = 0.0f;
    }
}

void ParcelEntity::DrawImage(float dx, float dy, int32_t index)
{
    (void)index;
    const Item* item = GetItem();
    if (GetFirstFlag() == 0 || !item)
        return;
    const vec2f position = GetTransform()->GetPosition() + vec2f(dx, dy);
    const float zoom = Scale::GetZoom();
    vec2f parcelAt = position;
    if (m_parachute)
    {
        const float scale = GetParam(HashString("scale"), 1.0f);
        m_parachute->SetScale(zoom);
        // The skeleton is placed in zoomed coordinates, while the parcel below hangs from its
        // "end" bone, added to the unzoomed position.
        const vec2f at = position * zoom - vec2f(0.0f, 5.0f - item->size.y * scale * 0.5f);
        m_parachute->Draw(at, false, 0.0f);
        parcelAt = position + m_parachute->GetBonePosition("end", 1, 1.0f);
    }
    else if (item->images.size() >= 2 && !(m_opened && m_motion == Motion::None))
    {
        qoMPImage* chute = item->images[1].Get();
        if (chute->Precache() && chute->GetSize().x > 0)
        {
            // Makes the parachute 1.3 times as wide as the entity's rectangle. A rectangle of 60
            // and a picture of 120 give 0.65, so it is drawn 78 wide and raised by 45.5 units.
            const float s = GetSizeRect().GetWidth() / static_cast<float>(chute->GetSize().x) * 1.3f;
            const vec2f size(static_cast<float>(chute->GetSize().x) * s, static_cast<float>(chute->GetSize().y) * s);
            engDraw* draw = engDraw::Instance();
            const Color4i given = draw->GetColor();
            draw->SetColor(
                Color4i(given.r, given.g, given.b, static_cast<int32_t>(static_cast<float>(given.a) * m_alpha)));
            ::Render::DrawImageNowAt(position + vec2f(0.0f, m_slide - 70.0f * s), size, false, m_angle, chute, true);
            // Restores the colour, otherwise the parcel drawn next would fade along with its
            // parachute.
            draw->SetColor(given);
        }
    }
    if (item->images.empty())
        return;
    qoMPImage* image = item->images[0].Get();
    if (!image->Precache())
        return;
    const vec2f size(static_cast<float>(image->GetSize().x), static_cast<float>(image->GetSize().y));
    vec2f centre = parcelAt;
    // Puts the picture's lower edge half a cell below the point: with a cell of 60 and a height of
    // 40 the centre moves down 10, and 10 + 20 = 30.
    centre.y += ParcelCellSize(GetWorld()) * 0.5f - size.y * 0.5f;
    ::Render::DrawImageNowAt(centre, size, false, m_angle, image, true);
}

void ParcelEntity::SaveState(IByteStream& stream)
{
    RecordIo io = RecordIo::Writer(stream);
    int32_t count = static_cast<int32_t>(m_contents.size());
    io.Int(count);
    for (int32_t content : m_contents)
    {
        // Names are written rather than indices, so a record does not depend on the order of the
        // resource table. LoadState has to read the fields in this same order.
        String name = VoduvResource::GetNameTextAt(content);
        io.Text(name);
    }
    io.Byte(m_opened);
    DynamicItemEntity::SaveState(stream);
}

bool ParcelEntity::LoadState(IByteStream& stream)
{
    const int version = FileUtils::GetLoadVersion();
    RecordIo io = RecordIo::Reader(stream);
    m_contents.clear();
    // Unknown resources arrive as -1 and are left out, so the list may end up shorter than the
    // stored count.
    auto keep = [this](int32_t resource) {
        if (resource >= 0)
            m_contents.push_back(resource);
    };
    if (version < SaveVersion::kParcelContentList)
    {
        int64_t id = 0;
        if (!io.Int64(id).Ok())
            return false;
        keep(ParcelResourceOfId(static_cast<uint64_t>(id)));
    }
    else
    {
        int32_t count = 0;
        // The fewest bytes an entry can take, 8 for an id and 4 for a name, lets CountFits refuse
        // a count the stream cannot hold before the loop starts.
        const size_t least = version < SaveVersion::kNamesNotHashes ? 8 : 4;
        if (!io.Int(count).Ok() || !FileUtils::CountFits(stream, count, least))
            return false;
        for (int32_t i = 0; i < count; ++i)
        {
            if (version < SaveVersion::kNamesNotHashes)
            {
                int64_t id = 0;
                if (!io.Int64(id).Ok())
                    return false;
                keep(ParcelResourceOfId(static_cast<uint64_t>(id)));
                continue;
            }
            String name;
            if (!io.Text(name).Ok())
                return false;
            const VoduvResource* resource = VoduvResource::FindByName(HashString(name));
            keep(resource ? resource->index : -1);
        }
    }
    if (!io.Byte(m_opened).Ok())
        return false;
    return DynamicItemEntity::LoadState(stream);
}

bool ParcelEntity::Open()
{
    if (GetFlag())
        return false;
    // Comes before the world check, so a parcel without a world is still removed and the click
    // still counts as taken.
    MarkRemoved();
    World* world = GetWorld();
    if (!world)
        return true;
    const vec2i& cell = GetCellPos();
    std::vector<DynamicEntity*> made;
    for (int32_t content : m_contents)
        world->DropResourceAtCell(made, cell.x, cell.y, content);
    // Drops are made ready only after all the contents have been dropped.
    for (DynamicEntity* entity : made)
        entity->SetReady(true);
    return true;
}
