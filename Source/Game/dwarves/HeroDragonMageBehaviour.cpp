// The dragon mage hero: free time and the fireball rain.
#include "Source/Game/dwarves/HeroDragonMageBehaviour.h"

#include "Source/Game/combat/MissileLaunch.h"
#include "Source/Game/dwarves/HeroAbilitySupport.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "core/MathUtils.h"
#include "core/Random.h"
#include "core/XmlParam.h"

#include <cstdlib>

// Starts a pastime when the dwarf has stood long enough, and rains fireballs when it fights near
// enough foes. Start reads the settings; Update checks state, cooldown and foe count, then passes
// a random number of fireballs to RainFireballs. For each one that method picks a random column
// near the target, looks for ground there and launches a missile from above.
REGISTER_GAME_BEHAVIOUR(HeroDragonMageBehaviour)

HeroDragonMageBehaviour::HeroDragonMageBehaviour() = default;

HeroDragonMageBehaviour::~HeroDragonMageBehaviour() = default;

void HeroDragonMageBehaviour::Start()
{
    m_dwarf = heroes::WorkerOf(GetOwner());
    m_freeDuration = heroes::ParamFloat(*this, "free_duration", 20.0f);
    m_armageddonCooldown = heroes::ParamFloat(*this, "armageddon_cooldown", 300.0f);
    // Cells become world units, so 5 gives 300. The product is formed in double, so a large
    // setting cannot overflow an int32 before ClampedInt.
    m_armageddonRadius = ClampedInt(heroes::ParamInt(*this, "armageddon_radius", 0) * double{heroes::kCellUnits});
    m_armageddonEnemies = heroes::ParamInt(*this, "armageddon_enemies", 0);
    // One number sets both bounds; two numbers are separated by a comma.
    const std::vector<String> counts = heroes::SplitCommas(GetParam(HashString("armageddon_count")));
    // "3,7" gives 3 and 7, "5" gives 5 and 5, and an absent value gives 0 and 0.
    m_armageddonCountMin = counts.empty() ? 0.0f : XmlParam::TextToFloat(counts[0].c_str());
    m_armageddonCountMax = counts.size() > 1 ? XmlParam::TextToFloat(counts[1].c_str()) : m_armageddonCountMin;
}

void HeroDragonMageBehaviour::Update(float dt)
{
    if (!m_dwarf)
        return;
    if (m_dwarf->GetState() == Worker::kStateStanding && m_dwarf->GetStandingTime() > m_freeDuration)
        m_dwarf->StartPastime(kPastimeKind);
    // Counted down before the state test, so the cooldown also passes outside fights.
    m_armageddonTimer -= dt;
    if (m_dwarf->GetState() != Worker::kStateAttacking || m_armageddonTimer > 0.0f)
        return;
    int32_t foes = 0;
    for (GameObject* object : heroes::ObjectsAround(m_dwarf->GetExactPosition(), static_cast<float>(m_armageddonRadius),
                                                    heroes::kLayerCreatures))
        if (auto* other = dynamic_cast<Worker*>(object))
            if (other->GetEnemyBase()->IsAlive() && other->IsType(IEnemyBase::kCategoryAttackable))
                ++foes;
    // The timer is left expired here, so the foes are counted again next frame. With the default
    // of 0 no foe is needed.
    if (foes < m_armageddonEnemies)
        return;
    m_armageddonTimer = m_armageddonCooldown;
    RainFireballs(Random::Range(ClampedInt(m_armageddonCountMin), ClampedInt(m_armageddonCountMax)));
}

int32_t HeroDragonMageBehaviour::RainFireballs(int32_t count)
{
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    Item* fireball = world ? world->FindItem(HashString(GetParam(HashString("armageddon")))) : nullptr;
    // A fireball can only come from a world, so world is not null past this point.
    if (!fireball || !m_dwarf)
        return 0;
    const IEnemyBase* target = m_dwarf->GetAttackTarget();
    const GameObject* targetObject = target ? target->GetGameObject() : nullptr;
    const vec2i centre = targetObject ? targetObject->GetTransform()->GetCell() : m_dwarf->GetOccupiedCell();
    int32_t flew = 0;
    for (int32_t n = 0; n < count; ++n)
    {
        const int32_t x = centre.x - kColumnsLeft + Random::Int(kColumnSpan);
        const int32_t rise = Random::Range(kLeastHeight, kMostHeight);
        // The row offset i stays equal to y - centre.y: centre row 40 and a rise of 10 start at y
        // 30 with i -10. Ground more than kLandingRows above the centre row is passed through.
        int32_t i = -rise;
        int32_t y = centre.y + i;
        bool landed = false;
        // Down the column to the first ground within the landing rows of the centre row.
        for (; y < world->GetHeight(); ++y, ++i)
            if (world->IsCellBlockedAt(x, y + 1) && std::abs(i) <= kLandingRows)
            {
                landed = true;
                break;
            }
        // A column without such ground is not drawn again, so fewer than count fireballs may fall.
        if (!landed)
            continue;
        if (MissileLaunch::Launch(heroes::CellCentre(vec2i(x, centre.y - rise)), heroes::CellCentre(vec2i(x, y)),
                                  fireball, m_dwarf->GetEnemyBase(), "MFireball", 1.0f, 0.0f))
            ++flew;
    }
    return flew;
}
