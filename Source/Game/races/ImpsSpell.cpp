// The imps spell's cast.
#include "Source/Game/races/ImpsSpell.h"

#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/combat/MTimeredSpell.h"
#include "Source/Game/combat/SpellCasts.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/IWorkerEvents.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

namespace
{
// Implements a spell that puts a batch of creatures on one cell. A static initialiser hands Cast
// to SpellCasts under Prop_magic_imp, so the table is filled without a call from elsewhere. Cast
// makes its refusals before it creates anything, and a refused cast leaves no creature, event or
// achievement behind; its cap check relies on CountOwnImps, which walks the active enemies.
const bool kImpsCastRegistered = (SpellCasts::Register(Prop_magic_imp, &ImpsSpell::Cast), true);

// The summoning effect's layer, life and end time.
constexpr int32_t kEffectLayer = 97;
constexpr float kEffectLife = 1.5f;
constexpr float kEffectEnd = 2.0f;
// An imp appears over 1 s and up to a second more.
constexpr float kAppearSeconds = 1.0f;
} // namespace

int32_t ImpsSpell::CountOwnImps()
{
    const EnemyManager* registry = EnemyManager::InstanceIfExists();
    // With no manager the count is 0, so a positive cap cannot refuse the cast.
    if (!registry)
        return 0;
    int32_t count = 0;
    for (const IEnemyBase* object : registry->GetActive())
        if (object && object->GetTypeCode() == kImpType && !object->IsReplica())
            ++count;
    return count;
}

bool ImpsSpell::Cast(World& world, const CellPos& cell, Item* spell)
{
    (void)kImpsCastRegistered;
    const IGameWorld* cells = IGameWorld::Of(&world);
    if (!spell || !cells)
        return false;
    const int32_t cellSize = cells->GetCellSize();
    // The cap is held against the imps owned before the cast, not against the sum with the new
    // batch: with the defaults, 19 owned still lets 10 more come, which makes 29.
    if (GameSession::IsNetworkGame() &&
        CountOwnImps() >= static_cast<int32_t>(spell->properties.GetFloat(Prop_max_count, 0.0f, kDefaultMaxCount)))
    {
        MTimeredSpell::ShowRefusalHintAtCell("MaxImps", cell, cellSize);
        return false;
    }
    if (cells->IsCellBlockedAt(cell.x, cell.y) || cells->IsCellHidden(cell))
    {
        MTimeredSpell::ShowRefusalHintAtCell("TooFar", cell, cellSize);
        return false;
    }
    // The cast to an integer drops the fraction, so 2.9 gives 2 imps. Zero or less skips
    // creatures, effect and sound, yet the event and the achievement below still follow.
    const int32_t count = static_cast<int32_t>(spell->properties.GetFloat(Prop_count, 0.0f, kDefaultCount));
    if (count > 0)
    {
        MonstersManager* monsters = MonstersManager::Instance();
        for (int32_t i = 0; i < count; ++i)
            if (Creature* imp = monsters->CreateCreature(String(kCreatureKind), vec2i(cell.x, cell.y), true, nullptr))
                imp->SpawnAppear(kAppearSeconds + Random::Float());
        const float size = static_cast<float>(cellSize);
        // Adding half a cell before scaling gives the middle of the cell instead of its corner:
        // cell (3, 2) at size 60 gives (210, 150).
        const vec2f centre((static_cast<float>(cell.x) + 0.5f) * size, (static_cast<float>(cell.y) + 0.5f) * size);
        if (Effecter* effects = Effecter::InstanceIfExists())
            effects->Play("spell_imps", &centre, false, false, kEffectLife, kEffectLayer, 0.0f, false, true, 0.0f,
                          kEffectEnd);
        if (Sounds* sounds = Sounds::InstanceIfExists())
            sounds->Play(String("spell_imps"), centre, vec2f(0.0f, 0.0f));
    }
    if (IWorkerEvents* events = IWorkerEvents::Get())
        events->AddEvent(kImpsEvent, vec2i(0, 0));
    StoreAchievements::SetAchievement(kAchievement);
    return true;
}
