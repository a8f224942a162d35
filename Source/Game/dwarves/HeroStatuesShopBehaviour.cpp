// The hero statues' offer in the shop: the pool, the offered set, the announcements and prices.
#include "Source/Game/dwarves/HeroStatuesShopBehaviour.h"

#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/dwarves/HeroAbilitySupport.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "framework/engXml.h"
#include "framework/engXmlNode.h"

#include <algorithm>
#include <functional>

// Runs the shop's rotation of hero statues as indices into m_statues that move between two lists.
// Awake fills the pool in random order, Start and Update move its front entry to the offer as the
// colony level rises, a purchase takes an entry out of the offer and ReturnStatue appends one to
// the pool. The shop sees the result through the count and cost that RefreshPrices writes into
// each offered resource. Awake must run before the rest, since an index means nothing until
// m_statues is filled.
REGISTER_GAME_BEHAVIOUR(HeroStatuesShopBehaviour)

namespace
{
bool ShopSinglePlay() { return GameSession::GetNetworkMode() == 0; }

// Level 0 stands in while no CharLevels exists, which is below the default start level of 8, so
// nothing is offered then.
int32_t ShopColonyLevel()
{
    const CharLevels* levels = CharLevels::InstanceIfExists();
    return levels ? levels->GetLevel() : 0;
}

// Every index of a list is 4 bytes.
constexpr int kShopIndexBytes = 4;

bool ShopReadIndices(IByteStream& stream, int32_t statues, const std::function<void(int32_t)>& keep)
{
    int32_t count = 0;
    // The count is checked against the bytes left at 4 per index, so a corrupt count fails here
    // instead of driving a huge loop.
    if (!FileUtils::ReadInt(stream, count) || count < 0 || !FileUtils::CountFits(stream, count, kShopIndexBytes))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t index = 0;
        if (!FileUtils::ReadInt(stream, index))
            return false;
        // An index outside the list is skipped only after it is read, which keeps the stream in
        // step for the next list.
        if (index >= 0 && index < statues)
            keep(index);
    }
    return true;
}

void ShopWriteIndices(IByteStream& stream, const auto& list)
{
    FileUtils::WriteInt(stream, static_cast<int32_t>(list.size()));
    for (int32_t index : list)
        FileUtils::WriteInt(stream, index);
}
} // namespace

HeroStatuesShopBehaviour* HeroStatuesShopBehaviour::StartInScene()
{
    auto* shop = static_cast<HeroStatuesShopBehaviour*>(
        GameObjectManager::Instance()->GetOrCreateSingleton(new HeroStatuesShopBehaviour(), String(kConfigName), true));
    shop->SetSaveable(true);
    return shop;
}

HeroStatuesShopBehaviour::HeroStatuesShopBehaviour() = default;

HeroStatuesShopBehaviour::~HeroStatuesShopBehaviour()
{
    // A behaviour deleted without OnDestroy leaves the interface's list here.
    if (GameObjectManager* manager = GameObjectManager::InstanceIfExists())
        manager->UnregisterBehaviourAs(typeid(IShopHandler), this);
}

void HeroStatuesShopBehaviour::Awake()
{
    GameObjectManager::Instance()->RegisterBehaviourAs(typeid(IShopHandler), this);
    m_startLevel = heroes::ParamInt(*this, "start_level", kDefaultStartLevel);
    m_startCost = heroes::ParamInt(*this, "start_cost", kDefaultStartCost);
    m_costRatio = heroes::ParamFloat(*this, "cost_ratio", kDefaultCostRatio);
    m_maxCost = heroes::ParamInt(*this, "max_cost", kDefaultMaxCost);

    m_statues.clear();
    if (const std::unique_ptr<engXml> doc = LoadConfigXml())
        for (engXmlNode node = doc->GetRoot().GetChild("statues").GetFirstChild(); node.IsValid();
             node = node.GetNext())
        {
            Statue statue;
            statue.index = static_cast<int32_t>(m_statues.size());
            std::string event;
            if (node.GetAttribute("event", event))
                statue.event = event;
            statue.resource = VoduvResource::FindByName(HashString(node.GetName()));
            // Not for sale until RefreshPrices sets the count to 1 for an offered statue.
            if (statue.resource)
                statue.resource->shopCount = 0;
            // Records without a resource are kept too, so an index stays equal to the element's
            // position in the configuration; saved indices rely on that.
            m_statues.push_back(statue);
        }

    std::vector<int32_t> order;
    for (const Statue& statue : m_statues)
        order.push_back(statue.index);
    ShuffleList(order);
    m_pool.insert(m_pool.end(), order.begin(), order.end());

    // One bad value replaces all three: a start_cost of 5 gives a start and cap of 99999 and a
    // ratio of 2, even if max_cost was valid.
    if (m_startCost < 10 || m_maxCost < 10 || m_costRatio <= 1.0f)
    {
        m_startCost = kRefusedCost;
        m_maxCost = kRefusedCost;
        m_costRatio = kDefaultCostRatio;
    }
    m_currentCost = static_cast<float>(m_startCost);
}

