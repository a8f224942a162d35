// The creature registry: the factory, the registry itself and its queries. The frame and the
// drawing are in MonstersManagerUpdate.cpp.
#include "Source/Game/creatures/MonstersManager.h"

#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/EnemyDifficultChanger.h"
#include "Source/Game/creatures/MobFactory.h"
#include "Source/Game/creatures/MobGameObject.h"
#include "Source/Game/creatures/MonstersWaves.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/WorldCreatureSpawn.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "core/SaveVersion.h"
#include "core/XmlLoader.h"
#include "core/XmlParam.h"

#include <algorithm>
#include <cstring>

namespace
{
// Eggs lying in the world hatch through the creature factory.
[[maybe_unused]] const bool s_hatchInstalled = (
    DynamicEntity::GetServices().spawnCreature =
        [](const String& kind, const vec2f& position, bool intoFarm) {
            // The caller's success flag says whether any object was made, so a null from the
            // factory is reported as a failed hatch and the farm step is skipped.
            GameObject* made = MobFactory::CreateMob(kind, position);
            if (made && intoFarm)
                MonstersManager::AdoptIntoFarm(made);
            return made != nullptr;
        },
    true);

// Placed entities whose template names a creature become that creature.
[[maybe_unused]] const bool s_templatesInstalled =
    (WorldCreatureSpawn::Set([](const String& kind, const CellPos& cell) {
         // Binding is asked for, so a template's kind goes through the fauna's replacements and
         // enabled flags like any other spawn. The cell is repacked because the two layers use
         // different cell types.
         return MonstersManager::Instance()->CreateCreature(kind, vec2i(cell.x, cell.y), true, nullptr) != nullptr;
     }),
     true);

// The classes of "params/ai" values. A species builds its class with the kind name (and the world
// for the marked rows); a row whose species is not built yet has no maker and answers null.
using SpeciesMaker = Creature* (*)(const String& kind, World* world);
// One class of creature that the second half of CreateCreature can build. The row is needed even
// when its maker is null: a "params/ai" value without a row ends in a null creature before the
// registered species are asked.
struct SpeciesRow
{
    const char* ai;
    // When null, CreateCreature asks FindSpecies for the maker registered under the same value; a
    // maker set here would take precedence.
    SpeciesMaker make;
    // When false, the maker receives a null world, so a class that needs the world must have this
    // set.
    bool withWorld;
};
constexpr SpeciesRow kSpecies[] = {
    {"toad", nullptr, false},
    {"golem", nullptr, false},
    {"thrower_giant", nullptr, false},
    {"madness_rider", nullptr, false},
    {"pet", nullptr, false},
    {"rat", nullptr, false},
    {"beetle_boss", nullptr, false},
    {"beetle_child", nullptr, false},
    {"beetle_queen", nullptr, false},
    {"yeti_new", nullptr, false},
    {"elf", nullptr, false},
    {"altar_shaman", nullptr, false},
    {"octopus", nullptr, false},
    {"cave_goblin", nullptr, false},
    {"cave_beast", nullptr, false},
    {"gargoyley", nullptr, false},
    {"vampire_guard", nullptr, false},
    {"frostling", nullptr, false},
    {"black_fluffy", nullptr, true},
    {"zombie", nullptr, true},
    {"ghost", nullptr, true},
    {"slug", nullptr, false},
    {"skeleton", nullptr, false},
    {"mite", nullptr, false},
    {"goblin", nullptr, false},
    {"goblin_shaman", nullptr, false},
    {"worm", nullptr, false},
    {"beholder", nullptr, false},
    {"spider", nullptr, false},
    {"beetle", nullptr, false},
    {"larva", nullptr, false},
    {"chicken", nullptr, true},
    {"sheep", nullptr, true},
    {"yak", nullptr, true},
    {"fish", nullptr, true},
    {"little_dragon", nullptr, false},
    {"imp", nullptr, true},
    {"scorpion", nullptr, false},
    {"banshee", nullptr, false},
};

// Holiday kinds that a network game makes without the fauna test.
constexpr const char* kHolidayKinds[] = {"zombie_halloween1", "zombie_halloween2", "walk_pumpkin",
                                         "zombie_boss_santa", "goblin_elf",        "christmas_shaman"};

// Squared distance in cells, so callers compare it with squared radii and need no root. The
// products are taken in 64 bits: a difference of 50000 squares to 2500000000, which a signed
// 32-bit value cannot hold.
int64_t CellDistanceSquared(const vec2i& a, const vec2i& b)
{
    const int64_t dx = a.x - b.x;
    const int64_t dy = a.y - b.y;
    return dx * dx + dy * dy;
}

struct Box
{
    vec2f min;
    vec2f max;
};

// Touching edges count.
bool BoxesTouch(const Box& a, const Box& b)
{
    // Two boxes meet when, on both axes, each begins no later than the other ends. Spans 0 to 10
    // and 10 to 20 meet because the comparisons are not strict; 0 to 10 and 11 to 20 do not.
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y;
}

// The creature's box in world units: its bounds' size around its position.
Box BoxOf(const Creature* creature)
{
    // Only the size of the bounds is used. The box is centred on the position, so any offset the
    // bounds carry has no effect on the touch tests.
    const vec2f size = creature->GetBounds().GetSize();
    const vec2f half(size.x * 0.5f, size.y * 0.5f);
    const vec2f centre = creature->GetPosition();
    return Box{vec2f(centre.x - half.x, centre.y - half.y), vec2f(centre.x + half.x, centre.y + half.y)};
}
} // namespace

