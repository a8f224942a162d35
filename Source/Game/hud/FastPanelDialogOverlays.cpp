// The heads-up display's overlays that follow the world, laid out every frame before the HUD
// draws itself: the selected dwarf's marker and control toggles, progress markers over the
// crafting dwarves, skill markers over the dwarves training at a device, the new-sign cursor,
// arrows along the selected dwarf's path, and the layer of fireflies drawn over the screen.
#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/CharTask.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathPoint.h"
#include "Source/Game/buildings/TrainingDeviceEntity.h"
#include "Source/Game/dwarves/IDwarf.h"
#include "Source/Game/dwarves/IDwarfControlable.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Tarnex/src/IEngine.h"
#include "core/PathUtils.h"
#include "core/PropertyEnum.h"
#include "framework/engDraw.h"
#include "framework/engImage.h"
#include "framework/engInput.h"
#include "framework/engMatrix.h"
#include "framework/engParticleEmitterRef.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutButton.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
// Markers fade in between these zooms.
constexpr float kFadeFrom = 0.6f;
// This is the length of the fade, not its upper end: markers are fully opaque from 0.6 + 0.1 =
// 0.7. MarkerOpacity divides by it, so it must not become zero.
constexpr float kFadeWidth = 0.1f;
// A crafting dwarf in this activity works at a placed entity whose item it makes.
constexpr int32_t kActivityEntityWork = 53;
// Dwarves in this activity get no crafting marker.
constexpr int32_t kActivityNoMarker = 56;
// The jobs whose own resource is the product.
constexpr uint32_t kResourceJobs = CharTask::kShear | CharTask::kFree;
// The movement states of crafting and of a training blow.
constexpr int32_t kStateCrafting = 43;
constexpr int32_t kStateTraining = 25;
// The attackable type of a training device.
constexpr int32_t kTrainingDeviceType = 4153;
// An item's icon keeps its size up to this many pixels; a larger one is fitted into 40.
constexpr float kIconKeep = 41.0f;
constexpr float kIconBox = 40.0f;
// The path arrows: their size, and the alpha of their white.
constexpr float kArrowSide = 60.0f;
constexpr int32_t kArrowAlpha = 200;
const char* const kArrowPicture = "gfx/ui/new_interface/tiles/arrow.png";
const char* const kArrowAimPicture = "gfx/ui/new_interface/tiles/arrow_aim.png";
// The firefly layer repeats every this many pixels and drifts at this factor of the camera.
constexpr float kFireflyTileWidth = 900.0f;
constexpr float kFireflyTileHeight = 630.0f;
// A camera offset of 100 pixels shifts the layer by 180, before the shift is wrapped to the tile.
constexpr float kFireflyDrift = 1.8f;

// Without an engine the step is zero, so whatever counts down by it stands still.
float FrameSeconds()
{
    IEngine* engine = engGetEngine();
    return engine ? engine->GetFrameTime() : 0.0f;
}

// The screen point of a world point.
vec2f ScreenPoint(const IGameWorld& world, const vec2f& point)
{
    const float zoom = Scale::GetZoom();
    const vec2f& camera = world.GetCameraOffset();
    // The camera offset is added before the zoom, so it is in world units: x 100 with a camera
    // offset of -40 at zoom 0.5 lands at 30.
    return vec2f((point.x + camera.x) * zoom, (point.y + camera.y) * zoom);
}

// The product a crafting dwarf makes: the item of its workplace entity, the resource of a shear
// or free job, else the product of the crafting order of its job; -1 when none is found.
int32_t CraftedResource(const Worker& worker, const CharTask& job)
{
    // This case is decided first and returns on its own: when the workplace, its item or the named
    // resource is missing the answer is -1, and the job is not asked instead.
    if (IDwarf::Of(&worker)->Creature().GetActivity() == kActivityEntityWork)
    {
        const ItemEntity* workplace = worker.GetWorkplace();
        const Item* item = workplace ? workplace->GetItem() : nullptr;
        const VoduvResource* type = item ? VoduvResource::FindByName(item->name) : nullptr;
        return type ? type->index : -1;
    }
    if (job.Matches(kResourceJobs))
        return job.GetPlaceResource();
    AIManager* jobs = AIManager::InstanceIfExists();
    // The order is looked up by the job's object id, not by the dwarf, and the lookup needs an
    // existing AIManager.
    const AIManager::VoduvOrder* order = jobs ? jobs->FindVoduvOrder(job.objectId) : nullptr;
    return order ? order->resource : -1;
}

