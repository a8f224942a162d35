// The creature base: construction, parameters, damage, death and drops, appearance and the
// network parameters. The frame and the movement activities are in CreatureUpdate.cpp, the saved
// record in CreatureSave.cpp.
#include "Source/Game/creatures/Creature.h"

#include "Source/Game/ai/CanDigs.h"
#include "Source/Game/ai/PathMan.h"
#include "Source/Game/buildings/IHouseHost.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/render/AniFadeIn.h"
#include "Source/Game/render/AniFadeOut.h"
#include "Source/Game/render/AniScale.h"
#include "Source/Game/render/DrawSimpleIconBehaviour.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/Sprite.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"
#include "core/HashString.h"
#include "core/Random.h"
#include "core/XmlParam.h"

#include <cstdlib>

namespace
{
// Gives creatures their configured values, health loss, death with loot, looks and networked
// state. LoadParams fills the drop lists, lifetime, skins and effects from the params block.
// ApplyDamage decides whether a kill counts and how far loot is multiplied, leaving both in fields
// that Die and MakeDrops read later, so damage has to come before death. Colour, capture and
// portal birth are published as named parameters, and SetVariable applies values arriving under
// those names. The bone light refers back to its creature and is dropped at death or destruction.
const uint32_t kParamCatchCreature = HashName("NET_PARAM_CATCH_CREATURE");
const uint32_t kParamCutting = HashName("NET_PARAM_CUTTING_TASK");
const uint32_t kParamColour = HashName("NET_PARAM_ANI_COLOR");

// Trims spaces and tabs from both ends.
String Trim(const String& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == String::npos)
        return String();
    const size_t last = text.find_last_not_of(" \t\r\n");
    return String(text.substr(first, last - first + 1));
}

// Returns at least one part, even for empty text, so callers may read the first part unchecked.
// Empty parts are kept: "a,,b" gives three.
std::vector<String> Split(const String& text, char separator)
{
    std::vector<String> parts;
    size_t start = 0;
    while (true)
    {
        const size_t end = text.find(separator, start);
        parts.emplace_back(text.substr(start, end == String::npos ? String::npos : end - start));
        if (end == String::npos)
            return parts;
        start = end + 1;
    }
}

// A colour written "red|green|blue|alpha"; the alpha is read and not kept.
std::array<int32_t, 3> ReadColour(const String& text, const std::array<int32_t, 3>& fallback)
{
    if (text.empty())
        return fallback;
    const std::vector<String> parts = Split(text, '|');
    // Components that are not written stay 0: "255|128" gives red 255, green 128, blue 0. The
    // fallback serves empty text alone.
    std::array<int32_t, 3> colour{0, 0, 0};
    for (size_t i = 0; i < 3 && i < parts.size(); ++i)
        colour[i] = static_cast<int32_t>(std::atoi(parts[i].c_str()));
    return colour;
}

// Kinds of attacker whose kill counts as a kill (drops and the kill event).
constexpr int32_t kKillerTypes[] = {1, 0x8C22, 0x29, 0x1019, 0x101B, 0x8C1E, 0x430, 0x1032, 0x400};
// Kinds of attacker whose hunting skill may double the loot.
constexpr int32_t kHunterTypes[] = {1, 0x8C22, 0x29};
} // namespace

Creature::DynamicLightClass::DynamicLightClass(Creature* owner, int32_t range)
    : DLight(range, 1.0f, Color3i(255, 255, 255), true), m_owner(owner)
{
}

vec2f Creature::DynamicLightClass::GetPosition(int32_t cellSize) const
{
    (void)cellSize;
    // Asked for on each call, so the light follows the bone as the creature moves and animates.
    return m_owner->GetBonePoint(m_owner->GetBoneLightBone());
}

Creature::Creature(const String& kindName, World* world) : Battle(kindName, world)
{
    // Starts wandering left or right with equal chance.
    m_wanderDirection = Random::Int(2) == 0 ? -1 : 1;
}

Creature::~Creature()
{
    // The managers are looked up without being created, since a creature may be destroyed after
    // they are gone. Both must drop it, or they would keep a pointer to a dead object.
    if (MonstersManager* monsters = MonstersManager::InstanceIfExists())
        monsters->Forget(this);
    m_boneLight.reset();
    if (EnemyManager* enemies = EnemyManager::InstanceIfExists())
        enemies->RemoveActive(this);
}

