// The running game's world input: pointer events become orders, placements, selections, clicks
// and the camera's pan with its inertia; the pointer samples and the modifier keys.
#include "Source/Game/app/GameInput.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/Activities.h"
#include "Source/Game/app/GameScreens.h"
#include "Source/Game/buildings/IncubatorEntity.h"
#include "Source/Game/buildings/SignEntity.h"
#include "Source/Game/combat/Battle.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/environment/FireManager.h"
#include "Source/Game/hud/ActionMenu.h"
#include "Source/Game/hud/Dialog.h"
#include "Source/Game/hud/DialogManager.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/ParcelEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/ClickCatcherBehaviour.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IClickCellHandler.h"
#include "Source/Game/render/AniScale.h"
#include "Source/Game/render/AniSineOutMove.h"
#include "Source/Game/render/AnimationContainer.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/saves/GameSettings.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "Tarnex/src/Event/EngineEvent.h"
#include "Tarnex/src/IEngine.h"
#include "framework/engInput.h"
#include "framework/engParticleEmitterRef.h"

#include <algorithm>
#include <cmath>

namespace
{
float EngineSeconds()
{
    IEngine* engine = engGetEngine();
    return engine ? engine->GetTotalTime() : 0.0f;
}

// A press becomes a pan only beyond this many pixels (squared) and this many seconds.
constexpr int32_t kPanStartSquared = 100;
constexpr float kPanStartTime = 0.05f;
// A camera still gliding faster than this (pixels per second) makes the next press no click.
constexpr float kGlidingSpeed = 200.0f;
// Within this many pixels (squared) of the press, a drag with a resource places nothing yet.
constexpr int32_t kPlaceStartSquared = 100;
// The activity of a dwarf walking by the player's steering: it still takes click orders.

bool ShiftHeld() { return engInput::Instance()->IsShiftDown() != 0; }

int32_t SquaredDistance(const vec2i& a, const vec2i& b)
{
    const int32_t dx = a.x - b.x;
    const int32_t dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The removable item entity standing at the cell, or null.
ItemEntity* RemovableEntityAt(World* world, const CellPos& cell)
{
    for (ItemEntity* entity : world->FindEntitiesAtCell(cell))
        if (entity->HasProperty(Prop_removable))
            return entity;
    return nullptr;
}
} // namespace

World* GameInput::HostWorld() const { return m_host ? m_host->GetWorld() : nullptr; }
FastPanelDialog* GameInput::HostHud() const { return m_host ? m_host->GetHud() : nullptr; }

bool GameInput::InPlay() const { return m_host && m_host->GetScreenState() == GameScreens::kScreenPlay; }

int32_t GameInput::ChosenResource() const
{
    const FastPanelDialog* hud = HostHud();
    if (!hud || hud->GetChosenSlot() < 0)
        return -1;
    return hud->GetSlot(hud->GetChosenSlot());
}

void GameInput::OnTouch(int32_t kind, int32_t x, int32_t y)
{
    if (!m_host || m_host->IsLoading())
        return;
    World* world = HostWorld();
    FastPanelDialog* hud = HostHud();
    const vec2i position(x, y);
    if (world)
        m_state.pointerCell = world->ScreenToCellClamped(static_cast<float>(x), static_cast<float>(y));
    if (kind == Tarnex::kPointerMove && position == m_state.pointerPosition)
        return;
    m_state.pointerPosition = position;
    // The pointer's particle effect follows the pointer; a tap that zooms in leaves it behind
    // until the next press.
    if (kind == Tarnex::kPointerLeftDown || kind == Tarnex::kPointerRightDown)
        m_pointerEffectOn = 1;
    if (engParticleEmitterRef* emitter = m_host->GetUiEmitter(); emitter && m_pointerEffectOn)
        emitter->MoveTo(vec2f(static_cast<float>(x), static_cast<float>(y)));

    AIManager* jobs = AIManager::Instance();
    if (ShiftHeld())
    {
        if (kind == Tarnex::kPointerRightUp)
            return;
        if (kind == Tarnex::kPointerDrag && !m_orderDrag)
            return;
        // A point-and-click order goes to the objects near the cell that take it; the press is
        // used up either way.
        if (kind == Tarnex::kPointerRightDown)
        {
            jobs->PointAndClickAt(m_state.pointerCell);
            return;
        }
    }
    if (GameObjectManager::Instance()->OnMouse(kind, position))
        return;
    if (kind == Tarnex::kPointerRightUp || (kind == Tarnex::kPointerLeftUp && m_leftHeld && m_orderDrag))
        jobs->ClearNewTaskMarks();
    // The dialogs see the event before the world, unless the camera is being dragged.
    if (!m_state.dragging && DialogManager::Instance()->OnPointer(kind, x, y))
    {
        m_host->SetActionMenu(nullptr);
        m_state.selectedCells.clear();
        return;
    }
    // On a mobile device a tap on the world seen from far out zooms in on the tapped point.
    if (kind == Tarnex::kPointerLeftUp && m_tapCandidate && !m_state.dragging &&
        m_host->GetScreenState() == GameScreens::kScreenPlay && world && GameSettings::IsMobile() &&
        Scale::Instance()->IsFarZoom() && m_host->IsSingleTouch())
    {
        m_pointerEffectOn = 0;
        world->UpdateView();
        const vec2f from = world->GetScreenCenterWorld();
        const vec2f to = world->ScreenToWorld(static_cast<float>(x), static_cast<float>(y));
        const float zoom = Scale::GetZoom();
        // The zoom holds still until its tween starts.
        AnimationContainer& effects = m_host->GetEffectsAnimation();
        effects.SetScale(zoom);
        effects.AddAnimation(new AniSineOutMove(from, to, kTapZoomGlideTime));
        effects.AddAnimation(new AniScale(zoom, kTapZoom, kTapZoomTime), kTapZoomDelay);
        return;
    }
    if (!world || m_host->GetScreenState() == GameScreens::kScreenStartDialog ||
        m_host->GetScreenState() == GameScreens::kScreenSlots)
        return;
    world->SetPointerPosition(m_host->GetScreenState() == GameScreens::kScreenPlay ? x : 0,
                              m_host->GetScreenState() == GameScreens::kScreenPlay ? y : 0);
    m_lastPointerCell = m_state.pointerCell;

    // The placed entities see the event over a cell that is not hidden, and those that watch the
    // pointer learn whether it is over them; then the open action menu. Indexed, and each entity
    // held: an entity's answer may change the list.
    bool handled = false;
    if (!world->IsCellHidden(m_state.pointerCell.x, m_state.pointerCell.y))
    {
        const vec2f point = world->ScreenToWorld(static_cast<float>(x), static_cast<float>(y));
        const std::vector<Ref<ItemEntity>>& entities = world->GetItemEntities();
        for (size_t i = 0; i < entities.size(); ++i)
        {
            const Ref<ItemEntity> entity = entities[i];
            if (!entity)
                continue;
            handled = entity->OnPointer(kind, x, y) || handled;
            if (entity->IsHoverEnabled())
                entity->SetHovered(entity->HitTest(point));
        }
    }
    if (ActionMenu* open = m_host->GetActionMenu())
    {
        const Ref<ActionMenu> menu(open);
        handled = menu->OnPointer(kind, x, y) || handled;
    }
    if (handled)
        return;

    const bool press = kind == Tarnex::kPointerLeftDown || kind == Tarnex::kPointerRightDown;
    if (press && m_host->GetActionMenu())
    {
        m_host->SetActionMenu(nullptr);
        m_state.selectedCells.clear();
        return;
    }

    const int32_t resource = ChosenResource();
    switch (kind)
    {
    case Tarnex::kPointerRightDown:
    case Tarnex::kPointerLeftDown:
        if (kind == Tarnex::kPointerRightDown || ShiftHeld())
        {
            m_state.selectedCells.clear();
            m_orderDrag = 1;
            m_tapCandidate = 1;
            if (kind == Tarnex::kPointerLeftDown)
                m_leftHeld = 1;
            m_state.pressPosition = m_state.panPosition = position;
            m_dragMoved = 0;
            m_lastToggledCell = CellPos{0, 0};
            const BlockType* front = world->GetFrontBlock(m_state.pointerCell.x, m_state.pointerCell.y);
            if (RemovableEntityAt(world, m_state.pointerCell))
                m_dragKind = kDragEntity;
            else if (front && !(resource >= 0 && front->through))
                m_dragKind = kDragFront;
            else
                m_dragKind = kDragWall;
        }
        else
        {
            m_tapCandidate = 1;
            m_leftHeld = 1;
            m_state.pressPosition = m_state.panPosition = position;
            m_pressTime = EngineSeconds();
            m_state.pointerSamples.clear();
            const vec2f& v = m_state.flingVelocity;
            if (v.x * v.x + v.y * v.y > kGlidingSpeed * kGlidingSpeed)
                m_tapCandidate = 0;
            m_state.flingVelocity = vec2f(0.0f, 0.0f);
        }
        break;
    case Tarnex::kPointerLeftDoubleClick: SelectAt(x, y); break;
    case Tarnex::kPointerDrag:
        if (m_orderDrag)
        {
            m_dragMoved = 1;
            if (m_leftHeld && !ShiftHeld())
            {
                m_orderDrag = 0;
                m_dragMoved = 0;
            }
            if (m_state.pointerCell == m_lastToggledCell)
                break;
            const CellPos pressCell = world->ScreenToCellClamped(static_cast<float>(m_state.pressPosition.x),
                                                                 static_cast<float>(m_state.pressPosition.y));
            // The gesture's first toggle takes its press cell too when the pointer has already
            // left it, so that a quick drag marks the cell it started on.
            const bool pressCellToo = m_lastToggledCell == CellPos{0, 0} && pressCell != m_state.pointerCell;
            if (resource < 0)
            {
                if (pressCellToo)
                    ToggleCellOrder(pressCell, true);
                ToggleCellOrder(m_state.pointerCell, true);
                m_lastToggledCell = m_state.pointerCell;
                break;
            }
            if (SquaredDistance(position, m_state.pressPosition) <= kPlaceStartSquared)
                break;
            ToggleSelectedCell(m_state.pointerCell, resource);
            if (pressCellToo)
                ToggleSelectedCell(pressCell, resource);
            m_lastToggledCell = m_state.pointerCell;
        }
        else if (m_leftHeld)
        {
            const float now = EngineSeconds();
            if (!m_state.dragging)
            {
                m_state.panTime = now;
                m_state.pointerSamples.clear();
            }
            if (SquaredDistance(position, m_state.pressPosition) <= kPanStartSquared ||
                now - m_pressTime <= kPanStartTime)
                break;
            m_state.dragging = 1;
            if (position == m_state.panPosition)
                break;
            const vec2i step = position - m_state.panPosition;
            if (!m_host->GetSelectedWorker())
                world->ScrollBy(static_cast<float>(step.x), static_cast<float>(step.y));
            const float elapsed = now - m_state.panTime;
            if (elapsed > 0.0f)
            {
                AddPointerSample(vec2f(static_cast<float>(step.x) / elapsed, static_cast<float>(step.y) / elapsed));
                m_state.flingVelocity = AveragePointerSample();
            }
            m_state.panTime = now;
            m_state.panPosition = position;
        }
        break;
    case Tarnex::kPointerLeftUp:
        if (!m_leftHeld)
            break;
        if (!m_state.selectedCells.empty() && resource >= 0)
            CommitPlacements();
        else if (!m_state.dragging && m_tapCandidate && m_state.touchCount < 2)
        {
            if (OnWorldClick(static_cast<float>(x), static_cast<float>(y), true))
                m_tapCandidate = 0;
        }
        if (m_orderDrag)
        {
            jobs->ClearNewTaskMarks();
            // A Shift + left drag ends with its button: the next plain left press pans.
            m_orderDrag = 0;
            m_dragMoved = 0;
        }
        m_leftHeld = 0;
        m_state.dragging = 0;
        m_state.pointerFlags[3] = 0;
        break;
    case Tarnex::kPointerRightUp:
        if (!m_state.selectedCells.empty())
        {
            if (resource >= 0)
                CommitPlacements();
        }
        else if (resource >= 0)
        {
            m_tapCandidate = 0;
            hud->SetChosenSlot(-1);
            hud->UpdateCharacterPanel();
        }
        if (!m_dragMoved && m_tapCandidate)
        {
            m_tapCandidate = 0;
            ToggleCellOrder(m_state.pointerCell, false);
        }
        m_orderDrag = 0;
        m_dragMoved = 0;
        break;
    default: break;
    }
}

CharTask* GameInput::ToggleCellOrder(const CellPos& cell, bool newMark)
{
    World* world = HostWorld();
    if (!InPlay() || !world || !world->IsInside(cell))
        return nullptr;
    AIManager* jobs = AIManager::Instance();
    // Jobs a drag creates are held, if need be, when the drag ends.
    jobs->SetDragInProgress(newMark);
    if (FireManager::Instance()->IsBurning(cell))
    {
        if (jobs->FindTask(cell, CharTask::kOrderMask))
        {
            jobs->CancelTasksAt(cell, CharTask::kOrderMask);
            return nullptr;
        }
        CharTask* task = jobs->AddExtinguishTask(cell);
        if (task)
            task->SetNewMark(newMark);
        return task;
    }
    ItemEntity* entity = RemovableEntityAt(world, cell);
    const bool hasFront = world->GetFrontBlock(cell.x, cell.y) != nullptr;
    const bool toggles = (entity && m_dragKind == kDragEntity) || m_dragKind == (hasFront ? kDragFront : kDragWall);
    if (!toggles)
        return nullptr;
    if (CharTask* existing = jobs->FindTask(cell, CharTask::kOrderMask))
    {
        if (existing->Matches(CharTask::kDig))
        {
            jobs->CancelTasksAt(cell, CharTask::kDig);
            return nullptr;
        }
        return existing;
    }
    CharTask* task = nullptr;
    if (m_dragKind == kDragWall)
        task = jobs->AddDigWallTask(cell);
    else if (m_dragKind == kDragFront)
        task = jobs->AddDigTask(cell);
    else
        task = jobs->AddDigEntityTask(cell, entity);
    if (task)
        task->SetNewMark(newMark);
    return task;
}

void GameInput::SelectAt(int32_t x, int32_t y)
{
    World* world = HostWorld();
    FastPanelDialog* hud = HostHud();
    if (world)
        m_state.pointerCell = world->ScreenToCellClamped(static_cast<float>(x), static_cast<float>(y));
    if (ChosenResource() >= 0 || !hud)
        return;
    // The creature search under the pointer and the cell's activation come with the job system
    // and the world's devices: a double click selects nothing yet.
    hud->SelectCharacter(nullptr);
}

ItemEntity* GameInput::PlaceSign(const CellPos& cell, const std::u16string& text)
{
    World* world = HostWorld();
    Item* sign = world ? world->FindItemWithProperty(Prop_sign) : nullptr;
    if (!sign || !world->IsInside(cell))
        return nullptr;
    ItemEntity* placed = world->CreateItemEntity(sign, cell, nullptr, -1);
    if (auto* written = dynamic_cast<SignEntity*>(placed))
    {
        written->SetText(text);
        if (FastPanelDialog* hud = HostHud())
        {
            hud->RebuildMarksList();
            hud->UpdateMarksList();
        }
    }
    return placed;
}

void GameInput::SelectCreatureById(uint64_t id)
{
    EnemyManager* enemies = EnemyManager::InstanceIfExists();
    auto* creature = dynamic_cast<Battle*>(enemies ? enemies->FindByIdRef(id) : nullptr);
    FastPanelDialog* hud = HostHud();
    if (!creature || !hud)
        return;
    GameObject* object = dynamic_cast<GameObject*>(creature);
    if (!object)
        if (auto* behaviour = dynamic_cast<GameBehaviour*>(creature))
            object = behaviour->GetOwner();
    if (object)
        hud->SelectCharacter(object);
}

void GameInput::ToggleSelectedCell(const CellPos& cell, int32_t resourceIndex)
{
    World* world = HostWorld();
    if (!InPlay() || !world || !world->IsInside(cell))
        return;
    // Only what builds a block is placed; spells are cast, not placed.
    if (const VoduvResource* resource = world->GetResource(resourceIndex))
        if (!resource->GetBlockType() || resource->HasProperty(Prop_magic))
            return;
    const BlockType* front = world->GetFrontBlock(cell.x, cell.y);
    const int32_t code = front ? front->drawLayer : BlockType::kDrawNormal;
    const int32_t needed = code > BlockType::kDrawNormal ? kDragFront : kDragWall;
    if (m_dragKind != needed)
        return;
    Sounds::Instance()->Play("select_dig", vec2f(0.0f, 0.0f), vec2f(0.0f, 0.0f));
    auto found = std::find_if(m_state.selectedCells.begin(), m_state.selectedCells.end(),
                              [&](const SelectedCell& c) { return c.x == cell.x && c.y == cell.y; });
    if (found != m_state.selectedCells.end())
    {
        *found = m_state.selectedCells.back();
        m_state.selectedCells.pop_back();
    }
    else
        m_state.selectedCells.push_back(SelectedCell{cell.x, cell.y, resourceIndex});
}

void GameInput::PlaceDragBuild(std::vector<SelectedCell>& cells, int32_t resourceIndex, const CellPos& target)
{
    World* world = HostWorld();
    const VoduvResource* resource = world ? world->GetResource(resourceIndex) : nullptr;
    bool backReplace = false;
    bool frontReplace = false;
    bool buildHere = false;
    if (resource)
    {
        AIManager* jobs = AIManager::Instance();
        const BlockType* block = resource->GetBlockType();
        for (const SelectedCell& c : cells)
        {
            const CellPos cell{c.x, c.y};
            const bool hasFront = world->GetFrontBlock(c.x, c.y) != nullptr;
            const bool hasBack = world->GetBackBlock(c.x, c.y) != nullptr;
            // The world's build test without an owner.
            buildHere = buildHere || (block && world->CheckBuild(c.x, c.y, block->id, -1));
            if (!hasFront && !hasBack)
                continue;
            if (block && block->HasProperty(Prop_can_replace))
            {
                jobs->CancelTasksAt(cell, CharTask::kClickCancelMask);
                if (jobs->CanBuildAt(cell, resourceIndex))
                {
                    frontReplace = frontReplace || world->CanReplaceBlock(c.x, c.y, block->id, true);
                    backReplace = backReplace || world->CanReplaceBlock(c.x, c.y, block->id, false);
                }
            }
        }
    }
    if (!backReplace && !frontReplace && !buildHere)
    {
        cells.clear();
        return;
    }
    if (!m_host)
        return;
    if (!m_host->GetActionMenu())
        m_host->SetActionMenu(new ActionMenu(vec2i(target.x, target.y), ActionMenu::kTargetCell));
    ActionMenu* menu = m_host->GetActionMenu();
    const SimpleVariant none;
    if (backReplace)
        menu->AddItem(ActionMenu::kReplaceBackBlocks, std::string(), true, std::string(), none);
    if (frontReplace)
        menu->AddItem(ActionMenu::kReplaceFrontBlocks, std::string(), true, std::string(), none);
    if (buildHere)
        menu->AddItem(ActionMenu::kBuildBlocks, std::string(), true, std::string(), none);
}

void GameInput::CommitPlacements() { PlaceDragBuild(m_state.selectedCells, ChosenResource(), m_state.pointerCell); }

bool GameInput::OnWorldClick(float screenX, float screenY, bool fromPointer)
{
    (void)fromPointer;
    World* world = HostWorld();
    if (!m_host || m_host->GetScreenState() == GameScreens::kScreenPortalPassing || m_host->IsPaused() || !world)
        return false;
    FastPanelDialog* hud = HostHud();
    m_host->SetActionMenu(nullptr);
    m_state.pointerCell = world->ScreenToCellClamped(screenX, screenY);
    const CellPos cell = m_state.pointerCell;
    AIManager* jobs = AIManager::Instance();

    // A sign chosen on the HUD goes to the clicked cell and its window asks for the text.
    if (hud && hud->IsPlacingSign())
    {
        hud->SetPlacingSign(false);
        if (auto* sign = dynamic_cast<SignEntity*>(PlaceSign(cell, u" ")))
            m_host->ShowSignDialog(sign);
        return true;
    }
    // What stands under the pointer (loot, special objects, creatures) takes the click first once
    // those subsystems exist. A sign at the cell opens its window.
    for (ItemEntity* entity : world->FindEntitiesAtCell(cell))
        if (auto* sign = dynamic_cast<SignEntity*>(entity);
            sign && !sign->IsRemoveMarked() && sign->HasProperty(Prop_sign))
        {
            m_host->ShowSignDialog(sign);
            return true;
        }
    // A goblin horn at the cell opens the recruit window.
    for (ItemEntity* entity : world->FindEntitiesAtCell(cell))
        if (!entity->IsRemoveMarked() && entity->HasProperty(Prop_goblin_horn))
        {
            m_host->UseGoblinHorn(entity);
            return true;
        }
    // A chosen resource of which the colony holds some is offered to a god altar at the cell.
    if (const VoduvResource* chosen = world->GetResource(ChosenResource()); chosen && chosen->GetStockCount() > 0)
        for (ItemEntity* entity : world->FindEntitiesAtCell(cell))
            if (!entity->IsRemoveMarked() && entity->HasProperty(Prop_god_altar))
            {
                entity->OnMessage(String("add_res"), SimpleVariant(ChosenResource()));
                return true;
            }
    // A supply parcel at the cell opens and throws its contents out.
    for (ItemEntity* entity : world->FindEntitiesAtCell(cell))
        if (auto* parcel = dynamic_cast<ParcelEntity*>(entity);
            parcel && !parcel->IsRemoveMarked() && parcel->HasProperty(Prop_parcel) && parcel->Open())
            return true;
    // An incubator at the cell takes a click with the chosen egg.
    if (const int32_t chosen = ChosenResource(); chosen >= 0)
        for (ItemEntity* entity : world->FindEntitiesAtCell(cell))
            if (auto* incubator = dynamic_cast<IncubatorEntity*>(entity);
                incubator && incubator->OnClickCell(cell, chosen))
                return true;
    // The objects and behaviours that take clicks on cells (a pointer icon over drops the colony
    // does not know yet, a mine table offered a resource): the first that accepts takes it.
    for (IClickCellHandler* handler : CollectClickCellHandlers())
        if (handler->OnClickCell(cell, ChosenResource()))
            return true;
    // The shop: the square of cells around the one above the shop's cell offers to enter it, and
    // the click counts as taken whatever follows. A world without a shop keeps its shop cell at
    // the corner and offers nothing there.
    bool shopClick = false;
    if (world->FindItemEntity(Prop_shop))
    {
        const MonstersManager* creatures = MonstersManager::InstanceIfExists();
        const CellPos& shop = world->GetShopCell();
        const int64_t dx = static_cast<int64_t>(cell.x) - shop.x;
        const int64_t dy = static_cast<int64_t>(cell.y) - shop.y;
        if (!(creatures && creatures->FindCreatureAt(vec2i(cell.x, cell.y), nullptr)) &&
            dx * dx + (dy + 1) * (dy + 1) <= 2)
        {
            if (!m_host->GetActionMenu())
                m_host->SetActionMenu(new ActionMenu(vec2i(cell.x, cell.y), ActionMenu::kTargetCell));
            m_host->GetActionMenu()->AddItem(ActionMenu::kEnterShop, std::string(), true, std::string(),
                                             SimpleVariant());
            shopClick = true;
        }
    }
    // Placed objects come with their subsystems.
    // The selected dwarf: a click on a creature orders an attack (and the click goes on), a click
    // elsewhere sends the dwarf to dig the cell.
    if (Worker* dwarf = m_host->GetSelectedWorker();
        dwarf && ChosenResource() < 0 &&
        (dwarf->GetActivity() == AI::kActivityNone || dwarf->GetActivity() == Activities::kActivityMoveByInput))
    {
        const MonstersManager* creatures = MonstersManager::InstanceIfExists();
        Creature* under = creatures ? creatures->FindCreatureAt(vec2i(cell.x, cell.y), nullptr) : nullptr;
        if (!under)
        {
            if (!dwarf->OrderDig(cell))
                dwarf->AbortTask();
            return true;
        }
        dwarf->OrderAttack(under);
    }
    // Objects in the world that listen for clicks take one after those and before it becomes an
    // order.
    if (GameObjectManager* manager = GameObjectManager::InstanceIfExists())
        if (auto* catcher = manager->FindObjectOfType<ClickCatcherBehaviour>();
            catcher && catcher->OnClick(screenX, screenY))
            return true;
    const int32_t index = ChosenResource();
    if (index >= 0)
    {
        // Build mode: of its steps the spells and the building of blocks are here; the block
        // switches, staging items, drinks, water, liquids and seeds come with their subsystems.
        VoduvResource* resource = world->GetResource(index);
        if (!resource)
            return shopClick;
        if (resource->HasProperty(Prop_magic))
        {
            if (resource->GetStockCount() < 1)
                return shopClick;
            // The scroll goes with the cast through the stock's own operation (a scroll of
            // unlimited count stays); a refused spell keeps it.
            if (m_host->CastSpell(cell, resource))
                world->ChangeResourceStock(index, -1, true);
            return true;
        }
        const int32_t use = resource->application;
        if (use == VoduvResource::kAppMining || use == VoduvResource::kAppBlock || use == VoduvResource::kAppFurniture)
        {
            // The selected dwarf leaves its job and places the resource itself.
            if (Worker* dwarf = m_host->GetSelectedWorker())
            {
                if (jobs->CanBuildAt(cell, index))
                {
                    dwarf->AbortTask();
                    dwarf->OrderBuild(cell, index);
                }
                return true;
            }
            OrderBuildAtClick(cell, index);
            return true;
        }
        return shopClick;
    }
    // A click beside the dwarf whose panel the HUD shows closes the panel: the fast panel shows
    // again.
    const vec2f point = world->ScreenToWorld(screenX, screenY);
    if (hud && hud->GetSubPanel() && !DwarfUnderPoint(point))
    {
        hud->SelectCharacter(nullptr);
        return true;
    }
    if (jobs->CancelTasksAt(cell, CharTask::kClickCancelMask))
        return true;
    if (m_host->GetSelectedWorker())
        return shopClick;
    OpenCellMenu(cell, point);
    return true;
}

Worker* GameInput::DwarfUnderPoint(const vec2f& point)
{
    const AIManager* jobs = AIManager::InstanceIfExists();
    return jobs ? dynamic_cast<Worker*>(jobs->FindDwarfNearPoint(point)) : nullptr;
}

std::vector<IClickCellHandler*> GameInput::CollectClickCellHandlers()
{
    std::vector<IClickCellHandler*> found;
    GameObjectManager* objects = GameObjectManager::InstanceIfExists();
    if (!objects)
        return found;
    for (GameObject* object : objects->GetObjects())
    {
        if (auto* handler = dynamic_cast<IClickCellHandler*>(object))
            found.push_back(handler);
        for (GameBehaviour* behaviour : object->GetBehaviours())
            if (auto* handler = dynamic_cast<IClickCellHandler*>(behaviour))
                found.push_back(handler);
    }
    return found;
}

void GameInput::OrderBuildAtClick(const CellPos& cell, int32_t resourceIndex)
{
    World* world = HostWorld();
    AIManager* jobs = AIManager::Instance();
    const VoduvResource* resource = world->GetResource(resourceIndex);
    const BlockType* block = resource ? resource->GetBlockType() : nullptr;
    if (!block || !jobs->CanBuildAt(cell, resourceIndex))
        return;
    // The replacements of the blocks there are offered; the build order itself is given at once
    // (no resource names a construction yet, which would offer it as an item instead).
    const BlockType* front = world->GetFrontBlock(cell.x, cell.y);
    const BlockType* back = world->GetBackBlock(cell.x, cell.y);
    Ref<ActionMenu> menu(new ActionMenu(vec2i(cell.x, cell.y), ActionMenu::kTargetCell));
    const SimpleVariant value(resourceIndex);
    if (front && !block->HasProperty(Prop_crash_back) && world->CanReplaceBlock(cell.x, cell.y, block->id, true))
        menu->AddItem(ActionMenu::kReplaceFront, std::string(front->name.Text().c_str()), true, std::string(), value);
    if (back && world->CanReplaceBlock(cell.x, cell.y, block->id, false))
        menu->AddItem(ActionMenu::kReplaceBack, std::string(back->name.Text().c_str()), true, std::string(), value);
    if (world->CanBuildResource(cell, resourceIndex, -1))
        jobs->ListTask(jobs->AddBuildTask(cell.x, cell.y, resourceIndex));
    if (!menu->GetItems().empty())
        m_host->SetActionMenu(menu.Get());
}

bool GameInput::IsSameWallBlock(const BlockType* a, const BlockType* b)
{
    if (!a || !b)
        return false;
    const BlockType* baseA = a->GetBase() ? a->GetBase() : a;
    const BlockType* baseB = b->GetBase() ? b->GetBase() : b;
    return baseA->shapeKind == BlockType::kShapeWall && baseA == baseB;
}

void GameInput::OpenCellMenu(const CellPos& cell, const vec2f& point)
{
    World* world = HostWorld();
    AIManager* jobs = AIManager::Instance();
    const BlockType* front = world->GetFrontBlock(cell.x, cell.y);
    const BlockType* back = world->GetBackBlock(cell.x, cell.y);
    // Plants that fight back are dug at once.
    if (front && (front->HasProperty(Prop_predator_plant) || front->HasProperty(Prop_creep_plant)))
    {
        jobs->AddDigOrderAt(cell);
        return;
    }
    // The menu that earlier steps began (the shop's entry) goes on.
    Ref<ActionMenu> menu(m_host->GetActionMenu() ? m_host->GetActionMenu()
                                                 : new ActionMenu(vec2i(cell.x, cell.y), ActionMenu::kTargetCell));
    const SimpleVariant none;
    const auto add = [&](int32_t kind, const BlockType* block) {
        menu->AddItem(kind, block ? std::string(block->name.Text().c_str()) : std::string(), true, std::string(), none);
    };
    const auto hasOwnOrBase = [](const BlockType* block, int32_t property) {
        return block->HasProperty(property) || (block->GetBase() && block->GetBase()->HasProperty(property));
    };
    if (front)
    {
        if (front->HasProperty(Prop_remove_action))
            add(ActionMenu::kRemoveFront, front);
        else if (front->HasProperty(Prop_dig_action))
            add(ActionMenu::kDig, front);
        else if (hasOwnOrBase(front, Prop_tree))
            add(ActionMenu::kCut, front);
        else
            add(ActionMenu::kDig, front);
    }
    if (back && !IsSameWallBlock(front, back))
    {
        if (back->HasProperty(Prop_dig_action))
            add(ActionMenu::kDig, back);
        else if (back->HasProperty(Prop_remove_action))
            add(ActionMenu::kRemoveBack, back);
        else
            add(ActionMenu::kDig, back);
    }
    for (ItemEntity* entity : world->FindEntitiesAtCell(cell))
        if (entity->IsRemovable())
            menu->AddItem(ActionMenu::kRemove, std::string(entity->GetItemName().c_str()), true, std::string(),
                          SimpleVariant(entity->GetIdentifier()));
    // The dwarf under the point can be selected: the HUD shows its panel.
    if (Worker* dwarf = DwarfUnderPoint(point))
        menu->AddItem(ActionMenu::kSelectWorker, std::string(), true, std::string(),
                      SimpleVariant(dwarf->GetNetworkId()));
    // A single order is given at once, unless the click took a build order back.
    const std::vector<ActionMenu::Item>& items = menu->GetItems();
    if (items.size() <= 1 && !jobs->CancelTasksAt(cell, CharTask::kBuild))
    {
        if (items.size() == 1 && items[0].enabled && items[0].kind != ActionMenu::kInviteFriend &&
            items[0].kind != ActionMenu::kReturnToHome)
        {
            const ActionMenu::Item item = items[0];
            menu->Execute(item);
        }
        return;
    }
    if (!items.empty())
        m_host->SetActionMenu(menu.Get());
}

void GameInput::SetCameraDrag(bool dragging, const vec2i& panPosition, float panTime)
{
    m_state.dragging = dragging ? 1 : 0;
    m_state.panPosition = panPosition;
    m_state.panTime = panTime;
}

void GameInput::AddPointerSample(const vec2f& sample)
{
    m_state.pointerSamples.push_back(sample);
    if (m_state.pointerSamples.size() > kMaxPointerSamples)
        m_state.pointerSamples.erase(m_state.pointerSamples.begin());
}

vec2f GameInput::AveragePointerSample() const
{
    if (m_state.pointerSamples.empty())
        return vec2f(0.0f, 0.0f);
    vec2f sum(0.0f, 0.0f);
    for (const vec2f& sample : m_state.pointerSamples)
        sum = vec2f(sum.x + sample.x, sum.y + sample.y);
    const float n = static_cast<float>(m_state.pointerSamples.size());
    return vec2f(sum.x / n, sum.y / n);
}

void GameInput::UpdateModifierKeys()
{
    const engInput* input = engInput::Instance();
    const uint8_t states[3] = {static_cast<uint8_t>(input->IsCtrlDown() ? 1 : 0),
                               static_cast<uint8_t>(input->IsShiftDown() ? 1 : 0),
                               static_cast<uint8_t>(input->IsAltDown() ? 1 : 0)};
    std::array<uint8_t, 7>& keys = m_state.modifierKeys;
    for (size_t i = 0; i < 3; ++i)
    {
        if (keys[2 * i] == states[i])
            continue;
        keys[2 * i] = states[i];
        keys[2 * i + 1] = states[i];
        // Alt: the dwarves read the byte that flips at every press.
        if (i == 2 && states[i])
            keys[6] = keys[6] ? 0 : 1;
    }
}
