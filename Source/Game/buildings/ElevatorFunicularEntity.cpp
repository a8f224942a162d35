// The funicular elevator: its shaft, the platform loop and its speed, the rider's platforms, the
// peers' phase, its drawing and its record.
#include "Source/Game/buildings/ElevatorFunicularEntity.h"

#include "Source/Game/buildings/SpineSimplyDrawer.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntityDrawer.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/render/qoMPImage.h"
#include "Source/Game/world/World.h"
#include "core/FileUtils.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "core/RecordIo.h"
#include "core/SaveVersion.h"
#include "framework/engDraw.h"

#include <algorithm>
#include <cmath>

// Runs platforms round a loop, down and back up a shaft one column wide, and answers where their
// floors are. BuildShaft scans down from the top cell and sets the cell list together with
// m_length. Platform positions are not stored: PlatformDepth derives them from m_length and the
// single value m_phase, which Update advances. The speed eases towards a target made of the work
// timer, the item's speed and a correction that OnNetParamReceived takes from a peer's phase. Live
// elevators share one registry, filled by the constructor and emptied by the destructor, which the
// lookups and the shaft scan walk.
REGISTER_GAME_OBJECT(ElevatorFunicularEntity)

namespace
{
// OnSecondTick sends the phase under this hash and OnNetParamReceived compares against it, so the
// name must be the same on all peers.
constexpr uint32_t kParamTape = HashName("NET_PARAM_SYNC_TAPE");
// World units per cell for drawing and for GetPlatformY. GetFloorY and IsCabinCell take the cell
// size from the transform instead, so the two sizes have to agree.
constexpr float kShaftCell = 60.0f;

// A function-local static is built on first use, so the registry exists however early the first
// elevator is constructed.
std::vector<ElevatorFunicularEntity*>& Elevators()
{
    static std::vector<ElevatorFunicularEntity*> s_elevators;
    return s_elevators;
}

// Without a frustum nothing counts as visible, which makes Draw give up early.
bool ShaftCellVisible(const vec2i& cell)
{
    const Frustum* frustum = Frustum::InstanceIfExists();
    return frustum && frustum->IsCellVisible(cell);
}

bool ShaftDetailsOn()
{
    const Scale* scale = Scale::InstanceIfExists();
    return scale && scale->IsDetailVisible();
}

// Scales the light and cuts off the fraction, so 255 at factor 0.5 gives 127. Alpha stays at 255.
Color4i ShaftTint(const Color3i& light, float factor)
{
    return Color4i(static_cast<int32_t>(static_cast<float>(light.r) * factor),
                   static_cast<int32_t>(static_cast<float>(light.g) * factor),
                   static_cast<int32_t>(static_cast<float>(light.b) * factor), 255);
}
} // namespace

ElevatorFunicularEntity::ElevatorFunicularEntity()
{
    Elevators().push_back(this);
    CollisionManager::Add(this);
    SetDrawLayer(kDrawLayer);
}

// Accepts the two rows in either order. The list is filled here without looking at the world, so
// Update does not build it; the next BuildShaft replaces it with what the blocks really allow.
ElevatorFunicularEntity::ElevatorFunicularEntity(int32_t column, int32_t topRow, int32_t bottomRow)
    : ElevatorFunicularEntity()
{
    const int32_t top = std::min(topRow, bottomRow);
    const int32_t bottom = std::max(topRow, bottomRow);
    SetCellXY(column, top);
    for (int32_t y = top; y <= bottom; ++y)
        m_shaft.push_back(vec2i(column, y));
    // Depth is measured between the first and last cell, hence one less than the cell count: rows
    // 5 to 9 are five cells and give a length of 4.
    m_length = static_cast<float>(m_shaft.size()) - 1.0f;
}