// ---- Parameters ----

std::vector<DropEntry> Creature::ParseDrops(const std::vector<String>& entries, bool strip, bool needCount)
{
    std::vector<DropEntry> drops;
    const World* world = CurrentWorld;
    for (const String& entry : entries)
    {
        std::vector<String> parts = Split(entry, '-');
        if (strip)
            for (String& part : parts)
                part = Trim(part);
        if (needCount && parts.size() < 2)
            continue;
        DropEntry drop;
        // Without a world the index is -1, and MakeDrops passes over such an entry.
        drop.resource = world ? world->FindResourceIndex(HashString(parts[0])) : -1;
        if (parts.size() > 1)
        {
            // One count, or "minimum|maximum".
            const std::vector<String> counts = Split(parts[1], '|');
            drop.minCount = static_cast<int32_t>(std::atoi(counts[0].c_str()));
            drop.maxCount =
                counts.size() > 1 && !needCount ? static_cast<int32_t>(std::atoi(counts[1].c_str())) : drop.minCount;
        }
        if (parts.size() > 2)
            drop.chance = static_cast<int32_t>(std::atoi(parts[2].c_str()));
        drops.push_back(drop);
    }
    return drops;
}

TiXmlElement* Creature::LoadParams()
{
    TiXmlElement* definition = Battle::LoadParams();
    // A definition without the block leaves the fields as they were.
    if (!XmlParam::HasChild(definition, "params"))
        return definition;
    ReadParamsBlock(definition);
    return definition;
}

int32_t Creature::StartFollowingEffect(const String& name)
{
    // -1 means no effect is playing; Die tests for it before stopping one.
    if (name.empty())
        return -1;
    const vec2f position = GetPosition();
    return Effecter::Instance()->Play(name.c_str(), &position, true, false, -1.0f, kEffectLayer, 0.0f, false, false,
                                      0.0f, Effecter::kDefaultExtraTime);
}

void Creature::ReadParamsBlock(TiXmlElement* d)
{
    m_effect = StartFollowingEffect(XmlParam::ReadString(d, "params/effect", String()));

    m_boneEffectBone = XmlParam::GetAttributeAt(d, "params/bone_effect", "bone", String());
    m_boneEffect = StartFollowingEffect(XmlParam::GetAttributeAt(d, "params/bone_effect", "effect", String()));

    m_boneLightBone = XmlParam::GetAttributeAt(d, "params/bone_light", "bone", String());
    if (!m_boneLightBone.empty())
    {
        const int32_t radius = static_cast<int32_t>(
            std::atoi(XmlParam::GetAttributeAt(d, "params/bone_light", "radius", String("3")).c_str()));
        // Integer division: the default radius of 3 gives a range of 1.
        m_boneLight = std::make_unique<DynamicLightClass>(this, radius / 2);
    }

    const qoArray<String> resources = XmlParam::ReadStringList(d, "params/resources", ',');
    m_drops = ParseDrops(std::vector<String>(resources.begin(), resources.end()), true, false);

    m_lifeTime = XmlParam::ReadFloat(d, "params/life_time", -1.0f);
    // -1 means no limit and must stay exactly -1, because IsDying compares against it.
    if (m_lifeTime != -1.0f)
    {
        const Config* config = Config::Instance();
        const float day = config->daytime + config->nighttime + 2.0f * config->risefalltime;
        const float sign = static_cast<float>(Random::Int(2) * 2 - 1);
        // The configured number counts days, and the day length is shifted by up to 60 either way
        // before multiplying. For a lifetime of 2, a day of 600 and a shift of -30 the result is 2
        // * 570 = 1140, so creatures of one kind do not expire together.
        m_lifeTime *= day + sign * Random::Float() * 60.0f;
    }

    m_coldBreath = XmlParam::ReadString(d, "params/cold_breath", String());
    m_attack = XmlParam::ReadFloat(d, "params/attack", 0.0f);
    m_independent = XmlParam::ReadBool(d, "params/independent", false);
    m_canCut = XmlParam::ReadBool(d, "params/can_cut", false);
    m_canCatch = XmlParam::ReadBool(d, "params/can_catch", false);

    const qoArray<String> skins = XmlParam::ReadStringList(d, "params/skins", ',');
    m_skins.assign(skins.begin(), skins.end());

    m_enemyGlow = ReadColour(XmlParam::GetAttributeAt(d, "params/glow_slots", "enemy_color", String()), {255, 0, 0});
    m_friendGlow = ReadColour(XmlParam::GetAttributeAt(d, "params/glow_slots", "friend_color", String()), {0, 255, 0});
    const String slots = XmlParam::GetAttributeAt(d, "params/glow_slots", "slots", String());
    m_glowSlots.clear();
    if (!slots.empty())
        m_glowSlots = Split(slots, ',');

    if (m_canCut)
    {
        const qoArray<String> cut = XmlParam::ReadStringList(d, "params/cut_resources", ',');
        m_cutDrops = ParseDrops(std::vector<String>(cut.begin(), cut.end()), false, true);
    }

    // The debris images: the base name, then base1, base2 ... while they load.
    const String pieces = XmlParam::ReadString(d, "params/pieces", String());
    if (!pieces.empty())
    {
        if (Ref<Sprite> sprite = DrawSimpleIconBehaviour::LoadIcon(pieces))
            m_pieces.push_back(sprite);
        for (int32_t n = 1;; ++n)
        {
            // The first number that fails to load ends the list: with base1, base2 and base4
            // present, base4 is not reached. The numbered images are tried even when the plain
            // name did not load.
            Ref<Sprite> sprite = DrawSimpleIconBehaviour::LoadIcon(String(pieces + std::to_string(n)));
            if (!sprite)
                break;
            m_pieces.push_back(sprite);
        }
    }
}