// Succeeds when CreateCreature made any object, even one that is not a Creature. That is why the
// result is read from the out pointer and not from the returned creature, which is null in that
// case; the appearing effect is then skipped.
bool CreateTimedCreature(const String& kind, const vec2i& cell, const vec2f& centre)
{
    (void)centre;
    GameObject* object = nullptr;
    if (Creature* creature = MonstersManager::Instance()->CreateCreature(kind, cell, true, &object))
        creature->SpawnAppear(1.0f);
    return object != nullptr;
}

// The combat layer asks the registry for a creature's place in the queue around its target.
namespace
{
// The lambda runs once during static initialisation, and the constant exists only to make that
// happen. The counter it installs looks the registry up at each call, and answers 0, the front of
// the queue, while there is none.
[[maybe_unused]] const bool kQueueCounterRegistered = [] {
    Battle::SetQueueCounter([](const Battle& creature) {
        const MonstersManager* monsters = MonstersManager::InstanceIfExists();
        return monsters ? monsters->CountCloserAttackers(&creature) : 0;
    });
    return true;
}();
} // namespace

MonstersManager::MonstersManager() : m_world(CurrentWorld)
{
    // The waves exist before the first update (the multiplayer client's with its session).
    LoadFaunaConfig();
    // Has to follow LoadFaunaConfig: the spawn tables are filtered by the bindings and enabled
    // flags which that call fills in.
    LoadSpawnTables();
    MonstersWaves::Instance();
}

MonstersManager::~MonstersManager() = default;

// ---- Fauna and bindings ----

HashString MonstersManager::FindBinding(const HashString& kind) const
{
    // A binding is followed for one step only. With a bound to b and b bound to c, asking for a
    // gives b.
    for (const auto& [from, to] : m_bindings)
        if (from == kind)
            return to;
    return kind;
}

bool MonstersManager::IsCreatureEnabled(const HashString& kind) const
{
    // A kind's own flag wins over the enable-all setting in both directions: a kind listed as off
    // stays off under enable-all, and one listed as on is made even when enable-all is off.
    for (const auto& [name, enabled] : m_enabled)
        if (name == kind)
            return enabled;
    return m_faunaEnableAll;
}

void MonstersManager::SetBinding(const HashString& kind, const HashString& replacement)
{
    // An existing row is overwritten in place. FindBinding stops at the first match, so a second
    // row for the same kind would have no effect.
    for (auto& [from, to] : m_bindings)
        if (from == kind)
        {
            to = replacement;
            return;
        }
    m_bindings.emplace_back(kind, replacement);
}