ElevatorFunicularEntity::~ElevatorFunicularEntity()
{
    // Undoes what the constructor registered; otherwise the collision manager and the registry
    // would keep pointers to a dead object.
    CollisionManager::Remove(this);
    if (m_workSound)
        m_workSound->Stop(0.0f);
    // The last entry takes the hole.
    std::vector<ElevatorFunicularEntity*>& all = Elevators();
    const auto at = std::find(all.begin(), all.end(), this);
    if (at != all.end())
    {
        *at = all.back();
        all.pop_back();
    }
}

const std::vector<ElevatorFunicularEntity*>& ElevatorFunicularEntity::GetAll() { return Elevators(); }

// Returns the first elevator whose shaft holds the cell, or null. The bounds test is skipped while
// there is no current world.
ElevatorFunicularEntity* ElevatorFunicularEntity::FindAt(const vec2i& cell)
{
    if (const World* world = CurrentWorld; world && !world->IsInside(cell.x, cell.y))
        return nullptr;
    for (ElevatorFunicularEntity* elevator : Elevators())
        if (elevator->IsInShaft(cell))
            return elevator;
    return nullptr;
}

void ElevatorFunicularEntity::OnCellOpened(const vec2i& cell)
{
    // A copy: a rebuild changes no registry, but the list must not move under the walk.
    const std::vector<ElevatorFunicularEntity*> elevators = Elevators();
    // An opened block can lengthen a shaft only if it lies in the same column, at or below the top
    // cell.
    for (ElevatorFunicularEntity* elevator : elevators)
        if (elevator->GetCellPos().x == cell.x && elevator->GetCellPos().y <= cell.y)
            elevator->BuildShaft();
}

// The loop is down plus up, twice the length, and a platform sits at every full spacing. Were the
// spacing 4, a length of 9 would give 18 / 4, cut to 4 platforms, with the remainder left as a
// wider gap before the first one. Zero means the shaft is too short to carry anyone.
int32_t ElevatorFunicularEntity::GetPlatformCount() const
{
    return static_cast<int32_t>(std::trunc(2.0f * m_length / static_cast<float>(kPlatformSpacing)));
}

// A shaft too short for one platform counts as no shaft at all, even at its top cell. Query has no
// such condition.
bool ElevatorFunicularEntity::IsInShaft(const vec2i& cell) const
{
    const vec2i top = GetCellPos();
    if (cell.x != top.x || GetPlatformCount() < 1 || cell.y < top.y)
        return false;
    if (!m_shaft.empty())
        return cell.y <= m_shaft.back().y;
    return cell.y == top.y;
}

CollisionHit ElevatorFunicularEntity::Query(const vec2i& cell) const
{
    const vec2i top = GetCellPos();
    const int32_t cells = static_cast<int32_t>(m_shaft.size());
    // With an empty list the upper bound is one row above the top, so no cell matches.
    if (cell.x == top.x && cell.y >= top.y && cell.y <= top.y + cells - 1)
        return CollisionHit{kShaftHit, 0, 0};
    return CollisionHit{};
}

// Tests the cell's centre against a box two cells wide and two high that ends at the top cell's
// upper edge. For a top at (10, 5), the cells with x 9 or 10 and y 3 or 4 pass.
bool ElevatorFunicularEntity::IsInTopArea(const vec2i& cell) const
{
    const vec2i at = GetCellPos();
    const float cx = static_cast<float>(cell.x) + 0.5f;
    const float cy = static_cast<float>(cell.y) + 0.5f;
    return cx >= static_cast<float>(at.x - 1) && cx <= static_cast<float>(at.x + 1) &&
           cy >= static_cast<float>(at.y - 2) && cy <= static_cast<float>(at.y);
}

// Folds a position on the loop into a depth below the first floor. With a length of 5 the loop is
// 10: position 3 is going down at depth 3, position 7 is coming up at depth 10 - 7 = 3. The length
// must be above zero, since fmod by zero gives NaN; callers make sure of it by looping up to
// GetPlatformCount.
float ElevatorFunicularEntity::PlatformDepth(int32_t index, bool& descending) const
{
    const float loop = 2.0f * m_length;
    float u = std::fmod(static_cast<float>(kPlatformSpacing * index) + m_phase, loop);
    // fmod keeps the sign of its first operand, so a phase below zero has to be brought back into
    // the loop.
    if (u < 0.0f)
        u += loop;
    descending = u < m_length;
    return descending ? u : loop - u;
}