void SetBar(engLayoutObject* marker, float value)
{
    // The value is a fraction from 0 to 1 at both callers. A marker whose layout has no "bar" is
    // left as it is.
    if (engLayoutObject* bar = marker->FindByVar("bar"))
        bar->DeliverRequest(nullptr, engLayoutObject::kRequestCustom, engRequestParam(value));
}

// Places a marker at the world point with the opacity of the zoom.
void PlaceMarker(engLayoutObject* marker, const IGameWorld& world, const vec2f& point)
{
    const Scale* scale = Scale::InstanceIfExists();
    // Without a Scale instance the marker counts as visible. Its alpha is set separately below, so
    // a visible marker can still be fully transparent at a zoom of 0.6 or less.
    marker->SetVisible(!scale || scale->IsDetailVisible());
    marker->SetWorldPosition(ScreenPoint(world, point));
    marker->SetAlpha(FastPanelDialog::MarkerOpacity(Scale::GetZoom()));
}

std::unique_ptr<engImage> LoadArrow(const char* name)
{
    auto image = std::make_unique<engImage>();
    image->Load(std::string(name));
    return image;
}
} // namespace

// At zoom 0.65 this gives about 0.05 / 0.1 = 0.5. The clamp holds every zoom outside the fade at 0
// or 1.
float FastPanelDialog::MarkerOpacity(float zoom) { return std::clamp((zoom - kFadeFrom) / kFadeWidth, 0.0f, 1.0f); }

float FastPanelDialog::PathArrowAngle(const vec2i& from, const vec2i& to)
{
    // The row is compared first, so a step within a row points along x, and any change of y counts
    // as vertical, even if x changes too. From (3,4) to (3,5) the angle is -90, from (3,4) to
    // (2,4) it is 180. Two equal cells also give 180.
    if (from.y == to.y)
        return to.x > from.x ? 0.0f : 180.0f;
    return to.y > from.y ? -90.0f : 90.0f;
}

// Lets the toggles mirror the dwarf's state without leaving a request behind: the queue's length
// is compared before and after the change, and a newly added request is taken off again.
void FastPanelDialog::SetCheckedQuietly(engLayoutObject* button, bool checked)
{
    auto* toggle = dynamic_cast<engLayoutButton*>(button);
    // This covers a missing element, an element that is no button and a state that already fits,
    // so in a steady state the per-frame calls change nothing.
    if (!toggle || toggle->IsChecked() == checked)
        return;
    engLayout* layout = GetLayout();
    const int queued = layout->GetRequestCount();
    toggle->SetChecked(checked);
    // Only the newest request is dropped, and only if the queue grew: from 2 entries to 3, the one
    // at index 2 goes and the two earlier ones stay.
    if (layout->GetRequestCount() > queued)
        layout->RemoveRequest(layout->GetRequestCount() - 1);
}

void FastPanelDialog::Draw()
{
    // While the panel is hidden this does no layout, and the marker timer and the flying icons do
    // not advance from here.
    if (IsShown())
        Render(FrameSeconds());
}

void FastPanelDialog::Render(float dt)
{
    engLayout* layout = GetLayout();
    // The length is taken before the marker updates, which send requests to layout elements, and
    // is handed to DropQueuedRequests after them as the point where the queue stood.
    const int queued = layout->GetRequestCount();
    PlaceSelectedMarker();
    UpdateCraftingMarkers();
    UpdateTrainingMarkers();
    DropQueuedRequests(queued);
    // The timer is moved only after both marker updates, so a value at or below zero is seen by
    // them for one frame before it is reset. Bars are refreshed in that frame, positions in every
    // frame. Moving this above the updates would hide the zero that MatchMarkers sets.
    if (m_markerRefresh > 0.0f)
        m_markerRefresh -= dt;
    else
        m_markerRefresh = kMarkerRefresh;
    PlaceSignCursor();
    // The order of drawing sets the layers: the arrows come before the HUD and so lie under it,
    // the fireflies come after it, and the flying icons come last, on top.
    DrawPathArrows();
    // The layout is brought up to date after all markers and the cursor have been placed and
    // before the dialog is drawn. No elapsed time is passed here.
    layout->Update(0.0f);
    Dialog::Draw();
    DrawFireflies();
    UpdateFlyingIcons(dt);
    DrawFlyingIcons();
}