void MonstersManager::SetCreatureEnabled(const HashString& kind, bool enabled)
{
    for (auto& [name, on] : m_enabled)
        if (name == kind)
        {
            on = enabled;
            return;
        }
    m_enabled.emplace_back(kind, enabled);
}

// Takes the registry's world, or the current one when the registry was built without a world. With
// neither, 60 units keep the position arithmetic usable.
float MonstersManager::CellSize() const
{
    const IGameWorld* world = IGameWorld::Of(m_world ? m_world : CurrentWorld);
    return world ? static_cast<float>(world->GetCellSize()) : 60.0f;
}

// ---- The factory ----

bool MonstersManager::ApplyHolidayVariant(String& kind)
{
    // Set by the helper on every replacement, even by the same name. In the New Year season
    // "zombie_boss" therefore returns true whether or not the draw turns it into the Santa one,
    // and callers then skip the binding for it.
    bool replaced = false;
    const auto replace = [&](const char* to) {
        kind = String(to);
        replaced = true;
    };
    // Either season hook may be unset, which counts as out of season. Halloween is asked first, so
    // if both seasons were on, only its variants would apply.
    const Services& services = GetServices();
    if (services.isHalloweenSeason && services.isHalloweenSeason())
    {
        if (kind == "zombie")
            replace(Random::Int(2) == 0 ? "zombie_halloween1" : "zombie_halloween2");
        if (kind == "slug" || kind == "slug2")
            replace("walk_pumpkin");
    }
    else if (services.isNewYearSeason && services.isNewYearSeason())
    {
        if (kind == "zombie_boss")
            replace(Random::Float() <= 0.3f ? "zombie_boss_santa" : "zombie_boss");
        else if (kind == "goblin")
            replace("goblin_elf");
        else if (kind == "goblin_shaman")
            replace("christmas_shaman");
    }
    return replaced;
}

// Follows the naming steps of CreateCreature without testing the enabled flag, so a name returned
// here may still be refused there. Where a variant is drawn at random, each call draws again: two
// calls for "zombie" at Halloween can give different names.
String MonstersManager::MapKindName(const String& kind) const
{
    String mapped = kind;
    if (ApplyHolidayVariant(mapped) || mapped == "imp_cargo")
        return mapped;
    return String(FindBinding(HashString(mapped)).Text());
}