// Finds a platform moving the asked way, down for a direction of 1 or more, whose floor lies in
// the cell or the one below, and returns that floor in world units. Zero means none. With the top
// at row 10 and depth 2.4 the floor row is 13.4, which cells 12 and 13 both match, giving 804.
float ElevatorFunicularEntity::GetPlatformY(const vec2i& cell, int32_t direction) const
{
    const int32_t count = GetPlatformCount();
    const float top = static_cast<float>(GetCellPos().y);
    for (int32_t i = 0; i < count; ++i)
    {
        bool descending = false;
        const float depth = PlatformDepth(i, descending);
        if (descending != (direction >= 1))
            continue;
        // The one added puts the floor at the lower edge of the cell, so depth 0 is the bottom of
        // the top cell.
        const float row = top + 1.0f + depth;
        const float whole = std::trunc(row);
        if (whole >= static_cast<float>(cell.y) && whole <= static_cast<float>(cell.y + 1))
            return row * kShaftCell;
    }
    return 0.0f;
}

// Zero is the answer for no floor here, given for a position outside the column as well as for no
// matching platform.
float ElevatorFunicularEntity::GetFloorY(const vec2f& position, int32_t direction) const
{
    const float size = static_cast<float>(GetTransform()->GetCellSize());
    const float left = static_cast<float>(GetCellPos().x) * size;
    if (position.x < left || position.x > left + size)
        return 0.0f;
    // A floor height that is set replaces the moving platforms, whatever the direction; zero
    // stands for not set.
    if (m_floorY != 0.0f)
        return m_floorY;
    const vec2i cell(GetCellPos().x, static_cast<int32_t>(std::floor(position.y / size)));
    return GetPlatformY(cell, direction >= 1 ? 1 : 0);
}

bool ElevatorFunicularEntity::IsCabinCell(const vec2i& cell) const
{
    if (!IsInShaft(cell))
        return false;
    // The half cell taken off picks the cell that holds most of the space above the floor. Floor
    // row 13.4 gives 12.9, so cell 12; from 13.5 on it is cell 13.
    const auto holds = [&cell](float floorRow) { return static_cast<int32_t>(std::floor(floorRow - 0.5f)) == cell.y; };
    if (m_floorY != 0.0f)
        return holds(m_floorY / static_cast<float>(GetTransform()->GetCellSize()));
    const float top = static_cast<float>(GetCellPos().y);
    const int32_t count = GetPlatformCount();
    for (int32_t i = 0; i < count; ++i)
    {
        bool descending = false;
        if (holds(top + 1.0f + PlatformDepth(i, descending)))
            return true;
    }
    return false;
}