void Creature::ApplyDifficulty(const std::vector<std::pair<float, float>>& table, int32_t difficulty)
{
    // A difficulty outside the table changes nothing.
    if (difficulty < 0 || static_cast<size_t>(difficulty) >= table.size())
        return;
    const auto& [attackFactor, healthFactor] = table[static_cast<size_t>(difficulty)];
    // The factors multiply the current values, so a second call would compound them. Maximum 100
    // with factor 1.5 gives 150, and the creature starts full.
    const float health = healthFactor * AI::GetMaxHealth();
    SetMaxHealth(health);
    SetHealth(health);
    m_attack *= attackFactor;
}

// ---- Damage and death ----

bool Creature::IsDying() const
{
    // A limited lifetime counts as dying in its last 3 units, before the creature is actually
    // dead.
    return IsDead() || GetState() == kStateDead || (m_lifeTime != -1.0f && m_lifeTime < 3.0f);
}

// Keeps health between 0 and the maximum: 10 plus 5 with a maximum of 12 gives 12. Unlike
// ApplyDamage, it credits no kill and sets no loot.
void Creature::ChangeHealth(float delta)
{
    float health = AI::GetHealth() + delta;
    if (health < 0.0f)
        health = 0.0f;
    if (health > AI::GetMaxHealth())
        health = AI::GetMaxHealth();
    SetHealth(health);
}

// Poison becomes a lasting affecter and takes no health here. Other damage counts while health is
// above 0, so a corpse hit again cannot credit a second kill. In every case the hit flag is set
// and the base is told.
void Creature::ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind)
{
    if (kind == kDamagePoison)
    {
        // A poison present already merges the new one: the rest of the old and the new together.
        std::unique_ptr<AffecterInterface> poison = CreateAffecter(HashName("poison"));
        poison->SetValue(-damage);
        poison->SetDuration(30.0f);
        AddAffecter(std::move(poison));
    }
    else if (AI::GetHealth() > 0.0f)
    {
        // On screen the loss would be spread over 0.3 s by a health affecter; affecters do not act
        // yet, so it is taken at once either way.
        SetHealth(AI::GetHealth() - damage);
        if (AI::GetHealth() <= 0.0f)
        {
            if (attacker)
            {
                // An attacker of another kind leaves m_killed as it was, so on its own such a kill
                // brings no loot in Die. The attacker itself is told either way.
                if (attacker->IsAnyTypeInList({std::begin(kKillerTypes), std::end(kKillerTypes)}))
                    m_killed = true;
                attacker->OnKill(this, kind);
                m_lootMultiplier = 1.0f;
                if (attacker->IsAnyTypeInList({std::begin(kHunterTypes), std::end(kHunterTypes)}))
                {
                    const float skill = s_hunterSkill ? s_hunterSkill(attacker) : 0.0f;
                    // A skill of 25 gives a 25 percent chance of doubled loot.
                    m_lootMultiplier = RandomChance(skill / 100.0f) ? 2.0f : 1.0f;
                }
            }
            else
            {
                m_killed = true;
                // The counter belongs to deaths without an attacker and with a nonzero kind. Kind
                // 0 is tested first and so does not advance it.
                if (kind != 0 && ++s_godDeaths >= 100)
                    StoreAchievements::SetAchievement("ACH_GODS_PENALTY");
            }
        }
    }
    m_hit = true;
    IEnemyBase::ApplyDamage(attacker, damage, kind);
}