void FastPanelDialog::PlaceSelectedMarker()
{
    IDwarf* dwarf = IDwarf::OfObject(m_selected.Get());
    // With nothing selected, or something that is no dwarf, the marker and the toggles keep their
    // last state.
    if (!dwarf)
        return;
    AI& creature = dwarf->Creature();
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    engLayoutObject* target = FindElement("char_target");
    if (engLayoutObject* parent = target ? target->GetParent() : nullptr; parent && world)
    {
        const vec2f at = ScreenPoint(*world, creature.GetPosition());
        const float zoom = Scale::GetZoom();
        const vec2f offset = target->GetPosition();
        // The parent is moved so that its child "char_target" lies on the dwarf, which is why the
        // child's own offset is taken off, scaled by the zoom. For a dwarf at (400,300), an offset
        // of (20,10) and zoom 0.5, the parent goes to (390,295).
        parent->SetWorldPosition(vec2f(at.x - offset.x * zoom, at.y - offset.y * zoom));
    }
    // The toggles follow the dwarf on each frame, even if the marker could not be placed, so a
    // state that changes without a click shows up here too.
    SetCheckedQuietly(m_takeControl, creature.IsPlayerControlled());
    if (const IDwarfControlable* control = IDwarfControlable::Of(&creature))
    {
        SetCheckedQuietly(m_goEat, control->IsEating());
        SetCheckedQuietly(m_goHome, control->IsGoingToWarehouse());
        SetCheckedQuietly(m_goRest, control->IsSleeping());
    }
}

// Brings the list to the wanted length by cloning the model under the model's own parent or by
// removing from the end, so markers at lower indexes stay. The model must not be null; both
// callers check that. Returns whether anything was added or removed.
bool FastPanelDialog::MatchMarkers(std::vector<engLayoutObject*>& markers, engLayoutObject* model, size_t count)
{
    engLayoutObject* parent = model->GetParent();
    if (!parent)
        return false;
    bool changed = false;
    while (markers.size() < count)
    {
        engLayoutObject* marker = model->Clone();
        // A failed clone ends the growth, so the list may stay shorter than asked. The callers'
        // loops therefore check the length of both lists.
        if (!marker)
            break;
        marker->Init();
        parent->AddChild(marker, false, false);
        marker->LoadAll();
        markers.push_back(marker);
        changed = true;
    }
    while (markers.size() > count)
    {
        // The marker leaves the list and its parent before it is released and deleted, so neither
        // keeps a pointer to freed memory.
        engLayoutObject* marker = markers.back();
        markers.pop_back();
        parent->RemoveChild(marker, false);
        marker->Release();
        delete marker;
        changed = true;
    }
    // A zero timer makes the calling update fill the bars in this same frame, so a new marker does
    // not wait for the next refresh with an unset bar.
    if (changed)
        m_markerRefresh = 0.0f;
    return changed;
}