// Scans down from the top until something stops it, then updates the length if the cell count
// changed. The top cell is kept in any case, so once this has run with a world the list has at
// least one cell and the length is not negative.
void ElevatorFunicularEntity::BuildShaft()
{
    World* world = GetWorld();
    if (!world)
        return;
    const size_t oldCount = m_shaft.size();
    const Item* item = GetItem();
    const float maxHeight =
        item ? item->properties.GetFloat(Prop_max_height, 0.0f, kDefaultMaxHeight) : kDefaultMaxHeight;
    const vec2i top = GetCellPos();
    m_shaft.clear();
    m_shaft.push_back(top);
    for (int32_t y = top.y + 1;; ++y)
    {
        const int32_t x = top.x;
        // The cell is added before it is tested, so every way out of the loop leaves one cell too
        // many, which the pop below removes. A new stop condition must keep to this order.
        m_shaft.push_back(vec2i(x, y));
        // Comes before the block lookups so that they are not made below the world. The tested
        // cell counts towards the limit: with a maximum of 10 the loop stops at ten entries and
        // nine remain.
        if (y >= world->GetHeight() || static_cast<float>(m_shaft.size()) >= maxHeight)
            break;
        // Plants growing into the shaft are broken.
        if (world->FrontBlockHasProperty(x, y, Prop_creep_plant) ||
            world->FrontBlockHasProperty(x, y, Prop_predator_plant))
            world->CrashBlock(x, y, -1, 0, 0, false, true);
        // The cell above is passed along as the one the move comes from. A blocked cell still lets
        // the shaft through when its front block is path-permeable.
        if (world->IsCellBlocked(x, y, false, false, CellPos{x, y - 1}) &&
            !world->FrontBlockHasProperty(x, y, Prop_path_permeable))
            break;
        if (world->FrontBlockHasProperty(x, y, Prop_lava))
            break;
        bool other = false;
        // Looks ahead one and two rows, so the shaft ends before it meets another elevator in the
        // same column. If the other one starts at row 20, the scan stops at row 18 and the last
        // cell kept is row 17.
        for (const ElevatorFunicularEntity* elevator : Elevators())
            if (elevator != this && (elevator->IsInShaft(vec2i(x, y + 2)) || elevator->IsInShaft(vec2i(x, y + 1))))
                other = true;
        if (other)
            break;
    }
    // The cell that stopped the search is not part of the shaft.
    m_shaft.pop_back();
    // Top cell and count fix the whole shaft, so an equal count means there is nothing to update,
    // and items at rest are not disturbed by each second's rebuild.
    if (m_shaft.size() == oldCount)
        return;
    m_length = static_cast<float>(m_shaft.size()) - 1.0f;
    // What lay on the old floors falls again.
    std::vector<DynamicEntity*> dropped;
    // Walks the full height of the column, because after a shortening items may rest below the new
    // end.
    for (int32_t y = 0; y < world->GetHeight(); ++y)
        world->FindDroppedAt(CellPos{top.x, y}, 1, dropped);
    for (DynamicEntity* entity : dropped)
        entity->SetRestState(0);
}

// Runs its work once, on the first Update, and forces the animation choice so that the freshly
// made tunnel end gets a name even though the moving state has not changed.
void ElevatorFunicularEntity::Prepare()
{
    if (m_prepared)
        return;
    m_prepared = true;
    const Item* item = GetItem();
    SpineAnimator* animator = SpineAnimator::InstanceIfExists();
    if (item && animator)
    {
        const String name = item->GetParam(HashString("tunnel_end"));
        if (!name.empty())
            m_tunnelEnd = animator->CreateEntity(HashString(name), 0);
    }
    ChooseAnimation(true);
}

// Picks the working or idle animation from the actual speed, not the target, so the working one
// goes on while the platforms coast to a stop. Without force it acts only on a change, so the
// animation is not set anew every frame.
void ElevatorFunicularEntity::ChooseAnimation(bool force)
{
    const bool moving = std::fabs(m_speed) > kMovingSpeed;
    if (!force && moving == m_moving)
        return;
    m_moving = moving;
    const Item* item = GetItem();
    if (!item)
        return;
    const String name = item->GetParam(HashString(moving ? "working" : "idle"));
    if (SpineAniWrapper* skeleton = GetSkeleton())
        if (SpineAnimationEntity* instance = skeleton->GetInstance())
            instance->SetAnimationByName(name, true);
    if (m_tunnelEnd)
        m_tunnelEnd->SetAnimationByName(name, true);
}

