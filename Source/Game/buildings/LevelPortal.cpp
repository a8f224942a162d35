// The level's exit portal: its pieces, their layout, the hint, its use and its record.
#include "Source/Game/buildings/LevelPortal.h"

#include "Source/Game/buildings/IPortalHost.h"
#include "Source/Game/combat/AniParabolaMove.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/render/AniRotate.h"
#include "Source/Game/render/AniScale.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/World.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/TextFormat.h"
#include "framework/engDraw.h"
#include "framework/engLocal.h"
#include "framework/engParticleEmitterRef.h"
#include "framework/engParticleManager.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutAnimation.h"
#include "framework/layout/engLayoutObject.h"
#include "framework/layout/engRequestParam.h"

#include <algorithm>
#include <cctype>

REGISTER_GAME_OBJECT(LevelPortal)

namespace
{
constexpr const char* kAchievement = "ACH_IMMORTAL";
// A part's object can have a companion in the layout, named like the part with this ending, that
// is shown and hidden along with it.
constexpr const char* kCompanionSuffix = "_c";
constexpr const char* kPortalEffectObject = "portal";
constexpr IPortalHost::CellRect kLevelPortalHintRect{-1, -4, 3, 4};

std::string LowerCaseName(std::string text)
{
    // The character goes through unsigned char because tolower is undefined for negative values.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}
} // namespace

LevelPortal::LevelPortal()
{
    SetDrawLayer(kDrawLayer);
    SetActivatable(true);
}

LevelPortal* LevelPortal::Find(const World* world)
{
    // The search ends at the first live entity with the property. If that entity is of another
    // class the cast gives null, and no later one is tried.
    if (!world)
        return nullptr;
    for (const Ref<ItemEntity>& entity : world->GetItemEntities())
        if (entity && !entity->IsDestroyed() && !entity->IsFinished() && !entity->IsRemoveMarked() &&
            entity->HasProperty(Prop_level_portal))
            return dynamic_cast<LevelPortal*>(entity.Get());
    return nullptr;
}

void LevelPortal::SetItem(Item* item)
{
    ItemEntity::SetItem(item);
    if (!item)
        return;
    // The parts are appended, so the list mirrors the template only if this runs once per portal.
    // Every part starts unplaced.
    for (const Item::Part& part : item->parts)
        m_components.push_back(Component{std::string(part.name.c_str()), part.resource, false});
}

bool LevelPortal::IsPart(int32_t resource) const
{
    // Parts already placed count as well: this tells whether the portal uses the resource, not
    // whether it still needs it.
    return std::any_of(m_components.begin(), m_components.end(),
                       [resource](const Component& component) { return component.resource == resource; });
}

int32_t LevelPortal::GetPlacedCount() const
{
    return static_cast<int32_t>(
        std::count_if(m_components.begin(), m_components.end(), [](const Component& c) { return c.placed; }));
}

void LevelPortal::ShowObject(const std::string& name, bool shown)
{
    engLayout* layout = GetLayout();
    // The request is sent only for an object the layout really has, so parts without a name or a
    // companion pass without effect.
    if (layout && !name.empty() && layout->FindObject(name))
        layout->ThrowRequest(kPlacedRequest, name, engRequestParam(shown));
}

void LevelPortal::UnlockAchievement() const
{
    // Refresh and AddPart both come here, possibly many times; the query keeps an unlocked
    // achievement from being set again.
    if (m_complete && !StoreAchievements::IsAchieved(kAchievement))
        StoreAchievements::SetAchievement(kAchievement);
}

LevelPortal::~LevelPortal() = default;

// Marks one part as placed, starts its flight from the given screen point if the layout has its
// object, and works out anew whether the portal is complete. The rest of the display follows in
// Refresh, at once or when the flight ends.
void LevelPortal::AddPart(int32_t resource, const vec2f& screenPoint)
{
    if (!GetItem())
        return;
    // A resource may be needed more than once. The first part still open takes the unit; when all
    // of its parts are placed, the call changes nothing.
    auto it = std::find_if(m_components.begin(), m_components.end(), [resource](const Component& component) {
        return component.resource == resource && !component.placed;
    });
    if (it == m_components.end())
        return;
    it->placed = true;
    m_lastHandOver = screenPoint;
    engLayout* layout = GetLayout();
    engLayoutObject* object = layout && !it->name.empty() ? layout->FindObject(it->name) : nullptr;
    if (object)
    {
        // StartFlight may call Refresh. At this point m_complete still holds its old value, so
        // that call does not show the finish too early.
        StartFlight(object, screenPoint);
        FadeIn(it->name + kCompanionSuffix);
    }
    ShowObject(it->name, true);
    // Starts from true and falls to false at the first part that is not placed: with two of three
    // placed the result is false.
    m_complete = true;
    for (const Component& component : m_components)
    {
        ShowObject(component.name + kCompanionSuffix, component.placed);
        m_complete = m_complete && component.placed;
    }
    UnlockAchievement();
    // The finish shows once the piece has arrived: when its flight ends.
    ShowObject(std::string(GetItem()->partsComplete.c_str()), false);
    // With a flight under way, UpdateFlight calls Refresh on arrival. Without one nobody else
    // would bring the finish and the hint up to date.
    if (!m_flying)
        Refresh();
}

// Undoes what a flight changes on a piece: place, size, scale and the angle of its first child. An
// object without a recorded home is left as it is.
void LevelPortal::SendHome(engLayoutObject* object) const
{
    for (const PartHome& home : m_homes)
        if (home.object == object)
        {
            object->SetPosition(home.position);
            object->SetSize(home.size);
            object->SetScale(1.0f);
            if (engLayoutObject* child = object->GetChildCount() > 0 ? object->GetChild(0) : nullptr)
                child->SetAngle(home.childAngle);
        }
}

void LevelPortal::FadeIn(const std::string& name)
{
    engLayout* layout = GetLayout();
    engLayoutObject* object = layout ? layout->FindObject(name) : nullptr;
    if (!object)
        return;
    engLayoutAnimation fade;
    engLayoutAnimation::Value* alpha = fade.AddTrack(engLayoutAnimation::kFade, "SineIn");
    alpha->SetBegin(0.0f);
    alpha->SetEnd(1.0f);
    // Lasts as long as a flight, so a companion that starts with its piece is fully visible about
    // when the piece lands.
    alpha->SetTime(kFlightSeconds);
    layout->AddAnimation(fade, false, object);
}

void LevelPortal::StartFlight(engLayoutObject* object, const vec2f& screenPoint)
{
    // A piece still in flight arrives at once.
    if (m_flying)
        SendHome(m_flying);
    // The homes must be recorded before the piece is moved; later the layout would give a place in
    // mid-flight as its home.
    if (m_homes.empty())
        Refresh();
    m_flying = object;
    m_tail.reset(engParticleManager::Instance()->GetEmitter("tail"));
    if (m_tail)
        m_tail->Start(screenPoint);
    World* world = GetWorld();
    // The flight runs in world coordinates, so it stays fixed to the scene when the camera moves;
    // UpdateFlight turns it back into screen coordinates every frame. Without a world both points
    // stay in screen coordinates.
    const vec2f start = world ? world->ScreenToWorldPoint(screenPoint) : screenPoint;
    const vec2f target = world ? world->ScreenToWorldPoint(object->GetWorldPosition()) : object->GetWorldPosition();
    m_lastView = world ? world->GetCameraOffset() : vec2f(0.0f, 0.0f);
    m_flight.StopAll();
    m_flight.SetPosition(start);
    m_flight.SetAngle(0.0f);
    m_flight.SetScale(1.0f);
    // An arc whose top lies kFlightRise above the higher of the two points.
    m_flight.AddAnimation(
        new AniParabolaMove(start, target, kFlightSeconds, std::min(start.y, target.y) - kFlightRise));
    m_flight.AddAnimation(new AniRotate(0.0f, kFlightSpin, kFlightSeconds));
    // The two scale steps take half of the flight each, up to kFlightScale and back to 1, so the
    // piece lands at its normal size.
    m_flight.AddAnimation(new AniScale(1.0f, kFlightScale, kFlightSeconds * 0.5f));
    m_flight.AddAnimation(new AniScale(kFlightScale, 1.0f, kFlightSeconds * 0.5f), kFlightSeconds * 0.5f);
}

// Has three cases: a piece in flight is placed on its arc; a piece whose animations have run out
// has landed and is put home; with no piece left, the tail is only moved along until it has
// stopped.
void LevelPortal::UpdateFlight(float dt)
{
    m_flight.UpdateAnimations(dt);
    World* world = GetWorld();
    const vec2f view = world ? world->GetCameraOffset() : vec2f(0.0f, 0.0f);
    // The camera's shift since the last frame, scaled to the screen: a shift of 10 at a zoom of 2
    // moves the tail by 20. Without it the tail would slide against the scene.
    const vec2f moved = (view - m_lastView) * Scale::GetZoom();
    m_lastView = view;
    if (m_flying && m_flight.Count() > 0)
    {
        const vec2f screen = world ? world->WorldToScreen(m_flight.GetPosition()) : m_flight.GetPosition();
        m_flying->SetWorldPosition(screen);
        m_flying->SetScale(m_flight.GetScale());
        // The spin goes to the first child, not to the piece itself, which is why the homes record
        // the child's angle.
        if (engLayoutObject* child = m_flying->GetChildCount() > 0 ? m_flying->GetChild(0) : nullptr)
            child->SetAngle(m_flight.GetAngle());
        if (m_tail)
        {
            m_tail->MoveBy(moved);
            m_tail->SetPosition(screen);
        }
    }
    else if (m_flying)
    {
        // The piece has arrived.
        if (m_complete)
        {
            // On completion every piece goes back to its exact place before the finished picture
            // fades in over them.
            for (const PartHome& home : m_homes)
                SendHome(home.object);
            if (const Item* item = GetItem())
                FadeIn(std::string(item->partsComplete.c_str()));
        }
        else
            SendHome(m_flying);
        // Must be cleared, or this branch would run again in the next frame and restart the fade
        // and the refresh.
        m_flying = nullptr;
        Refresh();
        // A running tail is told to stop and may fade out over the following frames, where the
        // last branch lets it go once it reports kStopped. One that is already stopping is dropped
        // at once.
        if (m_tail && m_tail->GetState() == engParticleEmitterRef::kStopping)
            m_tail.reset();
        else if (m_tail)
            m_tail->Stop(engParticleEmitterRef::kLifeTimeFadeSteps);
    }
    else if (m_tail)
    {
        m_tail->MoveBy(moved);
        if (m_tail->GetState() == engParticleEmitterRef::kStopped)
            m_tail.reset();
    }
    if (m_tail)
        m_tail->Update(dt);
}

void LevelPortal::DrawImage(float dx, float dy, int32_t index)
{
    if (m_tail)
    {
        // The colour is kept and put back around the tail, so that the particles' colour does not
        // tint what is drawn next.
        const Color4i colour = engDraw::Instance()->GetColor();
        m_tail->Draw();
        engDraw::Instance()->SetColor(colour);
    }
    ItemEntity::DrawImage(dx, dy, index);
}

// Completes the portal without flights; Refresh then shows the pieces and the finish and unlocks
// the achievement.
void LevelPortal::PlaceAllParts()
{
    for (Component& component : m_components)
        component.placed = true;
    m_complete = true;
    Refresh();
}

// Brings the whole display in line with the placed flags and m_complete. It changes neither, so it
// can be called again whenever they have changed.
void LevelPortal::Refresh()
{
    // The pieces' places in the layout, kept once for their flights.
    if (engLayout* layout = GetLayout(); layout && m_homes.empty())
        for (const Component& component : m_components)
            if (engLayoutObject* object = component.name.empty() ? nullptr : layout->FindObject(component.name))
            {
                engLayoutObject* child = object->GetChildCount() > 0 ? object->GetChild(0) : nullptr;
                // The angle of the first child is kept with the rest, since the flight turns that
                // child; a piece without children stores 0.
                m_homes.push_back({object, object->GetPosition(), object->GetSize(), child ? child->GetAngle() : 0.0f});
            }
    for (const Component& component : m_components)
    {
        ShowObject(component.name, component.placed);
        ShowObject(component.name + kCompanionSuffix, component.placed);
    }
    if (const Item* item = GetItem())
        ShowObject(std::string(item->partsComplete.c_str()), m_complete);
    if (engLayout* layout = GetLayout())
        if (engLayoutObject* effect = layout->FindObject(kPortalEffectObject))
        {
            effect->SetEnabled(m_complete);
            effect->SetVisible(m_complete);
        }
    UnlockAchievement();
    UpdateHint();
}

void LevelPortal::UpdateHint()
{
    IPortalHost* host = IPortalHost::Get();
    if (!host || !host->HasHintPanel())
        return;
    std::u16string text = Localize("LevelPortalHint");
    // The placed count goes in first and the total second, for example 2 and 5, so the localised
    // text has to expect them in that order.
    ReplaceArgIntW(text, GetPlacedCount());
    ReplaceArgIntW(text, static_cast<int32_t>(m_components.size()));
    host->SetHint(GetCellPos(), kLevelPortalHintRect, text);
}

void LevelPortal::Update(float dt)
{
    ItemEntity::Update(dt);
    UpdateFlight(dt);
    // Set anew in each frame, so it follows m_complete however that changed: by a part, by
    // PlaceAllParts or by loading.
    SetActivatable(m_complete);
    if (m_complete && IsActivated())
    {
        // Cleared before the host is told, so one activation is reported once and not again in the
        // next frame.
        SetActivated(false);
        if (IPortalHost* host = IPortalHost::Get())
            host->OnLevelPortalUsed();
    }
}

void LevelPortal::OnFirstUpdate(float dt)
{
    ItemEntity::OnFirstUpdate(dt);
    // LoadState sets only the flags; this call brings them to the layout.
    Refresh();
}

void LevelPortal::OnSecondTick(float elapsed)
{
    ItemEntity::OnSecondTick(elapsed);
    const World* world = GetWorld();
    // Once set, the flag is not taken back here, even if the cell is hidden again later; it is
    // saved with the portal.
    if (world && !m_discovered && !world->IsCellHidden(CellPos{GetCellPos().x, GetCellPos().y}))
        m_discovered = true;
}

// Empty when there is no world, the index is negative or the world has no such resource.
std::string LevelPortal::ResourceName(int32_t resource) const
{
    const World* world = GetWorld();
    const VoduvResource* found = world && resource >= 0 ? world->GetResource(resource) : nullptr;
    return found ? std::string(found->name.Text().c_str()) : std::string();
}

// The order of the writes is the format, and LoadState must read the same fields in the same
// order, with the base record last.
void LevelPortal::SaveState(IByteStream& stream)
{
    FileUtils::WriteRaw32(stream, static_cast<uint32_t>(m_components.size()));
    for (const Component& component : m_components)
    {
        FileUtils::WriteString(stream, ResourceName(component.resource));
        FileUtils::WriteRaw32(stream, static_cast<uint32_t>(component.resource));
        FileUtils::WriteRaw8(stream, component.placed ? 1 : 0);
    }
    FileUtils::WriteRaw8(stream, m_complete ? 1 : 0);
    FileUtils::WriteRaw8(stream, m_discovered ? 1 : 0);
    ItemEntity::SaveState(stream);
}

// Restores flags onto parts that already exist, so SetItem must have run before. The names come
// from the world's resources: without a world they are all empty and no part is matched.
bool LevelPortal::LoadState(IByteStream& stream)
{
    uint32_t count = 0;
    if (!FileUtils::ReadRaw32(stream, count))
        return false;
    // Each entry is checked against what remains as it is read; a count beyond the stream ends in
    // a failed read.
    for (uint32_t i = 0; i < count; ++i)
    {
        std::string name;
        uint32_t index = 0;
        uint8_t placed = 0;
        if (!FileUtils::ReadString(stream, name) || !FileUtils::ReadRaw32(stream, index) ||
            !FileUtils::ReadRaw8(stream, placed))
            return false;
        const std::string wanted = LowerCaseName(name);
        // Parts are matched by resource name without regard to case. The stored index is read only
        // to move past it, so a resource may have a different index now. An entry that matches no
        // part is dropped.
        for (Component& component : m_components)
            if (!wanted.empty() && LowerCaseName(ResourceName(component.resource)) == wanted)
            {
                component.placed = placed != 0;
                break;
            }
    }
    uint8_t complete = 0;
    uint8_t discovered = 0;
    if (!FileUtils::ReadRaw8(stream, complete) || !FileUtils::ReadRaw8(stream, discovered))
        return false;
    // Completeness is taken from the record, not worked out from the parts just read.
    m_complete = complete != 0;
    m_discovered = discovered != 0;
    return ItemEntity::LoadState(stream);
}
