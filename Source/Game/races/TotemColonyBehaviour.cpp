// The monster colony's totem: waking, sizing, the first population and the record.
#include "Source/Game/races/TotemColonyBehaviour.h"

#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/creatures/BehaviourParams.h"
#include "Source/Game/creatures/IMonsterPortal.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/creatures/PopulationBehaviour.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/ObjectTemplate.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/ColonyBehaviour.h"
#include "Source/Game/render/DebugDraw.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/world/AreaScanAsyncBehaviour.h"
#include "core/BBox.h"
#include "core/GlobalEvents.h"
#include "core/IContainer.h"
#include "core/MathUtils.h"
#include "core/RecordIo.h"
#include "core/XmlParam.h"
#include "framework/engXml.h"

#include <algorithm>
#include <cmath>

// Ties a totem to a colony object and wakes it when a revealed cell comes near. Awake reads the
// ratios and starts listening, and Start finds the colony or builds one from the configuration. A
// reveal within range leads to Activate, which sizes the population from the scanned area and the
// shared colony level, creates the first creatures and raises that level for the next colony. The
// active flag makes waking a single event, and it is saved with the computed sizes.
REGISTER_GAME_BEHAVIOUR(TotemColonyBehaviour)

namespace
{
const HashString kTotemColonyLevel("totem_colony_level");

// The revealed-cell event's callback: the cell and its flags.
class RevealListener final : public IContainer
{
public:
    explicit RevealListener(TotemColonyBehaviour* totem) : m_totem(totem) {}
    void Invoke(const IArguments& arguments) override
    {
        // Arguments of another shape are ignored without any effect.
        if (const auto* pack = dynamic_cast<const Arguments2<vec2i, uint16_t>*>(&arguments))
            m_totem->OnCellRevealed(std::get<0>(pack->Values()), std::get<1>(pack->Values()));
    }

private:
    TotemColonyBehaviour* m_totem;
};
} // namespace

TotemColonyBehaviour::TotemColonyBehaviour() { SetSaveable(true); }

// The registered listener keeps a raw pointer to this totem, so it must not outlive it.
TotemColonyBehaviour::~TotemColonyBehaviour() { RemoveGlobalEventListeners(this); }

void TotemColonyBehaviour::Awake()
{
    // The parameter is in cells and the field in world units: 5 becomes 300. OnCellRevealed
    // divides by the same 60 to get back to cells.
    m_radius = BehaviourParamFloat(*this, "radius") * 60.0f;
    m_startPopulationRatio = BehaviourParamFloat(*this, "start_population_ratio");
    m_maxPopulationRatio = BehaviourParamFloat(*this, "max_population_ratio");
    m_nextColonyRatio = BehaviourParamFloat(*this, "next_colony_population_ratio");
    const String& limit = GetParam(HashString("limit_population"));
    m_populationLimit = limit.empty() ? 0 : XmlParam::TextToInt(limit.c_str());
    if (m_populationLimit == 0)
        m_populationLimit = kDefaultLimit;
    // Clearing first keeps a repeated Awake from leaving two listeners for the same totem.
    RemoveGlobalEventListeners(this);
    AddGlobalEventListener(HashString("RemoveBlockOption"), GlobalEventListener{new RevealListener(this), this});
    m_maxPopulation = 0;
}

void TotemColonyBehaviour::Start()
{
    GameObject* owner = GetOwner();
    if (!owner)
        return;
    m_population = owner->GetComponent<PopulationBehaviour>();
    auto* entity = dynamic_cast<ItemEntity*>(owner);
    if (!entity)
        return;
    // A colony further up the hierarchy is preferred, and then no object is created.
    m_colony.Set(ColonyBehaviour::FindInParents(owner));
    if (m_colony)
        return;
    // A totem read from a save finds the colony it made under its entity before: a second one
    // would leave the first colony's creatures, portals and raised totem behind.
    if (owner->IsLoadedFromSave())
        for (const Transform* child : entity->GetTransform()->GetChildren())
            if (ColonyBehaviour* colony = ColonyBehaviour::FindOn(child->GetOwner()))
            {
                m_colony.Set(colony);
                return;
            }
    auto* colonyObject = new GameObject(String("colony"), true, true);
    colonyObject->GetTransform()->SetPosition(GetTransform()->GetPosition());
    if (const std::unique_ptr<engXml> doc = LoadConfigXml())
    {
        engXmlNode root = doc->GetRoot();
        if (engXmlNode element = root.IsValid() ? root.GetChild("colony_object") : engXmlNode(); element.IsValid())
        {
            ObjectTemplate objectTemplate;
            if (objectTemplate.Load(element))
                objectTemplate.Instantiate(colonyObject);
        }
    }
    colonyObject->GetTransform()->SetParent(entity->GetTransform());
    // Without a usable "colony_object" template the new object may carry no colony. The reference
    // then stays empty, and Activate only sets its flag.
    m_colony.Set(ColonyBehaviour::FindOn(colonyObject));
}