void ElevatorFunicularEntity::Update(float dt)
{
    // The riders reported since the last update are the rider value.
    m_riders = m_ridersThisFrame;
    m_ridersThisFrame = 0;
    if (GameSession::IsNetworkGame())
        SendDirtyParams();
    ItemEntity::Update(dt);
    Prepare();
    m_workTimer -= dt;
    const Item* item = GetItem();
    const float speed = item ? item->properties.GetFloat(Prop_speed, 1.0f, kDefaultSpeed) : kDefaultSpeed;
    // The peer correction applies only while the work timer runs; an idle elevator heads for zero
    // and does not drift after its peers.
    m_targetSpeed = m_workTimer <= 0.0f ? 0.0f : speed + m_speedCorrection;
    // Closes the gap to the target by a share of 2 * dt. From 0 towards 1 with dt 0.1, the speed
    // becomes 0.2, then 0.36.
    m_speed = (1.0f - 2.0f * dt) * m_speed + m_targetSpeed * 2.0f * dt;
    Sounds* sounds = Sounds::InstanceIfExists();
    const vec2f at = GetTransform()->GetPosition();
    if (m_targetSpeed != 0.0f)
    {
        if (!m_workSound && sounds && item)
            m_workSound = sounds->Play(item->GetParam(HashString("sound")), at, vec2f(0.0f, 0.0f));
        else if (m_workSound)
            m_workSound->SetPosition(at);
    }
    else if (m_workSound)
    {
        // The sound fades out on its own once released; dropping the reference lets the next start
        // play a new one.
        if (sounds)
            sounds->FadeOutInstance(m_workSound.Get(), kSoundFade);
        m_workSound = nullptr;
    }
    ChooseAnimation(false);
    const float loop = std::trunc(2.0f * m_length);
    m_phase += dt * m_speed;
    // One loop is taken off per frame, which is enough for normal steps. After a shortening the
    // phase may stay above the loop for some frames, and the fmod in PlatformDepth covers that.
    if (loop > 0.0f && m_phase >= loop)
        m_phase -= loop;
    // Covers an elevator made without rows. While there is no world the list stays empty and this
    // is tried again next frame.
    if (m_shaft.empty())
        BuildShaft();
    if (m_tunnelEnd && !m_shaft.empty())
    {
        const vec2i top = GetCellPos();
        if (ShaftCellVisible(vec2i(top.x, top.y + static_cast<int32_t>(m_shaft.size()) - 1)))
            m_tunnelEnd->Update(dt, false);
    }
}

void ElevatorFunicularEntity::OnSecondTick(float elapsed)
{
    (void)elapsed;
    // Rebuilding each second catches changes that OnCellOpened does not report, such as a block
    // placed in the shaft.
    BuildShaft();
    if (GameSession::IsNetworkPeerWithLobby())
        SetFloatParam(kParamTape, m_phase);
}

// Turns a peer's phase into a small change of speed instead of jumping to it, so platforms do not
// skip under their riders. A peer 0.3 ahead, if that is beyond the tolerance, adds 0.3 to the
// target speed; one 4 ahead adds 1.
void ElevatorFunicularEntity::OnNetParamReceived(uint32_t nameHash, const NetParamValue& value)
{
    if (nameHash != kParamTape || value.kind != NetParamValue::kFloat)
        return;
    const float difference = value.AsFloat() - m_phase;
    // A NaN let into the correction would pass into the speed and the phase and never leave them.
    if (!std::isfinite(difference))
        return;
    m_speedCorrection = std::fabs(difference) > kPhaseTolerance ? std::clamp(difference, -1.0f, 1.0f) : 0.0f;
}

bool ElevatorFunicularEntity::IsVisible()
{
    if (m_shaft.empty())
        return ShaftCellVisible(GetCellPos());
    // One visible cell is enough, since a tall shaft can be on screen while its top is not.
    return std::any_of(m_shaft.begin(), m_shaft.end(), [](const vec2i& cell) { return ShaftCellVisible(cell); });
}