Creature* MonstersManager::CreateCreature(String kind, const vec2i& cell, bool applyBinding, GameObject** outObject)
{
    // The option the peers receive is the one asked for, before the holiday rules change it.
    const uint8_t spawnOption = applyBinding ? 1 : 0;
    // The holiday list is compared with the name as requested, before any replacement. A listed
    // kind in a network game skips the fauna test but still goes through its binding.
    bool checkEnabled = true;
    if (GameSession::IsNetworkGame())
        for (const char* holiday : kHolidayKinds)
            if (kind == holiday)
                checkEnabled = false;

    // A seasonal replacement is final: the new name is neither bound to another kind nor tested
    // against the level's fauna.
    if (ApplyHolidayVariant(kind))
    {
        checkEnabled = false;
        applyBinding = false;
    }

    if (kind == "imp_cargo")
    {
        applyBinding = false;
        checkEnabled = false;
    }
    else
    {
        // Binding comes before the enabled test, so the flag that counts is the replacement's. If
        // a is bound to b, switching a off does not stop the spawn, while switching b off does.
        if (applyBinding)
            kind = String(FindBinding(HashString(kind)).Text());
        if (checkEnabled && !IsCreatureEnabled(HashString(kind)))
            return nullptr;
    }

    // Stays null when the loader does not exist or the kind is not in its index.
    const TiXmlElement* definition = nullptr;
    if (XmlLoader* loader = XmlLoader::InstanceIfExists())
        if (TiXmlElement* const* found = loader->creatureIndex.Find(HashString(kind)))
            definition = *found;
    if (FileUtils::GetLoadVersion() >= SaveVersion::kCreatureDisabledKinds &&
        XmlParam::HasChild(definition, "disabled"))
        return nullptr;
    const String aiClass = XmlParam::ReadString(definition, "params/ai", String());

    // The point is the centre of the cell. With 60-unit cells, cell (2, 3) gives (150, 210).
    const float size = CellSize();
    const vec2f point(static_cast<float>(cell.x) * size + size * 0.5f, static_cast<float>(cell.y) * size + size * 0.5f);

    Creature* creature = nullptr;
    // The definition gets the first chance to become an object through MobFactory. The species
    // table is used only when that yields nothing.
    if (GameObject* object = MobFactory::CreateFromDefinition(kind, definition, point))
    {
        // Filled before the cast, because an object that is not a Creature reaches the caller
        // through this pointer alone.
        if (outObject)
            *outObject = object;
        creature = dynamic_cast<Creature*>(object);
        // Such an object leaves here without the set-up below: it is not added to this registry,
        // placed again or announced by this function.
        if (!creature)
        {
            // A behaviour-based mob takes the difficulty row itself when it starts; a second
            // changer would scale it twice.
            if (!dynamic_cast<MobGameObject*>(object))
                object->AddComponent(new EnemyDifficultChanger());
            return nullptr;
        }
    }
    else
    {
        const SpeciesRow* row = nullptr;
        for (const SpeciesRow& candidate : kSpecies)
            if (aiClass == candidate.ai)
                row = &candidate;
        // Three outcomes: no row gives no maker, a row with its own maker uses it, and a row
        // without one uses whatever the species registered, which may still be null.
        const SpeciesMaker make = row ? (row->make ? row->make : FindSpecies(aiClass)) : nullptr;
        if (!make)
            return nullptr;
        creature = make(kind, row->withWorld ? m_world : nullptr);
        if (!creature)
            return nullptr;
    }

    // The common set-up of a new creature.
    if (GameSession::IsNetworkGame())
        creature->SetOwnerPlayerIndex(NetworkHelper::GetLocalPlayerIndex());
    creature->LoadParams();
    // The registry holds plain pointers, so a creature must be taken out through Forget when it is
    // destroyed.
    m_creatures.push_back(creature);
    creature->SetCell(cell.x, cell.y);
    vec2f position = creature->GetPosition();
    position.x = point.x;
    // Stands the creature on the cell's lower edge instead of centring it. For cell row 3 with
    // 60-unit cells the edge is at 240, so a creature 50 high gets y = 240 - 25 = 215. This is
    // written after SetCell so that the exact position is the one that remains.
    position.y = static_cast<float>(cell.y + 1) * size - static_cast<float>(creature->GetHeight() / 2);
    creature->SetPosition(position);
    creature->ApplySkin();
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    // Without a level or its header the difficulty index is 2. It is passed on along with the
    // whole table.
    const int32_t difficulty = level && level->GetHeader() ? level->GetHeader()->difficulty : 2;
    creature->ApplyDifficulty(m_difficulty, difficulty);
    // The peers make their copy of a new creature (fish excepted); a creature read from a save
    // is announced with the world, and one made for a received message is not sent back (the
    // copy's send switch is off then).
    if (!m_loadingBlock && !creature->IsType(kCategoryFish))
        creature->SendAnnounce(true, false, spawnOption);
    if (outObject)
        *outObject = creature;
    return creature;
}

// ---- The registry ----

void MonstersManager::Forget(Creature* creature)
{
    // Does nothing for a creature that is not listed. Erasing shifts the later entries down by
    // one, so a loop over the registry that can destroy creatures has to allow for it.
    const auto found = std::find(m_creatures.begin(), m_creatures.end(), creature);
    if (found != m_creatures.end())
        m_creatures.erase(found);
}

void MonstersManager::RemoveAllMonsters()
{
    std::erase_if(m_creatures, [this](Creature* creature) {
        if (!creature->IsType(kCategoryMonster))
            return false;
        // The creature leaves the list but still exists, so a reference is kept for the later load
        // that clears it from the scene.
        m_menuDropped.push_back(std::make_unique<SafeRef<Creature>>(creature));
        return true;
    });
}