void FastPanelDialog::UpdateCraftingMarkers()
{
    if (!m_buildGroup)
        return;
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    std::vector<Worker*> crafting;
    if (const AIManager* jobs = AIManager::InstanceIfExists(); jobs && world)
        for (Worker* worker : jobs->GetWorkers())
        {
            const IDwarf* dwarf = IDwarf::Of(worker);
            const AI& creature = dwarf->Creature();
            const CharTask* job = worker->GetTask();
            // The craft job alone is not enough: the movement state must be the crafting one, so a
            // dwarf on the way to the work has no marker. Dwarves out of view are left out too, so
            // the number of markers changes as the camera moves.
            if (!dwarf->IsOutOfPlay() && creature.GetActivity() != kActivityNoMarker && job &&
                job->GetType() == CharTask::kCraft && creature.GetState() == kStateCrafting &&
                Frustum::Instance()->IsPointVisible(creature.GetPosition()))
                crafting.push_back(worker);
        }
    const bool fresh = MatchMarkers(m_craftingMarkers, m_buildGroup, crafting.size());
    // The marker at index i belongs to the dwarf at index i of this frame's list.
    for (size_t i = 0; i < crafting.size() && i < m_craftingMarkers.size(); ++i)
    {
        Worker* worker = crafting[i];
        const float total = worker->GetWorkTimeTotal();
        // The total is the divisor of the bar's fraction below, so work without a duration is
        // skipped.
        if (total <= 0.0f)
            continue;
        engLayoutObject* marker = m_craftingMarkers[i];
        if (CharTask* job = worker->GetTask(); fresh && job)
        {
            // The marker's cancel button finds the job by this value (compared, never followed).
            marker->GetValues().value.SetPointer(job);
            const VoduvResource* type = VoduvResource::Get(CraftedResource(*worker, *job));
            engLayoutObject* icon = marker->FindByVar("ico");
            // Only a relative path that stays inside its root is passed on as a picture; otherwise
            // the icon is left alone. The null check on the type also covers a product of -1 that
            // has no resource.
            if (type && icon && PathUtils::IsRelativeInside(std::string_view(type->imagePath.c_str())))
            {
                icon->ApplyCustomRequest(engRequestParam::FromText(type->imagePath.c_str()), 0);
                float scale = 1.0f;
                // The size is read only once the picture has been precached; if there is none, the
                // scale stays 1.
                if (engImage* picture = type->GetImage(0); picture && picture->Precache())
                {
                    const vec2i size = picture->GetSize();
                    const float largest = static_cast<float>(std::max(size.x, size.y));
                    // The longer side decides, so the proportions are kept: 80 by 60 gets 40 / 80
                    // = 0.5, and 40 by 30 keeps 1.
                    scale = largest < kIconKeep ? 1.0f : kIconBox / largest;
                }
                icon->SetScale(scale);
            }
        }
        PlaceMarker(marker, *world, IDwarf::Of(worker)->Creature().GetPosition());
        // The work time is taken off the whole, so the bar fills as that time falls: 2.5 left of
        // 10 gives 0.75.
        if (m_markerRefresh <= 0.0f)
            SetBar(marker, 1.0f - worker->GetWorkTime() / total);
    }
    // The group is the model of the clones, not one of the markers, so it is hidden separately.
    if (crafting.empty())
        m_buildGroup->SetVisible(false);
}

void FastPanelDialog::UpdateTrainingMarkers()
{
    if (!m_trainingGroup)
        return;
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    std::vector<Worker*> training;
    if (const AIManager* jobs = AIManager::InstanceIfExists(); jobs && world)
        for (Worker* worker : jobs->GetWorkers())
        {
            const IDwarf* dwarf = IDwarf::Of(worker);
            const IEnemyBase* target = worker->GetTarget();
            // The type is checked here, and the target is cast to the device class only later,
            // when its item is needed.
            if (!dwarf->IsOutOfPlay() && dwarf->Creature().GetState() == kStateTraining && target &&
                target->IsType(kTrainingDeviceType) &&
                Frustum::Instance()->IsPointVisible(dwarf->Creature().GetPosition()))
                training.push_back(worker);
        }
    // The result is not needed: unlike the crafting markers, these get their value anew on each
    // frame.
    MatchMarkers(m_trainingMarkers, m_trainingGroup, training.size());
    for (size_t i = 0; i < training.size() && i < m_trainingMarkers.size(); ++i)
    {
        Worker* worker = training[i];
        engLayoutObject* marker = m_trainingMarkers[i];
        // The marker's cancel button finds the dwarf by its network id.
        const BaseIdentifierItem* identity = worker->GetIdentity();
        // The id travels as decimal text, and a dwarf without an identity gets "0".
        marker->GetValues().value =
            engRequestParam::FromText(std::to_string(identity ? identity->GetIdentifier() : uint64_t(0)));
        PlaceMarker(marker, *world, IDwarf::Of(worker)->Creature().GetPosition());
        const auto* device = dynamic_cast<const TrainingDeviceEntity*>(worker->GetTarget());
        const Item* item = device ? device->GetItem() : nullptr;
        // The marker has been placed by now, so it keeps following the dwarf between refreshes;
        // only the bar and the count wait for the timer.
        if (m_markerRefresh > 0.0f || !item)
            continue;
        const PropertyValue& skills = item->properties.FindValue(Prop_skill);
        // The first value of the item's skill property is the flag searched for among the dwarf's
        // skills. An empty property or a skill the dwarf lacks counts as level 0.
        const SkillEntry* entry =
            skills.props.empty() ? nullptr : worker->GetSkills().FindByFlag(static_cast<int32_t>(skills.props.front()));
        const float level = entry ? entry->value.Get() : 0.0f;
        const float whole = std::floor(level);
        // The level is split in two: 3.25 fills a quarter of the bar and shows 3 as the count.
        SetBar(marker, level - whole);
        if (engLayoutObject* count = marker->FindByVar("count"))
            count->ApplyCustomRequest(engRequestParam(static_cast<int32_t>(whole)), 0);
    }
    if (training.empty())
        m_trainingGroup->SetVisible(false);
}