bool ElevatorFunicularEntity::Draw(const vec2f& offset)
{
    ::Render* render = ::Render::InstanceIfExists();
    World* world = GetWorld();
    if (!render || !world || !IsVisible())
        return false;
    const vec2i top = GetCellPos();
    Color3i light(255, 255, 255);
    if (IsLit())
        light = world->GetLightAtCell(CellPos{top.x, top.y}, 0, -1);
    const Color4i tint(light.r, light.g, light.b, 255);
    // The same skeleton is drawn twice, as index 0 and index 1, with the platform layers numbered
    // between the two. DrawImage uses the index to choose the part.
    render->PushDrawer(14, render->NewDrawer<ItemEntityDrawer>(offset, 0, this), tint);
    render->PushDrawer(89, render->NewDrawer<ItemEntityDrawer>(offset, 1, this), tint);
    const Item* item = GetItem();
    if (!item)
        return true;
    // Gives null for an index past the list, an empty slot or a failed precache, so an item with
    // fewer images just loses those pieces.
    const auto image = [&](size_t index) -> qoMPImage* {
        if (index >= item->images.size() || !item->images[index] || !item->images[index]->Precache())
            return nullptr;
        return item->images[index].Get();
    };
    qoMPImage* segment = image(0);
    qoMPImage* joint = image(1);
    qoMPImage* back = image(2);
    qoMPImage* front = image(3);
    // Platforms: scaled so that the front piece's smaller side is one cell.
    if (back && front)
    {
        const vec2f frontSize(static_cast<float>(front->GetSize().x), static_cast<float>(front->GetSize().y));
        const float smaller = std::min(frontSize.x, frontSize.y);
        // A front image of 120 by 80 gets scale 60 / 80 = 0.75 and is drawn 90 by 60. The back
        // piece takes the same scale so that both fit together.
        const float scale = smaller > 0.0f ? kShaftCell / smaller : 1.0f;
        const vec2f backSize(static_cast<float>(back->GetSize().x) * scale,
                             static_cast<float>(back->GetSize().y) * scale);
        const vec2f scaledFront = frontSize * scale;
        for (int32_t i = 0; i < GetPlatformCount(); ++i)
        {
            bool descending = false;
            const float depth = PlatformDepth(i, descending);
            const vec2f at(static_cast<float>(top.x) * kShaftCell,
                           (static_cast<float>(top.y) + 1.0f + depth) * kShaftCell);
            const Frustum* frustum = Frustum::InstanceIfExists();
            if (!frustum || !frustum->IsPointVisible(at))
                continue;
            // Platforms coming up use the lower-numbered layers and half the light, which sets
            // them behind those going down.
            const Color4i colour = descending ? tint : ShaftTint(light, 0.5f);
            // The image's lower edge lies 10 units below the floor line. The back piece uses the
            // front's height too, so both share one upper left corner.
            const float y = at.y + 10.0f - scaledFront.y;
            render->PushImage(descending ? 82 : 19, vec2f(at.x, y) + offset, backSize, false, back, true, 0.0f, colour);
            render->PushImage(descending ? 88 : 21, vec2f(at.x, y) + offset, scaledFront, false, front, true, 0.0f,
                              colour);
        }
    }
    // The shaft below the top, with a joint between two segments.
    if (segment && ShaftDetailsOn())
        for (size_t i = 1; i < m_shaft.size(); ++i)
        {
            const vec2i cell = m_shaft[i];
            if (!ShaftCellVisible(cell))
                continue;
            const Color4i colour = ShaftTint(world->GetLightAtCell(CellPos{cell.x, cell.y}, 0, -1), 0.5f);
            const vec2f at(static_cast<float>(cell.x) * kShaftCell, static_cast<float>(cell.y) * kShaftCell);
            render->PushImage(13, at + offset, vec2f(kShaftCell, kShaftCell), false, segment, true, 0.0f, colour);
            // The last segment gets no joint, as the tunnel end follows it.
            if (joint && i + 1 < m_shaft.size())
            {
                // Keeps the joint's proportions at one cell's width: 120 by 40 becomes 60 by 20.
                // The test avoids a division by zero.
                const float height = joint->GetSize().x > 0 ? kShaftCell * static_cast<float>(joint->GetSize().y) /
                                                                  static_cast<float>(joint->GetSize().x)
                                                            : kShaftCell;
                render->PushImage(14, at + vec2f(0.0f, kShaftCell) + offset, vec2f(kShaftCell, height), false, joint,
                                  true, 0.0f, colour);
            }
        }
    // The tunnel end under the shaft.
    if (m_tunnelEnd && !m_shaft.empty())
    {
        // The first row past the shaft: top 5 with four cells covers rows 5 to 8, so this is row
        // 9.
        const vec2i below(top.x, top.y + static_cast<int32_t>(m_shaft.size()));
        if (ShaftCellVisible(below) && ShaftDetailsOn())
        {
            const Color3i there = world->GetLightAtCell(CellPos{below.x, below.y}, 0, -1);
            const float zoom = Scale::GetZoom();
            // Centred on the column and multiplied by the zoom here, unlike the images above,
            // which are pushed in unzoomed units.
            const vec2f at(((static_cast<float>(below.x) + 0.5f) * kShaftCell + offset.x) * zoom,
                           (static_cast<float>(below.y) * kShaftCell + offset.y) * zoom);
            render->PushDrawer(94, render->NewDrawer<SpineSimplyDrawer>(m_tunnelEnd.Get(), at, 1.0f, false, 0, -1),
                               Color4i(there.r, there.g, there.b, 255));
        }
    }
    return true;
}

