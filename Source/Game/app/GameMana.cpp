// The player's mana: adding and clamping it, its ceiling, its regeneration, what a spell costs by
// distance, casting a spell at a cell with its refusals, its saved record, and the siege mode
// switch.
#include "Source/Game/app/GameMana.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/MTimeredSpell.h"
#include "Source/Game/combat/SpellCasts.h"
#include "Source/Game/creatures/PyramidSpawnerEntity.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/hud/FlyAwayer.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/MatchStatistics.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/BehaviourSetDesc.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/ISpellForbidable.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/QuestsManager.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "framework/engLocal.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace
{
// Mana gained per regeneration period while the game was not running.
constexpr int32_t kOfflineManaPerPeriod = 5;
// The ceiling in a game of the older network layer.
constexpr float kOlderLayerMaxMana = 200.0f;
// The distance rule: the exponent's weights per column and per row, and the factors alone, as
// the authority of a networked game and as one of its other players.
constexpr float kCostPerColumn = 0.09f;
constexpr float kCostPerRow = 0.035f;
constexpr float kFactorAlone = 0.13f;
constexpr float kFactorAuthority = 0.4f;
constexpr float kFactorPeer = 1.0f;
// The factors of a game of the second layer by its mana price setting 1 to 3.
constexpr float kSecondLayerFactors[] = {0.3f, 0.7f, 1.1f};
// The level description's multiplayer flag.
constexpr const char* kMultiplayerLevelKey = "params/multiplayer";
// The quest event of a cast, with the spell kind.
constexpr int32_t kCastQuestEvent = 8;
// The event log's entry of siege mode.
constexpr int32_t kSiegeEventKind = 14;
// Below this cost a cast shows no floating text.
constexpr float kShownCost = 0.5f;
// Lifetime of a floating text, and how far right of the cell's centre the cost text starts.
constexpr float kFlyAwayLifetime = 20.0f;
constexpr float kCostTextRight = 20.0f;
// The mana preview: its text scale, its pulse's length and amplitude, the cost ratio at which it
// pulses and the span of ratios over which the pulses speed up.
constexpr float kPreviewScale = 0.5f;
constexpr float kPulseSeconds = 0.3f;
constexpr float kPulseAmplitude = 0.3f;
constexpr float kPulseRatio = 3.0f;
constexpr float kPulseRatioSpan = 3.0f;
constexpr float kDegrees = 3.14159265358979f / 180.0f;

int64_t SquaredCellDistance(const CellPos& a, const CellPos& b)
{
    const int64_t dx = a.x - b.x;
    const int64_t dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The resource's own "use_mana" and its spell template's, the larger; -1 without either.
// This player's main building: the main portal that this machine's player owns.
const ItemEntity* FindOwnMainEntity(const World& world)
{
    for (const ItemEntity* entity : world.CollectItemEntities(Prop_main_portal))
        if (NetworkHelper::IsLocalPlayer(entity->GetOwner()))
            return entity;
    return nullptr;
}

float SpellBaseCost(const VoduvResource& resource, const Item* spell)
{
    float cost = resource.properties.GetFloat(Prop_use_mana, 0.0f, 0.0f);
    if (spell)
        cost = std::max(cost, spell->properties.GetFloat(Prop_use_mana, 0.0f, 0.0f));
    return std::max(cost, 0.0f);
}
} // namespace

World* GameMana::HostWorld() const { return m_host ? m_host->GetWorld() : nullptr; }
FastPanelDialog* GameMana::HostHud() const { return m_host ? m_host->GetHud() : nullptr; }

void GameMana::AddMana(int32_t delta)
{
    // A session with unlimited resources keeps the pool full.
    if (GameSession::IsUnlimitedResources())
    {
        m_mana.Set(m_maxMana.Get());
        return;
    }
    float mana = m_mana.Get() + static_cast<float>(delta);
    mana = std::min(mana, m_maxMana.Get());
    m_mana.Set(std::max(mana, 0.0f));
}

void GameMana::SetMana(int32_t amount)
{
    const float mana = std::min(static_cast<float>(amount), m_maxMana.Get());
    m_mana.Set(std::max(mana, 0.0f));
    FastPanelDialog* hud = HostHud();
    if (amount != 0 && hud)
        hud->MarkManaRefresh();
}

void GameMana::ClampIntoRange()
{
    const float mana = m_mana.Get();
    const float maxMana = m_maxMana.Get();
    if (mana > maxMana || mana < 0.0f)
    {
        m_mana.Set(mana > maxMana ? maxMana : 0.0f);
        if (FastPanelDialog* hud = HostHud())
            hud->MarkManaRefresh();
    }
}

void GameMana::RefreshMaxMana()
{
    World* world = HostWorld();
    FastPanelDialog* hud = HostHud();
    const int32_t networkMode = m_host ? m_host->GetNetworkMode() : GameSession::kNetworkAlone;
    float base = 0.0f;
    if (networkMode == GameSession::kNetworkOlderLobby)
        base = kOlderLayerMaxMana;
    else
    {
        // The second network layer's own ceiling setting is not there yet: its games take the
        // colony's rule too.
        const float level = static_cast<float>(CharLevels::Instance()->GetLevel());
        base = level * level + 5.0f;
    }
    m_maxMana.Set(base);
    float sum = 0.0f;
    if (world)
        for (const ItemEntity* expander : world->CollectItemEntities(Prop_mana_expander))
            if (const Item* item = expander->GetItem())
                sum += item->properties.GetFloat(Prop_mana_expander, m_maxMana.Get(), 0.0f);
    m_maxMana.Set(m_maxMana.Get() + sum);
    if (hud)
        hud->MarkManaRefresh();
}

float GameMana::ManaCostByDistance(const CellPos& cell, float cost) const
{
    // A multiplayer game with unlimited resources asks no mana.
    if (GameSession::IsUnlimitedResources())
        return 0.0f;
    const World* world = HostWorld();
    const int32_t networkMode = m_host ? m_host->GetNetworkMode() : GameSession::kNetworkAlone;
    float factor = kFactorAlone;
    CellPos reference = world ? world->GetStartCell() : CellPos{0, 0};
    // A level made for several players and a biome level price their spells as a networked game
    // does.
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    const bool networked = networkMode == GameSession::kNetworkSecondLayer ||
                           (networkMode == GameSession::kNetworkOlderLobby && GameSession::IsNetworkGame()) ||
                           (level && level->Has(kMultiplayerLevelKey)) || GameSession::IsBiome();
    if (networked)
    {
        factor = NetworkHelper::IsRemoteClient() ? kFactorPeer : kFactorAuthority;
        // In a game of the second layer the game's mana price setting decides, measured from this
        // player's own main building.
        const HLK_Client* client = networkMode == GameSession::kNetworkSecondLayer ? HLK_Client::Running() : nullptr;
        if (client)
        {
            const int32_t setting = client->GetServerInfo().manaReduction;
            if (setting <= 0)
                return cost;
            if (setting <= static_cast<int32_t>(std::size(kSecondLayerFactors)))
                factor = kSecondLayerFactors[setting - 1];
            if (const ItemEntity* home = world ? FindOwnMainEntity(*world) : nullptr)
                reference = CellPos{home->GetCellPos().x, home->GetCellPos().y};
        }
    }
    if (world)
    {
        int64_t best = SquaredCellDistance(reference, cell);
        for (const ItemEntity* well : world->CollectItemEntities(Prop_reset_mana_drain))
        {
            const CellPos wellCell{well->GetCellPos().x, well->GetCellPos().y};
            const int64_t d = SquaredCellDistance(wellCell, cell);
            if (d < best)
            {
                best = d;
                reference = wellCell;
            }
        }
    }
    const float dx = static_cast<float>(std::abs(reference.x - cell.x));
    const float dy = static_cast<float>(std::abs(reference.y - cell.y));
    return std::floor(std::pow(2.0f, (kCostPerColumn * dx + kCostPerRow * dy) * factor) * cost);
}

bool GameMana::CastSpell(const CellPos& cell, const VoduvResource* resource)
{
    World* world = HostWorld();
    if (!resource || !world)
        return false;
    if (resource->HasProperty(Prop_point_click))
    {
        // An order, not a spell: the objects near the cell that take it receive it, and nothing is
        // spent (no cast).
        AIManager::Instance()->PointAndClickAt(cell);
        return false;
    }
    const bool behaviour = resource->HasProperty(Prop_magic_behaviour);
    if (!resource->HasProperty(Prop_magic_item) && !behaviour)
        return false;
    const PropertyValue& magic = resource->properties.FindValue(Prop_magic_item);
    const int32_t kind = magic.props.empty() ? 0 : static_cast<int32_t>(magic.props.front());
    Item* spell = kind != 0 ? world->FindItemWithProperty(kind) : nullptr;
    if (!spell && !behaviour)
        return false;
    float cost = SpellBaseCost(*resource, spell);
    if (resource->HasProperty(Prop_use_mana_interpolate))
        cost = ManaCostByDistance(cell, cost);

    const float size = static_cast<float>(world->GetCellSize());
    // Places where magic is forbidden: every object or behaviour that forbids it (the temples that
    // are not active among them); a closed pyramid refuses with its own message.
    const vec2f centre(static_cast<float>(cell.x) * size + size * 0.5f,
                       static_cast<float>(cell.y) * size + size * 0.5f);
    for (const ISpellForbidable* zone : CollectSpellForbidables())
        if (zone->IsForbidden(centre))
        {
            MTimeredSpell::ShowRefusalHint("NoMagic", centre);
            return false;
        }
    if (PyramidSpawnerEntity::IsCellInClosedPyramid(cell, PyramidSpawnerEntity::kGameMargin))
    {
        MTimeredSpell::ShowRefusalHint("NoMagicPyramide", centre);
        return false;
    }
    if (cost > m_mana.Get())
    {
        MTimeredSpell::ShowRefusalHint("NoMana", centre);
        return false;
    }
    if (kind != Prop_magic_portal && kind != Prop_magic_portal_biome && kind != Prop_magic_portal_biome_green)
        for (ItemEntity* entity : world->FindEntitiesAtCell(cell))
            if (entity->HasProperty(kind))
                return false;
    if (behaviour)
    {
        // The spell is an object at the cell carrying the resource's own behaviours tagged
        // "magic"; without any, nothing is cast and nothing spent.
        const std::vector<BehaviourDesc>& list = resource->behaviours.GetDescriptors();
        if (list.empty())
            return false;
        auto* holder = new GameObject(true, false);
        holder->SetWorld(world);
        holder->GetTransform()->SetCell(cell.x, cell.y);
        resource->behaviours.InstantiateWithTags(holder, false, {String("magic")});
    }
    else if (kind == Prop_magic_portal && (world->IsCellBlockedAt(cell.x, cell.y) || m_host->FindStaticPortalAt(cell)))
        return false;
    // The biome portals always open at the colony's home cell, whatever cell was chosen.
    const bool biomePortal = kind == Prop_magic_portal_biome || kind == Prop_magic_portal_biome_green;
    if (!behaviour && !SpellCasts::CastAt(kind, *world, biomePortal ? world->GetHomeCell() : cell, spell))
        return false;

    if (cost > kShownCost)
    {
        const int32_t shown = static_cast<int32_t>(std::floor(cost + 0.5f));
        Ref<FlyAwayer> text(new FlyAwayer("- " + std::to_string(shown), kFlyAwayLifetime));
        // Rising from the cell's centre, 20 units to the right, in the world.
        text->SetStart(centre + vec2f(kCostTextRight, 0.0f), String("gfx/ui/icons/mana_blue"), true, true);
        m_host->AddFlyAwayText(text);
    }
    AddMana(-static_cast<int32_t>(cost));
    MatchStatistics::Add(MatchStatistics::kManaSpent, cost);
    QuestsManager::Instance()->OnEvent(kCastQuestEvent, {kind});
    // The recipe counts its own uses; the recipe book has no step of its own for a use.
    if (Recipe* recipe = resource->GetRecipe())
        ++recipe->useCount;
    return true;
}

void GameMana::SetSiegeMode(int32_t mode, bool quiet)
{
    m_siegeMode = mode;
    AIManager::Instance()->SetSiegeMode(mode == 1);
    FastPanelDialog* hud = HostHud();
    const char* key = mode == 0 ? "NormalModeEnabled" : mode == 1 ? "SiegeModeEnabled" : nullptr;
    if (hud)
    {
        if (key)
            hud->SetObjectHint("siege_mode", key);
        hud->SetSiegeHintText(key ? Localize(key) : std::u16string());
    }
    if (mode == 1)
    {
        EnemyManager::Instance()->UnmarkAll();
        if (!quiet)
            EventsManager::Instance()->AddEvent(new InfoEvent(kSiegeEventKind, vec2i(0, 0)));
    }
    else if (AIManager* jobs = m_host && mode == 0 ? m_host->GetJobManager() : nullptr)
        jobs->ResetWorkerValues();
}

void GameMana::UpdateManaRegeneration(float dt)
{
    if (m_mana.Get() < 0.0f)
        m_mana.Set(0.0f);
    const float interval = static_cast<float>(Config::Instance()->manarestoretime);
    // Without a positive interval (no tuning read) there is no regeneration rather than a point
    // every frame.
    if (interval <= 0.0f)
        return;
    if (m_mana.Get() < m_maxMana.Get())
    {
        m_timer -= dt;
        if (m_timer <= 0.0f)
        {
            float timer = interval;
            if (GameSession::IsBiome())
                timer /= 3.0f;
            float rate = timer > 0.0f ? 1.0f / timer : 0.0f;
            rate += rate * Blackboard::GetValue("library_mana").AsFloat(0.0f) / 100.0f;
            m_timer = rate > 0.0f ? 1.0f / rate : 0.0f;
            AddMana(1);
        }
    }
    else
        m_timer = interval;
    const int32_t second = static_cast<int32_t>(m_timer);
    if (second != m_shownSecond)
    {
        FastPanelDialog* hud = HostHud();
        m_shownSecond = second;
        if (hud)
        {
            if (m_mana.Get() >= m_maxMana.Get())
                hud->UpdateManaTimer(-1);
            else if (m_timer > 0.0f)
                hud->UpdateManaTimer(second);
        }
    }
}

float& GameMana::ManaPulseTimer()
{
    static float timer = 0.0f;
    return timer;
}

float GameMana::ManaPreviewScale(float ratio, float frameTime)
{
    if (ratio < kPulseRatio)
        return kPreviewScale;
    float& t = ManaPulseTimer();
    t -= frameTime;
    float scale = kPreviewScale;
    if (t >= 0.0f && t <= kPulseSeconds)
        scale = std::sin((kPulseSeconds - t) * 180.0f / kPulseSeconds * kDegrees) * kPulseAmplitude + kPreviewScale;
    if (t <= 0.0f)
    {
        const float w = std::clamp((ratio - kPulseRatio) / kPulseRatioSpan, 0.0f, 1.0f);
        t = 1.0f - w + 0.1f * w + kPulseSeconds;
    }
    return scale;
}

std::vector<const ISpellForbidable*> GameMana::CollectSpellForbidables()
{
    std::vector<const ISpellForbidable*> found;
    GameObjectManager* objects = GameObjectManager::InstanceIfExists();
    if (!objects)
        return found;
    for (const GameObject* object : objects->GetObjects())
    {
        if (const auto* zone = dynamic_cast<const ISpellForbidable*>(object))
            found.push_back(zone);
        for (const GameBehaviour* behaviour : object->GetBehaviours())
            if (const auto* zone = dynamic_cast<const ISpellForbidable*>(behaviour))
                found.push_back(zone);
    }
    return found;
}

void GameMana::ApplyOfflineMana(int64_t seconds)
{
    const int32_t period = Config::Instance()->manarestoretime;
    if (period <= 0)
        return;
    const float cap = static_cast<float>(2 * CharLevels::Instance()->GetLevel());
    float mana = m_mana.Get();
    if (mana < cap)
    {
        mana += static_cast<float>(kOfflineManaPerPeriod * (seconds / period));
        mana = std::min(mana, m_maxMana.Get());
        mana = std::min(mana, cap);
        m_mana.Set(mana);
    }
    m_timer -= static_cast<float>(seconds % period);
}

bool GameMana::SaveState(IByteStream& stream) const
{
    bool ok = m_maxMana.Save(stream);
    ok = m_mana.Save(stream) && ok;
    return FileUtils::WriteRaw32(stream, std::bit_cast<uint32_t>(m_timer)) && ok;
}

bool GameMana::LoadState(IByteStream& stream, int32_t version)
{
    if (!m_maxMana.Load(stream) || !m_mana.Load(stream))
        return false;
    return version < SaveVersion::kWorldManaTimer || FileUtils::ReadFloat32(stream, m_timer);
}
