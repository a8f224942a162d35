// The running game's world input: pointer events become orders, placements, selections, clicks
// and the camera's pan with its inertia.
#include "Source/Game/app/Game.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/buildings/SignEntity.h"
#include "Source/Game/combat/Battle.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/environment/FireManager.h"
#include "Source/Game/hud/ActionMenu.h"
#include "Source/Game/hud/Dialog.h"
#include "Source/Game/hud/DialogManager.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/ClickCatcherBehaviour.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/AniScale.h"
#include "Source/Game/render/AniSineOutMove.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/saves/GameSettings.h"
#include "Source/Game/world/BlockType.h"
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

int32_t Game::ChosenResource() const
{
    if (!m_hud || m_hud->GetChosenSlot() < 0)
        return -1;
    return m_hud->GetSlot(m_hud->GetChosenSlot());
}

void Game::OnTouch(int32_t kind, int32_t x, int32_t y)
{
    if (m_loading)
        return;
    const vec2i position(x, y);
    if (m_world)
        m_pointerCell = m_world->ScreenToCellClamped(static_cast<float>(x), static_cast<float>(y));
    if (kind == Tarnex::kPointerMove && position == m_pointerPosition)
        return;
    m_pointerPosition = position;
    // The pointer's particle effect follows the pointer; a tap that zooms in leaves it behind
    // until the next press.
    if (kind == Tarnex::kPointerLeftDown || kind == Tarnex::kPointerRightDown)
        m_pointerEffectOn = 1;
    if (m_uiEmitter && m_pointerEffectOn)
        m_uiEmitter->MoveTo(vec2f(static_cast<float>(x), static_cast<float>(y)));

    AIManager* jobs = AIManager::Instance();
    if (ShiftHeld())
    {
        if (kind == Tarnex::kPointerRightUp)
            return;
        if (kind == Tarnex::kPointerDrag && !m_orderDrag)
            return;
        // Point-and-click orders go to the objects that take them (the dwarves and buildings grow
        // them): the press is used up either way.
        if (kind == Tarnex::kPointerRightDown)
            return;
    }
    if (GameObjectManager::Instance()->OnMouse(kind, position))
        return;
    if (kind == Tarnex::kPointerRightUp || (kind == Tarnex::kPointerLeftUp && m_leftHeld && m_orderDrag))
        jobs->ClearNewTaskMarks();
    // The dialogs see the event before the world, unless the camera is being dragged.
    if (!m_dragging && DialogManager::Instance()->OnPointer(kind, x, y))
    {
        m_actionMenu = nullptr;
        m_selectedCells.clear();
        return;
    }
    // On a mobile device a tap on the world seen from far out zooms in on the tapped point.
    if (kind == Tarnex::kPointerLeftUp && m_tapCandidate && !m_dragging && m_screenState == kScreenPlay && m_world &&
        GameSettings::IsMobile() && Scale::Instance()->IsFarZoom() && m_inputListener &&
        m_inputListener->IsSingleTouch())
    {
        m_pointerEffectOn = 0;
        m_world->UpdateView();
        const vec2f from = m_world->GetScreenCenterWorld();
        const vec2f to = m_world->ScreenToWorld(static_cast<float>(x), static_cast<float>(y));
        const float zoom = Scale::GetZoom();
        // The zoom holds still until its tween starts.
        m_effectsAnimation.SetScale(zoom);
        m_effectsAnimation.AddAnimation(new AniSineOutMove(from, to, kTapZoomGlideTime));
        m_effectsAnimation.AddAnimation(new AniScale(zoom, kTapZoom, kTapZoomTime), kTapZoomDelay);
        return;
    }
    if (!m_world || m_screenState == kScreenStartDialog || m_screenState == kScreenSlots)
        return;
    m_world->SetPointerPosition(m_screenState == kScreenPlay ? x : 0, m_screenState == kScreenPlay ? y : 0);
    m_lastPointerCell = m_pointerCell;

    // The placed entities see the event over a cell that is not hidden, and those that watch the
    // pointer learn whether it is over them; then the open action menu. Indexed, and each entity
    // held: an entity's answer may change the list.
    bool handled = false;
    if (!m_world->IsCellHidden(m_pointerCell.x, m_pointerCell.y))
    {
        const vec2f point = m_world->ScreenToWorld(static_cast<float>(x), static_cast<float>(y));
        const std::vector<Ref<ItemEntity>>& entities = m_world->GetItemEntities();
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
    if (m_actionMenu)
    {
        const Ref<ActionMenu> menu = m_actionMenu;
        handled = menu->OnPointer(kind, x, y) || handled;
    }
    if (handled)
        return;

    const bool press = kind == Tarnex::kPointerLeftDown || kind == Tarnex::kPointerRightDown;
    if (press && m_actionMenu)
    {
        m_actionMenu = nullptr;
        m_selectedCells.clear();
        return;
    }

    const int32_t resource = ChosenResource();
    switch (kind)
    {
    case Tarnex::kPointerRightDown:
    case Tarnex::kPointerLeftDown:
        if (kind == Tarnex::kPointerRightDown || ShiftHeld())
        {
            m_selectedCells.clear();
            m_orderDrag = 1;
            m_tapCandidate = 1;
            if (kind == Tarnex::kPointerLeftDown)
                m_leftHeld = 1;
            m_pressPosition = m_panPosition = position;
            m_dragMoved = 0;
            m_lastToggledCell = CellPos{0, 0};
            const BlockType* front = m_world->GetFrontBlock(m_pointerCell.x, m_pointerCell.y);
            if (RemovableEntityAt(m_world.Get(), m_pointerCell))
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
            m_pressPosition = m_panPosition = position;
            m_pressTime = EngineSeconds();
            m_pointerSamples.clear();
            const vec2f& v = m_flingVelocity;
            if (v.x * v.x + v.y * v.y > kGlidingSpeed * kGlidingSpeed)
                m_tapCandidate = 0;
            m_flingVelocity = vec2f(0.0f, 0.0f);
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
            if (m_pointerCell == m_lastToggledCell)
                break;
            if (resource < 0)
            {
                ToggleCellOrder(m_pointerCell, true);
                m_lastToggledCell = m_pointerCell;
                break;
            }
            if (SquaredDistance(position, m_pressPosition) <= kPlaceStartSquared)
                break;
            ToggleSelectedCell(m_pointerCell, resource);
            const CellPos pressCell = m_world->ScreenToCellClamped(static_cast<float>(m_pressPosition.x),
                                                                   static_cast<float>(m_pressPosition.y));
            if (m_lastToggledCell == CellPos{0, 0} && pressCell != m_pointerCell)
                ToggleSelectedCell(pressCell, resource);
            m_lastToggledCell = m_pointerCell;
        }
        else if (m_leftHeld)
        {
            const float now = EngineSeconds();
            if (!m_dragging)
            {
                m_panTime = now;
                m_pointerSamples.clear();
            }
            if (SquaredDistance(position, m_pressPosition) <= kPanStartSquared || now - m_pressTime <= kPanStartTime)
                break;
            m_dragging = 1;
            if (position == m_panPosition)
                break;
            const vec2i step = position - m_panPosition;
            if (!GetSelectedWorker())
                m_world->ScrollBy(static_cast<float>(step.x), static_cast<float>(step.y));
            const float elapsed = now - m_panTime;
            if (elapsed > 0.0f)
            {
                AddPointerSample(vec2f(static_cast<float>(step.x) / elapsed, static_cast<float>(step.y) / elapsed));
                m_flingVelocity = AveragePointerSample();
            }
            m_panTime = now;
            m_panPosition = position;
        }
        break;
    case Tarnex::kPointerLeftUp:
        if (!m_leftHeld)
            break;
        if (!m_selectedCells.empty() && resource >= 0)
            CommitPlacements();
        else if (!m_dragging && m_tapCandidate && m_touchCount < 2)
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
        m_dragging = 0;
        m_pointerFlags[3] = 0;
        break;
    case Tarnex::kPointerRightUp:
        if (!m_selectedCells.empty())
        {
            if (resource >= 0)
                CommitPlacements();
        }
        else if (resource >= 0)
        {
            m_tapCandidate = 0;
            m_hud->SetChosenSlot(-1);
            m_hud->UpdateCharacterPanel();
        }
        if (!m_dragMoved && m_tapCandidate)
        {
            m_tapCandidate = 0;
            ToggleCellOrder(m_pointerCell, false);
        }
        m_orderDrag = 0;
        m_dragMoved = 0;
        break;
    default: break;
    }
}

CharTask* Game::ToggleCellOrder(const CellPos& cell, bool newMark)
{
    if (m_screenState != kScreenPlay || !m_world || !m_world->IsInside(cell))
        return nullptr;
    AIManager* jobs = AIManager::Instance();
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
    ItemEntity* entity = RemovableEntityAt(m_world.Get(), cell);
    const bool hasFront = m_world->GetFrontBlock(cell.x, cell.y) != nullptr;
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

void Game::SelectAt(int32_t x, int32_t y)
{
    if (m_world)
        m_pointerCell = m_world->ScreenToCellClamped(static_cast<float>(x), static_cast<float>(y));
    if (ChosenResource() >= 0 || !m_hud)
        return;
    // The creature search under the pointer and the cell's activation come with the job system
    // and the world's devices: a double click selects nothing yet.
    m_hud->SelectCharacter(nullptr);
}

ItemEntity* Game::PlaceSign(const CellPos& cell, const std::u16string& text)
{
    Item* sign = m_world ? m_world->FindItemWithProperty(Prop_sign) : nullptr;
    if (!sign || !m_world->IsInside(cell))
        return nullptr;
    ItemEntity* placed = m_world->CreateItemEntity(sign, cell, nullptr, -1);
    if (auto* written = dynamic_cast<SignEntity*>(placed))
    {
        written->SetText(text);
        if (m_hud)
            m_hud->UpdateMarksList();
    }
    return placed;
}

void Game::SelectCreatureById(uint64_t id)
{
    EnemyManager* enemies = EnemyManager::InstanceIfExists();
    auto* creature = dynamic_cast<Battle*>(enemies ? enemies->FindByIdRef(id) : nullptr);
    if (!creature || !m_hud)
        return;
    GameObject* object = dynamic_cast<GameObject*>(creature);
    if (!object)
        if (auto* behaviour = dynamic_cast<GameBehaviour*>(creature))
            object = behaviour->GetOwner();
    if (object)
        m_hud->SelectCharacter(object);
}

void Game::ToggleSelectedCell(const CellPos& cell, int32_t resourceIndex)
{
    if (m_screenState != kScreenPlay || !m_world || !m_world->IsInside(cell))
        return;
    // Only what builds a block is placed; spells are cast, not placed.
    if (const VoduvResource* resource = m_world->GetResource(resourceIndex))
        if (!resource->GetBlockType() || resource->HasProperty(Prop_magic))
            return;
    const BlockType* front = m_world->GetFrontBlock(cell.x, cell.y);
    const int32_t code = front ? front->drawLayer : BlockType::kDrawNormal;
    const int32_t needed = code > BlockType::kDrawNormal ? kDragFront : kDragWall;
    if (m_dragKind != needed)
        return;
    Sounds::Instance()->Play("select_dig", vec2f(0.0f, 0.0f), vec2f(0.0f, 0.0f));
    auto found = std::find_if(m_selectedCells.begin(), m_selectedCells.end(),
                              [&](const SelectedCell& c) { return c.x == cell.x && c.y == cell.y; });
    if (found != m_selectedCells.end())
    {
        *found = m_selectedCells.back();
        m_selectedCells.pop_back();
    }
    else
        m_selectedCells.push_back(SelectedCell{cell.x, cell.y, resourceIndex});
}

void Game::PlaceDragBuild(std::vector<SelectedCell>& cells, int32_t resourceIndex, const CellPos& target)
{
    const VoduvResource* resource = m_world ? m_world->GetResource(resourceIndex) : nullptr;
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
            const bool hasFront = m_world->GetFrontBlock(c.x, c.y) != nullptr;
            const bool hasBack = m_world->GetBackBlock(c.x, c.y) != nullptr;
            // The world's build test without an owner.
            buildHere = buildHere || (block && m_world->CheckBuild(c.x, c.y, block->id, -1));
            if (!hasFront && !hasBack)
                continue;
            if (block && block->HasProperty(Prop_can_replace))
            {
                jobs->CancelTasksAt(cell, CharTask::kClickCancelMask);
                if (jobs->CanBuildAt(cell, resourceIndex))
                {
                    frontReplace = frontReplace || m_world->CanReplaceBlock(c.x, c.y, block->id, true);
                    backReplace = backReplace || m_world->CanReplaceBlock(c.x, c.y, block->id, false);
                }
            }
        }
    }
    if (!backReplace && !frontReplace && !buildHere)
    {
        cells.clear();
        return;
    }
    if (!m_actionMenu)
        m_actionMenu = new ActionMenu(vec2i(target.x, target.y), ActionMenu::kTargetCell);
    const SimpleVariant none;
    if (backReplace)
        m_actionMenu->AddItem(ActionMenu::kReplaceBackBlocks, std::string(), true, std::string(), none);
    if (frontReplace)
        m_actionMenu->AddItem(ActionMenu::kReplaceFrontBlocks, std::string(), true, std::string(), none);
    if (buildHere)
        m_actionMenu->AddItem(ActionMenu::kBuildBlocks, std::string(), true, std::string(), none);
}