Color4i ElevatorFunicularEntity::AmbientDrawColour(const Color4i& current, const Color3i& ambient)
{
    const int64_t packed =
        (static_cast<int64_t>(ambient.r & 0xFF) << 16) | ((ambient.g & 0xFF) << 8) | (ambient.b & 0xFF);
    if (static_cast<int64_t>(current.r) >= 2 * packed)
        return current;
    // Doubles a channel and caps it: 100 becomes 200, 150 becomes 255.
    const auto doubled = [](int32_t channel) { return std::min(channel * 2, 255); };
    return Color4i(doubled(ambient.r), doubled(ambient.g), doubled(ambient.b), 255);
}

void ElevatorFunicularEntity::DrawImage(float dx, float dy, int32_t index)
{
    engDraw* draw = engDraw::Instance();
    const World* world = GetWorld();
    if (draw && world)
    {
        const Color4i current = draw->GetColor();
        const Color4i colour = AmbientDrawColour(current, world->GetAmbientColour());
        if (colour.r != current.r || colour.g != current.g || colour.b != current.b || colour.a != current.a)
            draw->SetColor(colour);
    }
    // Index 0 draws slots 0 to 5 and index 1 slots 6 and 7. Both passes share one skeleton
    // instance, so the range must be set before each base call or the previous pass's range would
    // still apply.
    if (SpineAniWrapper* skeleton = GetSkeleton())
        if (SpineAnimationEntity* instance = skeleton->GetInstance())
            instance->SetDrawRange(index == 0 ? 0 : 6, index == 0 ? 5 : 7);
    ItemEntity::DrawImage(dx, dy, index);
}

bool ElevatorFunicularEntity::OnCrash()
{
    m_broken = true;
    return true;
}

// The words of the older record are thrown away; reading them moves the stream on to the base
// record. Neither shaft nor phase is restored here, and an empty shaft is built by the next
// Update.
bool ElevatorFunicularEntity::LoadState(IByteStream& stream)
{
    if (FileUtils::GetLoadVersion() < SaveVersion::kElevatorPlainRecord)
    {
        // The older lift record: six words, two lists of 8-byte entries, one more word. Each
        // count is checked against what remains before its entries are skipped.
        int32_t word = 0;
        for (int32_t i = 0; i < 6; ++i)
            if (!FileUtils::ReadInt(stream, word))
                return false;
        for (int32_t list = 0; list < 2; ++list)
        {
            int32_t count = 0;
            if (!FileUtils::ReadInt(stream, count) || !FileUtils::CountFits(stream, count, 8))
                return false;
            for (int32_t i = 0; i < count; ++i)
            {
                uint64_t entry = 0;
                if (!FileUtils::ReadRaw64(stream, entry))
                    return false;
            }
        }
        FileUtils::ReadInt(stream, word);
    }
    return ItemEntity::LoadState(stream);
}
