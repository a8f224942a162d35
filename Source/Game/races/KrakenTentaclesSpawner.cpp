// The kraken's tentacle spawner: its params, its limit by difficulty and its attempts.
#include "Source/Game/races/KrakenTentaclesSpawner.h"

#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/creatures/BehaviourParams.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/Random.h"
#include "core/XmlParam.h"

#include <chrono>
#include <cmath>
#include <string>

// Makes creatures at a fixed interval on the ground to the left or right of its object, up to a
// limit that depends on the difficulty. Awake reads the params and works out the limit, and Start
// schedules the repeating attempt with the cooldown that Awake stored, so Awake has to run first.
// An attempt compares the number of children of the Transform with the limit, and a new creature
// is parented to that same Transform, which is how it enters the count for the next attempt.
REGISTER_GAME_BEHAVIOUR(KrakenTentaclesSpawner)

namespace
{
// The nearest whole number of a text number (floor of value + 0.5).
int32_t RoundedCells(const String& text)
{
    // Adding 0.5 before the floor rounds halves upwards, below zero too: 2.5 gives 3 and -2.5
    // gives -2.
    return static_cast<int32_t>(std::floor(XmlParam::TextToFloat(text.c_str()) + 0.5f));
}
} // namespace

KrakenTentaclesSpawner::KrakenTentaclesSpawner() { SetSaveable(false); }

vec2i KrakenTentaclesSpawner::CellOf(const Transform& child)
{
    // A creature knows its cell itself; its Transform follows its drawn position.
    if (const IEnemyBase* enemy = IEnemyBase::Of(child.GetOwner()))
        return enemy->GetCell();
    return child.GetCell();
}

int32_t KrakenTentaclesSpawner::PopulationLimit(int32_t difficulty, float ratio, int32_t maxPopulation)
{
    // With a ratio of 1.3 and a maximum of 5, difficulty 2 gives 5, difficulty 3 gives 11.5, cut
    // to 11, and difficulty 1 gives -1.5, cut to -1. At a limit of zero or less TrySpawn makes
    // nothing.
    const float limit = static_cast<float>(difficulty - kNormalDifficulty) * ratio * static_cast<float>(maxPopulation) +
                        static_cast<float>(maxPopulation);
    return static_cast<int32_t>(limit);
}

void KrakenTentaclesSpawner::Awake()
{
    m_cooldown = BehaviourParamInt(*this, "cooldown");
    // A 0 is replaced by the default, here and for the two params below, so none of them can be
    // set to 0.
    if (m_cooldown == 0)
        m_cooldown = 10;
    m_maxPopulation = BehaviourParamInt(*this, "max_population");
    if (m_maxPopulation == 0)
        m_maxPopulation = 5;
    m_difficultyRatio = BehaviourParamFloat(*this, "difficult_ratio");
    if (m_difficultyRatio == 0.0f)
        m_difficultyRatio = 1.3f;
    m_radiusMin = 0;
    m_radiusMax = 0;
    const String& radius = GetParam(HashString("radius"));
    if (!radius.empty())
    {
        const std::vector<String> bounds = Tokenize(std::string(radius.c_str()), ',');
        if (!bounds.empty())
            m_radiusMin = RoundedCells(bounds[0]);
        if (bounds.size() > 1)
            m_radiusMax = RoundedCells(bounds[1]);
    }
    m_spawnKinds.clear();
    const String& kinds = GetParam(HashString("spawn"));
    if (!kinds.empty())
        for (const String& kind : Tokenize(std::string(kinds.c_str()), ','))
            if (!kind.empty())
                m_spawnKinds.push_back(kind);

    // Worked out once here, so a later change of difficulty does not move the limit of a spawner
    // that is already awake.
    m_populationLimit = PopulationLimit(MonstersManager::GetDifficultyIndex(), m_difficultyRatio, m_maxPopulation);
    if (Transform* transform = GetTransform())
        transform->SetRelative(true);
}

void KrakenTentaclesSpawner::Start()
{
    const tsc::Duration interval = TaskBehaviour::DelayOfSeconds(m_cooldown);
    GetScheduler().Schedule([interval] { return interval; },
                            [this](tsc::TaskContext context) {
                                TrySpawn();
                                context.Repeat();
                            });
}

void KrakenTentaclesSpawner::TrySpawn()
{
    Transform* transform = GetTransform();
    GameObject* owner = GetOwner();
    // The child count is widened to a signed type because the limit can be negative; compared as
    // unsigned, -1 would become a huge limit.
    if (!transform || !owner || m_spawnKinds.empty() ||
        static_cast<int64_t>(transform->GetChildren().size()) >= m_populationLimit)
        return;
    const IGameWorld* world = IGameWorld::Of(owner->GetWorld());
    if (!world)
        return;
    const vec2i own = transform->GetCell();
    bool found = false;
    vec2i candidate(0, 0);
    for (int32_t attempt = 0; attempt < kTries && !found; ++attempt)
    {
        const int32_t side = Random::Int(2) == 0 ? -1 : 1;
        const int32_t x = own.x + side * Random::Range(m_radiusMin, m_radiusMax);
        int32_t y = own.y;
        // Walks down from the object's own row to the first blocked cell or the bottom of the
        // world. If row 12 is the first blocked one, the candidate is row 11; if the own row is
        // already blocked, it is the cell just above that row.
        while (y < world->GetHeight() && !world->IsCellBlocked(x, y, false, false, InvalidCellPosition))
            ++y;
        candidate = vec2i(x, y - 1);
        found = true;
        for (const Transform* child : transform->GetChildren())
            if (child && KrakenTentaclesSpawner::CellOf(*child) == candidate)
            {
                found = false;
                break;
            }
    }
    if (!found)
        return;
    const String& kind = m_spawnKinds[static_cast<size_t>(Random::Int(static_cast<int>(m_spawnKinds.size())))];
    MonstersManager* registry = MonstersManager::InstanceIfExists();
    if (!registry)
        return;
    GameObject* object = nullptr;
    registry->CreateCreature(kind, candidate, true, &object);
    if (object)
        object->GetTransform()->SetParent(transform);
}