void Game::CommitPlacements() { PlaceDragBuild(m_selectedCells, ChosenResource(), m_pointerCell); }

bool Game::OnWorldClick(float screenX, float screenY, bool fromPointer)
{
    (void)fromPointer;
    if (m_screenState == kScreenPortalPassing || m_paused || !m_world)
        return false;
    m_actionMenu = nullptr;
    m_pointerCell = m_world->ScreenToCellClamped(screenX, screenY);
    const CellPos cell = m_pointerCell;
    AIManager* jobs = AIManager::Instance();

    // A sign chosen on the HUD goes to the clicked cell and its window asks for the text.
    if (m_hud && m_hud->IsPlacingSign())
    {
        m_hud->SetPlacingSign(false);
        if (auto* sign = dynamic_cast<SignEntity*>(PlaceSign(cell, u" ")))
            ShowSignDialog(sign);
        return true;
    }
    // What stands under the pointer (loot, special objects, creatures) takes the click first once
    // those subsystems exist. A sign at the cell opens its window.
    for (ItemEntity* entity : m_world->FindEntitiesAtCell(cell))
        if (auto* sign = dynamic_cast<SignEntity*>(entity);
            sign && !sign->IsRemoveMarked() && sign->HasProperty(Prop_sign))
        {
            ShowSignDialog(sign);
            return true;
        }
    // The shop, placed objects and the selected dwarf come with their subsystems.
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
        VoduvResource* resource = m_world->GetResource(index);
        if (!resource)
            return false;
        if (resource->HasProperty(Prop_magic))
        {
            if (resource->GetStockCount() < 1)
                return false;
            // The scroll goes with the cast through the stock's own operation (a scroll of
            // unlimited count stays); a refused spell keeps it.
            if (CastMagic(cell, resource))
                m_world->ChangeResourceStock(index, -1, true);
            return true;
        }
        const int32_t use = resource->application;
        if (use == VoduvResource::kAppMining || use == VoduvResource::kAppBlock || use == VoduvResource::kAppFurniture)
        {
            OrderBuildAtClick(cell, index);
            return true;
        }
        return false;
    }
    if (jobs->CancelTasksAt(cell, CharTask::kClickCancelMask))
        return true;
    if (GetSelectedWorker())
        return false;
    OpenCellMenu(cell);
    return true;
}

