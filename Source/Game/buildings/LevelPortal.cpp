// The level's exit portal: its pieces, their layout, the hint, its use and its record.
#include "Source/Game/buildings/LevelPortal.h"

#include "Source/Game/buildings/IPortalHost.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/World.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/TextFormat.h"
#include "framework/engLocal.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutObject.h"
#include "framework/layout/engRequestParam.h"

#include <algorithm>
#include <cctype>

REGISTER_GAME_OBJECT(LevelPortal)

namespace
{
constexpr const char* kAchievement = "ACH_IMMORTAL";
constexpr const char* kCompanionSuffix = "_c";
constexpr const char* kPortalEffectObject = "portal";
constexpr IPortalHost::CellRect kLevelPortalHintRect{-1, -4, 3, 4};

std::string LowerCaseName(std::string text)
{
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
    for (const Item::Part& part : item->parts)
        m_components.push_back(Component{std::string(part.name.c_str()), part.resource, false});
}

bool LevelPortal::IsPart(int32_t resource) const
{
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
    if (layout && !name.empty() && layout->FindObject(name))
        layout->ThrowRequest(kPlacedRequest, name, engRequestParam(shown));
}

void LevelPortal::UnlockAchievement() const
{
    if (m_complete && !StoreAchievements::IsAchieved(kAchievement))
        StoreAchievements::SetAchievement(kAchievement);
}

void LevelPortal::AddPart(int32_t resource, const vec2f& screenPoint)
{
    if (!GetItem())
        return;
    auto it = std::find_if(m_components.begin(), m_components.end(), [resource](const Component& component) {
        return component.resource == resource && !component.placed;
    });
    if (it == m_components.end())
        return;
    it->placed = true;
    m_lastHandOver = screenPoint;
    ShowObject(it->name, true);
    m_complete = true;
    for (const Component& component : m_components)
    {
        ShowObject(component.name + kCompanionSuffix, component.placed);
        m_complete = m_complete && component.placed;
    }
    UnlockAchievement();
    // The finish shows once the piece has arrived: at the next refresh.
    ShowObject(std::string(GetItem()->partsComplete.c_str()), false);
    Refresh();
}

void LevelPortal::PlaceAllParts()
{
    for (Component& component : m_components)
        component.placed = true;
    m_complete = true;
    Refresh();
}

void LevelPortal::Refresh()
{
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
    ReplaceArgIntW(text, GetPlacedCount());
    ReplaceArgIntW(text, static_cast<int32_t>(m_components.size()));
    host->SetHint(GetCellPos(), kLevelPortalHintRect, text);
}

void LevelPortal::Update(float dt)
{
    ItemEntity::Update(dt);
    SetActivatable(m_complete);
    if (m_complete && IsActivated())
    {
        SetActivated(false);
        if (IPortalHost* host = IPortalHost::Get())
            host->OnLevelPortalUsed();
    }
}

void LevelPortal::OnFirstUpdate(float dt)
{
    ItemEntity::OnFirstUpdate(dt);
    Refresh();
}

void LevelPortal::OnSecondTick(float elapsed)
{
    ItemEntity::OnSecondTick(elapsed);
    const World* world = GetWorld();
    if (world && !m_discovered && !world->IsCellHidden(CellPos{GetCellPos().x, GetCellPos().y}))
        m_discovered = true;
}

std::string LevelPortal::ResourceName(int32_t resource) const
{
    const World* world = GetWorld();
    const VoduvResource* found = world && resource >= 0 ? world->GetResource(resource) : nullptr;
    return found ? std::string(found->name.Text().c_str()) : std::string();
}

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
    m_complete = complete != 0;
    m_discovered = discovered != 0;
    return ItemEntity::LoadState(stream);
}