void MonstersManager::DropFlaggedCreatures(uint32_t flag)
{
    // The flag and the count are recorded for every call, but only the exact monster value removes
    // anything; a combination of flags containing it does not.
    m_droppedFlag = flag;
    ++m_flagDrops;
    if (flag == static_cast<uint32_t>(kCategoryMonster))
        RemoveAllMonsters();
}

// ---- Queries ----

void MonstersManager::CollectCreaturesOfType(int32_t type, std::vector<Creature*>& out) const
{
    // Matches are appended and the list is not cleared, so a caller can gather several types into
    // one list.
    for (Creature* creature : m_creatures)
        if (!creature->IsDying() && creature->IsType(type))
            out.push_back(creature);
}

int32_t MonstersManager::CountCreaturesOfType(int32_t type) const
{
    int32_t count = 0;
    for (const Creature* creature : m_creatures)
        if (creature->IsType(type))
            ++count;
    return count;
}

void MonstersManager::CollectCreaturesNear(int32_t type, const vec2i& cell, std::vector<Creature*>& out,
                                           int64_t radiusSquared) const
{
    // Distances are in cells. A squared radius of 2 takes in the eight neighbours, since a
    // diagonal one is 1 + 1 away, but not a cell two steps off, which is 4 away.
    if (radiusSquared < 0)
        return;
    for (Creature* creature : m_creatures)
        if (!creature->IsDying() && creature->IsType(type) &&
            CellDistanceSquared(creature->GetCell(), cell) <= radiusSquared)
            out.push_back(creature);
}

Creature* MonstersManager::FindCreatureAt(const vec2i& cell, const Creature* excluded) const
{
    // When several creatures share the cell, the first in registry order is returned.
    for (Creature* creature : m_creatures)
        if (creature != excluded && !creature->IsDying() && creature->GetCell() == cell)
            return creature;
    return nullptr;
}

Creature* MonstersManager::FindCreatureAtCell(const vec2i& cell, int32_t type, const Creature* excluded,
                                              const std::vector<int32_t>& states) const
{
    for (Creature* creature : m_creatures)
    {
        if (creature == excluded || creature->IsDying() || !creature->IsType(type) || creature->GetCell() != cell)
            continue;
        // The state is tested last, so a creature in the wrong state does not end the search and
        // another one on the same cell can still match.
        if (states.empty() || std::find(states.begin(), states.end(), creature->GetState()) != states.end())
            return creature;
    }
    return nullptr;
}

Creature* MonstersManager::FindMonsterAtCell(const vec2i& cell, const Creature* excluded) const
{
    return FindCreatureAtCell(cell, kCategoryMonster, excluded, {});
}

Creature* MonstersManager::FindMonsterTouching(const Creature* creature) const
{
    if (!creature)
        return nullptr;
    // Both a cell test and a box test must pass. The cell limit of 1 admits the same cell and its
    // four side neighbours; a diagonal neighbour is 2 away and does not count even if the boxes
    // overlap.
    const Box box = BoxOf(creature);
    for (Creature* other : m_creatures)
        if (other != creature && !other->IsDying() && other->IsType(kCategoryMonster) &&
            CellDistanceSquared(other->GetCell(), creature->GetCell()) <= 1 && BoxesTouch(box, BoxOf(other)))
            return other;
    return nullptr;
}