void Creature::Kill()
{
    m_killed = true;
    // Die returns early for a creature already in the dead state; changing the state first lets it
    // run to the end.
    SetStateRaw(kStateStanding);
    Die();
}

void Creature::DropResourceAt(int32_t resource, int32_t count, const vec2f& point)
{
    World* world = GetMoveWorld();
    if (!world)
        return;
    // The call needs a list for the dropped objects; it is not used afterwards.
    std::vector<DynamicEntity*> dropped;
    world->DropResources(dropped, resource, count, point.x, point.y, 0);
}

void Creature::MakeDrops()
{
    const vec2f position = GetPosition();
    for (const DropEntry& drop : m_drops)
    {
        // Each entry is rolled on its own, so one death may yield several resources or none. A
        // roll of 40 passes a chance of 50, a roll of 60 does not.
        const float roll = Random::Float() * 100.0f;
        if (roll > static_cast<float>(drop.chance))
            continue;
        const int32_t count = Random::Range(drop.minCount, drop.maxCount);
        // A count of 3 with a multiplier of 2 drops 6; a fraction would be cut off.
        const auto total = static_cast<int32_t>(m_lootMultiplier * static_cast<float>(count));
        // A resource the world does not know drops nothing.
        if (drop.resource >= 0 && total > 0)
            DropResourceAt(drop.resource, total, position);
    }
}

void Creature::DropResources() { MakeDrops(); }

void Creature::Die()
{
    // The light and the registry entry go before the state check, so they are removed even when
    // the creature is already dead.
    m_boneLight.reset();
    if (EnemyManager* enemies = EnemyManager::InstanceIfExists())
        enemies->RemoveActive(this);
    // Keeps a second call from dropping the loot and starting the fade again.
    if (GetState() == kStateDead)
        return;
    SetState(kStateDead);
    SetVelocity(vec2f(0.0f, 0.0f));
    if (m_caughtByFarm)
    {
        // Cleared before the farm is refreshed, so that the refresh no longer finds this creature
        // marked as caught.
        m_caughtByFarm = false;
        RefreshFarmAt(GetCell());
    }
    if (m_killed)
    {
        // Loot and the quest event depend on m_killed, so a creature that dies of other causes
        // leaves nothing behind.
        MakeDrops();
        IHouseHost::QuestEvent(6, {GetTypeCode()});
    }
    // The corpse fades out after 5 s and is removed once the fade has ended.
    AddAnimation(new AniFadeOut(2.0f), 5.0f);
    if (m_deathEffect == -1)
    {
        const vec2f position = GetPosition();
        m_deathEffect = Effecter::Instance()->Play("dead_eff", &position, false, false, 4.0f, kEffectLayer, 0.0f, false,
                                                   false, 0.0f, 8.0f);
    }
    // The running effect was started without a fixed end, so it has to be stopped here.
    if (m_effect != -1)
        Effecter::Instance()->StopWithFade(m_effect, 15, 10);
    // The behaviours that hear of a death (IKillable) are told by the dwarves' side of the
    // object framework; a creature carries none yet.
}

// ---- Appearance ----

void Creature::SpawnAppear(float duration)
{
    // The creature idles half a unit longer than the fade and the growth, and so does not act
    // before it is fully visible.
    ResetToIdle(duration + 0.5f, GetActivity(), GetState(), false);
    Color4i colour = *GetColor();
    // Transparent from the start, so it does not flash up in full before the fade-in begins. The
    // base setter is used, which keeps this passing colour out of the network parameter.
    colour.a = 0;
    Battle::SetColor(colour);
    AddAnimation(new AniFadeIn(duration));
    AddAnimation(new AniScale(0.0f, 1.0f, duration));
}