void HeroStatuesShopBehaviour::Start()
{
    if (!ShopSinglePlay())
        return;
    // Levels already reached count as handled: starting at level 9 with start_level 8 offers one
    // statue, and Update offers the next at level 10. An offer that already holds statues is not
    // added to.
    m_lastLevel = ShopColonyLevel();
    if (m_lastLevel >= m_startLevel && m_offered.empty())
        OfferNextStatue();
    RefreshPrices();
}

void HeroStatuesShopBehaviour::Update(float dt)
{
    (void)dt;
    if (!ShopSinglePlay() || GameSession::IsBiome())
        return;
    const int32_t level = ShopColonyLevel();
    // m_lastLevel takes the current level, so a rise from 8 to 10 between two updates offers a
    // single statue.
    if (level >= m_startLevel && m_lastLevel < level)
    {
        m_lastLevel = level;
        OfferNextStatue();
    }
    if (m_dirty)
        RefreshPrices();
}

void HeroStatuesShopBehaviour::OnDestroy()
{
    if (GameObjectManager* manager = GameObjectManager::InstanceIfExists())
        manager->UnregisterBehaviourAs(typeid(IShopHandler), this);
}

void HeroStatuesShopBehaviour::OfferNextStatue()
{
    if (m_pool.empty())
        return;
    const int32_t next = m_pool.front();
    m_offered.push_back(next);
    m_dirty = true;
    // A statue that was returned and comes up again is offered without a second notice, because
    // its index stays in m_announced.
    if (IsValidIndex(next) && std::find(m_announced.begin(), m_announced.end(), next) == m_announced.end())
    {
        if (s_announce)
            s_announce(m_statues[static_cast<size_t>(next)].event);
        m_announced.push_back(next);
    }
    m_pool.pop_front();
}

void HeroStatuesShopBehaviour::RefreshPrices()
{
    m_dirty = false;
    // Truncated toward zero, then held within 0 and the cap; a huge float is held before the
    // conversion so that it cannot overflow.
    const float held = std::clamp(m_currentCost, 0.0f, static_cast<float>(std::max(m_maxCost, 0)));
    // All offered statues share one price. With the defaults it runs 10, 20, 40 and so on to 640
    // after six purchases; a seventh makes m_currentCost 1280, but the price stays 640.
    const int32_t price = std::min(std::max(static_cast<int32_t>(held), 0), m_maxCost);
    for (int32_t index : m_offered)
        if (IsValidIndex(index))
            if (VoduvResource* resource = m_statues[static_cast<size_t>(index)].resource)
            {
                resource->shopCount = 1;
                resource->shopCost = price;
            }
}

void HeroStatuesShopBehaviour::OnItemBought(int32_t resourceId)
{
    if (!ShopSinglePlay())
        return;
    for (auto it = m_offered.begin(); it != m_offered.end(); ++it)
    {
        if (!IsValidIndex(*it))
            continue;
        VoduvResource* resource = m_statues[static_cast<size_t>(*it)].resource;
        if (!resource || resource->index != resourceId)
            continue;
        // The count must be cleared here, since RefreshPrices touches only statues still on offer.
        resource->shopCount = 0;
        m_offered.erase(it);
        m_currentCost = m_costRatio * m_currentCost;
        RefreshPrices();
        // Leaving at once matters: the erase has invalidated the iterator, and one purchase
        // removes one statue.
        return;
    }
}

void HeroStatuesShopBehaviour::ReturnStatue(int32_t resourceId)
{
    for (const Statue& statue : m_statues)
        if (statue.resource && statue.resource->index == resourceId)
        {
            // The price stays as it is, and the statue waits behind the rest of the pool until a
            // new level offers it.
            m_pool.push_back(statue.index);
            return;
        }
}

void HeroStatuesShopBehaviour::SaveState(IByteStream& stream)
{
    // LoadState reads the fields in this same order, so both must change together.
    FileUtils::WriteFloat32(stream, m_currentCost);
    ShopWriteIndices(stream, m_offered);
    ShopWriteIndices(stream, m_pool);
    ShopWriteIndices(stream, m_announced);
}

bool HeroStatuesShopBehaviour::LoadState(IByteStream& stream)
{
    // With m_statues still empty every saved index would be dropped as out of range.
    const int32_t statues = static_cast<int32_t>(m_statues.size());
    if (!FileUtils::ReadFloat32(stream, m_currentCost))
        return false;
    m_offered.clear();
    if (!ShopReadIndices(stream, statues, [this](int32_t index) { m_offered.push_back(index); }))
        return false;
    // The saved order replaces the one shuffled in Awake.
    m_pool.clear();
    if (!ShopReadIndices(stream, statues, [this](int32_t index) { m_pool.push_back(index); }))
        return false;
    return ShopReadIndices(stream, statues, [this](int32_t index) { m_announced.push_back(index); });
}
