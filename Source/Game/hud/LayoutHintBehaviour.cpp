// The object tooltip behaviours.
#include "Source/Game/hud/LayoutHintBehaviour.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/hud/IHudHost.h"
#include "Source/Game/hud/LayoutTitleHintBehaviour.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/WorldCell.h"

#include <cstdlib>

REGISTER_GAME_BEHAVIOUR(LayoutHintBehaviour)
REGISTER_GAME_BEHAVIOUR(LayoutTitleHintBehaviour)

namespace
{
// The cell flag of a cell the player has not uncovered.
constexpr uint16_t kHiddenCell = 0x2;
} // namespace

void LayoutHintBehaviour::Awake()
{
    m_prefix = GetParam(HashString("varname")).c_str();
    const float delay = static_cast<float>(std::atof(GetParam(HashString("overtime")).c_str()));
    // atof gives 0 for text that isn't a number, so such a value also ends up as the default
    // delay.
    m_delay = delay != 0.0f ? delay : kDefaultDelay;
    m_bbox = nullptr;
    const IHudHost* host = IHudHost::Get();
    // A registered host decides alone: if it has no HUD, Current() is not tried and the behaviour
    // runs without a tooltip.
    const FastPanelDialog* hud = host ? host->GetHud() : FastPanelDialog::Current();
    if (hud)
        m_bbox = new LayoutHintBbox(hud->GetLayout(), m_prefix, m_delay);
}

void LayoutHintBehaviour::Update(float dt)
{
    GameBehaviour::Update(dt);
    if (!m_bbox)
        return;
    GameObject* owner = GetOwner();
    // The flag starts out true, so the first update with an owner sets the box even when no text
    // has been given. While there is no owner it stays set and the work waits for a later update.
    if (m_textChanged && owner)
    {
        const BBox& box = owner->GetSizeRect();
        m_bbox->SetBox(box.GetPosition(), box.GetSize(), m_hintText);
        m_textChanged = false;
    }
    // Without a world or a transform the cell can't be tested, and the owner counts as uncovered.
    bool hidden = false;
    if (const IGameWorld* world = IGameWorld::Of(CurrentWorld); world && GetTransform())
    {
        const vec2i cell = GetTransform()->GetCell();
        hidden = world->TestCellFlags(cell.x, cell.y, kHiddenCell);
    }
    // Set before the tooltip's Update, because the ShowText called from there checks the disabled
    // state; the other way round, a cell that has just become hidden could still show its text for
    // one update.
    m_bbox->SetDisabled(hidden);
    m_bbox->Update(dt);
}

void LayoutHintBehaviour::OnDestroy()
{
    // The hint is hidden before the reference is dropped, because afterwards this behaviour has no
    // way to reach it.
    if (m_bbox)
        m_bbox->Hide();
    m_bbox = nullptr;
}

bool LayoutHintBehaviour::OnMouse(int32_t kind, const vec2i& position)
{
    if (m_bbox)
        m_bbox->HandleInput(kind, position.x, position.y);
    return false;
}

void LayoutHintBehaviour::SetHintText(const std::string& text)
{
    // An equal text leaves the flag alone, so callers may set the same text repeatedly without the
    // box being handed over again.
    if (text == m_hintText)
        return;
    m_hintText = text;
    m_textChanged = true;
}

void LayoutTitleHintBehaviour::Start()
{
    // Relies on Awake having made the tooltip, which starts out testing screen pixels. From here
    // on HandleInput turns the pointer into a world point first.
    if (m_bbox)
        m_bbox->SetWorldBox(true);
    const ItemEntity* entity = dynamic_cast<const ItemEntity*>(GetOwner());
    if (!entity && GetOwner())
        for (GameBehaviour* behaviour : GetOwner()->GetBehaviours())
            if ((entity = dynamic_cast<const ItemEntity*>(behaviour)) != nullptr)
                break;
    if (!entity)
        return;
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    const BlockType* entry = world ? world->GetBlockType(entity->GetResource()) : nullptr;
    // A block entry whose firstDropResource is zero gets no title either, even when the entry
    // itself is found.
    if (!entry || !entry->firstDropResource)
        return;
    // The text only reaches the tooltip with the next Update, which sees the changed flag and
    // passes it on with the owner's box.
    SetHintText(std::string(entry->GetTitle().c_str()));
}