bool MonstersManager::IsCellOccupied(const vec2i& cell, int32_t type, const Creature* excluded) const
{
    const float size = CellSize();
    const vec2f centre(static_cast<float>(cell.x) * size + size * 0.5f,
                       static_cast<float>(cell.y) * size + size * 0.5f);
    // The tested square covers 85 percent of the cell, so a neighbour leaning slightly over the
    // border does not occupy it. With 60-unit cells the half side is 25.5: for a cell centred at x
    // = 150 the square ends at 175.5, and a neighbour centred at 210 reaches it at a width of 70
    // (edge 175) but not at 60 (edge 180).
    const float half = 0.425f * size;
    const Box square{vec2f(centre.x - half, centre.y - half), vec2f(centre.x + half, centre.y + half)};
    for (const Creature* creature : m_creatures)
    {
        // Slugs, rats and fish are passed over whatever type is asked for, so they do not occupy a
        // cell.
        if (creature == excluded || creature->IsDying() || !creature->IsType(type) || creature->IsType(kTypeSlug) ||
            creature->IsType(kTypeRat) || creature->IsType(kCategoryFish))
            continue;
        // Sharing the cell is enough by itself, even when the creature's box misses the reduced
        // square.
        if (creature->GetCell() == cell || BoxesTouch(square, BoxOf(creature)))
            return true;
    }
    return false;
}

bool MonstersManager::IsBlockedAhead(Creature* creature, int32_t type) const
{
    // While the cooldown runs the answer is false without a search, so false can also mean not
    // checked.
    if (!creature || creature->GetBlockCheckCooldown() > 0.0f)
        return false;
    const int32_t state = creature->GetState();
    if (state != AI::kStateWalking && state != AI::kStateClimbing && state != AI::kStateTimedIdle)
        return false;
    // Started before the search and whatever its result, which limits a moving creature to one
    // scan of the registry per cooldown. A true answer is therefore given once and not repeated on
    // the next call.
    creature->SetBlockCheckCooldown(1.0f);
    const vec2i direction = creature->GetMoveDirection();
    const vec2f own = creature->GetPosition();
    const Box box = BoxOf(creature);
    for (const Creature* other : m_creatures)
    {
        if (other == creature || !other->IsType(type))
            continue;
        const vec2f velocity = other->GetVelocity();
        const int32_t otherState = other->GetState();
        // Only a creature that is itself walking or climbing the same way counts; one that stands
        // still or comes from the opposite direction does not.
        if ((velocity.x == 0.0f && velocity.y == 0.0f) ||
            (otherState != AI::kStateClimbing && otherState != AI::kStateWalking) ||
            other->GetMoveDirection() != direction)
            continue;
        const vec2f at = other->GetPosition();
        const bool ahead = static_cast<float>(direction.x) * (at.x - own.x) >= 0.0f ||
                           static_cast<float>(direction.y) * (at.y - own.y) >= 0.0f;
        if (ahead && BoxesTouch(box, BoxOf(other)))
            return true;
    }
    return false;
}

int32_t MonstersManager::CountCloserAttackers(const Battle* creature) const
{
    // Without a creature, a target or the target's object there is no queue, and the answer is 0.
    const IEnemyBase* target = creature ? creature->GetAttackTarget() : nullptr;
    const GameObject* targetObject = target ? target->GetGameObject() : nullptr;
    if (!targetObject)
        return 0;
    const vec2f at = targetObject->GetTransform()->GetPosition();
    // The sign of x - target x; 0 is a side of its own.
    const auto side = [&](const Battle* c) {
        const float dx = c->GetPosition().x - at.x;
        return dx > 0.0f ? 1 : (dx < 0.0f ? -1 : 0);
    };
    // Squared distance is enough because the values are only compared with each other.
    const auto distance = [&](const Battle* c) {
        const vec2f d(c->GetPosition().x - at.x, c->GetPosition().y - at.y);
        return d.x * d.x + d.y * d.y;
    };
    const float own = distance(creature);
    int32_t count = 0;
    for (const Creature* other : m_creatures)
    {
        // The target first: most monsters fight something else.
        if (other->GetAttackTarget() != target || other == creature || other->GetState() == AI::kStateDead ||
            other->IsRemovable() || other->IsHeld() || side(other) != side(creature))
            continue;
        // A rival at exactly the same distance goes first only if it is already attacking. With
        // the target at x = 0 and this creature at x = 40 on the same height, a rival at 30
        // counts, one at 40 counts only while attacking, and one at -10 does not count because it
        // stands on the other side.
        const float d = distance(other);
        if (d < own || (d == own && other->GetState() == AI::kStateAttacking))
            ++count;
    }
    return count;
}