void Game::OrderBuildAtClick(const CellPos& cell, int32_t resourceIndex)
{
    AIManager* jobs = AIManager::Instance();
    const VoduvResource* resource = m_world->GetResource(resourceIndex);
    const BlockType* block = resource ? resource->GetBlockType() : nullptr;
    if (!block || !jobs->CanBuildAt(cell, resourceIndex))
        return;
    // The replacements of the blocks there are offered; the build order itself is given at once
    // (no resource names a construction yet, which would offer it as an item instead).
    const BlockType* front = m_world->GetFrontBlock(cell.x, cell.y);
    const BlockType* back = m_world->GetBackBlock(cell.x, cell.y);
    Ref<ActionMenu> menu(new ActionMenu(vec2i(cell.x, cell.y), ActionMenu::kTargetCell));
    const SimpleVariant value(resourceIndex);
    if (front && !block->HasProperty(Prop_crash_back) && m_world->CanReplaceBlock(cell.x, cell.y, block->id, true))
        menu->AddItem(ActionMenu::kReplaceFront, std::string(front->name.Text().c_str()), true, std::string(), value);
    if (back && m_world->CanReplaceBlock(cell.x, cell.y, block->id, false))
        menu->AddItem(ActionMenu::kReplaceBack, std::string(back->name.Text().c_str()), true, std::string(), value);
    if (m_world->CanBuildResource(cell, resourceIndex, -1))
        jobs->ListTask(jobs->AddBuildTask(cell.x, cell.y, resourceIndex));
    if (!menu->GetItems().empty())
        m_actionMenu = menu;
}