void FastPanelDialog::PlaceSignCursor()
{
    if (!m_newSignCursor)
        return;
    // Visibility is set before the early return, so the cursor disappears on the first frame after
    // placing ends.
    m_newSignCursor->SetVisible(m_placingSign);
    if (!m_placingSign)
        return;
    const engInput* input = engInput::Instance();
    const vec2i pointer = input ? input->GetCursorPosition() : vec2i(0, 0);
    // The pointer is already a screen position, so neither camera nor zoom is applied.
    m_newSignCursor->SetWorldPosition(vec2f(static_cast<float>(pointer.x), static_cast<float>(pointer.y)));
}

void FastPanelDialog::DrawPathArrows()
{
    IDwarf* dwarf = IDwarf::OfObject(m_selected.Get());
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    if (!dwarf || !world)
        return;
    const AI& creature = dwarf->Creature();
    const PathContainer* path = creature.GetPath();
    if (!path || path->GetPoints().empty() || !AI::IsActiveMovementState(creature.GetState()))
        return;
    // Both pictures are loaded on first use and always together, so testing one is enough.
    if (!m_arrowImage)
    {
        m_arrowImage = LoadArrow(kArrowPicture);
        m_arrowAimImage = LoadArrow(kArrowAimPicture);
    }
    const std::vector<Ref<PathPoint>>& points = path->GetPoints();
    const float cell = static_cast<float>(world->GetCellSize());
    const vec2f& camera = world->GetCameraOffset();
    const Frustum* frustum = Frustum::Instance();
    // The empty path was turned away above, so this subtraction cannot wrap around.
    const size_t last = points.size() - 1;
    // Cells already passed are left out. A negative index counts as 0, and one beyond the end
    // draws nothing.
    for (size_t i = static_cast<size_t>(std::max(creature.GetPathIndex(), 0)); i <= last; ++i)
    {
        const vec2i at = points[i]->Cell();
        if (!frustum->IsCellVisible(at))
            continue;
        engDraw::Instance()->SetColorRGBA(255, 255, 255, kArrowAlpha);
        // This is the middle of the cell moved by the camera: column 3 with cells of 50 and an
        // offset of -20 gives 150 + 25 - 20 = 155. Unlike in ScreenPoint, no zoom is applied here.
        const vec2f centre(static_cast<float>(at.x) * cell + cell * 0.5f + camera.x,
                           static_cast<float>(at.y) * cell + cell * 0.5f + camera.y);
        const bool aim = i == last;
        // The last point has no successor, so it takes the aim picture unrotated, and points[i +
        // 1] is never read past the end.
        const float angle = aim ? 0.0f : PathArrowAngle(at, points[i + 1]->Cell());
        ::Render::DrawImageNowAt(centre, vec2f(kArrowSide, kArrowSide), false, angle,
                                 aim ? m_arrowAimImage.get() : m_arrowImage.get(), true);
    }
}

void FastPanelDialog::DrawFireflies()
{
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    if (!m_firefly || !world)
        return;
    // The camera offset stands for the sum of the camera's moves: the layer drifts with it.
    const vec2f& moved = world->GetCameraOffset();
    // Only the remainder counts because the layer repeats: an offset of 600 gives 1080, which
    // wraps to 180. The remainder keeps the sign of the offset, so the shift can go either way.
    const float x0 =
        std::fmod(moved.x * kFireflyDrift, kFireflyTileWidth) + static_cast<float>(world->GetScreenWidth()) * 0.5f;
    const float y0 =
        std::fmod(moved.y * kFireflyDrift, kFireflyTileHeight) + static_cast<float>(world->GetScreenHeight()) * 0.5f;
    // Since the shift can go either way, the tile is drawn with a neighbour on each side and at
    // each corner, nine times in all.
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j)
            m_firefly->DrawTransformed(engMatrix::Translation(vec2f(x0 + static_cast<float>(j) * kFireflyTileWidth,
                                                                    y0 + static_cast<float>(i) * kFireflyTileHeight)));
}