int32_t TotemColonyBehaviour::GetFreePlaces()
{
    // A maximum of 12 with 5 living creatures leaves 7. The maximum is 0 until activation, so a
    // sleeping totem offers no places.
    return m_colony ? m_maxPopulation - m_colony->GetPopulationCount() : m_maxPopulation;
}

void TotemColonyBehaviour::OnCellRevealed(const vec2i& cell, uint16_t flags)
{
    (void)flags;
    if (m_active || !GetTransform())
        return;
    const vec2i& own = GetTransform()->GetCell();
    const float dx = static_cast<float>(cell.x - own.x);
    const float dy = static_cast<float>(cell.y - own.y);
    // The distance is a straight line in cells: an offset of 3 and 4 counts as 5.
    if (std::sqrt(dx * dx + dy * dy) <= m_radius / 60.0f + kWakeMargin)
        Activate(true);
}

int32_t TotemColonyBehaviour::ComputeMaxPopulation(int32_t areaCells, float maxRatio, int32_t level, float nextRatio,
                                                   int32_t limit)
{
    // For 200 cells, ratio 0.25, level 2 and next ratio 0.5, the base is 50 and the population 2 *
    // 50 * 0.5 + 50 = 100; a limit of 80 cuts it to 80. At level 0 it is just the base.
    const int32_t c = ClampedInt(static_cast<float>(areaCells) * maxRatio);
    const int32_t population =
        ClampedInt(static_cast<float>(level) * static_cast<float>(c) * nextRatio + static_cast<float>(c));
    return std::min(population, limit);
}

void TotemColonyBehaviour::Activate(bool spawn)
{
    if (m_active)
        return;
    // The flag is set before the checks below, so a totem without a population or colony counts as
    // woken and is not tried again.
    m_active = true;
    if (!m_population || !m_colony)
        return;
    m_colonyLevel = Blackboard::GetValue(kTotemColonyLevel).AsInt(0);
    // Without a scan component the area keeps its previous value.
    if (const GameObject* colonyObject = m_colony->GetOwner())
        if (const auto* scan = colonyObject->GetComponent<AreaScanAsyncBehaviour>())
            m_areaCells = static_cast<int32_t>(scan->GetScannedCells().size());
    m_maxPopulation =
        ComputeMaxPopulation(m_areaCells, m_maxPopulationRatio, m_colonyLevel, m_nextColonyRatio, m_populationLimit);
    // A quiet activation ends with the size known, before any creature, portal or level is
    // touched.
    if (!spawn)
        return;

    const int32_t first = ClampedInt(static_cast<float>(m_maxPopulation) * m_startPopulationRatio);
    GameObject* population = m_colony->GetPopulation();
    for (int32_t i = 0; i < first; ++i)
    {
        // Reset on each pass, so a creation that yields nothing is skipped instead of moving the
        // previous creature again.
        GameObject* creature = nullptr;
        MonstersManager::Instance()->CreateCreature(m_population->PickKind(), GetTransform()->GetCell(), true,
                                                    &creature);
        if (creature && population)
            creature->GetTransform()->SetParent(population->GetTransform());
    }
    std::vector<IMonsterPortal*> portals;
    IMonsterPortal::CollectInHierarchy(m_colony->GetOwner(), portals);
    for (IMonsterPortal* portal : portals)
        portal->MarkDiscovered();
    // Raised only after this colony was sized, so the first one uses level 0 if nothing was stored
    // and the next one level 1.
    Blackboard::SetValue(kTotemColonyLevel, SimpleVariant(m_colonyLevel + 1));
}

void TotemColonyBehaviour::DrawDebug()
{
    if (!GetTransform())
        return;
    const vec2f& position = GetTransform()->GetPosition();
    // The box is the full diameter wide and centred on the totem, so it encloses the drawn circle.
    const BBox area(position, vec2f(2.0f * m_radius, 2.0f * m_radius), vec2f(0.5f, 0.5f));
    if (Frustum::Instance()->IsRectVisible(area))
        DebugDrawCircle(position, m_radius);
}

void TotemColonyBehaviour::SaveState(IByteStream& stream)
{
    GameBehaviour::SaveState(stream);
    RecordIo::Writer(stream).Flag(m_active).Int(m_maxPopulation).Int(m_areaCells).Int(m_colonyLevel);
}

bool TotemColonyBehaviour::LoadState(IByteStream& stream)
{
    if (!GameBehaviour::LoadState(stream))
        return false;
    // The fields must be read in the order SaveState writes them. A restored active flag keeps a
    // woken colony from spawning its first population twice.
    return RecordIo::Reader(stream).Flag(m_active).Int(m_maxPopulation).Int(m_areaCells).Int(m_colonyLevel).Ok();
}