bool Game::IsSameWallBlock(const BlockType* a, const BlockType* b)
{
    if (!a || !b)
        return false;
    const BlockType* baseA = a->GetBase() ? a->GetBase() : a;
    const BlockType* baseB = b->GetBase() ? b->GetBase() : b;
    return baseA->shapeKind == BlockType::kShapeWall && baseA == baseB;
}

void Game::OpenCellMenu(const CellPos& cell)
{
    AIManager* jobs = AIManager::Instance();
    const BlockType* front = m_world->GetFrontBlock(cell.x, cell.y);
    const BlockType* back = m_world->GetBackBlock(cell.x, cell.y);
    // Plants that fight back are dug at once.
    if (front && (front->HasProperty(Prop_predator_plant) || front->HasProperty(Prop_creep_plant)))
    {
        jobs->AddDigOrderAt(cell);
        return;
    }
    Ref<ActionMenu> menu(new ActionMenu(vec2i(cell.x, cell.y), ActionMenu::kTargetCell));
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
    for (ItemEntity* entity : m_world->FindEntitiesAtCell(cell))
        if (entity->IsRemovable())
            menu->AddItem(ActionMenu::kRemove, std::string(entity->GetItemName().c_str()), true, std::string(),
                          SimpleVariant(entity->GetIdentifier()));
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
        m_actionMenu = menu;
}