void Creature::ApplySkin()
{
    if (!m_skins.empty())
    {
        // A skin is drawn at random just when none is set, so later calls keep the same look.
        if (m_skin.empty())
            m_skin = m_skins[static_cast<size_t>(Random::Int(static_cast<int>(m_skins.size())))];
        PutSkinOnSkeletons();
    }
    // The skin puts the slots back to their setup: the groups go on again.
    ApplyAppearance();
}

// A caught creature moves to the farm's layer, and its own layer returns when the flag is cleared.
int32_t Creature::GetDrawLayer() const { return m_caughtByFarm ? kLayerFarm : m_drawLayer; }

void Creature::SetColor(const Color4i& colour)
{
    Battle::SetColor(colour);
    // The colour travels as one number, alpha in the top byte, then red, green and blue: alpha
    // 255, red 16, green 32, blue 48 becomes 0xFF102030. SetVariable takes it apart in the same
    // order.
    if (GameSession::IsNetworkGame())
        SetIntParam(kParamColour,
                    static_cast<int32_t>((static_cast<uint32_t>(colour.a) << 24) |
                                         (static_cast<uint32_t>(colour.r) << 16) |
                                         (static_cast<uint32_t>(colour.g) << 8) | static_cast<uint32_t>(colour.b)),
                    false);
}

// ---- Network parameters ----

void Creature::SetVariable(const String& name, const SimpleVariant& value)
{
    const bool isBool = value.type == SimpleVariant::Bool;
    if (name == "BornInPortal")
    {
        if (isBool)
            m_bornInPortal = value.AsBool(false);
    }
    else if (name == "NET_PARAM_CATCH_BY_FARM")
    {
        if (isBool)
            m_caughtByFarm = value.AsBool(false);
    }
    else if (name == "NET_PARAM_CUTTING_TASK")
    {
        // False is ignored, so cutting cannot be called off through this parameter.
        if (isBool && value.AsBool(false))
        {
            m_cutting = true;
            m_cuttingTimer = 30.0f;
        }
    }
    else if (name == "NET_PARAM_CATCH_CREATURE")
    {
        if (isBool)
            SetHeld(value.AsBool(false));
    }
    else if (name == "NET_PARAM_ANI_COLOR")
    {
        if (value.type == SimpleVariant::Int || value.type == SimpleVariant::UInt)
        {
            const uint32_t argb = value.AsUInt(0);
            // Calls the base setter, because the creature's own would publish the received colour
            // again.
            Battle::SetColor(Color4i(static_cast<int32_t>((argb >> 16) & 0xFF),
                                     static_cast<int32_t>((argb >> 8) & 0xFF), static_cast<int32_t>(argb & 0xFF),
                                     static_cast<int32_t>(argb >> 24)));
        }
    }
    else if (name == "NET_PARAM_CHANGE_POS_TRIGGER")
    {
        if (value.type == SimpleVariant::Vec2)
        {
            SetPosition(value.AsVec2f());
            // The bounds follow the new position at once instead of staying at the old place.
            UpdateBoundsOnGround();
        }
    }
}

// ---- Dwarf interaction ----

void Creature::SetCaught(bool caught)
{
    // Held locally at once; in a network game the parameter brings the same state to the other
    // side through SetVariable.
    SetHeld(caught);
    if (GameSession::IsNetworkGame())
        SetBool(kParamCatchCreature, caught);
}

void Creature::StartCutting()
{
    // A replica passes the request on as a parameter and leaves its own activity alone; elsewhere
    // the creature is made to stand idle.
    if (GameSession::IsNetworkGame() && IsNetworkReplica())
    {
        SetIntParam(kParamCutting, 1, true);
        return;
    }
    EnterIdle(0, 0, 5.0f);
}

void Creature::SetDigAbility(CanDigs* dig) { m_digAbility = dig; }

void Creature::SetPortalBirth(const vec2i& target)
{
    m_portalTarget = target;
    m_bornInPortal = true;
    m_portalSpawned = true;
    // Published under the name SetVariable knows, which restores the birth flag there but not the
    // target cell.
    SetBool(HashName("BornInPortal"), true);
}
